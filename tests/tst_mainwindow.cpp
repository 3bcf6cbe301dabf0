// The main window: layout, start-up, pointer feedback, output options.
#include "core/ContentLoss.h"
#include "convert/ExcelChecks.h"
#include "core/SettingsStore.h"
#include "FormHarness.h"
#include "gui/FileListView.h"
#include "gui/ReadableColours.h"
#include "gui/Translations.h"
#include "core/ErrorReport.h"
#include "scan/AddFolder.h"
#include "scan/SampleFiles.h"
#include "scan/TreeFiles.h"

#include <QAccessible>
#include <QScopeGuard>
#include <QStyle>

#include <QBuffer>
#include <QGroupBox>
#include <QHeaderView>
#include <QImageWriter>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// A 16-pixel cursor file, as the hand pointer ships.
QByteArray cursorFile()
{
    // The image is written through Qt's ico writer into an in-memory buffer, and only the type
    // byte is changed afterwards.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    writer.write(image);
    data[2] = 2; // an icon file with type 2 is a cursor file
    return data;
}

// A pointer move over a widget, as the window system delivers it.
void moveOver(QWidget* w, QPoint at = QPoint(-1, -1))
{
    // (-1, -1) means that no point was given, so the move lands on the widget's centre. That exact
    // point cannot itself be asked for.
    if (at == QPoint(-1, -1))
        at = w->rect().center();
    // sendEvent delivers at once and to this widget only, so the pointer can be checked without
    // showing the window or moving the real cursor.
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// A caption as it shows: its mnemonic marker is drawn as an underline.
QString shownText(QString caption)
{
    // Only an ampersand followed by a character other than an ampersand is removed. "A&&B" becomes
    // "A&B", "&Clear" becomes "Clear", and a trailing "&" stays.
    return caption.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
}

// Every accessible object under `root`, as a screen reader walks it.
QList<QAccessibleInterface*> accessibleTree(QAccessibleInterface* root)
{
    QList<QAccessibleInterface*> all{root};
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* child = root->child(i); child && child->object() != root->object())
            all += accessibleTree(child);
    return all;
}

QString setting(const char* key)
{
    // A key that was never stored reads as "<missing>", which tells it apart from a key stored as
    // an empty string.
    return SettingsStore::Get(QLatin1String(key), QStringLiteral("<missing>"));
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutAsDesigned();
    void firstStart();
    void storedOptions_data();
    void storedOptions();
    void storedEmptyFolderStaysEmpty();
    void desktopLookupFails();
    void skinPresentAndAbsent();
    void homePageDraw_data();
    void homePageDraw();
    void appTitle_data();
    void appTitle();
    void optionClicksStoreAndToggleFrame();
    void typingStoresEveryChange();
    void browse_data();
    void browse();
    void hoverRules();
    void handPointerFile();
    void presenceCheckFails();
    void closingEndsProgram();
    void everyControlHasAnAccessibleName();
    void mnemonicsOnButtonsAndOptions();
    void keyboardReordersTheList();
    void readableUnderEveryPalette_data();
    void readableUnderEveryPalette();
    void germanDesktopSeesGermanTexts();
    void everyMarkedTextTranslated();
};

void TestMainWindow::layoutAsDesigned()
{
    FormHarness h;
    Form1& f = h.load();
    QCOMPARE(f.size(), QSize(536, 446));
    QCOMPARE(f.windowTitle(), QStringLiteral("Pelorin Workbook Downgrade Tool"));
    QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(f.font().family(), QStringLiteral("Arial"));
    QVERIFY(f.font().bold());
    QCOMPARE(f.font().pointSizeF(), 9.0);
    QCOMPARE(f.palette().color(QPalette::Window), QColor(Qt::white));
    // The icon is the installed SVG, drawn at any size: the arrow's green.
    const QImage icon = f.windowIcon().pixmap(QSize(256, 256)).toImage();
    QCOMPARE(icon.size(), QSize(256, 256));
    QCOMPARE(icon.pixelColor(194, 200), QColor(0x1d, 0x6f, 0x42));
    struct Expect { const char* name; QRect geometry; QString caption; };
    const Expect expected[] = {
        {"ListView1", {8, 8, 520, 169}, {}},
        {"ProgressBar1", {8, 411, 520, 27}, {}},
        {"PushButton1", {8, 183, 256, 27}, QStringLiteral("Add XLSX File(s)")},
        {"PushButton4", {272, 183, 256, 27}, QStringLiteral("Add All XLSX Files In Folder")},
        {"PushButton2", {8, 377, 520, 27}, QStringLiteral("Start Converting To XLS")},
        {"PushButton8", {8, 217, 256, 27}, QStringLiteral("Clear List")},
        {"PushButton9", {272, 217, 256, 27}, QStringLiteral("Load Sample/Example Files")},
        {"Frame2", {8, 248, 520, 121}, QStringLiteral("Save Option")},
        {"Option1", {16, 20, 241, 17}, QStringLiteral("Save results to this folder:")},
        {"Option2", {16, 94, 241, 17}, QStringLiteral("Save results in folder of original file")},
        {"Frame3", {32, 34, 456, 54}, {}},
        {"Text1", {16, 20, 378, 23}, {}},
        {"PushButton3", {400, 20, 40, 23}, QStringLiteral("...")},
    };
    // Geometries are relative to each widget's parent, so the options sit inside Frame2, and Text1
    // and PushButton3 inside Frame3. Captions are compared as shown, without mnemonic markers.
    for (const Expect& e : expected) {
        auto* w = f.findChild<QWidget*>(QLatin1String(e.name));
        QVERIFY2(w, e.name);
        QCOMPARE(w->geometry(), e.geometry);
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            QCOMPARE(shownText(b->text()), e.caption);
            // Only the push buttons carry the larger bold font; the window itself uses 9 point.
            QCOMPARE(b->font().pointSizeF(), 11.25);
            QVERIFY(b->font().bold());
        } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
            QCOMPARE(shownText(r->text()), e.caption);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            QCOMPARE(g->title(), e.caption);
        }
    }
    QCOMPARE(f.ProgressBar1->text(), QStringLiteral("Progress Bar"));
    QCOMPARE(f.ListView1->toolTip(), Form1::ListHint);
    QCOMPARE(f.ListView1->columnCount(), 1);
    QCOMPARE(f.ListView1->headerItem()->text(0), QStringLiteral("XLSX File(s)"));
    QCOMPARE(f.ListView1->header()->sectionSize(0), 467);
    // Tab order: list, the five buttons, the folder box and its button, the options.
    QList<QWidget*> order;
    QWidget* w = f.ListView1;
    // The focus chain also passes widgets without focus or without a name, such as the list's
    // inner parts. These are skipped so that the ten named stops are compared in order.
    for (int i = 0; i < 10; ++i, w = w->nextInFocusChain()) {
        while (w->focusPolicy() == Qt::NoFocus || !w->isWidgetType() || w->objectName().isEmpty())
            w = w->nextInFocusChain();
        order << w;
    }
    QStringList names;
    for (QWidget* x : order)
        names << x->objectName();
    QCOMPARE(names, QStringList({"ListView1", "PushButton1", "PushButton4", "PushButton2", "PushButton8",
                                 "PushButton9", "Text1", "PushButton3", "Option1", "Option2"}));
}

void TestMainWindow::firstStart()
{
    FormHarness h;
    Form1& f = h.load();
    // With nothing stored, the folder box starts as the desktop folder that the harness provides.
    QCOMPARE(f.Text1->text(), h.desktop);
    QVERIFY(f.Option1->isChecked());
    QVERIFY(!f.Option2->isChecked());
    QVERIFY(f.Frame3->isEnabled());
    QCOMPARE(setting("Text1"), h.desktop); // stored because the text changed
    // The option chosen by default is not stored until the user clicks one.
    QCOMPARE(setting("Option1"), QStringLiteral("<missing>"));
    QVERIFY(h.reports().isEmpty());
    QCOMPARE(h.dialogs.applicationTitle(), QStringLiteral("Pelorin Workbook Downgrade"));
    // The presence check at load creates an office instance and releases it straight away.
    QCOMPARE(h.spreadsheet.calls(), QStringList({"create", "release"}));
    QVERIFY(!f.programEnded());
}

void TestMainWindow::storedOptions_data()
{
    QTest::addColumn<QString>("option1");
    QTest::addColumn<QString>("option2");
    QTest::addColumn<bool>("checked1");
    QTest::addColumn<bool>("checked2");
    QTest::addColumn<QStringList>("reports");
    // Stored texts are read as Booleans: "True", "1" and "-1" check an option, while "False",
    // "false" and "0" leave it unchecked.
    QTest::newRow("False/True") << "False" << "True" << false << true << QStringList();
    QTest::newRow("both False") << "False" << "False" << false << false << QStringList();
    QTest::newRow("1/0") << "1" << "0" << true << false << QStringList();
    QTest::newRow("-1/false") << "-1" << "false" << true << false << QStringList();
    // A value that is not a Boolean gives one error report and leaves Option1 checked. The text
    // after '@' is pinned exactly.
    QTest::newRow("abc at 138") << "abc" << "False" << true << false
                                << QStringList{QStringLiteral("Type mismatch: \"abc\" is not a Boolean value.@138")};
}

void TestMainWindow::storedOptions()
{
    QFETCH(QString, option1);
    QFETCH(QString, option2);
    QFETCH(bool, checked1);
    QFETCH(bool, checked2);
    QFETCH(QStringList, reports);
    FormHarness h;
    SettingsStore::Save(QStringLiteral("Option1"), option1);
    SettingsStore::Save(QStringLiteral("Option2"), option2);
    Form1& f = h.load();
    QCOMPARE(f.Option1->isChecked(), checked1);
    QCOMPARE(f.Option2->isChecked(), checked2);
    // Frame3 follows Option1 alone. With both options stored as False, it is disabled even though
    // no option is checked.
    QCOMPARE(f.Frame3->isEnabled(), checked1);
    QCOMPARE(h.reports(), reports);
    // Start-up sets values; it stores nothing back.
    QCOMPARE(setting("Option1"), option1);
    QCOMPARE(setting("Option2"), option2);
}

void TestMainWindow::storedEmptyFolderStaysEmpty()
{
    FormHarness h;
    SettingsStore::Save(QStringLiteral("Text1"), QString());
    Form1& f = h.load();
    // An empty stored folder is used as it is, not replaced by the desktop as a missing one is.
    QCOMPARE(f.Text1->text(), QString());
}

void TestMainWindow::desktopLookupFails()
{
    FormHarness h;
    h.desktopFails = true;
    SettingsStore::Save(QStringLiteral("Text1"), QStringLiteral("/stored/"));
    Form1& f = h.load();
    // The failed desktop lookup is reported and the box is left empty. The stored folder is
    // neither shown nor overwritten.
    QCOMPARE(h.reports(), QStringList{QStringLiteral("The desktop folder could not be found.@136")});
    QCOMPARE(f.Text1->text(), QString());
    QVERIFY(f.Option1->isChecked()); // start-up went on
    QCOMPARE(setting("Text1"), QStringLiteral("/stored/"));
}

void TestMainWindow::skinPresentAndAbsent()
{
    {
        FormHarness h;
        Form1& f = h.load();
        // Without the skin file, no skin calls are made, no style sheet is set and the white
        // background stays.
        QVERIFY(f.SkinFramework1.calls().isEmpty());
        QCOMPARE(f.styleSheet(), QString());
        QCOMPARE(f.Option1->palette().color(QPalette::Window), QColor(Qt::white));
    }
    {
        FormHarness h;
        const QByteArray sheet = "QPushButton { color: rgb(1, 2, 3); }";
        // The skin file's content becomes the window's style sheet unchanged, after the five skin
        // calls in this order.
        h.programFile(QStringLiteral("x/o.cjs"), sheet);
        Form1& f = h.load();
        QCOMPARE(f.SkinFramework1.calls(),
                 QStringList({"LoadSkin", "Options=1", "ApplyOptions=1", "AutoApply=1", "ApplyWindow"}));
        QCOMPARE(f.styleSheet(), QString::fromLatin1(sheet));
        const QColor face = QApplication::palette().color(QPalette::Button);
        // Once skinned, the window, the frame and the options take the application's button colour
        // in place of white.
        QCOMPARE(f.palette().color(QPalette::Window), face);
        QCOMPARE(f.Option1->palette().color(QPalette::Window), face);
        QCOMPARE(f.Frame2->palette().color(QPalette::Window), face);
        QVERIFY(h.reports().isEmpty());
    }
}

void TestMainWindow::homePageDraw_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<bool>("opens");
    // Of these draws, only the one named n = 7 opens the home page. Its neighbours 6 and 8 and the
    // top draw do not.
    QTest::newRow("n = 7") << 0.065 << true;
    QTest::newRow("n = 6") << 0.059 << false;
    QTest::newRow("n = 8") << 0.07 << false;
    QTest::newRow("n = 100") << 0.999 << false;
}

void TestMainWindow::homePageDraw()
{
    QFETCH(double, r);
    QFETCH(bool, opens);
    FormHarness h;
    h.randomValue = r;
    h.load();
    // openedUrls records each page that start-up asked to open, and at most one is expected.
    QCOMPARE(h.dialogs.openedUrls.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(h.dialogs.openedUrls.front(), QUrl(QStringLiteral("https://www.varnholt.example/")));
}

void TestMainWindow::appTitle_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("title");
    QTest::newRow("product title") << "Pelorin Workbook Downgrade Tool" << "Pelorin Workbook Downgrade";
    // Even a title already under 40 characters loses its last word: "Two Words" becomes "Two".
    QTest::newRow("short title still loses a word") << "Two Words" << "Two";
    // After the first cut 41 characters remain, so a second word goes.
    const QString head = QStringLiteral("Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddddd");
    QCOMPARE(head.size(), 41);
    QTest::newRow("two words go") << head + QStringLiteral(" Last") << "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc";
    // Here the first cut leaves "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Ddddddd", which is 10 + 1 + 10 +
    // 1 + 10 + 1 + 7 = 40 characters, so no second word goes.
    QTest::newRow("exactly 40 after one cut") << "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Ddddddd Last"
                                              << "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Ddddddd";
}

void TestMainWindow::appTitle()
{
    QFETCH(QString, product);
    QFETCH(QString, title);
    // AppTitleFor is called directly, without a window.
    QCOMPARE(Form1::AppTitleFor(product), title);
    // Every row also checks the 40-character limit on the result.
    QVERIFY(title.size() <= 40);
}

void TestMainWindow::optionClicksStoreAndToggleFrame()
{
    FormHarness h;
    Form1& f = h.load();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The click lands 6 pixels from the option's left edge at half its height, inside the button,
    // so it counts as a click on it.
    QTest::mouseClick(f.Option2, Qt::LeftButton, {}, QPoint(6, f.Option2->height() / 2));
    QVERIFY(f.Option2->isChecked());
    // Options are stored as the strings "True" and "False", and both are written on every click.
    QCOMPARE(setting("Option1"), QStringLiteral("False"));
    QCOMPARE(setting("Option2"), QStringLiteral("True"));
    QVERIFY(!f.Frame3->isEnabled());
    // Disabling Frame3 also disables its children, the folder box and its browse button.
    QVERIFY(!f.Text1->isEnabled());
    QVERIFY(!f.PushButton3->isEnabled());
    QTest::mouseClick(f.Option1, Qt::LeftButton, {}, QPoint(6, f.Option1->height() / 2));
    QCOMPARE(setting("Option1"), QStringLiteral("True"));
    QCOMPARE(setting("Option2"), QStringLiteral("False"));
    QVERIFY(f.Frame3->isEnabled());
    // A click on the selected option rewrites both settings too.
    SettingsStore::Save(QStringLiteral("Option2"), QStringLiteral("x"));
    QTest::mouseClick(f.Option1, Qt::LeftButton, {}, QPoint(6, f.Option1->height() / 2));
    QCOMPARE(setting("Option2"), QStringLiteral("False"));
}

void TestMainWindow::typingStoresEveryChange()
{
    FormHarness h;
    Form1& f = h.load();
    // Clearing the box stores an empty string, not a missing key.
    f.Text1->clear();
    QCOMPARE(setting("Text1"), QString());
    QStringList seen;
    // This slot is connected after the window's own, and Qt calls slots in connection order, so
    // each read sees the value the window has just stored.
    connect(f.Text1, &QLineEdit::textChanged, this, [&] { seen << setting("Text1"); });
    QTest::keyClicks(f.Text1, QStringLiteral("/out"));
    // One stored value per typed character, each holding the whole text so far.
    QCOMPARE(seen, QStringList({"/", "/o", "/ou", "/out"}));
}

void TestMainWindow::browse_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("text");
    // A chosen folder gets exactly one trailing separator. The root already ends in one and is
    // kept as it is.
    QTest::newRow("folder gets one separator") << "/data/out" << "/data/out/";
    QTest::newRow("root stays as it is") << "/" << "/";
    // An empty answer stands for a cancelled dialog and leaves the text and its setting as they
    // were.
    QTest::newRow("cancel changes nothing") << "" << "/before/";
}

void TestMainWindow::browse()
{
    QFETCH(QString, answer);
    QFETCH(QString, text);
    FormHarness h;
    SettingsStore::Save(QStringLiteral("LastFolder"), QStringLiteral("/last/chosen"));
    SettingsStore::Save(QStringLiteral("Text1"), QStringLiteral("/before/"));
    Form1& f = h.load();
    h.dialogs.browseAnswers.push_back(answer);
    // The harness answers the browse dialog with the queued answer.
    QTest::mouseClick(f.PushButton3, Qt::LeftButton);
    QCOMPARE(f.Text1->text(), text);
    QCOMPARE(setting("Text1"), text);
    QCOMPARE(setting("LastFolder"), QStringLiteral("/last/chosen")); // the output browse never writes it
    const auto& shown = h.dialogs.shown.back();
    QCOMPARE(shown.kind, QStringLiteral("browse"));
    QCOMPARE(shown.text, QStringLiteral("Please select folder:"));
    // The dialog opens at the stored last folder, which is read but not written.
    QCOMPARE(shown.defaultText, QStringLiteral("/last/chosen"));
    QVERIFY(f.Option1->isChecked());
}

void TestMainWindow::hoverRules()
{
    FormHarness h;
    Form1& f = h.load();
    struct Move { QWidget* over; int expected; };
    // While idle, every push button sets pointer 99, and every other widget, including the window
    // and the list's viewport, sets 0. The moves alternate, so each comparison sees a change.
    const Move idle[] = {
        {f.PushButton1, 99}, {f.Frame2, 0}, {f.PushButton9, 99}, {&f, 0}, {f.PushButton3, 99},
        {f.Option1, 0}, {f.PushButton2, 99}, {f.Frame3, 0}, {f.PushButton4, 99}, {f.Option2, 0},
        {f.PushButton8, 99}, {f.ListView1->viewport(), 0},
    };
    for (const Move& m : idle) {
        moveOver(m.over);
        QCOMPARE(f.mousePointer(), m.expected);
    }
    // Busy: nothing the pointer passes over changes it.
    f.setMousePointer(11);
    for (const Move& m : idle) {
        moveOver(m.over);
        QCOMPARE(f.mousePointer(), 11);
    }
    // Pointer 11 shows as the wait cursor.
    QCOMPARE(f.cursor().shape(), Qt::WaitCursor);
}

void TestMainWindow::handPointerFile()
{
    {
        FormHarness h;
        Form1& f = h.load();
        QVERIFY(!f.hasCustomPointer());
        f.setMousePointer(99);
        // Without a pointer file, pointer 99 falls back to the arrow.
        QCOMPARE(f.cursor().shape(), Qt::ArrowCursor); // no picture: the default arrow
    }
    {
        FormHarness h;
        // A valid pointer file in the program folder is loaded at start-up, and pointer 99 then
        // shows it as a bitmap cursor.
        h.programFile(QStringLiteral("HAND-M.CUR"), cursorFile());
        Form1& f = h.load();
        QVERIFY(h.reports().isEmpty());
        QVERIFY(f.hasCustomPointer());
        f.setMousePointer(99);
        QCOMPARE(f.cursor().shape(), Qt::BitmapCursor);
    }
    {
        FormHarness h;
        // A pointer file that is not a picture gives exactly one error report and no custom
        // pointer.
        h.programFile(QStringLiteral("HAND-M.CUR"), "not a picture");
        Form1& f = h.load();
        QCOMPARE(h.reports().size(), 1);
        QVERIFY(h.reports().front().endsWith(QStringLiteral("@104")));
        QVERIFY(!f.hasCustomPointer());
    }
}

void TestMainWindow::presenceCheckFails()
{
    FormHarness h;
    // Making the office create fail at load is what the presence check sees when no office package
    // is installed.
    h.spreadsheet.failAt(QStringLiteral("create"), QStringLiteral("LibreOffice is not installed"));
    Form1& f = h.load();
    // The end callback runs exactly once and the program counts as ended.
    QCOMPARE(h.endCalls, 1);
    QVERIFY(f.programEnded());
    QCOMPARE(h.dialogs.messages().size(), 1);
    QCOMPARE(h.dialogs.shown.back().title, QStringLiteral("Pelorin Workbook Downgrade"));
    // A single message box appears, titled with the app title and without an icon.
    QCOMPARE(h.dialogs.shown.back().icon, MessageIcon::None);
    // The five paragraphs as they are, and one line that names what is to
    // be installed here.
    const QString shown = h.dialogs.messages().front();
    QVERIFY(shown.startsWith(NotInstalledMessage() + QStringLiteral("\r\n\r\n")));
    // Paragraphs are separated by CRLF CRLF. The not-installed message supplies the first five and
    // the package line the sixth, hence six parts.
    const QStringList paragraphs = shown.split(QStringLiteral("\r\n\r\n"));
    QCOMPARE(paragraphs.size(), 6);
    QCOMPARE(paragraphs.front(), QStringLiteral("Error 842001. A normal instance of Excel could not be created."));
    QVERIFY(paragraphs.at(3).startsWith(QStringLiteral("3. Please make sure that when you double-click")));
    QVERIFY(paragraphs.at(4).startsWith(QStringLiteral("4. All versions of Excel are supported")));
    QVERIFY(paragraphs.at(5).contains(QStringLiteral("LibreOffice Calc")));
    QVERIFY(paragraphs.at(5).contains(QStringLiteral("libreoffice-calc-nogui")));
    // The package line carries no line feed, so it stays one paragraph.
    QVERIFY(!paragraphs.at(5).contains(QLatin1Char('\n')));
}

void TestMainWindow::closingEndsProgram()
{
    FormHarness h;
    Form1& f = h.load();
    f.show();
    // The setting is changed behind the window's back, so the check shows that closing writes
    // nothing.
    SettingsStore::Save(QStringLiteral("Text1"), QStringLiteral("/kept/"));
    f.close();
    QCOMPARE(h.endCalls, 1);
    QCOMPARE(setting("Text1"), QStringLiteral("/kept/"));
}

void TestMainWindow::everyControlHasAnAccessibleName()
{
    FormHarness h;
    Form1& f = h.load();
    f.show();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&f);
    QVERIFY(window);
    QStringList named;
    QStringList unnamed;
    for (QAccessibleInterface* a : accessibleTree(window)) {
        auto* widget = qobject_cast<QWidget*>(a->object());
        if (!widget || widget == &f || widget->objectName().isEmpty() || !widget->isVisible())
            continue; // the list's own parts (header, scroll bars) are named by the list
        (a->text(QAccessible::Name).trimmed().isEmpty() ? unnamed : named) << widget->objectName();
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
    // Every control of the window is reached.
    for (const char* name : {"ListView1", "ProgressBar1", "PushButton1", "PushButton2", "PushButton3", "PushButton4",
                             "PushButton8", "PushButton9", "Frame2", "Frame3", "Option1", "Option2", "Text1"})
        QVERIFY2(named.contains(QLatin1String(name)), name);
    // The browse button is named by what it does, not by its dots.
    QCOMPARE(QAccessible::queryAccessibleInterface(f.PushButton3)->text(QAccessible::Name),
             QStringLiteral("Browse for the output folder"));
    // The folder box has its own name, since it has no caption of its own.
    QCOMPARE(QAccessible::queryAccessibleInterface(f.Text1)->text(QAccessible::Name), QStringLiteral("Output folder"));
}

void TestMainWindow::mnemonicsOnButtonsAndOptions()
{
    FormHarness h;
    Form1& f = h.load();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QSet<QChar> keys;
    // The static_casts give the initializer list a single element type.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(f.PushButton1), static_cast<QAbstractButton*>(f.PushButton4),
                               static_cast<QAbstractButton*>(f.PushButton2), static_cast<QAbstractButton*>(f.PushButton8),
                               static_cast<QAbstractButton*>(f.PushButton9), static_cast<QAbstractButton*>(f.Option1),
                               static_cast<QAbstractButton*>(f.Option2)}) {
        // The first "&" followed by another character gives the key. It is lowercased so that
        // upper and lower case count as the same key.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("&([^&])")).match(b->text());
        QVERIFY2(m.hasMatch(), qPrintable(b->objectName()));
        const QChar key = m.captured(1).at(0).toLower();
        QVERIFY2(!keys.contains(key), qPrintable(b->objectName())); // no two share a key
        keys.insert(key);
    }
    // Alt+O selects the option of the original file's folder.
    QVERIFY(f.Option1->isChecked());
    // Alt mnemonics reach only the active window, so activation is awaited first.
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(&f, Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY(f.Option2->isChecked()); // a mnemonic clicks as a short press

    // A mnemonic click stores the setting just as a mouse click does.
    QCOMPARE(setting("Option2"), QStringLiteral("True"));
}

void TestMainWindow::keyboardReordersTheList()
{
    FormHarness h;
    Form1& f = h.load();
    // Entries are added through the file list, not the view. itemText counts from 1 to count().
    for (const char* path : {"/d/a.xlsx", "/d/b.xlsx", "/d/c.xlsx"})
        f.fileList().AddFileToList(QLatin1String(path));
    auto items = [&f] {
        QStringList texts;
        for (int i = 1; i <= f.fileList().count(); ++i)
            texts << f.fileList().itemText(i);
        return texts;
    };
    // Row 1 of the view, b, is made current before Ctrl+Up moves it to the top.
    f.ListView1->setCurrentItem(f.ListView1->topLevelItem(1));
    QTest::keyClick(f.ListView1, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(items(), QStringList({"/d/b.xlsx", "/d/a.xlsx", "/d/c.xlsx"}));
    QCOMPARE(f.ListView1->currentItem()->text(0), QStringLiteral("/d/b.xlsx")); // it stays selected
    QTest::keyClick(f.ListView1, Qt::Key_Up, Qt::ControlModifier); // at the top: nothing
    QCOMPARE(items(), QStringList({"/d/b.xlsx", "/d/a.xlsx", "/d/c.xlsx"}));
    QTest::keyClick(f.ListView1, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(f.ListView1, Qt::Key_Down, Qt::ControlModifier);
    // From b at the top, two Ctrl+Down presses take it past a and then c, giving a, c, b.
    QCOMPARE(items(), QStringList({"/d/a.xlsx", "/d/c.xlsx", "/d/b.xlsx"}));
    QTest::keyClick(f.ListView1, Qt::Key_Down, Qt::ControlModifier); // at the bottom: nothing
    QCOMPARE(items(), QStringList({"/d/a.xlsx", "/d/c.xlsx", "/d/b.xlsx"}));
    // Plain arrows only move the selection.
    QTest::keyClick(f.ListView1, Qt::Key_Up);
    // Plain Up moves the current row from b to c and leaves the order alone.
    QCOMPARE(items(), QStringList({"/d/a.xlsx", "/d/c.xlsx", "/d/b.xlsx"}));
    QCOMPARE(f.ListView1->currentItem()->text(0), QStringLiteral("/d/c.xlsx"));
    // While the window is busy the list keeps its order, as with the mouse.
    f.setMousePointer(Form1::PointerBusy);
    // With the window busy, Ctrl+Up leaves c where it is.
    QTest::keyClick(f.ListView1, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(items(), QStringList({"/d/a.xlsx", "/d/c.xlsx", "/d/b.xlsx"}));
}

void TestMainWindow::readableUnderEveryPalette_data()
{
    QTest::addColumn<QPalette>("palette");
    // The style's own palette stands for an ordinary light desktop. The other palettes set only
    // the roles that the checks below read.
    QPalette light = QApplication::style()->standardPalette();
    QTest::newRow("light") << light;
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x3c));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    QTest::newRow("dark") << dark;
    QPalette contrast;
    contrast.setColor(QPalette::Window, Qt::black);
    contrast.setColor(QPalette::WindowText, Qt::yellow);
    contrast.setColor(QPalette::Disabled, QPalette::WindowText, Qt::green);
    contrast.setColor(QPalette::Base, Qt::black);
    contrast.setColor(QPalette::Text, Qt::white);
    contrast.setColor(QPalette::Button, Qt::black);
    contrast.setColor(QPalette::ButtonText, Qt::white);
    QTest::newRow("high contrast, dark") << contrast;
    QPalette contrastLight;
    contrastLight.setColor(QPalette::Window, Qt::white);
    contrastLight.setColor(QPalette::WindowText, Qt::black);
    contrastLight.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x60, 0x60, 0x60));
    contrastLight.setColor(QPalette::Base, Qt::white);
    contrastLight.setColor(QPalette::Text, Qt::black);
    QTest::newRow("high contrast, light") << contrastLight;
}

// The window keeps its white background under any desktop palette, so
// what is written on it must not follow a palette made for a dark one.
void TestMainWindow::readableUnderEveryPalette()
{
    QFETCH(QPalette, palette);
    // The application palette is saved and restored by a scope guard, so a failed check that
    // returns early does not leave the next test on this palette.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(palette);
    auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    // Each palette is tried on a plain window and on a skinned one. When skinned, the window
    // colour is not required to be white.
    for (const bool skinned : {false, true}) {
        FormHarness h;
        if (skinned)
            h.programFile(QStringLiteral("x/o.cjs"), "/* skin */");
        Form1& f = h.load();
        // Option2 checked and Frame3 disabled give the disabled colours something to be checked
        // against.
        f.Option2->setChecked(true); // Frame3 and its box disabled
        f.Frame3->setEnabled(false);
        for (QWidget* w : {static_cast<QWidget*>(&f), static_cast<QWidget*>(f.Frame2), static_cast<QWidget*>(f.Frame3),
                           static_cast<QWidget*>(f.Option1), static_cast<QWidget*>(f.Option2)}) {
            const QPalette p = w->palette();
            const QString where = w->objectName() + (skinned ? QStringLiteral(" (skinned)") : QString());
            if (!skinned)
                QCOMPARE(p.color(QPalette::Window), QColor(Qt::white));
            const double active = ContrastRatio(p.color(QPalette::Active, QPalette::WindowText),
                                                p.color(QPalette::Active, QPalette::Window));
            // Active text needs a contrast ratio of at least 4.5 against its background, and
            // disabled text at least 3.0.
            QVERIFY2(active >= 4.5, qPrintable(where + QStringLiteral(": %1").arg(active)));
            const double disabled = ContrastRatio(p.color(QPalette::Disabled, QPalette::WindowText),
                                                  p.color(QPalette::Disabled, QPalette::Window));
            QVERIFY2(disabled >= 3.0, qPrintable(where + QStringLiteral(" disabled: %1").arg(disabled)));
        }
        // The options' circles read on their white as well.
        for (QWidget* w : {static_cast<QWidget*>(f.Option1), static_cast<QWidget*>(f.Option2)})
            QVERIFY(ContrastRatio(w->palette().color(QPalette::Active, QPalette::Text),
                                  w->palette().color(QPalette::Active, QPalette::Base))
                    >= 4.5);
        // What the box and the list show follows the palette whole.
        for (QWidget* w : {static_cast<QWidget*>(f.Text1), static_cast<QWidget*>(f.ListView1)})
            QVERIFY(ContrastRatio(w->palette().color(QPalette::Active, QPalette::Text),
                                  w->palette().color(QPalette::Active, QPalette::Base))
                    >= 4.5);
    }
}

// The texts in the user's language where a catalogue has them; without
// one (and in every other test) the system's own English texts.
void TestMainWindow::germanDesktopSeesGermanTexts()
{
    // The test folder has no French catalogue, so installing it returns false, while the German
    // one is found.
    QVERIFY(!InstallTranslations(QLocale(QLocale::French, QLocale::France), {PELORIN_TRANSLATIONS_DIR}));
    QVERIFY(InstallTranslations(QLocale(QLocale::German, QLocale::Germany), {PELORIN_TRANSLATIONS_DIR}));
    // The guard removes the German catalogue however the test leaves, since every other test
    // expects English.
    auto english = qScopeGuard([] { RemoveTranslations(); });
    {
        FormHarness h;
        Form1& f = h.load();
        QCOMPARE(f.PushButton2->text(), QStringLiteral("Nach XLS &konvertieren"));
        QCOMPARE(f.Frame2->title(), QStringLiteral("Speicheroption"));
        QCOMPARE(f.ListView1->headerItem()->text(0), QStringLiteral("XLSX-Datei(en)"));
        QCOMPARE(f.ProgressBar1->text(), QStringLiteral("Fortschrittsbalken"));
        QCOMPARE(QAccessible::queryAccessibleInterface(f.PushButton3)->text(QAccessible::Name),
                 QStringLiteral("Zielordner wählen"));
        QCOMPARE(f.windowTitle(), QStringLiteral("Pelorin Workbook Downgrade Tool")); // a name stays
    }
    // The boxes' fixed lines, line by line; what is not fixed (a path, a
    // place in the code) stays as it is.
    QCOMPARE(TranslateLines(QStringLiteral("Done.")), QStringLiteral("Fertig."));
    const QString report = TranslateLines(ErrorReportText(QStringLiteral("\"/d/a b.xlsx\" is gone."),
                                                          ErrorLocation::DoItByFile, 100));
    QCOMPARE(report, QStringLiteral("\"/d/a b.xlsx\" is gone.\r\nin Tovanel2021/08/31.Excel1.DoItByFile at line "
                                    "100\r\rBitte senden Sie ein Bildschirmfoto dieser Meldung an "
                                    "support@varnholt.example"));
    // The list of a run's losses: each sentence, its phrases and the words
    // around it in German, what fills them as it is; a report stays English.
    const ContentLoss sparklines{QStringLiteral("/d/a.xlsx"), QStringLiteral("Data"), QStringLiteral("B2"),
                                 LossText(QT_TRANSLATE_NOOP("Losses", "%1 sparkline(s) cannot be kept in the .xls "
                                                                      "format."))
                                     .arg(3),
                                 LossKind::Sparkline, 3};
    const ContentLoss window{QStringLiteral("/d/a.xlsx"), QStringLiteral("header"), QString(),
                             LossText(QT_TRANSLATE_NOOP("Losses", "window settings that could not be kept in the "
                                                                  ".xls: %1"))
                                 .arg(QList<LossText>{LossText(QT_TRANSLATE_NOOP("Losses", "hidden gridlines")),
                                                      LossText(QT_TRANSLATE_NOOP("Losses", "zoom %1 %")).arg(85)}),
                             LossKind::WindowSettings};
    // Two losses of one workbook give three lines; the first line is not checked here.
    const QStringList lines = LossListLines({sparklines, window});
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(1), QStringLiteral("    Blatt „Data“, B2: 3 Sparkline(s) können im .xls-Format nicht erhalten "
                                         "bleiben."));
    QVERIFY2(lines.at(2).startsWith(QStringLiteral("    Blatt „header“: ")), qPrintable(lines.at(2)));
    // The window-settings sentence is translated together with each phrase it holds: the gridlines
    // phrase no longer reads "hidden", and the zoom phrase keeps its number.
    QVERIFY2(!lines.at(2).contains(QLatin1String("hidden")) && lines.at(2).contains(QLatin1String("85 %")),
             qPrintable(lines.at(2)));
    QVERIFY2(LossListIntro(1).startsWith(QStringLiteral("1 Arbeitsmappe")), qPrintable(LossListIntro(1)));
    // The report line keeps its English wording while translations are installed.
    QCOMPARE(LossLine(sparklines), QStringLiteral("/d/a.xlsx, sheet \"Data\", B2: 3 sparkline(s) cannot be kept in "
                                                  "the .xls format."));
    // Every line of the fixed boxes shown by the layers below the window is
    // in the catalogue, so none of them drifts out of it unseen.
    const QStringList fixed{NotInstalledMessage() + QStringLiteral("\r\n\r\n") + OfficePackageLine(),
                            ProceedAnywayQuestion(),
                            OpenSamplesQuestion,
                            BrowsePrompt,
                            QStringLiteral("No files added."),
                            QStringLiteral("Folder does not exist. Please select another folder."),
                            ErrorReportTitle,
                            LossListTitle(),
                            UnaddableNamesMessage({QStringLiteral("/d/x")}).section(QLatin1Char('\r'), 0, 0)};
    // Each fixed text is split on CRLF, CR or LF, and every non-empty line must change when
    // translated, so an untranslated line fails by name. Only the first line of the
    // unaddable-names message, up to its first CR, is taken.
    for (const QString& text : fixed)
        for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts))
            QVERIFY2(TranslateLines(line) != line, qPrintable(line));
    RemoveTranslations();
    QCOMPARE(TranslateLines(QStringLiteral("Done.")), QStringLiteral("Done."));
    // Back in English, a list line is the report line without its leading path, indented by four
    // spaces: "/d/a.xlsx, sheet "Data", B2: …" becomes "    sheet "Data", B2: …".
    QCOMPARE(LossListLines({sparklines}).at(1), QStringLiteral("    ") + LossLine(sparklines).section(QStringLiteral(", "), 1));
}

namespace {

// The messages of a catalogue: "context\nsource" and the translation, empty
// where it is unfinished.
QHash<QString, QString> CatalogueMessages(const QString& file)
{
    // Keys join context and source with a line feed, and a repeated key keeps the last translation
    // read. A file that cannot be opened gives an empty hash.
    QHash<QString, QString> messages;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&f);
    QString context, source;
    // readNextStartElement stops at an end element, so the atEnd test keeps the walk going through
    // the whole file. Only start elements are looked at.
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            const bool unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            const QString text = xml.readElementText();
            // An unfinished translation is stored as empty, so it fails the not-translated check
            // just as a missing one would.
            messages.insert(context + QLatin1Char('\n') + source, unfinished ? QString() : text);
        }
    }
    return messages;
}

QStringList Markers(const QString& text)
{
    QStringList found;
    // Markers are %1, %2 and so on. Sorting lets a translation reorder them while the counts must
    // still match: "%1 of %2" and "%2 von %1" agree.
    static const QRegularExpression marker(QStringLiteral("%\\d+"));
    for (QRegularExpressionMatchIterator it = marker.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

} // namespace

// Every text the code marks for the catalogues (the window's, and the
// sentences that name a workbook's losses in the layers below it) is in the
// German catalogue, translated, with the same markers: lupdate reads the
// sources afresh into a catalogue of its own, held against the one kept.
void TestMainWindow::everyMarkedTextTranslated()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fresh = dir.filePath(QStringLiteral("fresh_de.ts"));
    const QString src = QStringLiteral(PELORIN_SOURCE_TREE "/src/");
    QProcess lupdate;
    // Locations are left out and obsolete entries dropped, so the fresh catalogue holds only the
    // texts that the five source folders mark now.
    lupdate.start(QStringLiteral(PELORIN_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"), QStringLiteral("-locations"),
                   QStringLiteral("none"), src + QStringLiteral("gui"), src + QStringLiteral("core"),
                   src + QStringLiteral("convert"), src + QStringLiteral("fidelity"), src + QStringLiteral("office"),
                   QStringLiteral("-ts"), fresh});
    // Up to two minutes are allowed for the scan.
    QVERIFY(lupdate.waitForFinished(120000));
    QCOMPARE(lupdate.exitCode(), 0);
    const QHash<QString, QString> marked = CatalogueMessages(fresh);
    const QHash<QString, QString> kept =
        CatalogueMessages(QStringLiteral(PELORIN_SOURCE_TREE "/translations/pelorin-downgrade_de.ts"));
    // A lower bound on the count keeps a scan that found almost nothing from passing as complete.
    QVERIFY(marked.size() > 200);
    int sentences = 0;
    for (auto it = marked.cbegin(); it != marked.cend(); ++it) {
        // The source text is the part of the key after the line feed.
        const QString source = it.key().section(QLatin1Char('\n'), 1);
        // The bool adds one for each key in the Losses context, and more than 150 of them are
        // required below.
        sentences += it.key().startsWith(QLatin1String("Losses\n"));
        QVERIFY2(kept.contains(it.key()), qPrintable(QStringLiteral("not in the catalogue: ") + it.key()));
        const QString german = kept.value(it.key());
        QVERIFY2(!german.isEmpty(), qPrintable(QStringLiteral("not translated: ") + it.key()));
        QVERIFY2(Markers(german) == Markers(source), qPrintable(it.key() + QStringLiteral(" -> ") + german));
    }
    QVERIFY(sentences > 150);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
