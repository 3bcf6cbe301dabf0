// The sheets' window settings: what the package's sheet views say, which
// of them a written .xls lacks (named once per sheet, never when kept),
// and the program as a user runs it on a workbook with frozen panes, a
// zoom, hidden gridlines, a split window in page-break preview, hidden
// zero values and headings, and its second sheet active: what our reader
// and python3-xlrd read from the .xls agree, and every setting is kept or
// named.
#include "fidelity/LostWindowSettings.h"
#include "xlsx/SheetWindows.h"
#include "xlsx/XlsxPackage.h"
#include "xls/XlsWorkbook.h"
#include "OfficeTesting.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using OfficeTesting::fixture;

class TestViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsSheetViews_data();
    void readsSheetViews();
    void readsTheFixture();
    void namesWhatIsLost_data();
    void namesWhatIsLost();
    void keptOrNamedThroughTheProgram();
};

namespace {

QString describe(const SheetWindow& w)
{
    const char* pane = w.pane == SheetWindow::Pane::Frozen ? "frozen" : w.pane == SheetWindow::Pane::Split ? "split" : "none";
    return QStringLiteral("grid %1 headers %2 zeros %3 pbp %4 zoom %5 top %6 pane %7 %8,%9")
        .arg(int(w.showGrid))
        .arg(int(w.showHeaders))
        .arg(int(w.showZeros))
        .arg(int(w.pageBreakPreview))
        .arg(w.zoom)
        .arg(CellName(w.leftColumn, w.topRow))
        .arg(QLatin1String(pane))
        .arg(w.xSplit)
        .arg(w.ySplit);
}

QByteArray sheetPart(const QByteArray& views, const QByteArray& root = "worksheet")
{
    return "<?xml version=\"1.0\"?><" + root + " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        + views + "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></" + root + ">";
}

// The view a sheet of `flags` shows in a .xls (the WINDOW2 flags; zooms and
// panes set by the caller).
XlsSheetView xlsView(int flags)
{
    XlsSheetView v;
    v.window = true;
    v.showGrid = flags & 0x0002;
    v.showHeaders = flags & 0x0004;
    v.frozen = flags & 0x0008;
    v.showZeros = flags & 0x0010;
    v.displayed = flags & 0x0400;
    v.pageBreakPreview = flags & 0x0800;
    return v;
}

} // namespace

void TestViews::readsSheetViews_data()
{
    QTest::addColumn<QByteArray>("part");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");
    const QString plain = QStringLiteral("grid 1 headers 1 zeros 1 pbp 0 zoom 100 top A1 pane none 0,0");
    QTest::newRow("no views") << sheetPart({}) << false << plain;
    QTest::newRow("plain view") << sheetPart("<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>") << true << plain;
    QTest::newRow("frozen, zoomed, no grid")
        << sheetPart("<sheetViews><sheetView showGridLines=\"0\" zoomScale=\"85\" workbookViewId=\"0\">"
                     "<pane xSplit=\"2\" ySplit=\"2\" topLeftCell=\"C3\" activePane=\"bottomRight\" state=\"frozen\"/>"
                     "<selection pane=\"bottomRight\" activeCell=\"C3\" sqref=\"C3\"/></sheetView></sheetViews>")
        << true << QStringLiteral("grid 0 headers 1 zeros 1 pbp 0 zoom 85 top A1 pane frozen 2,2");
    QTest::newRow("split in page-break preview, words for booleans")
        << sheetPart("<sheetViews><sheetView showZeros=\"false\" showRowColHeaders=\"false\" view=\"pageBreakPreview\" "
                     "topLeftCell=\"B10\" zoomScale=\"70\"><pane xSplit=\"1800\" ySplit=\"0\"/></sheetView></sheetViews>")
        << true << QStringLiteral("grid 1 headers 0 zeros 0 pbp 1 zoom 70 top B10 pane split 1800,0");
    QTest::newRow("only the first view counts")
        << sheetPart("<sheetViews><sheetView zoomScale=\"120\"/><sheetView zoomScale=\"50\" showGridLines=\"0\"/>"
                     "</sheetViews>")
        << true << QStringLiteral("grid 1 headers 1 zeros 1 pbp 0 zoom 120 top A1 pane none 0,0");
    QTest::newRow("zoom beyond Excel's, pane of no size, broken cell")
        << sheetPart("<sheetViews><sheetView zoomScale=\"4000\" topLeftCell=\"nowhere\">"
                     "<pane xSplit=\"0\" ySplit=\"0\" state=\"frozen\"/></sheetView></sheetViews>")
        << true << QStringLiteral("grid 1 headers 1 zeros 1 pbp 0 zoom 400 top A1 pane none 0,0");
    QTest::newRow("strict namespace")
        << QByteArray("<worksheet xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><sheetViews><sheetView "
                      "showGridLines=\"0\"/></sheetViews><sheetData/></worksheet>")
        << true << QStringLiteral("grid 0 headers 1 zeros 1 pbp 0 zoom 100 top A1 pane none 0,0");
    // A chart sheet's view gives its zoom only: the .xls holds its chart on a worksheet.
    QTest::newRow("chart sheet")
        << sheetPart("<sheetViews><sheetView zoomScale=\"50\" showGridLines=\"0\"/></sheetViews>", "chartsheet") << true
        << QStringLiteral("grid 1 headers 1 zeros 1 pbp 0 zoom 50 top A1 pane none 0,0");
    QTest::newRow("dialog sheet") << sheetPart("<sheetViews><sheetView zoomScale=\"50\"/></sheetViews>", "dialogsheet")
                                  << false << plain;
    QTest::newRow("view after the cells is none")
        << QByteArray("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/>"
                      "<sheetViews><sheetView zoomScale=\"50\"/></sheetViews></worksheet>")
        << false << plain;
}

void TestViews::readsSheetViews()
{
    QFETCH(QByteArray, part);
    QFETCH(bool, found);
    QFETCH(QString, expected);
    QBuffer device(&part);
    QVERIFY(device.open(QIODevice::ReadOnly));
    SheetWindow window;
    QCOMPARE(ReadSheetWindow(device, window), found);
    QCOMPARE(describe(window), expected);
}

void TestViews::readsTheFixture()
{
    const XlsxPackage package(fixture(QStringLiteral("window-settings.xlsx")));
    QVERIFY(package.isOpen());
    const QList<XlsxPackage::Sheet> parts = package.sheets();
    QCOMPARE(parts.size(), 2);
    const SheetWindows windows = ReadSheetWindows(package, parts);
    QVERIFY(windows.any());
    QCOMPARE(windows.activeSheet, 1);
    QCOMPARE(describe(windows.sheets.value(parts.at(0).part)),
             QStringLiteral("grid 0 headers 1 zeros 0 pbp 0 zoom 85 top A1 pane frozen 2,2"));
    QCOMPARE(windows.sheets.value(parts.at(0).part).frozenAt(), QStringLiteral("C3"));
    QCOMPARE(describe(windows.sheets.value(parts.at(1).part)),
             QStringLiteral("grid 1 headers 0 zeros 0 pbp 1 zoom 70 top B10 pane split 1800,2400"));
    // Both sheets hide their zero values; only one its headings.
    QVERIFY(windows.everySheet(parts, [](const SheetWindow& w) { return !w.showZeros; }));
    QVERIFY(!windows.everySheet(parts, [](const SheetWindow& w) { return !w.showHeaders; }));
}

// The package's settings of one sheet against the .xls's window: named
// when the .xls shows it otherwise, in one line for the sheet.
void TestViews::namesWhatIsLost_data()
{
    QTest::addColumn<int>("setting"); // which package setting, below
    QTest::addColumn<int>("flags");   // the .xls's WINDOW2 flags
    QTest::addColumn<int>("zoom");    // the .xls's SCL, percent
    QTest::addColumn<QPoint>("pane"); // the .xls's PANE x, y; (-1, -1) for none
    QTest::addColumn<QString>("named"); // what the line says; empty when nothing is lost
    const int shown = 0x06B6; // grid, headers, zeros, selected, displayed
    const QPoint none(-1, -1);
    QTest::newRow("frozen kept") << 0 << (shown | 0x0108) << 0 << QPoint(2, 2) << QString();
    QTest::newRow("frozen lost") << 0 << shown << 0 << none << QStringLiteral("frozen panes at C3");
    QTest::newRow("frozen elsewhere") << 0 << (shown | 0x0108) << 0 << QPoint(1, 2)
                                      << QStringLiteral("frozen panes at C3");
    QTest::newRow("split kept") << 1 << shown << 0 << QPoint(1800, 0) << QString();
    QTest::newRow("split frozen instead") << 1 << (shown | 0x0108) << 0 << QPoint(2, 0)
                                          << QStringLiteral("a split window");
    QTest::newRow("first cell lost") << 2 << shown << 0 << none << QStringLiteral("the first cell shown (B10)");
    QTest::newRow("zoom kept") << 3 << shown << 85 << none << QString();
    QTest::newRow("zoom lost") << 3 << shown << 0 << none << QStringLiteral("zoom 85 %");
    QTest::newRow("gridlines kept") << 4 << (shown & ~0x0002) << 0 << none << QString();
    QTest::newRow("gridlines lost") << 4 << shown << 0 << none << QStringLiteral("hidden gridlines");
    QTest::newRow("page-break preview kept") << 5 << (shown | 0x0800) << 0 << none << QString();
    QTest::newRow("page-break preview lost") << 5 << shown << 0 << none << QStringLiteral("page-break preview");
    QTest::newRow("zeros kept") << 6 << (shown & ~0x0010) << 0 << none << QString();
    QTest::newRow("zeros lost") << 6 << shown << 0 << none << QStringLiteral("hidden zero values");
    QTest::newRow("headings lost") << 7 << shown << 0 << none << QStringLiteral("hidden row and column headings");
    QTest::newRow("nothing set, nothing named") << -1 << shown << 0 << none << QString();
}

void TestViews::namesWhatIsLost()
{
    QFETCH(int, setting);
    QFETCH(int, flags);
    QFETCH(int, zoom);
    QFETCH(QPoint, pane);
    QFETCH(QString, named);
    SheetWindow w;
    switch (setting) {
    case 0: w.pane = SheetWindow::Pane::Frozen; w.xSplit = 2; w.ySplit = 2; break;
    case 1: w.pane = SheetWindow::Pane::Split; w.xSplit = 1800; break;
    case 2: w.topRow = 9; w.leftColumn = 1; break;
    case 3: w.zoom = 85; break;
    case 4: w.showGrid = false; break;
    case 5: w.pageBreakPreview = true; break;
    case 6: w.showZeros = false; break;
    case 7: w.showHeaders = false; break;
    default: break;
    }
    const QList<XlsxPackage::Sheet> parts{{QStringLiteral("Other"), QStringLiteral("xl/worksheets/sheet1.xml")},
                                          {QStringLiteral("Data"), QStringLiteral("xl/worksheets/sheet2.xml")}};
    SheetWindows windows;
    windows.sheets.insert(parts.at(1).part, w);
    XlsWorkbook book;
    book.sheets.resize(2);
    book.sheets[0].view = xlsView(0x06B6);
    XlsSheetView& v = book.sheets[1].view;
    v = xlsView(flags);
    v.zoom = zoom;
    if (pane != QPoint(-1, -1)) {
        v.pane = true;
        v.paneX = pane.x();
        v.paneY = pane.y();
    }
    const QList<ContentLoss> lost = LostWindowSettings(windows, book, parts);
    if (named.isEmpty()) {
        QVERIFY2(lost.isEmpty(), qPrintable(LossLines(lost).join(QLatin1Char('\n'))));
        return;
    }
    QCOMPARE(lost.size(), 1);
    QCOMPARE(lost.first().sheet, QStringLiteral("Data"));
    QVERIFY(lost.first().what.toString().startsWith(QLatin1String("window settings")));
    QVERIFY2(lost.first().what.toString().endsWith(QLatin1String(": ") + named), qPrintable(lost.first().what.toString()));

    // The active sheet, when another than the first, is named where the
    // .xls shows another; and nothing is compared with a .xls of other sheets.
    windows.activeSheet = 1;
    book.sheets[1].view.displayed = false;
    QVERIFY(LostWindowSettings(windows, book, parts).first().what.toString().contains(QLatin1String("sheet shown when")));
    book.sheets.resize(3);
    QVERIFY(LostWindowSettings(windows, book, parts).isEmpty());
}

// The fixture through the program as a user runs it: what the .xls shows
// is read alike by our reader and by xlrd; each setting of the package is
// in the .xls or named on its sheet's line, never both; the hidden zero
// values (hidden on every sheet) and the active sheet are kept.
void TestViews::keptOrNamedThroughTheProgram()
{
    QTemporaryDir folder, runtime;
    const QString source = folder.filePath(QStringLiteral("window-settings.xlsx"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("window-settings.xlsx")), source));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("PELORIN_NO_VERIFY"));
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("PELORIN_BIN_DIR") + QStringLiteral("/pelorin-downgrade"),
                  {QStringLiteral("--convert"), QStringLiteral("--beside"), source});
    QVERIFY(program.waitForFinished(300000));
    const QString said = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(program.exitCode() == 0 || program.exitCode() == 1, qPrintable(said));
    const QString xls = source.chopped(1);
    const XlsWorkbook book = XlsWorkbook::read(xls);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.sheets.size(), 2);

    // xlrd's view of each sheet's window, as our reader reads it
    QProcess xlrd;
    xlrd.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, xlrd\n"
                               "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                               "for s in b.sheets():\n"
                               "    print(s.name, s.show_grid_lines, s.show_sheet_headers, s.show_zero_values,\n"
                               "          s.panes_are_frozen, s.sheet_visible, s.show_in_page_break_preview,\n"
                               "          s.first_visible_rowx, s.first_visible_colx, s.vert_split_pos, s.horz_split_pos,\n"
                               "          s.scl_mag_factor or 0)\n"),
                xls});
    QVERIFY(xlrd.waitForFinished(60000));
    QVERIFY2(xlrd.exitCode() == 0, xlrd.readAllStandardError().constData());
    QStringList ours;
    for (const XlsSheet& s : book.sheets) {
        const XlsSheetView& v = s.view;
        ours << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12")
                    .arg(s.name)
                    .arg(int(v.showGrid))
                    .arg(int(v.showHeaders))
                    .arg(int(v.showZeros))
                    .arg(int(v.frozen))
                    .arg(int(v.displayed))
                    .arg(int(v.pageBreakPreview))
                    .arg(v.topRow)
                    .arg(v.leftColumn)
                    .arg(v.pane ? v.paneX : 0)
                    .arg(v.pane ? v.paneY : 0)
                    .arg(v.zoom);
    }
    QCOMPARE(ours, QString::fromUtf8(xlrd.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts));

    // Kept: the zero values hidden on both sheets, the second sheet shown.
    QVERIFY(!book.sheets.at(0).view.showZeros && !book.sheets.at(1).view.showZeros);
    QVERIFY(book.sheets.at(1).view.displayed && !book.sheets.at(0).view.displayed);
    // Every other setting kept or named: what our reader finds lost is on
    // the sheet's one line, and nothing kept is named.
    const XlsxPackage package(source);
    const SheetWindows windows = ReadSheetWindows(package, package.sheets());
    const QList<ContentLoss> lost = LostWindowSettings(windows, book, package.sheets());
    QStringList lines;
    for (const QString& line : said.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("window setting")))
            lines << line;
    QCOMPARE(lines.size(), lost.size());
    for (const ContentLoss& l : lost) {
        const QString prefix = QStringLiteral("%1, sheet \"%2\": ").arg(source, l.sheet);
        QVERIFY2(said.contains(prefix + l.what.toString()), qPrintable(said));
    }
    // Each setting kept or named, never both (what this office cannot
    // keep without a visible window, see WindowSettings.h, is named).
    auto lineOf = [&](const QString& sheet) {
        return lines.filter(QStringLiteral("sheet \"%1\": ").arg(sheet)).join(QLatin1Char('\n'));
    };
    const XlsSheetView& data = book.sheets.at(0).view;
    const XlsSheetView& notes = book.sheets.at(1).view;
    const struct {
        QString sheet, words;
        bool kept;
    } settings[] = {
        {QStringLiteral("Data"), QStringLiteral("frozen panes at C3"),
         data.frozen && data.pane && data.paneX == 2 && data.paneY == 2},
        {QStringLiteral("Data"), QStringLiteral("zoom 85 %"), data.shownZoom() == 85},
        {QStringLiteral("Data"), QStringLiteral("hidden gridlines"), !data.showGrid},
        {QStringLiteral("Notes"), QStringLiteral("a split window"), notes.pane && !notes.frozen},
        {QStringLiteral("Notes"), QStringLiteral("the first cell shown (B10)"), notes.topRow == 9 && notes.leftColumn == 1},
        {QStringLiteral("Notes"), QStringLiteral("page-break preview"), notes.pageBreakPreview},
        {QStringLiteral("Notes"), QStringLiteral("zoom 70 %"), notes.shownZoom() == 70},
        {QStringLiteral("Notes"), QStringLiteral("hidden row and column headings"), !notes.showHeaders},
        {QStringLiteral("Data"), QStringLiteral("zero values"), true},
        {QStringLiteral("Notes"), QStringLiteral("zero values"), true},
    };
    for (const auto& s : settings)
        QVERIFY2(s.kept != lineOf(s.sheet).contains(s.words),
                 qPrintable(QStringLiteral("%1 on %2: kept %3, said:\n%4").arg(s.words, s.sheet).arg(s.kept).arg(said)));
    // What each sheet's window record is given after the store is kept
    // per sheet: gridlines, the first cell shown, page-break preview and
    // headings hidden on one sheet only.
    QVERIFY(!data.showGrid && notes.showGrid);
    QVERIFY(notes.topRow == 9 && notes.leftColumn == 1);
    QVERIFY(notes.pageBreakPreview && !data.pageBreakPreview);
    QVERIFY(data.showHeaders && !notes.showHeaders);
}

QTEST_GUILESS_MAIN(TestViews)
#include "tst_views.moc"
