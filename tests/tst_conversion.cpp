// Converting one workbook and the conversion run, against the fake application.
#include "convert/ExcelChecks.h"
#include "convert/WorkbookConversion.h"
#include "FakeConverter.h"
#include "core/SettingsStore.h"
#include "FormHarness.h"
#include "gui/FileListView.h"
#include "ScriptedDialogService.h"
#include "TestFiles.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <thread>

namespace {

// QVERIFY inside a helper records the failure and returns only from the helper, so the calling
// test goes on with the file unwritten.
void writeFile(const QString& path, const QByteArray& data)
{
    QVERIFY(TestFiles::write(path, data));
}

} // namespace

// Qt Test runs each private slot as one test function, in declaration order. A slot named with a
// _data suffix supplies rows to the slot of the same name without it. The Converter cases drive
// one workbook against the fake application. The run cases load the whole form through FormHarness
// and end with runToEnd.
class TestConversion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void targetPaths_data();
    void targetPaths();
    void templatesOpenEditable();
    void convertsInOrder();
    void unreadableSourceGivesFourReports();
    void failedSaveStillQuits();
    void failureAfterWritingKeepsOldTarget();
    void readOnlyOldTargetReplaced();
    void sameFileNeverLost_data();
    void sameFileNeverLost();
    void lossesListedAfterSave();
    void runningChecks();
    void runEmptyList();
    void runMissingFolder_data();
    void runMissingFolder();
    void runDeclinedOrAccepted();
    void runThreeItemsSecondFails();
    void runGuardsDuringConversion();
    void closingMidRunEndsAtOnce();
};

void TestConversion::targetPaths_data()
{
    // Each row gives a path style, a source, which option is set, a folder and the expected
    // target. Option 1 means into the folder and 2 means beside the source; they become the first
    // and third members of the choice at the call below.
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("option"); // 1, 2 or 0 for neither
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("target");
    const int win = int(PathStyle::Windows);
    const int posix = int(PathStyle::Posix);
    // The name is cut at the last dot of the whole path, so "Q1.report.xlsx" keeps "Q1.report" and
    // only the final extension becomes ".xls".
    QTest::newRow("win folder") << win << "C:\\Data\\Q1.report.xlsx" << 1 << "D:\\Out" << "D:\\Out\\Q1.report.xls";
    QTest::newRow("win root folder") << win << "C:\\Data\\Q1.report.xlsx" << 1 << "D:\\" << "D:\\Q1.report.xls";
    QTest::newRow("win beside") << win << "C:\\Data\\Q1.report.xlsx" << 2 << "" << "C:\\Data\\Q1.report.xls";
    // The last dot here lies in the folder "my.dir", so the cut leaves "C:\my". With neither
    // option that stem takes ".xls" where it stands, and beside it becomes "my.xls" in the
    // source's own folder.
    QTest::newRow("win dot in folder, neither") << win << "C:\\my.dir\\book" << 0 << "" << "C:\\my.xls";
    QTest::newRow("win dot in folder, beside") << win << "C:\\my.dir\\book" << 2 << "" << "C:\\my.dir\\my.xls";
    // With no dot anywhere, the expected name is just "xls" joined to the folder.
    QTest::newRow("win no dot") << win << "C:\\Data\\book" << 1 << "D:\\Out" << "D:\\Out\\xls";
    QTest::newRow("win network beside") << win << "\\\\server\\share\\a.xlsm" << 2 << ""
                                        << "\\\\server\\share\\a.xls";
    QTest::newRow("posix folder") << posix << "/data/Q1.report.xlsx" << 1 << "/out" << "/out/Q1.report.xls";
    // A trailing separator on the folder is not doubled in the result.
    QTest::newRow("posix folder with separator") << posix << "/data/Q1.report.xlsx" << 1 << "/out/"
                                                 << "/out/Q1.report.xls";
    QTest::newRow("posix root folder") << posix << "/data/Q1.report.xlsx" << 1 << "/" << "/Q1.report.xls";
    QTest::newRow("posix beside") << posix << "/data/Q1.report.xlsx" << 2 << "" << "/data/Q1.report.xls";
    QTest::newRow("posix dot in folder") << posix << "/my.dir/book" << 2 << "" << "/my.dir/my.xls";
    QTest::newRow("posix no dot") << posix << "/data/book" << 2 << "" << "/data/xls";
    // The doubled leading separator of the source collapses to one in the target.
    QTest::newRow("posix doubled separator beside") << posix << "//data/a.xlsx" << 2 << "" << "/data/a.xls";
    // Neither option is set, so the folder text is ignored and the target stays beside the source.
    QTest::newRow("posix neither") << posix << "/data/a.xlsx" << 0 << "/out" << "/data/a.xls";
}

void TestConversion::targetPaths()
{
    QFETCH(int, style);
    QFETCH(QString, source);
    QFETCH(int, option);
    QFETCH(QString, folder);
    QFETCH(QString, target);
    // The choice braces hold the folder flag, the folder text and the beside flag, the same shape
    // that the Converter cases set in c.choice.
    QCOMPARE(TargetPathFor(source, {option == 1, folder, option == 2}, PathStyle(style)), target);
}

void TestConversion::templatesOpenEditable()
{
    Converter c;
    QTemporaryDir dir;
    c.choice = {true, dir.path(), false};
    // Only the lower-case ".xlt" is expected to open editable; the upper-case name opens plainly,
    // so this expectation makes the extension test case-sensitive.
    c(QStringLiteral("/in/t.xlt"));
    c(QStringLiteral("/in/T.XLT"));
    const QStringList calls = c.app.calls();
    QVERIFY(calls.contains(QStringLiteral("open editable /in/t.xlt")));
    QVERIFY(calls.contains(QStringLiteral("open /in/T.XLT")));
}

void TestConversion::convertsInOrder()
{
    Converter c;
    QTemporaryDir dir;
    c.choice = {true, dir.path(), false};
    c(QStringLiteral("/in/Book.xlsx"));
    const QString target = dir.path() + QStringLiteral("/Book.xls");
    const QStringList calls = c.app.calls();
    // Exactly six calls: the three checked below, one save, then quit and release, with nothing in
    // between.
    QCOMPARE(calls.size(), 6);
    QCOMPARE(calls.mid(0, 3), QStringList({"create", "open /in/Book.xlsx", "alerts off"}));
    // Saved under a short temporary name beside the target, then put in place.
    QVERIFY2(calls.at(3).startsWith(QStringLiteral("save %1/.pelorin-").arg(dir.path())), qPrintable(calls.at(3)));
    // The saved name must end in ".xls" followed by the format argument that the fake records
    // after it.
    QVERIFY(calls.at(3).endsWith(QStringLiteral(".xls -4143")));
    QCOMPARE(calls.mid(4), QStringList({"quit", "release"}));
    // The fake writes "converted" at the temporary name, and reading it at the final target shows
    // the move into place happened.
    QCOMPARE(TestFiles::read(target), QByteArray("converted"));
    QVERIFY(c.dialogs.shown.empty());
}

void TestConversion::unreadableSourceGivesFourReports()
{
    Converter c;
    QTemporaryDir dir;
    c.choice = {true, dir.path(), false};
    writeFile(dir.filePath(QStringLiteral("Bad.xls")), "old output");
    // An entry in failingPaths makes the fake's open of that source fail with the given text.
    c.app.state->failingPaths[QStringLiteral("/in/Bad.xlsx")] = QStringLiteral("cannot read it");
    c(QStringLiteral("/in/Bad.xlsx"));
    const QStringList reports = c.dialogs.errorReports();
    // The one failed open yields four error reports. Each report ends with "@" and a code, and
    // only the first carries the fake's own message.
    QCOMPARE(reports.size(), 4);
    QCOMPARE(reports.at(0), QStringLiteral("cannot read it@100"));
    QVERIFY(reports.at(1).endsWith(QStringLiteral("@124")));
    QVERIFY(reports.at(2).endsWith(QStringLiteral("@126")));
    QVERIFY(reports.at(3).endsWith(QStringLiteral("@128")));
    QVERIFY(c.dialogs.shown.front().text.contains(QStringLiteral("in Tovanel2021/08/31.Excel1.DoItByFile at line 100")));
    // The old output stays as it was: nothing replaces it.
    QCOMPARE(TestFiles::read(dir.filePath(QStringLiteral("Bad.xls"))), QByteArray("old output"));
    // Listing with Hidden as well as the other entries finds no dot-named temporary file beside
    // the old output.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Bad.xls"});
    // No "alerts off", save or quit follows the failed open, but release still does.
    QCOMPARE(c.app.calls(), QStringList({"create", "open /in/Bad.xlsx", "release"}));
}

void TestConversion::failedSaveStillQuits()
{
    Converter c;
    QTemporaryDir dir;
    c.choice = {true, dir.path(), false};
    // failAt makes the named call fail with that text. Quit and release are still expected to be
    // the last two calls.
    c.app.failAt(QStringLiteral("save"), QStringLiteral("disk full"));
    c(QStringLiteral("/in/Book.xlsx"));
    QCOMPARE(c.dialogs.errorReports(), QStringList{"disk full@126"});
    const QStringList calls = c.app.calls();
    QCOMPARE(calls.mid(calls.size() - 2), QStringList({"quit", "release"}));
}

// A save that wrote its file and then failed (the written file could not
// be read back, say): the workbook fails at the save, its old target stays
// as it was, and nothing written is left beside it.
void TestConversion::failureAfterWritingKeepsOldTarget()
{
    Converter c;
    QTemporaryDir dir;
    c.choice = {true, dir.path(), false};
    writeFile(dir.filePath(QStringLiteral("Book.xls")), "the old target");
    // failuresOnceWritten lets the save write its file and then fail, so the written temporary
    // file must be removed and the old target left as it was.
    c.app.state->failuresOnceWritten[QStringLiteral("/in/Book.xlsx")] = QStringLiteral("cannot be read back");
    c(QStringLiteral("/in/Book.xlsx"));
    // The user is told of the target, not of our temporary name.
    QCOMPARE(c.dialogs.errorReports(),
             QStringList{QStringLiteral("\"%1\" cannot be read back@126").arg(dir.filePath(QStringLiteral("Book.xls")))});
    QCOMPARE(TestFiles::read(dir.filePath(QStringLiteral("Book.xls"))), QByteArray("the old target"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Book.xls"});
}

void TestConversion::readOnlyOldTargetReplaced()
{
    Converter c;
    QTemporaryDir dir;
    // This is the beside option with no folder text, so the target lands in the same folder as the
    // source.
    c.choice = {false, QString(), true};
    const QString source = dir.filePath(QStringLiteral("Book.xlsx"));
    const QString target = dir.filePath(QStringLiteral("Book.xls"));
    writeFile(source, "source");
    writeFile(target, "old");
    // The old target is made read-only, yet it is still expected to be replaced without any
    // dialog.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    c(source);
    QVERIFY(c.dialogs.shown.empty());
    QCOMPARE(TestFiles::read(target), QByteArray("converted"));
    // The source sits beside the target and must come through unchanged.
    QCOMPARE(TestFiles::read(source), QByteArray("source"));
}

// An .xls whose result takes its own name, beside it or through a folder
// link that names the same file: the office's copy would replace the
// user's workbook, with whatever the office cannot carry. It fails with
// words before anything is opened or written, whether its save would have
// gone through or not.
void TestConversion::sameFileNeverLost_data()
{
    QTest::addColumn<bool>("saveFails");
    QTest::newRow("the save would fail") << true;
    QTest::newRow("the save would succeed") << false;
}

void TestConversion::sameFileNeverLost()
{
    QFETCH(bool, saveFails);
    Converter c;
    QTemporaryDir dir;
    // An .xls converted beside itself gets its own path as the target.
    const QString source = dir.filePath(QStringLiteral("Old.xls"));
    writeFile(source, "the user's only copy");
    const auto perms = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // The source is made read-only to check that neither refusal changes its permissions.
    QFile::setPermissions(source, perms);
    if (saveFails)
        c.app.failAt(QStringLiteral("save"), QStringLiteral("the save broke"));
    c.choice = {false, QString(), true};
    c(source);
    // The symbolic link is made only after the first run, and it names the same folder under
    // another path. The second run reaches the same file through it.
    QVERIFY(QFile::link(dir.path(), dir.filePath(QStringLiteral("link"))));
    c.choice = {true, dir.filePath(QStringLiteral("link")), false};
    c(source);
    const QString refused = QStringLiteral("\"%1\" was not converted: its converted copy would replace the workbook "
                                           "itself. Convert it into another folder.@126")
                                .arg(source);
    // Both runs, direct and through the link, give the same refusal naming the source path. This
    // holds for both rows, so a save that would fail changes nothing.
    QCOMPARE(c.dialogs.errorReports(), QStringList({refused, refused}));
    // Neither refusal reaches the application: not even "create" is called.
    QVERIFY(c.app.calls().isEmpty());
    QCOMPARE(TestFiles::read(source), QByteArray("the user's only copy"));
    // The mask drops the 0x0f00 bits, which Qt fills from the running user's own access rather
    // than from the file's owner, group and other bits.
    QCOMPARE(QFile::permissions(source) & 0xf0ff, perms);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             QStringList({"Old.xls", "link"})); // no temporary copy left behind
}

// What did not fit is no failure: listed in one window once the file is in
// place, with no report box; nothing is listed for a file never written.
void TestConversion::lossesListedAfterSave()
{
    // The same losses are set up twice: once with a free target, once with a target that cannot be
    // replaced.
    for (const bool targetBlocked : {false, true}) {
        Converter c;
        QTemporaryDir dir;
        c.choice = {true, dir.path(), false};
        const QString source = QStringLiteral("/in/Tall.xlsx");
        const QString target = dir.filePath(QStringLiteral("Tall.xls"));
        if (targetBlocked) // a folder in the target's place, not empty: nothing replaces it
            QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
        // saveLosses gives the fake's save a list of entries to report. In each, the sheet "Data",
        // the cell and the text are shown in the list window; the first member is left empty.
        c.app.state->saveLosses[source] = {{QString(), QStringLiteral("Data"), QStringLiteral("A65537"),
                                            LossText(QStringLiteral("70000 rows; the .xls format holds 65,536."))}};
        c(source);
        // Quit is still called when the target is blocked, because the save itself succeeded and
        // only putting the file in place failed.
        QVERIFY(c.app.calls().contains(QStringLiteral("quit")));
        const QStringList lists = c.dialogs.textsOf(QStringLiteral("list"));
        if (targetBlocked) {
            QVERIFY(lists.isEmpty());
            QCOMPARE(c.dialogs.errorReports().size(), 1);
            QVERIFY(c.dialogs.errorReports().front().endsWith(QStringLiteral("@126")));
            continue;
        }
        QVERIFY(c.dialogs.errorReports().isEmpty());
        QCOMPARE(lists.size(), 1);
        // The list window starts with the source path, and each loss follows on its own line,
        // indented by four spaces with the sheet name quoted.
        QCOMPARE(c.dialogs.shown.back().lines,
                 QStringList({"/in/Tall.xlsx", "    sheet \"Data\", A65537: 70000 rows; the .xls format holds 65,536."}));
        QCOMPARE(TestFiles::read(target), QByteArray("converted"));
    }
}

void TestConversion::runningChecks()
{
    ScriptedDialogService dialogs;
    FakeSpreadsheetFactory app;
    // With no runningName set the fake has nothing to attach to, so the check fails and
    // CancelForOpenExcel returns false without asking.
    QVERIFY(!IsExcelRunning(app)); // nothing runs: attaching fails
    QVERIFY(!CancelForOpenExcel(app, dialogs));
    app.state->runningName = QStringLiteral("LibreOffice");
    QVERIFY(!IsExcelRunning(app));
    // The name is compared case-sensitively: only the exact mixed-case spelling counts as running.
    app.state->runningName = QStringLiteral("microsoft excel");
    QVERIFY(!IsExcelRunning(app));
    app.state->runningName = QStringLiteral("Microsoft Excel");
    // Even with the right name, a failing "name" call makes the check report not running.
    app.failAt(QStringLiteral("name"));
    QVERIFY(!IsExcelRunning(app));
    app.state->failures.clear();
    QVERIFY(IsExcelRunning(app));
    // No question was shown by the call at the start, when nothing was running.
    QVERIFY(dialogs.shown.empty());
    // The scripted answers are used in order: Yes for the first question, No for the second.
    dialogs.questionAnswers = {true, false};
    QVERIFY(!CancelForOpenExcel(app, dialogs)); // Yes: go on
    QVERIFY(CancelForOpenExcel(app, dialogs));  // No: do not start
    QCOMPARE(dialogs.textsOf(QStringLiteral("question")).front(),
             QStringLiteral("Excel may be open. It is recommended that you close Excel first.\r"
                            "Use Ctrl+Alt+Del > Task Manager > EXCEL.EXE if necessary.\r\n\r\n"
                            "Would you like to proceed anyway?"));
    QCOMPARE(dialogs.shown.front().title, QString()); // no application title set here
}

void TestConversion::runEmptyList()
{
    FormHarness h;
    Form1& f = h.load();
    // The bar is zeroed before the run, to see that an empty list leaves its maximum at 100.
    f.ProgressBar1->setValue(0);
    QVERIFY(runToEnd(f));
    QCOMPARE(h.dialogs.messages(), QStringList{"No files added."});
    QCOMPARE(h.dialogs.shown.back().title, QStringLiteral("Pelorin Workbook Downgrade"));
    QCOMPARE(f.ProgressBar1->maximum(), 100);
    QVERIFY(!f.converting());
    QCOMPARE(h.spreadsheet.calls(), QStringList({"create", "release"})); // the start-up check only
}

void TestConversion::runMissingFolder_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("runs");
    // With the folder option, a missing folder and an empty text are both refused before any
    // workbook is created. The beside option ignores the folder text and converts.
    QTest::newRow("folder option, missing folder") << false << "/no/such/folder/" << false;
    QTest::newRow("folder option, empty text") << false << "" << false;
    QTest::newRow("beside option, invalid folder") << true << "/no/such/folder/" << true;
    QTest::newRow("beside option, empty text") << true << "" << true;
}

void TestConversion::runMissingFolder()
{
    QFETCH(bool, beside);
    QFETCH(QString, folder);
    QFETCH(bool, runs);
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("a.xlsx"));
    writeFile(source, "x");
    f.fileList().AddFileToList(source);
    (beside ? f.Option2 : f.Option1)->click();
    f.Text1->setText(folder);
    QVERIFY(runToEnd(f));
    if (runs) {
        QCOMPARE(h.dialogs.messages(), QStringList{"Done."});
        QCOMPARE(TestFiles::read(dir.filePath(QStringLiteral("a.xls"))), QByteArray("converted"));
    } else {
        QCOMPARE(h.dialogs.messages(), QStringList{"Folder does not exist. Please select another folder."});
        // The single "create" is the check made when the form loads, so no workbook was started.
        QCOMPARE(h.spreadsheet.calls().count(QStringLiteral("create")), 1);
    }
    QVERIFY(!f.converting());
}

void TestConversion::runDeclinedOrAccepted()
{
    for (const bool yes : {false, true}) {
        FormHarness h;
        Form1& f = h.load();
        QTemporaryDir out;
        f.Text1->setText(out.path());
        f.fileList().AddFileToList(QStringLiteral("/in/a.xlsx"));
        h.spreadsheet.state->runningName = QStringLiteral("Microsoft Excel");
        h.dialogs.questionAnswers = {yes};
        // The bar is set to a known state, so that declining is seen to leave it and the mouse
        // pointer as they were.
        f.ProgressBar1->setMaximum(100);
        f.ProgressBar1->setValue(0);
        QVERIFY(runToEnd(f));
        // The question shown on the run must be the text that ProceedAnywayQuestion returns.
        QCOMPARE(h.dialogs.textsOf(QStringLiteral("question")), QStringList{ProceedAnywayQuestion()});
        if (yes) {
            QCOMPARE(h.dialogs.messages(), QStringList{"Done."});
            QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("a.xls"))));
        } else {
            QVERIFY(h.dialogs.messages().isEmpty());
            QCOMPARE(f.ProgressBar1->maximum(), 100);
            QCOMPARE(f.mousePointer(), 0);
            // Declining stops the run before any workbook is created: the only "create" comes from
            // the check at load.
            QCOMPARE(h.spreadsheet.calls().count(QStringLiteral("create")), 1);
        }
        QVERIFY(!f.converting());
    }
}

void TestConversion::runThreeItemsSecondFails()
{
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir out;
    f.Text1->setText(out.path());
    f.fileList().AddFileToList(QStringLiteral("/in/one.xlsx"));
    f.fileList().AddFileToList(QStringLiteral("/in/two.xlsx"));
    f.fileList().AddFileToList(QStringLiteral("/in/three.xlsx"));
    // The second of three workbooks fails at open, and the run must carry on to the third.
    h.spreadsheet.state->failingPaths[QStringLiteral("/in/two.xlsx")] = QStringLiteral("damaged");
    QList<int> values;
    // Every value the bar takes is recorded, including the reset to 0 once the run ends.
    connect(f.ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) { values << v; });
    int pointerAtDone = -1;
    QString barAtFailure;
    // onShow sees each dialog as it appears. It keeps the mouse pointer at "Done." and the bar
    // text at the first other dialog, which is the second workbook's first failure report.
    h.dialogs.onShow = [&](const ScriptedDialogService::Shown& s) {
        if (s.text == QLatin1String("Done."))
            pointerAtDone = f.mousePointer();
        else if (barAtFailure.isEmpty())
            barAtFailure = f.ProgressBar1->text();
    };
    QVERIFY(runToEnd(f));
    QCOMPARE(f.ProgressBar1->maximum(), 3);
    // The maximum is the item count, 3. The value rises after each workbook, failed or not, and
    // goes back to 0 at the end.
    QCOMPARE(values, QList<int>({1, 2, 3, 0}));
    // During the run the bar counts the workbooks; after it, it rests.
    QCOMPARE(barAtFailure, QStringLiteral("1 of 3"));
    QCOMPARE(f.ProgressBar1->text(), QStringLiteral("Progress Bar"));
    // The last word says how it went.
    QCOMPARE(h.dialogs.shown.back().detail, QStringLiteral("2 converted, 0 with losses, 1 failed."));
    const QStringList reports = h.reports();
    // Only the failed open gives reports, and there are four of them, as in the single-workbook
    // case.
    QCOMPARE(reports.size(), 4);
    QCOMPARE(reports.front(), QStringLiteral("damaged@100"));
    QCOMPARE(h.dialogs.shown.back().text, QStringLiteral("Done."));
    QCOMPARE(pointerAtDone, 0);
    QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("one.xls"))));
    QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("two.xls"))));
    QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("three.xls"))));
    QVERIFY(!f.converting());
}

void TestConversion::runGuardsDuringConversion()
{
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir out;
    f.Text1->setText(out.path());
    QTemporaryDir in;
    for (const char* name : {"a.xlsx", "b.xlsx"}) {
        writeFile(in.filePath(QLatin1String(name)), "x");
        f.fileList().AddFileToList(in.filePath(QLatin1String(name)));
    }
    bool checked = false;
    int pointerSeen = -1;
    QStringList orderSeen;
    // This runs while the first workbook is being opened. Starting, removing and clearing are
    // refused, a late add is kept, and the option change takes effect for items not yet sent.
    auto whileFirstOpens = [&] {
        checked = true;
        pointerSeen = f.mousePointer();
        QTest::mouseClick(f.PushButton2, Qt::LeftButton);       // a second run is refused
        f.ListView1->setCurrentItem(f.ListView1->topLevelItem(0));
        QTest::keyClick(f.ListView1, Qt::Key_Delete);            // removal is refused
        QTest::mouseClick(f.PushButton8, Qt::LeftButton);        // clearing is refused
        f.fileList().AddFileToList(in.filePath(QStringLiteral("late.xlsx"))); // waits for the next run
        f.Option2->click();                                       // applies to items not yet sent
        // Positions 1 and 2 must still read a then b after the late add, so the queued order is
        // not disturbed.
        orderSeen = QStringList{f.fileList().itemText(1), f.fileList().itemText(2)};
    };
    // The first open takes a while; the window handles the queued work meanwhile.
    int opens = 0;
    h.spreadsheet.state->onCall = [&](const QString& call) {
        // Only the first open is slowed; later opens, and every other call, return at once.
        if (!call.startsWith(QLatin1String("open")) || ++opens != 1)
            return;
        // The check is queued to the form's event loop rather than called here. It then runs when
        // that loop next handles events, while this open call is held for 200 ms.
        QMetaObject::invokeMethod(&f, whileFirstOpens, Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    QVERIFY(runToEnd(f));
    QVERIFY(checked);
    // The pointer value seen during the run, compared here with the 0 seen after it at "Done." in
    // the three-item case.
    QCOMPARE(pointerSeen, 11);
    QCOMPARE(orderSeen, QStringList({in.filePath(QStringLiteral("a.xlsx")), in.filePath(QStringLiteral("b.xlsx"))}));
    QCOMPARE(h.dialogs.messages(), QStringList{"Done."});
    // The late item stays in the list, three entries in all, but it is not converted in this run.
    QCOMPARE(f.fileList().count(), 3);
    // One "create" for the check at load plus one for each of a and b; none is made for the late
    // item.
    QCOMPARE(h.spreadsheet.calls().count(QStringLiteral("create")), 1 + 2);
    QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("a.xls"))));
    // Option2 was clicked before b was sent, so b lands beside its source while a went to the
    // folder.
    QVERIFY(QFileInfo::exists(in.filePath(QStringLiteral("b.xls")))); // option read when b was sent
    QVERIFY(!QFileInfo::exists(in.filePath(QStringLiteral("late.xls"))));
}

void TestConversion::closingMidRunEndsAtOnce()
{
    FormHarness h;
    Form1& f = h.load();
    f.show();
    QTemporaryDir out;
    f.Text1->setText(out.path());
    for (int i = 0; i < 5; ++i)
        f.fileList().AddFileToList(QStringLiteral("/in/%1.xlsx").arg(i));
    // Every open is slowed to 100 ms, so the close at 30 ms falls during the first workbook.
    h.spreadsheet.state->onCall = [](const QString& call) {
        if (call.startsWith(QLatin1String("open")))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    // The close is set before the click, so it fires from the event loop while the run started by
    // the click is under way.
    QTimer::singleShot(30, &f, [&] { f.close(); });
    QTest::mouseClick(f.PushButton2, Qt::LeftButton);
    // QTRY_COMPARE keeps handling events until the harness counts one end of the run, or it times
    // out.
    QTRY_COMPARE(h.endCalls, 1);
    QTest::qWait(300); // what was under way comes back, and is not taken
    // At most the first workbook was created before the close; no later one starts after it.
    QVERIFY(h.spreadsheet.calls().count(QStringLiteral("create")) <= 1 + 1); // no workbook after the close
    QVERIFY(h.dialogs.messages().isEmpty()); // no "Done.", nothing after the close
}

QTEST_MAIN(TestConversion)
#include "tst_conversion.moc"
