// Conversion without a window (--convert): its command line, the workbooks
// it finds, and how it tells results and exit statuses, on a fake office.
#include "command/CommandDialogs.h"
#include "command/CommandWorkbooks.h"
#include "command/ConvertCommand.h"
#include "command/JobMessages.h"
#include "command/ProgressLines.h"
#include "core/CommandLine.h"
#include "FakeSpreadsheetApp.h"
#include "TestFiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <clocale>
#include <unistd.h>

namespace {

// Runs the window-free conversion path under test: CommandLine turns arguments into a
// ConvertRequest, CollectWorkbooks expands folders into an ordered, de-duplicated list of paths,
// and ConvertCommand converts them through a fake office. While it runs, progress and failures go
// through ProgressLines, and each result is written to a tab-separated or JSON Lines report.
// runCommand builds a request, starts the command and spins the event loop until its finished
// signal sets a status, then reads the report back. unescapedFields undoes the report's backslash
// escapes so paths can be compared exactly. ProgressLines is also driven directly, with an
// injected column count and clock, to pin the terminal bar's layout, and JobMessages is
// round-tripped to check its encoded job frame.
struct Finished {
    // -1 means finished has not fired yet; the wait loop polls until this turns non-negative, so a
    // command that never finishes leaves -1 and fails any status comparison.
    int status = -1;
    // Everything ProgressLines writes (progress lines, failure causes, the summary) is gathered
    // here in place of the error output.
    QByteArray errors;
    // The report file's non-empty lines as read after the command ends; for a tab-separated report
    // the first is the header row.
    QStringList reportLines;
};

// Runs a command over `inputs` with the fake office; results go into `out`.
Finished runCommand(FakeSpreadsheetFactory& office, const QStringList& inputs, const QString& out,
                    const QString& reportFile, const std::function<void(ConvertRequest&)>& adjust = {})
{
    Finished f;
    // The false argument makes ProgressLines write plain lines such as "[1/3] converted: path",
    // not the redrawn terminal bar checked in barOnATerminal.
    ProgressLines progress([&f](const QByteArray& text) { f.errors += text; }, false);
    ConvertRequest request;
    request.inputs = inputs;
    request.toFolder = out;
    // Defaults to .xlsx only; adjust may replace this, as nothingToConvert does with its own
    // extensions.
    request.extensions = {QStringLiteral("xlsx")};
    request.reportFile = reportFile;
    // adjust runs after the defaults are set and before the command is built, so whatever it
    // changes wins.
    if (adjust)
        adjust(request);
    ConvertCommand command(request, office, progress);
    // Connected before start() so that a finished signal sent during start itself is not missed.
    QObject::connect(&command, &ConvertCommand::finished, [&f](int s) { f.status = s; });
    command.start();
    QElapsedTimer waited;
    waited.start();
    // qWait processes events in 5 ms steps so queued work of the command and the fake office can
    // run; the 30-second bound stops a hung command from blocking the whole suite.
    while (f.status < 0 && waited.elapsed() < 30000)
        QTest::qWait(5);
    const QString report = QString::fromUtf8(TestFiles::read(reportFile));
    // SkipEmptyParts drops the empty piece after the final newline, so a report with a header and
    // three rows gives exactly four lines.
    f.reportLines = report.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return f;
}

// A tab-separated report line's fields, escapes undone.
QStringList unescapedFields(const QString& line)
{
    // Starts with one empty field so that each tab opens the next one: "a\tb" gives {"a", "b"} and
    // an empty line gives {""}.
    QStringList fields{QString()};
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\t')) {
            fields << QString();
        } else if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            const QChar e = line.at(++i);
            // \t, \n and \r become the control characters; any other escaped character stands for
            // itself, so an escaped backslash yields a single backslash.
            fields.last() += e == QLatin1Char('t') ? QLatin1Char('\t')
                : e == QLatin1Char('n')            ? QLatin1Char('\n')
                : e == QLatin1Char('r')            ? QLatin1Char('\r')
                                                   : e;
        } else {
            fields.last() += c;
        }
    }
    return fields;
}

} // namespace

// Each private slot is one QtTest case; a slot ending in _data supplies rows for the slot of the
// same name without it, which then runs once per row.
class TestCommand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void usageErrors_data();
    void usageErrors();
    void optionsOfARequest();
    void foldersWalkedAsAddAllAndEachFileOnce();
    void resultsAndExitStatus_data();
    void resultsAndExitStatus();
    void reportThatCannotBeWrittenFails();
    void errorReportsInTheirOwnWords();
    void barOnATerminal();
    void barTellsTheTime();
    void barFitsTheTerminal_data();
    void barFitsTheTerminal();
    void qtOptionsLeftToTheWindowSystem();
    void jobRequestCrossesTheSocketWhole();
    void filesFromAList_data();
    void filesFromAList();
    void failureToldOnceWithItsCause();
    void reportNamesEveryPathExactly();
    void reportAsJsonLines();
    void nothingToConvert_data();
    void nothingToConvert();
    void newerLeavesUpToDateTargets();
    void quietTellsOnlyFailures();
    void officeThatCannotStart();
};

void TestCommand::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    // An existing folder, so that in the "to and beside" row the only fault is that the two
    // options are combined, not that the folder is missing.
    const QString tmp = QDir::tempPath();
    QTest::newRow("unknown option") << QStringList{"--convert", "--fast", "a.xlsx"} << "Unknown option";
    QTest::newRow("nothing to convert") << QStringList{"--convert"} << "needs workbooks";
    QTest::newRow("to and beside") << QStringList{"--convert", "--to", tmp, "--beside", "a.xlsx"} << "exclude";
    QTest::newRow("no such folder") << QStringList{"--convert", "--to", "/no/such/folder", "a.xlsx"}
                                    << "Folder does not exist";
    // These three rows pin the offices range at both ends (0 and 17) and reject a value that is
    // not a number.
    QTest::newRow("no offices") << QStringList{"--convert", "--offices", "0", "a.xlsx"} << "1 to 16";
    QTest::newRow("offices not a number") << QStringList{"--convert", "--offices", "two", "a.xlsx"} << "1 to 16";
    QTest::newRow("too many offices") << QStringList{"--convert", "--offices", "17", "a.xlsx"} << "1 to 16";
    QTest::newRow("empty extension") << QStringList{"--convert", "--extension", "", "a.xlsx"} << "--extension";
    QTest::newRow("report without convert") << QStringList{"--report", "r.tsv", "a.xlsx"} << "goes with --convert";
    QTest::newRow("newer without convert") << QStringList{"--newer", "a.xlsx"} << "goes with --convert";
    QTest::newRow("null without files-from") << QStringList{"--convert", "-0", "a.xlsx"} << "--files-from";
    QTest::newRow("unknown report format")
        << QStringList{"--convert", "--report", "r", "--report-format", "csv", "a.xlsx"} << "tsv or jsonl";
    QTest::newRow("report format without report")
        << QStringList{"--convert", "--report-format", "jsonl", "a.xlsx"} << "goes with --report";
    QTest::newRow("empty report name") << QStringList{"--convert", "--report", "", "a.xlsx"} << "--report needs";
    // -V is refused as unknown, so single-letter options are told apart by case.
    QTest::newRow("capital V") << QStringList{"-V"} << "Unknown option 'V'";
}

void TestCommand::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    // parse expects the program name first, as argv[0], and that name appears in the help hint
    // checked below.
    arguments.prepend(QStringLiteral("pelorin-downgrade"));
    // What the command line says goes to the error output; catch it.
    QTemporaryFile capture;
    QVERIFY(capture.open());
    // Flushing before redirecting keeps earlier buffered output out of the capture; the second
    // flush below pushes this test's messages into the file before fd 2 is restored.
    fflush(stderr);
    // A duplicate of the real error output is kept so it can be put back; without it every later
    // test would write into the temporary file.
    const int saved = dup(2);
    dup2(capture.handle(), 2);
    CommandLine line;
    // The && short-circuits: convertRequest is asked only when parse succeeds, and a refusal at
    // either step counts as a usage error.
    const bool accepted = line.parse(arguments) && line.convertRequest().has_value();
    fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    QVERIFY(!accepted);
    const QByteArray text = TestFiles::read(capture.fileName());
    // The captured text is the failure message, so a mismatch shows what was actually printed.
    QVERIFY2(text.contains(said.toUtf8()), text.constData());
    // Where help is, not the whole help, which would scroll the reason away.
    QVERIFY2(text.endsWith("Try 'pelorin-downgrade --help' for more information.\n"), text.constData());
    QVERIFY(!text.contains("Usage:"));
}

void TestCommand::optionsOfARequest()
{
    QTemporaryDir out;
    CommandLine line;
    // Relative inputs and report names are made absolute against the current folder, while
    // "/abs/b" is kept as given even though it has no extension.
    QVERIFY(line.parse({"pelorin-downgrade", "--convert", "--to", out.path(), "--extension", "*", "--offices", "3",
                        "--report", "r.tsv", "a.xlsx", "/abs/b"}));
    const std::optional<ConvertRequest> request = line.convertRequest();
    QVERIFY(request.has_value());
    QCOMPARE(request->inputs, QStringList({QDir::current().absoluteFilePath("a.xlsx"), "/abs/b"}));
    QCOMPARE(request->toFolder, out.path());
    QCOMPARE(request->extensions, QStringList{"*"});
    QCOMPARE(request->offices, 3);
    QCOMPARE(request->reportFile, QDir::current().absoluteFilePath("r.tsv"));
    CommandLine beside;
    QVERIFY(beside.parse({"pelorin-downgrade", "--convert", "--beside", "a.xlsx"}));
    QCOMPARE(beside.convertRequest()->toFolder, QString()); // beside each source
    // With no --extension, only .xlsx is looked for.
    QCOMPARE(beside.convertRequest()->extensions, QStringList{"xlsx"});
    CommandLine dotted; // an extension as a file name shows it
    QVERIFY(dotted.parse({"pelorin-downgrade", "--convert", "--extension", ".xlsm", "a.xlsx"}));
    QCOMPARE(dotted.convertRequest()->extensions, QStringList{"xlsm"});
    CommandLine several; // each once, in order; * takes every file
    QVERIFY(several.parse({"pelorin-downgrade", "--convert", "--extension", "xlsx", "--extension", ".xlsm",
                           "--extension", "XLSX", "a.xlsx"}));
    // ".xlsm" loses its dot and "XLSX" counts as the "xlsx" already given, so the first spelling
    // and first position are what remain.
    QCOMPARE(several.convertRequest()->extensions, QStringList({"xlsx", "xlsm"}));
    CommandLine every;
    QVERIFY(every.parse({"pelorin-downgrade", "--convert", "--extension", "xlsx", "--extension", "*", "a.xlsx"}));
    // "*" replaces the list outright, absorbing the "xlsx" given before it.
    QCOMPARE(every.convertRequest()->extensions, QStringList{"*"});
    CommandLine defaults;
    QVERIFY(defaults.parse({"pelorin-downgrade", "--convert", "a.xlsx"}));
    QCOMPARE(defaults.convertRequest()->reportFormat, ReportFormat::Tsv);
    QVERIFY(!defaults.convertRequest()->newerOnly && !defaults.convertRequest()->quiet);
    CommandLine all;
    QVERIFY(all.parse({"pelorin-downgrade", "--convert", "--newer", "-q", "--report", "-", "--report-format", "jsonl",
                       "a.xlsx"}));
    QCOMPARE(all.convertRequest()->reportFile, QStringLiteral("-")); // the standard output, not a file named -
    QCOMPARE(all.convertRequest()->reportFormat, ReportFormat::JsonLines);
    QVERIFY(all.convertRequest()->newerOnly && all.convertRequest()->quiet);
    // "--" ends the options, so wantsConvert must not take the name after it as the option.
    const char* argv[] = {"pelorin-downgrade", "--", "--convert"};
    QVERIFY(!CommandLine::wantsConvert(3, argv)); // a file named --convert
}

void TestCommand::foldersWalkedAsAddAllAndEachFileOnce()
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("Data"));
    // Files are created out of name order, alongside a .txt, names starting with "~$" or ".", two
    // nesting depths, and an upper-case extension in another folder.
    for (const char* name : {"Data/b.xlsx", "Data/a.xlsx", "Data/notes.txt", "Data/~$a.xlsx", "Data/.hidden.xlsx",
                             "Data/B/b1.xlsx", "Data/A/a1.xlsx", "Data/A/A1/deep.xlsx", "Other/o.XLSX"})
        QVERIFY(TestFiles::write(tmp.filePath(QString::fromUtf8(name))));
    // The link points at Data/a.xlsx but is given after Data, so it has to fold into the place
    // a.xlsx already holds.
    QVERIFY(QFile::link(tmp.filePath(QStringLiteral("Data/a.xlsx")), tmp.filePath(QStringLiteral("link.xlsx"))));
    // The collector needs a dialogs object; this one throws away whatever it is told.
    CommandDialogs dialogs([](const QString&, bool) {});
    // The inputs repeat themselves on purpose: the folder again with a trailing slash, a file also
    // reached through the tree and through a link, and the same missing file twice.
    const CommandWorkbooks found = CollectWorkbooks(
        {tmp.filePath("Data/A/a1.xlsx"), root, tmp.filePath("link.xlsx"), root + "/", tmp.filePath("Other"),
         tmp.filePath("missing.xlsx"), tmp.filePath("missing.xlsx")},
        QStringList{"xlsx"}, dialogs);
    // A file as given first; then the tree breadth-first, each folder's
    // files in name order; a file met again (also through a link) keeps
    // its first place; a missing file is kept for its failure to tell.
    QCOMPARE(found.paths, QStringList({tmp.filePath("Data/A/a1.xlsx"), root + "/a.xlsx", root + "/b.xlsx",
                                       root + "/B/b1.xlsx", root + "/A/A1/deep.xlsx", tmp.filePath("Other/o.XLSX"),
                                       tmp.filePath("missing.xlsx")}));
    // Nothing among these inputs was refused.
    QVERIFY(found.unaddable.isEmpty());
    // With "*" the .txt is taken, but the "~$" file is still left out.
    const CommandWorkbooks all = CollectWorkbooks({root}, QStringList{"*"}, dialogs);
    QVERIFY(all.paths.contains(root + "/notes.txt"));
    QVERIFY(!all.paths.contains(root + "/~$a.xlsx"));
    // Two extensions: each folder's files of both in one name order, in one walk.
    QVERIFY(TestFiles::write(tmp.filePath(QStringLiteral("Data/ab.xlsm"))));
    // xlsm files are merged into the same name order rather than added after the xlsx files:
    // a.xlsx, ab.xlsm, b.xlsx.
    const CommandWorkbooks two = CollectWorkbooks({root}, QStringList({"xlsx", "xlsm"}), dialogs);
    QCOMPARE(two.paths, QStringList({root + "/a.xlsx", root + "/ab.xlsm", root + "/b.xlsx", root + "/A/a1.xlsx",
                                     root + "/B/b1.xlsx", root + "/A/A1/deep.xlsx"}));
}

void TestCommand::resultsAndExitStatus_data()
{
    // The worst result decides the status: a failure (2) outranks losses (1), as the last row
    // shows.
    QTest::addColumn<bool>("lossy");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<int>("status");
    QTest::newRow("all converted") << false << false << 0;
    QTest::newRow("one with losses") << true << false << 1;
    QTest::newRow("one failed") << false << true << 2;
    QTest::newRow("losses and a failure") << true << true << 2;
}

void TestCommand::resultsAndExitStatus()
{
    QFETCH(bool, lossy);
    QFETCH(bool, damaged);
    QFETCH(int, status);
    QTemporaryDir in;
    QTemporaryDir out;
    const QString good = in.filePath(QStringLiteral("good  copy.xlsx")); // two spaces stay two
    const QString wide = in.filePath(QStringLiteral("wide.xlsx"));
    const QString broken = in.filePath(QStringLiteral("broken.xlsx"));
    for (const QString& p : {good, wide, broken})
        QVERIFY(TestFiles::write(p));
    FakeSpreadsheetFactory office;
    office.state->capacity = 2;
    if (lossy)
        office.state->saveLosses[wide] = {ContentLoss{QString(), QStringLiteral("S"), QStringLiteral("IV1"),
                                                      LossText(QStringLiteral("300 columns; the .xls format holds 256.")),
                                                      LossKind::ColumnsCut}};
    if (damaged)
        office.state->failingPaths[broken] = QStringLiteral("LibreOffice could not open it: it is not a workbook.");
    const QString reportFile = out.filePath(QStringLiteral("report.tsv"));
    // The input is the folder, so the three files are found in name order (broken, "good  copy",
    // wide) and numbered 1/3 to 3/3 in that order.
    Finished f = runCommand(office, {in.path()}, out.path(), reportFile);
    QCOMPARE(f.status, status);
    // The expected start of a report row: source, then the target in the output folder with only
    // the last suffix replaced by .xls, then the result, then the tab that opens the message
    // field.
    auto expected = [&](const QString& source, const QString& result) {
        return source + QLatin1Char('\t') + out.filePath(QFileInfo(source).completeBaseName() + ".xls")
            + QLatin1Char('\t') + result + QLatin1Char('\t');
    };
    // The header plus one row per workbook, the failed one included.
    QCOMPARE(f.reportLines.size(), 4);
    QCOMPARE(f.reportLines.takeFirst(), QStringLiteral("source\ttarget\tresult\tmessage\tkinds"));
    QVERIFY(f.reportLines[0].startsWith(expected(broken, damaged ? "failed" : "converted")));
    QVERIFY(f.reportLines[1].startsWith(expected(good, "converted")));
    QVERIFY(f.reportLines[2].startsWith(expected(wide, lossy ? "lossy" : "converted")));
    // Each workbook's progress line carries its position in the walk, so broken.xlsx is 1 and
    // wide.xlsx is 3.
    QVERIFY(f.errors.contains("[1/3] " + QByteArray(damaged ? "failed" : "converted") + ": " + broken.toUtf8() + "\n"));
    QVERIFY(f.errors.contains("[3/3] " + QByteArray(lossy ? "lossy" : "converted") + ": " + wide.toUtf8() + "\n"));
    QCOMPARE(f.reportLines[0].contains("it is not a workbook"), damaged);
    // The cause of a failure is also told on its own line, prefixed with the program name.
    QCOMPARE(f.errors.contains("pelorin-downgrade: LibreOffice could not open it: it is not a workbook.\n"), damaged);
    // The loss message names the file, the sheet and the cell before the loss text, and the last
    // field lists the loss kinds.
    QCOMPARE(f.reportLines[2].endsWith(wide + ", sheet \"S\", IV1: 300 columns; the .xls format holds 256."
                                       + QStringLiteral("\tgrid.columns-cut")),
             lossy);
    QCOMPARE(f.errors.contains("300 columns; the .xls format holds 256.\n"), lossy);
    // The summary is the last output; with both flags set it reads 1 converted, 1 with losses, 1
    // failed.
    QVERIFY(f.errors.endsWith(QStringLiteral("3 workbook(s): %1 converted, %2 with losses, %3 failed.\n")
                                  .arg(3 - int(lossy) - int(damaged))
                                  .arg(int(lossy))
                                  .arg(int(damaged))
                                  .toUtf8()));
    // A workbook that failed leaves no target behind.
    QCOMPARE(QFileInfo::exists(out.filePath("broken.xls")), !damaged);
    QVERIFY(!f.errors.contains("Done."));
}

void TestCommand::reportThatCannotBeWrittenFails()
{
    QTemporaryDir in;
    QVERIFY(TestFiles::write(in.filePath(QStringLiteral("good.xlsx"))));
    FakeSpreadsheetFactory office;
    // The report's folder does not exist, so even though good.xlsx itself converts, the run ends
    // with status 2.
    const Finished f = runCommand(office, {in.path()}, in.path(), in.filePath(QStringLiteral("no/such/folder/r.tsv")));
    QCOMPARE(f.status, 2);
    QVERIFY2(f.errors.contains("could not be written"), f.errors.constData());
}

void TestCommand::errorReportsInTheirOwnWords()
{
    QStringList told;
    // The callback gets the text and whether it came as a report or as a plain message.
    CommandDialogs dialogs([&](const QString& text, bool report) {
        told << (report ? QStringLiteral("report: ") : QStringLiteral("message: ")) + text;
    });
    // A titled warning is passed on as a report, cut down to its first line; everything after the
    // first line break is dropped.
    dialogs.message(QStringLiteral("Line one\r\nin Tovanel2021/08/31.Excel1.DoItByFile at line 126\r\rPlease email "
                                   "screenshot of this message to support@varnholt.example"),
                    QStringLiteral("Application Error"), MessageIcon::Warning);
    dialogs.message(QStringLiteral("No files added."));
    QCOMPARE(told, QStringList({"report: Line one", "message: No files added."}));
    QVERIFY(dialogs.question(QStringLiteral("Go on?"))); // a command goes on
}

void TestCommand::barOnATerminal()
{
    QByteArray text;
    // true marks output as a terminal, and the width function fixes it at 100 columns.
    ProgressLines progress([&text](const QByteArray& t) { text += t; }, true, [] { return 100; });
    progress.setTotal(4);
    progress.working(QStringLiteral("/d/one.xlsx"));
    progress.workbookDone(1, QStringLiteral("/d/one.xlsx"), QStringLiteral("converted"));
    progress.line(QStringLiteral("a failure"));
    progress.workbookDone(2, QStringLiteral("/d/two.xlsx"), QStringLiteral("failed"));
    progress.finish();
    progress.line(QStringLiteral("summary"));
    // From the start, before the first workbook is done, the line shows
    // what is being converted.
    const QByteArray bar0 = "\r[" + QByteArray(30, '.') + "] 0/4\x1b[K";
    const QByteArray bar0one = "\r[" + QByteArray(30, '.') + "] 0/4 one.xlsx\x1b[K";
    // 1 of 4 fills 30/4 = 7.5 cells, floored to 7; 2 of 4 fills 15.
    const QByteArray bar1 = "\r[" + QByteArray(7, '#') + QByteArray(23, '.') + "] 1/4 one.xlsx\x1b[K";
    const QByteArray bar2 = "\r[" + QByteArray(15, '#') + QByteArray(15, '.') + "] 2/4 two.xlsx\x1b[K";
    // line() first clears the bar ("\r\x1b[K"), prints its text with a newline, then redraws the
    // last bar; finish() ends the bar with a newline so "summary" starts on a fresh line.
    QCOMPARE(text, bar0 + bar0one + bar1 + "\r\x1b[K" + "a failure\n" + bar1 + bar2 + "\n" + "summary\n");
}

// From the first second the line shows the time taken and, once a workbook
// is done, about how long the rest will take at that pace.
void TestCommand::barTellsTheTime()
{
    QByteArray text;
    qint64 now = 0;
    ProgressLines progress([&text](const QByteArray& t) { text += t; }, true, [] { return 100; });
    // An injected clock in milliseconds makes the shown times exact.
    progress.setClock([&now] { return now; });
    progress.setTotal(4);
    now = 10000;
    progress.workbookDone(1, QStringLiteral("/d/one.xlsx"), QStringLiteral("converted"));
    // 10 s for 1 of 4 gives 10 s per workbook, so the 3 left take about 30 s, shown as
    // minutes:seconds.
    QVERIFY2(text.endsWith("] 1/4 0:10 ~0:30 left one.xlsx\x1b[K"), text.constData());
    // 3 h 1 min 1 s = 10861000 ms, which is shown as 3:01:01.
    now = 3 * 3600 * 1000 + 61 * 1000;
    progress.workbookDone(4, QStringLiteral("/d/four.xlsx"), QStringLiteral("converted"));
    QVERIFY2(text.endsWith("] 4/4 3:01:01 four.xlsx\x1b[K"), text.constData()); // nothing left
}

void TestCommand::barFitsTheTerminal_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("name");
    const QString longName = QStringLiteral("Quarterly results of every branch office, %1.xlsx").arg(QString(80, 'x'));
    QTest::newRow("80 columns, a long name") << 80 << longName;
    QTest::newRow("40 columns, a long name") << 40 << longName;
    QTest::newRow("20 columns, no room for a bar") << 20 << longName;
    // Forty wide characters, so the name's display width is more than its character count; the
    // widths depend on the locale set in the test.
    QTest::newRow("wide characters") << 50 << QStringLiteral("%1.xlsx").arg(QString(40, QChar(0x8868)));
    QTest::newRow("short name at full length") << 80 << QStringLiteral("short.xlsx");
}

// On a terminal the line never reaches the last column, so it never wraps
// and "\r" always goes back to its start; the name keeps its end.
void TestCommand::barFitsTheTerminal()
{
    QFETCH(int, columns);
    QFETCH(QString, name);
    setlocale(LC_CTYPE, "C.UTF-8"); // for the widths of wide characters
    QByteArray text;
    // The sink replaces rather than appends, so only the last write remains: the bar for 7/120.
    ProgressLines progress([&text](const QByteArray& t) { text = t; }, true, [columns] { return columns; });
    progress.setTotal(120);
    progress.workbookDone(7, QStringLiteral("/data/") + name, QStringLiteral("converted"));
    QVERIFY(text.startsWith('\r') && text.endsWith("\x1b[K"));
    // Strips the leading "\r" (1 byte) and the trailing "\x1b[K" (3 bytes), 4 bytes in all.
    const QString line = QString::fromLocal8Bit(text.mid(1, text.size() - 4));
    // One column is always left free, so the line never touches the last one.
    QVERIFY2(ProgressLines::displayWidth(line) <= columns - 1, qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral("7/120")), qPrintable(line));
    QVERIFY2(line.endsWith(QStringLiteral(".xlsx")), qPrintable(line));
    // The whole name appears only when its width is under columns - 45; "short.xlsx" at 80 columns
    // (10 < 35) fits, and the long names are shortened so they keep their end.
    QCOMPARE(line.contains(name), ProgressLines::displayWidth(name) < columns - 45);
    // The bracketed bar is drawn only from 31 columns up; the 20-column row shows the count and
    // name without it.
    QCOMPARE(line.startsWith(QLatin1Char('[')), columns >= 31);
}

void TestCommand::qtOptionsLeftToTheWindowSystem()
{
    // Toolkit options are removed along with their values (-platform offscreen, --geometry 10x10),
    // as are --style=Fusion and -reverse; "-" and everything after "--" are kept.
    const char* argv[] = {"pelorin-downgrade", "-platform", "offscreen", "--style=Fusion", "-reverse", "a.xlsx",
                          "--geometry", "10x10", "-", "--", "-style"};
    QCOMPARE(CommandLine::argumentsOf(11, argv),
             QStringList({"pelorin-downgrade", "a.xlsx", "-", "--", "-style"}));
    // The program's own options pass through unchanged.
    const char* ours[] = {"pelorin-downgrade", "--convert", "--to", "/tmp", "-q", "b.xlsx"};
    QCOMPARE(CommandLine::argumentsOf(6, ours), QStringList({"pelorin-downgrade", "--convert", "--to", "/tmp", "-q",
                                                             "b.xlsx"}));
}

void TestCommand::filesFromAList_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("nul");
    QTest::addColumn<QStringList>("names");
    // The blank line is dropped, the trailing "\r" of the CRLF is trimmed, and the spaces inside a
    // name are kept.
    QTest::newRow("lines") << QByteArray("a.xlsx\n/abs/b c.xlsx\n\nsub/d.xlsx\r\n") << false
                           << QStringList{"a.xlsx", "/abs/b c.xlsx", "sub/d.xlsx"};
    QTest::newRow("NUL-separated, a line end in a name")
        << QByteArray("a\nb.xlsx\0/abs/tab\there.xlsx\0", 28) << true
        << QStringList{"a\nb.xlsx", "/abs/tab\there.xlsx"};
    QTest::newRow("empty list") << QByteArray() << false << QStringList{};
}

void TestCommand::filesFromAList()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, nul);
    QFETCH(QStringList, names);
    QTemporaryDir tmp;
    const QString listFile = tmp.filePath(QStringLiteral("list"));
    QVERIFY(TestFiles::write(listFile, list));
    CommandLine line;
    // A file given on the command line comes before the listed ones in the inputs.
    QStringList arguments{"pelorin-downgrade", "--convert", "--files-from", listFile, "given.xlsx"};
    if (nul)
        arguments << QStringLiteral("--null");
    QVERIFY(line.parse(arguments));
    const std::optional<ConvertRequest> request = line.convertRequest();
    QVERIFY(request.has_value());
    QStringList expected{QDir::current().absoluteFilePath("given.xlsx")};
    for (const QString& name : names)
        expected << QDir::current().absoluteFilePath(name);
    QCOMPARE(request->inputs, expected);
    // A list that cannot be read is no input, not a wrong command line.
    CommandLine missing;
    QVERIFY(missing.parse({"pelorin-downgrade", "--convert", "--files-from", tmp.filePath("none")}));
    int failure = 0;
    QVERIFY(!missing.convertRequest(&failure).has_value());
    // parse accepts the command line; the unreadable list shows up only when the request is built,
    // as status 66 through the out-parameter.
    QCOMPARE(failure, 66);
}

// The window reports a failed open and then each later step that finds no
// instance; the command tells the open's failure alone, once per workbook.
void TestCommand::failureToldOnceWithItsCause()
{
    QTemporaryDir in;
    QTemporaryDir out;
    const QString one = in.filePath(QStringLiteral("one.xlsx"));
    const QString two = in.filePath(QStringLiteral("two.xlsx"));
    QVERIFY(TestFiles::write(one) && TestFiles::write(two));
    FakeSpreadsheetFactory office;
    office.state->failingPaths[one] = QStringLiteral("LibreOffice could not open \"one.xlsx\": damaged.");
    office.state->failingPaths[two] = QStringLiteral("LibreOffice could not open \"two.xlsx\": not a zip.");
    const QString reportFile = out.filePath(QStringLiteral("report.tsv"));
    const Finished f = runCommand(office, {in.path()}, out.path(), reportFile);
    QCOMPARE(f.status, 2);
    // None of the follow-on errors from later steps shows up in the output.
    QVERIFY2(!f.errors.contains("Object variable"), f.errors.constData());
    // Keeps only the lines that give a cause: exactly one per workbook, in walk order.
    const QStringList failureLines = QString::fromUtf8(f.errors).split(QLatin1Char('\n')).filter("could not open");
    QCOMPARE(failureLines, QStringList({"pelorin-downgrade: LibreOffice could not open \"one.xlsx\": damaged.",
                                        "pelorin-downgrade: LibreOffice could not open \"two.xlsx\": not a zip."}));
    QCOMPARE(f.reportLines.size(), 3);
    // The message field holds the open's cause, and the kinds field is empty for a failure.
    QCOMPARE(unescapedFields(f.reportLines[1]),
             QStringList({one, out.filePath("one.xls"), "failed", "LibreOffice could not open \"one.xlsx\": damaged.", ""}));
    QCOMPARE(unescapedFields(f.reportLines[2]),
             QStringList({two, out.filePath("two.xls"), "failed", "LibreOffice could not open \"two.xlsx\": not a zip.", ""}));
}

void TestCommand::reportNamesEveryPathExactly()
{
    QTemporaryDir in;
    QTemporaryDir out;
    // Tab, newline and backslash in a name would break a tab-separated row unless escaped; the
    // plain sibling has the same name with spaces in their place.
    const QString odd = in.filePath(QStringLiteral("tab\there, line\nend, back\\slash.xlsx"));
    const QString plain = in.filePath(QStringLiteral("tab here, line end, back slash.xlsx"));
    QVERIFY(TestFiles::write(odd) && TestFiles::write(plain));
    FakeSpreadsheetFactory office;
    const QString reportFile = out.filePath(QStringLiteral("report.tsv"));
    const Finished f = runCommand(office, {odd, plain}, out.path(), reportFile);
    QCOMPARE(f.status, 0);
    QCOMPARE(f.reportLines.size(), 3); // no name breaks a line
    QCOMPARE(unescapedFields(f.reportLines[1]).mid(0, 3), QStringList({odd, out.filePath(QFileInfo(odd).completeBaseName() + ".xls"), "converted"}));
    QCOMPARE(unescapedFields(f.reportLines[2]).mid(0, 3), QStringList({plain, out.filePath(QFileInfo(plain).completeBaseName() + ".xls"), "converted"}));
    // The unescaped target names the file that was actually written.
    QVERIFY(QFileInfo::exists(unescapedFields(f.reportLines[1]).at(1)));
}

void TestCommand::reportAsJsonLines()
{
    QTemporaryDir in;
    QTemporaryDir out;
    // A quote and a newline in the name must survive JSON encoding while each record stays on one
    // line.
    const QString odd = in.filePath(QStringLiteral("quote \" and\nline.xlsx"));
    const QString broken = in.filePath(QStringLiteral("broken.xlsx"));
    QVERIFY(TestFiles::write(odd) && TestFiles::write(broken));
    FakeSpreadsheetFactory office;
    office.state->failingPaths[broken] = QStringLiteral("It is not a workbook.");
    const QString reportFile = out.filePath(QStringLiteral("report.jsonl"));
    const Finished f = runCommand(office, {odd, broken}, out.path(), reportFile,
                                  [](ConvertRequest& r) { r.reportFormat = ReportFormat::JsonLines; });
    QCOMPARE(f.status, 2);
    // Two records and no header row, unlike the tab-separated report.
    QCOMPARE(f.reportLines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(f.reportLines[0].toUtf8()).object();
    QCOMPARE(first.value("source").toString(), odd);
    QCOMPARE(first.value("result").toString(), QStringLiteral("converted"));
    // This passes whether the message is an empty string or absent, since a missing key reads as
    // an empty string.
    QCOMPARE(first.value("message").toString(), QString());
    const QJsonObject second = QJsonDocument::fromJson(f.reportLines[1].toUtf8()).object();
    QCOMPARE(second.value("source").toString(), broken);
    QCOMPARE(second.value("target").toString(), out.filePath("broken.xls"));
    QCOMPARE(second.value("result").toString(), QStringLiteral("failed"));
    QCOMPARE(second.value("message").toString(), QStringLiteral("It is not a workbook."));
}

void TestCommand::nothingToConvert_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("said");
    QTest::newRow("no .xlsx in the folder") << "xlsx" << "no file ending in .xlsx";
    // The extension text is split at the space into two extensions, and the message names both.
    QTest::newRow("no .xlsx or .xlsm") << "xlsx xlsm" << "no file ending in .xlsx or .xlsm";
    QTest::newRow("no file at all") << "*" << "no file was given";
}

void TestCommand::nothingToConvert()
{
    QFETCH(QString, extension);
    QFETCH(QString, said);
    QTemporaryDir in;
    QVERIFY(QDir(in.path()).mkdir(QStringLiteral("empty")));
    // With "*" the folder stays truly empty, since "*" would take notes.txt.
    if (extension != QLatin1String("*"))
        QVERIFY(TestFiles::write(in.filePath(QStringLiteral("empty/notes.txt"))));
    FakeSpreadsheetFactory office;
    const QString reportFile = in.filePath(QStringLiteral("report.tsv"));
    const Finished f = runCommand(office, {in.filePath("empty")}, in.path(), reportFile,
                                  [&](ConvertRequest& r) { r.extensions = extension.split(QLatin1Char(' ')); });
    // Status 66 when nothing matches, yet the report still gets its header row.
    QCOMPARE(f.status, 66);
    QVERIFY2(f.errors.contains("Nothing to convert: " + said.toUtf8()), f.errors.constData());
    QVERIFY(!f.errors.contains("No files added."));
    QCOMPARE(f.reportLines, QStringList({"source\ttarget\tresult\tmessage\tkinds"}));
    QVERIFY(office.calls().isEmpty()); // no office was started for nothing
}

void TestCommand::newerLeavesUpToDateTargets()
{
    QTemporaryDir in;
    QTemporaryDir out;
    const QString fresh = in.filePath(QStringLiteral("fresh.xlsx"));     // its result is newer
    const QString changed = in.filePath(QStringLiteral("changed.xlsx")); // changed since its result
    const QString same = in.filePath(QStringLiteral("same.xlsx"));       // result of the very same time
    const QString first = in.filePath(QStringLiteral("first.xlsx"));     // no result yet
    for (const QString& p : {fresh, changed, same, first})
        QVERIFY(TestFiles::write(p));
    for (const char* name : {"fresh.xls", "changed.xls", "same.xls"})
        QVERIFY(TestFiles::write(out.filePath(QString::fromUtf8(name)), "old result"));
    // Times relative to now: fresh has a newer result and same an equal one, so both are skipped;
    // changed is newer than its result and first has none, so both are converted.
    const QDateTime now = QDateTime::currentDateTime();
    auto setTime = [](const QString& path, const QDateTime& time) {
        QFile f(path);
        // The file is opened because setFileTime needs an open file.
        return f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime);
    };
    QVERIFY(setTime(fresh, now.addSecs(-60)) && setTime(out.filePath("fresh.xls"), now.addSecs(-30)));
    QVERIFY(setTime(changed, now.addSecs(-10)) && setTime(out.filePath("changed.xls"), now.addSecs(-30)));
    QVERIFY(setTime(same, now.addSecs(-20)) && setTime(out.filePath("same.xls"), now.addSecs(-20)));
    FakeSpreadsheetFactory office;
    const QString reportFile = out.filePath(QStringLiteral("report.tsv"));
    const Finished f = runCommand(office, {in.path()}, out.path(), reportFile,
                                  [](ConvertRequest& r) { r.newerOnly = true; });
    QCOMPARE(f.status, 0);
    QCOMPARE(TestFiles::read(out.filePath("fresh.xls")), QByteArray("old result"));
    QCOMPARE(TestFiles::read(out.filePath("same.xls")), QByteArray("old result"));
    QVERIFY(TestFiles::read(out.filePath("changed.xls")) != "old result");
    QVERIFY(QFileInfo::exists(out.filePath("first.xls")));
    QStringList results;
    for (const QString& line : f.reportLines.mid(1))
        results << QFileInfo(line.section('\t', 0, 0)).fileName() + ' ' + line.section('\t', 2, 2);
    // Sorting makes the comparison independent of the order in which rows were written.
    results.sort();
    QCOMPARE(results, QStringList({"changed.xlsx converted", "first.xlsx converted", "fresh.xlsx skipped",
                                   "same.xlsx skipped"}));
    // Skipped workbooks are counted as up to date in the summary, next to the usual counts.
    QVERIFY2(f.errors.endsWith("4 workbook(s): 2 converted, 0 with losses, 0 failed, 2 up to date.\n"),
             f.errors.constData());
}

void TestCommand::quietTellsOnlyFailures()
{
    QTemporaryDir in;
    QTemporaryDir out;
    const QString good = in.filePath(QStringLiteral("good.xlsx"));
    const QString wide = in.filePath(QStringLiteral("wide.xlsx"));
    const QString broken = in.filePath(QStringLiteral("broken.xlsx"));
    for (const QString& p : {good, wide, broken})
        QVERIFY(TestFiles::write(p));
    FakeSpreadsheetFactory office;
    office.state->saveLosses[wide] = {ContentLoss{QString(), QStringLiteral("S"), QStringLiteral("IV1"),
                                                  LossText(QStringLiteral("300 columns; the .xls format holds 256."))}};
    office.state->failingPaths[broken] = QStringLiteral("It is not a workbook.");
    const Finished f = runCommand(office, {in.path()}, out.path(), out.filePath("r.tsv"),
                                  [](ConvertRequest& r) { r.quiet = true; });
    QCOMPARE(f.status, 2);
    // With quiet set, no progress lines, no loss text and no summary are printed; only the
    // failure's cause remains.
    QCOMPARE(f.errors, QByteArray("pelorin-downgrade: It is not a workbook.\n"));
    QCOMPARE(f.reportLines.size(), 4); // the report is whole
}

void TestCommand::officeThatCannotStart()
{
    QTemporaryDir in;
    QVERIFY(TestFiles::write(in.filePath(QStringLiteral("a.xlsx"))));
    FakeSpreadsheetFactory office;
    // The fake office fails at its "create" step with this text as the cause.
    office.failAt(QStringLiteral("create"), QStringLiteral("soffice.bin was not found."));
    const QString reportFile = in.filePath(QStringLiteral("report.tsv"));
    const Finished f = runCommand(office, {in.path()}, in.path(), reportFile);
    // A start failure gives status 69, apart from the 2 of a failed workbook.
    QCOMPARE(f.status, 69);
    QVERIFY2(f.errors.contains("LibreOffice Calc, which does the conversion, could not be started: soffice.bin was "
                               "not found."),
             f.errors.constData());
    QVERIFY(f.errors.contains("libreoffice-calc-nogui"));
    QVERIFY(!f.errors.contains("Excel"));
    // The header plus one failed row: the workbook is still reported even though no office ran.
    QCOMPARE(f.reportLines.size(), 2);
    QCOMPARE(f.reportLines[1].section('\t', 2, 2), QStringLiteral("failed"));
    QVERIFY(!QFileInfo::exists(in.filePath("a.xls")));
}

// Builds main on a QCoreApplication, giving the event loop that qWait in runCommand relies on.
QTEST_GUILESS_MAIN(TestCommand)
// A job handed over arrives as the command asked for it, every option
// kept; a job of a command of the first version, which sends no
// --losses-ok, is still taken, without it.
void TestCommand::jobRequestCrossesTheSocketWhole()
{
    // Every field is set away from its default, so a field lost in encoding shows up as a
    // mismatch.
    JobMessages::JobRequest job;
    job.request.inputs = {QStringLiteral("/in/a.xlsx"), QStringLiteral("/in/b c")};
    job.request.toFolder = QStringLiteral("/out");
    job.request.extensions = {QStringLiteral("xlsm"), QStringLiteral("xlsx")};
    job.request.reportFile = QStringLiteral("/out/report.jsonl");
    job.request.reportFormat = ReportFormat::JsonLines;
    job.request.newerOnly = true;
    job.request.quiet = true;
    job.request.lossesOk = true;
    job.request.dryRun = true;
    job.request.keepTree = true;
    job.terminal = true;
    job.columns = 132;
    // Encodes and decodes in one step; the decoded job must equal the one sent.
    const std::optional<JobMessages::JobRequest> back = JobMessages::decodeJob(JobMessages::encodeJob(job));
    QVERIFY(back);
    QCOMPARE(back->request.inputs, job.request.inputs);
    QCOMPARE(back->request.toFolder, job.request.toFolder);
    QCOMPARE(back->request.extensions, job.request.extensions);
    QCOMPARE(back->request.reportFile, job.request.reportFile);
    QVERIFY(back->request.reportFormat == ReportFormat::JsonLines);
    QVERIFY(back->request.newerOnly && back->request.quiet && back->request.lossesOk && back->terminal);
    QVERIFY(back->request.dryRun && back->request.keepTree);
    QCOMPARE(back->columns, 132);

    // The first version's frame ends before --losses-ok and the list of
    // extensions: its one extension is the first.
    QByteArray first;
    {
        QDataStream out(&first, QIODevice::WriteOnly);
        // A shorter frame built by hand: a single extension string in place of a list, and no
        // fields for losses-ok or keep-tree.
        out << quint32(0x50444a31) << job.request.inputs << job.request.toFolder << QStringLiteral("xlsm")
            << qint32(0) << job.request.reportFile << qint32(1) << true << true << true << qint32(132);
    }
    const std::optional<JobMessages::JobRequest> old = JobMessages::decodeJob(first);
    QVERIFY(old);
    // Fields missing from the shorter frame decode as false.
    QVERIFY(!old->request.lossesOk && !old->request.keepTree);
    QCOMPARE(old->request.extensions, QStringList{"xlsm"});
    QCOMPARE(old->request.inputs, job.request.inputs);
    // Cutting 3 bytes lands inside the final 4-byte qint32, and such a truncated frame is refused,
    // not padded.
    QVERIFY(!JobMessages::decodeJob(first.chopped(3))); // cut within a field: refused
}

#include "tst_command.moc"
