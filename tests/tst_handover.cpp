// A `--convert` command hands its job to the process of the same user that
// keeps offices running: the open window, or the conversion service it
// starts with --warm. The command says, reports and exits as if it had done
// the work itself; a converter that dies in the middle leaves nothing
// half-written; another user is never served.
#include "command/JobMessages.h"
#include "command/JobServer.h"
#include "CommandProcess.h"
#include "FakeSpreadsheetApp.h"
#include "OfficeTesting.h"
#include "TestFiles.h"
#include "WorkbookChecks.h"

#include <QDirIterator>
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using CommandProcess::processesNaming;
using OfficeTesting::fixture;

namespace {

QStringList allFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The live processes of the conversion service whose runtime folder is
// `runtime`.
QStringList servicesOf(const QString& runtime)
{
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (pid.toLong() > 0 && cmdline.open(QIODevice::ReadOnly)
            && cmdline.readAll().contains("--conversion-service") && environ.open(QIODevice::ReadOnly)
            && environ.readAll().split('\0').contains("XDG_RUNTIME_DIR=" + QFile::encodeName(runtime))
            && OfficeTesting::processAlive(pid.toLong()))
            found << pid;
    }
    return found;
}

// The pipes in /tmp that offices of copies run with `runtime` noted in
// their profiles there, and that are still there.
QStringList pipesLeft(const QString& runtime)
{
    QStringList left;
    QDirIterator it(runtime + QStringLiteral("/pelorin-downgrade"), {QStringLiteral("sockets")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile list(it.next());
        if (list.open(QIODevice::ReadOnly))
            for (const QByteArray& line : list.readAll().split('\n'))
                if (!line.isEmpty() && QFileInfo::exists(QFile::decodeName(line)))
                    left << QFile::decodeName(line);
    }
    return left;
}

struct Ran {
    int status = -1;
    QByteArray errors;
    QByteArray output;
};

// Far more workbooks than a converter takes before the test looks at it.
constexpr int BigJob = 300;

// A folder of `count` small workbooks under `folder`; empty when they could
// not be made.
QString bigJobIn(const QString& folder, int count)
{
    const QString in = folder + QStringLiteral("/in");
    if (!QDir().mkpath(in) || !QDir().mkpath(folder + QStringLiteral("/out")))
        return QString();
    for (int i = 0; i < count; ++i)
        if (!QFile::copy(fixture(QStringLiteral("plain.xlsx")), in + QStringLiteral("/book%1.xlsx").arg(i, 3, 10, QLatin1Char('0'))))
            return QString();
    return in;
}

// Waits for the command's first result, then holds the converter still, so
// that the job cannot end between the test's look and what it does next (a
// state of the job, not a time). True when the job is in its middle;
// `errors` gets what the command said so far. The converter stays stopped.
bool holdStillMidJob(QProcess& command, qint64 converter, QByteArray& errors)
{
    while (!errors.contains("[1/") && command.state() != QProcess::NotRunning) {
        command.waitForReadyRead(1000);
        errors += command.readAllStandardError();
    }
    if (command.state() != QProcess::Running)
        return false;
    ::kill(pid_t(converter), SIGSTOP);
    command.waitForReadyRead(100); // what came before the converter stopped
    errors += command.readAllStandardError();
    return command.state() == QProcess::Running && !errors.contains(QByteArray::number(BigJob) + "/" + QByteArray::number(BigJob) + "]");
}

// The first of `names` in `out` that is not a whole .xls under its own
// name (a temporary, a half-written copy); empty when there is none.
QString notWholeAmong(const QString& out, const QStringList& names)
{
    for (const QString& name : names)
        if (!name.endsWith(QLatin1String(".xls")) || name.startsWith(QLatin1Char('.'))
            || !WorkbookChecks::isBinaryWorkbook(out + QLatin1Char('/') + name))
            return name;
    return QString();
}

} // namespace

class TestHandOver : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void windowConvertsTheCommandsJob_data();
    void windowConvertsTheCommandsJob();
    void stoppedJobLeavesTheWindowsOffices();
    void windowKilledMidJob();
    void serviceStartedOnDemandServesAndEndsWhenIdle();
    void serviceKilledMidJob_data();
    void serviceKilledMidJob();
    void anotherUserIsNeverServed();

private:
    QProcessEnvironment environment(const QString& runtime) const;
    Ran run(const QString& program, const QStringList& arguments, const QString& runtime);
    void startWindow();
    void nextStartRemovesPipesLeft(const QString& runtime);

    std::unique_ptr<QTemporaryDir> m_dir;
    QTemporaryDir m_windowRuntime;
    QTemporaryDir m_bare; // the program without its office plugin
    std::unique_ptr<QProcess> m_window;
    QString m_bareProgram;
};

void TestHandOver::initTestCase()
{
    // A copy of the program that cannot start an office: whatever it
    // converts, a window or service converted.
    m_bareProgram = m_bare.filePath(QStringLiteral("pelorin-downgrade"));
    QVERIFY(QFile::copy(CommandProcess::program(), m_bareProgram));
}

void TestHandOver::cleanupTestCase()
{
    if (m_window) {
        m_window->terminate();
        QVERIFY(m_window->waitForFinished(30000));
        m_window.reset();
    }
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(m_windowRuntime.path()).isEmpty(), 20000);
}

void TestHandOver::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestHandOver::cleanup()
{
    m_dir.reset();
}

QProcessEnvironment TestHandOver::environment(const QString& runtime) const
{
    QProcessEnvironment env = CommandProcess::environment(runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime);
    return env;
}

Ran TestHandOver::run(const QString& program, const QStringList& arguments, const QString& runtime)
{
    QProcess p;
    p.setProcessEnvironment(environment(runtime));
    p.setWorkingDirectory(m_dir->path());
    p.start(program, QStringList{QStringLiteral("--convert")} + arguments);
    Ran ran;
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit)
        return ran;
    ran.status = p.exitCode();
    ran.errors = p.readAllStandardError();
    ran.output = p.readAllStandardOutput();
    return ran;
}

// A copy killed with its offices leaves their pipes in /tmp; the next copy
// that starts an office with the same runtime folder removes them.
void TestHandOver::nextStartRemovesPipesLeft(const QString& runtime)
{
    const QStringList left = pipesLeft(runtime);
    const QString workbook = m_dir->filePath(QStringLiteral("next-start.xlsx"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), workbook));
    const Ran next = run(CommandProcess::program(), {workbook}, runtime);
    QCOMPARE(next.status, 0);
    for (const QString& pipe : left)
        QVERIFY2(!QFileInfo::exists(pipe), qPrintable(pipe));
    QCOMPARE(pipesLeft(runtime), QStringList());
}

// The real window, offscreen, once for the tests that use it; ready once
// its socket for commands is there.
void TestHandOver::startWindow()
{
    if (m_window && m_window->state() == QProcess::Running)
        return;
    m_window = std::make_unique<QProcess>();
    QProcessEnvironment env = environment(m_windowRuntime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_window->setProcessEnvironment(env);
    m_window->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_window->start(CommandProcess::program(), {});
    QVERIFY(m_window->waitForStarted());
    const QString socket = m_windowRuntime.path() + QStringLiteral("/pelorin-downgrade/convert-window");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket) || m_window->state() != QProcess::Running, 60000);
    QVERIFY(m_window->state() == QProcess::Running);
}

void TestHandOver::windowConvertsTheCommandsJob_data()
{
    QTest::addColumn<QStringList>("fixtures");
    QTest::addColumn<int>("status");
    QTest::newRow("all converted") << QStringList{"plain.xlsx", "wide-print-area.xlsx"} << 0;
    QTest::newRow("converted with losses") << QStringList{"plain.xlsx", "unknown-function.xlsx"} << 1;
    QTest::newRow("one could not be opened") << QStringList{"protected.ods", "plain.xlsx"} << 2;
}

// The same job done by the command alone and handed to the window: the
// same lines, the same report, the same exit status, the same files.
void TestHandOver::windowConvertsTheCommandsJob()
{
    QFETCH(QStringList, fixtures);
    QFETCH(int, status);
    startWindow();
    const QString in = m_dir->filePath(QStringLiteral("in"));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(in) && QDir().mkpath(out));
    QStringList sources;
    for (const QString& name : fixtures) {
        sources << in + QLatin1Char('/') + QFileInfo(name).completeBaseName() + QStringLiteral(".xlsx");
        QVERIFY(QFile::copy(fixture(name), sources.last()));
    }
    // Relative names, made absolute by the command in its own folder.
    const QStringList arguments = QStringList{QStringLiteral("--to"), QStringLiteral("out"),
                                              QStringLiteral("--report"), QStringLiteral("report.tsv")}
        + QStringList{QStringLiteral("in")};
    QTemporaryDir aloneRuntime;
    const Ran alone = run(CommandProcess::program(), arguments, aloneRuntime.path());
    QCOMPARE(alone.status, status);
    const QStringList aloneFiles = allFiles(out);
    const QByteArray aloneReport = TestFiles::read(m_dir->filePath(QStringLiteral("report.tsv")));
    QVERIFY(QDir(out).removeRecursively() && QDir().mkpath(out));
    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("report.tsv"))));

    const Ran handed = run(m_bareProgram, arguments, m_windowRuntime.path());
    QCOMPARE(handed.status, status);
    QCOMPARE(QString::fromUtf8(handed.errors), QString::fromUtf8(alone.errors));
    QCOMPARE(TestFiles::read(m_dir->filePath(QStringLiteral("report.tsv"))), aloneReport);
    QCOMPARE(allFiles(out), aloneFiles);
    for (const QString& name : allFiles(out))
        QVERIFY2(WorkbookChecks::isBinaryWorkbook(out + QLatin1Char('/') + name), qPrintable(name));
    QCOMPARE(m_window->state(), QProcess::Running);
}

// Ctrl-C in a handed-over job: the job stops as the command's own would,
// nothing half-written is left, and the window's offices go on serving.
void TestHandOver::stoppedJobLeavesTheWindowsOffices()
{
    startWindow();
    const QString in = bigJobIn(m_dir->path(), BigJob);
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(!in.isEmpty());
    constexpr int Count = BigJob;
    QProcess p;
    p.setProcessEnvironment(environment(m_windowRuntime.path()));
    p.start(m_bareProgram, {QStringLiteral("--convert"), QStringLiteral("--to"), out, QStringLiteral("--report"),
                            QStringLiteral("-"), in});
    QByteArray errors;
    const bool midJob = holdStillMidJob(p, m_window->processId(), errors);
    if (midJob)
        ::kill(pid_t(p.processId()), SIGINT);
    ::kill(pid_t(m_window->processId()), SIGCONT);
    QVERIFY2(midJob, errors.constData());
    QVERIFY(p.waitForFinished(60000));
    errors += p.readAllStandardError();
    QCOMPARE(p.exitCode(), 130);
    QVERIFY2(errors.contains("Stopped: "), errors.constData());
    const QStringList results = allFiles(out);
    QVERIFY2(results.size() < Count, qPrintable(results.join(QLatin1Char(' '))));
    const QString notWhole = notWholeAmong(out, results);
    QVERIFY2(notWhole.isEmpty(), qPrintable(notWhole));
    // The report on the standard output names each workbook placed.
    const QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), results.size() + 1);
    // The window's offices still run and take the next job at once.
    QVERIFY(!processesNaming(m_windowRuntime.path()).isEmpty());
    const QString next = m_dir->filePath(QStringLiteral("next.xlsx"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), next));
    const Ran again = run(m_bareProgram, {QStringLiteral("--quiet"), next}, m_windowRuntime.path());
    QCOMPARE(again.status, 0);
    QVERIFY(WorkbookChecks::isBinaryWorkbook(m_dir->filePath(QStringLiteral("next.xls"))));
}

// The window dies in the middle of a command's job (its parent has not
// even reaped it yet): the command says so in one line and exits 2; what
// was put in place is whole, nothing else is left.
void TestHandOver::windowKilledMidJob()
{
    startWindow();
    const QString in = bigJobIn(m_dir->path(), BigJob);
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(!in.isEmpty());
    constexpr int Count = BigJob;
    QProcess p;
    p.setProcessEnvironment(environment(m_windowRuntime.path()));
    p.start(m_bareProgram, {QStringLiteral("--convert"), QStringLiteral("--to"), out, in});
    QByteArray errors;
    // Held still first, so the job is surely in the middle when it dies.
    const bool midJob = holdStillMidJob(p, m_window->processId(), errors);
    ::kill(pid_t(m_window->processId()), SIGKILL);
    QVERIFY2(midJob, errors.constData());
    QVERIFY(p.waitForFinished(60000));
    errors += p.readAllStandardError();
    QCOMPARE(p.exitCode(), 2);
    const QStringList said =
        QString::fromUtf8(errors).split(QLatin1Char('\n')).filter(QStringLiteral("ended in the middle"));
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.constFirst().startsWith(QStringLiteral("pelorin-downgrade: The window that was converting")),
             errors.constData());
    const QStringList results = allFiles(out);
    QVERIFY2(results.size() < Count, qPrintable(results.join(QLatin1Char(' '))));
    const QString notWhole = notWholeAmong(out, results);
    QVERIFY2(notWhole.isEmpty(), qPrintable(notWhole));
    QVERIFY(m_window->waitForFinished(10000));
    m_window.reset();
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(m_windowRuntime.path()).isEmpty(), 20000);
    nextStartRemovesPipesLeft(m_windowRuntime.path());
}

// Without a window, --warm starts the service; two commands that start it
// at once end up with one. It converts their jobs and the next, then, idle
// for its (short) time, ends its offices and exits.
void TestHandOver::serviceStartedOnDemandServesAndEndsWhenIdle()
{
    QTemporaryDir runtime;
    const QString a = m_dir->filePath(QStringLiteral("a.xlsx"));
    const QString b = m_dir->filePath(QStringLiteral("b.xlsx"));
    const QString c = m_dir->filePath(QStringLiteral("c.xlsx"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), a));
    QVERIFY(QFile::copy(fixture(QStringLiteral("unknown-function.xlsx")), b));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), c));
    QVERIFY(servicesOf(runtime.path()).isEmpty());
    QProcessEnvironment env = environment(runtime.path());
    env.insert(QStringLiteral("PELORIN_SERVICE_IDLE_SECONDS"), QStringLiteral("4"));

    QProcess one, two;
    for (QProcess* p : {&one, &two}) {
        p->setProcessEnvironment(env);
        p->start(CommandProcess::program(), {QStringLiteral("--convert"), QStringLiteral("--warm"),
                                             p == &one ? a : b});
    }
    QVERIFY(one.waitForFinished(300000) && two.waitForFinished(300000));
    const QByteArray oneSaid = one.readAllStandardError();
    QCOMPARE(one.exitCode(), 0);
    QVERIFY2(oneSaid.contains("[1/1] converted: " + QFile::encodeName(a)), oneSaid.constData());
    QCOMPARE(two.exitCode(), 1);
    const QStringList service = servicesOf(runtime.path());
    QCOMPARE(service.size(), 1);
    // The service's socket is this user's alone.
    struct stat st {};
    const QByteArray socket = QFile::encodeName(runtime.path() + QStringLiteral("/pelorin-downgrade/convert-service"));
    QVERIFY(::lstat(socket.constData(), &st) == 0 && S_ISSOCK(st.st_mode));
    QCOMPARE(st.st_mode & 077, mode_t(0));

    // The next call, by the copy without offices, is served by the same service.
    QProcess three;
    three.setProcessEnvironment(env);
    three.start(m_bareProgram, {QStringLiteral("--convert"), QStringLiteral("--warm"), QStringLiteral("--report"),
                                QStringLiteral("-"), c});
    QVERIFY(three.waitForFinished(300000));
    QCOMPARE(three.exitCode(), 0);
    const QByteArray report = three.readAllStandardOutput();
    QVERIFY2(report.contains(QFile::encodeName(c) + "\t" + QFile::encodeName(c.chopped(1)) + "\tconverted\t"),
             report.constData());
    QCOMPARE(servicesOf(runtime.path()), service);
    for (const QString& target : {a.chopped(1), b.chopped(1), c.chopped(1)})
        QVERIFY2(WorkbookChecks::isBinaryWorkbook(target), qPrintable(target));

    // Idle: the offices end, the service exits, its socket goes.
    QTRY_VERIFY_WITH_TIMEOUT(servicesOf(runtime.path()).isEmpty(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(runtime.path()).isEmpty(), 20000);
    QVERIFY(!QFileInfo::exists(QFile::decodeName(socket)));
    // Nothing of it is left beside the workbooks.
    QCOMPARE(allFiles(m_dir->path()), QStringList({"a.xls", "a.xlsx", "b.xls", "b.xlsx", "c.xls", "c.xlsx"}));
}

void TestHandOver::serviceKilledMidJob_data()
{
    QTest::addColumn<int>("after");      // results seen before the kill
    QTest::addColumn<bool>("holdStill"); // stopped first, or killed as it runs
    QTest::newRow("held still after the first") << 1 << true;
    QTest::newRow("as it runs, after the first") << 1 << false;
    QTest::newRow("as it runs, after the fifth") << 5 << false;
}

// The service dies in the middle of a job: the command says so, lists
// what was converted before and what was not, writes the report of every
// workbook, and exits 2. Every target replaced is among those converted,
// whole; nothing else is left.
void TestHandOver::serviceKilledMidJob()
{
    QFETCH(int, after);
    QFETCH(bool, holdStill);
    QTemporaryDir runtime;
    const QString in = bigJobIn(m_dir->path(), BigJob);
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const QString report = m_dir->filePath(QStringLiteral("report.tsv"));
    QVERIFY(!in.isEmpty());
    constexpr int Count = BigJob;
    QProcess p;
    p.setProcessEnvironment(environment(runtime.path()));
    p.start(CommandProcess::program(), {QStringLiteral("--convert"), QStringLiteral("--warm"), QStringLiteral("--to"),
                                        out, QStringLiteral("--report"), report, in});
    QByteArray errors;
    const QByteArray seen = "[" + QByteArray::number(after) + "/";
    while (!errors.contains(seen) && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        errors += p.readAllStandardError();
    }
    const QStringList service = servicesOf(runtime.path());
    QCOMPARE(service.size(), 1);
    if (holdStill) {
        // Held still first, so the job is surely in the middle when it dies.
        const bool midJob = holdStillMidJob(p, service.constFirst().toLong(), errors);
        QVERIFY2(midJob, errors.constData());
    }
    ::kill(pid_t(service.constFirst().toLong()), SIGKILL);
    QVERIFY(p.waitForFinished(60000));
    errors += p.readAllStandardError();
    QCOMPARE(p.exitCode(), 2);
    const QString said = QString::fromUtf8(errors);
    const QStringList ended = said.split(QLatin1Char('\n')).filter(QStringLiteral("ended in the middle"));
    QCOMPARE(ended.size(), 1);
    QVERIFY2(ended.constFirst().startsWith(QStringLiteral("pelorin-downgrade: The conversion service ended")),
             errors.constData());
    const QStringList results = allFiles(out);
    QVERIFY2(results.size() < Count, qPrintable(results.join(QLatin1Char(' '))));
    const QString notWhole = notWholeAmong(out, results);
    QVERIFY2(notWhole.isEmpty(), qPrintable(notWhole));
    QCOMPARE(allFiles(in).size(), Count);

    // The last words count the targets replaced, and name each.
    QVERIFY2(said.contains(QStringLiteral("pelorin-downgrade: Converted before it ended: %1 workbook(s)")
                               .arg(results.size())),
             errors.constData());
    QVERIFY2(said.contains(QStringLiteral("pelorin-downgrade: Not converted: %1 workbook(s):")
                               .arg(Count - results.size())),
             errors.constData());
    for (const QString& name : results)
        QVERIFY2(said.contains(QStringLiteral(" -> %1/%2\n").arg(out, name)), qPrintable(name));
    // The report has a line for every workbook: converted exactly where a
    // target was replaced, the rest not converted.
    QStringList rows = QString::fromUtf8(TestFiles::read(report)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.takeFirst(), QStringLiteral("source\ttarget\tresult\tmessage\tkinds"));
    QCOMPARE(rows.size(), Count);
    QStringList convertedTargets;
    for (const QString& row : std::as_const(rows)) {
        const QString result = row.section(QLatin1Char('\t'), 2, 2);
        if (result == QLatin1String("converted"))
            convertedTargets << QFileInfo(row.section(QLatin1Char('\t'), 1, 1)).fileName();
        else
            QVERIFY2(result == QLatin1String("failed") && row.contains(QStringLiteral("Not converted")), qPrintable(row));
    }
    convertedTargets.sort();
    QCOMPARE(convertedTargets, results);
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(runtime.path()).isEmpty(), 20000);
    nextStartRemovesPipesLeft(runtime.path());
}

// A program of another user that reaches the socket (here made open to
// all) is cut off before anything is read: no job is taken, nothing is
// answered.
void TestHandOver::anotherUserIsNeverServed()
{
    const QByteArray foreignSocket = qgetenv("PELORIN_TEST_FOREIGN_SOCKET");
    if (!foreignSocket.isEmpty()) {
        // The other user's side.
        QLocalSocket socket;
        socket.connectToServer(QFile::decodeName(foreignSocket));
        QVERIFY(socket.waitForConnected(5000));
        JobMessages::JobRequest job;
        job.request.inputs << QStringLiteral("/nonexistent.xlsx");
        job.request.extensions = {QStringLiteral("xlsx")};
        socket.write(JobMessages::frame(JobMessages::Job, JobMessages::encodeJob(job)));
        socket.flush();
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 10000);
        QCOMPARE(socket.readAll(), QByteArray());
        return;
    }
    if (::geteuid() != 0)
        QSKIP("needs root to run a part as another user");
    QTemporaryDir open;
    ::chmod(QFile::encodeName(open.path()).constData(), 0777);
    const QString path = open.filePath(QStringLiteral("convert-service"));
    FakeSpreadsheetFactory factory;
    JobServer server(path, factory);
    QVERIFY(server.listen());
    ::chmod(QFile::encodeName(path).constData(), 0666);
    int mostJobs = 0;
    connect(&server, &JobServer::jobsChanged, this, [&mostJobs](int jobs) { mostJobs = std::max(mostJobs, jobs); });

    // The other user's runtime folder, so that its Qt makes none in /tmp.
    const QString runtime = open.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkdir(runtime));
    QVERIFY(::chown(QFile::encodeName(runtime).constData(), 65534, 65534) == 0);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);

    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELORIN_TEST_FOREIGN_SOCKET"), path);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    other.setProcessEnvironment(env);
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                 QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("anotherUserIsNeverServed")});
    if (!other.waitForStarted())
        QSKIP("cannot run as another user here (no setpriv)");
    QTRY_VERIFY_WITH_TIMEOUT(other.state() == QProcess::NotRunning, 30000);
    const QString output = QString::fromLocal8Bit(other.readAll());
    if (!output.contains(QLatin1String("Start testing")))
        QSKIP(qPrintable(QStringLiteral("cannot run as another user here: ") + output.left(200)));
    QVERIFY2(other.exitCode() == 0 && output.contains(QLatin1String("PASS   : TestHandOver::anotherUserIsNeverServed")),
             qPrintable(output));
    QCOMPARE(mostJobs, 0);
    QVERIFY(factory.calls().isEmpty());
}

QTEST_GUILESS_MAIN(TestHandOver)
#include "tst_handover.moc"
