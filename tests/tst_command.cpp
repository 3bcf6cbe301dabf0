// Conversion without a window (--convert): its command line, the workbooks
// it finds, and how it tells results and exit statuses, on a fake office.
#include "command/CommandDialogs.h"
#include "command/CommandWorkbooks.h"
#include "command/ConvertCommand.h"
#include "command/ProgressLines.h"
#include "core/CommandLine.h"
#include "FakeSpreadsheetApp.h"
#include "TestFiles.h"

#include <QtTest>
#include <unistd.h>

namespace {

struct Finished {
    int status = -1;
    QByteArray errors;
    QStringList reportLines;
};

// Runs a command over `inputs` with the fake office; results go into `out`.
Finished runCommand(FakeSpreadsheetFactory& office, const QStringList& inputs, const QString& out,
                    const QString& reportFile)
{
    Finished f;
    ProgressLines progress([&f](const QByteArray& text) { f.errors += text; }, false);
    ConvertRequest request;
    request.inputs = inputs;
    request.toFolder = out;
    request.extension = QStringLiteral("xlsx");
    request.reportFile = reportFile;
    ConvertCommand command(request, office, progress);
    QObject::connect(&command, &ConvertCommand::finished, [&f](int s) { f.status = s; });
    command.start();
    QElapsedTimer waited;
    waited.start();
    while (f.status < 0 && waited.elapsed() < 30000)
        QTest::qWait(5);
    const QString report = QString::fromUtf8(TestFiles::read(reportFile));
    f.reportLines = report.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return f;
}

} // namespace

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
};

void TestCommand::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    const QString tmp = QDir::tempPath();
    QTest::newRow("unknown option") << QStringList{"--convert", "--fast", "a.xlsx"} << "Unknown option";
    QTest::newRow("nothing to convert") << QStringList{"--convert"} << "needs workbooks";
    QTest::newRow("to and beside") << QStringList{"--convert", "--to", tmp, "--beside", "a.xlsx"} << "exclude";
    QTest::newRow("no such folder") << QStringList{"--convert", "--to", "/no/such/folder", "a.xlsx"}
                                    << "Folder does not exist";
    QTest::newRow("no offices") << QStringList{"--convert", "--offices", "0", "a.xlsx"} << "1 to 16";
    QTest::newRow("offices not a number") << QStringList{"--convert", "--offices", "two", "a.xlsx"} << "1 to 16";
    QTest::newRow("too many offices") << QStringList{"--convert", "--offices", "17", "a.xlsx"} << "1 to 16";
    QTest::newRow("empty extension") << QStringList{"--convert", "--extension", "", "a.xlsx"} << "--extension";
    QTest::newRow("report without convert") << QStringList{"--report", "r.tsv", "a.xlsx"} << "goes with --convert";
}

void TestCommand::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    arguments.prepend(QStringLiteral("pelorin-downgrade"));
    // What the command line says goes to the error output; catch it.
    QTemporaryFile capture;
    QVERIFY(capture.open());
    fflush(stderr);
    const int saved = dup(2);
    dup2(capture.handle(), 2);
    CommandLine line;
    const bool accepted = line.parse(arguments) && line.convertRequest().has_value();
    fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    QVERIFY(!accepted);
    const QByteArray text = TestFiles::read(capture.fileName());
    QVERIFY2(text.contains(said.toUtf8()), text.constData());
    QVERIFY(text.contains("Usage: pelorin-downgrade")); // with the help after it
}

void TestCommand::optionsOfARequest()
{
    QTemporaryDir out;
    CommandLine line;
    QVERIFY(line.parse({"pelorin-downgrade", "--convert", "--to", out.path(), "--extension", "*", "--offices", "3",
                        "--report", "r.tsv", "a.xlsx", "/abs/b"}));
    const std::optional<ConvertRequest> request = line.convertRequest();
    QVERIFY(request.has_value());
    QCOMPARE(request->inputs, QStringList({QDir::current().absoluteFilePath("a.xlsx"), "/abs/b"}));
    QCOMPARE(request->toFolder, out.path());
    QCOMPARE(request->extension, QStringLiteral("*"));
    QCOMPARE(request->offices, 3);
    QCOMPARE(request->reportFile, QDir::current().absoluteFilePath("r.tsv"));
    CommandLine beside;
    QVERIFY(beside.parse({"pelorin-downgrade", "--convert", "--beside", "a.xlsx"}));
    QCOMPARE(beside.convertRequest()->toFolder, QString()); // beside each source
    QCOMPARE(beside.convertRequest()->extension, QStringLiteral("xlsx"));
    const char* argv[] = {"pelorin-downgrade", "--", "--convert"};
    QVERIFY(!CommandLine::wantsConvert(3, argv)); // a file named --convert
}

void TestCommand::foldersWalkedAsAddAllAndEachFileOnce()
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("Data"));
    for (const char* name : {"Data/b.xlsx", "Data/a.xlsx", "Data/notes.txt", "Data/~$a.xlsx", "Data/.hidden.xlsx",
                             "Data/B/b1.xlsx", "Data/A/a1.xlsx", "Data/A/A1/deep.xlsx", "Other/o.XLSX"})
        QVERIFY(TestFiles::write(tmp.filePath(QString::fromUtf8(name))));
    QVERIFY(QFile::link(tmp.filePath(QStringLiteral("Data/a.xlsx")), tmp.filePath(QStringLiteral("link.xlsx"))));
    CommandDialogs dialogs([](const QString&, bool) {});
    const CommandWorkbooks found = CollectWorkbooks(
        {tmp.filePath("Data/A/a1.xlsx"), root, tmp.filePath("link.xlsx"), root + "/", tmp.filePath("Other"),
         tmp.filePath("missing.xlsx"), tmp.filePath("missing.xlsx")},
        QStringLiteral("xlsx"), dialogs);
    // A file as given first; then the tree breadth-first, each folder's
    // files in name order; a file met again (also through a link) keeps
    // its first place; a missing file is kept for its failure to tell.
    QCOMPARE(found.paths, QStringList({tmp.filePath("Data/A/a1.xlsx"), root + "/a.xlsx", root + "/b.xlsx",
                                       root + "/B/b1.xlsx", root + "/A/A1/deep.xlsx", tmp.filePath("Other/o.XLSX"),
                                       tmp.filePath("missing.xlsx")}));
    QVERIFY(found.unaddable.isEmpty());
    const CommandWorkbooks all = CollectWorkbooks({root}, QStringLiteral("*"), dialogs);
    QVERIFY(all.paths.contains(root + "/notes.txt"));
    QVERIFY(!all.paths.contains(root + "/~$a.xlsx"));
}

void TestCommand::resultsAndExitStatus_data()
{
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
                                                      QStringLiteral("300 columns; the .xls format holds 256.")}};
    if (damaged)
        office.state->failingPaths[broken] = QStringLiteral("LibreOffice could not open it: it is not a workbook.");
    const QString reportFile = out.filePath(QStringLiteral("report.tsv"));
    const Finished f = runCommand(office, {in.path()}, out.path(), reportFile);
    QCOMPARE(f.status, status);
    auto expected = [&](const QString& source, const QString& result) {
        return source + QLatin1Char('\t') + out.filePath(QFileInfo(source).completeBaseName() + ".xls")
            + QLatin1Char('\t') + result + QLatin1Char('\t');
    };
    QCOMPARE(f.reportLines.size(), 3);
    QVERIFY(f.reportLines[0].startsWith(expected(broken, damaged ? "failed" : "converted")));
    QVERIFY(f.reportLines[1].startsWith(expected(good, "converted")));
    QVERIFY(f.reportLines[2].startsWith(expected(wide, lossy ? "lossy" : "converted")));
    QVERIFY(f.errors.contains("[1/3] " + QByteArray(damaged ? "failed" : "converted") + ": " + broken.toUtf8() + "\n"));
    QVERIFY(f.errors.contains("[3/3] " + QByteArray(lossy ? "lossy" : "converted") + ": " + wide.toUtf8() + "\n"));
    QCOMPARE(f.reportLines[0].contains("it is not a workbook"), damaged);
    QCOMPARE(f.errors.contains("pelorin-downgrade: LibreOffice could not open it: it is not a workbook.\n"), damaged);
    QCOMPARE(f.reportLines[2].endsWith(wide + ", sheet \"S\", IV1: 300 columns; the .xls format holds 256."), lossy);
    QCOMPARE(f.errors.contains("300 columns; the .xls format holds 256.\n"), lossy);
    QVERIFY(f.errors.endsWith(QStringLiteral("3 workbook(s): %1 converted, %2 with losses, %3 failed.\n")
                                  .arg(3 - int(lossy) - int(damaged))
                                  .arg(int(lossy))
                                  .arg(int(damaged))
                                  .toUtf8()));
    QCOMPARE(QFileInfo::exists(out.filePath("broken.xls")), !damaged);
    QVERIFY(!f.errors.contains("Done."));
}

void TestCommand::reportThatCannotBeWrittenFails()
{
    QTemporaryDir in;
    QVERIFY(TestFiles::write(in.filePath(QStringLiteral("good.xlsx"))));
    FakeSpreadsheetFactory office;
    const Finished f = runCommand(office, {in.path()}, in.path(), in.filePath(QStringLiteral("no/such/folder/r.tsv")));
    QCOMPARE(f.status, 2);
    QVERIFY2(f.errors.contains("could not be written"), f.errors.constData());
}

void TestCommand::errorReportsInTheirOwnWords()
{
    QStringList told;
    CommandDialogs dialogs([&](const QString& text, bool report) {
        told << (report ? QStringLiteral("report: ") : QStringLiteral("message: ")) + text;
    });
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
    ProgressLines progress([&text](const QByteArray& t) { text += t; }, true);
    progress.setTotal(4);
    progress.workbookDone(1, QStringLiteral("/d/one.xlsx"), QStringLiteral("converted"));
    progress.line(QStringLiteral("a failure"));
    progress.workbookDone(2, QStringLiteral("/d/two.xlsx"), QStringLiteral("failed"));
    progress.finish();
    progress.line(QStringLiteral("summary"));
    const QByteArray bar1 = "\r[" + QByteArray(7, '#') + QByteArray(23, '.') + "] 1/4 one.xlsx\x1b[K";
    const QByteArray bar2 = "\r[" + QByteArray(15, '#') + QByteArray(15, '.') + "] 2/4 two.xlsx\x1b[K";
    QCOMPARE(text, bar1 + "\r\x1b[K" + "a failure\n" + bar1 + bar2 + "\n" + "summary\n");
}

QTEST_GUILESS_MAIN(TestCommand)
#include "tst_command.moc"
