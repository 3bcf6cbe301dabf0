// `pelorin-downgrade --convert`, the real program with the real office, over
// a folder of good, damaged and lossy workbooks: outputs, what it says on
// the error output, the report, exit statuses, and Ctrl-C in mid-run.
#include "OfficeTesting.h"
#include "TestFiles.h"
#include "WorkbookChecks.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>
#include <csignal>

using OfficeTesting::fixture;

namespace {

// Processes whose command line names `text` (our offices name their
// profiles, which lie in the runtime folder the test gives).
QStringList processesNaming(const QString& text)
{
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (pid.toLong() > 0 && cmdline.open(QIODevice::ReadOnly)
            && cmdline.readAll().contains(QFile::encodeName(text)) && OfficeTesting::processAlive(pid.toLong()))
            found << pid;
    }
    return found;
}

QStringList allFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class TestConvertCommand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void folderOfGoodDamagedAndLossyWorkbooks();
    void exitStatusTellsHowItWent_data();
    void exitStatusTellsHowItWent();
    void interruptedMidRun_data();
    void interruptedMidRun();

private:
    QProcess* start(const QStringList& arguments);
    void finish(QProcess& p);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QProcess> m_process;
};

void TestConvertCommand::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_runtime = std::make_unique<QTemporaryDir>(); // made with mode 0700
}

void TestConvertCommand::cleanup()
{
    m_process.reset();
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(m_runtime->path()).isEmpty(), 10000);
}

QProcess* TestConvertCommand::start(const QStringList& arguments)
{
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // no display is needed
    m_process->setProcessEnvironment(env);
    m_process->setProgram(qEnvironmentVariable("PELORIN_BIN_DIR") + QStringLiteral("/pelorin-downgrade"));
    m_process->setArguments(QStringList{QStringLiteral("--convert")} + arguments);
    m_process->start();
    return m_process.get();
}

void TestConvertCommand::finish(QProcess& p)
{
    QVERIFY(p.waitForFinished(300000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
}

void TestConvertCommand::folderOfGoodDamagedAndLossyWorkbooks()
{
    const QString in = m_dir->filePath(QStringLiteral("in"));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(in + QStringLiteral("/sub")) && QDir().mkpath(out));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), in + QStringLiteral("/good.xlsx")));
    QVERIFY(QFile::copy(fixture(QStringLiteral("unknown-function.xlsx")), in + QStringLiteral("/lossy.xlsx")));
    QVERIFY(TestFiles::write(in + QStringLiteral("/damaged.xlsx"), "PK\x03\x04 this is not a zip at all\n"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), in + QStringLiteral("/sub/deeper.xlsx")));
    QVERIFY(TestFiles::write(in + QStringLiteral("/notes.txt"), "not a workbook of the extension"));
    const QString report = m_dir->filePath(QStringLiteral("report.tsv"));
    QProcess& p = *start({QStringLiteral("--to"), out, QStringLiteral("--report"), report, in,
                          in + QStringLiteral("/good.xlsx")});
    finish(p);
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 2);
    // Every workbook once, in the order "Add All" lists them.
    QCOMPARE(allFiles(out), QStringList({"deeper.xls", "good.xls", "lossy.xls"}));
    for (const QString& name : allFiles(out))
        QVERIFY2(WorkbookChecks::isBinaryWorkbook(out + QLatin1Char('/') + name), qPrintable(name));
    QStringList lines = errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList progress = lines.filter(QRegularExpression(QStringLiteral("^\\[\\d/4\\] ")));
    QCOMPARE(progress, QStringList({"[1/4] failed: " + in + "/damaged.xlsx", "[2/4] converted: " + in + "/good.xlsx",
                                    "[3/4] lossy: " + in + "/lossy.xlsx",
                                    "[4/4] converted: " + in + "/sub/deeper.xlsx"}));
    // The failure in the words of the window's report, the loss as its list has it.
    QVERIFY2(errors.contains("pelorin-downgrade: LibreOffice could not open \"" + in + "/damaged.xlsx\""),
             qPrintable(errors));
    QVERIFY2(errors.contains("pelorin-downgrade: " + in + "/lossy.xlsx, sheet \""), qPrintable(errors));
    QVERIFY(errors.contains("XLOOKUP"));
    QCOMPARE(lines.last(), QStringLiteral("4 workbook(s): 2 converted, 1 with losses, 1 failed."));
    const QStringList rows = QString::fromUtf8(TestFiles::read(report)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].section(QLatin1Char('\t'), 0, 2), in + "/damaged.xlsx\t" + out + "/damaged.xls\tfailed");
    QVERIFY(rows[0].section(QLatin1Char('\t'), 3).contains(QStringLiteral("could not open")));
    QCOMPARE(rows[1], in + "/good.xlsx\t" + out + "/good.xls\tconverted\t");
    QCOMPARE(rows[2].section(QLatin1Char('\t'), 0, 2), in + "/lossy.xlsx\t" + out + "/lossy.xls\tlossy");
    QVERIFY(rows[2].section(QLatin1Char('\t'), 3).contains(QStringLiteral("XLOOKUP")));
    QCOMPARE(rows[3], in + "/sub/deeper.xlsx\t" + out + "/deeper.xls\tconverted\t");
}

void TestConvertCommand::exitStatusTellsHowItWent_data()
{
    QTest::addColumn<QStringList>("fixtures");
    QTest::addColumn<int>("status");
    QTest::newRow("all converted") << QStringList{"plain.xlsx", "wide-print-area.xlsx"} << 0;
    QTest::newRow("converted with losses") << QStringList{"plain.xlsx", "unknown-function.xlsx"} << 1;
    QTest::newRow("one could not be opened") << QStringList{"protected.ods", "plain.xlsx"} << 2;
}

// Results beside their sources, the default; nothing else is left there.
void TestConvertCommand::exitStatusTellsHowItWent()
{
    QFETCH(QStringList, fixtures);
    QFETCH(int, status);
    QStringList sources;
    for (const QString& name : fixtures) {
        const QString source = m_dir->filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".xlsx"));
        QVERIFY(QFile::copy(fixture(name), source));
        sources << source;
    }
    QProcess& p = *start(sources);
    finish(p);
    QCOMPARE(p.exitCode(), status);
    QStringList expected;
    for (const QString& source : sources) {
        expected << QFileInfo(source).fileName();
        if (status < 2 || !source.contains(QStringLiteral("protected")))
            expected << QFileInfo(source).completeBaseName() + QStringLiteral(".xls");
    }
    expected.sort();
    QCOMPARE(allFiles(m_dir->path()), expected);
}

void TestConvertCommand::interruptedMidRun_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("Ctrl-C") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

void TestConvertCommand::interruptedMidRun()
{
    QFETCH(int, signalNumber);
    const QString in = m_dir->filePath(QStringLiteral("in"));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(in) && QDir().mkpath(out));
    constexpr int Count = 60;
    for (int i = 0; i < Count; ++i)
        QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), in + QStringLiteral("/book%1.xlsx").arg(i, 2, 10,
                                                                                                      QLatin1Char('0'))));
    const QString report = m_dir->filePath(QStringLiteral("report.tsv"));
    QProcess& p = *start({QStringLiteral("--offices"), QStringLiteral("2"), QStringLiteral("--to"), out,
                          QStringLiteral("--report"), report, in});
    QByteArray errors;
    while (!errors.contains("[1/") && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        errors += p.readAllStandardError();
    }
    QVERIFY2(p.state() == QProcess::Running, errors.constData());
    ::kill(pid_t(p.processId()), signalNumber);
    finish(p);
    errors += p.readAllStandardError();
    QCOMPARE(p.exitCode(), 128 + signalNumber);
    QVERIFY2(errors.contains("Stopped: "), errors.constData());
    // What was put in place is whole; nothing half-written, no temporary.
    const QStringList results = allFiles(out);
    QVERIFY2(results.size() < Count, qPrintable(results.join(QLatin1Char(' '))));
    for (const QString& name : results) {
        QVERIFY2(name.endsWith(QLatin1String(".xls")) && !name.startsWith(QLatin1Char('.')), qPrintable(name));
        QVERIFY2(WorkbookChecks::isBinaryWorkbook(out + QLatin1Char('/') + name), qPrintable(name));
    }
    QCOMPARE(allFiles(in).size(), Count);
    // The report names the workbooks done, each converted.
    const QStringList rows = QString::fromUtf8(TestFiles::read(report)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), results.size());
    for (const QString& row : rows)
        QCOMPARE(row.section(QLatin1Char('\t'), 2, 2), QStringLiteral("converted"));
    // The offices are gone with the program.
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(m_runtime->path()).isEmpty(), 10000);
}

QTEST_GUILESS_MAIN(TestConvertCommand)
#include "tst_convertcommand.moc"
