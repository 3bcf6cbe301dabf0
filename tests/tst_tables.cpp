// Tables, very hidden sheets, the workbook's protection and print areas of
// whole rows or columns, through the program as users run it
// (`pelorin-downgrade --convert`, the real office): the .xls is read with
// our reader and with python3-xlrd, and the end-of-run list is held to
// what is lost and only that.
#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxTables.h"
#include "xlsx/XlsxWorkbookFacts.h"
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
    void passwordOfLegacyHash_data();
    void passwordOfLegacyHash();
    void initTestCase();
    void cleanupTestCase();
    void tablesKeptAsRangesWithFilterAndName();
    void veryHiddenSheetsStayVeryHidden();
    void workbookProtectionNamedAsGone_data();
    void workbookProtectionNamedAsGone();
    void printAreasOfWholeLinesKept();

private:
    QString xls(const QString& name) const { return m_dir.filePath(name + QStringLiteral(".xls")); }
    // The lines the program said of that workbook.
    QStringList linesOf(const QString& name) const;
    // What python3-xlrd reads of a written file (see xlrdFacts below).
    QStringList xlrd(const QString& name) const;

    QTemporaryDir m_dir, m_runtime;
    QString m_said;
};

namespace {

const QStringList Fixtures{"tables", "very-hidden", "workbook-locked", "workbook-password", "workbook-sha512",
                           "print-area-lines"};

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

    const XlsxWorkbookFacts hidden = ReadWorkbookFacts(XlsxPackage(fixture(QStringLiteral("very-hidden.xlsx"))));
    QCOMPARE(hidden.veryHiddenSheets, QList<int>{1});
    QVERIFY(!hidden.lock.locked());
    const XlsxWorkbookFacts password = ReadWorkbookFacts(XlsxPackage(fixture(QStringLiteral("workbook-password.xlsx"))));
    QVERIFY(password.lock.structure);
    QCOMPARE(password.lock.legacyHash, quint16(0xDAA7));
    QVERIFY(!password.lock.modernHash);
    const XlsxWorkbookFacts sha = ReadWorkbookFacts(XlsxPackage(fixture(QStringLiteral("workbook-sha512.xlsx"))));
    QVERIFY(sha.lock.modernHash);
    QCOMPARE(sha.lock.modernAlgorithm, QStringLiteral("SHA-512"));
    QCOMPARE(sha.lock.legacyHash, quint16(0));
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
}

void TestTables::workbookProtectionNamedAsGone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::newRow("no password") << "workbook-locked" << "without a password";
    QTest::newRow("legacy password") << "workbook-password" << "with a password)";
    QTest::newRow("SHA-512 password") << "workbook-sha512" << "hashed with SHA-512";
}

// The office writes a protected workbook only encrypted: the workbook's
// protection is said to be gone, once, and the .xls is neither encrypted
// nor protected (never without its password), so that every reader reads it.
void TestTables::workbookProtectionNamedAsGone()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    const XlsWorkbook book = XlsWorkbook::read(xls(name));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QVERIFY(!book.protection.structure);
    QVERIFY(!book.protection.windows);
    QVERIFY(!xlrd(name).first().startsWith(QLatin1String("(xlrd could not")));
    const QStringList lines = linesOf(name);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QLatin1String("The workbook's protection (")) && lines.first().contains(kind)
                 && lines.first().contains(QLatin1String("is gone")),
             qPrintable(lines.first()));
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

QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"
