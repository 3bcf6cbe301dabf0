// The reader of written .xls files: hand-made BIFF8 streams in a compound
// file, whole and damaged, and randomly damaged copies that must never
// crash it.
#include "xls/BiffRecords.h"
#include "xls/CompoundFile.h"
#include "xls/XlsCellFormats.h"
#include "xls/XlsChartSheets.h"
#include "xls/XlsFontNames.h"
#include "xls/XlsFormulaResults.h"
#include "xls/XlsFormulasAsValues.h"
#include "xls/XlsSelections.h"
#include "xls/XlsHeaderFooter.h"
#include "xls/XlsHeaderFooterPictures.h"
#include "xls/XlsHyperlinkMarks.h"
#include "xls/XlsNoteRuns.h"
#include "xls/XlsWorkbookLock.h"
#include "xls/XlsSheetNames.h"
#include "xls/XlsStyleNames.h"
#include "xls/XlsSheetPatch.h"
#include "xls/XlsWindowRecords.h"
#include "xls/XlsGlobalsPatch.h"
#include "xls/XlsFile.h"
#include "xls/XlsStructure.h"
#include "xls/LittleEndian.h"
#include "xls/XlsWorkbook.h"
#include "ConditionCalls.h"
#include "XlsBytes.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <QRandomGenerator>
#include <QtTest>

using namespace XlsBytes;

class TestXls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void structureFaults_data();
    void structureFaults();
    void structureMends_data();
    void structureMends();
    void conditionCallsMended_data();
    void conditionCallsMended();
    void readsSheetsAndCells();
    void readsSharedStringsAcrossContinues();
    void tellsDates();
    void readsSmallStreams();
    void readsWindowSettings_data();
    void readsWindowSettings();
    void damagedFilesFail_data();
    void damagedFilesFail();
    void randomDamageNeverCrashes();
    void readsConditionalFormats();
    void lockedSheetGetsUnknownPassword_data();
    void lockedSheetGetsUnknownPassword();
    void windowsSetInPlace();
    void r1c1ReferencesSet();
    void sheetNamesGiven();
    void styleNamesGiven();
    void panesAndZoomsAdded();

    // Names, autofilters, the workbook's protection; edits of the globals.
    void readsNamesProtectionAndFilters();
    void damagedNamesFail_data();
    void damagedNamesFail();
    void patchesGlobalsInPlace_data();
    void patchesGlobalsInPlace();
    void patchRefusesWhatItCannotDo();
    void randomDamageOfNamesNeverCrashes();

    // Fill patterns and centre across the selection given to cells.
    void cellLooksGiven();
    void builtInFormatsGiven();
    void patternColoursInThePalette_data();
    void patternColoursInThePalette();
    void cellLooksRefused_data();
    void cellLooksRefused();
    void cellLooksInAFile();
    void cellLooksStopAtTheLimitOfFormats();
    void linkPlacesGiven_data();
    void linkPlacesGiven();
    void linkPlacesInAFile();
    void linkTooltipsGiven();
    void fontsRenamed_data();
    void fontsRenamed();
    void chartSheetsMade_data();
    void chartSheetsMade();
    void headerAndFooterTexts_data();
    void headerAndFooterTexts();
    void otherPagesWritten_data();
    void otherPagesWritten();
    void headerFooterPicturesGiven();
    void headerFooterPicturesRefused_data();
    void headerFooterPicturesRefused();
    void noteRunsGiven();
    void noteRunsRefused();
    void workbookLocked_data();
    void workbookLocked();

    // The workbook's results given to the formulas the office wrote.
    void formulaResultsGiven_data();
    void formulaResultsGiven();
    void formulaResultsOfALongText();
    void formulasWrittenAsValues_data();
    void formulasWrittenAsValues();
    void selectionRecords();
};

namespace {

// A patch applied to the .xls at `path` as the program applies it: the file
// read once, patched in memory, written once. When the file cannot be read
// or written, nothing of the patch is kept.
template <class Patch>
bool applyToFile(Patch& patch, const QString& path, QString* error = nullptr)
{
    XlsFile file;
    const bool done = file.read(path) && patch.apply(file) && file.write(path);
    if (!done) {
        if constexpr (requires { patch.notWritten(); })
            patch.notWritten();
        if (error)
            *error = file.error().isEmpty() ? patch.error() : file.error();
    }
    return done;
}


// The shared strings: a plain one; one whose characters go on in a
// CONTINUE record two bytes wide; one with rich text runs split across
// the next CONTINUE; one with a phonetic block.
QByteArray sharedStrings()
{
    QByteArray sst = u32(9) + u32(4);
    sst += string16(QStringLiteral("plain"));
    sst += u16(7) + u8(0) + chars(QStringLiteral("Grü"), false);
    QByteArray c1 = u8(1) + chars(QStringLiteral("ße→Ω"), true);
    c1 += u16(4) + u8(0x08) + u16(2) + chars(QStringLiteral("rich"), false) + u16(0) + u16(1);
    QByteArray c2 = u16(2) + u16(2); // the second run
    c2 += u16(5) + u8(0x04) + u32(6) + chars(QStringLiteral("kanji"), false) + QByteArray(6, '\x07');
    return record(0x00FC, sst) + record(0x003C, c1) + record(0x003C, c2);
}

QByteArray formats()
{
    QByteArray out = record(0x041E, u16(164) + string16(QStringLiteral("yyyy\\-mm\\-dd")))
        + record(0x041E, u16(165) + string16(QStringLiteral("0.00")))
        + record(0x041E, u16(166) + string16(QStringLiteral("[Red]\"day\"0")));
    auto xf = [](int format) { return record(0x00E0, u16(0) + u16(format) + QByteArray(16, '\0')); };
    for (int i = 0; i < 16; ++i)
        out += xf(0);
    out += xf(164) + xf(46) + xf(165) + xf(166); // 16 .. 19
    return out;
}

QByteArray dataSheet()
{
    QByteArray s = record(0x0200, u32(0) + u32(8) + u16(0) + u16(5) + u16(0));
    for (int c = 0; c < 4; ++c)
        s += labelSst(0, c, quint32(c));
    s += number(1, 0, 3.25);
    s += rk(1, 1, (12345u << 2) | 2);
    s += rk(1, 2, (1234u << 2) | 3);
    s += rk(1, 3, 0x40040000u);
    s += record(0x00BD, u16(2) + u16(0) + u16(15) + u32(quint32(-1 * 4) | 2) + u16(15) + u32((7u << 2) | 2) + u16(15)
                    + u32(0x3FE00000u) + u16(2));
    s += boolErr(3, 0, 1, false) + boolErr(3, 1, 0x2A, true);
    s += formulaNumber(4, 0, 42);
    s += formulaSpecial(4, 1, 0, 0);
    s += record(0x04BC, QByteArray(10, '\0')); // a shared formula between the formula and its text
    s += record(0x0207, u16(9) + u8(0) + chars(QStringLiteral("long"), false))
        + record(0x003C, u8(1) + chars(QStringLiteral(" text"), true));
    s += formulaSpecial(4, 2, 1, 1) + formulaSpecial(4, 3, 2, 0x07) + formulaSpecial(4, 4, 3, 0);
    s += record(0x0204, cellHead(5, 0) + string16(QStringLiteral("\uFEFFlabel"), true)); // no byte order mark
    s += number(6, 0, 40000, 16) + number(6, 1, 1.5, 17) + number(6, 2, 2, 18) + number(6, 3, 3, 19);
    s += number(6, 300, 1); // beyond the grid's 256 columns
    s += number(1, 0, 9.5); // written twice: the last counts
    s += record(0x00E5, u16(1) + u16(7) + u16(8) + u16(1) + u16(2));
    s += window2(0x071C, 0, 0, 0, 85) + scl(17, 20) + pane(2, 2, 2, 2); // frozen at C3, zoom 85 %, no grid
    return s;
}

QByteArray goodStream()
{
    return workbook(record(0x0022, u16(1)) + formats() + sharedStrings(),
                    {{QStringLiteral("Data"), dataSheet()},
                     {QStringLiteral("Hidden"), number(0, 0, 1), 1},
                     {QStringLiteral("Very"), {}, 2},
                     {QStringLiteral("Chart1"), {}, 0, 2}});
}

// One sheet whose last records are cut: its end record and part of the
// merged ranges before it.
QByteArray cutStream()
{
    QByteArray s = workbook(record(0x0022, u16(0)) + formats() + sharedStrings(), {{QStringLiteral("Data"), dataSheet()}});
    s.truncate(s.size() - 7);
    return s;
}

// The globals' records of names: the workbook's own SUPBOOK (two sheets),
// EXTERNSHEET entries for each sheet, and NAME records.
QByteArray nameRecord(int flags, int sheet, const QByteArray& name, bool wide, const QByteArray& formula)
{
    const int length = wide ? int(name.size()) / 2 : int(name.size());
    return record(0x0018, u16(flags) + u8(0) + u8(length) + u16(int(formula.size())) + u16(0) + u16(sheet)
                              + QByteArray(4, '\0') + u8(wide ? 1 : 0) + name + formula);
}
QByteArray area3d(int externSheet, int r1, int r2, int c1, int c2)
{
    return u8(0x3B) + u16(externSheet) + u16(r1) + u16(r2) + u16(c1 | 0xC000) + u16(c2 | 0xC000);
}
QByteArray nameGlobals()
{
    QByteArray g = record(0x01AE, u16(2) + u16(0x0401));
    g += record(0x0017, u16(2) + u16(0) + u16(0) + u16(0) + u16(0) + u16(1) + u16(1));
    g += record(0x0019, u16(0)) + record(0x0012, u16(1)) + record(0x0013, u16(0xDAA7));
    // Print area of the first sheet: whole columns A:D, cut at the grid.
    g += nameRecord(0x0020, 1, "\x06", false, area3d(0, 0, 0xFFFF, 0, 3));
    // Print area of the second: columns A:B and rows 3:4, a list in a memory token.
    const QByteArray list = area3d(1, 0, 0xFFFF, 0, 1) + area3d(1, 2, 3, 0, 0xFF) + u8(0x10);
    g += nameRecord(0x0020, 2, "\x06", false, u8(0x29) + u16(int(list.size())) + list);
    // The second sheet's autofilter range, hidden.
    g += nameRecord(0x0021, 2, "\x0D", false, area3d(1, 0, 4, 0, 2));
    // A user's name, wide, over a cell; one whose formula is a number.
    g += nameRecord(0, 0, chars(QStringLiteral("Größe"), true), true, u8(0x3A) + u16(1) + u16(6) + u16(2 | 0xC000));
    g += nameRecord(0, 0, "Rate", false, u8(0x1E) + u16(5));
    return g;
}
QByteArray filteredSheet()
{
    return record(0x009B, {}) + record(0x009D, u16(3)) + record(0x009E, u16(0) + u16(0) + QByteArray(20, '\0'))
        + number(0, 0, 1);
}
QByteArray namedStream()
{
    return workbook(nameGlobals(), {{QStringLiteral("One"), number(0, 0, 1)},
                                    {QStringLiteral("Two"), filteredSheet(), 1}});
}

// Cell formats for the looks' tests: 15 style formats, the default cell
// format and four of the office's cell formats (16 to 19), each filled
// solid with palette entry 8; a font in entry 10; the default palette.
QByteArray lookXf(bool style, int fillColour = 8, int alignment = 0)
{
    return record(0x00E0, u16(0) + u16(0) + u16(style ? 0xFFF5 : 0) + u8(alignment) + u8(0) + u8(0) + u8(0)
                              + u32(0) + u32(quint32(1) << 26) + u16(fillColour | 65 << 7));
}
QByteArray lookGlobals(const QByteArray& more = {})
{
    QByteArray g = record(0x0022, u16(0)) + record(0x0031, u16(220) + u16(0) + u16(10) + QByteArray(10, '\0'));
    for (int i = 0; i < 15; ++i)
        g += lookXf(true, 64);
    g += lookXf(false, 64);
    for (int i = 16; i < 20; ++i)
        g += lookXf(false, 8, 2); // centred, as the office writes centre across the selection
    QByteArray palette = u16(56);
    for (quint32 rgb : {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u, 0xFF00FFu, 0x00FFFFu,
                        0x800000u, 0x008000u, 0x000080u, 0x808000u, 0x800080u, 0x008080u, 0xC0C0C0u, 0x808080u,
                        0x9999FFu, 0x993366u, 0xFFFFCCu, 0xCCFFFFu, 0x660066u, 0xFF8080u, 0x0066CCu, 0xCCCCFFu,
                        0x000080u, 0xFF00FFu, 0xFFFF00u, 0x00FFFFu, 0x800080u, 0x800000u, 0x008080u, 0x0000FFu,
                        0x00CCFFu, 0xCCFFFFu, 0xCCFFCCu, 0xFFFF99u, 0x99CCFFu, 0xFF99CCu, 0xCC99FFu, 0xFFCC99u,
                        0x3366FFu, 0x33CCCCu, 0x99CC00u, 0xFFCC00u, 0xFF9900u, 0xFF6600u, 0x666699u, 0x969696u,
                        0x003366u, 0x339966u, 0x003300u, 0x333300u, 0x993300u, 0x993366u, 0x333399u, 0x333333u})
        palette += u8(int(rgb >> 16)) + u8(int(rgb >> 8)) + u8(int(rgb)) + u8(0);
    return g + record(0x0092, palette) + more;
}

// The 20 bytes of an XF of a stream, and the XF each cell of its first
// sheet names (blank ones too), by (column, row).
QByteArray xfOf(const QByteArray& stream, int index)
{
    BiffRecords records(stream, 0);
    BiffRecord r;
    int n = 0;
    while (records.next(r))
        if (r.type == 0x00E0 && n++ == index)
            return QByteArray(reinterpret_cast<const char*>(r.data), r.size);
    return {};
}
QMap<QPair<int, int>, int> firstSheetXfs(const QByteArray& stream)
{
    QMap<QPair<int, int>, int> xfs;
    BiffRecords records(stream, 0);
    BiffRecord r;
    int bofs = 0;
    auto at16 = [&](int p) { return int(r.data[p]) | int(r.data[p + 1]) << 8; };
    while (records.next(r)) {
        if (r.type == 0x0809 && ++bofs > 2)
            break;
        if (bofs < 2)
            continue;
        if (r.type == 0x0203 || r.type == 0x027E || r.type == 0x00FD || r.type == 0x0201)
            xfs.insert({at16(2), at16(0)}, at16(4));
        else if (r.type == 0x00BE)
            for (int i = 0; i < (r.size - 6) / 2; ++i)
                xfs.insert({at16(2) + i, at16(0)}, at16(4 + 2 * i));
    }
    return xfs;
}
int patternOf(const QByteArray& xf)
{
    return int(quint8(xf.at(17)) >> 2);
}
int alignmentOf(const QByteArray& xf)
{
    return xf.at(6) & 0x07;
}
int foreOf(const QByteArray& xf)
{
    return xf.at(18) & 0x7F;
}
int backOf(const QByteArray& xf)
{
    return (quint8(xf.at(18)) >> 7 | quint8(xf.at(19)) << 1) & 0x7F;
}

} // namespace

void TestXls::readsSheetsAndCells()
{
    const XlsWorkbook book = XlsWorkbook::fromBytes(compoundFile(goodStream()));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QVERIFY(book.dates1904);
    QCOMPARE(book.sheets.size(), 4);
    QCOMPARE(book.sheets.at(1).name, QStringLiteral("Hidden"));
    QCOMPARE(book.sheets.at(1).visibility, XlsSheet::Visibility::Hidden);
    QCOMPARE(book.sheets.at(2).visibility, XlsSheet::Visibility::VeryHidden);
    QCOMPARE(book.sheets.at(3).type, XlsSheet::Type::Chart);
    QCOMPARE(book.sheets.at(1).cells.size(), size_t(1));

    const XlsSheet& s = book.sheets.first();
    QCOMPARE(s.rowsEnd, 8);
    QCOMPARE(s.columnsEnd, 5);
    QCOMPARE(s.merges, QList<QRect>{QRect(QPoint(1, 7), QPoint(2, 8))});
    // the window records after the cells
    QVERIFY(s.view.frozen && s.view.pane && !s.view.showGrid);
    QCOMPARE(s.view.shownZoom(), 85);
    QVERIFY(!book.sheets.at(1).view.window);
    auto num = [&](int c, int r) {
        const XlsCell* cell = s.cell(c, r);
        return cell && cell->kind == XlsCell::Kind::Number ? cell->number : qQNaN();
    };
    QCOMPARE(num(0, 1), 9.5);
    QCOMPARE(num(1, 1), 12345.0);
    QCOMPARE(num(2, 1), 12.34);
    QCOMPARE(num(3, 1), 2.5);
    QCOMPARE(num(0, 2), -1.0);
    QCOMPARE(num(1, 2), 7.0);
    QCOMPARE(num(2, 2), 0.5);
    QCOMPARE(s.cell(0, 3)->kind, XlsCell::Kind::Boolean);
    QCOMPARE(s.cell(0, 3)->number, 1.0);
    QCOMPARE(s.cell(1, 3)->kind, XlsCell::Kind::Error);
    QCOMPARE(XlsWorkbook::errorText(int(s.cell(1, 3)->number)), QStringLiteral("#N/A"));
    QCOMPARE(num(0, 4), 42.0);
    QVERIFY(s.cell(0, 4)->formula);
    QCOMPARE(s.cell(1, 4)->kind, XlsCell::Kind::Text);
    QCOMPARE(s.cell(1, 4)->text, QStringLiteral("long text"));
    QCOMPARE(s.cell(2, 4)->kind, XlsCell::Kind::Boolean);
    QCOMPARE(s.cell(2, 4)->number, 1.0);
    QCOMPARE(s.cell(3, 4)->kind, XlsCell::Kind::Error);
    QCOMPARE(XlsWorkbook::errorText(int(s.cell(3, 4)->number)), QStringLiteral("#DIV/0!"));
    QCOMPARE(s.cell(4, 4)->kind, XlsCell::Kind::EmptyText);
    QCOMPARE(s.cell(0, 5)->text, QStringLiteral("\uFEFFlabel"));
    QVERIFY(!s.cell(0, 6 + 294)); // nothing past the grid
    QVERIFY(!s.cell(7, 7));
    for (size_t i = 1; i < s.cells.size(); ++i)
        QVERIFY(std::pair(s.cells[i - 1].row, s.cells[i - 1].column) < std::pair(s.cells[i].row, s.cells[i].column));
}

void TestXls::readsSharedStringsAcrossContinues()
{
    const XlsWorkbook book = XlsWorkbook::fromBytes(compoundFile(goodStream()));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const XlsSheet& s = book.sheets.first();
    QCOMPARE(s.cell(0, 0)->text, QStringLiteral("plain"));
    QCOMPARE(s.cell(1, 0)->text, QStringLiteral("Grüße→Ω"));
    QCOMPARE(s.cell(2, 0)->text, QStringLiteral("rich"));
    QCOMPARE(s.cell(3, 0)->text, QStringLiteral("kanji"));
}

void TestXls::tellsDates()
{
    const XlsWorkbook book = XlsWorkbook::fromBytes(compoundFile(goodStream()));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const XlsSheet& s = book.sheets.first();
    QVERIFY(book.isDate(*s.cell(0, 6)));  // yyyy-mm-dd
    QVERIFY(book.isDate(*s.cell(1, 6)));  // [h]:mm:ss
    QVERIFY(!book.isDate(*s.cell(2, 6))); // 0.00
    QVERIFY(!book.isDate(*s.cell(3, 6))); // [Red]"day"0
    QVERIFY(!book.isDate(*s.cell(0, 1)));
    QCOMPARE(book.formatCode(17), QStringLiteral("[h]:mm:ss"));
}

// A workbook stream shorter than 4,096 bytes lives in the small sectors of
// the root's stream; a loop in their table is found there too.
void TestXls::readsSmallStreams()
{
    const QByteArray stream = workbook({}, {{QStringLiteral("S"), number(2, 1, 6.5)}});
    QVERIFY(stream.size() < 4096);
    const XlsWorkbook book = XlsWorkbook::fromBytes(smallStreamFile(stream));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.sheets.size(), 1);
    QVERIFY(book.sheets.first().cell(1, 2));
    QCOMPARE(book.sheets.first().cell(1, 2)->number, 6.5);

    QByteArray looped = smallStreamFile(stream);
    looped.replace(3 * 512, 4, u32(0)); // the first small sector leads back to itself
    const XlsWorkbook broken = XlsWorkbook::fromBytes(looped);
    QVERIFY(!broken.ok());
    QVERIFY2(broken.error().contains(QLatin1String("loop")), qPrintable(broken.error()));
}

void TestXls::damagedFilesFail_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");
    const QByteArray good = compoundFile(goodStream());
    const QByteArray stream = goodStream();

    QTest::newRow("empty") << QByteArray() << "no compound file";
    QTest::newRow("text") << QByteArray(2000, 'x') << "no compound file";
    {
        QByteArray f = good;
        f.truncate(1200); // within the directory
        QTest::newRow("file cut in its directory") << f << "directory";
    }
    {
        QByteArray f = good;
        f.truncate(good.size() - 1024); // the stream's last sectors are gone
        QTest::newRow("file cut in its stream") << f << "outside";
    }
    {
        QByteArray f = good;
        const QByteArray loop = u32(3); // the stream's first sector leads back to itself
        f.replace(512 + 4 * 3, 4, loop);
        QTest::newRow("sector loop") << f << "loop";
    }
    {
        QByteArray f = good;
        f.replace(512 + 4 * 3, 4, u32(70000));
        QTest::newRow("sector outside") << f << "outside";
    }
    {
        QByteArray f = good;
        f.replace(48, 4, u32(9999));
        QTest::newRow("directory outside") << f << "outside";
    }
    {
        QByteArray f = good;
        f.replace(1024 + 128 + 0, 2, u16('V')); // "Workbook" is no longer found...
        f.replace(1024 + 128 + 68, 4, u32(1)); // ...and the tree leads back to its entry
        QTest::newRow("directory loop") << f << "directory";
    }
    {
        QByteArray f = good;
        f.replace(1024 + 128 + 120, 4, u32(quint32(good.size() * 4)));
        QTest::newRow("stream longer than file") << f << "longer than";
    }
    QTest::newRow("older format") << compoundFile(stream, QStringLiteral("Book")) << "older";
    QTest::newRow("record cut") << compoundFile(cutStream()) << "";
    const QByteArray globals = record(0x0022, u16(0)) + formats();
    auto book = [&](const QByteArray& g, const QByteArray& sheet) {
        return compoundFile(workbook(g, {{QStringLiteral("S"), sheet}}));
    };
    QTest::newRow("shared strings end early")
        << book(globals + record(0x00FC, u32(2) + u32(2) + string16(QStringLiteral("one"))), {}) << "before its";
    QTest::newRow("text goes on in an empty CONTINUE")
        << book(globals + record(0x00FC, u32(1) + u32(1) + u16(5) + u8(0) + chars(QStringLiteral("ab"), false))
                    + record(0x003C, {}),
                {})
        << "empty record";
    QTest::newRow("text split within a character")
        << book(globals + record(0x00FC, u32(1) + u32(1) + u16(2) + u8(1) + u16('a') + u8('b'))
                    + record(0x003C, u8(1) + u8(0)),
                {})
        << "within a character";
    QTest::newRow("shared string that does not exist")
        << book(globals + record(0x00FC, u32(1) + u32(1) + string16(QStringLiteral("one"))), labelSst(0, 0, 5))
        << "does not exist";
    QTest::newRow("formula text missing") << book(globals, formulaSpecial(0, 0, 0, 0) + number(1, 0, 1)) << "missing";
    QTest::newRow("formula text missing at the end") << book(globals, formulaSpecial(0, 0, 0, 0)) << "missing";
    QTest::newRow("numbers of a broken length")
        << book(globals, record(0x00BD, u16(0) + u16(0) + u16(15) + u32(2) + u16(3))) << "does not end";
    QTest::newRow("merged ranges beyond the record")
        << book(globals, record(0x00E5, u16(3) + u16(0) + u16(1) + u16(0) + u16(1))) << "shorter than its count";
    QTest::newRow("short number record") << book(globals, record(0x0203, cellHead(0, 0))) << "shorter";
    QTest::newRow("short window record") << book(globals, record(0x023E, u16(0x06B6) + u16(0) + u16(0))) << "shorter";
    QTest::newRow("short zoom record") << book(globals, record(0x00A0, u16(1))) << "shorter";
    QTest::newRow("short pane record") << book(globals, record(0x0041, u16(1) + u16(1) + u16(1) + u16(1))) << "shorter";
    QTest::newRow("encrypted") << book(globals + record(0x002F, u16(0)), {}) << "encrypted";
    QTest::newRow("not BIFF8") << compoundFile(record(0x0809, u16(0x0500) + u16(5) + u32(0)) + eof()) << "BIFF8";
    {
        QByteArray s = bof(5) + record(0x0085, u32(900000) + u8(0) + u8(0) + u8(1) + u8(0) + "S") + eof();
        QTest::newRow("sheet outside the stream") << compoundFile(s) << "outside";
    }
    QTest::newRow("globals without end") << compoundFile(bof(5).repeated(3)) << "";
    {
        // A conditional format, its range A1:A6, and one condition with its header.
        const QByteArray condFmt = record(0x01B0, u16(1) + u16(1) + u16(0) + u16(5) + u16(0) + u16(0) + u16(1)
                                                      + u16(0) + u16(5) + u16(0) + u16(0));
        const QByteArray condition = record(0x01B1, u8(1) + u8(5) + u16(0) + u16(0) + u32(0x3FFFFF) + u16(0));
        QTest::newRow("condition without its header") << book(globals, condFmt + record(0x01B1, {})) << "shorter";
        QTest::newRow("fewer conditions than said")
            << book(globals, condFmt + number(0, 0, 1)) << "fewer conditions";
        QTest::newRow("condition outside a conditional format")
            << book(globals, condFmt + condition + condition) << "outside a conditional format";
    }
    {
        // Two sheets whose records are one sheet's: read once, not twice.
        QByteArray s = workbook(globals, {{QStringLiteral("A"), number(0, 0, 1)}});
        const qsizetype sheetAt = s.indexOf(bof(0x10));
        QByteArray second = record(0x0085, u32(quint32(sheetAt)) + u8(0) + u8(0) + u8(1) + u8(0) + "B");
        s.insert(s.indexOf(eof()), second); // after the first BOUNDSHEET, before the globals' end
        // the sheet moved by the inserted record: both point at its new place
        const qsizetype moved = s.indexOf(bof(0x10), sheetAt);
        s.replace(s.indexOf(QByteArray("\x85\x00", 2)) + 4, 4, u32(quint32(moved)));
        s.replace(s.lastIndexOf(QByteArray("\x85\x00", 2)) + 4, 4, u32(quint32(moved)));
        QTest::newRow("sheets sharing their records") << compoundFile(s) << "share";
    }
}

// The window records of a sheet, as written by the office and by others:
// the flags, the first cell shown, the zooms and the panes.
void TestXls::readsWindowSettings_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QString>("expected"); // XlsSheetView's fields, in the order of `describe` below
    QTest::newRow("none") << QByteArray() << "window 0 grid 1 headers 1 zeros 1 frozen 0 selected 0 displayed 0 "
                                             "pbp 0 top 0,0 zooms 0/0/0 shown 100 pane 0 0,0 0,0";
    // grid, headers, zeros, outline, selected, displayed; at B10
    QTest::newRow("plain") << window2(0x06B6, 9, 1) << "window 1 grid 1 headers 1 zeros 1 frozen 0 selected 1 "
                                                     "displayed 1 pbp 0 top 9,1 zooms 0/0/0 shown 100 pane 0 0,0 0,0";
    // no grid, no headers, no zeros, frozen (and frozen without split)
    QTest::newRow("frozen, zoomed") << window2(0x0108, 0, 0, 0, 85) + scl(17, 20) + pane(2, 2, 2, 2)
                                    << "window 1 grid 0 headers 0 zeros 0 frozen 1 selected 0 displayed 0 pbp 0 "
                                       "top 0,0 zooms 0/85/85 shown 85 pane 1 2,2 2,2";
    QTest::newRow("split, page-break preview") << window2(0x0EB6, 3, 0, 70) + scl(7, 10) + pane(1500, 0, 0, 4, 1)
                                               << "window 1 grid 1 headers 1 zeros 1 frozen 0 selected 1 displayed 1 "
                                                  "pbp 1 top 3,0 zooms 70/0/70 shown 70 pane 1 1500,0 0,4";
    QTest::newRow("page-break preview, default zoom")
        << window2(0x0EB6) << "window 1 grid 1 headers 1 zeros 1 frozen 0 selected 1 displayed 1 pbp 1 top 0,0 "
                              "zooms 0/0/0 shown 100 pane 0 0,0 0,0";
    // a chart sheet's window record has no zooms
    QTest::newRow("short window of a chart sheet")
        << record(0x023E, u16(0x0600) + u16(0) + u16(0) + u16(64) + u16(0))
        << "window 1 grid 0 headers 0 zeros 0 frozen 0 selected 1 displayed 1 pbp 0 top 0,0 zooms 0/0/0 shown 100 "
           "pane 0 0,0 0,0";
    QTest::newRow("second window ignored") << window2(0x06B6, 4, 0) + window2(0x0000, 7, 7)
                                           << "window 1 grid 1 headers 1 zeros 1 frozen 0 selected 1 displayed 1 "
                                              "pbp 0 top 4,0 zooms 0/0/0 shown 100 pane 0 0,0 0,0";
    QTest::newRow("zoom of no size") << window2(0x06B6, 0, 0, 0, 120) + scl(3, 0)
                                     << "window 1 grid 1 headers 1 zeros 1 frozen 0 selected 1 displayed 1 pbp 0 "
                                        "top 0,0 zooms 0/120/0 shown 100 pane 0 0,0 0,0";
    // window records of an embedded chart's stream are the chart's
    QTest::newRow("chart within the sheet") << bof(0x20) + window2(0x0000, 5, 5) + eof() + window2(0x06B6)
                                            << "window 1 grid 1 headers 1 zeros 1 frozen 0 selected 1 displayed 1 "
                                               "pbp 0 top 0,0 zooms 0/0/0 shown 100 pane 0 0,0 0,0";
}

void TestXls::readsWindowSettings()
{
    QFETCH(QByteArray, records);
    QFETCH(QString, expected);
    const XlsWorkbook book = XlsWorkbook::fromStream(workbook(record(0x0022, u16(0)) + formats(),
                                                              {{QStringLiteral("S"), number(0, 0, 1) + records}}));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const XlsSheetView& v = book.sheets.at(0).view;
    const QString describe = QStringLiteral("window %1 grid %2 headers %3 zeros %4 frozen %5 selected %6 displayed %7 "
                                            "pbp %8 top %9,%10 zooms %11/%12/%13 shown %14 pane %15 %16,%17 %18,%19")
                                 .arg(int(v.window))
                                 .arg(int(v.showGrid))
                                 .arg(int(v.showHeaders))
                                 .arg(int(v.showZeros))
                                 .arg(int(v.frozen))
                                 .arg(int(v.selected))
                                 .arg(int(v.displayed))
                                 .arg(int(v.pageBreakPreview))
                                 .arg(v.topRow)
                                 .arg(v.leftColumn)
                                 .arg(v.pageBreakZoom)
                                 .arg(v.normalZoom)
                                 .arg(v.zoom)
                                 .arg(v.shownZoom())
                                 .arg(int(v.pane))
                                 .arg(v.paneX)
                                 .arg(v.paneY)
                                 .arg(v.paneTopRow)
                                 .arg(v.paneLeftColumn);
    QCOMPARE(describe, expected);
    QCOMPARE(book.sheets.at(0).cells.size(), size_t(1));
}

void TestXls::damagedFilesFail()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    const XlsWorkbook book = XlsWorkbook::fromBytes(file);
    QVERIFY(!book.ok());
    QVERIFY(book.sheets.isEmpty());
    QVERIFY2(book.error().contains(error), qPrintable(book.error()));
    // The stream alone, read without its container, fails the same way
    // (the padding of the container cannot hide a cut record).
    if (QByteArray(QTest::currentDataTag()) == "record cut") {
        const XlsWorkbook bare = XlsWorkbook::fromStream(cutStream());
        QVERIFY(!bare.ok());
        QVERIFY2(bare.error().contains(QLatin1String("cut short")), qPrintable(bare.error()));
    }
}

// Copies of a good file and of its bare stream, damaged at random (bytes
// changed, runs overwritten, the end cut off), seeded so a failure can be
// run again: none may crash or hang, and a failed read holds no sheets.
void TestXls::randomDamageNeverCrashes()
{
    const QByteArray stream = goodStream();
    const QByteArray file = compoundFile(stream);
    QRandomGenerator random(20261213);
    int failed = 0, read = 0;
    for (int i = 0; i < 6000; ++i) {
        const bool bare = i % 2 == 0;
        QByteArray copy = bare ? stream : file;
        const int damages = 1 + int(random.bounded(6));
        for (int d = 0; d < damages; ++d) {
            const qsizetype at = random.bounded(int(copy.size()));
            switch (random.bounded(4)) {
            case 0: copy[at] = char(random.bounded(256)); break;
            case 1: copy[at] = char(copy.at(at) ^ (1 << random.bounded(8))); break;
            case 2: copy.replace(at, qMin<qsizetype>(4, copy.size() - at), u32(random.generate())); break;
            default: copy.truncate(at + 1); break;
            }
        }
        const XlsWorkbook book = bare ? XlsWorkbook::fromStream(copy) : XlsWorkbook::fromBytes(copy);
        if (book.ok()) {
            ++read;
        } else {
            ++failed;
            QVERIFY(book.sheets.isEmpty());
            QVERIFY(!book.error().isEmpty());
        }
    }
    // The damage is found often, and not all of it breaks the file.
    QVERIFY(failed > 600);
    QVERIFY(read > 0);
}


void TestXls::readsConditionalFormats()
{
    // Two conditions, as said: the file is read.
    const QByteArray condFmt = record(0x01B0, u16(2) + u16(1) + u16(0) + u16(5) + u16(0) + u16(0) + u16(1) + u16(0)
                                                  + u16(5) + u16(0) + u16(0));
    const QByteArray condition = record(0x01B1, u8(1) + u8(5) + u16(0) + u16(0) + u32(0x3FFFFF) + u16(0));
    const XlsWorkbook book = XlsWorkbook::fromBytes(
        compoundFile(workbook(record(0x0022, u16(0)) + formats(),
                              {{QStringLiteral("S"), number(0, 0, 1) + condFmt + condition + condition}})));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.sheets.first().cells.size(), size_t(1));
}

void TestXls::lockedSheetGetsUnknownPassword_data()
{
    QTest::addColumn<bool>("small");
    QTest::newRow("stream in regular sectors") << false;
    QTest::newRow("stream among the small streams") << true;
}

// The sheets' protection records as the office writes them: the password's
// hash empty in "Locked" and "Other", a hash of its own in "Known", none
// in "Open" (not protected). Only the sheets asked for change, and only
// the two bytes of their hash.
void TestXls::lockedSheetGetsUnknownPassword()
{
    QFETCH(bool, small);
    auto protection = [](bool on, int hash) {
        return record(0x0012, u16(on ? 1 : 0)) + record(0x00DD, u16(1)) + record(0x0063, u16(1))
            + record(0x0013, u16(hash));
    };
    // An embedded chart's substream inside the first sheet does not count as a sheet.
    const QByteArray chart = bof(0x20) + record(0x0012, u16(1)) + record(0x0013, u16(0)) + eof();
    const QByteArray stream = workbook(record(0x0022, u16(0)) + formats(),
                                       {{QStringLiteral("Locked"), number(0, 0, 1) + chart + protection(true, 0)},
                                        {QStringLiteral("Open"), protection(false, 0)},
                                        {QStringLiteral("Known"), protection(true, 0xCC1A)},
                                        {QStringLiteral("Other"), protection(true, 0)}});
    QVERIFY(!small || stream.size() < 4096);
    const QByteArray bytes = small ? smallStreamFile(stream) : compoundFile(stream);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked.xls"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    XlsSheetPatch patch;
    for (int sheet : {0, 1, 2})
        patch.lockWithUnknownPassword(sheet, 0x1234);
    QVERIFY2(applyToFile(patch, path), qPrintable(patch.error()));
    QCOMPARE(patch.locked(), 1);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    f.close();
    // Only the hash's bytes of the workbook stream change; the file is
    // written anew around it.
    CompoundFile read, reread;
    QVERIFY(read.open(bytes) && reread.open(after));
    const QByteArray streamBefore = *read.stream(QStringLiteral("Workbook"));
    const QByteArray streamAfter = *reread.stream(QStringLiteral("Workbook"));
    QCOMPARE(streamAfter.size(), streamBefore.size());
    qsizetype changed = 0;
    for (qsizetype i = 0; i < streamBefore.size(); ++i)
        changed += streamBefore.at(i) != streamAfter.at(i);
    QVERIFY(changed >= 1 && changed <= 2);
    // Where the change is: the first sheet's own PASSWORD record, read back.
    const XlsWorkbook book = XlsWorkbook::fromBytes(after);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    CompoundFile container;
    QVERIFY(container.open(after));
    const QByteArray written = *container.stream(QStringLiteral("Workbook"));
    const QByteArray emptyHash = record(0x0013, u16(0));
    const qsizetype lockedAt = written.indexOf(bof(0x10));
    const qsizetype chartEnd = written.indexOf(eof(), written.indexOf(bof(0x20))) + eof().size();
    const qsizetype hashAt = written.indexOf(QByteArray("\x13\x00\x02\x00", 4), chartEnd);
    QVERIFY(hashAt > lockedAt);
    QVERIFY(written.mid(hashAt, 6) != emptyHash);
    // The chart's own, "Open"'s and "Other"'s (not asked for) stay empty.
    QCOMPARE(written.count(emptyHash), stream.count(emptyHash) - 1);
    QVERIFY(written.contains(record(0x0013, u16(0xCC1A))));

    QString error;
    QVERIFY(!applyToFile(patch, dir.filePath(QStringLiteral("missing.xls")), &error));
    QVERIFY(!error.isEmpty());
}

// A workbook that refers to cells as R1C1 has every sheet's REFMODE say
// so; nothing else of the stream changes.
void TestXls::r1c1ReferencesSet()
{
    const QByteArray refMode = record(0x000F, u16(1)); // A1, as the export writes it
    const QByteArray stream = workbook(record(0x0022, u16(0)) + formats(),
                                       {{QStringLiteral("Data"), refMode + number(0, 0, 1)},
                                        {QStringLiteral("Other"), refMode}});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r1c1.xls"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray bytes = compoundFile(stream);
    f.write(bytes);
    f.close();
    CompoundFile original;
    QVERIFY(original.open(bytes));
    const QByteArray before = *original.stream(QStringLiteral("Workbook")); // as the container holds it
    XlsSheetPatch patch;
    QVERIFY(patch.isEmpty());
    patch.setR1C1References();
    QVERIFY(!patch.isEmpty());
    QVERIFY2(applyToFile(patch, path), qPrintable(patch.error()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    CompoundFile container;
    QVERIFY(container.open(f.readAll()));
    const QByteArray written = *container.stream(QStringLiteral("Workbook"));
    QCOMPARE(written.size(), before.size());
    QCOMPARE(written.count(record(0x000F, u16(0))), 2);
    QVERIFY(!written.contains(refMode));
    QByteArray back = written;
    back.replace(record(0x000F, u16(0)), refMode);
    QCOMPARE(back, before);
}

// Sheets are given the workbook's names where the office wrote others: the
// BOUNDSHEET written anew, one or two bytes wide, and every sheet's
// substream found where its record says; a name the format cannot hold,
// or that another sheet has in any case, is left as written.
void TestXls::sheetNamesGiven()
{
    const QByteArray stream = workbook(record(0x0022, u16(0)) + formats(),
                                       {{QStringLiteral("A"), number(0, 0, 1)},
                                        {QStringLiteral("sheet1 -1"), number(0, 0, 2)},
                                        {QStringLiteral("Third"), number(0, 0, 3)},
                                        {QStringLiteral("Last"), number(0, 0, 4)},
                                        {QStringLiteral("OddName"), number(0, 0, 5)}});
    XlsSheetNames names;
    names.name(0, QStringLiteral("Bad:Name"));             // not a name the format holds
    names.name(1, QStringLiteral("sheet1"));
    names.name(2, QStringLiteral("\u00dcbersicht \u2192")); // two bytes wide
    names.name(3, QStringLiteral("a"));                    // the first sheet's, in another case
    names.name(4, QStringLiteral("Odd") + QChar(0xD801) + QStringLiteral("Name")); // a lone surrogate
    names.name(7, QStringLiteral("Nowhere"));              // no such sheet
    const std::optional<QByteArray> out = names.applyTo(stream);
    QVERIFY2(out, qPrintable(names.error()));
    QCOMPARE(names.renamed(), (QList<int>{1, 2}));
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QStringList read;
    for (const XlsSheet& sheet : book.sheets) {
        read << sheet.name;
        QVERIFY(sheet.cell(0, 0));
        QCOMPARE(sheet.cell(0, 0)->number, double(read.size()));
    }
    QCOMPARE(read, (QStringList{"A", "sheet1", "\u00dcbersicht \u2192", "Last", "OddName"}));

    XlsSheetNames same;
    same.name(0, QStringLiteral("A"));
    QCOMPARE(*same.applyTo(stream), stream);
    QVERIFY(same.renamed().isEmpty());
}

namespace {

// The names of the STYLE records of a stream, built-in ones as "#id".
QStringList styleNames(const QByteArray& stream)
{
    QStringList names;
    SheetRecordWalk records(stream);
    BiffRecord r;
    while (records.next(r) && records.sheet() < 0) {
        if (r.type != 0x0293)
            continue;
        BiffReader reader({r});
        const quint16 xf = reader.u16();
        names << ((xf & 0x8000) ? QStringLiteral("#%1").arg(reader.u8()) : reader.unicodeString());
    }
    return names;
}

QByteArray userStyle(int xf, const QString& name, bool wide = false)
{
    return record(0x0293, u16(xf) + string16(name, wide));
}

} // namespace

// The styles the office names "Excel Built-in Good" are named as Excel
// names them, each record written anew and the sheets moved with them; a
// name another style holds, in any case, stays as written.
void TestXls::styleNamesGiven()
{
    const QByteArray styles = record(0x0293, u16(0x8000) + u8(0) + u8(0xFF)) // Normal
        + userStyle(16, QStringLiteral("Excel Built-in Good")) + userStyle(17, QStringLiteral("Excel Built-in Bad"))
        + userStyle(18, QStringLiteral("BAD")) + userStyle(19, QStringLiteral("Excel Built-in 20% - Accent1"))
        + userStyle(20, QStringLiteral("Excel Built-in \u00dcberschrift \u2192"), true)
        + userStyle(21, QStringLiteral("Excel Built-in ")) + userStyle(22, QStringLiteral("Mine"));
    const QByteArray stream = workbook(record(0x0022, u16(0)) + formats() + styles,
                                       {{QStringLiteral("A"), number(0, 0, 1)}, {QStringLiteral("B"), number(0, 0, 2)}});
    XlsStyleNames names;
    const std::optional<QByteArray> out = names.applyTo(stream);
    QVERIFY2(out, qPrintable(names.error()));
    QCOMPARE(styleNames(*out), (QStringList{"#0", "Good", "Excel Built-in Bad", "BAD", "20% - Accent1",
                                            "\u00dcberschrift \u2192", "Excel Built-in ", "Mine"}));
    QCOMPARE(names.renamed().size(), 3);
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.sheets.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QVERIFY(book.sheets.at(i).cell(0, 0));
        QCOMPARE(book.sheets.at(i).cell(0, 0)->number, double(i + 1));
    }
    // Nothing to name: the stream as it was.
    const QByteArray plain = workbook(record(0x0022, u16(0)) + formats() + userStyle(16, QStringLiteral("Mine")),
                                      {{QStringLiteral("A"), number(0, 0, 1)}});
    XlsStyleNames none;
    QCOMPARE(*none.applyTo(plain), plain);
    QVERIFY(none.renamed().isEmpty());
}

// Each sheet's window record gets the settings asked for, read back as a
// reader sees them; another sheet's stays as it was; a sheet that is not
// there fails the patch, which then changes nothing.
void TestXls::windowsSetInPlace()
{
    // Gridlines, headings and zeros shown, first cell A1, zooms 0.
    const QByteArray window = record(0x023E, u16(0x06B6) + u16(0) + u16(0) + u32(64) + u16(0) + u16(0) + u32(0));
    // The margins as the office writes them beside a header picture it drops.
    const QByteArray margins = record(0x0028, f64(0.6)) + record(0x0029, f64(0.75))
        + record(0x00A1, u16(9) + u16(100) + u16(1) + u16(1) + u16(1) + u16(0) + u16(300) + u16(300) + f64(0.5)
                             + f64(0.5) + u16(1));
    const QByteArray stream = workbook(record(0x0022, u16(0)) + formats(),
                                       {{QStringLiteral("Data"), number(0, 0, 1) + margins + window},
                                        {QStringLiteral("Other"), margins + window}});
    const QByteArray bytes = compoundFile(stream);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("windows.xls"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    XlsSheetPatch tooFar;
    tooFar.setWindow(5, {});
    QVERIFY(!applyToFile(tooFar, path));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
    f.close();

    XlsSheetPatch patch;
    XlsSheetPatch::Window w;
    w.showGrid = false;
    w.showZeros = false;
    w.topRow = 9;
    w.leftColumn = 1;
    w.zoom = 85;
    patch.setWindow(0, w);
    patch.setMargins(0, {0.7, 0.7, 0.75, 1.25, 0.3, 0.35});
    QVERIFY2(applyToFile(patch, path), qPrintable(patch.error()));
    const XlsWorkbook book = XlsWorkbook::read(path);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const XlsSheetView& data = book.sheets.at(0).view;
    QVERIFY(!data.showGrid && data.showHeaders && !data.showZeros && !data.pageBreakPreview);
    QCOMPARE(data.topRow, 9);
    QCOMPARE(data.leftColumn, 1);
    // Kept for the normal view, but shown only with a zoom record, which
    // takes room the patch has not.
    QCOMPARE(data.normalZoom, 85);
    QCOMPARE(data.shownZoom(), 100);
    const XlsSheetView& other = book.sheets.at(1).view;
    QVERIFY(other.showGrid && other.showZeros && other.topRow == 0);
    QCOMPARE(other.shownZoom(), 100);
    // The first sheet's margin records hold the margins set, the other's
    // what they held; no record moved.
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    CompoundFile container;
    QVERIFY(container.open(written.readAll()));
    const QByteArray after = *container.stream(QStringLiteral("Workbook"));
    QCOMPARE(after.left(stream.size()).size(), stream.size());
    const QByteArray setAgain = record(0x0028, f64(0.75)) + record(0x0029, f64(1.25))
        + record(0x00A1, u16(9) + u16(100) + u16(1) + u16(1) + u16(1) + u16(0) + u16(300) + u16(300) + f64(0.3)
                             + f64(0.35) + u16(1));
    QCOMPARE(after.count(setAgain), 1);
    QCOMPARE(after.count(margins), 1);
    QCOMPARE(after.indexOf(setAgain), stream.indexOf(margins));
}

// Panes and a zoom added after the first sheet's window record: the
// positions the workbook and the second sheet's cell index hold move with
// the records after them, so that the second sheet (its cells, its index)
// reads as before; a sheet with a zoom record of its own keeps it.
void TestXls::panesAndZoomsAdded()
{
    const QByteArray window = record(0x023E, u16(0x06B6) + u16(0) + u16(0) + u32(64) + u16(0) + u16(0) + u32(0));
    // The second sheet's cell index: its column widths and its one block of rows.
    auto secondSheet = [&](quint32 widthsAt, quint32 blockAt) {
        return record(0x020B, u32(0) + u32(0) + u32(2) + u32(widthsAt) + u32(blockAt)) + record(0x0055, u16(8))
            + number(0, 0, 7) + number(1, 0, 8) + record(0x00D7, u32(20)) + window + record(0x00A0, u16(3) + u16(4));
    };
    // Where the second sheet's records lie: found in a first build, then written into its index.
    QByteArray stream = workbook(record(0x0022, u16(0)) + formats(),
                                 {{QStringLiteral("Data"), number(0, 0, 1) + window}, {QStringLiteral("More"), secondSheet(0, 0)}});
    const qsizetype second = stream.indexOf(bof(0x10), stream.indexOf(bof(0x10)) + 1);
    const qsizetype widths = stream.indexOf(record(0x0055, u16(8)), second);
    const qsizetype block = stream.indexOf(record(0x00D7, u32(20)), second);
    stream = workbook(record(0x0022, u16(0)) + formats(),
                      {{QStringLiteral("Data"), number(0, 0, 1) + window},
                       {QStringLiteral("More"), secondSheet(quint32(widths), quint32(block))}});

    XlsWindowRecords frozen;
    frozen.pane = XlsWindowRecords::Pane::Frozen;
    frozen.x = 2;
    frozen.y = 1;
    frozen.topRow = 1;
    frozen.leftColumn = 2;
    frozen.zoom = 85;
    XlsWindowRecords zoomed;
    zoomed.zoom = 150; // the sheet has a zoom record of its own (75 %)
    QString error;
    const std::optional<QByteArray> out = WithWindowRecords(stream, {{0, frozen}, {1, zoomed}}, &error);
    QVERIFY2(out, qPrintable(error));
    const QByteArray added = record(0x00A0, u16(17) + u16(20)) + record(0x0041, u16(2) + u16(1) + u16(1) + u16(2) + u16(0));
    QCOMPARE(out->size(), stream.size() + added.size());
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const XlsSheetView& data = book.sheets.at(0).view;
    QVERIFY(data.frozen && data.pane);
    QCOMPARE(data.paneX, 2);
    QCOMPARE(data.paneY, 1);
    QCOMPARE(data.paneTopRow, 1);
    QCOMPARE(data.paneLeftColumn, 2);
    QCOMPARE(data.shownZoom(), 85);
    const XlsSheet& more = book.sheets.at(1);
    QCOMPARE(more.view.shownZoom(), 75);
    QVERIFY(!more.view.pane);
    QVERIFY(more.cell(0, 1) && more.cell(0, 1)->number == 8);
    // The index still points at the second sheet's column widths and block of rows.
    const qsizetype index = out->indexOf(QByteArray("\x0B\x02", 2), out->indexOf(bof(0x10), out->indexOf(bof(0x10)) + 1));
    auto at = [&](qsizetype p) { return quint32(quint8(out->at(p))) | quint32(quint8(out->at(p + 1))) << 8
                                        | quint32(quint8(out->at(p + 2))) << 16 | quint32(quint8(out->at(p + 3))) << 24; };
    QCOMPARE(qsizetype(at(index + 4 + 12)), widths + added.size());
    QCOMPARE(qsizetype(at(index + 4 + 16)), block + added.size());
    QCOMPARE(out->mid(qsizetype(at(index + 4 + 12)), 6), record(0x0055, u16(8)));

    QVERIFY(!WithWindowRecords(stream, {{4, frozen}}, &error));
    QVERIFY(error.contains(QLatin1String("fewer sheets")));
}

// A format that every cell of it wants one look for is changed in place;
// one shared with cells that want another look, or none (a cell, a row's
// format, the default format), is copied once per look, the copies added
// after the formats: every stream position behind them moves.
void TestXls::cellLooksGiven()
{
    auto sheets = [](quint32 widthsAt, quint32 blockAt) {
        QByteArray first = number(0, 0, 1, 16) + number(1, 0, 2, 16);                      // 16: A1 wants, A2 not
        first += record(0x00BE, u16(0) + u16(1) + u16(17) + u16(17) + u16(2));            // 17: B1, C1 want centring
        first += labelSst(2, 0, 0, 18) + rk(2, 1, (7u << 2) | 2, 18);                     // 18: A3 a pattern, B3 centring
        first += record(0x0208, u16(3) + u16(0) + u16(1) + u16(300) + u32(0) + u32(0x80 | 19u << 16)) // row 4 in 19
            + number(3, 0, 4, 19);                                                         // 19: A4 wants
        first += number(4, 0, 5, 15);                                                      // the default format
        const QByteArray second = record(0x020B, u32(0) + u32(0) + u32(1) + u32(widthsAt) + u32(blockAt))
            + record(0x0055, u16(8)) + number(0, 0, 7, 16) + record(0x00D7, u32(20));
        return QList<Sheet>{{QStringLiteral("Looks"), first}, {QStringLiteral("More"), second}};
    };
    // The shared strings' index (EXTSST) and the second sheet's cell index
    // hold stream positions: found in a first build, then written.
    const QByteArray sst = record(0x00FC, u32(1) + u32(1) + string16(QStringLiteral("text")));
    auto build = [&](quint32 sstAt, quint32 widthsAt, quint32 blockAt) {
        return workbook(lookGlobals(sst + record(0x00FF, u16(8) + u32(sstAt) + u16(12) + u16(0))),
                        sheets(widthsAt, blockAt));
    };
    QByteArray stream = build(0, 0, 0);
    const qsizetype second = stream.indexOf(bof(0x10), stream.indexOf(bof(0x10)) + 1);
    const qsizetype sstAt = stream.indexOf(sst), widths = stream.indexOf(record(0x0055, u16(8)), second),
                    block = stream.indexOf(record(0x00D7, u32(20)), second);
    stream = build(quint32(sstAt), quint32(widths), quint32(block));

    const XlsCellLook grid{9, 0xFF0000u, std::nullopt, false}; // red on the automatic background
    const XlsCellLook centred{0, std::nullopt, std::nullopt, true};
    XlsCellFormats looks;
    looks.give(0, 0, 0, grid);
    looks.give(0, 0, 1, centred);
    looks.give(0, 0, 2, centred);
    looks.give(0, 2, 0, grid);
    looks.give(0, 2, 1, centred);
    looks.give(0, 3, 0, grid);
    looks.give(0, 4, 0, grid);   // in the default format
    looks.give(0, 9, 9, grid);   // no record of its own
    looks.give(0, 0, 300, grid); // beyond the grid
    const std::optional<QByteArray> out = looks.applyTo(stream);
    QVERIFY2(out, qPrintable(looks.error()));

    // Five copies: the default format, 16 and 19 with the pattern, 18 with each look.
    const int added = 5 * (4 + 20);
    QCOMPARE(out->size(), stream.size() + added);
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.sheets.size(), 2);
    QCOMPARE(book.sheets.at(0).cell(0, 2)->text, QStringLiteral("text"));
    QVERIFY(book.sheets.at(1).cell(0, 0) && book.sheets.at(1).cell(0, 0)->number == 7);
    auto at32 = [&](qsizetype p) { return qsizetype(quint8(out->at(p)) | quint8(out->at(p + 1)) << 8
                                                    | quint8(out->at(p + 2)) << 16 | quint32(quint8(out->at(p + 3))) << 24); };
    const qsizetype extSst = out->indexOf(QByteArray("\xFF\x00\x0A\x00", 4));
    QCOMPARE(at32(extSst + 6), sstAt + added);
    QCOMPARE(out->mid(at32(extSst + 6), sst.size()), sst);
    const qsizetype index = out->indexOf(QByteArray("\x0B\x02", 2), out->indexOf(bof(0x10), out->indexOf(bof(0x10)) + 1));
    QCOMPARE(at32(index + 4 + 12), widths + added);
    QCOMPARE(at32(index + 4 + 16), block + added);

    const QMap<QPair<int, int>, int> xfs = firstSheetXfs(*out);
    auto lookAt = [&](int column, int row) { return xfOf(*out, xfs.value({column, row}, -1)); };
    // Wanted and given: the pattern in red (entry 10) on the automatic background.
    for (auto [column, row] : {std::pair{0, 0}, {0, 2}, {0, 3}, {0, 4}}) {
        const QByteArray xf = lookAt(column, row);
        QVERIFY2(xfs.value({column, row}) >= 20, qPrintable(QStringLiteral("%1,%2").arg(column).arg(row)));
        QCOMPARE(patternOf(xf), 9);
        QCOMPARE(foreOf(xf), 10);
        QCOMPARE(backOf(xf), 65);
        QCOMPARE(alignmentOf(xf), row == 4 ? 0 : 2); // as the format copied
        QVERIFY(xf.at(9) & 0x40);
    }
    // B1 and C1 alone show in 17: changed in place.
    QCOMPARE(xfs.value({1, 0}), 17);
    QCOMPARE(xfs.value({2, 0}), 17);
    QCOMPARE(alignmentOf(xfOf(*out, 17)), 6);
    QCOMPARE(patternOf(xfOf(*out, 17)), 1);
    QCOMPARE(foreOf(xfOf(*out, 17)), 8);
    QVERIFY(xfs.value({1, 2}) >= 20);
    QCOMPARE(alignmentOf(lookAt(1, 2)), 6);
    QCOMPARE(patternOf(lookAt(1, 2)), 1);
    // Not wanted: as they were, and so are the formats they show in.
    QCOMPARE(xfs.value({0, 1}), 16);
    for (int xf : {15, 16, 18, 19})
        QCOMPARE(xfOf(*out, xf), xfOf(stream, xf));
    QCOMPARE(book.xfCount(), 25);

    const QSet<QPoint> kept = looks.kept(0);
    QCOMPARE(kept, (QSet<QPoint>{{0, 0}, {1, 0}, {2, 0}, {0, 2}, {1, 2}, {0, 3}, {0, 4}}));
    QVERIFY(looks.approximated(0).isEmpty());
    QVERIFY(looks.kept(1).isEmpty());
}

// A built-in number format given by its id: in place where every cell of
// the format wants it, on a copy where another cell shares the format; a
// cell given a fill and a format has both.
void TestXls::builtInFormatsGiven()
{
    const QByteArray stream = workbook(lookGlobals(), {{QStringLiteral("Looks"), number(0, 0, 1, 16) + number(1, 0, 2, 16)
                                                                                    + number(2, 0, 3, 17)}});
    XlsCellFormats looks;
    looks.give(0, 0, 0, {0, std::nullopt, std::nullopt, false, 14}); // A1, sharing 16 with A2
    looks.give(0, 2, 0, {0, std::nullopt, std::nullopt, false, 22}); // A3, alone in 17
    looks.give(0, 2, 0, {0, std::nullopt, std::nullopt, true});      // and centred
    const std::optional<QByteArray> out = looks.applyTo(stream);
    QVERIFY2(out, qPrintable(looks.error()));
    const QMap<QPair<int, int>, int> xfs = firstSheetXfs(*out);
    auto numberFormat = [](const QByteArray& xf) { return int(u16At(xf, 2)); };
    const QByteArray a1 = xfOf(*out, xfs.value({0, 0}));
    QCOMPARE(xfs.value({0, 0}), 20); // a copy of 16
    QCOMPARE(numberFormat(a1), 14);
    QVERIFY(a1.at(9) & 0x04);
    QCOMPARE(xfs.value({0, 1}), 16);
    QCOMPARE(xfOf(*out, 16), xfOf(stream, 16));
    QCOMPARE(xfs.value({0, 2}), 17);
    QCOMPARE(numberFormat(xfOf(*out, 17)), 22);
    QCOMPARE(alignmentOf(xfOf(*out, 17)), 6);
    QCOMPARE(looks.kept(0), (QSet<QPoint>{{0, 0}, {0, 2}}));
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QVERIFY(book.isDate(*book.sheets.at(0).cell(0, 0)));
    QVERIFY(!book.isDate(*book.sheets.at(0).cell(0, 1)));
}

void TestXls::patternColoursInThePalette_data()
{
    QTest::addColumn<quint32>("colour");
    QTest::addColumn<QByteArray>("more"); // records of the sheet
    QTest::addColumn<int>("entry");
    QTest::addColumn<quint32>("entryColour");
    QTest::addColumn<bool>("approximated");
    QTest::addColumn<bool>("chartSheet");
    QTest::newRow("one the palette has") << 0x00FF00u << QByteArray() << 11 << 0x00FF00u << false << false;
    // Entries 8 (the formats' fills) and 10 (the font) are in use, and 9 is
    // white, which the pattern's background wants: 11 is the first free one.
    QTest::newRow("set into a free entry") << 0x123456u << QByteArray() << 11 << 0x123456u << false << false;
    // A window's gridlines in entry 11: the next one is free.
    QTest::newRow("not the gridlines' entry")
        << 0x123456u << record(0x023E, u16(0x0696) + u16(0) + u16(0) + u16(11) + QByteArray(10, '\0')) << 12 << 0x123456u
        << false << false;
    // A conditional format's colours are not read: no entry is known free.
    QTest::newRow("the nearest, when an entry may be used unseen")
        << 0x123456u << record(0x01B1, QByteArray(12, '\0')) << 56 << 0x003366u << true << false;
    // Nor are a chart sheet's.
    QTest::newRow("the nearest, when the workbook has a chart sheet") << 0x123456u << QByteArray() << 56 << 0x003366u << true
                                                                      << true;
}

void TestXls::patternColoursInThePalette()
{
    QFETCH(quint32, colour);
    QFETCH(QByteArray, more);
    QFETCH(int, entry);
    QFETCH(quint32, entryColour);
    QFETCH(bool, approximated);
    QFETCH(bool, chartSheet);
    QList<Sheet> sheets{{QStringLiteral("Looks"), number(0, 0, 1, 17) + more}};
    if (chartSheet)
        sheets.append({QStringLiteral("Chart"), {}, 0, 2});
    const QByteArray stream = workbook(lookGlobals(), sheets);
    XlsCellFormats looks;
    looks.give(0, 0, 0, {14, colour, 0xFFFFFFu, false});
    const std::optional<QByteArray> out = looks.applyTo(stream);
    QVERIFY2(out, qPrintable(looks.error()));
    QCOMPARE(out->size(), stream.size());
    const QByteArray xf = xfOf(*out, 17);
    QCOMPARE(patternOf(xf), 14);
    QCOMPARE(foreOf(xf), entry);
    QCOMPARE(backOf(xf), 9); // white
    const qsizetype palette = out->indexOf(QByteArray("\x92\x00", 2)) + 6;
    const qsizetype p = palette + 4 * (entry - 8);
    QCOMPARE(quint32(quint8(out->at(p))) << 16 | quint32(quint8(out->at(p + 1))) << 8 | quint8(out->at(p + 2)), entryColour);
    QCOMPARE(looks.approximated(0).contains(QPoint(0, 0)), approximated);
    QVERIFY(looks.kept(0).contains(QPoint(0, 0)));
}

// What the looks cannot be given to: the stream is left as it was and no
// cell counts as given its look.
void TestXls::cellLooksRefused_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("why");
    const QByteArray cells = number(0, 0, 1, 17);
    QTest::newRow("encrypted") << workbook(record(0x002F, QByteArray(6, '\0')) + lookGlobals(), {{QStringLiteral("A"), cells}})
                               << "encrypted";
    QTest::newRow("format extensions") << workbook(lookGlobals(record(0x087D, QByteArray(20, '\0'))), {{QStringLiteral("A"), cells}})
                                       << "extensions";
    QTest::newRow("fewer sheets") << workbook(lookGlobals(), {}) << "fewer sheets";
    QTest::newRow("too few formats") << workbook(record(0x0022, u16(0)) + lookXf(false), {{QStringLiteral("A"), cells}})
                                     << "fewer cell formats";
    QByteArray cut = workbook(lookGlobals(), {{QStringLiteral("A"), cells}});
    cut.truncate(cut.size() - 9);
    QTest::newRow("cut short") << cut << "cut short";
    QTest::newRow("a broken row of blanks")
        << workbook(lookGlobals(), {{QStringLiteral("A"), record(0x00BE, u16(0) + u16(0) + u16(17) + u8(1))}}) << "broken length";
}

void TestXls::cellLooksRefused()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, why);
    XlsCellFormats looks;
    looks.give(0, 0, 0, {9, std::nullopt, std::nullopt, true});
    QVERIFY(!looks.applyTo(stream));
    QVERIFY2(looks.error().contains(why), qPrintable(looks.error()));
    QVERIFY(looks.kept(0).isEmpty());
}

// The file is written anew with the formats added; a damaged one is left
// byte for byte as it was.
void TestXls::cellLooksInAFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("looks.xls"));
    const QByteArray stream = workbook(lookGlobals(), {{QStringLiteral("Looks"), number(0, 0, 1, 17) + number(1, 0, 2, 17)}});
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(compoundFile(stream));
    file.close();
    XlsCellFormats looks;
    looks.give(0, 0, 0, {17, std::nullopt, std::nullopt, false});
    QVERIFY2(applyToFile(looks, path), qPrintable(looks.error()));
    QCOMPARE(looks.kept(0), QSet<QPoint>{QPoint(0, 0)});
    const XlsWorkbook book = XlsWorkbook::read(path);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.xfCount(), 21);
    QCOMPARE(book.sheets.at(0).cell(0, 0)->xf, 20);
    QCOMPARE(book.sheets.at(0).cell(0, 1)->xf, 17);

    QByteArray damaged = compoundFile(stream);
    damaged[0x30] = '\x7F'; // the directory's first sector, far beyond the file
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();
    QVERIFY(!applyToFile(looks, path));
    QVERIFY(looks.kept(0).isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), damaged);
}

// Copies stop at the format's limit of 4,050 formats; the cells whose
// copy did not fit keep the office's look and are not counted as given it.
void TestXls::cellLooksStopAtTheLimitOfFormats()
{
    QByteArray more;
    for (int i = 20; i < XlsCellFormats::MostFormats - 1; ++i)
        more += lookXf(false);
    const QByteArray cells = number(0, 0, 1, 17) + number(1, 0, 2, 17) + number(2, 0, 3, 17);
    const QByteArray stream = workbook(lookGlobals(more), {{QStringLiteral("Full"), cells}});
    XlsCellFormats looks;
    looks.give(0, 0, 0, {2, std::nullopt, std::nullopt, false});
    looks.give(0, 1, 0, {3, std::nullopt, std::nullopt, false});
    const std::optional<QByteArray> out = looks.applyTo(stream);
    QVERIFY2(out, qPrintable(looks.error()));
    QCOMPARE(out->size(), stream.size() + 24); // one copy: the 4,050th format
    QCOMPARE(looks.kept(0).size(), 1);
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.xfCount(), XlsCellFormats::MostFormats);
    const QPoint given = *looks.kept(0).cbegin();
    const QPoint other(0, given.y() == 0 ? 1 : 0);
    QCOMPARE(int(book.sheets.at(0).cell(given.x(), given.y())->xf), XlsCellFormats::MostFormats - 1);
    QCOMPARE(int(book.sheets.at(0).cell(other.x(), other.y())->xf), 17);
    QCOMPARE(patternOf(xfOf(*out, 17)), 1); // A3 wants nothing: 17 stays as it was
}

namespace {

QByteArray utf16Bytes(const QString& text)
{
    QByteArray out;
    for (QChar c : text)
        out += u16(c.unicode());
    return out;
}

// A hyperlink object's string: its count of characters, the terminating
// zero among them.
QByteArray linkString(const QString& text)
{
    return u32(quint32(text.size() + 1)) + utf16Bytes(text) + u16(0);
}

// The moniker of a web address, or of a file by its path (8-bit and UTF-16).
QByteArray urlMoniker(const QString& url)
{
    return QByteArray::fromHex("e0c9ea79f9bace118c8200aa004ba90b") + u32(quint32(url.size() * 2 + 2)) + utf16Bytes(url) + u16(0);
}

QByteArray fileMoniker(const QString& path)
{
    return QByteArray::fromHex("0303000000000000c000000000000046") + u16(0) + u32(quint32(path.size() + 1)) + path.toLatin1()
        + u8(0) + u32(0xDEADFFFF) + QByteArray(20, '\0') + u32(quint32(path.size() * 2 + 6))
        + u32(quint32(path.size() * 2)) + u16(3) + utf16Bytes(path);
}

// A link record over one cell: a display text, a moniker (none for a place
// in the workbook), and a place within the target unless it is null.
QByteArray linkRecord(int row, int column, const QByteArray& moniker, const QString& place)
{
    quint32 flags = 0x14;
    if (!moniker.isEmpty())
        flags |= 0x03;
    if (!place.isNull())
        flags |= 0x08;
    QByteArray data = u16(row) + u16(row) + u16(column) + u16(column)
        + QByteArray::fromHex("d0c9ea79f9bace118c8200aa004ba90b") + u32(2) + u32(flags) + linkString(QStringLiteral("shown"))
        + moniker;
    if (!place.isNull())
        data += linkString(place);
    return record(0x01B8, data);
}

// Two sheets: the first holds `link` at A2 and a link to a web address at
// A5 that is not looked at; the second a cell index whose positions are
// found in a first build and written in a second.
QByteArray linkedStream(const QByteArray& link)
{
    const QByteArray window = window2(0x06B6);
    const QByteArray first = number(0, 0, 1) + window + link
        + linkRecord(4, 0, urlMoniker(QStringLiteral("https://example.com/")), QString());
    auto second = [&](quint32 widthsAt, quint32 blockAt) {
        return record(0x020B, u32(0) + u32(0) + u32(1) + u32(widthsAt) + u32(blockAt)) + record(0x0055, u16(8))
            + number(0, 0, 7) + record(0x00D7, u32(20)) + window;
    };
    QByteArray stream = workbook(record(0x0022, u16(0)) + formats(),
                                 {{QStringLiteral("Links"), first}, {QStringLiteral("Some Sheet"), second(0, 0)}});
    const qsizetype at = stream.indexOf(bof(0x10), stream.indexOf(bof(0x10)) + 1);
    const qsizetype widths = stream.indexOf(record(0x0055, u16(8)), at);
    const qsizetype block = stream.indexOf(record(0x00D7, u32(20)), at);
    return workbook(record(0x0022, u16(0)) + formats(),
                    {{QStringLiteral("Links"), first}, {QStringLiteral("Some Sheet"), second(quint32(widths), quint32(block))}});
}

} // namespace

void TestXls::linkPlacesGiven_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QByteArray>("expected"); // empty: the stream stays as it was
    QTest::addColumn<bool>("kept");

    const QByteArray web = urlMoniker(QStringLiteral("https://example.com/guide"));
    QTest::newRow("a web page's place, escaped")
        << linkRecord(1, 0, web, QStringLiteral("part%23two")) << QStringLiteral("part#two")
        << linkRecord(1, 0, web, QStringLiteral("part#two")) << true;
    QTest::newRow("another file's sheet, the place in its path too")
        << linkRecord(1, 0, fileMoniker(QStringLiteral("share\\other book.xlsx#'Some Sheet'!B3")),
                      QStringLiteral("'Some%20Sheet'!B3"))
        << QStringLiteral("'Some Sheet'!B3")
        << linkRecord(1, 0, fileMoniker(QStringLiteral("share\\other book.xlsx")), QStringLiteral("'Some Sheet'!B3"))
        << true;
    QTest::newRow("a file named with '#', its place in its path")
        << linkRecord(1, 0, fileMoniker(QStringLiteral("report#1.xlsx#Totals!A1")), QStringLiteral("Totals!A1"))
        << QStringLiteral("Totals!A1") << linkRecord(1, 0, fileMoniker(QStringLiteral("report#1.xlsx")), QStringLiteral("Totals!A1"))
        << true;
    QTest::newRow("a place the export left out")
        << linkRecord(1, 0, web, QString()) << QStringLiteral("Übersicht") << linkRecord(1, 0, web, QStringLiteral("Übersicht"))
        << true;
    QTest::newRow("a place in this workbook, as it was")
        << linkRecord(1, 0, {}, QStringLiteral("'Some Sheet'!A1")) << QStringLiteral("'Some Sheet'!A1") << QByteArray() << true;
    const QByteArray itemMoniker = QByteArray::fromHex("0403000000000000c000000000000046") + u32(0);
    QTest::newRow("a moniker of another kind")
        << linkRecord(1, 0, itemMoniker, QStringLiteral("a%20b")) << QStringLiteral("a b") << QByteArray() << false;
    QTest::newRow("no link at the cell")
        << linkRecord(2, 0, web, QStringLiteral("a%20b")) << QStringLiteral("a b") << QByteArray() << false;
    QTest::newRow("a place longer than the format's 255 characters")
        << linkRecord(1, 0, web, QStringLiteral("x%20y")) << QStringLiteral("x ").repeated(200) << QByteArray() << false;
}

// A link whose place differs is written anew, however its size changes:
// the second sheet and its cell index move with it; a link that cannot be
// read, or is not there, stays and is not counted as kept.
void TestXls::linkPlacesGiven()
{
    QFETCH(QByteArray, written);
    QFETCH(QString, place);
    QFETCH(QByteArray, expected);
    QFETCH(bool, kept);

    const QByteArray stream = linkedStream(written);
    XlsHyperlinkMarks marks;
    marks.want(0, QRect(0, 1, 1, 1), place);
    const std::optional<QByteArray> out = marks.applyTo(stream);
    QVERIFY2(out, qPrintable(marks.error()));
    QCOMPARE(*out, expected.isEmpty() ? stream : linkedStream(expected));
    QCOMPARE(marks.kept(0), kept ? QList<QRect>{QRect(0, 1, 1, 1)} : QList<QRect>());
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QVERIFY(book.sheets.at(1).cell(0, 0) && book.sheets.at(1).cell(0, 0)->number == 7);
}

// A link's tooltip is a record of its own after the link's, with its cells
// and the text ending in a zero; it goes with a place given in the same
// pass, and a link whose tooltip the export wrote keeps that one alone.
void TestXls::linkTooltipsGiven()
{
    const QByteArray web = urlMoniker(QStringLiteral("https://example.com/guide"));
    const QByteArray link = linkRecord(1, 0, web, QStringLiteral("part%23two"));
    const QByteArray tooltip = record(0x0800, u16(0x0800) + u16(1) + u16(1) + u16(0) + u16(0)
                                                  + utf16Bytes(QStringLiteral("Guide \u2192")) + u16(0));
    const QByteArray stream = linkedStream(link);
    XlsHyperlinkMarks marks;
    QVERIFY(marks.isEmpty());
    marks.wantTooltip(0, QRect(0, 1, 1, 1), QStringLiteral("Guide \u2192"));
    marks.wantTooltip(0, QRect(5, 5, 1, 1), QStringLiteral("no link here"));
    marks.want(0, QRect(0, 1, 1, 1), QStringLiteral("part#two"));
    const std::optional<QByteArray> out = marks.applyTo(stream);
    QVERIFY2(out, qPrintable(marks.error()));
    QCOMPARE(*out, linkedStream(linkRecord(1, 0, web, QStringLiteral("part#two")) + tooltip));
    QCOMPARE(marks.tooltipsKept(0), QList<QRect>{QRect(0, 1, 1, 1)});
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QVERIFY(book.sheets.at(1).cell(0, 0) && book.sheets.at(1).cell(0, 0)->number == 7);

    // Written already: nothing added.
    XlsHyperlinkMarks again;
    again.wantTooltip(0, QRect(0, 1, 1, 1), QStringLiteral("Another"));
    const QByteArray withTooltip = linkedStream(link + tooltip);
    const std::optional<QByteArray> same = again.applyTo(withTooltip);
    QVERIFY2(same, qPrintable(again.error()));
    QCOMPARE(*same, withTooltip);
}

// Through a file: the container written anew; a damaged stream is refused
// and the file left as it was.
void TestXls::linkPlacesInAFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("links.xls"));
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const QByteArray web = urlMoniker(QStringLiteral("https://example.com/guide"));
    QVERIFY(write(compoundFile(linkedStream(linkRecord(1, 0, web, QStringLiteral("part%23two"))))));
    XlsHyperlinkMarks marks;
    marks.want(0, QRect(0, 1, 1, 1), QStringLiteral("part#two"));
    QVERIFY2(applyToFile(marks, path), qPrintable(marks.error()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    CompoundFile container;
    QVERIFY(container.open(f.readAll()));
    QCOMPARE(container.stream(QStringLiteral("Workbook")).value_or(QByteArray()).left(linkedStream(linkRecord(1, 0, web, QStringLiteral("part#two"))).size()),
             linkedStream(linkRecord(1, 0, web, QStringLiteral("part#two"))));
    QCOMPARE(marks.kept(0).size(), 1);
    f.close();

    // The link's record claims more than the format's largest record.
    const QByteArray link = linkRecord(1, 0, web, QStringLiteral("part%23two"));
    QByteArray damaged = linkedStream(link);
    const qsizetype at = damaged.indexOf(link);
    QVERIFY(at > 0);
    damaged.replace(at + 2, 2, u16(9000));
    const QByteArray file = compoundFile(damaged);
    QVERIFY(write(file));
    QVERIFY(!applyToFile(marks, path));
    QVERIFY(marks.kept(0).isEmpty());
    QFile g(path);
    QVERIFY(g.open(QIODevice::ReadOnly));
    QCOMPARE(g.readAll(), file);
}

namespace {

// A font record: 10 pt, its name one byte wide or two.
QByteArray fontRecord(const QString& name, bool wide)
{
    return record(0x0031, u16(200) + u16(0) + u16(0x7FFF) + u16(400) + u16(0) + u8(0) + u8(0) + u8(0) + u8(0)
                              + u8(int(name.size())) + u8(wide ? 1 : 0) + chars(name, wide));
}

// The globals' fonts before the formats and shared strings, and a sheet.
QByteArray fontStream(const QByteArray& fonts)
{
    return workbook(record(0x0022, u16(0)) + fonts + formats() + sharedStrings(),
                    {{QStringLiteral("Data"), dataSheet()}, {QStringLiteral("More"), number(0, 0, 7)}});
}

} // namespace

void TestXls::fontsRenamed_data()
{
    QTest::addColumn<QByteArray>("fonts");
    QTest::addColumn<QByteArray>("expected"); // empty: refused
    const QByteArray arial = fontRecord(QStringLiteral("Arial"), false);
    QTest::newRow("a shorter name, the others kept")
        << arial + fontRecord(QStringLiteral("Courier New"), false) + arial
        << arial + fontRecord(QStringLiteral("Courier"), true) + arial;
    QTest::newRow("a longer name, twice")
        << fontRecord(QStringLiteral("Times New Roman"), true) + arial + fontRecord(QStringLiteral("Times New Roman"), false)
        << fontRecord(QStringLiteral("Times"), true) + arial + fontRecord(QStringLiteral("Times"), true);
    QTest::newRow("nothing to rename") << arial + arial << arial + arial;
    QByteArray cut = fontRecord(QStringLiteral("Courier New"), false);
    cut[4 + 14] = char(40); // more characters than the record holds
    QTest::newRow("a name past its record") << arial + cut << QByteArray();
}

// A font the export wrote under another name gets its own; its record
// changes size, and the sheets and strings behind it are still read.
void TestXls::fontsRenamed()
{
    QFETCH(QByteArray, fonts);
    QFETCH(QByteArray, expected);
    XlsFontNames names;
    names.rename(QStringLiteral("Courier New"), QStringLiteral("Courier"));
    names.rename(QStringLiteral("Times New Roman"), QStringLiteral("Times"));
    const std::optional<QByteArray> out = names.applyTo(fontStream(fonts));
    if (expected.isEmpty()) {
        QVERIFY(!out);
        QVERIFY(!names.error().isEmpty());
        return;
    }
    QVERIFY2(out, qPrintable(names.error()));
    QCOMPARE(*out, fontStream(expected));
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.sheets.size(), 2);
    QVERIFY(book.sheets.at(1).cell(0, 0) && book.sheets.at(1).cell(0, 0)->number == 7);
}

namespace {

// A chart's own records, as an embedded chart's substream holds them.
QByteArray chartRecords()
{
    return record(0x1002, u32(0) + u32(0) + u32(400u << 16) + u32(300u << 16)) + record(0x1033, {})
        + record(0x1032, u16(0) + u16(3)) + record(0x1034, {});
}

// A sheet's page setup: a header, a margin, the page.
QByteArray pageSetup()
{
    return record(0x0014, string16(QStringLiteral("&CPage &P"))) + record(0x0026, f64(0.7))
        + record(0x00A1, u16(9) + QByteArray(32, '\0'));
}

// A worksheet holding `inside` (its drawing, its object, its chart) and
// its window, zoomed to 75 %.
QByteArray holdingSheet(const QByteArray& inside)
{
    return pageSetup() + record(0x0200, u32(0) + u32(0) + u16(0) + u16(0) + u16(0)) + inside + window2(0x06B6)
        + scl(3, 4);
}

// What a chart's records begin with after its page setup: its print size,
// its protection (`lock`), its units.
QByteArray chartHead(const QByteArray& lock = record(0x0012, u16(0)))
{
    return record(0x0033, u16(3)) + lock + record(0x1001, u16(0));
}

// The export's embedded chart: its drawing and object, then its records,
// which begin with a page setup of their own.
QByteArray embeddedChart()
{
    return record(0x00EC, QByteArray(24, '\x0F')) + record(0x005D, u16(0x15) + u16(18) + u16(5) + u16(1) + QByteArray(14, '\0'))
        + bof(0x20) + record(0x0014, {}) + record(0x0015, {}) + record(0x00A1, QByteArray(34, '\0')) + chartHead()
        + chartRecords() + eof();
}

// Data, the sheet of the chart, and a sheet whose cell index is found in
// a first build and written in a second.
QByteArray chartedStream(const Sheet& chart)
{
    auto more = [](quint32 widthsAt, quint32 blockAt) {
        return record(0x020B, u32(0) + u32(0) + u32(1) + u32(widthsAt) + u32(blockAt)) + record(0x0055, u16(8))
            + number(0, 0, 7) + record(0x00D7, u32(20)) + window2(0x06B6);
    };
    const QList<Sheet> first{{QStringLiteral("Data"), number(0, 0, 1) + window2(0x06B6)}, chart,
                             {QStringLiteral("More"), more(0, 0)}};
    QByteArray stream = workbook(record(0x0022, u16(0)) + formats(), first);
    const qsizetype at = stream.lastIndexOf(bof(0x10));
    const qsizetype widths = stream.indexOf(record(0x0055, u16(8)), at);
    const qsizetype block = stream.indexOf(record(0x00D7, u32(20)), at);
    return workbook(record(0x0022, u16(0)) + formats(),
                    {first.at(0), chart, {QStringLiteral("More"), more(quint32(widths), quint32(block))}});
}

} // namespace

void TestXls::chartSheetsMade_data()
{
    QTest::addColumn<QByteArray>("inside");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QByteArray>("head"); // the chart sheet's records after its page setup; empty: not made

    const QByteArray locked = record(0x0012, u16(1)) + record(0x0013, u16(0xABCD));
    QTest::newRow("a worksheet holding its chart alone") << embeddedChart() << true << chartHead();
    QTest::newRow("not asked for") << embeddedChart() << false << QByteArray();
    QTest::newRow("a cell beside the chart") << number(0, 0, 5) + embeddedChart() << true << QByteArray();
    QTest::newRow("two charts") << embeddedChart() + embeddedChart() << true << QByteArray();
    QTest::newRow("a note beside the chart") << embeddedChart() + record(0x001C, QByteArray(12, '\0')) << true << QByteArray();
    QTest::newRow("no chart at all") << record(0x00EC, QByteArray(24, '\x0F')) << true << QByteArray();
    QTest::newRow("a protected sheet keeps its lock") << locked + embeddedChart() << true << chartHead(locked);
}

// The worksheet the export writes for a chart sheet becomes a chart sheet
// again: the chart's records with the worksheet's page setup and
// protection in place of the chart's own, the window in a chart sheet's
// form with the zoom, and a BOUNDSHEET of a chart; the sheet behind it and
// its cell index move with it. A worksheet that holds more stays as it is.
void TestXls::chartSheetsMade()
{
    QFETCH(QByteArray, inside);
    QFETCH(bool, asked);
    QFETCH(QByteArray, head);
    const QByteArray stream = chartedStream({QStringLiteral("Chart"), holdingSheet(inside)});
    XlsChartSheets charts;
    if (asked)
        charts.make(1);
    const std::optional<QByteArray> out = charts.applyTo(stream);
    QVERIFY2(out, qPrintable(charts.error()));
    if (head.isEmpty()) {
        QCOMPARE(*out, stream);
        QVERIFY(charts.made().isEmpty());
        return;
    }
    const QByteArray chartWindow = record(0x023E, u16(0x06A0) + u16(0) + u16(0) + u16(64) + u16(0));
    QCOMPARE(*out, chartedStream({QStringLiteral("Chart"), pageSetup() + head + chartRecords() + chartWindow + scl(3, 4), 0, 2}));
    QCOMPARE(charts.made(), QSet<int>{1});
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.sheets.at(1).type, XlsSheet::Type::Chart);
    QCOMPARE(book.sheets.at(1).view.shownZoom(), 75);
    QVERIFY(book.sheets.at(2).cell(0, 0) && book.sheets.at(2).cell(0, 0)->number == 7);
}

namespace {

// A sheet with a header and a footer as the export writes them, and a
// sheet behind it.
QByteArray pagedStream(const QByteArray& header, const QByteArray& footer)
{
    return workbook(record(0x0022, u16(0)) + formats(),
                    {{QStringLiteral("Data"), header + footer + number(0, 0, 1) + window2(0x06B6)},
                     {QStringLiteral("More"), number(0, 0, 7)}});
}

QByteArray headerRecord(int type, const QString& text, bool wide = true)
{
    return text.isEmpty() ? record(type, {}) : record(type, string16(text, wide));
}

} // namespace

void TestXls::headerAndFooterTexts_data()
{
    QTest::addColumn<QByteArray>("written");  // header and footer records
    QTest::addColumn<QString>("header");      // the workbook's; "-" for none
    QTest::addColumn<QByteArray>("expected"); // empty: as written

    const QByteArray plainFooter = headerRecord(0x15, QStringLiteral("&RPage &P"));
    QTest::newRow("codes of fonts added by the export")
        << headerRecord(0x14, QStringLiteral("&C&\"Sans,Regular\"&K000000Quarterly")) + plainFooter
        << QStringLiteral("&CQuarterly") << headerRecord(0x14, QStringLiteral("&CQuarterly")) + plainFooter;
    QTest::newRow("as the workbook has it, one byte wide")
        << headerRecord(0x14, QStringLiteral("&CQuarterly"), false) + plainFooter << QStringLiteral("&CQuarterly")
        << QByteArray();
    QTest::newRow("an empty header given its text")
        << headerRecord(0x14, QString()) + plainFooter << QStringLiteral("&LDraft") << headerRecord(0x14, QStringLiteral("&LDraft")) + plainFooter;
    QTest::newRow("a picture's code left out, an ampersand kept")
        << headerRecord(0x14, QStringLiteral("&CR")) + plainFooter << QStringLiteral("&L&G&CR&&D")
        << headerRecord(0x14, QStringLiteral("&L&CR&&D")) + plainFooter;
    QTest::newRow("cut to the format's 255 characters")
        << headerRecord(0x14, QStringLiteral("&C&\"Sans\"") + QString(250, QChar(0x17D))) + plainFooter
        << QStringLiteral("&C") + QString(300, QChar(0x17D))
        << headerRecord(0x14, QStringLiteral("&C") + QString(253, QChar(0x17D))) + plainFooter;
    QTest::newRow("none in the workbook: the export's stays")
        << headerRecord(0x14, QStringLiteral("&CQ")) + plainFooter << QStringLiteral("-") << QByteArray();
    QTest::newRow("a picture's code kept where its picture is")
        << headerRecord(0x14, QStringLiteral("&CR")) + plainFooter << QStringLiteral("+&L&G&CR")
        << headerRecord(0x14, QStringLiteral("&L&G&CR")) + plainFooter;
}

// A header the export wrote otherwise than the workbook gets the
// workbook's text, whatever its size; the footer, not given, stays.
void TestXls::headerAndFooterTexts()
{
    QFETCH(QByteArray, written);
    QFETCH(QString, header);
    QFETCH(QByteArray, expected);
    XlsHeaderFooter texts;
    if (header.startsWith(QLatin1Char('+'))) { // the sheet's pictures were written
        header.remove(0, 1);
        texts.setPicturesKept({0});
    }
    texts.set(0, header == QLatin1String("-") ? std::nullopt : std::optional<QString>(header), std::nullopt);
    const QByteArray footer = headerRecord(0x15, QStringLiteral("&RPage &P"));
    const QByteArray stream = pagedStream(written.left(written.size() - footer.size()), footer);
    const std::optional<QByteArray> out = texts.applyTo(stream);
    QVERIFY2(out, qPrintable(texts.error()));
    QCOMPARE(*out, expected.isEmpty() ? stream : pagedStream(expected.left(expected.size() - footer.size()), footer));
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QVERIFY(book.sheets.at(1).cell(0, 0) && book.sheets.at(1).cell(0, 0)->number == 7);
}

void TestXls::otherPagesWritten_data()
{
    QTest::addColumn<QByteArray>("before"); // the sheet's records up to its page setup's end
    QTest::addColumn<QByteArray>("after");  // and those after it
    QTest::addColumn<QByteArray>("own");    // a HEADERFOOTER record the sheet has already

    const QByteArray setup = record(0x00A1, u16(9) + QByteArray(32, '\0'));
    const QByteArray head = headerRecord(0x14, QStringLiteral("&CQ")) + headerRecord(0x15, QString()) + setup;
    QTest::newRow("after the page setup") << head << number(0, 0, 1) + window2(0x06B6) << QByteArray();
    QTest::newRow("after the print size that follows it") << head + record(0x0033, u16(3)) << number(0, 0, 1) + window2(0x06B6)
                                                          << QByteArray();
    QTest::newRow("in place of the sheet's own")
        << head << number(0, 0, 1) + window2(0x06B6)
        << record(0x089C, u16(0x089C) + QByteArray(26, '\0') + u16(0x0C) + QByteArray(8, '\0'));
}

// The headers and footers of the first page and of even pages go into a
// HEADERFOOTER record after the page setup: its flags, the four texts'
// lengths, then each text there is with a count of its own; a text of
// pages that do not differ is left out.
void TestXls::otherPagesWritten()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, own);
    auto stream = [&](const QByteArray& middle) {
        return workbook(record(0x0022, u16(0)) + formats(),
                        {{QStringLiteral("Data"), before + middle + after}, {QStringLiteral("More"), number(0, 0, 7)}});
    };
    XlsHeaderFooter texts;
    XlsHeaderFooter::OtherPages pages;
    pages.differentFirst = true;
    pages.alignWithMargins = false;
    pages.evenHeader = QStringLiteral("&CEven"); // even pages do not differ: left out
    pages.firstHeader = QStringLiteral("&CFirst &D");
    pages.firstFooter = QStringLiteral("&R") + QString(300, QChar(0x17D)); // cut to 255 characters
    texts.setOtherPages(0, pages);
    const std::optional<QByteArray> out = texts.applyTo(stream(own));
    QVERIFY2(out, qPrintable(texts.error()));
    const QString footer = QStringLiteral("&R") + QString(253, QChar(0x17D));
    const QByteArray expected = record(0x089C, u16(0x089C) + QByteArray(26, '\0') + u16(0x02 | 0x04) + u16(0) + u16(0)
                                                   + u16(10) + u16(255) + u16(10) + u8(1) + chars(QStringLiteral("&CFirst &D"), true)
                                                   + u16(255) + u8(1) + chars(footer, true));
    QCOMPARE(*out, stream(expected));
    QCOMPARE(texts.otherPagesWritten(), QSet<int>{0});
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QVERIFY(book.sheets.at(1).cell(0, 0) && book.sheets.at(1).cell(0, 0)->number == 7);
    // A sheet without a page setup is not given them, and says so.
    XlsHeaderFooter nowhere;
    nowhere.setOtherPages(1, pages);
    QVERIFY(nowhere.applyTo(stream(own)));
    QVERIFY(nowhere.otherPagesWritten().isEmpty());
    QCOMPARE(nowhere.otherPagesWanted(), QList<int>{1});
    // Where no page differs, nothing is written.
    XlsHeaderFooter same;
    same.setOtherPages(0, {});
    QVERIFY(same.isEmpty());
}

namespace {

// An OfficeArt record as read back: its type, instance and body.
struct ArtRecord {
    quint16 type = 0;
    int instance = 0;
    QByteArray body;
};

// The OfficeArt records of `data`, containers' children after them, in order.
QList<ArtRecord> artRecords(const QByteArray& data)
{
    QList<ArtRecord> out;
    qsizetype at = 0;
    while (at + 8 <= data.size()) {
        const quint16 head = qFromLittleEndian<quint16>(data.constData() + at);
        const quint32 size = qFromLittleEndian<quint32>(data.constData() + at + 4);
        if (at + 8 + qsizetype(size) > data.size())
            return {}; // a length past the data: broken
        const ArtRecord r{qFromLittleEndian<quint16>(data.constData() + at + 2), head >> 4, data.mid(at + 8, size)};
        out << r;
        if ((head & 0xF) == 0xF)
            out += artRecords(r.body);
        else if (r.type == 0xF007) // a blip store entry holds its blip after 36 bytes
            out += artRecords(r.body.mid(36));
        at += 8 + size;
    }
    return out;
}

quint32 u32Of(const QByteArray& d, int at)
{
    return qFromLittleEndian<quint32>(d.constData() + at);
}

// A complex property's text (UTF-16, ended by a zero) of a shape's
// properties (FOPT), or its value when it is a simple one.
QString optionText(const ArtRecord& options, quint16 id)
{
    qsizetype complex = 6 * options.instance;
    for (int i = 0; i < options.instance; ++i) {
        const quint16 opid = qFromLittleEndian<quint16>(options.body.constData() + 6 * i);
        const quint32 value = u32Of(options.body, 6 * i + 2);
        if ((opid & 0x3FFF) == id)
            return (opid & 0x8000) ? QString::fromUtf16(reinterpret_cast<const char16_t*>(options.body.constData() + complex),
                                                        value / 2 - 1)
                                   : QString::number(value);
        if (opid & 0x8000)
            complex += value;
    }
    return QString();
}

// One part's HFPICTURE records (-1 the globals, else the sheet): their
// data joined, each one's flags, and the type of the record after them.
struct PictureRecords {
    QByteArray art;
    QList<int> flags;
    QList<int> sizes;
    quint16 next = 0;
};

PictureRecords pictureRecordsOf(const QByteArray& stream, int part)
{
    PictureRecords out;
    SheetRecordWalk walk(stream);
    BiffRecord r;
    bool in = false;
    while (walk.next(r)) {
        if (walk.sheet() != part || walk.depth() != 1)
            continue;
        if (r.type == 0x0866) {
            in = true;
            out.art += QByteArray(reinterpret_cast<const char*>(r.data) + 14, r.size - 14);
            out.flags << r.data[12];
            out.sizes << r.size;
        } else if (in) {
            out.next = r.type;
            in = false;
        }
    }
    return out;
}

QByteArray noise(const QByteArray& head, int size, quint32 seed)
{
    QByteArray out = head;
    QRandomGenerator rng(seed);
    while (out.size() < size)
        out.append(char(rng.generate() & 0xFF));
    return out;
}

} // namespace

// The pictures go in as the format keeps them: one drawing group in the
// globals, before the shared strings, holding each image once (with how
// many shapes show it) and going on in further records where one is full;
// a drawing in each sheet, after its cells in a worksheet, before its page
// setup in a chart sheet, with a shape per place named after it. Every
// sheet behind them still reads.
void TestXls::headerFooterPicturesGiven()
{
    const QByteArray png = noise("\x89PNG\r\n\x1a\n", 20000, 7), jpeg = noise("\xFF\xD8\xFF\xE0", 300, 9);
    const QByteArray chartWindow = record(0x023E, u16(0x06A0) + u16(0) + u16(0) + u16(64) + u16(0));
    const QByteArray stream =
        workbook(record(0x0022, u16(0)) + formats() + sharedStrings(),
                 {{QStringLiteral("Data"), number(0, 0, 1) + window2(0x06B6)},
                  {QStringLiteral("Chart"), pageSetup() + chartHead() + chartRecords() + chartWindow, 0, 2},
                  {QStringLiteral("More"), number(0, 0, 7) + window2(0x06B6)}});
    XlsHeaderFooterPictures pictures;
    pictures.give(0, {{QStringLiteral("LH"), png, QStringLiteral("logo"), 32, 32, std::nullopt, true},
                      {QStringLiteral("RF"), jpeg, QString(), 48, 24, false, std::nullopt}});
    pictures.give(1, {{QStringLiteral("CH"), png, QStringLiteral("logo"), 96, 64}});
    const std::optional<QByteArray> out = pictures.applyTo(stream);
    QVERIFY2(out, qPrintable(pictures.error()));
    QCOMPARE(pictures.kept(), (QSet<int>{0, 1}));

    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.sheets.at(1).type, XlsSheet::Type::Chart);
    QVERIFY(book.sheets.at(2).cell(0, 0) && book.sheets.at(2).cell(0, 0)->number == 7);
    // Our reader of written files finds them, each place showing an image.
    QCOMPARE(book.sheets.at(0).headerFooterPictures, (QStringList{QStringLiteral("LH"), QStringLiteral("RF")}));
    QCOMPARE(book.sheets.at(1).headerFooterPictures, QStringList{QStringLiteral("CH")});
    QVERIFY(book.sheets.at(2).headerFooterPictures.isEmpty());

    // The drawing group: before the shared strings, split into full records.
    const PictureRecords group = pictureRecordsOf(*out, -1);
    QCOMPARE(group.next, quint16(0x00FC));
    QVERIFY(group.flags.size() >= 3);
    QCOMPARE(group.flags.first(), 0x02);
    for (int i = 1; i < group.flags.size(); ++i)
        QCOMPARE(group.flags.at(i), 0x06);
    for (int i = 0; i < group.sizes.size() - 1; ++i)
        QCOMPARE(group.sizes.at(i), XlsHeaderFooterPictures::MostRecordData);
    const QList<ArtRecord> groupArt = artRecords(group.art);
    QVERIFY(!groupArt.isEmpty());
    QCOMPARE(groupArt.first().type, quint16(0xF000));
    QCOMPARE(groupArt.first().body.size() + 8, group.art.size());
    const auto find = [](const QList<ArtRecord>& art, quint16 type, int nth = 0) {
        for (const ArtRecord& r : art)
            if (r.type == type && nth-- == 0)
                return r;
        return ArtRecord{};
    };
    const ArtRecord fdgg = find(groupArt, 0xF006);
    // The largest identifier in use, clusters and one more, shapes, drawings;
    // then each cluster's drawing and count.
    QCOMPARE(fdgg.body, u32(2048 + 1 + 1) + u32(3) + u32(5) + u32(2) + u32(1) + u32(3) + u32(2) + u32(2));
    QCOMPARE(find(groupArt, 0xF001).instance, 2);
    const ArtRecord pngEntry = find(groupArt, 0xF007, 0), jpegEntry = find(groupArt, 0xF007, 1);
    QCOMPARE(pngEntry.instance, 6);
    QCOMPARE(u32Of(pngEntry.body, 24), 2u); // shown twice
    QCOMPARE(pngEntry.body.mid(2, 16), QCryptographicHash::hash(png, QCryptographicHash::Md4));
    QCOMPARE(jpegEntry.instance, 5);
    QCOMPARE(u32Of(jpegEntry.body, 24), 1u);
    const ArtRecord pngBlip = find(groupArt, 0xF01E), jpegBlip = find(groupArt, 0xF01D);
    QCOMPARE(pngBlip.body.mid(17), png);
    QCOMPARE(jpegBlip.body.mid(17), jpeg);
    QCOMPARE(u32Of(pngEntry.body, 20), quint32(pngBlip.body.size() + 8));

    // The worksheet's drawing: after its cells, before its window.
    const PictureRecords data = pictureRecordsOf(*out, 0);
    QCOMPARE(data.next, quint16(0x023E));
    QCOMPARE(data.flags, QList<int>{0x01});
    const QList<ArtRecord> dataArt = artRecords(data.art);
    QCOMPARE(find(dataArt, 0xF008).instance, 1);
    QCOMPARE(find(dataArt, 0xF008).body, u32(3) + u32(1024 + 2));
    QCOMPARE(find(dataArt, 0xF00A, 0).body, u32(1024) + u32(0x05)); // the group
    QCOMPARE(find(dataArt, 0xF00A, 1).instance, 75);                // a picture frame
    QCOMPARE(find(dataArt, 0xF00A, 2).body, u32(1024 + 2) + u32(0x0A00));
    const ArtRecord lh = find(dataArt, 0xF00B, 0), rf = find(dataArt, 0xF00B, 1);
    QCOMPARE(optionText(lh, 0x0380), QStringLiteral("LH"));
    QCOMPARE(optionText(lh, 0x0104), QStringLiteral("1"));
    QCOMPARE(optionText(lh, 0x0105), QStringLiteral("logo"));
    QCOMPARE(optionText(lh, 0x007F), QString::number(0x01000100));
    QCOMPARE(optionText(rf, 0x0380), QStringLiteral("RF"));
    QCOMPARE(optionText(rf, 0x0104), QStringLiteral("2"));
    QCOMPARE(optionText(rf, 0x0105), QString());
    QCOMPARE(optionText(rf, 0x007F), QString::number(0x00800000));
    QCOMPARE(find(dataArt, 0xF010, 1).body, u32(48) + u32(24));

    // The chart sheet's: before its page setup.
    const PictureRecords chart = pictureRecordsOf(*out, 1);
    QCOMPARE(chart.next, quint16(0x0014));
    const QList<ArtRecord> chartArt = artRecords(chart.art);
    QCOMPARE(find(chartArt, 0xF008).instance, 2);
    QCOMPARE(optionText(find(chartArt, 0xF00B), 0x0380), QStringLiteral("CH"));
    QCOMPARE(optionText(find(chartArt, 0xF00B), 0x0104), QStringLiteral("1"));
    QCOMPARE(find(chartArt, 0xF010).body, u32(96) + u32(64));
    QVERIFY(pictureRecordsOf(*out, 2).art.isEmpty());

    // Damage within the pictures' records (not their headers): the reader
    // never crashes, and finds no picture whose image is not there.
    QList<qsizetype> at;
    SheetRecordWalk walk(*out);
    BiffRecord r;
    while (walk.next(r))
        if (r.type == 0x0866)
            for (int i = 4 + 12; i < 4 + r.size; ++i)
                at << r.offset + i;
    QRandomGenerator rng(11);
    for (int round = 0; round < 300; ++round) {
        QByteArray damaged = *out;
        for (int n = 0; n < 4; ++n)
            damaged[at.at(rng.bounded(int(at.size())))] = char(rng.generate());
        const XlsWorkbook read = XlsWorkbook::fromStream(damaged);
        if (read.ok())
            for (const XlsSheet& sheet : read.sheets)
                QVERIFY(sheet.headerFooterPictures.size() <= 2);
    }
    // Without the drawing group, no sheet shows a picture.
    QByteArray noGroup = *out;
    SheetRecordWalk globals(*out);
    while (globals.next(r))
        if (r.type == 0x0866 && globals.sheet() < 0)
            noGroup[r.offset + 4 + 12] = char(0x00); // neither a drawing nor a group
    const XlsWorkbook withoutGroup = XlsWorkbook::fromStream(noGroup);
    QVERIFY2(withoutGroup.ok(), qPrintable(withoutGroup.error()));
    for (const XlsSheet& sheet : withoutGroup.sheets)
        QVERIFY(sheet.headerFooterPictures.isEmpty());
}

void TestXls::headerFooterPicturesRefused_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<bool>("holdsPictures"); // the file has pictures of its own already

    const QByteArray png("\x89PNG\r\n\x1a\n....");
    QTest::newRow("a GIF") << QStringLiteral("LH") << QByteArray("GIF89a....") << 0 << false;
    QTest::newRow("the first page's place") << QStringLiteral("LHFIRST") << png << 0 << false;
    QTest::newRow("a sheet the file has not") << QStringLiteral("LH") << png << 3 << false;
    QTest::newRow("pictures there already") << QStringLiteral("LH") << png << 0 << true;
}

// What cannot be written leaves the file as it was, all of it.
void TestXls::headerFooterPicturesRefused()
{
    QFETCH(QString, place);
    QFETCH(QByteArray, image);
    QFETCH(int, sheet);
    QFETCH(bool, holdsPictures);
    const QByteArray own = holdsPictures ? record(0x0866, u16(0x0866) + QByteArray(10, '\0') + u16(1)) : QByteArray();
    const QByteArray stream = workbook(record(0x0022, u16(0)) + formats(),
                                       {{QStringLiteral("Data"), number(0, 0, 1) + own + window2(0x06B6)},
                                        {QStringLiteral("More"), number(0, 0, 7) + window2(0x06B6)}});
    XlsHeaderFooterPictures pictures;
    pictures.give(1, {{QStringLiteral("CF"), QByteArray("\xFF\xD8\xFF...."), QString(), 10, 10}});
    pictures.give(sheet, {{place, image, QString(), 10, 10}});
    QVERIFY(!pictures.applyTo(stream));
    QVERIFY(!pictures.error().isEmpty());
    QVERIFY(pictures.kept().isEmpty());
}

namespace {

QByteArray fontRecord(const QString& name, int height, int weight = 400)
{
    return record(0x0031, u16(height) + u16(0) + u16(0x7FFF) + u16(weight) + u16(0) + u8(0) + u8(0) + u8(0) + u8(0)
                              + u8(int(name.size())) + u8(0) + chars(name, false));
}

// A note's object as the export writes it: its drawing, its object, its
// text object with the text and one run of font 0.
QByteArray noteObject(int id, const QString& text)
{
    const int count = int(text.size());
    return record(0x00EC, QByteArray(8, '\x0F'))
        + record(0x005D, u16(0x15) + u16(0x12) + u16(0x19) + u16(id) + u16(0x4011) + QByteArray(12, '\0') + u32(0))
        + record(0x00EC, QByteArray(8, '\0'))
        + record(0x01B6, u16(0x0212) + u16(0) + QByteArray(6, '\0') + u16(count) + u16(16) + u16(0) + u32(0))
        + record(0x003C, u8(0) + chars(text, false)) + record(0x003C, u16(0) + u16(0) + u32(0) + u16(count) + u16(0) + u32(0));
}

QByteArray noteRecord(int row, int column, int id)
{
    return record(0x001C, u16(row) + u16(column) + u16(0) + u16(id) + string16(QStringLiteral("Ann")));
}

QByteArray notedStream(const QString& firstText)
{
    QByteArray globals = record(0x0022, u16(0));
    globals += fontRecord(QStringLiteral("Calibri"), 220);
    for (int i = 0; i < 3; ++i)
        globals += fontRecord(QStringLiteral("Arial"), 200);
    return workbook(globals + formats(),
                    {{QStringLiteral("Notes"), number(0, 0, 1) + noteObject(1, firstText) + noteObject(2, QStringLiteral("As the file has it"))
                                                   + noteRecord(0, 0, 1) + noteRecord(1, 1, 2) + window2(0x06B6)},
                     {QStringLiteral("More"), number(0, 0, 7) + window2(0x06B6)}});
}

// Each text object's runs (first character, font) in the sheet, by its object's identifier.
QMap<int, QList<QPair<int, int>>> textRuns(const QByteArray& stream)
{
    QMap<int, QList<QPair<int, int>>> out;
    SheetRecordWalk walk(stream);
    BiffRecord r;
    int object = -1, continues = 0;
    while (walk.next(r)) {
        if (r.type == 0x005D)
            object = qFromLittleEndian<quint16>(r.data + 6);
        else if (r.type == 0x01B6)
            continues = 2;
        else if (r.type == 0x003C && continues > 0 && --continues == 0)
            for (int at = 0; at + 8 <= r.size; at += 8)
                out[object] << qMakePair(int(qFromLittleEndian<quint16>(r.data + at)), int(qFromLittleEndian<quint16>(r.data + at + 2)));
    }
    return out;
}

// The FONT records: name, height, bold, italic, colour.
QStringList fontsOf(const QByteArray& stream)
{
    QStringList out;
    SheetRecordWalk walk(stream);
    BiffRecord r;
    while (walk.next(r))
        if (r.type == 0x0031 && walk.sheet() < 0) {
            const int count = r.data[14];
            const bool wide = r.data[15] & 1;
            QString name;
            for (int i = 0; i < count; ++i)
                name += wide ? QChar(qFromLittleEndian<quint16>(r.data + 16 + 2 * i)) : QChar(r.data[16 + i]);
            out << QStringLiteral("%1 %2%3%4%5 %6")
                       .arg(name)
                       .arg(qFromLittleEndian<quint16>(r.data) / 20.0)
                       .arg(qFromLittleEndian<quint16>(r.data + 6) >= 700 ? " bold" : "")
                       .arg((r.data[2] & 0x02) ? " italic" : "")
                       .arg(r.data[10] ? " underlined" : "")
                       .arg(qFromLittleEndian<quint16>(r.data + 4));
        }
    return out;
}

} // namespace

// A note whose text is the workbook's gets its runs, in fonts added after
// the workbook's own (their indexes skip 4), each look once; a note whose
// text differs keeps the export's run; the sheet behind still reads.
void TestXls::noteRunsGiven()
{
    const QByteArray stream = notedStream(QStringLiteral("Ann:\nhi there"));
    XlsNoteRuns notes;
    XlsNoteRuns::Look author{QStringLiteral("Tahoma"), 9, true};
    XlsNoteRuns::Look body{QStringLiteral("Tahoma"), 9};
    body.colour = 0xFE0101; // nearest the palette's red
    XlsNoteRuns::Look stressed{QString(), 0, false, true, true};
    notes.give(0, 0, 0, QStringLiteral("Ann:\nhi there"), {{0, author}, {4, body}, {8, stressed}, {11, author}});
    notes.give(0, 1, 1, QStringLiteral("Not the file's text"), {{0, author}});
    notes.give(1, 5, 5, QStringLiteral("No note there"), {{0, author}});
    const std::optional<QByteArray> out = notes.applyTo(stream);
    QVERIFY2(out, qPrintable(notes.error()));
    QCOMPARE(notes.given(), 1);
    QCOMPARE(notes.notGiven(0), QList<QPoint>{QPoint(1, 1)});
    QCOMPARE(notes.notGiven(1), QList<QPoint>{QPoint(5, 5)});
    const QMap<int, QList<QPair<int, int>>> runs = textRuns(*out);
    QCOMPARE(runs.value(1), (QList<QPair<int, int>>{{0, 5}, {4, 6}, {8, 7}, {11, 5}, {13, 0}}));
    QCOMPARE(runs.value(2), (QList<QPair<int, int>>{{0, 0}, {18, 0}}));
    QCOMPARE(fontsOf(*out).mid(4), (QStringList{QStringLiteral("Tahoma 9 bold 32767"), QStringLiteral("Tahoma 9 10"),
                                                QStringLiteral("Calibri 11 italic underlined 32767")}));
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QVERIFY(book.sheets.at(1).cell(0, 0) && book.sheets.at(1).cell(0, 0)->number == 7);
}

// What cannot be read as a writer writes it is left as it was.
void TestXls::noteRunsRefused()
{
    XlsNoteRuns notes;
    notes.give(0, 0, 0, QStringLiteral("Ann: hi"), {{0, {QStringLiteral("Tahoma"), 9, true}}});
    // A text object whose runs are missing: that note is left.
    QByteArray cut = notedStream(QStringLiteral("Ann: hi"));
    const QByteArray runs = record(0x003C, u16(0) + u16(0) + u32(0) + u16(7) + u16(0) + u32(0));
    cut.replace(cut.indexOf(runs), runs.size(), record(0x0012, u16(0)));
    std::optional<QByteArray> out = notes.applyTo(cut);
    QVERIFY(out && *out == cut);
    QCOMPARE(notes.given(), 0);
    // Fewer fonts than any writer writes: nothing is given.
    QByteArray fewFonts = notedStream(QStringLiteral("Ann: hi"));
    const QByteArray arial = fontRecord(QStringLiteral("Arial"), 200);
    fewFonts.remove(fewFonts.indexOf(arial), arial.size());
    QVERIFY(!notes.applyTo(fewFonts));
    QVERIFY(!notes.error().isEmpty());
    QCOMPARE(notes.notGiven(0), QList<QPoint>{QPoint(0, 0)});
}

void TestXls::workbookLocked_data()
{
    QTest::addColumn<QByteArray>("before"); // the globals' records before the window
    QTest::addColumn<QByteArray>("after");  // as they are to be; empty: refused

    const QByteArray window1 = record(0x003D, QByteArray(18, '\0'));
    const QByteArray rev = record(0x01AF, u16(0)) + record(0x01BC, u16(0));
    const QByteArray lock = record(0x0019, u16(0)) + record(0x0012, u16(1)) + record(0x0013, u16(0xDAA7));
    QTest::newRow("added before the revision lock, as the export writes none")
        << rev + window1 << lock + rev + window1;
    QTest::newRow("set in place where the file has them")
        << record(0x0019, u16(0)) + record(0x0012, u16(0)) + record(0x0013, u16(0)) + rev + window1 << lock + rev + window1;
    QTest::newRow("before the window, without a revision lock") << window1 << lock + window1;
    QTest::newRow("no place for it") << QByteArray() << QByteArray();
}

// The workbook's lock goes into the globals, unencrypted, where the format
// has it; the sheets behind it move.
void TestXls::workbookLocked()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    auto stream = [](const QByteArray& globals) {
        return workbook(record(0x0022, u16(0)) + globals + formats(), {{QStringLiteral("Data"), number(0, 0, 7)}});
    };
    XlsWorkbookLock lock;
    lock.lock(true, false, 0xDAA7);
    const std::optional<QByteArray> out = lock.applyTo(stream(before));
    if (after.isEmpty()) {
        QVERIFY(!out);
        QVERIFY(!lock.error().isEmpty());
        return;
    }
    QVERIFY2(out, qPrintable(lock.error()));
    QCOMPARE(*out, stream(after));
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QVERIFY(book.protection.structure && !book.protection.windows);
    QCOMPARE(book.protection.passwordHash, quint16(0xDAA7));
    QVERIFY(book.sheets.at(0).cell(0, 0) && book.sheets.at(0).cell(0, 0)->number == 7);
}


namespace {

// A formula cell that stands for the formula whose first cell is (row,
// column): tExp (0x01) for an array or shared formula, tTbl (0x02) for a
// data table.
QByteArray standIn(int row, int column, int token, int masterRow, int masterColumn)
{
    return record(0x0006, cellHead(row, column) + f64(0) + u16(0) + u32(0) + u16(5) + u8(token) + u16(masterRow)
                              + u16(masterColumn));
}
// An ARRAY, SHRFMLA or TABLE record over rows and columns (RefU), its
// rest of `rest` bytes.
QByteArray holder(int type, int firstRow, int lastRow, int firstColumn, int lastColumn, int rest)
{
    return record(type, u16(firstRow) + u16(lastRow) + u8(firstColumn) + u8(lastColumn) + QByteArray(rest, '\0'));
}
const QByteArray UrlMonikerId = QByteArray::fromHex("e0c9ea79f9bace118c8200aa004ba90b");
const QByteArray UrlTail = QByteArray::fromHex("795881f43b1d7f48af2c825dc485276300000000a5ab0000");
QByteArray utf16z(const QString& text)
{
    return chars(text, true) + u16(0);
}
// A hyperlink at A1 to a web address, with a place within it; its moniker
// with or without the tail Excel writes.
QByteArray webLink(const QString& address, const QString& place, bool tail)
{
    const QByteArray url = utf16z(address);
    QByteArray data = u16(0) + u16(0) + u16(0) + u16(0) + QByteArray::fromHex("d0c9ea79f9bace118c8200aa004ba90b")
        + u32(2) + u32(0x01 | 0x02 | (place.isEmpty() ? 0 : 0x08));
    data += UrlMonikerId + u32(quint32(url.size() + (tail ? UrlTail.size() : 0))) + url + (tail ? UrlTail : QByteArray());
    if (!place.isEmpty())
        data += u32(quint32(place.size() + 1)) + utf16z(place);
    return record(0x01B8, data);
}
// The globals' SUPBOOK records: the workbook itself, and another one with
// these sheets' names; then EXTERNSHEET entries (SUPBOOK, first and last sheet).
QByteArray links(const QStringList& otherSheets, const QList<std::tuple<int, int, int>>& entries)
{
    QByteArray sheetNames;
    for (const QString& name : otherSheets)
        sheetNames += string16(name);
    QByteArray out = record(0x01AE, u16(1) + u16(0x0401));
    out += record(0x01AE, u16(int(otherSheets.size())) + string16(QStringLiteral("other.xlsx")) + sheetNames);
    QByteArray xti = u16(int(entries.size()));
    for (const auto& [book, first, last] : entries)
        xti += u16(book) + u16(first) + u16(last);
    return out + record(0x0017, xti);
}

// A workbook stream as readers expect its globals to begin: a font and
// the sixteen cell formats a workbook has at least (number formats built
// in), then `globals`.
QByteArray soundGlobals()
{
    const QByteArray font = record(0x0031, u16(200) + QByteArray(12, '\0') + u8(5) + u8(0) + chars(QStringLiteral("Arial"), false));
    QByteArray xfs;
    for (int i = 0; i < 16; ++i)
        xfs += record(0x00E0, u16(0) + u16(0) + QByteArray(16, '\0'));
    return font + xfs;
}
QByteArray book(const QByteArray& globals, const QList<Sheet>& sheets)
{
    return workbook(soundGlobals() + globals, sheets);
}
QByteArray xf(int font, int format)
{
    return record(0x00E0, u16(font) + u16(format) + QByteArray(16, '\0'));
}
QByteArray sst(quint32 unique, const QStringList& strings)
{
    QByteArray data = u32(unique) + u32(unique);
    for (const QString& text : strings)
        data += string16(text);
    return record(0x00FC, data);
}

// OfficeArt: a record, and a sheet's drawing of one shape of this type,
// with vertices of its own or not, in two MSODRAWING records with the
// shape's OBJ between them; `split` bytes of the shape's FSP record go in
// the first. `lengthError` is added to the drawing container's length.
QByteArray artRecord(int type, int version, int instance, const QByteArray& body)
{
    return u16(version | instance << 4) + u16(type) + u32(quint32(body.size())) + body;
}
QByteArray drawingRecords(int shapeType, bool vertices, int split = 0, int lengthError = 0)
{
    const QByteArray group = artRecord(0xF004, 0xF, 0, artRecord(0xF009, 1, 0, QByteArray(16, '\0'))
                                                       + artRecord(0xF00A, 2, 0, u32(1024) + u32(5)));
    const QByteArray options = vertices ? artRecord(0xF00B, 3, 2, u16(0x0080) + u32(0) + u16(0xC145) + u32(0))
                                        : artRecord(0xF00B, 3, 1, u16(0x0080) + u32(0));
    const QByteArray shape = artRecord(0xF00A, 2, shapeType, u32(1025) + u32(0xA00)) + options
        + artRecord(0xF010, 0, 0, QByteArray(18, '\0')) + artRecord(0xF011, 0, 0, {});
    const QByteArray shapes = artRecord(0xF003, 0xF, 0, group + artRecord(0xF004, 0xF, 0, shape));
    QByteArray drawing = artRecord(0xF002, 0xF, 1, artRecord(0xF008, 0, 1, u32(2) + u32(1025)) + shapes);
    put32(drawing, 4, u32At(drawing, 4) + quint32(lengthError));
    // The shape's FSP begins after the container headers before it.
    const qsizetype cut = drawing.size() - shape.size() + split;
    return record(0x00EC, drawing.left(cut)) + record(0x005D, u16(0x15) + u16(18) + u16(5) + u16(1) + QByteArray(14, '\0'))
        + record(0x00EC, drawing.mid(cut));
}

// Conditional formats: a format of one range (one cell) holding `rules`
// rules; a rule of a formula, as the office writes it; a call by name
// (tNameX) of ROW()'s value through an EXTERNSHEET entry and a name; a
// cell on another sheet (tRef3d); AND of two values.
QByteArray conditionFormat(int row, int column, int rules)
{
    const QByteArray bound = u16(row) + u16(row) + u16(column) + u16(column);
    return record(0x01B0, u16(rules) + u16(0) + bound + u16(1) + bound);
}
QByteArray conditionRule(const QByteArray& formula)
{
    return record(0x01B1, u8(2) + u8(0) + u16(int(formula.size())) + u16(0)
                              + QByteArray::fromHex("ffff382000000004a206") + formula);
}
QByteArray callByName(int entry, int name)
{
    return u8(0x39) + u16(entry) + u16(name) + u16(0) + QByteArray::fromHex("62000800") // ROW()
        + QByteArray::fromHex("4202ff00");                                              // the call, of one argument
}
QByteArray otherSheetCell(int entry)
{
    return u8(0x5A) + u16(entry) + u16(0) + u16(0xC000);
}
QByteArray both(const QByteArray& a, const QByteArray& b)
{
    return a + b + QByteArray::fromHex("42022400");
}
// The lists: the workbook itself (of one sheet), the add-ins with these
// names, and EXTERNSHEET entries (SUPBOOK, first, last).
QByteArray callLists(const QStringList& addIns, const QList<std::tuple<int, int, int>>& entries)
{
    QByteArray out = record(0x01AE, u16(1) + u16(0x0401));
    if (!addIns.isEmpty()) {
        out += record(0x01AE, u16(1) + u16(0x3A01));
        for (const QString& name : addIns)
            out += record(0x0023, u16(0) + u32(0) + u8(int(name.size())) + u8(0) + name.toLatin1() + u16(2) + u8(0x1C) + u8(0x17));
    }
    QByteArray xti = u16(int(entries.size()));
    for (const auto& [book, first, last] : entries)
        xti += u16(book) + u16(first) + u16(last);
    return out + record(0x0017, xti);
}
} // namespace

void TestXls::structureFaults_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("fault"); // empty: sound
    const QList<Sheet> two{{QStringLiteral("A"), number(0, 0, 1)}, {QStringLiteral("B"), {}}};
    QTest::newRow("sound") << book(record(0x013D, u16(1) + u16(2)), two) << QString();
    QTest::newRow("TABID of odd length") << book(record(0x013D, QByteArray("\x01\x00\x02", 3)), two)
                                         << "a TABID record of 3 bytes for 2 sheet(s)";
    QTest::newRow("web link closed as Excel closes it")
        << book({}, {{QStringLiteral("A"), webLink(QStringLiteral("http://a.example/"), QStringLiteral("top"), true)}})
        << QString();
    QTest::newRow("web link without its place") << book({}, {{QStringLiteral("A"), webLink(QStringLiteral("http://a.example/"), {}, false)}})
                                                << QString();
    QTest::newRow("web link with a place, unclosed")
        << book({}, {{QStringLiteral("A"), webLink(QStringLiteral("mailto:"), QStringLiteral("%25@"), false)}})
        << "a hyperlink whose web address is not closed as Excel closes it";
    QTest::newRow("data table of its size")
        << book({}, {{QStringLiteral("A"), standIn(1, 1, 2, 1, 1) + holder(0x0236, 1, 2, 1, 1, 10)}}) << QString();
    QTest::newRow("data table 2 bytes long")
        << book({}, {{QStringLiteral("A"), standIn(1, 1, 2, 1, 1) + holder(0x0236, 1, 2, 1, 1, 12)}})
        << "a data table's TABLE record of 18 bytes";
    QTest::newRow("array formula held")
        << book({}, {{QStringLiteral("A"), standIn(0, 0, 1, 0, 0) + holder(0x0221, 0, 1, 0, 0, 8) + standIn(1, 0, 1, 0, 0)}})
        << QString();
    QTest::newRow("array formula missing") << book({}, {{QStringLiteral("A"), standIn(0, 0, 1, 0, 0)}})
                                           << "a formula cell that stands for an array, shared formula or data table "
                                              "the sheet does not hold";
    QTest::newRow("shared formula in another sheet")
        << book({}, {{QStringLiteral("A"), holder(0x04BC, 0, 1, 0, 0, 4)}, {QStringLiteral("B"), standIn(0, 0, 1, 0, 0)}})
        << "a formula cell that stands for an array, shared formula or data table the sheet does not hold";
    const QByteArray whole = book({}, two);
    QByteArray noEof = whole;
    noEof.chop(4);
    QTest::newRow("sheet without its EOF") << noEof << "a substream without its EOF record";
    QByteArray pointing = whole;
    const qsizetype boundSheet = pointing.indexOf(QByteArray("\x85\x00", 2));
    pointing[boundSheet + 4] = char(pointing.at(boundSheet + 4) + 1); // the first BOUNDSHEET's offset, one byte on
    QTest::newRow("BOUNDSHEET pointing past its sheet") << pointing
                                                        << "a sheet's BOUNDSHEET record that points at no sheet";
    QTest::newRow("reference to a named sheet of another workbook")
        << book(links({QStringLiteral("Prices")}, {{1, 0, 0}, {0, 0, 1}}), two) << QString();
    QTest::newRow("reference to another workbook as a whole")
        << book(links({}, {{1, 0xFFFE, 0xFFFE}}), two) << QString();
    QTest::newRow("reference to another workbook's unnamed sheet")
        << book(links({}, {{1, 0xFFFF, 0xFFFF}}), two) << "a reference to another workbook's sheet that has no name";
    QTest::newRow("reference to an unlisted workbook") << book(links({}, {{2, 0, 0}}), two)
                                                       << "a reference to a workbook the file does not list";
    QTest::newRow("cut short") << whole.left(whole.size() - 3) << "__any__";
    QTest::newRow("cell format the workbook has not")
        << book({}, {{QStringLiteral("A"), number(0, 0, 1, 16)}}) << "a cell whose cell format the workbook has not";
    QTest::newRow("font the workbook has not") << book(xf(7, 0), two) << "a cell format whose font the workbook has not";
    QTest::newRow("font index 4, which none has") << book(xf(4, 0), two)
                                                  << "a cell format whose font the workbook has not";
    QTest::newRow("own number format") << book(record(0x041E, u16(170) + string16(QStringLiteral("0.0%"))) + xf(0, 170), two)
                                       << QString();
    QTest::newRow("number format the workbook has not")
        << book(xf(0, 170), two) << "a cell format whose number format the workbook has not";
    QTest::newRow("shared strings as counted")
        << book(sst(2, {QStringLiteral("a"), QStringLiteral("b")}), {{QStringLiteral("A"), labelSst(0, 0, 1)}}) << QString();
    QTest::newRow("fewer shared strings than counted")
        << book(sst(3, {QStringLiteral("a"), QStringLiteral("b")}), two)
        << "the shared strings are fewer than their count says";
    QTest::newRow("drawing of a typed shape") << book({}, {{QStringLiteral("A"), drawingRecords(75, false)}}) << QString();
    QTest::newRow("untyped shape without a geometry") << book({}, {{QStringLiteral("A"), drawingRecords(0x0FFF, false)}})
                                                      << QString();
    QTest::newRow("untyped shape of its own geometry")
        << book({}, {{QStringLiteral("A"), drawingRecords(0x0FFF, true)}})
        << "a shape of its own geometry written without its shape type";
    QTest::newRow("drawing container longer than its records")
        << book({}, {{QStringLiteral("A"), drawingRecords(75, false, 0, 4)}})
        << "a drawing whose container's length is not that of its records";
    QTest::newRow("drawing container shorter than its records")
        << book({}, {{QStringLiteral("A"), drawingRecords(75, false, 0, -4)}})
        << "a drawing whose container's length is not that of its records";
    QTest::newRow("cell's shared string beyond the table")
        << book(sst(2, {QStringLiteral("a"), QStringLiteral("b")}), {{QStringLiteral("A"), labelSst(0, 0, 2)}})
        << "a cell whose shared string the workbook has not";
}

// The check names each kind of fault once where it lies, and nothing in a
// sound stream.
void TestXls::structureFaults()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, fault);
    const QList<XlsStructure::Fault> faults = XlsStructure::faults(stream);
    if (fault.isEmpty()) {
        QVERIFY2(faults.isEmpty(), qPrintable(faults.value(0).what));
        return;
    }
    QVERIFY(!faults.isEmpty());
    if (fault != QLatin1String("__any__"))
        QCOMPARE(faults.front().what, fault);
}

void TestXls::structureMends_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("mendable");
    const QList<Sheet> two{{QStringLiteral("A"), number(0, 0, 1)}, {QStringLiteral("B"), {}}};
    QTest::newRow("TABID of odd length") << book(record(0x013D, QByteArray("\x01\x00\x02", 3)), two) << true;
    QTest::newRow("untyped shapes of their own geometry, the type's bytes in two records")
        << book({}, {{QStringLiteral("A"), drawingRecords(0x0FFF, true, 1)},
                     {QStringLiteral("B"), number(0, 0, 1) + drawingRecords(0x0FFF, true)}})
        << true;
    QTest::newRow("web link with a place, unclosed, on the second sheet")
        << book({}, {{QStringLiteral("A"), number(0, 0, 1)},
                         {QStringLiteral("B"), webLink(QStringLiteral("mailto:"), QStringLiteral("%25@"), false)}})
        << true;
    QTest::newRow("data table 2 bytes long")
        << book({}, {{QStringLiteral("A"), standIn(1, 1, 2, 1, 1) + holder(0x0236, 1, 2, 1, 1, 12)}}) << false;
    QTest::newRow("reference to another workbook's unnamed sheet")
        << book(links({}, {{1, 0xFFFF, 0xFFFF}}), two) << false;
}

// What the office is known to write otherwise is written as Excel writes
// it, every sheet still found where the globals say and every value read;
// what cannot be mended stays, and the check still names it.
void TestXls::structureMends()
{
    QFETCH(QByteArray, stream);
    QFETCH(bool, mendable);
    QVERIFY(!XlsStructure::faults(stream).isEmpty());
    int count = 0;
    QString error;
    const std::optional<QByteArray> mended = XlsStructure::mended(stream, &error, &count);
    QVERIFY2(mended, qPrintable(error));
    QCOMPARE(XlsStructure::faults(*mended).isEmpty(), mendable);
    QCOMPARE(count > 0, mendable);
    const XlsWorkbook before = XlsWorkbook::fromBytes(compoundFile(stream));
    const XlsWorkbook after = XlsWorkbook::fromBytes(compoundFile(*mended));
    QVERIFY2(after.ok(), qPrintable(after.error()));
    QCOMPARE(after.sheets.size(), before.sheets.size());
    for (qsizetype i = 0; i < after.sheets.size(); ++i)
        QCOMPARE(after.sheets.at(i).name, before.sheets.at(i).name);
    if (const XlsCell* a1 = after.sheets.at(0).cell(0, 0))
        QCOMPARE(a1->number, 1.0);
    if (mendable && stream.contains(UrlMonikerId)) {
        // The address and the place read as they were meant.
        const qsizetype at = mended->indexOf(UrlMonikerId) + 16;
        const QByteArray url = utf16z(QStringLiteral("mailto:"));
        QCOMPARE(u32At(*mended, at), quint32(url.size() + UrlTail.size()));
        QCOMPARE(mended->mid(at + 4, url.size()), url);
        QCOMPARE(mended->mid(at + 4 + url.size(), UrlTail.size()), UrlTail);
        QCOMPARE(mended->mid(at + 4 + url.size() + UrlTail.size() + 4), utf16z(QStringLiteral("%25@")) + eof());
    }
    if (mendable && stream.contains(record(0x013D, QByteArray("\x01\x00\x02", 3))))
        QVERIFY(mended->contains(record(0x013D, u16(1) + u16(2))));
}

void TestXls::conditionCallsMended_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("told"); // the first sheet's calls
    QTest::addColumn<QStringList>("rules"); // each rule's calls by name after the mend
    QTest::addColumn<int>("dropped");
    const auto sheet = [](const QByteArray& records) { return QList<Sheet>{{QStringLiteral("Banded"), number(0, 0, 1) + records}}; };
    QTest::newRow("no lists at all")
        << book({}, sheet(conditionFormat(0, 0, 1) + conditionRule(callByName(0, 1))))
        << QStringList{"ISEVEN", "ROW"} << QStringList{"ISEVEN"} << 0;
    QTest::newRow("the workbook listed, no add-ins")
        << book(callLists({}, {{0, 0, 0}}), sheet(conditionFormat(0, 0, 1) + conditionRule(callByName(1, 1))))
        << QStringList{"ISEVEN", "ROW"} << QStringList{"ISEVEN"} << 0;
    QTest::newRow("one add-in listed, one more called")
        << book(callLists({QStringLiteral("ISODD")}, {{1, 0xFFFE, 0xFFFE}}),
                sheet(conditionFormat(0, 0, 1) + conditionRule(both(callByName(0, 1), callByName(0, 2)))))
        << QStringList{"AND", "ISODD", "ROW", "ISEVEN", "ROW"} << QStringList{"ISODD,ISEVEN"} << 0;
    QTest::newRow("two rules, two functions")
        << book({}, sheet(conditionFormat(0, 0, 2) + conditionRule(callByName(0, 1)) + conditionRule(callByName(0, 2))))
        << QStringList{"EDATE", "ROW", "ISODD", "ROW"} << QStringList{"EDATE", "ISODD"} << 0;
    QTest::newRow("calls told that do not match")
        << book({}, sheet(conditionFormat(0, 0, 1) + conditionRule(callByName(0, 1)))) << QStringList{"ROW"}
        << QStringList{} << 1;
    QTest::newRow("calls told against the names listed")
        << book(callLists({QStringLiteral("ISODD")}, {{1, 0xFFFE, 0xFFFE}}),
                sheet(conditionFormat(0, 0, 1) + conditionRule(both(callByName(0, 1), callByName(0, 2)))))
        << QStringList{"AND", "ISEVEN", "ROW", "ISODD", "ROW"} << QStringList{} << 1;
    QTest::newRow("a cell of a sheet not listed, beside a sound rule")
        << book({}, sheet(conditionFormat(2, 1, 2) + conditionRule(QByteArray::fromHex("1e0100"))
                          + conditionRule(otherSheetCell(0))))
        << QStringList{} << QStringList{""} << 1;
}

// Calls of add-in functions that point past the lists are given the
// functions told, the lists made whole, and every reader finds the same
// function; where that cannot be done surely, the rule is taken out (and
// its format when it was the last) and counted on its sheet.
void TestXls::conditionCallsMended()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, told);
    QFETCH(QStringList, rules);
    QFETCH(int, dropped);
    QVERIFY(!XlsStructure::faults(stream).isEmpty());
    QString error;
    int count = 0;
    QList<XlsConditionFunctions::DroppedRules> out;
    const std::optional<QByteArray> mended = XlsStructure::mended(stream, &error, &count, {told}, &out);
    QVERIFY2(mended, qPrintable(error));
    const QList<XlsStructure::Fault> faults = XlsStructure::faults(*mended);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.value(0).what));
    QCOMPARE(ConditionRuleCalls(*mended, 0), rules);
    QCOMPARE(out.isEmpty() ? 0 : out.front().rules, dropped);
    if (dropped > 0) {
        QCOMPARE(out.front().sheetName, QStringLiteral("Banded"));
        QCOMPARE(out.front().sheet, 0);
    }
    const XlsWorkbook after = XlsWorkbook::fromBytes(compoundFile(*mended));
    QVERIFY2(after.ok(), qPrintable(after.error()));
    QCOMPARE(after.sheets.at(0).cell(0, 0)->number, 1.0);
}


// Names as the office writes them: built-in ones of a sheet (print areas,
// the autofilter's range) with their areas on their sheets, a list of
// areas, a user's wide name, a name that is no reference; the workbook's
// locks and password; a sheet's autofilter.
void TestXls::readsNamesProtectionAndFilters()
{
    const XlsWorkbook book = XlsWorkbook::fromBytes(compoundFile(namedStream()));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.names.size(), 5);
    const XlsName* first = book.builtInName(0, XlsName::PrintArea);
    QVERIFY(first);
    QCOMPARE(first->areas.size(), 1);
    QCOMPARE(first->areas.first().sheet, 0);
    QCOMPARE(first->areas.first().cells, QRect(QPoint(0, 0), QPoint(3, 65535)));
    const XlsName* second = book.builtInName(1, XlsName::PrintArea);
    QVERIFY(second);
    QCOMPARE(second->areas.size(), 2);
    QCOMPARE(second->areas.at(0).sheet, 1);
    QCOMPARE(second->areas.at(0).cells, QRect(QPoint(0, 0), QPoint(1, 65535)));
    QCOMPARE(second->areas.at(1).cells, QRect(QPoint(0, 2), QPoint(255, 3)));
    const XlsName* filter = book.builtInName(1, XlsName::FilterDatabase);
    QVERIFY(filter);
    QVERIFY(filter->hidden);
    QCOMPARE(filter->areas.first().cells, QRect(QPoint(0, 0), QPoint(2, 4)));
    QVERIFY(!book.builtInName(0, XlsName::FilterDatabase));
    QCOMPARE(book.names.at(3).name, QStringLiteral("Größe"));
    QCOMPARE(book.names.at(3).sheet, -1);
    QCOMPARE(book.names.at(3).areas.first().sheet, 1);
    QCOMPARE(book.names.at(3).areas.first().cells, QRect(2, 6, 1, 1));
    QCOMPARE(book.names.at(4).name, QStringLiteral("Rate"));
    QVERIFY(book.names.at(4).areas.isEmpty());

    QVERIFY(book.protection.structure);
    QVERIFY(!book.protection.windows);
    QCOMPARE(book.protection.passwordHash, quint16(0xDAA7));

    QCOMPARE(book.sheets.at(0).autoFilter.buttons, 0);
    QVERIFY(!book.sheets.at(0).autoFilter.filtered);
    QCOMPARE(book.sheets.at(1).autoFilter.buttons, 3);
    QVERIFY(book.sheets.at(1).autoFilter.filtered);
    QCOMPARE(book.sheets.at(1).autoFilter.criteriaColumns, QList<int>{0});
    QCOMPARE(book.sheets.at(1).visibility, XlsSheet::Visibility::Hidden);
}

void TestXls::damagedNamesFail_data()
{
    QTest::addColumn<QByteArray>("globals");
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QString>("error");
    const QByteArray area = area3d(0, 0, 1, 0, 1);
    QTest::newRow("name formula longer than its record")
        << record(0x0018, u16(0) + u8(0) + u8(1) + u16(40) + u16(0) + u16(0) + QByteArray(4, '\0') + u8(0) + "N" + area)
        << QByteArray() << "before its data";
    QTest::newRow("token longer than the name's formula")
        << record(0x0018, u16(0) + u8(0) + u8(1) + u16(5) + u16(0) + u16(0) + QByteArray(4, '\0') + u8(0) + "N" + area)
        << QByteArray() << "shorter than its tokens";
    QTest::newRow("name shorter than its text")
        << record(0x0018, u16(0) + u8(0) + u8(30) + u16(0) + u16(0) + u16(0) + QByteArray(4, '\0') + u8(0) + "N")
        << QByteArray() << "";
    QTest::newRow("sheet list longer than its record") << record(0x0017, u16(9) + u16(0) + u16(0) + u16(0))
                                                       << QByteArray() << "before its data";
    QTest::newRow("short protection record") << record(0x0012, u8(1)) << QByteArray() << "shorter";
    QTest::newRow("short autofilter record") << QByteArray() << record(0x009E, u16(0)) << "shorter";
    QTest::newRow("short autofilter buttons") << QByteArray() << record(0x009D, u8(3)) << "shorter";
}

void TestXls::damagedNamesFail()
{
    QFETCH(QByteArray, globals);
    QFETCH(QByteArray, sheet);
    QFETCH(QString, error);
    const XlsWorkbook book = XlsWorkbook::fromBytes(compoundFile(workbook(globals, {{QStringLiteral("S"), sheet}})));
    QVERIFY(!book.ok());
    QVERIFY(book.sheets.isEmpty());
    QVERIFY(book.names.isEmpty());
    QVERIFY2(book.error().contains(error), qPrintable(book.error()));
}

void TestXls::patchesGlobalsInPlace_data()
{
    QTest::addColumn<bool>("small");
    QTest::newRow("regular sectors") << false;
    QTest::newRow("small sectors") << true;
}

// A sheet made very hidden in the file itself, in regular sectors and in
// the small ones of the root's stream; nothing else changes, and the
// reader reads what was set.
void TestXls::patchesGlobalsInPlace()
{
    QFETCH(bool, small);
    // In a regular sector, the second BOUNDSHEET lies past the first 512 bytes.
    const QByteArray filler = small ? QByteArray() : record(0x00FC, QByteArray(600, '\0'));
    const QByteArray stream =
        workbook(filler, {{QStringLiteral("A"), number(0, 0, 1)}, {QStringLiteral("B"), {}, 1}});
    const QByteArray original = small ? smallStreamFile(stream) : compoundFile(stream);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("patched.xls"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    XlsGlobalsPatch patch;
    patch.setSheetState(1, XlsGlobalsPatch::VeryHidden);
    QVERIFY2(applyToFile(patch, path), qPrintable(patch.error()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray patched = f.readAll();
    // One byte of the workbook stream changes; the file is written anew
    // around it.
    CompoundFile read, reread;
    QVERIFY(read.open(original) && reread.open(patched));
    const QByteArray before = *read.stream(QStringLiteral("Workbook"));
    const QByteArray after = *reread.stream(QStringLiteral("Workbook"));
    QCOMPARE(after.size(), before.size());
    int changed = 0;
    for (qsizetype i = 0; i < before.size(); ++i)
        changed += before.at(i) != after.at(i);
    QCOMPARE(changed, 1);
    const XlsWorkbook book = XlsWorkbook::fromBytes(patched);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.sheets.at(0).visibility, XlsSheet::Visibility::Visible);
    QCOMPARE(book.sheets.at(1).visibility, XlsSheet::Visibility::VeryHidden);
}

// A sheet the file has not, a file that is encrypted, a file that is no
// .xls: the patch fails and writes nothing.
void TestXls::patchRefusesWhatItCannotDo()
{
    QTemporaryDir dir;
    auto attempt = [&](const QByteArray& file, const std::function<void(XlsGlobalsPatch&)>& ask) {
        const QString path = dir.filePath(QStringLiteral("refused.xls"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("(not written)");
        out.write(file);
        out.close();
        XlsGlobalsPatch patch;
        ask(patch);
        QString error;
        const bool applied = applyToFile(patch, path, &error);
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly) || in.readAll() != file)
            return QStringLiteral("(changed)");
        return applied ? QString() : error;
    };
    const QByteArray plain = compoundFile(workbook({}, {{QStringLiteral("A"), number(0, 0, 1)}}));
    const QByteArray encrypted = compoundFile(workbook(record(0x002F, u16(1)), {{QStringLiteral("A"), {}}}));
    QVERIFY(attempt(encrypted, [](XlsGlobalsPatch& p) { p.setSheetState(0, XlsGlobalsPatch::Hidden); })
                .contains(QLatin1String("encrypted")));
    QVERIFY(attempt(plain, [](XlsGlobalsPatch& p) { p.setSheetState(3, XlsGlobalsPatch::VeryHidden); })
                .contains(QLatin1String("fewer sheets")));
    QVERIFY(attempt(QByteArray(3000, 'x'), [](XlsGlobalsPatch& p) { p.setSheetState(0, XlsGlobalsPatch::Hidden); })
                .contains(QLatin1String("no compound file")));
    // Nothing asked: nothing written.
    QCOMPARE(attempt(plain, [](XlsGlobalsPatch&) {}), QString());
}

// The globals with names, lists of areas, protection and a filtered sheet,
// damaged at random (seeded): the reader never crashes, a failed read holds
// no sheets and no names, and every area it reads lies on the grid.
void TestXls::randomDamageOfNamesNeverCrashes()
{
    const QByteArray stream = namedStream();
    QRandomGenerator random(29);
    int failed = 0;
    for (int i = 0; i < 4000; ++i) {
        QByteArray copy = stream;
        for (int d = 1 + int(random.bounded(4)); d > 0; --d) {
            const qsizetype at = random.bounded(int(copy.size()));
            if (random.bounded(10) == 0)
                copy.truncate(at + 1);
            else
                copy[at] = char(random.bounded(256));
        }
        const XlsWorkbook book = XlsWorkbook::fromStream(copy);
        if (!book.ok()) {
            ++failed;
            QVERIFY(book.sheets.isEmpty() && book.names.isEmpty());
            continue;
        }
        for (const XlsName& name : book.names)
            for (const XlsName::Area& area : name.areas) {
                QVERIFY(area.sheet >= -1 && area.sheet < book.sheets.size());
                QVERIFY(area.cells.left() >= 0 && area.cells.right() <= 255);
                QVERIFY(area.cells.top() >= 0 && area.cells.bottom() <= 65535);
            }
    }
    QVERIFY(failed > 0);
}

namespace {

QByteArray rowRecord(int row)
{
    return record(0x0208, u16(row) + u16(0) + u16(2) + u16(255) + u32(0) + u32(0x100));
}

// A sheet of two rows in one block with its cell offsets (DBCELL): the
// formula's records at A1, then B1 = 7 and A2 = 8.
QByteArray resultSheet(const QByteArray& formula)
{
    const QByteArray rows = rowRecord(0) + rowRecord(1);
    const QByteArray first = formula + number(0, 1, 7);
    const QByteArray second = number(1, 0, 8);
    // Offsets as the format has them: back to the first ROW, then from
    // the second ROW to the first row's first cell, and from there on.
    const QByteArray dbCell = record(0x00D7, u32(quint32(rows.size() + first.size() + second.size()))
                                                 + u16(20) + u16(int(first.size())));
    return rows + first + second + dbCell;
}

// Whether each block's cell offsets point at its first ROW and at the
// first cell of each of its rows.
QString rowBlocksFault(const QByteArray& stream)
{
    QList<qsizetype> rows, firstCells;
    int lastRow = -1;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const int type = u16At(stream, at), size = u16At(stream, at + 2);
        if (type == 0x0809) {
            rows.clear();
            firstCells.clear();
            lastRow = -1;
        } else if (type == 0x0208) {
            rows << at;
        } else if (type == 0x0006 || type == 0x0203 || type == 0x0204 || type == 0x0205 || type == 0x00FD) {
            const int row = u16At(stream, at + 4);
            if (row != lastRow)
                firstCells << at;
            lastRow = row;
        } else if (type == 0x00D7) {
            if (rows.isEmpty() || at - qsizetype(u32At(stream, at + 4)) != rows.first())
                return QStringLiteral("the block's first row is not where its offsets say");
            qsizetype from = rows.first() + 20;
            for (int k = 0; k < (size - 4) / 2; ++k) {
                from += u16At(stream, at + 8 + 2 * k);
                if (k >= firstCells.size() || from != firstCells.at(k))
                    return QStringLiteral("row %1's first cell is not where the offsets say").arg(k);
            }
        }
        at += 4 + size;
    }
    return {};
}

XlsCell resultOf(XlsCell::Kind kind, double number, const QString& text = {})
{
    XlsCell c;
    c.kind = kind;
    c.number = number;
    c.text = text;
    return c;
}

} // namespace

Q_DECLARE_METATYPE(XlsCell)

// Each kind of result given to a formula written with each kind: a number
// in place, a text with its STRING record added after the formula's shared
// formula, or written anew, or taken out; the same result leaves the
// stream as it was. The sheet's cell offsets and the next sheet's place
// move with the records.
void TestXls::formulaResultsGiven_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<XlsCell>("given");
    QTest::addColumn<bool>("unchanged");
    using K = XlsCell::Kind;
    const QByteArray shared = record(0x04BC, QByteArray(10, '\0'));
    const QByteArray text = formulaSpecial(0, 0, 0, 0) + record(0x0207, u16(2) + u8(0) + chars(QStringLiteral("ab"), false));
    QTest::newRow("number for a number") << formulaNumber(0, 0, 1) << resultOf(K::Number, 2.5) << false;
    QTest::newRow("the same number") << formulaNumber(0, 0, 2.5) << resultOf(K::Number, 2.5) << true;
    // COS(RADIANS(85)) as the office calculates it and as the workbook holds it.
    QTest::newRow("a number a few bits apart")
        << formulaNumber(0, 0, 0.08715574274765836) << resultOf(K::Number, 0.087155742747658138) << false;
    QTest::newRow("text for a number") << formulaNumber(0, 0, 0) << resultOf(K::Text, 0, QStringLiteral("März")) << false;
    QTest::newRow("text after a shared formula")
        << formulaNumber(0, 0, 0) + shared << resultOf(K::Text, 0, QStringLiteral("Wide \u2192")) << false;
    QTest::newRow("another text") << text << resultOf(K::Text, 0, QStringLiteral("longer text")) << false;
    QTest::newRow("the same text") << text << resultOf(K::Text, 0, QStringLiteral("ab")) << true;
    QTest::newRow("a number for a text") << text << resultOf(K::Number, 3) << false;
    QTest::newRow("an empty text") << formulaNumber(0, 0, 1) << resultOf(K::Text, 0) << false;
    QTest::newRow("a boolean") << formulaNumber(0, 0, 1) << resultOf(K::Boolean, 1) << false;
    QTest::newRow("an error for a text") << text << resultOf(K::Error, 0x2A) << false;
    QTest::newRow("the same error") << formulaSpecial(0, 0, 2, 0x07) << resultOf(K::Error, 0x07) << true;
}

void TestXls::formulaResultsGiven()
{
    QFETCH(QByteArray, written);
    QFETCH(XlsCell, given);
    QFETCH(bool, unchanged);
    const QByteArray stream = workbook({}, {{QStringLiteral("Data"), resultSheet(written)},
                                            {QStringLiteral("Next"), number(0, 0, 99)}});
    QVERIFY(rowBlocksFault(stream).isEmpty());
    XlsFormulaResults results;
    results.give(0, given);
    const std::optional<QByteArray> out = results.applyTo(stream);
    QVERIFY2(out, qPrintable(results.error()));
    QCOMPARE(*out == stream, unchanged);
    QCOMPARE(results.changed(), unchanged ? 0 : 1);
    const QString fault = rowBlocksFault(*out);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const XlsCell* a1 = book.sheets.at(0).cell(0, 0);
    QVERIFY(a1 && a1->formula);
    const XlsCell::Kind kind = given.kind == XlsCell::Kind::Text && given.text.isEmpty() ? XlsCell::Kind::EmptyText
                                                                                         : given.kind;
    QCOMPARE(int(a1->kind), int(kind));
    QCOMPARE(a1->text, given.text);
    if (kind != XlsCell::Kind::Text && kind != XlsCell::Kind::EmptyText)
        QCOMPARE(a1->number, given.number);
    QCOMPARE(book.sheets.at(0).cell(1, 0)->number, 7.0);
    QCOMPARE(book.sheets.at(0).cell(0, 1)->number, 8.0);
    QCOMPARE(book.sheets.at(1).cell(0, 0)->number, 99.0); // the next sheet found where it moved
    // A place without a formula record is left alone.
    XlsCell b1 = resultOf(XlsCell::Kind::Number, 5);
    b1.column = 1;
    XlsFormulaResults onAValue;
    onAValue.give(0, b1);
    QCOMPARE(*onAValue.applyTo(stream), stream);
}

// A text longer than one record holds goes on in CONTINUE records, each
// opened by the byte of its characters' width.
void TestXls::formulaResultsOfALongText()
{
    const QByteArray stream = workbook({}, {{QStringLiteral("Data"), resultSheet(formulaNumber(0, 0, 0))}});
    for (const QString& text : {QString(20000, QLatin1Char('x')), QString(9000, QChar(0x4E2D))}) {
        XlsFormulaResults results;
        results.give(0, resultOf(XlsCell::Kind::Text, 0, text));
        const std::optional<QByteArray> out = results.applyTo(stream);
        QVERIFY2(out, qPrintable(results.error()));
        QVERIFY(rowBlocksFault(*out).isEmpty());
        const XlsWorkbook book = XlsWorkbook::fromStream(*out);
        QVERIFY2(book.ok(), qPrintable(book.error()));
        QCOMPARE(book.sheets.at(0).cell(0, 0)->text, text);
        // Given again, the same text leaves the stream as it is.
        XlsFormulaResults again;
        again.give(0, resultOf(XlsCell::Kind::Text, 0, text));
        QCOMPARE(*again.applyTo(*out), *out);
    }
}

// A formula written as an error constant becomes the value given, in the
// cell's format: a number, a text (its STRING record gone with it), a
// boolean, an error; the cells of an array or a shared formula (tExp) all
// together, the formula they share gone with them, or none. The sheet's cell offsets and the next sheet's place move.
void TestXls::formulasWrittenAsValues_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<XlsCell>("given");
    QTest::addColumn<bool>("replaced");
    using K = XlsCell::Kind;
    const QByteArray errorConstant = formulaSpecial(0, 0, 2, 0x2A); // its tokens: tInt 1, as the helper writes
    const QByteArray textResult = formulaSpecial(0, 0, 0, 0) + record(0x0207, u16(3) + u8(0) + chars(QStringLiteral("abc"), false));
    // Cells of an array whose first is A1: tExp, its row and column.
    auto arrayCell = [](int column) {
        return record(0x0006, cellHead(0, column) + f64(1) + u16(0) + u32(0) + u16(5)
                                  + QByteArray("\x01\x00\x00\x00\x00", 5));
    };
    const QByteArray array = record(0x0221, QByteArray(12, '\0') + u16(0));
    const QByteArray wholeArray = arrayCell(0) + array;
    const QByteArray partOfAnArray = arrayCell(0) + array + arrayCell(2);
    QTest::newRow("a number") << errorConstant << resultOf(K::Number, 2.5) << true;
    QTest::newRow("a text, its string record gone") << textResult << resultOf(K::Text, 0, QStringLiteral("Grüße")) << true;
    QTest::newRow("a wide text") << errorConstant << resultOf(K::Text, 0, QStringLiteral("\u4E2D\u6587")) << true;
    QTest::newRow("a boolean") << errorConstant << resultOf(K::Boolean, 1) << true;
    QTest::newRow("an error") << errorConstant << resultOf(K::Error, 0x07) << true;
    QTest::newRow("an array whose every cell is given goes whole") << wholeArray << resultOf(K::Number, 2.5) << true;
    QTest::newRow("an array with a cell not given stays") << partOfAnArray << resultOf(K::Number, 2.5) << false;
}

void TestXls::formulasWrittenAsValues()
{
    QFETCH(QByteArray, written);
    QFETCH(XlsCell, given);
    QFETCH(bool, replaced);
    const QByteArray stream = workbook({}, {{QStringLiteral("Data"), resultSheet(written)},
                                            {QStringLiteral("Next"), number(0, 0, 99)}});
    XlsFormulasAsValues values;
    values.give(0, given);
    const std::optional<QByteArray> out = values.applyTo(stream);
    QVERIFY2(out, qPrintable(values.error()));
    QCOMPARE(values.replaced().value(0).size(), replaced ? 1 : 0);
    const QString fault = rowBlocksFault(*out);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const XlsCell* a1 = book.sheets.at(0).cell(0, 0);
    QVERIFY(a1);
    QCOMPARE(a1->formula, !replaced);
    if (replaced) {
        QCOMPARE(int(a1->kind), int(given.kind));
        QCOMPARE(a1->text, given.text);
        if (given.kind != XlsCell::Kind::Text)
            QCOMPARE(a1->number, given.number);
        QCOMPARE(a1->xf, quint16(15)); // the cell's format
        QVERIFY(!out->contains(QByteArray("\x07\x02", 2))); // no STRING record is left
        QVERIFY(!out->contains(QByteArray("\x21\x02", 2))); // nor the array's formula
    }
    QCOMPARE(book.sheets.at(0).cell(1, 0)->number, 7.0);
    QCOMPARE(book.sheets.at(0).cell(0, 1)->number, 8.0);
    QCOMPARE(book.sheets.at(1).cell(0, 0)->number, 99.0);
}

// A selection's record: ranges cut at the grid's edge (one wholly past it
// left out), the active cell's range found among them, or added when none
// holds it; a sheet's records replaced where it had them.
void TestXls::selectionRecords()
{
    XlsSelections::Selection s;
    s.pane = 0;
    s.row = 9;
    s.column = 2;
    s.ranges = {QRect(0, 0, 2, 2), QRect(250, 65530, 20, 20), QRect(300, 0, 1, 1)};
    const QByteArray r = XlsSelections::record(s);
    QCOMPARE(u16At(r, 0), quint16(0x001D));
    QCOMPARE(quint8(r.at(4)), quint8(0));
    QCOMPARE(u16At(r, 5), quint16(9));                    // the active row
    QCOMPARE(u16At(r, 9), quint16(2));                    // its range: the one added
    QCOMPARE(u16At(r, 11), quint16(3));                   // A1:B2, the cut one, C10
    QCOMPARE(u16At(r, 13 + 6 + 2), quint16(65535));       // cut at the last row
    QCOMPARE(quint8(r.at(13 + 6 + 5)), quint8(255));      // and column
    QCOMPARE(u16At(r, 13 + 12), quint16(9));
    // In a sheet: its one record replaced by two; the next sheet moves.
    const QByteArray stream = workbook({}, {{QStringLiteral("Data"), window2(0x06B6) + XlsSelections::record({})},
                                            {QStringLiteral("Next"), number(0, 0, 99)}});
    XlsSelections selections;
    XlsSelections::Selection top;
    top.pane = 1;
    selections.set(0, {top, s});
    const std::optional<QByteArray> out = selections.applyTo(stream);
    QVERIFY2(out, qPrintable(selections.error()));
    QCOMPARE(out->count(XlsSelections::record(s)), 1);
    QCOMPARE(out->count(XlsSelections::record({})), 0);
    const XlsWorkbook book = XlsWorkbook::fromStream(*out);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.sheets.at(1).cell(0, 0)->number, 99.0);
}

QTEST_GUILESS_MAIN(TestXls)
#include "tst_xls.moc"
