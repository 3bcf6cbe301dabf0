// The conversion run with several workbooks under way at once: results,
// reports and progress in list order, items that share a file, the list's
// lock, closing mid-run, and targets that survive a failure. With the fake
// spreadsheet application, told to be slow, to fail, or to work in parallel.
#include "convert/ConversionRun.h"
#include "core/ContentLoss.h"
#include "FormHarness.h"
#include "gui/FileListView.h"
#include "gui/LineListDialog.h"
#include "ListGestures.h"
#include "TestFiles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

namespace {

QStringList inOrder(const QStringList& calls, const QString& prefix)
{
    QStringList out;
    for (const QString& c : calls)
        if (c.startsWith(prefix))
            out << c.mid(prefix.size());
    return out;
}

// Every box shown, with its title, as one text each.
QStringList everythingShown(const ScriptedDialogService& dialogs)
{
    QStringList out;
    for (const auto& s : dialogs.shown)
        out << s.title + QLatin1Char('|') + s.text;
    return out;
}

} // namespace

class TestRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resultsInListOrderWhenLaterOnesFinishFirst();
    void failingMiddleItemReportsAsOneAfterTheOther();
    void itemsSharingATargetConvertInListOrder();
    void laterItemWaitsWhileEarlierOneReports();
    void escapeStopsAfterTheWorkbooksAtWork();
    void listLockedForTheWholeRun();
    void closingMidRunRemovesWhatWasBeingWritten();
    void existingTargetSurvivesFailure_data();
    void existingTargetSurvivesFailure();
    void emptyItemTextIsNeverConverted();
    void endToldAndFolderOffered_data();
    void endToldAndFolderOffered();
    void lossesListedOnceBeforeDone();
    void lossListCopiedAndSaved();
    void lossListFitsTheScreen();
};

void TestRun::resultsInListOrderWhenLaterOnesFinishFirst()
{
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir out;
    f.Text1->setText(out.path());
    h.spreadsheet.state->capacity = 3;
    const QStringList sources{"/in/1.xlsx", "/in/2.xlsx", "/in/3.xlsx"};
    const int delays[] = {400, 200, 1};
    for (int i = 0; i < 3; ++i) {
        f.fileList().AddFileToList(sources.at(i));
        h.spreadsheet.state->openDelays[sources.at(i)] = delays[i];
        h.spreadsheet.state->saveLosses[sources.at(i)] = {{QString(), QStringLiteral("S"), QStringLiteral("A1"),
                                                          LossText(QStringLiteral("Some text was cut."))}};
    }
    QList<int> values;
    connect(f.ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) { values << v; });
    QVERIFY(runToEnd(f));
    // The offices finished the last one first...
    QCOMPARE(inOrder(h.spreadsheet.calls(), QStringLiteral("opened ")), QStringList({"/in/3.xlsx", "/in/2.xlsx", "/in/1.xlsx"}));
    // The run told the application its work, for more processes to start.
    QVERIFY(!h.spreadsheet.state->workLeft.isEmpty());
    QCOMPARE(h.spreadsheet.state->workLeft.first(), 3);
    // ... and the window took them one after the other.
    QCOMPARE(values, QList<int>({1, 2, 3, 0}));
    QVERIFY(h.reports().isEmpty());
    QCOMPARE(h.dialogs.textsOf(QStringLiteral("list")).size(), 1);
    QCOMPARE(h.dialogs.shown.front().lines,
             QStringList({"/in/1.xlsx", "    sheet \"S\", A1: Some text was cut.", "/in/2.xlsx",
                          "    sheet \"S\", A1: Some text was cut.", "/in/3.xlsx", "    sheet \"S\", A1: Some text was cut."}));
    QCOMPARE(h.dialogs.messages().back(), QStringLiteral("Done."));
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"1.xls", "2.xls", "3.xls"}));
}

// Whatever the number of offices, the user sees exactly what a run of one
// workbook after the other shows.
void TestRun::failingMiddleItemReportsAsOneAfterTheOther()
{
    QStringList shown[2];
    for (int capacity : {1, 3}) {
        FormHarness h;
        Form1& f = h.load();
        // One output folder for both runs: the reports name their targets.
        f.Text1->setText(QStringLiteral("/tmp/run-order-out"));
        QDir().mkpath(QStringLiteral("/tmp/run-order-out"));
        h.spreadsheet.state->capacity = capacity;
        for (const char* s : {"/in/a.xlsx", "/in/b.xlsx", "/in/c.xlsx"})
            f.fileList().AddFileToList(QLatin1String(s));
        h.spreadsheet.state->failingPaths[QStringLiteral("/in/b.xlsx")] = QStringLiteral("the workbook is damaged");
        h.spreadsheet.state->openDelays[QStringLiteral("/in/a.xlsx")] = 150;
        QVERIFY(runToEnd(f));
        shown[capacity == 1 ? 0 : 1] = everythingShown(h.dialogs);
        QCOMPARE(h.reports().size(), 4);
        QCOMPARE(h.reports().front(), QStringLiteral("the workbook is damaged@100"));
        QDir(QStringLiteral("/tmp/run-order-out")).removeRecursively();
    }
    QCOMPARE(shown[1], shown[0]);
}

// Two workbooks with one target: the later one waits for the earlier one,
// and its result is the one that stays.
void TestRun::itemsSharingATargetConvertInListOrder()
{
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir out;
    f.Text1->setText(out.path());
    h.spreadsheet.state->capacity = 2;
    h.spreadsheet.state->markSource = true;
    f.fileList().AddFileToList(QStringLiteral("/in/a/book.xlsx"));
    f.fileList().AddFileToList(QStringLiteral("/in/b/book.xlsx"));
    h.spreadsheet.state->openDelays[QStringLiteral("/in/a/book.xlsx")] = 200;
    QVERIFY(runToEnd(f));
    const QStringList calls = h.spreadsheet.calls();
    QVERIFY(calls.indexOf(QStringLiteral("open /in/b/book.xlsx")) > calls.indexOf(QStringLiteral("opened /in/a/book.xlsx")));
    QCOMPARE(TestFiles::read(out.filePath(QStringLiteral("book.xls"))), QByteArray("converted from /in/b/book.xlsx"));
    QVERIFY(h.reports().isEmpty());
}

// The second item's result takes the first one's place: while the first
// one's report box is open (its result not yet in place), the second waits.
void TestRun::laterItemWaitsWhileEarlierOneReports()
{
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir out;
    f.Text1->setText(out.path());
    h.spreadsheet.state->capacity = 2;
    h.spreadsheet.failAt(QStringLiteral("alerts"), QStringLiteral("alerts stayed on")); // a report before the save is put in place
    const QString first = QStringLiteral("/in/book.xlsx");
    const QString second = QStringLiteral("/in/again/book.xlsx");
    f.fileList().AddFileToList(first);
    f.fileList().AddFileToList(second);
    bool secondOpenedDuringBox = true;
    bool checked = false;
    h.dialogs.onShow = [&](const ScriptedDialogService::Shown& shown) {
        if (checked || shown.title != QLatin1String("Application Error"))
            return;
        checked = true;
        QTest::qWait(200); // the user reads; other work goes on meanwhile
        secondOpenedDuringBox = h.spreadsheet.calls().contains(QStringLiteral("open ") + second);
    };
    QVERIFY(runToEnd(f));
    QVERIFY(checked);
    QVERIFY(!secondOpenedDuringBox);
    QVERIFY(h.spreadsheet.calls().contains(QStringLiteral("open ") + second));
}

// Escape mid-run: no workbook is sent off after it; those at work are put
// in place whole, nothing half-written stays, and the last word says how
// many were left.
void TestRun::escapeStopsAfterTheWorkbooksAtWork()
{
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir out;
    f.Text1->setText(out.path());
    h.spreadsheet.state->capacity = 2;
    h.spreadsheet.state->markSource = true;
    constexpr int Count = 8;
    for (int i = 0; i < Count; ++i) {
        const QString name = QStringLiteral("/in/book%1.xlsx").arg(i);
        f.fileList().AddFileToList(name);
        h.spreadsheet.state->saveDelays[name] = 80;
    }
    QTest::mouseClick(f.PushButton2, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.ProgressBar1->value() >= 1, 10000);
    QTest::keyClick(f.ListView1, Qt::Key_Escape); // where the focus is: the list leaves it to the window
    QTRY_VERIFY_WITH_TIMEOUT(!f.converting(), 20000);
    const QStringList written = QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY2(!written.isEmpty() && written.size() < Count, qPrintable(written.join(' ')));
    for (const QString& name : written) {
        QVERIFY2(name.endsWith(QLatin1String(".xls")) && !name.startsWith(QLatin1Char('.')), qPrintable(name));
        QCOMPARE(TestFiles::read(out.filePath(name)),
                 QByteArray("converted from /in/") + QFile::encodeName(name.chopped(3)) + "xlsx");
    }
    QCOMPARE(h.dialogs.shown.back().text, QStringLiteral("Done."));
    QCOMPARE(h.dialogs.shown.back().detail,
             QStringLiteral("%1 converted, 0 with losses, 0 failed; stopped before %2 more.")
                 .arg(written.size())
                 .arg(Count - written.size()));
    QVERIFY(h.reports().isEmpty());
    // The next run converts them all.
    QVERIFY(runToEnd(f));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), Count);
}

// Removal, clearing and reordering are refused for the whole run, also
// after a folder scan that started and ended during it.
void TestRun::listLockedForTheWholeRun()
{
    FormHarness h;
    Form1& f = h.load();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QTemporaryDir out;
    f.Text1->setText(out.path());
    QTemporaryDir scanned;
    TestFiles::write(scanned.filePath(QStringLiteral("found.xlsx")));
    const QStringList sources{"/in/1.xlsx", "/in/2.xlsx", "/in/3.xlsx"};
    for (const QString& s : sources)
        f.fileList().AddFileToList(s);
    h.spreadsheet.state->openDelays[QStringLiteral("/in/1.xlsx")] = 400;
    QStringList during;
    bool tried = false;
    QTimer::singleShot(100, &f, [&] {
        h.dialogs.inputAnswers.push_back(QStringLiteral("xlsx"));
        h.dialogs.browseAnswers.push_back(scanned.path());
        QTest::mouseClick(f.PushButton4, Qt::LeftButton); // a scan that ends mid-run
        ListGestures::dragRows(f, 1, {2});                  // reordering
        f.ListView1->setCurrentItem(f.ListView1->topLevelItem(0));
        QTest::keyClick(f.ListView1, Qt::Key_Delete);       // removal
        QTest::mouseClick(f.PushButton8, Qt::LeftButton);   // clearing
        for (int i = 1; i <= f.fileList().count(); ++i)
            during << f.fileList().itemText(i);
        tried = true;
    });
    QVERIFY(runToEnd(f));
    QVERIFY(tried);
    QCOMPARE(during, sources + QStringList{scanned.filePath(QStringLiteral("found.xlsx"))});
    QCOMPARE(inOrder(h.spreadsheet.calls(), QStringLiteral("open ")), sources); // the found file waits for the next run
    QCOMPARE(f.mousePointer(), 0);
    QVERIFY(!f.busy());
    ListGestures::dragRows(f, 1, {2}); // after the run, reordering works again
    QCOMPARE(f.fileList().itemText(1), QStringLiteral("/in/2.xlsx"));
}

void TestRun::closingMidRunRemovesWhatWasBeingWritten()
{
    FormHarness h;
    Form1& f = h.load();
    f.show();
    QTemporaryDir out;
    f.Text1->setText(out.path());
    h.spreadsheet.state->capacity = 2;
    for (const char* s : {"/in/1.xlsx", "/in/2.xlsx", "/in/3.xlsx", "/in/4.xlsx"}) {
        f.fileList().AddFileToList(QLatin1String(s));
        h.spreadsheet.state->saveDelays[QLatin1String(s)] = 400; // written, not yet finished
    }
    QStringList writing;
    // Each copy is written into a temporary folder of its own.
    const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QTimer::singleShot(150, &f, [&] {
        writing = QDir(out.path()).entryList(everything);
        f.close();
    });
    QTest::mouseClick(f.PushButton2, Qt::LeftButton);
    QTRY_COMPARE(h.endCalls, 1);
    QVERIFY2(!writing.isEmpty(), "nothing was being written when the window closed");
    QCOMPARE(h.spreadsheet.state->shutdowns, 1);
    QCOMPARE(QDir(out.path()).entryList(everything), QStringList());
    QVERIFY(h.dialogs.messages().isEmpty());
}

void TestRun::existingTargetSurvivesFailure_data()
{
    QTest::addColumn<QString>("failing");
    QTest::newRow("open fails") << "open";
    QTest::newRow("save fails") << "save";
}

void TestRun::existingTargetSurvivesFailure()
{
    QFETCH(QString, failing);
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Book.xlsx"));
    const QString target = dir.filePath(QStringLiteral("Book.xls"));
    TestFiles::write(source, "source");
    TestFiles::write(target, "last year's result");
    f.Option2->click();
    f.fileList().AddFileToList(source);
    h.spreadsheet.failAt(failing, QStringLiteral("it broke"));
    QVERIFY(runToEnd(f));
    QVERIFY(h.reports().contains(QStringLiteral("it broke@%1").arg(failing == QLatin1String("open") ? 100 : 126)));
    QCOMPARE(TestFiles::read(target), QByteArray("last year's result"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"Book.xls", "Book.xlsx"}));
}

void TestRun::endToldAndFolderOffered_data()
{
    QTest::addColumn<int>("runMs");
    QTest::addColumn<bool>("toFolder");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("open");    // the folder's button chosen
    QTest::addColumn<bool>("active");  // the window the active one at the end
    QTest::addColumn<bool>("noticed");
    QTest::addColumn<bool>("offered");
    QTest::newRow("long run into a folder, opened") << 6000 << true << false << true << false << true << true;
    QTest::newRow("long run into a folder, OK") << 6000 << true << false << false << false << true << true;
    QTest::newRow("long run, watched") << 6000 << true << false << false << true << false << true;
    QTest::newRow("short run") << 4000 << true << false << false << false << false << true;
    QTest::newRow("beside the sources: no one folder") << 6000 << false << false << false << false << true << false;
    QTest::newRow("nothing written: nothing to open") << 6000 << true << true << true << false << true << false;
}

// The end of a run of some length is told to the desktop while the window
// is not the active one; the last box offers to
// open the folder the results went to, when there is one and something
// is in it.
void TestRun::endToldAndFolderOffered()
{
    QFETCH(int, runMs);
    QFETCH(bool, toFolder);
    QFETCH(bool, fails);
    QFETCH(bool, open);
    QFETCH(bool, active);
    QFETCH(bool, noticed);
    QFETCH(bool, offered);
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir out, in;
    f.Text1->setText(out.path() + QLatin1Char('/'));
    if (!toFolder)
        f.Option2->click();
    const QString source = in.filePath(QStringLiteral("a.xlsx"));
    TestFiles::write(source, "source");
    f.fileList().AddFileToList(source);
    if (fails)
        h.spreadsheet.failAt(QStringLiteral("open"), QStringLiteral("it broke"));
    h.dialogs.actionAnswers.push_back(open);
    if (active) {
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
    }
    connect(f.ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) {
        if (v > 0)
            h.clockMs += runMs; // the workbook took that long
    });
    QVERIFY(runToEnd(f));
    const QString counts = fails ? QStringLiteral("0 converted, 0 with losses, 1 failed.")
                                 : QStringLiteral("1 converted, 0 with losses, 0 failed.");
    QCOMPARE(h.notices, noticed ? QStringList{QStringLiteral("Done.: ") + counts} : QStringList());
    const ScriptedDialogService::Shown& done = h.dialogs.shown.back();
    QCOMPARE(done.text, QStringLiteral("Done."));
    QCOMPARE(done.detail, counts);
    QCOMPARE(done.defaultText, offered ? QStringLiteral("Open Folder") : QString());
    QCOMPARE(h.dialogs.openedUrls,
             offered && open ? QList<QUrl>{QUrl::fromLocalFile(QDir(out.path()).absolutePath())} : QList<QUrl>());
}

void TestRun::emptyItemTextIsNeverConverted()
{
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir out;
    f.Text1->setText(out.path());
    f.fileList().AddFileToList(QStringLiteral("/in/a.xlsx"));
    f.fileList().AddFileToList(QString());
    f.fileList().AddFileToList(QStringLiteral("/in/c.xlsx"));
    QVERIFY(runToEnd(f));
    QCOMPARE(inOrder(h.spreadsheet.calls(), QStringLiteral("open ")), QStringList({"/in/a.xlsx", "/in/c.xlsx"}));
    QCOMPARE(h.dialogs.messages(), QStringList{"Done."});
    QVERIFY(h.reports().isEmpty());
}

// Two workbooks that lost something and one that lost nothing: no box
// during the run, then one list naming the two, after the last workbook
// is in place and before "Done.". A failure keeps its report box.
void TestRun::lossesListedOnceBeforeDone()
{
    FormHarness h;
    Form1& f = h.load();
    QTemporaryDir out;
    f.Text1->setText(out.path());
    h.spreadsheet.state->capacity = 2;
    for (const char* s : {"/in/a.xlsx", "/in/clean.xlsx", "/in/b.xlsx", "/in/broken.xlsx"})
        f.fileList().AddFileToList(QLatin1String(s));
    h.spreadsheet.state->failingPaths[QStringLiteral("/in/broken.xlsx")] = QStringLiteral("the workbook is damaged");
    h.spreadsheet.state->saveLosses[QStringLiteral("/in/a.xlsx")] = {
        {QString(), QStringLiteral("One"), QStringLiteral("B1"), LossText(QStringLiteral("2 dynamic array formula(s)."))},
        {QString(), QStringLiteral("Two"), QString(), LossText(QStringLiteral("the sheet's name was mended."))}};
    h.spreadsheet.state->saveLosses[QStringLiteral("/in/b.xlsx")] = {
        {QString(), QStringLiteral("Data"), QStringLiteral("A65537"), LossText(QStringLiteral("70000 rows."))}};
    QStringList inPlaceWhenListed;
    int progressWhenListed = -1;
    h.dialogs.onShow = [&](const ScriptedDialogService::Shown& shown) {
        if (shown.kind != QLatin1String("list"))
            return;
        inPlaceWhenListed = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
        progressWhenListed = f.ProgressBar1->value();
    };
    QVERIFY(runToEnd(f));
    QStringList kinds;
    for (const auto& shown : h.dialogs.shown)
        kinds << (shown.title == QLatin1String("Application Error") ? QStringLiteral("report") : shown.kind);
    QCOMPARE(kinds, QStringList({"report", "report", "report", "report", "list", "message"}));
    QCOMPARE(h.reports().front(), QStringLiteral("the workbook is damaged@100"));
    const auto& list = h.dialogs.shown.at(4);
    QCOMPARE(list.title, QStringLiteral("Not everything fit into the .xls format"));
    QVERIFY2(list.text.startsWith(QStringLiteral("2 workbook(s)")), qPrintable(list.text));
    // Grouped by workbook, each loss under its workbook's path.
    QCOMPARE(list.lines, QStringList({"/in/a.xlsx", "    sheet \"One\", B1: 2 dynamic array formula(s).",
                                      "    sheet \"Two\": the sheet's name was mended.", "/in/b.xlsx",
                                      "    sheet \"Data\", A65537: 70000 rows."}));
    QCOMPARE(inPlaceWhenListed, QStringList({"a.xls", "b.xls", "clean.xls"}));
    QCOMPARE(progressWhenListed, 0); // the run is over, the bar reset
    QCOMPARE(h.dialogs.messages().back(), QStringLiteral("Done."));
}

// The window of the list: every line shown, copied and saved as they are;
// saving replaces an existing file with the whole list.
void TestRun::lossListCopiedAndSaved()
{
    const QStringList lines{QStringLiteral("/in/a.xlsx, sheet \"Ü\", B1: one."), QStringLiteral("/in/b.xlsx: two.")};
    LineListDialog dialog(QStringLiteral("Intro"), lines, QStringLiteral("Title"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Title"));
    QCOMPARE(dialog.list->toPlainText().split(QLatin1Char('\n')), lines);
    const QString expected = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    QTest::mouseClick(dialog.copyButton, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    QVERIFY(TestFiles::write(path, QByteArray(4096, 'o'))); // an older, longer file
    int asked = 0;
    dialog.chooseFile = [&] {
        ++asked;
        return asked == 1 ? QString() : path; // cancelled first
    };
    QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
    QCOMPARE(TestFiles::read(path), QByteArray(4096, 'o'));
    QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
    QCOMPARE(TestFiles::read(path), expected.toUtf8());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"list.txt"}));
}

// A list of long lines wraps them at the window's width, and the window
// with its buttons fits on the screen.
void TestRun::lossListFitsTheScreen()
{
    const QStringList lines{QStringLiteral("/in/a.xlsx"), QStringLiteral("    ") + QString(600, QLatin1Char('w'))};
    LineListDialog dialog(LossListIntro(2) + QStringLiteral(" More words to wrap.").repeated(20), lines,
                          QStringLiteral("Title"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect room = dialog.screen()->availableGeometry();
    QVERIFY2(dialog.width() <= room.width() && dialog.height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(dialog.width()).arg(dialog.height()).arg(room.width()).arg(room.height())));
    QCOMPARE(dialog.list->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(dialog.list->horizontalScrollBar()->maximum(), 0); // nothing to scroll sideways to
    const QRect save(dialog.saveButton->mapTo(&dialog, QPoint(0, 0)), dialog.saveButton->size());
    QVERIFY(dialog.rect().contains(save));
}

QTEST_MAIN(TestRun)
#include "tst_run.moc"
