// The file list: operations, removal, clearing, reordering, the add-files dialog.
#include "FormHarness.h"
#include "ListGestures.h"
#include "gui/FileListView.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>

namespace {


// Adds each path straight through AddFileToList, in the given order and with no dialog, so a test
// starts from a known list; repeated paths are added again, as addContainsAndDuplicates shows.
void fill(Form1& f, const QStringList& paths)
{
    for (const QString& p : paths)
        f.fileList().AddFileToList(p);
}

using ListGestures::dragRows;
using ListGestures::rowCentre;
using ListGestures::sendMouse;

// A double-click as the window system delivers it: press, release, the
// double-click itself, release.
void doubleClick(QWidget* w, QPoint at)
{
    sendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
    sendMouse(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// Splits a comma-separated list of item texts, so "a,b,c" gives {"a","b","c"}; an empty string
// would give one empty item, not an empty list.
QStringList letters(const QString& s)
{
    return s.split(QLatin1Char(','));
}

} // namespace

// Each slot builds its own FormHarness and form, so no list contents, selection or pointer state
// carry from one test to the next; the *_data slots feed rows to the slot of the same name.
class TestFileList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addContainsAndDuplicates();
    void deleteKeyRemovesSelected_data();
    void deleteKeyRemovesSelected();
    void deleteRefusedWhenBusyOrUnselected();
    void doubleClickRemoves();
    void clearList();
    void undoPutsBackWhatWasRemoved();
    void reorderExchangesRows();
    void reorderEqualTextsExchangeNothing();
    void reorderAfterDraggedItemRemoved();
    void reorderScrollRows_data();
    void reorderScrollRows();
    void dragPointerFromIcon();
    void addDialog_data();
    void addDialog();
    void addDialogTooManyFiles();
};

// FileListContains matches the whole path exactly and with case: "/a/book.xlsx" and the prefix
// "/a/Book" are not found. The doubled slash in "/b//x.txt" is kept as given.
void TestFileList::addContainsAndDuplicates()
{
    FormHarness h;
    Form1& f = h.load();
    QVERIFY(!f.fileList().FileListContains(QStringLiteral("/a/Book.xlsx")));
    fill(f, {QStringLiteral("/a/Book.xlsx"), QStringLiteral("/b//x.txt"), QStringLiteral("/a/Book.xlsx")});
    QCOMPARE(h.items(), QStringList({"/a/Book.xlsx", "/b//x.txt", "/a/Book.xlsx"}));
    QVERIFY(f.fileList().FileListContains(QStringLiteral("/a/Book.xlsx")));
    QVERIFY(!f.fileList().FileListContains(QStringLiteral("/a/book.xlsx")));
    QVERIFY(!f.fileList().FileListContains(QStringLiteral("/a/Book")));
    QVERIFY(f.ListView1->selectedItems().isEmpty()); // adding selects nothing
    QVERIFY(!f.ListView1->dragEnabled());            // never an outgoing drag
}

// One row per modifier; each row must remove the selected item the same way.
void TestFileList::deleteKeyRemovesSelected_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Delete") << int(Qt::NoModifier);
    QTest::newRow("Shift+Delete") << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Delete") << int(Qt::ControlModifier);
}

void TestFileList::deleteKeyRemovesSelected()
{
    QFETCH(int, modifiers);
    FormHarness h;
    Form1& f = h.load();
    fill(f, letters(QStringLiteral("a,b,c")));
    // setCurrentItem on index 1 also selects "b", so Delete has a selection to act on.
    f.ListView1->setCurrentItem(f.ListView1->topLevelItem(1));
    QTest::keyClick(f.ListView1, Qt::Key_Delete, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(h.items(), letters(QStringLiteral("a,c")));
    // Backspace and Ctrl+A come after the removal, so the count of 2 shows that neither key took
    // an item.
    QTest::keyClick(f.ListView1, Qt::Key_Backspace);
    QTest::keyClick(f.ListView1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.fileList().count(), 2); // no other key removes anything
}

// The steps run in this order: empty list, list with no selection, busy pointer, then pointer back
// to 0. Item "a" stays selected from the setCurrentItem call through the busy phase, so the last
// Delete removes "a" and leaves "b".
void TestFileList::deleteRefusedWhenBusyOrUnselected()
{
    FormHarness h;
    Form1& f = h.load();
    QTest::keyClick(f.ListView1, Qt::Key_Delete); // empty list
    QCOMPARE(f.fileList().count(), 0);
    fill(f, letters(QStringLiteral("a,b")));
    QTest::keyClick(f.ListView1, Qt::Key_Delete); // nothing selected
    QCOMPARE(h.items(), letters(QStringLiteral("a,b")));
    f.ListView1->setCurrentItem(f.ListView1->topLevelItem(0));
    // Pointer 11 is what the later tests call a run holding the list; while it is set, neither
    // Delete nor the double-click on row 1 ("a") removes anything.
    f.setMousePointer(11);
    QTest::keyClick(f.ListView1, Qt::Key_Delete);
    doubleClick(f.ListView1->viewport(), rowCentre(f, 1));
    QCOMPARE(h.items(), letters(QStringLiteral("a,b")));
    f.setMousePointer(0);
    QTest::keyClick(f.ListView1, Qt::Key_Delete);
    QCOMPARE(h.items(), letters(QStringLiteral("b")));
}

void TestFileList::doubleClickRemoves()
{
    FormHarness h;
    Form1& f = h.load();
    // The window is shown and exposed first because rowCentre places the double-click by the rows'
    // laid-out positions.
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    fill(f, letters(QStringLiteral("a,b,c")));
    // Rows are counted from 1 here, so row 2 is "b" and the list becomes "a,c".
    doubleClick(f.ListView1->viewport(), rowCentre(f, 2));
    QCOMPARE(h.items(), letters(QStringLiteral("a,c")));
    // Below the last item: the selected item goes.
    f.ListView1->setCurrentItem(f.ListView1->topLevelItem(0));
    // The point is 5 pixels above the viewport's bottom edge, below both remaining rows, so no
    // item is hit and the selected "a" goes instead, leaving only "c".
    doubleClick(f.ListView1->viewport(), QPoint(40, f.ListView1->viewport()->height() - 5));
    QCOMPARE(f.fileList().count(), 1);
}

// Ctrl+Z puts back what Delete or "Clear List" took, at its place and
// once; items added since stay after them; nothing while a run holds the
// list.
void TestFileList::undoPutsBackWhatWasRemoved()
{
    FormHarness h;
    Form1& f = h.load();
    fill(f, letters(QStringLiteral("a,b,c")));
    f.ListView1->setCurrentItem(f.ListView1->topLevelItem(1));
    QTest::keyClick(f.ListView1, Qt::Key_Delete);
    QCOMPARE(h.items(), letters(QStringLiteral("a,c")));
    QTest::keyClick(f.ListView1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.items(), letters(QStringLiteral("a,b,c")));
    QTest::keyClick(f.ListView1, Qt::Key_Z, Qt::ControlModifier); // once only
    QCOMPARE(h.items(), letters(QStringLiteral("a,b,c")));

    // This is the button clearList uses to empty the list; Ctrl+Z later puts "a,b,c" back ahead of
    // "d", which was added after the clear.
    QTest::mouseClick(f.PushButton8, Qt::LeftButton);
    QCOMPARE(f.fileList().count(), 0);
    fill(f, letters(QStringLiteral("d")));
    f.setMousePointer(11); // a run holds the list
    QTest::keyClick(f.ListView1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.items(), letters(QStringLiteral("d")));
    f.setMousePointer(0);
    // The key goes to the form, not the list, so the undo shortcut must also work when the list
    // itself does not receive the key.
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.items(), letters(QStringLiteral("a,b,c,d")));
}

// Pointer 11 makes the clear button do nothing; on an already empty list a click must not add
// anything to h.reports().
void TestFileList::clearList()
{
    FormHarness h;
    Form1& f = h.load();
    fill(f, letters(QStringLiteral("a,b")));
    f.setMousePointer(11);
    QTest::mouseClick(f.PushButton8, Qt::LeftButton);
    QCOMPARE(f.fileList().count(), 2);
    f.setMousePointer(0);
    QTest::mouseClick(f.PushButton8, Qt::LeftButton);
    QCOMPARE(f.fileList().count(), 0);
    QTest::mouseClick(f.PushButton8, Qt::LeftButton); // empty: nothing to do, nothing reported
    QVERIFY(h.reports().isEmpty());
}

// Rows are counted from 1. The first drag presses "b" and crosses into "c", swapping them; the
// current item follows the dragged "b".
void TestFileList::reorderExchangesRows()
{
    FormHarness h;
    Form1& f = h.load();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    fill(f, letters(QStringLiteral("a,b,c,d,e,f")));
    dragRows(f, 2, {3}); // adjacent rows
    QCOMPARE(h.items(), letters(QStringLiteral("a,c,b,d,e,f")));
    QCOMPARE(f.ListView1->currentItem()->text(0), QStringLiteral("b"));
    // One move that jumps from row 2 to row 5: an exchange, rows 3 and 4 stay.
    dragRows(f, 2, {5});
    QCOMPARE(h.items(), letters(QStringLiteral("a,e,b,d,c,f")));
    // Carrying an item down row by row moves it, the others shift up.
    dragRows(f, 1, {2, 3, 4});
    QCOMPARE(h.items(), letters(QStringLiteral("e,b,d,a,c,f")));
    // Moves without the button held exchange nothing.
    sendMouse(f.ListView1->viewport(), QEvent::MouseMove, rowCentre(f, 6), Qt::NoButton);
    QCOMPARE(h.items(), letters(QStringLiteral("e,b,d,a,c,f")));
}

// With "x,x,y", dragging the first "x" over the second finds equal texts, so nothing moves and the
// first row stays current.
void TestFileList::reorderEqualTextsExchangeNothing()
{
    FormHarness h;
    Form1& f = h.load();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    fill(f, letters(QStringLiteral("x,x,y")));
    dragRows(f, 1, {2});
    QCOMPARE(h.items(), letters(QStringLiteral("x,x,y")));
    QCOMPARE(f.ListView1->currentItem(), f.ListView1->topLevelItem(0)); // still the pressed row
    // The drag goes on from where it is: over y it exchanges.
    dragRows(f, 2, {2, 3});
    QCOMPARE(h.items(), letters(QStringLiteral("x,y,x")));
}

void TestFileList::reorderAfterDraggedItemRemoved()
{
    FormHarness h;
    Form1& f = h.load();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    fill(f, letters(QStringLiteral("a,b,c")));
    // An empty move list is just a press and release on row 2, which makes "b" current so the
    // Delete below removes it.
    dragRows(f, 2, {});
    QTest::keyClick(f.ListView1, Qt::Key_Delete);
    QCOMPARE(h.items(), letters(QStringLiteral("a,c")));
    // A press below the items clicks no item: the removed one counts as none.
    QWidget* vp = f.ListView1->viewport();
    // The press lands below the last row, so no item is held; the moves over rows 1 and 2 must not
    // swap anything.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(40, vp->height() - 5));
    sendMouse(vp, QEvent::MouseMove, rowCentre(f, 1), Qt::LeftButton);
    sendMouse(vp, QEvent::MouseMove, rowCentre(f, 2), Qt::LeftButton);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, rowCentre(f, 2));
    QCOMPARE(h.items(), letters(QStringLiteral("a,c")));
}

// Each row gives the y of h.cursor and the scroll it should cause: 304 and below scrolls up, 305
// to 364 leave the bar alone, 365 scrolls down. The rows sit just either side of those two edges.
void TestFileList::reorderScrollRows_data()
{
    QTest::addColumn<int>("screenRow");
    QTest::addColumn<int>("scrollChange"); // -1 up, 0 none, 1 down
    QTest::newRow("304 shows the row above") << 304 << -1;
    QTest::newRow("305 scrolls nothing") << 305 << 0;
    QTest::newRow("364 scrolls nothing") << 364 << 0;
    QTest::newRow("365 shows the row below") << 365 << 1;
}

void TestFileList::reorderScrollRows()
{
    QFETCH(int, screenRow);
    QFETCH(int, scrollChange);
    FormHarness h;
    // h.cursor is set before load(), and the expected scroll in each row depends on its y.
    h.cursor = QPoint(100, screenRow);
    Form1& f = h.load();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QStringList many;
    for (int i = 1; i <= 60; ++i)
        many << QStringLiteral("item %1").arg(i);
    fill(f, many);
    QScrollBar* bar = f.ListView1->verticalScrollBar();
    f.ListView1->scrollToItem(f.ListView1->topLevelItem(19), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    // Find the first and last fully visible rows.
    int first = 0, last = 0;
    for (int i = 1; i <= 60; ++i) {
        const QRect r = f.ListView1->visualItemRect(f.ListView1->topLevelItem(i - 1));
        if (f.ListView1->viewport()->rect().contains(r)) {
            if (!first)
                first = i;
            last = i;
        }
    }
    QVERIFY(first > 1 && last < 60);
    // Drag towards the edge the row's scroll would reveal.
    const int from = scrollChange < 0 ? first + 1 : last - 1;
    const int to = scrollChange < 0 ? first : last;
    const int before = bar->value();
    dragRows(f, from, {to});
    // The dragged item ends up at row `to`, so the swap itself worked whatever the scroll did.
    QCOMPARE(f.fileList().itemText(to), QStringLiteral("item %1").arg(from));
    const int after = bar->value();
    if (scrollChange < 0)
        QVERIFY(after < before);
    else if (scrollChange > 0)
        QVERIFY(after > before);
    else
        QCOMPARE(after, before);
}

// Two separate harnesses: one with no drag.ico in the program folder, one given an icon, so a
// pressed row shows a custom pointer only in the second.
void TestFileList::dragPointerFromIcon()
{
    {
        FormHarness h;
        Form1& f = h.load();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        fill(f, letters(QStringLiteral("a,b")));
        QTest::mousePress(f.ListView1->viewport(), Qt::LeftButton, {}, rowCentre(f, 1));
        QVERIFY(!f.listHasDragPointer()); // no drag.ico: the default pointer stays
        QTest::mouseRelease(f.ListView1->viewport(), Qt::LeftButton, {}, rowCentre(f, 1));
    }
    {
        FormHarness h;
        // A 32×32 blue image is encoded as ICO into memory, and programFile places those bytes as
        // drag.ico before load() reads it.
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QByteArray ico;
        QBuffer buffer(&ico);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "ico").write(image);
        h.programFile(QStringLiteral("drag.ico"), ico);
        Form1& f = h.load();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        fill(f, letters(QStringLiteral("a,b")));
        QTest::mousePress(f.ListView1->viewport(), Qt::LeftButton, {}, rowCentre(f, 1));
        QVERIFY(f.listHasDragPointer());
        QCOMPARE(f.ListView1->viewport()->cursor().shape(), Qt::BitmapCursor);
        // The busy pointer takes over the viewport's cursor while the press is held; after pointer
        // 0 and the release, the plain arrow returns, not the drag pointer.
        f.setMousePointer(11); // the hourglass hides the list's own pointer
        QCOMPARE(f.ListView1->viewport()->cursor().shape(), Qt::WaitCursor);
        f.setMousePointer(0);
        QTest::mouseRelease(f.ListView1->viewport(), Qt::LeftButton, {}, rowCentre(f, 1));
        QCOMPARE(f.ListView1->viewport()->cursor().shape(), Qt::ArrowCursor);
    }
}

// An answer is either one path, used unchanged, or a folder followed by NUL-separated names joined
// to it with one separator. "/Data"+"a.xlsx" gives "/Data/a.xlsx", and the root "/"+"x.xlsx" gives
// "/x.xlsx", not "//x.xlsx". A null answer stands for cancel and adds nothing.
void TestFileList::addDialog_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expected");
    const QChar nul(0);
    QTest::newRow("cancel") << QString() << QStringList();
    QTest::newRow("one file exactly as returned") << "/data//Book 1.xlsx" << QStringList{"/data//Book 1.xlsx"};
    QTest::newRow("a typed name of a missing file") << "/nowhere/typed.xlsx" << QStringList{"/nowhere/typed.xlsx"};
    QTest::newRow("three files in a folder")
        << QStringLiteral("/Data") + nul + "a.xlsx" + nul + "b.xlsx" + nul + "c.xlsx"
        << QStringList{"/Data/a.xlsx", "/Data/b.xlsx", "/Data/c.xlsx"};
    QTest::newRow("two files in the root") << QStringLiteral("/") + nul + "x.xlsx" + nul + "y.xlsx"
                                           << QStringList{"/x.xlsx", "/y.xlsx"};
}

void TestFileList::addDialog()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, expected);
    FormHarness h;
    Form1& f = h.load();
    // An existing item checks that the new entries are appended after it rather than replacing the
    // list.
    fill(f, {QStringLiteral("/first.xlsx")});
    h.dialogs.openAnswers.push_back(answer);
    QTest::mouseClick(f.PushButton1, Qt::LeftButton);
    QCOMPARE(h.items(), QStringList{"/first.xlsx"} + expected);
    // shown records each dialog the form asked for; the filter text is in the pipe-separated form
    // the form passes.
    const auto& shown = h.dialogs.shown.back();
    QCOMPARE(shown.kind, QStringLiteral("open"));
    QCOMPARE(shown.title, QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
    QCOMPARE(shown.text, QStringLiteral("Excel Files (*.xlsx)|*.xlsx|"));
    QVERIFY(h.dialogs.messages().isEmpty());
    // The same choice again adds the same items again.
    h.dialogs.openAnswers.push_back(answer);
    QTest::mouseClick(f.PushButton1, Qt::LeftButton);
    QCOMPARE(h.items(), QStringList{"/first.xlsx"} + expected + expected);
}

// The answer grows until its length first reaches 30000, each name carrying the length so far.
// Nothing is added; instead one message appears, with the application title and no icon.
void TestFileList::addDialogTooManyFiles()
{
    FormHarness h;
    Form1& f = h.load();
    QString answer = QStringLiteral("/a/folder/with/many/files");
    while (answer.size() < 30000)
        answer += QChar(0) + QStringLiteral("Workbook number %1.xlsx").arg(answer.size());
    h.dialogs.openAnswers.push_back(answer);
    QTest::mouseClick(f.PushButton1, Qt::LeftButton);
    QCOMPARE(f.fileList().count(), 0);
    QCOMPARE(h.dialogs.messages(),
             QStringList{"You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button."});
    QCOMPARE(h.dialogs.shown.back().title, QStringLiteral("Pelorin Workbook Downgrade"));
    QCOMPARE(h.dialogs.shown.back().icon, MessageIcon::None);
}

QTEST_MAIN(TestFileList)
#include "tst_filelist.moc"
