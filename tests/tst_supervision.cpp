// The office supervised: lock files beside a target, what an office leaves
// behind, stale profiles, and time limits that hold even when a process
// cannot be ended. Against the real office, except where a fake is the point.
#include "convert/WorkbookConversion.h"
#include "office/FormulaNameTable.h"
#include "office/OfficeBackend.h"
#include "office/OfficeCore.h"
#include "office/OfficeMemory.h"
#include "office/OfficeProcess.h"
#include "office/OfficeProfiles.h"
#include "office/OfficeSupervisor.h"
#include "OfficeTesting.h"
#include "ScriptedDialogService.h"
#include "TestFiles.h"
#include "WorkbookChecks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QtTest>
#include <pwd.h>
#include <csignal>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using OfficeTesting::convert;
using OfficeTesting::deadPid;
using OfficeTesting::failureOf;
using OfficeTesting::fixture;
using OfficeTesting::processAlive;

namespace {

// A lock file as an office writes it: ",login,host,date,profile URL;".
void writeLock(const QString& target, const QString& profileUrl, const QString& host, const QString& login)
{
    const QFileInfo info(target);
    const QString lock = info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName() + QLatin1Char('#');
    QVERIFY(TestFiles::write(
        lock, QStringLiteral(",%1,%2,13.12.2026 02:55,%3;").arg(login, host, profileUrl).toUtf8()));
}

QString thisLogin()
{
    const struct passwd* entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// Everything directly in a folder, hidden entries included.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The entries of /tmp an office holds: its bound sockets (found through
// the socket inodes among its descriptors) and the files it has open.
// Another LibreOffice on the machine, a user's, holds its own; they are
// none of ours.
QStringList tmpEntriesHeldBy(long pid)
{
    QSet<QByteArray> socketInodes;
    QStringList held;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char buffer[256] = {};
        const ssize_t n = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), buffer,
                                     sizeof(buffer) - 1);
        const QByteArray raw(buffer, n > 0 ? n : 0);
        if (raw.startsWith("socket:["))
            socketInodes.insert(raw.mid(8, raw.size() - 9));
        else if (raw.startsWith("/tmp/"))
            held << QString::fromLocal8Bit(raw);
    }
    QFile sockets(QStringLiteral("/proc/%1/net/unix").arg(pid));
    if (sockets.open(QIODevice::ReadOnly)) {
        sockets.readLine(); // the header
        while (!sockets.atEnd()) {
            const QList<QByteArray> fields = sockets.readLine().simplified().split(' ');
            // Num RefCount Protocol Flags Type St Inode Path
            if (fields.size() >= 8 && socketInodes.contains(fields[6]) && fields[7].startsWith("/tmp/"))
                held << QString::fromLocal8Bit(fields[7]);
        }
    }
    held.removeDuplicates();
    return held;
}

// A Unix socket file left behind, as an office that was killed leaves its pipes.
void leaveSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    QVERIFY(size_t(native.size()) < sizeof(address.sun_path));
    memcpy(address.sun_path, native.constData(), size_t(native.size()));
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
    ::close(fd);
}

} // namespace

// The backend and its parts (OfficeCore, OfficeProcess, OfficeMemory) are
// built here, not run through the program: the faults are in supervision,
// which needs the office's process id to kill it mid-load or mid-store, a
// source rewritten while it loads, time limits of a fraction of a second,
// calls that never come back, and the memory plan's arithmetic. The lock,
// long-name and store-warning cases could go through the program; they
// share this backend's office instead.
class TestSupervision : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void memoryPlan_data();
    void memoryPlan();
    void lockBesideTarget_data();
    void lockBesideTarget();
    void sourceRewrittenDuringLoad();
    void killedDuringStoreLeavesNothing();
    void diedBetweenOpenAndSave();
    void startAndEndLeaveNothingInTmp_data();
    void startAndEndLeaveNothingInTmp();
    void formulaNamesKeptFromTheStart();
    void sweepRemovesDeadCopiesOnly();
    void sweepNeverFollowsLinks();
    void warningsOfTheStoreAreNoLoss();
    void longTargetNames();
    void timeLimitHoldsWhenCallNeverReturns();
    void killReturnsWhenProcessCannotBeReaped();

private:
    OfficeTesting::PrivateRuntimeFolder m_runtime;
    std::unique_ptr<OfficeBackend> m_backend;
    QTemporaryDir m_dir;
    QString m_tall; // a workbook of 70,000 rows
};

void TestSupervision::initTestCase()
{
    m_backend = std::make_unique<OfficeBackend>();
    m_tall = WorkbookChecks::tallWorkbook(m_dir.path(), 70000);
    QVERIFY(!m_tall.isEmpty());
}

void TestSupervision::cleanupTestCase()
{
    m_backend.reset();
}

void TestSupervision::memoryPlan_data()
{
    constexpr qint64 GB = 1LL << 30, MB = 1LL << 20;
    QTest::addColumn<qint64>("available");
    QTest::addColumn<int>("cores");
    QTest::addColumn<qint64>("need");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<qint64>("limitOverride");
    QTest::addColumn<int>("offices");
    QTest::addColumn<qint64>("limit");
    // Three quarters of the free memory, shared equally.
    QTest::newRow("roomy machine") << 24 * GB << 2 << 800 * MB << 0 << qint64(0) << 3 << 6 * GB;
    QTest::newRow("many cores, capped") << 64 * GB << 16 << 800 * MB << 0 << qint64(0) << 8 << 6 * GB;
    // As many as fit at what offices were seen to need.
    QTest::newRow("little memory") << 2 * GB << 4 << 800 * MB << 0 << qint64(0) << 1 << 1536 * MB;
    QTest::newRow("big workbooks seen") << 8 * GB << 4 << 2 * GB << 0 << qint64(0) << 3 << 2 * GB;
    QTest::newRow("hardly any memory") << 256 * MB << 2 << 800 * MB << 0 << qint64(0) << 1 << 512 * MB;
    // A count asked for stands; the share follows it.
    QTest::newRow("count asked") << 4 * GB << 2 << 800 * MB << 6 << qint64(0) << 6 << 512 * MB;
    QTest::newRow("limit set") << 24 * GB << 2 << 800 * MB << 0 << 1 * GB << 3 << 1 * GB;
    QTest::newRow("free memory unknown") << qint64(0) << 2 << 800 * MB << 0 << qint64(0) << 3 << qint64(0);
}

// How many offices, and how much each may hold.
void TestSupervision::memoryPlan()
{
    QFETCH(qint64, available);
    QFETCH(int, cores);
    QFETCH(qint64, need);
    QFETCH(int, wanted);
    QFETCH(qint64, limitOverride);
    QFETCH(int, offices);
    QFETCH(qint64, limit);
    const OfficeMemory::Plan plan = OfficeMemory::plan(available, cores, need, wanted, limitOverride);
    QCOMPARE(plan.offices, offices);
    QCOMPARE(plan.limitPerOffice, limit);
}

void TestSupervision::lockBesideTarget_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("held");
    const QString here = QSysInfo::machineHostName();
    const QString me = thisLogin();
    const QString base = OfficeProfiles::baseFolder();
    QTest::newRow("an office of ours that died")
        << QUrl::fromLocalFile(base + QStringLiteral("/office-%1-AbCdEf").arg(deadPid())).toString() << here << me
        << false;
    QTest::newRow("an office whose profile is gone") << QStringLiteral("file:///tmp/gone") << here << me << false;
    QTest::newRow("an office of ours that runs")
        << QUrl::fromLocalFile(base + QStringLiteral("/office-%1-XyZ123").arg(getpid())).toString() << here << me
        << true;
    QTest::newRow("another machine") << QStringLiteral("file:///home/colleague/.config/libreoffice/4")
                                     << QStringLiteral("colleague-pc") << me << true;
    // Another user's processes and profile may be hidden from us: whether
    // its office still runs cannot be told, so the lock is honoured.
    QTest::newRow("another user of this machine") << QStringLiteral("file:///tmp/gone") << here
                                                  << QStringLiteral("someone") << true;
}

// The lock that counts is the one beside the user's target. A stale one
// goes and the workbook is converted; a held one stops the save at once,
// names who holds it, and leaves the target as it was.
void TestSupervision::lockBesideTarget()
{
    QFETCH(QString, profile);
    QFETCH(QString, host);
    QFETCH(QString, login);
    QFETCH(bool, held);
    const QString folder = m_dir.filePath(QStringLiteral("lock-%1").arg(QTest::currentDataTag()));
    const QString target = folder + QStringLiteral("/report.xls");
    QVERIFY(TestFiles::write(target, "the user's open file"));
    writeLock(target, profile, host, login);
    ScriptedDialogService dialogs;
    ConversionContext context{dialogs, *m_backend, [&] { return OutputChoice{true, folder, false}; }};
    QElapsedTimer timer;
    timer.start();
    const QString source = m_dir.filePath(QStringLiteral("sources-%1/report.xlsx").arg(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(QFileInfo(source).absolutePath()));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), source));
    DoItByFile(source, context);
    QVERIFY(timer.elapsed() < 20000);
    const QStringList reports = dialogs.errorReports();
    if (!held) {
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(QLatin1Char('\n'))));
        QVERIFY(WorkbookChecks::isBinaryWorkbook(target));
        QCOMPARE(entries(folder), QStringList{QStringLiteral("report.xls")});
        return;
    }
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.front(), QStringLiteral("\"%1\" is open in LibreOffice by %3 on %2 since 13.12.2026 02:55, "
                                             "so it was not replaced. Close it there and convert it again.@126")
                                  .arg(target, host, login));
    QCOMPARE(TestFiles::read(target), QByteArray("the user's open file"));
    QCOMPARE(entries(folder), TestFiles::sorted({QStringLiteral("report.xls"), QStringLiteral(".~lock.report.xls#")}));
}

// A source written again in place while the office loads it: no short
// workbook is saved as if it were the whole one.
void TestSupervision::sourceRewrittenDuringLoad()
{
    const QString folder = m_dir.filePath(QStringLiteral("rewritten"));
    QVERIFY(QDir().mkpath(folder));
    const QString source = folder + QStringLiteral("/tall.xlsx");
    const QString target = folder + QStringLiteral("/tall.xls");
    QVERIFY(QFile::copy(m_tall, source));
    QVERIFY(TestFiles::write(target, "old result"));
    const QByteArray content = TestFiles::read(source);
    m_backend->createInstance(); // the office is up before the clock starts
    ScriptedDialogService dialogs;
    ConversionContext context{dialogs, *m_backend, [&] { return OutputChoice{false, QString(), true}; }};
    std::atomic<bool> done{false};
    auto writer = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const bool early = !done.load();
        QFile f(source);
        if (f.open(QIODevice::WriteOnly)) // in place, as an editor saves
            f.write(content);
        return early;
    });
    DoItByFile(source, context);
    done.store(true);
    if (!writer.get())
        QSKIP("the load ended before the source was written again");
    const QStringList reports = dialogs.errorReports();
    QVERIFY2(!reports.isEmpty(), "a workbook read while it was written was reported as converted");
    QCOMPARE(reports.front(), QStringLiteral("\"%1\" changed while it was read; convert it again.@100").arg(source));
    QCOMPARE(TestFiles::read(target), QByteArray("old result"));
    QCOMPARE(entries(folder), TestFiles::sorted({QStringLiteral("tall.xls"), QStringLiteral("tall.xlsx")}));
}

// The office is killed while its half-written copy lies beside the target:
// no lock file, no partial file, nothing else is left in the folder.
void TestSupervision::killedDuringStoreLeavesNothing()
{
    const QString folder = m_dir.filePath(QStringLiteral("interrupted"));
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/tall.xls");
    auto app = m_backend->createInstance();
    app->openWorkbook(m_tall);
    const long pid = m_backend->officePid();
    // What an office whose id begins with the same digits left before.
    const QString other = QStringLiteral("lu%17zz.tmp").arg(pid);
    QVERIFY(TestFiles::write(folder + QLatin1Char('/') + other));
    QTest::qWait(100);
    auto pending = std::async(std::launch::async, [&] {
        return failureOf([&] { app->saveActiveWorkbookAs(target, SpreadsheetApp::BinaryWorkbookFormat); });
    });
    QElapsedTimer timer;
    timer.start();
    while (entries(folder).size() < 2 && timer.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const QStringList during = entries(folder);
    ::kill(pid, SIGKILL);
    QCOMPARE(pending.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const QString failure = pending.get();
    app.reset();
    if (failure.isEmpty())
        QSKIP("the store finished before the office could be killed");
    QVERIFY2(during.size() > 1, "the store wrote nothing while it ran");
    QVERIFY2(failure.contains(QStringLiteral("ended unexpectedly")), qPrintable(failure));
    QCOMPARE(entries(folder), QStringList{other});
}

// Whichever part of the save meets the dead office first names the death.
void TestSupervision::diedBetweenOpenAndSave()
{
    auto app = m_backend->createInstance();
    app->openWorkbook(fixture(QStringLiteral("plain.xlsx")));
    ::kill(m_backend->officePid(), SIGKILL);
    const QString target = m_dir.filePath(QStringLiteral("after-death.xls"));
    const QString failure =
        failureOf([&] { app->saveActiveWorkbookAs(target, SpreadsheetApp::BinaryWorkbookFormat); });
    QVERIFY2(failure.contains(QStringLiteral("ended unexpectedly")), qPrintable(failure));
    QVERIFY(!QFileInfo::exists(target));
    app.reset();
    convert(*m_backend, fixture(QStringLiteral("plain.xlsx")), target);
    QVERIFY(WorkbookChecks::isBinaryWorkbook(target));
}

void TestSupervision::startAndEndLeaveNothingInTmp_data()
{
    QTest::addColumn<bool>("kill");
    QTest::newRow("normal end") << false;
    QTest::newRow("shutdown (the window closed)") << true;
}

void TestSupervision::startAndEndLeaveNothingInTmp()
{
    QFETCH(bool, kill);
    // What offices were seen to need is noted there on purpose, for the next start.
    auto runtimeEntries = [] {
        QStringList found = entries(OfficeProfiles::baseFolder());
        found.removeAll(QStringLiteral("peak-memory"));
        return found;
    };
    const QStringList runtimeBefore = runtimeEntries();
    long pid = 0;
    QStringList held;
    {
        OfficeBackend backend;
        convert(backend, fixture(QStringLiteral("plain.xlsx")), m_dir.filePath(QStringLiteral("tmpcheck.xls")));
        pid = backend.officePid();
        held = tmpEntriesHeldBy(pid);
        if (kill)
            backend.shutdown();
    }
    QVERIFY(!processAlive(pid));
    // Its pipes were there while it ran, and went with it.
    QVERIFY2(!held.filter(QStringLiteral("OSL_PIPE_")).isEmpty(), qPrintable(held.join(QLatin1Char(' '))));
    QStringList left;
    for (const QString& path : std::as_const(held))
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            left << path;
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    QCOMPARE(runtimeEntries(), runtimeBefore);
}

// Every office keeps its table of formula names from its start: the
// spreadsheet that makes it, loaded from memory, loads in this office, and
// it writes nothing into the office's folder for temporary files.
void TestSupervision::formulaNamesKeptFromTheStart()
{
    OfficeSupervisor supervisor{OfficeOptions()};
    supervisor.ensureOffice();
    QVERIFY(supervisor.formulaNamesKept());
    const QStringList temporaries = entries(supervisor.tempFolder());
    QVERIFY(FormulaNameTable::keepInOffice(supervisor.remote())); // again, on a running office
    QCOMPARE(entries(supervisor.tempFolder()), temporaries);
    supervisor.release();
}

// What a copy of the program that was killed left: its profile, and the
// sockets noted there. A copy that still runs keeps everything.
void TestSupervision::sweepRemovesDeadCopiesOnly()
{
    const QString base = OfficeProfiles::baseFolder();
    const QString dead = base + QStringLiteral("/office-%1-Dead01").arg(deadPid());
    const QString alive = base + QStringLiteral("/office-1-Alive1");
    QVERIFY(QDir().mkpath(dead + QStringLiteral("/user")));
    QVERIFY(QDir().mkpath(alive));
    const QString socket = m_dir.filePath(QStringLiteral("OSL_PIPE_test"));
    leaveSocket(socket);
    OfficeProfiles::noteSockets(dead, {socket});
    const QString notASocket = m_dir.filePath(QStringLiteral("plain file"));
    QVERIFY(TestFiles::write(notASocket));
    OfficeProfiles::noteSockets(dead, {notASocket});
    OfficeProfiles::removeStale();
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(!QFileInfo::exists(socket));
    QVERIFY(QFileInfo::exists(notASocket)); // only sockets are removed
    QVERIFY(QFileInfo::exists(alive));
    QDir(alive).removeRecursively();
}

// A link named like a dead copy's profile is never followed.
void TestSupervision::sweepNeverFollowsLinks()
{
    const QString victim = m_dir.filePath(QStringLiteral("someone else's"));
    QVERIFY(TestFiles::write(victim + QStringLiteral("/precious.txt")));
    const QString link = OfficeProfiles::baseFolder() + QStringLiteral("/office-%1-Link01").arg(deadPid());
    QVERIFY(QFile::link(victim, link));
    OfficeProfiles::removeStale();
    QVERIFY(QFileInfo::exists(victim + QStringLiteral("/precious.txt")));
    QFile::remove(link);
}

// A print area wider than the format makes the office ask during the
// store; that question is no loss of content.
void TestSupervision::warningsOfTheStoreAreNoLoss()
{
    const QString target = m_dir.filePath(QStringLiteral("wide-print-area.xls"));
    const QList<ContentLoss> losses = convert(*m_backend, fixture(QStringLiteral("wide-print-area.xlsx")), target);
    QVERIFY2(losses.isEmpty(), qPrintable(LossLines(losses).join(QLatin1Char('\n'))));
    QVERIFY(WorkbookChecks::isBinaryWorkbook(target));
}

void TestSupervision::longTargetNames()
{
    for (int length : {248, 251, 254}) {
        const QString name = QString(length - 4, QLatin1Char('n')) + QStringLiteral(".xls");
        const QString target = m_dir.filePath(name);
        const QString failure = failureOf([&] { convert(*m_backend, fixture(QStringLiteral("plain.xlsx")), target); });
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("%1 bytes: %2").arg(length).arg(failure)));
        QVERIFY(WorkbookChecks::isBinaryWorkbook(target));
    }
}

// A call that does not come back even after its office was killed (a
// process stuck in I/O cannot die) is given up within a second of its
// deadline, and the next call gets a fresh worker.
void TestSupervision::timeLimitHoldsWhenCallNeverReturns()
{
    OfficeCore core{OfficeOptions()};
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    QElapsedTimer timer;
    timer.start();
    const QString failure = failureOf([&] {
        core.call(300, QStringLiteral("waiting"), [released](OfficeWorker&) { released.wait(); });
    });
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(failure.contains(QStringLiteral("did not finish waiting within 0.3 seconds")), qPrintable(failure));
    QVERIFY2(elapsed < 1300, qPrintable(QString::number(elapsed)));
    const int generation = core.generation();
    QCOMPARE(core.call(1000, QStringLiteral("answering"), [](OfficeWorker&) { return 42; }), 42);
    QCOMPARE(core.generation(), generation);
    release->set_value(); // the abandoned task ends now, on its own thread
}

void TestSupervision::killReturnsWhenProcessCannotBeReaped()
{
    OfficeProcess process([](pid_t, int*, int) { return pid_t(0); }); // never reaped
    process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    const pid_t pid = process.pid();
    QVERIFY(pid > 0);
    QElapsedTimer timer;
    timer.start();
    process.kill();
    QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!process.running());
    QTRY_VERIFY(!processAlive(pid)); // killed, a zombie until reaped
    QCOMPARE(::waitpid(pid, nullptr, 0), pid);
}

QTEST_GUILESS_MAIN(TestSupervision)
#include "tst_supervision.moc"
