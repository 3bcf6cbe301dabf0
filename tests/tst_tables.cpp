// Tables, very hidden sheets, the workbook's protection and print areas of
// whole rows or columns, through the program as users run it
// (`pelorin-downgrade --convert`, the real office): the .xls is read with
// our reader and with python3-xlrd, and the end-of-run list is held to
// what is lost and only that.
#include "xlsx/TableStyleLook.h"
#include "xlsx/WorkbookTheme.h"
#include "xlsx/StructuredReferences.h"
#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxTables.h"
#include "xlsx/WorkbookPart.h"
#include "xlsx/XlsxWorkbookFacts.h"
#include "xls/CompoundFile.h"
#include "xls/XlsWorkbook.h"
#include "CommandProcess.h"
#include "OfficeTesting.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using OfficeTesting::fixture;

class TestTables : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTablesAndWorkbookFacts();
    void tableReferencesSpeltOut_data();
    void tableReferencesSpeltOut();
    void passwordOfLegacyHash_data();
    void passwordOfLegacyHash();
    void themeTints_data();
    void themeTints();
    void tableStyleAreas();
    void initTestCase();
    void cleanupTestCase();
    void tablesKeptAsRangesWithFilterAndName();
    void veryHiddenSheetsStayVeryHidden();
    void macroSheetStaysOne();
    void workbookProtectionKept_data();
    void workbookProtectionKept();
    void printAreasOfWholeLinesKept();
    void tableLooksWrittenIntoCells_data();
    void tableLooksWrittenIntoCells();
    void tableEdgesNamedNotFailed();

private:
    QString xls(const QString& name) const { return m_dir.filePath(name + QStringLiteral(".xls")); }
    // The lines the program said of that workbook.
    QStringList linesOf(const QString& name) const;
    // What python3-xlrd reads of a written file (see xlrdFacts below).
    QStringList xlrd(const QString& name) const;
    // Each cell's look as python3-xlrd reads it (see XlrdLooks below), read
    // once per file for all the rows of a data table.
    QHash<QString, QString> looks(const QString& name) const;

    QTemporaryDir m_dir, m_runtime;
    QString m_said;
    mutable QHash<QString, QHash<QString, QString>> m_looks;
};

namespace {

const QStringList Fixtures{"tables", "very-hidden", "workbook-locked", "workbook-password", "workbook-sha512",
                           "print-area-lines", "table-looks", "table-edges"};

// Each cell of the first sheet with a look: "A1 bold text=FFFFFF fill=4F81BD
// top=thin/4F81BD bottom=… left=… right=…", parts without a value left out.
const char* XlrdLooks = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = book.sheet_by_index(0)
rgb = lambda i: '%02X%02X%02X' % book.colour_map[i] if book.colour_map.get(i) else 'auto'
kinds = {1: 'thin', 2: 'medium', 5: 'thick', 6: 'double', 7: 'hair'}
for r in range(s.nrows):
    for c in range(s.ncols):
        xf = book.xf_list[s.cell_xf_index(r, c)]
        font = book.font_list[xf.font_index]
        parts = [xlrd.cellname(r, c)]
        if font.weight >= 700: parts.append('bold')
        parts.append('text=' + rgb(font.colour_index))
        if xf.background.fill_pattern: parts.append('fill=' + rgb(xf.background.pattern_colour_index))
        b = xf.border
        for side in ('top', 'bottom', 'left', 'right'):
            kind = getattr(b, side + '_line_style')
            if kind: parts.append('%s=%s/%s' % (side, kinds.get(kind, kind), rgb(getattr(b, side + '_colour_index'))))
        print(' '.join(parts))
)";

// Each sheet's visibility and hidden rows, and each name with its sheet
// and first area (xlrd's own reading of NAME and of the sheets).
const char* XlrdFacts = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for s in book.sheets():
    hidden = sorted(r for r, info in s.rowinfo_map.items() if info.hidden)
    print('sheet', s.name, s.visibility, ' '.join(map(str, hidden)))
for n in book.name_obj_list:
    try:
        a = n.area2d(clipped=False)
        area = '%s %d %d %d %d' % (a[0].name, a[1], a[2], a[3], a[4])
    except Exception:
        area = '-'
    print('name', n.name, n.scope, area)
)";

// The first (or second) 16-bit field of every record of that type in the
// workbook stream of a written file, in the stream's order.
QList<int> fieldsOf(const QString& xls, int recordType, int field)
{
    QFile file(xls);
    CompoundFile container;
    if (!file.open(QIODevice::ReadOnly) || !container.open(file.readAll()))
        return {};
    const QByteArray stream = container.stream(QStringLiteral("Workbook")).value_or(QByteArray());
    auto u16 = [&](qsizetype at) { return int(quint8(stream.at(at)) | quint8(stream.at(at + 1)) << 8); };
    QList<int> fields;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const int type = u16(at), size = u16(at + 2);
        if (type == recordType && size >= 2 * (field + 1) && at + 4 + size <= stream.size())
            fields << u16(at + 4 + 2 * field);
        at += 4 + size;
    }
    return fields;
}
QList<int> firstFields(const QString& xls, int recordType) { return fieldsOf(xls, recordType, 0); }
QList<int> secondFields(const QString& xls, int recordType) { return fieldsOf(xls, recordType, 1); }

} // namespace

// The package readers: each table of a sheet with its range, filter and
// style; the very hidden sheets and the workbook's lock.
void TestTables::readsTablesAndWorkbookFacts()
{
    const XlsxPackage tables(fixture(QStringLiteral("tables.xlsx")));
    const QList<XlsxPackage::Sheet> sheets = tables.sheets();
    QCOMPARE(sheets.size(), 4);
    const QList<XlsxTable> sales = ReadSheetTables(tables, sheets.at(0).part);
    QCOMPARE(sales.size(), 1);
    QCOMPARE(sales.first().name, QStringLiteral("SalesTable"));
    QCOMPARE(QRect(QPoint(sales.first().firstColumn, sales.first().firstRow),
                   QPoint(sales.first().lastColumn, sales.first().lastRow)),
             QRect(QPoint(0, 0), QPoint(2, 4)));
    QVERIFY(sales.first().autoFilter);
    QVERIFY(sales.first().filtered);
    QCOMPARE(sales.first().style, QStringLiteral("TableStyleMedium2"));
    const QList<XlsxTable> two = ReadSheetTables(tables, sheets.at(1).part);
    QCOMPARE(two.size(), 2);
    QCOMPARE(two.at(1).name, QStringLiteral("Second"));
    QCOMPARE(two.at(1).firstColumn, 3);
    QVERIFY(!two.at(1).filtered);
    QVERIFY(ReadSheetTables(tables, sheets.at(2).part).isEmpty());

    const XlsxWorkbookFacts hidden = XlsxPackage(fixture(QStringLiteral("very-hidden.xlsx"))).workbook().facts;
    QCOMPARE(hidden.veryHiddenSheets, QList<int>{1});
    QVERIFY(!hidden.lock.locked());
    QVERIFY(hidden.r1c1);
    const XlsxWorkbookFacts password = XlsxPackage(fixture(QStringLiteral("workbook-password.xlsx"))).workbook().facts;
    QVERIFY(password.lock.structure);
    QVERIFY(!password.r1c1);
    QCOMPARE(password.lock.legacyHash, quint16(0xDAA7));
    QVERIFY(!password.lock.modernHash);
    const XlsxWorkbookFacts sha = XlsxPackage(fixture(QStringLiteral("workbook-sha512.xlsx"))).workbook().facts;
    QVERIFY(sha.lock.modernHash);
    QCOMPARE(sha.lock.modernAlgorithm, QStringLiteral("SHA-512"));
    QCOMPARE(sha.lock.legacyHash, quint16(0));
    // A print area of a broken reference alone ("#REF!", as some writers
    // leave one) is of no cells.
    QVERIFY(XlsxPackage(fixture(QStringLiteral("sheet-autofilter.xlsx"))).workbook().facts.printAreas.isEmpty());
}

// A formula's references to tables as the ranges they stand for, seen
// from its cell; a formula with one that cannot be spelt out is left whole.
void TestTables::tableReferencesSpeltOut_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("cell"); // on the sheet "Data"
    QTest::addColumn<QString>("spelt"); // empty: none to spell out; "-": unresolved
    // Sales on Data!A1:D6: headings in row 1, data in 2 to 5, totals in 6.
    // Far on 'Other Sheet'!B3:C5: headings in row 3, no totals.
    QTest::newRow("a column") << "SUM(Sales[Amount])" << "F2" << "SUM($B$2:$B$5)";
    QTest::newRow("this row, row relative")
        << "Sales[[#This Row],[Amount]]*Sales[[#This Row],[Price]]" << "E3" << "$B3*$C3";
    QTest::newRow("this row as @") << "Sales[@Amount]*2" << "E4" << "$B4*2";
    QTest::newRow("a span of this row") << "SUM(Sales[@[Amount]:[Price]])" << "E5" << "SUM($B5:$C5)";
    QTest::newRow("the whole table") << "COUNTA(Sales[#All])" << "F2" << "COUNTA($A$1:$D$6)";
    QTest::newRow("the headings") << "Sales[#Headers]" << "F2" << "$A$1:$D$1";
    QTest::newRow("data and totals of a column") << "SUM(Sales[[#Data],[#Totals],[Price]])" << "F2" << "SUM($C$2:$C$6)";
    QTest::newRow("a total, one cell") << "Sales[[#Totals],[Amount]]" << "F2" << "$B$6";
    QTest::newRow("the data of all columns") << "ROWS(Sales[])" << "F2" << "ROWS($A$2:$D$5)";
    QTest::newRow("names in any case") << "sales[amount]" << "F2" << "$B$2:$B$5";
    QTest::newRow("a column whose name has escapes") << "SUM(Sales[Q'[1']])" << "F2" << "SUM($D$2:$D$5)";
    QTest::newRow("spaces in a list") << "SUM(Sales[ [#Data], [Amount] : [Price] ])" << "F2" << "SUM($B$2:$C$5)";
    QTest::newRow("texts and quoted sheets stay")
        << "\"Sales[Amount]\"&'My ''Sheet'''!A1&Sales[[#Headers],[Region]]" << "F2"
        << "\"Sales[Amount]\"&'My ''Sheet'''!A1&$A$1";
    QTest::newRow("a table on another sheet") << "SUM(Far[Y])" << "F2" << "SUM('Other Sheet'!$C$4:$C$5)";
    QTest::newRow("unnamed, within the table") << "[@Amount]+1" << "D3" << "$B3+1";
    QTest::newRow("no table") << "SUM(A1:B2)" << "F2" << "";
    QTest::newRow("brackets in a text alone") << "\"[x]\"&A1" << "F2" << "";
    QTest::newRow("a table the workbook has not") << "SUM(Nope[Amount])" << "F2" << "-";
    QTest::newRow("a column the table has not") << "SUM(Sales[Cost])" << "F2" << "-";
    QTest::newRow("totals of a table without") << "Far[#Totals]" << "F2" << "-";
    QTest::newRow("this row outside the table") << "Sales[@Amount]" << "E9" << "-";
    QTest::newRow("unnamed, outside any table") << "[@Amount]" << "F3" << "-";
    QTest::newRow("another workbook's") << "[1]Sheet1!A1+Sales[Amount]" << "F2" << "-";
    QTest::newRow("a sheet's name before it") << "Data!Sales[Amount]" << "F2" << "-";
    QTest::newRow("headings and totals together") << "Sales[[#Headers],[#Totals]]" << "F2" << "-";
    QTest::newRow("an item not known") << "Sales[#Everything]" << "F2" << "-";
    QTest::newRow("unclosed") << "SUM(Sales[Amount)" << "F2" << "-";
}

void TestTables::tableReferencesSpeltOut()
{
    QFETCH(QString, formula);
    QFETCH(QString, cell);
    QFETCH(QString, spelt);
    XlsxTable sales;
    sales.name = QStringLiteral("Sales");
    sales.lastColumn = 3;
    sales.lastRow = 5;
    sales.totalRows = 1;
    sales.columns = QStringList{QStringLiteral("Region"), QStringLiteral("Amount"), QStringLiteral("Price"),
                                QStringLiteral("Q[1]")};
    XlsxTable far;
    far.name = QStringLiteral("Far");
    far.firstColumn = 1;
    far.firstRow = 2;
    far.lastColumn = 2;
    far.lastRow = 4;
    far.columns = QStringList{QStringLiteral("X"), QStringLiteral("Y")};
    const StructuredReferences references({{sales, QStringLiteral("Data")}, {far, QStringLiteral("Other Sheet")}});
    const int column = cell.at(0).unicode() - 'A', row = cell.mid(1).toInt() - 1;
    const StructuredReferences::Result result = references.spellOut(formula, QStringLiteral("Data"), column, row);
    QCOMPARE(StructuredReferences::MayReferToTable(formula), !spelt.isEmpty());
    if (spelt.isEmpty()) {
        QCOMPARE(int(result.outcome), int(StructuredReferences::Outcome::None));
    } else if (spelt == QLatin1String("-")) {
        QCOMPARE(int(result.outcome), int(StructuredReferences::Outcome::Unresolved));
    } else {
        QCOMPARE(int(result.outcome), int(StructuredReferences::Outcome::SpeltOut));
        QCOMPARE(result.formula, spelt);
    }
}

void TestTables::passwordOfLegacyHash_data()
{
    QTest::addColumn<int>("hash");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("of \"secret\"") << int(LegacyPasswordHash(QStringLiteral("secret"))) << true;
    QTest::newRow("lowest") << 0x8000 << true;
    QTest::newRow("highest") << 0xFFFF << true;
    QTest::newRow("of the empty password") << 0xCE4B << true;
    QTest::newRow("top bit clear") << 0x1234 << false;
}

// The hash is the format's (that of "secret" is DAA7), and a password with
// any hash a password can have is found.
void TestTables::passwordOfLegacyHash()
{
    QFETCH(int, hash);
    QFETCH(bool, reachable);
    QCOMPARE(LegacyPasswordHash(QStringLiteral("secret")), quint16(0xDAA7));
    const QString password = PasswordWithLegacyHash(quint16(hash));
    QCOMPARE(!password.isEmpty(), reachable);
    if (reachable)
        QCOMPARE(LegacyPasswordHash(password), quint16(hash));
}

void TestTables::themeTints_data()
{
    QTest::addColumn<uint>("colour");
    QTest::addColumn<double>("tint");
    QTest::addColumn<uint>("expected");
    // What Excel shows for its own table styles over the Office theme.
    QTest::newRow("accent, lighter 80 %") << 0x4F81BDu << 0.79998168889431442 << 0xDCE6F1u;
    QTest::newRow("accent, lighter 60 %") << 0x4F81BDu << 0.59999389629810485 << 0xB8CCE4u;
    QTest::newRow("accent, lighter 40 %") << 0x4F81BDu << 0.39997558519241921 << 0x95B3D7u;
    QTest::newRow("white, darker 15 %") << 0xFFFFFFu << -0.14999847407452621 << 0xD9D9D9u;
    QTest::newRow("white, darker 35 %") << 0xFFFFFFu << -0.34998626667073579 << 0xA6A6A6u;
    QTest::newRow("black, lighter 50 %") << 0x000000u << 0.5 << 0x808080u;
    QTest::newRow("no tint") << 0x4472C4u << 0.0 << 0x4472C4u;
}

// Within one step of each channel: Excel rounds in a model of its own.
void TestTables::themeTints()
{
    QFETCH(uint, colour);
    QFETCH(double, tint);
    QFETCH(uint, expected);
    const Rgb got = WorkbookTheme::tinted(colour, tint);
    for (int shift : {16, 8, 0})
        QVERIFY2(std::abs(int((got >> shift) & 0xff) - int((expected >> shift) & 0xff)) <= 1,
                 qPrintable(QString::number(got, 16)));
}

// A table's style in the parts it shows, in the order they are laid over
// each other; a style not known, or a workbook without a theme, gives none.
void TestTables::tableStyleAreas()
{
    const WorkbookTheme theme = WorkbookTheme::read(XlsxPackage(fixture(QStringLiteral("table-looks.xlsx"))));
    QVERIFY(!theme.isEmpty());
    QCOMPARE(theme.colour(4), Rgb(0x4F81BD));
    QCOMPARE(theme.colour(0), Rgb(0xFFFFFF));
    QVERIFY(WorkbookTheme::read(XlsxPackage(fixture(QStringLiteral("table-hidden-protected.xlsx")))).isEmpty());
    QVERIFY(!TableStyleLook::builtIn(QStringLiteral("TableStyleDark3"), theme));
    QVERIFY(!TableStyleLook::builtIn(QStringLiteral("MyOwnStyle"), theme));
    QVERIFY(!TableStyleLook::builtIn(QStringLiteral("TableStyleMedium9"), WorkbookTheme()));

    const std::optional<TableStyleLook> look = TableStyleLook::builtIn(QStringLiteral("TableStyleMedium9"), theme);
    QVERIFY(look);
    XlsxTable t;
    t.firstColumn = 1;
    t.firstRow = 1;
    t.lastColumn = 4;
    t.lastRow = 7; // B2:E8: a header, five rows of data, totals
    t.totalRows = 1;
    t.showRowStripes = t.showFirstColumn = true;
    const QList<TableLookArea> areas = look->areas(t);
    QList<QRect> cells;
    for (const TableLookArea& a : areas)
        cells << a.cells;
    const QList<QRect> expected{
        QRect(QPoint(1, 1), QPoint(4, 7)), // the whole table
        QRect(QPoint(1, 2), QPoint(4, 2)), QRect(QPoint(1, 4), QPoint(4, 4)), QRect(QPoint(1, 6), QPoint(4, 6)),
        QRect(QPoint(1, 1), QPoint(1, 7)), // the first column
        QRect(QPoint(1, 1), QPoint(4, 1)), // the header
        QRect(QPoint(1, 7), QPoint(4, 7)), // the totals
    };
    QCOMPARE(cells, expected);
    QCOMPARE(areas.at(0).look.fill, std::optional<Rgb>(WorkbookTheme::tinted(0x4F81BD, 0.79998168889431442)));
    QCOMPARE(areas.at(1).look.fill, std::optional<Rgb>(WorkbookTheme::tinted(0x4F81BD, 0.59999389629810485)));
    QVERIFY(areas.at(5).look.bold);
    QCOMPARE(areas.at(5).look.fontColour, std::optional<Rgb>(0xFFFFFF));
    QCOMPARE(areas.at(5).look.bottom.line, TablePartLook::Line::Thick);

    // Without a header the stripes start on the first row; a one-row
    // table of headings has no data to stripe.
    t.headerRows = 0;
    t.totalRows = 0;
    t.showFirstColumn = false;
    QCOMPARE(look->areas(t).at(1).cells, QRect(QPoint(1, 1), QPoint(4, 1)));
    t.headerRows = 1;
    t.lastRow = 1;
    QCOMPARE(look->areas(t).size(), 2); // the whole table and its header

    // A style whose second stripes differ from nothing: a line over every
    // row of data, the first stripe's and the second's.
    const std::optional<TableStyleLook> lined = TableStyleLook::builtIn(QStringLiteral("TableStyleLight9"), theme);
    QVERIFY(lined);
    t.lastRow = 4; // a header and three rows of data
    const QList<TableLookArea> rows = lined->areas(t);
    QCOMPARE(rows.size(), 5);
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(rows.at(i).cells, QRect(QPoint(1, 1 + i), QPoint(4, 1 + i)));
        QCOMPARE(rows.at(i).look.top.line, TablePartLook::Line::Thin);
        QCOMPARE(rows.at(i).look.top.colour, Rgb(0x4F81BD));
    }
}

// Every fixture converted in one run of the program.
void TestTables::initTestCase()
{
    QVERIFY(m_dir.isValid() && m_runtime.isValid());
    QStringList sources;
    for (const QString& name : Fixtures) {
        sources << m_dir.filePath(name + QStringLiteral(".xlsx"));
        QVERIFY(QFile::copy(fixture(name + QStringLiteral(".xlsx")), sources.last()));
    }
    QProcess program;
    program.setProcessEnvironment(CommandProcess::environment(m_runtime.path()));
    program.start(CommandProcess::program(), QStringList{QStringLiteral("--convert"), QStringLiteral("--beside")} + sources);
    QVERIFY(program.waitForFinished(300000));
    m_said = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(program.exitCode() == 0 || program.exitCode() == 1, qPrintable(m_said));
    for (const QString& name : Fixtures)
        QVERIFY2(QFileInfo::exists(xls(name)), qPrintable(name + QStringLiteral(": ") + m_said));
}

void TestTables::cleanupTestCase()
{
    QTRY_VERIFY_WITH_TIMEOUT(CommandProcess::processesNaming(m_runtime.path()).isEmpty(), 10000);
}

QStringList TestTables::linesOf(const QString& name) const
{
    QStringList lines;
    const QString source = m_dir.filePath(name + QStringLiteral(".xlsx"));
    for (const QString& line : m_said.split(QLatin1Char('\n')))
        if (line.contains(source + QLatin1Char(',')) || line.contains(source + QLatin1Char(':')))
            lines << line;
    return lines;
}

QStringList TestTables::xlrd(const QString& name) const
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(XlrdFacts), xls(name)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("(xlrd could not read it: %1)").arg(QString::fromUtf8(p.readAllStandardError()))};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The filtered table is the sheet's autofilter, with its criterion and its
// hidden rows; of two tables on a sheet the first has the filter buttons;
// a sheet's own autofilter stays, beside a table; every table's name
// covers its range. Each sheet with tables has one line for its tables,
// and one more for the filter buttons that could not be kept; the sheet
// without tables none.
void TestTables::tablesKeptAsRangesWithFilterAndName()
{
    const XlsWorkbook book = XlsWorkbook::read(xls(QStringLiteral("tables")));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.sheets.size(), 4);
    const XlsSheet::AutoFilter& sales = book.sheets.at(0).autoFilter;
    QCOMPARE(sales.buttons, 3);
    QVERIFY(sales.filtered);
    QCOMPARE(sales.criteriaColumns, QList<int>{0});
    const XlsName* salesRange = book.builtInName(0, XlsName::FilterDatabase);
    QVERIFY(salesRange);
    QCOMPARE(salesRange->areas.first().cells, QRect(QPoint(0, 0), QPoint(2, 4)));
    QCOMPARE(book.sheets.at(1).autoFilter.buttons, 2);
    QVERIFY(!book.sheets.at(1).autoFilter.filtered);
    const XlsName* twoRange = book.builtInName(1, XlsName::FilterDatabase);
    QVERIFY(twoRange);
    QCOMPARE(twoRange->areas.first().cells, QRect(QPoint(0, 0), QPoint(1, 3)));
    QCOMPARE(book.sheets.at(2).autoFilter.buttons, 0);
    QVERIFY(!book.builtInName(2, XlsName::FilterDatabase));
    QCOMPARE(book.sheets.at(3).autoFilter.buttons, 2);
    const XlsName* ownRange = book.builtInName(3, XlsName::FilterDatabase);
    QVERIFY(ownRange);
    QCOMPARE(ownRange->areas.first().cells, QRect(QPoint(0, 0), QPoint(1, 2)));

    auto area = [&](const QString& name) -> XlsName::Area {
        for (const XlsName& n : book.names)
            if (n.builtIn == XlsName::NotBuiltIn && n.name == name && n.areas.size() == 1)
                return n.areas.first();
        return {};
    };
    QCOMPARE(area(QStringLiteral("SalesTable")).sheet, 0);
    QCOMPARE(area(QStringLiteral("SalesTable")).cells, QRect(QPoint(0, 0), QPoint(2, 4)));
    QCOMPARE(area(QStringLiteral("First")).sheet, 1);
    QCOMPARE(area(QStringLiteral("First")).cells, QRect(QPoint(0, 0), QPoint(1, 3)));
    QCOMPARE(area(QStringLiteral("Second")).sheet, 1);
    QCOMPARE(area(QStringLiteral("Second")).cells, QRect(QPoint(3, 0), QPoint(4, 3)));
    QCOMPARE(area(QStringLiteral("Third")).sheet, 3);
    QCOMPARE(area(QStringLiteral("Third")).cells, QRect(QPoint(3, 0), QPoint(4, 2)));

    const QStringList facts = xlrd(QStringLiteral("tables"));
    QVERIFY2(facts.contains(QStringLiteral("sheet Sales 0 2 4")), qPrintable(facts.join('\n'))); // rows 3 and 5 hidden
    QVERIFY2(facts.contains(QStringLiteral("name SalesTable -1 Sales 0 5 0 3")), qPrintable(facts.join('\n')));
    QVERIFY2(facts.contains(QStringLiteral("name Second -1 Two 0 4 3 5")), qPrintable(facts.join('\n')));
    QVERIFY2(facts.contains(QStringLiteral("name _FilterDatabase 0 Sales 0 5 0 3")), qPrintable(facts.join('\n')));

    const QStringList lines = linesOf(QStringLiteral("tables"));
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.at(0).contains(QLatin1String("sheet \"Sales\", A1: Table \"SalesTable\" (A1:C5)")));
    // The workbook has no theme to colour its style with: named.
    QVERIFY(lines.at(0).contains(QLatin1String("TableStyleMedium2")));
    QVERIFY(lines.at(1).contains(QLatin1String("sheet \"Two\", A1: 2 tables")));
    QVERIFY(lines.at(2).contains(QLatin1String("sheet \"Two\", D1: The filter buttons of table \"Second\"")));
    QVERIFY(lines.at(2).contains(QLatin1String("one autofilter per sheet")));
    QVERIFY(lines.at(3).contains(QLatin1String("sheet \"Own\", D1: Table \"Third\" (D1:E3)")));
    QVERIFY(lines.at(4).contains(QLatin1String("sheet \"Own\", D1: The filter buttons of table \"Third\"")));
    QVERIFY(lines.at(4).contains(QLatin1String("the sheet's own autofilter")));
    QVERIFY(std::none_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains(QLatin1String("Plain")); }));
}

// The very hidden sheet is very hidden in the .xls, the hidden one hidden,
// and nothing is said of either.
void TestTables::veryHiddenSheetsStayVeryHidden()
{
    const XlsWorkbook book = XlsWorkbook::read(xls(QStringLiteral("very-hidden")));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.sheets.size(), 4);
    QCOMPARE(book.sheets.at(0).visibility, XlsSheet::Visibility::Visible);
    QCOMPARE(book.sheets.at(1).visibility, XlsSheet::Visibility::VeryHidden);
    QCOMPARE(book.sheets.at(2).visibility, XlsSheet::Visibility::Hidden);
    QCOMPARE(book.sheets.at(3).visibility, XlsSheet::Visibility::Visible);
    const QStringList facts = xlrd(QStringLiteral("very-hidden"));
    QVERIFY2(facts.contains(QStringLiteral("sheet Secret 2 ")), qPrintable(facts.join('\n')));
    QVERIFY2(facts.contains(QStringLiteral("sheet Tucked 1 ")), qPrintable(facts.join('\n')));
    QVERIFY2(linesOf(QStringLiteral("very-hidden")).isEmpty(), qPrintable(m_said));
    // The workbook refers to cells as R1C1: so does every sheet (REFMODE 0).
    QCOMPARE(firstFields(xls(QStringLiteral("very-hidden")), 0x000F), QList<int>({0, 0, 0, 0}));
}

// An Excel 4.0 macro sheet stays one (BOUNDSHEET and BOF of that kind, as
// Excel writes it), with its cells; python3-xlrd lists it no more than it
// lists one Excel wrote; nothing is said of it.
void TestTables::macroSheetStaysOne()
{
    const QString source = m_dir.filePath(QStringLiteral("macro-sheet.xlsm"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("macro-sheet.xlsm")), source));
    QProcess program;
    program.setProcessEnvironment(CommandProcess::environment(m_runtime.path()));
    program.start(CommandProcess::program(), {QStringLiteral("--convert"), QStringLiteral("--beside"), source});
    QVERIFY(program.waitForFinished(300000));
    const QString said = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(program.exitCode() == 0, qPrintable(said));
    const XlsWorkbook book = XlsWorkbook::read(m_dir.filePath(QStringLiteral("macro-sheet.xls")));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.sheets.size(), 2);
    QCOMPARE(book.sheets.at(0).type, XlsSheet::Type::Worksheet);
    QCOMPARE(book.sheets.at(1).name, QStringLiteral("Macro1"));
    QCOMPARE(book.sheets.at(1).type, XlsSheet::Type::MacroSheet);
    QVERIFY(book.sheets.at(1).cell(0, 0) && book.sheets.at(1).cell(0, 0)->text == QStringLiteral("Greeting"));
    QVERIFY(book.sheets.at(1).cell(0, 1) && book.sheets.at(1).cell(0, 1)->number == 7);
    // Its substream begins as a macro sheet's.
    // The second field of each BOF: the globals', the worksheet's, the macro sheet's.
    QCOMPARE(secondFields(m_dir.filePath(QStringLiteral("macro-sheet.xls")), 0x0809), (QList<int>{0x0005, 0x0010, 0x0040}));
}

void TestTables::workbookProtectionKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("hash"); // the password's, as the .xls holds it; -1: one no one knows
    QTest::addColumn<QString>("said");
    QTest::newRow("no password") << "workbook-locked" << 0 << "";
    QTest::newRow("legacy password") << "workbook-password" << 0xDAA7 << "";
    QTest::newRow("SHA-512 password") << "workbook-sha512" << -1 << "a password no one knows";
}

// The office writes a protected workbook only encrypted, which many
// readers refuse: the .xls is written unencrypted, and the workbook's lock
// set in it with the password's 16-bit hash; a password kept only as a
// newer hash becomes one no one knows, and that is said once.
void TestTables::workbookProtectionKept()
{
    QFETCH(QString, name);
    QFETCH(int, hash);
    QFETCH(QString, said);
    const XlsWorkbook book = XlsWorkbook::read(xls(name));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QVERIFY(book.protection.structure);
    QVERIFY(!book.protection.windows);
    if (hash >= 0)
        QCOMPARE(int(book.protection.passwordHash), hash);
    else
        QVERIFY(book.protection.passwordHash != 0);
    QVERIFY(!xlrd(name).first().startsWith(QLatin1String("(xlrd could not")));
    const QStringList lines = linesOf(name);
    QCOMPARE(lines.size(), said.isEmpty() ? 0 : 1);
    if (!said.isEmpty())
        QVERIFY2(lines.first().contains(said), qPrintable(lines.first()));
}

// Print areas of whole columns and of whole rows are the .xls grid's whole
// columns and rows; nothing is said.
void TestTables::printAreasOfWholeLinesKept()
{
    const XlsWorkbook book = XlsWorkbook::read(xls(QStringLiteral("print-area-lines")));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const XlsName* columns = book.builtInName(0, XlsName::PrintArea);
    QVERIFY(columns);
    QCOMPARE(columns->areas.size(), 1);
    QCOMPARE(columns->areas.first().sheet, 0);
    QCOMPARE(columns->areas.first().cells, QRect(QPoint(0, 0), QPoint(3, 65535)));
    const XlsName* rows = book.builtInName(1, XlsName::PrintArea);
    QVERIFY(rows);
    QCOMPARE(rows->areas.first().sheet, 1);
    QCOMPARE(rows->areas.first().cells, QRect(QPoint(0, 0), QPoint(255, 4)));
    const QStringList facts = xlrd(QStringLiteral("print-area-lines"));
    QVERIFY2(facts.contains(QStringLiteral("name Print_Area 0 Columns 0 65536 0 4")), qPrintable(facts.join('\n')));
    QVERIFY2(facts.contains(QStringLiteral("name Print_Area 1 Rows 0 5 0 256")), qPrintable(facts.join('\n')));
    QVERIFY2(linesOf(QStringLiteral("print-area-lines")).isEmpty(), qPrintable(m_said));
}

QHash<QString, QString> TestTables::looks(const QString& name) const
{
    if (const auto read = m_looks.constFind(name); read != m_looks.constEnd())
        return *read;
    QHash<QString, QString> byCell;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(XlrdLooks), xls(name)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return byCell;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        byCell.insert(line.section(QLatin1Char(' '), 0, 0), line);
    m_looks.insert(name, byCell);
    return byCell;
}

void TestTables::tableLooksWrittenIntoCells_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("look");
    // "Striped" (A1:D6, TableStyleMedium2, row stripes, first column, totals)
    QTest::newRow("header") << "A1" << "A1 bold text=FFFFFF fill=4F81BD top=thin/95B3D7 bottom=thin/95B3D7 left=thin/95B3D7";
    QTest::newRow("header with a fill of its own") << "B1" << "B1 bold text=FFFFFF fill=FF0000 top=thin/95B3D7 bottom=thin/95B3D7";
    QTest::newRow("first column, a stripe") << "A2" << "A2 bold text=000000 fill=DCE6F2 top=thin/95B3D7 bottom=thin/95B3D7 left=thin/95B3D7";
    QTest::newRow("a stripe") << "B2" << "B2 text=000000 fill=DCE6F2 top=thin/95B3D7 bottom=thin/95B3D7";
    QTest::newRow("between stripes, text of its own colour") << "C3" << "C3 text=00B050 top=thin/95B3D7 bottom=thin/95B3D7";
    QTest::newRow("a line of its own") << "D4" << "D4 text=000000 fill=DCE6F2 top=thin/95B3D7 bottom=thin/95B3D7 left=medium/FF0000 right=thin/95B3D7";
    QTest::newRow("totals") << "B6" << "B6 bold text=000000 top=double/4F81BD bottom=thin/95B3D7";
    // "Banded" (F1:H5, TableStyleMedium9, column stripes only)
    QTest::newRow("header, thick line under") << "G1" << "G1 bold text=FFFFFF fill=4F81BD bottom=thick/FFFFFF left=thin/FFFFFF right=thin/FFFFFF";
    QTest::newRow("a column stripe") << "F3" << "F3 text=000000 fill=B9CDE5 top=thin/FFFFFF bottom=thin/FFFFFF right=thin/FFFFFF";
    QTest::newRow("between column stripes") << "G3" << "G3 text=000000 fill=DCE6F2 top=thin/FFFFFF bottom=thin/FFFFFF left=thin/FFFFFF right=thin/FFFFFF";
    // "Unknown" (J1:K3, a style not known): nothing
    QTest::newRow("a style not known") << "J1" << "J1 text=000000";
    QTest::newRow("outside the tables") << "E2" << "E2 text=000000";
}

// Each table's style is in its cells' formats, under what the cells had
// of their own; a style that is not known is named, and only that one.
void TestTables::tableLooksWrittenIntoCells()
{
    QFETCH(QString, cell);
    QFETCH(QString, look);
    const QHash<QString, QString> written = looks(QStringLiteral("table-looks"));
    QVERIFY2(!written.isEmpty(), "xlrd could not read the file");
    QCOMPARE(written.value(cell, cell + QStringLiteral(" (no such cell)")), look);
    const QStringList lines = linesOf(QStringLiteral("table-looks"));
    QVERIFY2(lines.size() == 2, qPrintable(lines.join('\n')));
    QVERIFY(lines.at(0).contains(QLatin1String("the table styles of 1 of them (first: \"Unknown\", style \"TableStyleDark3\") are not kept")));
    QVERIFY(!lines.join('\n').contains(QLatin1String("TableStyleMedium")));
}

// A protected sheet's cells take no format: its table's style is named as
// not kept (the office would have said nothing of it). A table named like a
// cell ("T1", which other writers than Excel allow) loses its name, said
// once, and the workbook is still converted.
void TestTables::tableEdgesNamedNotFailed()
{
    QVERIFY2(QFileInfo::exists(xls(QStringLiteral("table-edges"))), qPrintable(m_said));
    const QStringList lines = linesOf(QStringLiteral("table-edges"));
    QVERIFY2(lines.size() == 3, qPrintable(lines.join('\n')));
    QVERIFY(lines.at(0).contains(QLatin1String("sheet \"Locked\", A1: Table \"Prices\"")));
    QVERIFY(lines.at(0).contains(QLatin1String("its table style \"TableStyleMedium9\" is not kept")));
    QVERIFY(lines.at(1).contains(QLatin1String("sheet \"Cellish\", A1: Table \"T1\"")));
    QVERIFY(!lines.at(1).contains(QLatin1String("style")));
    QVERIFY(lines.at(2).contains(QLatin1String("The name of table \"T1\" (A1:B2) could not be kept")));
}

QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"
