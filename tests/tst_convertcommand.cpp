// `pelorin-downgrade --convert`, the real program with the real office, over
// a folder of good, damaged and lossy workbooks: outputs, what it says on
// the error output, the report, exit statuses, and Ctrl-C in mid-run.
#include "CommandProcess.h"
#include "OfficeTesting.h"
#include "TestFiles.h"
#include "WorkbookChecks.h"
#include "xls/XlsFile.h"
#include "xls/XlsStructure.h"
#include "xls/XlsWorkbook.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>
#include <csignal>

using CommandProcess::processesNaming;
using OfficeTesting::fixture;

namespace {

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
    void packageHoldingAPartTwiceIsNotConverted();
    void interruptedMidRun_data();
    void interruptedMidRun();
    void usageErrorsWithoutADisplay_data();
    void usageErrorsWithoutADisplay();
    void windowWithoutADisplay_data();
    void windowWithoutADisplay();
    void nothingToConvert_data();
    void nothingToConvert();
    void unreadableWorkbooksToldOnceReportOnStandardOutput();
    void filesFromStandardInput();
    void lossesInJsonLines();
    void newerConvertsOnlyTheChangedWorkbook();
    void twoExtensions();
    void encryptedWorkbookWithItsPassword_data();
    void encryptedWorkbookWithItsPassword();
    void sameWorkbookSameBytes();
    void keepTreeKeepsEqualNamesApart();
    void dryRunConvertsNothing();
    void officeDefectsMended_data();
    void officeDefectsMended();
    void sourceBesideItselfIsNeverReplaced_data();
    void sourceBesideItselfIsNeverReplaced();
    void withoutLibreOffice();
    void progressLineFitsTheTerminal();
    void dumbTerminalGetsNoEscapes();

private:
    QProcess* start(const QStringList& arguments, bool convert = true, const QString& program = QString());
    void finish(QProcess& p);
    // What a shell command shows on a terminal of its own (script(1)),
    // once it ended with 0.
    QString onTerminal(const QString& script, const QString& command);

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

QProcess* TestConvertCommand::start(const QStringList& arguments, bool convert, const QString& program)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(CommandProcess::environment(m_runtime->path()));
    m_process->setProgram(program.isEmpty() ? CommandProcess::program() : program);
    m_process->setArguments(convert ? QStringList{QStringLiteral("--convert")} + arguments : arguments);
    m_process->start();
    return m_process.get();
}

void TestConvertCommand::finish(QProcess& p)
{
    QVERIFY(p.waitForFinished(300000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
}

QString TestConvertCommand::onTerminal(const QString& script, const QString& command)
{
    QProcess& p = *start({QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"), command,
                          QStringLiteral("/dev/null")},
                         false, script);
    p.closeWriteChannel();
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("(ended with %1) ").arg(p.exitCode()) + QString::fromUtf8(p.readAll());
    return QString::fromUtf8(p.readAllStandardOutput());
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
    QStringList rows = QString::fromUtf8(TestFiles::read(report)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.takeFirst(), QStringLiteral("source\ttarget\tresult\tmessage\tkinds"));
    QCOMPARE(rows[0].section(QLatin1Char('\t'), 0, 2), in + "/damaged.xlsx\t" + out + "/damaged.xls\tfailed");
    QVERIFY(rows[0].section(QLatin1Char('\t'), 3).contains(QStringLiteral("could not open")));
    QCOMPARE(rows[1], in + "/good.xlsx\t" + out + "/good.xls\tconverted\t\t");
    QCOMPARE(rows[2].section(QLatin1Char('\t'), 0, 2), in + "/lossy.xlsx\t" + out + "/lossy.xls\tlossy");
    QVERIFY(rows[2].section(QLatin1Char('\t'), 3, 3).contains(QStringLiteral("XLOOKUP")));
    // The kind of each line of the message, in its order.
    QVERIFY2(rows[2].section(QLatin1Char('\t'), 4).split(QLatin1Char(',')).contains(QStringLiteral("formula.as-value")),
             qPrintable(rows[2]));
    QCOMPARE(rows[2].section(QLatin1Char('\t'), 4).count(QLatin1Char(',')) + 1,
             rows[2].section(QLatin1Char('\t'), 3, 3).count(QStringLiteral("\\n")) + 1);
    QCOMPARE(rows[3], in + "/sub/deeper.xlsx\t" + out + "/deeper.xls\tconverted\t\t");
}

void TestConvertCommand::exitStatusTellsHowItWent_data()
{
    QTest::addColumn<QStringList>("fixtures");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::newRow("all converted") << QStringList{"plain.xlsx", "wide-print-area.xlsx"} << QStringList{} << 0;
    QTest::newRow("converted with losses") << QStringList{"plain.xlsx", "unknown-function.xlsx"} << QStringList{} << 1;
    QTest::newRow("converted with losses, which are ok")
        << QStringList{"plain.xlsx", "unknown-function.xlsx"} << QStringList{"--losses-ok"} << 0;
    QTest::newRow("one could not be opened") << QStringList{"protected.ods", "plain.xlsx"} << QStringList{} << 2;
    QTest::newRow("one could not be opened, losses ok")
        << QStringList{"protected.ods", "plain.xlsx"} << QStringList{"--losses-ok"} << 2;
}

// Results beside their sources, the default; nothing else is left there.
void TestConvertCommand::exitStatusTellsHowItWent()
{
    QFETCH(QStringList, fixtures);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QStringList sources;
    for (const QString& name : fixtures) {
        const QString source = m_dir->filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".xlsx"));
        QVERIFY(QFile::copy(fixture(name), source));
        sources << source;
    }
    QProcess& p = *start(options + sources);
    finish(p);
    QCOMPARE(p.exitCode(), status);
    if (options.contains(QStringLiteral("--losses-ok")) && fixtures.contains(QStringLiteral("unknown-function.xlsx"))) {
        // Still listed, and counted as such.
        const QString errors = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("XLOOKUP")) && errors.contains(QStringLiteral("1 with losses")),
                 qPrintable(errors));
    }
    QStringList expected;
    for (const QString& source : sources) {
        expected << QFileInfo(source).fileName();
        if (status < 2 || !source.contains(QStringLiteral("protected")))
            expected << QFileInfo(source).completeBaseName() + QStringLiteral(".xls");
    }
    expected.sort();
    QCOMPARE(allFiles(m_dir->path()), expected);
}

// A package that holds a part twice (readers differ in which they take)
// fails, named; the other workbook is converted; nothing of it is written.
void TestConvertCommand::packageHoldingAPartTwiceIsNotConverted()
{
    const QString twice = m_dir->filePath(QStringLiteral("twice.xlsx"));
    const QString plain = m_dir->filePath(QStringLiteral("plain.xlsx"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("twice-held-part.xlsx")), twice));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), plain));
    QProcess& p = *start({twice, plain});
    finish(p);
    QCOMPARE(p.exitCode(), 2);
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral("holds two parts named \"xl/worksheets/Sheet1.xml\"")), qPrintable(errors));
    QCOMPARE(allFiles(m_dir->path()), (QStringList{"plain.xls", "plain.xlsx", "twice.xlsx"}));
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
    // Wait for a state of the run, not for a time: a workbook placed, and
    // many still to come. The program is held still while the test looks,
    // so the run cannot end between the look and the signal.
    QByteArray errors;
    while (!errors.contains("[1/") && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        errors += p.readAllStandardError();
    }
    QVERIFY2(p.state() == QProcess::Running, errors.constData());
    ::kill(pid_t(p.processId()), SIGSTOP);
    p.waitForReadyRead(100); // what it wrote before it stopped
    errors += p.readAllStandardError();
    const qsizetype lastDone = errors.lastIndexOf("/60] ");
    const int done = errors.mid(errors.lastIndexOf('[', lastDone) + 1).split('/').constFirst().toInt();
    QVERIFY2(done >= 1 && done <= Count - 20, errors.constData());
    QVERIFY(!allFiles(out).isEmpty());
    ::kill(pid_t(p.processId()), signalNumber);
    ::kill(pid_t(p.processId()), SIGCONT);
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
    QStringList rows = QString::fromUtf8(TestFiles::read(report)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(rows.takeFirst(), QStringLiteral("source\ttarget\tresult\tmessage\tkinds"));
    QCOMPARE(rows.size(), results.size());
    for (const QString& row : rows)
        QCOMPARE(row.section(QLatin1Char('\t'), 2, 2), QStringLiteral("converted"));
    // The offices are gone with the program.
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(m_runtime->path()).isEmpty(), 10000);
    // And its journal of temporaries, which names nothing left.
    QDirIterator journals(m_runtime->path(), {QStringLiteral("temporaries-*")}, QDir::Files | QDir::Hidden,
                          QDirIterator::Subdirectories);
    QVERIFY2(!journals.hasNext(), qPrintable(journals.hasNext() ? journals.next() : QString()));
}

void TestConvertCommand::usageErrorsWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    QTest::newRow("unknown option, window") << QStringList{"--bogus"} << "Unknown option 'bogus'";
    QTest::newRow("-V, window") << QStringList{"-V"} << "Unknown option 'V'";
    QTest::newRow("convert's option, window") << QStringList{"--newer", "a.xlsx"} << "--newer goes with --convert";
    QTest::newRow("unknown option, convert") << QStringList{"--convert", "--bogus", "a.xlsx"}
                                             << "Unknown option 'bogus'";
    QTest::newRow("nothing given, convert") << QStringList{"--convert"} << "needs workbooks";
    QTest::newRow("value missing, convert") << QStringList{"--convert", "a.xlsx", "--to"} << "Missing value";
    QTest::newRow("convert's --warm, window") << QStringList{"--warm", "a.xlsx"} << "--warm goes with --convert";
    QTest::newRow("--timeout of no time") << QStringList{"--convert", "--timeout", "0", "a.xlsx"}
                                          << "--timeout takes a number of seconds from 1 to 86400.";
    QTest::newRow("--timeout, window") << QStringList{"--timeout", "5", "a.xlsx"} << "--timeout goes with --convert";
    QTest::newRow("convert's --dry-run, window") << QStringList{"--dry-run", "a.xlsx"}
                                                 << "--dry-run goes with --convert";
    QTest::newRow("convert's --losses-ok, window") << QStringList{"--losses-ok", "a.xlsx"}
                                                   << "--losses-ok goes with --convert";
    QTest::newRow("--warm with --offices") << QStringList{"--convert", "--warm", "--offices", "2", "a.xlsx"}
                                           << "--warm and --offices exclude each other";
}

// No display and no platform asked for: a wrong command line is a usage
// error (64), said in one line and where help is, never a crash of the
// window system.
void TestConvertCommand::usageErrorsWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    QProcess& p = *start(arguments, false);
    finish(p);
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 64);
    QVERIFY2(errors.startsWith(QStringLiteral("pelorin-downgrade: ")) && errors.contains(said), qPrintable(errors));
    QVERIFY2(errors.endsWith(QStringLiteral("\nTry 'pelorin-downgrade --help' for more information.\n")),
             qPrintable(errors));
    QCOMPARE(errors.count(QLatin1Char('\n')), 2);
    QCOMPARE(p.readAllStandardOutput(), QByteArray());
}

void TestConvertCommand::windowWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing given") << QStringList{};
    QTest::newRow("workbooks given") << QStringList{"a.xlsx", "b.xlsx"};
}

// The window started where there is no display (over ssh, in a script):
// one line that says so and names the command that works without one,
// and 69, never the window system's abort.
void TestConvertCommand::windowWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QProcess& p = *start(arguments, false);
    finish(p);
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 69);
    QCOMPARE(errors, QStringLiteral("pelorin-downgrade: The window needs a display, and none is set (DISPLAY, "
                                    "WAYLAND_DISPLAY); 'pelorin-downgrade --convert FILES-OR-FOLDERS...' converts "
                                    "without one.\n"));
    QCOMPARE(p.readAllStandardOutput(), QByteArray());
}

void TestConvertCommand::nothingToConvert_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("empty folder") << QStringList{"FOLDER"};
    QTest::newRow("no file of the extension") << QStringList{"--extension", "xlsm", "FOLDER"};
    QTest::newRow("empty list of files") << QStringList{"--files-from", "/dev/null"};
}

void TestConvertCommand::nothingToConvert()
{
    QFETCH(QStringList, arguments);
    const QString in = m_dir->filePath(QStringLiteral("in"));
    QVERIFY(QDir().mkpath(in));
    if (arguments.contains(QStringLiteral("xlsm")))
        QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), in + QStringLiteral("/plain.xlsx")));
    arguments.replaceInStrings(QStringLiteral("FOLDER"), in);
    QProcess& p = *start(arguments);
    finish(p);
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 66);
    QVERIFY2(errors.startsWith(QStringLiteral("pelorin-downgrade: Nothing to convert: ")), qPrintable(errors));
    QVERIFY(!errors.contains(QStringLiteral("No files added.")));
}

// Two workbooks the office cannot open: each failure is one line with its
// cause, and one line of the report, which goes to the standard output.
void TestConvertCommand::unreadableWorkbooksToldOnceReportOnStandardOutput()
{
    const QString one = m_dir->filePath(QStringLiteral("one\tdamaged.xlsx"));
    const QString two = m_dir->filePath(QStringLiteral("two.xlsx"));
    QVERIFY(TestFiles::write(one, "PK\x03\x04 this is not a zip at all\n"));
    QVERIFY(TestFiles::write(two, "neither is this"));
    QProcess& p = *start({QStringLiteral("--report"), QStringLiteral("-"), one, two});
    finish(p);
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(!errors.contains(QStringLiteral("Object variable")), qPrintable(errors));
    const QStringList failures = errors.split(QLatin1Char('\n')).filter(QStringLiteral("pelorin-downgrade: "));
    QCOMPARE(failures.size(), 2);
    QVERIFY2(failures[0].contains(QStringLiteral("could not open")) && failures[0].contains(QStringLiteral("one")),
             qPrintable(errors));
    QVERIFY2(failures[1].contains(QStringLiteral("could not open")) && failures[1].contains(QStringLiteral("two.xlsx")),
             qPrintable(errors));
    const QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], QStringLiteral("source\ttarget\tresult\tmessage\tkinds"));
    QString escapedOne = one;
    escapedOne.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    QCOMPARE(rows[1].section(QLatin1Char('\t'), 0, 0), escapedOne);
    QCOMPARE(rows[2].section(QLatin1Char('\t'), 0, 0), two);
    for (const QString& row : rows.mid(1)) {
        QCOMPARE(row.count(QLatin1Char('\t')), 4);
        QCOMPARE(row.section(QLatin1Char('\t'), 2, 2), QStringLiteral("failed"));
        QVERIFY2(row.section(QLatin1Char('\t'), 3).contains(QStringLiteral("could not open")), qPrintable(row));
        QVERIFY(!row.contains(QStringLiteral("\\n"))); // one cause, no second line
    }
    QVERIFY(!QFileInfo::exists(QStringLiteral("-")));
}

void TestConvertCommand::filesFromStandardInput()
{
    const QString odd = m_dir->filePath(QStringLiteral("line\nbreak.xlsx"));
    const QString plain = m_dir->filePath(QStringLiteral("plain.xlsx"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), odd));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), plain));
    QProcess& p = *start({QStringLiteral("--files-from"), QStringLiteral("-"), QStringLiteral("--null"),
                          QStringLiteral("--report"), QStringLiteral("-"), QStringLiteral("--report-format"),
                          QStringLiteral("jsonl")});
    p.write(QFile::encodeName(odd) + '\0' + QFile::encodeName(plain) + '\0');
    p.closeWriteChannel();
    finish(p);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(WorkbookChecks::isBinaryWorkbook(m_dir->filePath(QStringLiteral("line\nbreak.xls"))));
    QVERIFY(WorkbookChecks::isBinaryWorkbook(m_dir->filePath(QStringLiteral("plain.xls"))));
    const QList<QByteArray> rows = p.readAllStandardOutput().split('\n');
    QCOMPARE(rows.size(), 3); // two lines and the end of the last
    QCOMPARE(QJsonDocument::fromJson(rows[0]).object().value(QStringLiteral("source")).toString(), odd);
    QCOMPARE(QJsonDocument::fromJson(rows[0]).object().value(QStringLiteral("result")).toString(),
             QStringLiteral("converted"));
    QCOMPARE(QJsonDocument::fromJson(rows[1]).object().value(QStringLiteral("source")).toString(), plain);
}

// The JSON Lines report gives each loss of a workbook with its kind, its
// severity, sheet, cell and count, and the line the message says: the
// filters' criteria the .xls cannot hold, a sheet's rows cut and a
// scenario of cells beyond the grid.
void TestConvertCommand::lossesInJsonLines()
{
    const QString filters = m_dir->filePath(QStringLiteral("filter-criteria.xlsx"));
    const QString scenarios = m_dir->filePath(QStringLiteral("scenarios.xlsx"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("filter-criteria.xlsx")), filters));
    QVERIFY(QFile::copy(fixture(QStringLiteral("scenarios.xlsx")), scenarios));
    QProcess& p = *start({filters, scenarios, QStringLiteral("--report"), QStringLiteral("-"),
                          QStringLiteral("--report-format"), QStringLiteral("jsonl")});
    finish(p);
    QCOMPARE(p.exitCode(), 1);
    const QList<QByteArray> rows = p.readAllStandardOutput().split('\n');
    QCOMPARE(rows.size(), 3);
    QStringList found; // "source: kind severity sheet cell count"
    for (const QByteArray& row : rows.mid(0, 2)) {
        QJsonParseError error;
        const QJsonObject line = QJsonDocument::fromJson(row, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, row.constData());
        QCOMPARE(line.value(QStringLiteral("result")).toString(), QStringLiteral("lossy"));
        const QString message = line.value(QStringLiteral("message")).toString();
        const QJsonArray losses = line.value(QStringLiteral("losses")).toArray();
        QCOMPARE(losses.size(), message.count(QLatin1Char('\n')) + 1); // a loss for each line
        for (const QJsonValue& value : losses) {
            const QJsonObject loss = value.toObject();
            QVERIFY2(message.contains(loss.value(QStringLiteral("message")).toString()), row.constData());
            found << QStringLiteral("%1: %2 %3 %4 %5 %6")
                         .arg(QFileInfo(line.value(QStringLiteral("source")).toString()).completeBaseName(),
                              loss.value(QStringLiteral("kind")).toString(), loss.value(QStringLiteral("severity")).toString(),
                              loss.value(QStringLiteral("sheet")).toString(), loss.value(QStringLiteral("cell")).toString())
                         .arg(loss.value(QStringLiteral("count")).toInt());
        }
    }
    QCOMPARE(found, (QStringList{"filter-criteria: table.not-kept minor TableTwo A1 1",
                                 "filter-criteria: table.not-kept minor TableThree A1 1",
                                 "filter-criteria: filter.criterion-dropped significant Three A1 1",
                                 "filter-criteria: filter.criterion-dropped significant Dates A1 1",
                                 "filter-criteria: filter.criterion-dropped significant Colour A1 1",
                                 "filter-criteria: filter.criterion-dropped significant Average A1 1",
                                 "filter-criteria: filter.criterion-dropped significant Icon A1 1",
                                 "filter-criteria: filter.criterion-dropped significant TableThree A1 1",
                                 "scenarios: grid.rows-cut significant Far A65537 1",
                                 "scenarios: scenario.beyond-grid significant Far A70000 1"}));
}

// A tree converted once, then again with --newer after one workbook
// changed: only that one is converted again; --quiet says nothing.
// --extension given twice walks a folder for the files of both, once each,
// in one order; others stay out.
void TestConvertCommand::twoExtensions()
{
    const QString in = m_dir->filePath(QStringLiteral("in"));
    QVERIFY(QDir().mkpath(in));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), in + QStringLiteral("/a.xlsx")));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), in + QStringLiteral("/b.xlsm")));
    QVERIFY(TestFiles::write(in + QStringLiteral("/c.txt"), "not a workbook"));
    QProcess& p = *start({QStringLiteral("--extension"), QStringLiteral("xlsx"), QStringLiteral("--extension"),
                          QStringLiteral("xlsm"), in});
    finish(p);
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(errors.contains(QStringLiteral("[1/2] converted: %1/a.xlsx").arg(in))
                 && errors.contains(QStringLiteral("[2/2] converted: %1/b.xlsm").arg(in)),
             qPrintable(errors));
    QCOMPARE(allFiles(in), QStringList({"a.xls", "a.xlsx", "b.xls", "b.xlsm", "c.txt"}));
}

void TestConvertCommand::encryptedWorkbookWithItsPassword_data()
{
    QTest::addColumn<QString>("workbook");        // the fixture
    QTest::addColumn<QByteArray>("passwordFile"); // its content; null: no --password-file
    QTest::addColumn<QByteArray>("environment");  // PELORIN_PASSWORD; null: unset
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("words");
    QTest::newRow("no password") << "encrypted.xlsx" << QByteArray() << QByteArray() << 2
                                 << "protected by a password (give it with --password-file";
    QTest::newRow("the wrong one") << "encrypted.xlsx" << QByteArray("Geheim 8!\n") << QByteArray() << 2 << "the password given does not open it";
    QTest::newRow("its password, a Windows line end") << "encrypted.xlsx" << QByteArray("Geheim 7!\r\nmore\n") << QByteArray() << 1
                                                      << "written without one, not encrypted";
    QTest::newRow("its password in the environment") << "encrypted.xlsx" << QByteArray() << QByteArray("Geheim 7!") << 1
                                                     << "written without one, not encrypted";
    // A password given for a workbook that has none: nothing is said of it.
    QTest::newRow("a plain workbook") << "plain-values.xlsx" << QByteArray("Geheim 7!\n") << QByteArray() << 0
                                      << "1 converted, 0 with losses";
    // An .xls is a compound file too, without a password of its own.
    QTest::newRow("a plain .xls") << "plain-values.xls" << QByteArray("Geheim 7!\n") << QByteArray() << 0
                                  << "1 converted, 0 with losses";
    QTest::newRow("an empty file") << "encrypted.xlsx" << QByteArray("") << QByteArray() << 64 << "holds no password on its first line";
}

// An encrypted workbook: opened with the password given in a file or in
// the environment (never on the command line) by the office's decryption,
// written without a password, which is said; a wrong or missing password
// and a password file without one fail with words.
void TestConvertCommand::encryptedWorkbookWithItsPassword()
{
    QFETCH(QString, workbook);
    QFETCH(QByteArray, passwordFile);
    QFETCH(QByteArray, environment);
    QFETCH(int, exit);
    QFETCH(QString, words);
    const QString source = m_dir->filePath(QStringLiteral("Locked.") + QFileInfo(workbook).suffix());
    const QString target = m_dir->filePath(QStringLiteral("out/Locked.xls"));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("out"))));
    if (workbook.endsWith(QLatin1String(".xls"))) {
        // Made by the program itself, from the fixture of that name.
        const QString made = m_dir->filePath(QStringLiteral("made"));
        QVERIFY(QDir().mkpath(made));
        QProcess& p = *start({QStringLiteral("--to"), made, fixture(QFileInfo(workbook).completeBaseName() + QStringLiteral(".xlsx"))});
        finish(p);
        QVERIFY(QFile::rename(made + QLatin1Char('/') + workbook, source));
    } else {
        QVERIFY(QFile::copy(fixture(workbook), source));
    }
    QStringList arguments{QStringLiteral("--to"), m_dir->filePath(QStringLiteral("out")), source};
    if (!passwordFile.isNull()) {
        const QString file = m_dir->filePath(QStringLiteral("password"));
        QVERIFY(TestFiles::write(file, passwordFile));
        arguments.prepend(file);
        arguments.prepend(QStringLiteral("--password-file"));
    }
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = CommandProcess::environment(m_runtime->path());
    if (!environment.isNull())
        env.insert(QStringLiteral("PELORIN_PASSWORD"), QString::fromUtf8(environment));
    m_process->setProcessEnvironment(env);
    m_process->setProgram(CommandProcess::program());
    m_process->setArguments(QStringList{QStringLiteral("--convert")} + arguments);
    m_process->start();
    finish(*m_process);
    const QString errors = QString::fromUtf8(m_process->readAllStandardError());
    QCOMPARE(m_process->exitCode(), exit);
    QVERIFY2(errors.contains(words), qPrintable(errors));
    QCOMPARE(QFile::exists(target), exit <= 1);
    if (exit <= 1) {
        // The values of the workbook inside, in a file any reader opens.
        const XlsWorkbook book = XlsWorkbook::read(target);
        QVERIFY2(book.ok(), qPrintable(book.error()));
        QCOMPARE(book.sheets.at(0).cell(0, 0)->number, 42.0);
        QCOMPARE(book.sheets.at(0).cell(1, 0)->text, QStringLiteral("alpha"));
    }
}

// --dry-run converts nothing and starts no office: it lists each
// workbook's target, the targets that exist, the two workbooks that would
// write one, and the workbook that would be its own target (which fails).
// --keep-tree: the workbooks of a two-level tree keep their folders under
// --to (made as needed), so equal names in two folders are both kept; a
// workbook given as a file goes into --to itself.
void TestConvertCommand::keepTreeKeepsEqualNamesApart()
{
    const QString in = m_dir->filePath(QStringLiteral("in"));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const QString single = m_dir->filePath(QStringLiteral("single.xlsx"));
    QVERIFY(QDir().mkpath(in + QStringLiteral("/a/deep")) && QDir().mkpath(in + QStringLiteral("/b"))
            && QDir().mkpath(out));
    for (const QString& name : {QStringLiteral("top.xlsx"), QStringLiteral("a/x.xlsx"), QStringLiteral("b/x.xlsx"),
                                QStringLiteral("a/deep/x.xlsx")})
        QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), in + QLatin1Char('/') + name));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), single));
    QProcess& p = *start({QStringLiteral("--keep-tree"), QStringLiteral("--to"), out, in, single});
    finish(p);
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(!errors.contains(QStringLiteral("converted earlier in this run")), qPrintable(errors));
    QCOMPARE(allFiles(out), QStringList({"a/deep/x.xls", "a/x.xls", "b/x.xls", "single.xls", "top.xls"}));
    for (const QString& name : allFiles(out))
        QVERIFY2(WorkbookChecks::isBinaryWorkbook(out + QLatin1Char('/') + name), qPrintable(name));
    // Without --to there is no tree to keep.
    QProcess& wrong = *start({QStringLiteral("--keep-tree"), in});
    finish(wrong);
    QCOMPARE(wrong.exitCode(), 64);
    QVERIFY(QString::fromUtf8(wrong.readAllStandardError()).contains(QStringLiteral("--keep-tree goes with --to.")));
}

void TestConvertCommand::dryRunConvertsNothing()
{
    const QString in = m_dir->filePath(QStringLiteral("in"));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(in + QStringLiteral("/sub")) && QDir().mkpath(out));
    for (const QString& name : {QStringLiteral("a.xlsx"), QStringLiteral("b.xlsx"), QStringLiteral("sub/a.xlsx")})
        QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), in + QLatin1Char('/') + name));
    QVERIFY(TestFiles::write(out + QStringLiteral("/b.xls"), "last year's"));
    QProcess& p = *start({QStringLiteral("--dry-run"), QStringLiteral("--to"), out, QStringLiteral("--report"),
                          QStringLiteral("-"), in});
    finish(p);
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(errors.contains(QStringLiteral("[1/3] %1/a.xlsx -> %2/a.xls").arg(in, out)), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("\"%1/b.xls\" would be replaced.").arg(out)), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("\"%1/a.xls\" would replace the result of \"%2/a.xlsx\"").arg(out, in)),
             qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("nothing was converted")), qPrintable(errors));
    const QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 4);
    for (const QString& row : rows.mid(1))
        QCOMPARE(row.section(QLatin1Char('\t'), 2, 2), QStringLiteral("planned"));
    QCOMPARE(allFiles(out), QStringList{"b.xls"});
    QCOMPARE(TestFiles::read(out + QStringLiteral("/b.xls")), QByteArray("last year's"));
    QVERIFY(processesNaming(m_runtime->path()).isEmpty());

    // Beside its sources, every file taken: an .xls would be its own target.
    QVERIFY(TestFiles::write(in + QStringLiteral("/Old.xls"), "the user's own"));
    QProcess& beside = *start({QStringLiteral("--dry-run"), QStringLiteral("--extension"), QStringLiteral("*"), in});
    finish(beside);
    const QString said = QString::fromUtf8(beside.readAllStandardError());
    QCOMPARE(beside.exitCode(), 2);
    QVERIFY2(said.contains(QStringLiteral("would fail: %1/Old.xls").arg(in)), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("its converted copy would replace the workbook itself")), qPrintable(said));
    QCOMPARE(allFiles(in), QStringList({"Old.xls", "a.xlsx", "b.xlsx", "sub/a.xlsx"}));
}

void TestConvertCommand::officeDefectsMended_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected"); // bytes the mended stream holds
    QTest::addColumn<QString>("readBack");    // what python3-xlrd reads of it
    // A shared workbook whose revisions are locked: the office writes its
    // TABID with 3 bytes for 3 sheets; Excel writes the ids 1, 2, 3.
    QTest::newRow("TABID of a shared workbook")
        << "revisions-locked" << QByteArray("\x3D\x01\x06\x00\x01\x00\x02\x00\x03\x00", 10)
        << "First 1.0|Second 2.0|Third 3.0";
    // A mail link whose address holds a '#': its URL moniker is followed by
    // the place, so it is closed with the tail Excel writes.
    QTest::newRow("URL moniker followed by a place")
        << "mail-link-place" << QByteArray::fromHex("795881f43b1d7f48af2c825dc485276300000000a5ab0000")
        << "0,0 mailto:george@example.com|1,0 mailto:";
}

// What the office's export is known to write otherwise than the format's
// documentation (a strict reader refuses the file, or reads another
// address) is written as Excel writes it, with the same meaning; the file
// placed has no fault the program's check knows.
void TestConvertCommand::officeDefectsMended()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    QFETCH(QString, readBack);
    const QString source = m_dir->filePath(name + QStringLiteral(".xlsx"));
    QVERIFY(QFile::copy(fixture(name + QStringLiteral(".xlsx")), source));
    QProcess& p = *start({source});
    finish(p);
    QCOMPARE(p.exitCode(), 0);
    const QString target = m_dir->filePath(name + QStringLiteral(".xls"));
    XlsFile file;
    QVERIFY2(file.read(target), qPrintable(file.error()));
    const QList<XlsStructure::Fault> faults = XlsStructure::faults(file.workbook());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.value(0).what));
    QVERIFY(file.workbook().contains(expected));
    QProcess xlrd;
    xlrd.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, xlrd\n"
                               "b = xlrd.open_workbook(sys.argv[1])\n"
                               "links = [f'{h.frowx},{h.fcolx} {h.url_or_path}' for s in b.sheets() for h in s.hyperlink_list]\n"
                               "print('|'.join(links or [f'{s.name} {s.cell_value(0, 0)}' for s in b.sheets()]))\n"),
                target});
    QVERIFY(xlrd.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(xlrd.readAllStandardOutput()).trimmed(), readBack);
}

void TestConvertCommand::sourceBesideItselfIsNeverReplaced_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("every file of the folder") << QStringList{"--extension", "*"};
    QTest::newRow("only those not up to date") << QStringList{"--extension", "*", "--newer"};
}

// A folder holding an .xls, converted beside its sources with every file
// taken: the .xls would be its own target. It fails with words, and stays
// byte for byte; the others are converted.
void TestConvertCommand::sourceBesideItselfIsNeverReplaced()
{
    QFETCH(QStringList, options);
    const QString folder = m_dir->filePath(QStringLiteral("books"));
    QVERIFY(QDir().mkpath(folder));
    const QString old = folder + QStringLiteral("/Old.xls");
    const QByteArray original("the user's own .xls, with what the office cannot carry");
    QVERIFY(TestFiles::write(old, original));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), folder + QStringLiteral("/New.xlsx")));
    const QString report = m_dir->filePath(QStringLiteral("report.tsv"));
    QProcess& p = *start(options + QStringList{QStringLiteral("--report"), report, folder});
    finish(p);
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(errors.contains(QStringLiteral("pelorin-downgrade: \"%1\" was not converted: its converted copy would "
                                            "replace the workbook itself. Convert it into another folder.")
                                 .arg(old)),
             qPrintable(errors));
    QCOMPARE(TestFiles::read(old), original);
    QCOMPARE(allFiles(folder), QStringList({"New.xls", "New.xlsx", "Old.xls"}));
    QVERIFY(WorkbookChecks::isBinaryWorkbook(folder + QStringLiteral("/New.xls")));
    const QString rows = QString::fromUtf8(TestFiles::read(report));
    QVERIFY2(rows.contains(old + QLatin1Char('\t') + old + QStringLiteral("\tfailed\t")), qPrintable(rows));
}

void TestConvertCommand::newerConvertsOnlyTheChangedWorkbook()
{
    const QString in = m_dir->filePath(QStringLiteral("in"));
    QVERIFY(QDir().mkpath(in + QStringLiteral("/sub")));
    const QStringList sources{in + QStringLiteral("/a.xlsx"), in + QStringLiteral("/b.xlsx"),
                              in + QStringLiteral("/sub/c.xlsx")};
    for (const QString& source : sources)
        QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), source));
    QProcess& first = *start({QStringLiteral("--quiet"), in});
    finish(first);
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(first.readAllStandardError(), QByteArray());
    QMap<QString, QDateTime> converted;
    for (const QString& source : sources) {
        const QString target = source.chopped(1);
        QVERIFY(QFileInfo::exists(target));
        converted[target] = QFileInfo(target).fileTime(QFileDevice::FileModificationTime);
    }
    // b.xlsx changes after its result was made.
    const QString changed = in + QStringLiteral("/b.xlsx");
    {
        QFile f(changed);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(converted[changed.chopped(1)].addSecs(5), QFileDevice::FileModificationTime));
    }
    QProcess& second = *start({QStringLiteral("--newer"), QStringLiteral("--report"), QStringLiteral("-"), in});
    finish(second);
    QCOMPARE(second.exitCode(), 0);
    QStringList results;
    for (const QString& row : QString::fromUtf8(second.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).mid(1))
        results << row.section('\t', 0, 0) + QLatin1Char(' ') + row.section('\t', 2, 2);
    results.sort();
    QCOMPARE(results, QStringList({sources[0] + " skipped", sources[1] + " converted", sources[2] + " skipped"}));
    for (const QString& source : sources) {
        const QString target = source.chopped(1);
        const QDateTime now = QFileInfo(target).fileTime(QFileDevice::FileModificationTime);
        QCOMPARE(now != converted[target], source == changed);
    }
    QVERIFY(QString::fromUtf8(second.readAllStandardError())
                .contains(QStringLiteral("3 workbook(s): 1 converted, 0 with losses, 0 failed, 2 up to date.")));
}

// The program without its LibreOffice plugin, as where LibreOffice is not
// installed (the plugin's libraries are LibreOffice's).
void TestConvertCommand::withoutLibreOffice()
{
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QFile::copy(qEnvironmentVariable("PELORIN_BIN_DIR") + QStringLiteral("/pelorin-downgrade"),
                        bin + QStringLiteral("/pelorin-downgrade")));
    const QString source = m_dir->filePath(QStringLiteral("a.xlsx"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), source));
    QProcess& p = *start({source}, true, bin + QStringLiteral("/pelorin-downgrade"));
    finish(p);
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 69);
    QVERIFY2(errors.contains(QStringLiteral("LibreOffice Calc")), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("libreoffice-calc-nogui")), qPrintable(errors));
    QVERIFY2(!errors.contains(QStringLiteral("Excel")), qPrintable(errors));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("a.xls"))));
}

// On a terminal of 40 columns, a long name never makes the progress line
// wrap: every state of the line, between its "\r"s, fits.
void TestConvertCommand::progressLineFitsTheTerminal()
{
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("script(1) of bsdutils is needed for a terminal");
    const QString longName = m_dir->filePath(QStringLiteral("A workbook with a name far longer than the terminal "
                                                           "is wide, %1.xlsx"));
    QStringList sources;
    for (int i = 0; i < 3; ++i) {
        sources << longName.arg(i);
        QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), sources.last()));
    }
    QString command = QStringLiteral("stty cols 40 rows 20; TERM=xterm exec '%1/pelorin-downgrade' --convert")
                          .arg(qEnvironmentVariable("PELORIN_BIN_DIR"));
    for (const QString& source : sources)
        command += QStringLiteral(" '") + source + QLatin1Char('\'');
    const QString shown = onTerminal(script, command);
    QVERIFY2(shown.contains(QStringLiteral("3/3")), qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("[1/3] converted")), qPrintable(shown)); // the terminal's form
    int states = 0;
    for (QString state : shown.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts)) {
        state.remove(QStringLiteral("\x1b[K"));
        if (!state.contains(QRegularExpression(QStringLiteral("\\d/3\\b"))))
            continue; // the summary, a line of its own
        ++states;
        QVERIFY2(state.size() < 40, qPrintable(state));
    }
    QVERIFY2(states >= 4, qPrintable(shown)); // 0/3 from the start, then each workbook
}

// A terminal that cannot move its cursor (TERM=dumb: an editor's shell, a
// serial console) gets plain lines, one per workbook, and no escapes.
void TestConvertCommand::dumbTerminalGetsNoEscapes()
{
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("script(1) of bsdutils is needed for a terminal");
    QStringList sources;
    for (int i = 0; i < 2; ++i) {
        sources << m_dir->filePath(QStringLiteral("book%1.xlsx").arg(i));
        QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), sources.last()));
    }
    const QString command = QStringLiteral("TERM=dumb exec '%1/pelorin-downgrade' --convert '%2' '%3'")
                                .arg(qEnvironmentVariable("PELORIN_BIN_DIR"), sources.at(0), sources.at(1));
    const QString shown = onTerminal(script, command);
    QVERIFY2(!shown.contains(QLatin1Char('\x1b')), qPrintable(shown));
    QVERIFY2(!shown.contains(QRegularExpression(QStringLiteral("\r(?!\n)"))), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("[1/2] converted: ") + sources.at(0)), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("[2/2] converted: ") + sources.at(1)), qPrintable(shown));
}

// The same workbooks converted twice give the same bytes: notes (whose
// ids the export draws at random), sheets and a workbook locked with a
// password kept only as a newer hash (given one no one knows, made from
// it), formulas given the workbook's results.
void TestConvertCommand::sameWorkbookSameBytes()
{
    const QStringList workbooks{QStringLiteral("note-looks.xlsx"), QStringLiteral("sha512-protected.xlsx"),
                                QStringLiteral("workbook-sha512.xlsx"), QStringLiteral("formula-limits.xlsx")};
    QStringList sources;
    for (const QString& w : workbooks)
        sources << fixture(w);
    for (const QString& round : {QStringLiteral("first"), QStringLiteral("second")}) {
        QVERIFY(QDir().mkpath(m_dir->filePath(round)));
        QProcess& p = *start(QStringList{QStringLiteral("--to"), m_dir->filePath(round)} + sources);
        finish(p);
        QCOMPARE(p.exitCode(), 1); // each with what it loses
    }
    for (const QString& w : workbooks) {
        const QString name = QFileInfo(w).completeBaseName() + QStringLiteral(".xls");
        QFile first(m_dir->filePath(QStringLiteral("first/") + name)), second(m_dir->filePath(QStringLiteral("second/") + name));
        QVERIFY2(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly), qPrintable(name));
        const QByteArray a = first.readAll(), b = second.readAll();
        QVERIFY(!a.isEmpty());
        QVERIFY2(a == b, qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(TestConvertCommand)
#include "tst_convertcommand.moc"
