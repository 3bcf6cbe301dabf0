// The program as users run it (`pelorin-downgrade --convert`, the real
// office) held to its bounds: a workbook that makes its office grow without
// end fails alone, within the office's share of memory; another user's lock
// beside a target is honoured; what the office was writing when the program
// was killed goes at the next start; two sources with one target are told;
// a private folder that is not the user's alone is named as the cause.
#include "CommandProcess.h"
#include "OfficeTesting.h"
#include "TestFiles.h"
#include "WorkbookChecks.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSysInfo>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

using CommandProcess::processesNaming;
using OfficeTesting::fixture;

namespace {

// Resident size of a process, in bytes; 0 when it is gone.
qint64 residentOf(long pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

QStringList allEntries(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// A workbook of one sheet whose single array formula spans the whole grid
// (made by a script beside the tests' support files): small on disk, and
// an office that loads it allocates without end.
bool writeGrowingWorkbook(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {qEnvironmentVariable("PELORIN_SOURCE_DIR") + QStringLiteral("/tests/support/growing_workbook.py"), path});
    return p.waitForFinished(30000) && p.exitCode() == 0 && QFileInfo(path).size() > 0
        && QFileInfo(path).size() < 4096;
}

} // namespace

class TestBounds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void growingOfficeFailsAloneWithinItsShare();
    void anotherUsersLockIsHonoured();
    void anotherUsersUnreadableLockIsHonoured();
    void fullDiskIsToldInWords_data();
    void fullDiskIsToldInWords();
    void killedProgramsPartialSaveGoesAtNextStart();
    void twoSourcesOneTargetIsToldOnce();
    void timeoutStopsOneWorkbook();
    void privateFolderOfAnotherUserIsNamed();

private:
    QProcess* start(const QStringList& arguments, const QStringList& environment = {});
    QString errorsOf(QProcess& p, int timeoutMs = 300000);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QProcess> m_process;
};

void TestBounds::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_runtime = std::make_unique<QTemporaryDir>(); // made with mode 0700
}

void TestBounds::cleanup()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(10000);
    }
    m_process.reset();
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(m_runtime->path()).isEmpty(), 10000);
}

QProcess* TestBounds::start(const QStringList& arguments, const QStringList& environment)
{
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = CommandProcess::environment(m_runtime->path());
    for (const QString& kv : environment)
        env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    m_process->setProcessEnvironment(env);
    m_process->setProgram(CommandProcess::program());
    m_process->setArguments(QStringList{QStringLiteral("--convert")} + arguments);
    m_process->start();
    return m_process.get();
}

QString TestBounds::errorsOf(QProcess& p, int timeoutMs)
{
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(timeoutMs))
        return QStringLiteral("(still running)");
    return QString::fromUtf8(p.readAllStandardError());
}

// The growing workbook fails with the reason in words, well before the call
// limit; no office of ours ever holds more than its share, nor does the
// program itself grow; the next workbook converts on a fresh office.
void TestBounds::growingOfficeFailsAloneWithinItsShare()
{
    constexpr qint64 ShareMb = 1024;
    const QString grow = m_dir->filePath(QStringLiteral("grow.xlsx"));
    QVERIFY(writeGrowingWorkbook(grow));
    const QString plain = m_dir->filePath(QStringLiteral("plain.xlsx"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), plain));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    QElapsedTimer timer;
    timer.start();
    QProcess& p = *start({QStringLiteral("--to"), out, grow, plain},
                         {QStringLiteral("PELORIN_OFFICES=1"), QStringLiteral("PELORIN_OFFICE_MEMORY_MB=%1").arg(ShareMb)});
    QVERIFY(p.waitForStarted());
    qint64 officePeak = 0;
    qint64 programPeak = 0;
    while (!p.waitForFinished(50) && timer.elapsed() < 300000) {
        for (const QString& pid : processesNaming(m_runtime->path()))
            officePeak = std::max(officePeak, residentOf(pid.toLong()));
        programPeak = std::max(programPeak, residentOf(long(p.processId())));
    }
    const qint64 elapsed = timer.elapsed();
    const QString errors = errorsOf(p, 1000);
    qInfo("office peak %lld MB, program peak %lld MB, %lld ms to the end", officePeak >> 20, programPeak >> 20,
          elapsed);
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(errors.contains(QStringLiteral("needs more memory than the %1 MB that one office may use").arg(ShareMb)),
             qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("converted: ") + plain), qPrintable(errors));
    QVERIFY(WorkbookChecks::isBinaryWorkbook(out + QStringLiteral("/plain.xls")));
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/grow.xls")));
    // The share bounds an office's data; what it holds in memory is that
    // and the office's own program files (about 150 MB).
    QVERIFY2(officePeak > 0 && officePeak <= (ShareMb + 256) << 20, qPrintable(QString::number(officePeak >> 20)));
    QVERIFY2(programPeak < 400LL << 20, qPrintable(QString::number(programPeak >> 20)));
    QVERIFY2(elapsed < 100000, qPrintable(QString::number(elapsed))); // the call limit alone would take 120 s
}

// A lock beside the target that names another user of this machine is
// theirs: the target is not replaced, and the user is told who has it.
void TestBounds::anotherUsersLockIsHonoured()
{
    if (::geteuid() != 0)
        QSKIP("needs a second user: run as root, which runs a process as 'nobody'");
    // Another user's live process, as their office would be.
    QProcess theirs;
    theirs.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                             QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                             QStringLiteral("sleep"), QStringLiteral("300")});
    if (!theirs.waitForStarted())
        QSKIP("setpriv is missing");
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    const QString target = out + QStringLiteral("/report.xls");
    QVERIFY(TestFiles::write(target, "their open file"));
    const QString lock = out + QStringLiteral("/.~lock.report.xls#");
    const QString host = QSysInfo::machineHostName();
    QVERIFY(TestFiles::write(lock, QStringLiteral("Nobody Else,nobody,%1,13.12.2026 11:40,file:///nonexistent/.config/"
                                                  "libreoffice/4;")
                                       .arg(host)
                                       .toUtf8()));
    const QString source = m_dir->filePath(QStringLiteral("report.xlsx"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), source));
    QProcess& p = *start({QStringLiteral("--to"), out, source});
    const QString errors = errorsOf(p);
    theirs.kill();
    theirs.waitForFinished(5000);
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(errors.contains(QStringLiteral("is open in LibreOffice by Nobody Else on %1 since 13.12.2026 11:40").arg(host)),
             qPrintable(errors));
    QCOMPARE(TestFiles::read(target), QByteArray("their open file"));
    QVERIFY(QFileInfo::exists(lock));
    QCOMPARE(allEntries(out), TestFiles::sorted({QStringLiteral(".~lock.report.xls#"), QStringLiteral("report.xls")}));
}

// With a umask of 077 another user's lock file is unreadable to us: it
// still is theirs. Made as root's lock (mode 600) beside a target, then
// converted as an ordinary user: the target stays, the lock stays, and the
// user hears whose lock it is.
void TestBounds::anotherUsersUnreadableLockIsHonoured()
{
    if (::geteuid() != 0)
        QSKIP("needs a second user: run as root, which runs the program as 'nobody'");
    auto giveToNobody = [](const QString& path, mode_t mode) {
        return ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0
            && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    const QString runtime = m_dir->filePath(QStringLiteral("runtime"));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const QString sources = m_dir->filePath(QStringLiteral("sources"));
    for (const QString& folder : {runtime, out, sources})
        QVERIFY(QDir().mkpath(folder));
    QVERIFY(giveToNobody(runtime, 0700) && giveToNobody(out, 0755) && giveToNobody(sources, 0755));
    const QString source = sources + QStringLiteral("/report.xlsx");
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), source));
    QVERIFY(giveToNobody(source, 0644));
    const QString target = out + QStringLiteral("/report.xls");
    QVERIFY(TestFiles::write(target, "root's open file"));
    QVERIFY(giveToNobody(target, 0644));
    const QString lock = out + QStringLiteral("/.~lock.report.xls#");
    QVERIFY(TestFiles::write(lock, QStringLiteral("Root,root,%1,13.12.2026 11:40,file:///root/.config/libreoffice/4;")
                                       .arg(QSysInfo::machineHostName())
                                       .toUtf8()));
    QVERIFY(::chmod(QFile::encodeName(lock).constData(), 0600) == 0);

    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = CommandProcess::environment(runtime);
    env.insert(QStringLiteral("HOME"), runtime);
    m_process->setProcessEnvironment(env);
    m_process->start(QStringLiteral("setpriv"),
                     {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                      QStringLiteral("--"), CommandProcess::program(), QStringLiteral("--convert"),
                      QStringLiteral("--to"), out, source});
    if (!m_process->waitForStarted())
        QSKIP("setpriv is missing");
    const QString errors = errorsOf(*m_process);
    QCOMPARE(m_process->exitCode(), 2);
    QVERIFY2(errors.contains(QStringLiteral("\"%1\" was not replaced: it may be open in LibreOffice, and its lock file "
                                            "(%2), owned by root, could not be read.")
                                 .arg(target, lock)),
             qPrintable(errors));
    QCOMPARE(TestFiles::read(target), QByteArray("root's open file"));
    QVERIFY(QFileInfo::exists(lock));
    QCOMPARE(allEntries(out), TestFiles::sorted({QStringLiteral(".~lock.report.xls#"), QStringLiteral("report.xls")}));
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(runtime).isEmpty(), 10000);
}

void TestBounds::fullDiskIsToldInWords_data()
{
    QTest::addColumn<int>("spare");        // bytes left free beyond the whole result
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("told");
    QTest::newRow("during the office's store") << -1 << 2 << "LibreOffice could not save \"%1\": the disk is full.";
    // Room for the office's file (without the pictures), not for the
    // patched file beside it: the patches cannot be written.
    QTest::newRow("during a patch of the written file")
        << 2048 << 1 << "could not be written to the .xls file: the disk is full.";
}

// The disk fills while a workbook is saved: the user reads that the disk is
// full, in the words of the feature that could not be written when the
// office's store went through, never a code or the name of a temporary
// file; the file placed is whole, and nothing else is left.
void TestBounds::fullDiskIsToldInWords()
{
    QFETCH(int, spare);
    QFETCH(int, status);
    QFETCH(QString, told);
    if (::geteuid() != 0)
        QSKIP("needs a small disk of its own: run as root, which mounts a tmpfs");
    const QString source = m_dir->filePath(QStringLiteral("header-picture.xlsx"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("header-picture.xlsx")), source));
    // The whole result's size, from a disk with room.
    const QString roomy = m_dir->filePath(QStringLiteral("roomy"));
    QVERIFY(QDir().mkpath(roomy));
    QProcess& first = *start({QStringLiteral("--to"), roomy, source});
    QVERIFY2(errorsOf(first).contains(QStringLiteral("lossy")), "the workbook was not converted on a roomy disk");
    const qint64 whole = QFileInfo(roomy + QStringLiteral("/header-picture.xls")).size();
    QVERIFY(whole > 16384);

    const QString disk = m_dir->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                     QStringLiteral("size=1m"), QStringLiteral("tmpfs"), disk})
        != 0)
        QSKIP("cannot mount a tmpfs here");
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), path}); }
    } unmount{disk};
    // Filled up to what the row leaves free.
    struct statvfs fs {};
    QVERIFY(::statvfs(QFile::encodeName(disk).constData(), &fs) == 0);
    const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    const qint64 wanted = spare < 0 ? 4096 : whole + spare;
    QVERIFY(free > wanted);
    QVERIFY(TestFiles::write(disk + QStringLiteral("/filler"), QByteArray(int(free - wanted), 'x')));

    QProcess& p = *start({QStringLiteral("--to"), disk, source});
    const QString errors = errorsOf(p);
    const QString target = disk + QStringLiteral("/header-picture.xls");
    QCOMPARE(p.exitCode(), status);
    QVERIFY2(errors.contains(told.contains(QLatin1String("%1")) ? told.arg(target) : told), qPrintable(errors));
    QVERIFY2(!errors.contains(QStringLiteral(".pelorin-")) && !errors.contains(QStringLiteral("Unknown error"))
                 && !errors.contains(QStringLiteral("0x")),
             qPrintable(errors));
    if (status == 2) {
        QCOMPARE(allEntries(disk), QStringList{QStringLiteral("filler")});
        return;
    }
    QVERIFY(WorkbookChecks::isBinaryWorkbook(target));
    QCOMPARE(allEntries(disk), TestFiles::sorted({QStringLiteral("filler"), QStringLiteral("header-picture.xls")}));
}

// Killed while the office writes its copy: the office's half-written file
// lies in the program's temporary folder, which the next start removes.
void TestBounds::killedProgramsPartialSaveGoesAtNextStart()
{
    const QString tall = WorkbookChecks::tallWorkbook(m_dir->path(), 150000);
    QVERIFY(!tall.isEmpty());
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    QVERIFY(TestFiles::write(out + QStringLiteral("/tall.xls"), "the old result"));
    QProcess& p = *start({QStringLiteral("--to"), out, tall}, {QStringLiteral("PELORIN_OFFICES=1")});
    QVERIFY(p.waitForStarted());
    auto officeWriting = [&] {
        return !allEntries(out).filter(QRegularExpression(QStringLiteral("^\\.pelorin-[^/]+/lu[^/]*\\.tmp$"))).isEmpty();
    };
    QElapsedTimer timer;
    timer.start();
    while (!officeWriting() && p.state() != QProcess::NotRunning && timer.elapsed() < 240000)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (p.state() == QProcess::NotRunning)
        QSKIP("the conversion ended before the office wrote its copy");
    QVERIFY(officeWriting());
    ::kill(pid_t(p.processId()), SIGKILL);
    QVERIFY(p.waitForFinished(10000));
    // The offices follow the program; what they wrote stays until the next start.
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(m_runtime->path()).isEmpty(), 10000);
    QVERIFY(!allEntries(out).filter(QStringLiteral(".pelorin-")).isEmpty());
    QCOMPARE(TestFiles::read(out + QStringLiteral("/tall.xls")), QByteArray("the old result"));

    const QString other = m_dir->filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(other));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), other + QStringLiteral("/plain.xlsx")));
    QProcess& next = *start({other + QStringLiteral("/plain.xlsx")});
    const QString errors = errorsOf(next);
    QCOMPARE(next.exitCode(), 0);
    QCOMPARE(allEntries(out), QStringList{QStringLiteral("tall.xls")});
    QCOMPARE(TestFiles::read(out + QStringLiteral("/tall.xls")), QByteArray("the old result"));
}

// dirA/x.xlsx and dirB/x.xlsx into one folder: the later one is kept, and
// one line names both sources; the earlier one's losses are not listed as
// if they were the kept file's.
void TestBounds::twoSourcesOneTargetIsToldOnce()
{
    const QString first = m_dir->filePath(QStringLiteral("dirA/x.xlsx"));
    const QString second = m_dir->filePath(QStringLiteral("dirB/x.xlsx"));
    QVERIFY(QDir().mkpath(QFileInfo(first).absolutePath()) && QDir().mkpath(QFileInfo(second).absolutePath()));
    QVERIFY(QFile::copy(fixture(QStringLiteral("unknown-function.xlsx")), first));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), second));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    const QString report = m_dir->filePath(QStringLiteral("report.tsv"));
    QProcess& p = *start({QStringLiteral("--to"), out, QStringLiteral("--report"), report, first, second});
    const QString errors = errorsOf(p);
    QCOMPARE(p.exitCode(), 1);
    const QStringList told = errors.split(QLatin1Char('\n')).filter(QStringLiteral("converted earlier in this run"));
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.front().contains(second) && told.front().contains(first) && told.front().contains(out + "/x.xls"),
             qPrintable(told.front()));
    QCOMPARE(allEntries(out), QStringList{QStringLiteral("x.xls")});
    // The file that stays is the second one's: no unknown function in it.
    QVERIFY(!WorkbookChecks::firstSheetAsCsv(out + QStringLiteral("/x.xls")).isEmpty());
    QCOMPARE(WorkbookChecks::firstSheetAsCsv(out + QStringLiteral("/x.xls")),
             WorkbookChecks::firstSheetAsCsv(second));
}

// --timeout: a workbook that takes longer fails with words once its time is
// up, well before the office's own call limit; its office is stopped and
// the next workbook converts on a fresh one; nothing is left.
void TestBounds::timeoutStopsOneWorkbook()
{
    const QString tall = WorkbookChecks::tallWorkbook(m_dir->path(), 150000);
    QVERIFY(!tall.isEmpty());
    const QString plain = m_dir->filePath(QStringLiteral("plain.xlsx"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), plain));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    QElapsedTimer timer;
    timer.start();
    QProcess& p = *start({QStringLiteral("--timeout"), QStringLiteral("1"), QStringLiteral("--to"), out, tall, plain},
                         {QStringLiteral("PELORIN_OFFICES=1")});
    const QString errors = errorsOf(p);
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(errors.contains(QStringLiteral("The workbook took longer than the 1 seconds it may take (--timeout); "
                                            "LibreOffice was stopped while ")),
             qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("converted: ") + plain), qPrintable(errors));
    QCOMPARE(allEntries(out), QStringList{QStringLiteral("plain.xls")});
    QVERIFY2(elapsed < 60000, qPrintable(QString::number(elapsed)));
}

// The program's private folder belongs to someone else: the failure says
// so, rather than only that the spreadsheet application is missing.
void TestBounds::privateFolderOfAnotherUserIsNamed()
{
    if (::geteuid() != 0)
        QSKIP("needs a folder of another user's: run as root");
    const QString theirs = m_runtime->filePath(QStringLiteral("pelorin-downgrade"));
    QVERIFY(QDir().mkpath(theirs));
    QVERIFY(::chown(QFile::encodeName(theirs).constData(), 65534, 65534) == 0);
    const QString source = m_dir->filePath(QStringLiteral("plain.xlsx"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), source));
    QProcess& p = *start({source});
    const QString errors = errorsOf(p);
    QCOMPARE(p.exitCode(), 69);
    QVERIFY2(errors.contains(QStringLiteral("The program's private folder cannot be used: the folder %1 is not this "
                                            "user's alone.")
                                 .arg(theirs)),
             qPrintable(errors));
    QVERIFY2(!errors.contains(QStringLiteral("libreoffice-calc")), qPrintable(errors)); // installing would not help
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("plain.xls"))));
}

QTEST_GUILESS_MAIN(TestBounds)
#include "tst_bounds.moc"
