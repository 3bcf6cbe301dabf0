// What the program reads from an .xlsx package itself, without the office:
// its sheets, and the dynamic arrays told apart from legacy array formulas
// by cell metadata, formulas' cached results and what else the office may
// hold otherwise, merged ranges, pivot tables' output; transitional and
// strict alike.
#include "xlsx/CachedCellValues.h"
#include "xlsx/CellRanges.h"
#include "xlsx/HeaderFooterPictures.h"
#include "xlsx/NoteRuns.h"
#include "xlsx/LoneSurrogates.h"
#include "xlsx/MergedRanges.h"
#include "xlsx/PivotTableParts.h"
#include "xlsx/SheetFeatures.h"
#include "xlsx/SheetValues.h"
#include "xlsx/WorkbookPart.h"
#include "xlsx/LoneSurrogateFinds.h"
#include "fidelity/AutoFilterCriteria.h"
#include "fidelity/ConditionFunctionCalls.h"
#include "fidelity/FormulaCompatibility.h"
#include "fidelity/FormulasReadAnew.h"
#include "fidelity/ConditionalFormatsForXls.h"
#include "fidelity/HeaderFooterPicturesForXls.h"
#include "fidelity/NoteRunsForXls.h"
#include "fidelity/SheetFeatureLosses.h"
#include "fidelity/SpillingArrayLosses.h"
#include "fidelity/WrittenXlsCheck.h"
#include "xlsx/PackageSignature.h"
#include "xlsx/XlsxPackage.h"
#include "xls/XlsWorkbook.h"
#include "OfficeTesting.h"
#include "TestFiles.h"
#include "XlsBytes.h"

#include <QTemporaryDir>
#include <QtTest>

using OfficeTesting::fixture;

class TestPackage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void spillingArrays_data();
    void spillingArrays();
    void sheetsInWorkbookOrder();
    void notAPackage_data();
    void notAPackage();
    void signatures();
    void escapesDecoded_data();
    void escapesDecoded();
    void cachedValuesRead_data();
    void cachedValuesRead();
    void isoDates_data();
    void isoDates();
    void sheetValuesToCheck();
    void pastTheGridTallied_data();
    void pastTheGridTallied();
    void plainValuesHeldAgainstWrittenFile();
    void damagedPartEndsTheReading();
    void pivotTablesRead();
    void loneSurrogatesFound();
    void loneSurrogatesReplaced_data();
    void loneSurrogatesReplaced();
    void mergedRangesRead();
    void rangeLists_data();
    void rangeLists();
    void sheetFeaturesRead();
    void cellLooksRead();
    void linkPlacesRead_data();
    void linkPlacesRead();
    void headerFooterPicturesRead();
    void unwrittenHeaderFooterPicturesNamed();
    void noteRunsRead();
    void functionsCalled_data();
    void functionsCalled();
    void referencesToOtherSheets_data();
    void referencesToOtherSheets();
    void formulaCompatibility_data();
    void formulaCompatibility();
    void otherCalendars_data();
    void otherCalendars();
    void filterCriteriaForXls_data();
    void filterCriteriaForXls();
    void refersToSheet_data();
    void refersToSheet();
    void twiceHeldPart();
};

void TestPackage::spillingArrays_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("cell"); // empty: nothing spills
    // A dynamic array over B1:B3 spills; one whose result is one cell (D1)
    // and a legacy array formula (E1:E2) do not.
    QTest::newRow("transitional") << "dynamic-array.xlsx" << "B1";
    QTest::newRow("strict") << "dynamic-array-strict.xlsx" << "B1";
    QTest::newRow("legacy array formula") << "legacy-array.xlsx" << "";
    QTest::newRow("no formulas at all") << "plain.xlsx" << "";
}

void TestPackage::spillingArrays()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, cell);
    const XlsxPackage package(fixture(fixtureName));
    QVERIFY2(package.isOpen(), qPrintable(package.errorString()));
    const QList<ContentLoss> losses = SpillingArrayLosses(package);
    if (cell.isEmpty()) {
        QVERIFY2(losses.isEmpty(), qPrintable(LossLines(losses).join(QLatin1Char('\n'))));
        return;
    }
    QCOMPARE(losses.size(), 1);
    QCOMPARE(losses.front().sheet, QStringLiteral("Values"));
    QCOMPARE(losses.front().cell, cell);
    QVERIFY2(losses.front().what.toString().startsWith(QStringLiteral("1 dynamic array formula(s)")), qPrintable(losses.front().what.toString()));
    QVERIFY(losses.front().file.isEmpty()); // the conversion names the file
}

void TestPackage::sheetsInWorkbookOrder()
{
    for (const char* name : {"dynamic-array.xlsx", "dynamic-array-strict.xlsx"}) {
        const XlsxPackage package(fixture(QLatin1String(name)));
        QCOMPARE(package.workbookPart(), QStringLiteral("xl/workbook.xml"));
        const QList<XlsxPackage::Sheet> sheets = package.sheets();
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets.front().name, QStringLiteral("Values"));
        QCOMPARE(sheets.front().part, QStringLiteral("xl/worksheets/sheet1.xml"));
        QCOMPARE(package.relationship(QStringLiteral("xl/workbook.xml"), QStringLiteral("sheetMetadata")).target,
                 QStringLiteral("xl/metadata.xml"));
    }
}

void TestPackage::notAPackage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("text") << QByteArray("Name,Value\nalpha,1\n");
    QTest::newRow("zip signature, then nothing") << QByteArray("PK\x03\x04 this is not a zip at all\n");
}

void TestPackage::notAPackage()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.xlsx"));
    QVERIFY(TestFiles::write(path, content));
    const XlsxPackage package(path);
    QVERIFY(!package.isOpen());
    QVERIFY(!package.errorString().isEmpty());
    QVERIFY(package.sheets().isEmpty());
    QVERIFY(SpillingArrayLosses(package).isEmpty());
    QVERIFY(!XlsxPackage(dir.filePath(QStringLiteral("missing.xlsx"))).isOpen());
}

// Packages alike in all the type detection reads share a signature; one
// that differs in any of it (the relationship's flavour, the main part's
// content type, the writer's versions, the file's extension) has its own,
// and a file that is no package none.
void TestPackage::signatures()
{
    QTemporaryDir dir;
    auto signature = [&](const QString& fixture, const QString& as = QString()) {
        QString path = OfficeTesting::fixture(fixture);
        if (!as.isEmpty()) {
            const QString copy = dir.filePath(as);
            QFile::copy(path, copy);
            path = copy;
        }
        return PackageSignature(XlsxPackage(path), path);
    };
    const QString workbook = signature(QStringLiteral("text-escapes.xlsx"));
    QVERIFY(!workbook.isEmpty());
    QCOMPARE(signature(QStringLiteral("past-the-grid.xlsx")), workbook); // another workbook of that writer
    QCOMPARE(signature(QStringLiteral("text-escapes.xlsx"), QStringLiteral("Renamed.XLSX")), workbook);
    const QStringList others{
        signature(QStringLiteral("dates-strict.xlsx")),                                // strict
        signature(QStringLiteral("word-document.docx"), QStringLiteral("letter.xlsx")), // a document
        signature(QStringLiteral("plain.xlsx")),                                       // written by another
        signature(QStringLiteral("text-escapes.xlsx"), QStringLiteral("as.xlsm")),
    };
    for (const QString& other : others) {
        QVERIFY(!other.isEmpty());
        QVERIFY2(other != workbook, qPrintable(other));
    }
    QCOMPARE(QSet<QString>(others.begin(), others.end()).size(), others.size());
    QCOMPARE(signature(QStringLiteral("source/plain.fods")), QString());
}

void TestPackage::escapesDecoded_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("meant");
    QTest::newRow("none") << "plain text" << "plain text";
    QTest::newRow("tab") << "a_x0009_b" << "a\tb";
    QTest::newRow("lower-case hex") << "_x00e9_t_x00E9_" << "\u00e9t\u00e9";
    QTest::newRow("the underscore itself") << "_x005F_x0041_" << "_x0041_";
    QTest::newRow("lone surrogate") << "ab_xD801_cd" << (QStringLiteral("ab") + QChar(0xD801) + QStringLiteral("cd"));
    QTest::newRow("not hex") << "_xZZZZ_" << "_xZZZZ_";
    QTest::newRow("too short") << "_x41_" << "_x41_";
}

void TestPackage::escapesDecoded()
{
    QFETCH(QString, written);
    QFETCH(QString, meant);
    QCOMPARE(DecodeXlsxString(written), meant);
}

// In a sheet's name, a shared string in runs (its phonetic reading left
// out), an inline string and a note; a proper pair is no lone surrogate.
void TestPackage::cachedValuesRead_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("value"); // kind:value; empty when none is answered
    const QString errors = QStringLiteral("calculated-into-errors.xlsx");
    QTest::newRow("text result") << errors << "A1" << "text:Sum of Sales";
    QTest::newRow("number result") << errors << "B1" << "number:1234";
    QTest::newRow("boolean result") << errors << "C1" << "boolean:1";
    QTest::newRow("error result") << errors << "A4" << "error:#NULL!";
    QTest::newRow("shared string result") << errors << "B5" << "text:All products";
    QTest::newRow("no result") << errors << "A5" << "";
    QTest::newRow("plain value") << errors << "B2" << "number:45000";
    QTest::newRow("no such cell") << errors << "Z9" << "";
    QTest::newRow("strict") << "dynamic-array-strict.xlsx" << "D1" << "number:12";
}

// Asked for with other cells (the last cell of the sheet among them, so
// that the read is seen to go on to its end).
void TestPackage::cachedValuesRead()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, cell);
    QFETCH(QString, value);
    const XlsxPackage package(fixture(fixtureName));
    const QString part = package.sheets().value(0).part;
    QVERIFY(!part.isEmpty());
    int column = 0, row = 0;
    QVERIFY(ParseCellReference(cell, column, row));
    const QSet<CellPlace> asked{{column, row}, {0, 0}, {1, 4}, {3, 7}};
    const QHash<CellPlace, CachedCellValue> values = ReadCachedValues(package, part, asked);
    QVERIFY(values.size() <= asked.size());
    if (value.isEmpty()) {
        QVERIFY(!values.contains({column, row}));
        return;
    }
    QVERIFY(values.contains({column, row}));
    const CachedCellValue v = values.value({column, row});
    static const char* kinds[] = {"number", "text", "boolean", "error"};
    const bool textual = v.kind == CachedCellValue::Kind::Text || v.kind == CachedCellValue::Kind::Error;
    QCOMPARE(QStringLiteral("%1:%2").arg(QLatin1String(kinds[int(v.kind)]), textual ? v.text : QString::number(v.number)),
             value);
}

// Each pivot table's output: the table, and the page field above it with
// the empty row between left out; the values the sheet part holds there.
// A workbook without a pivot cache has none.
void TestPackage::pivotTablesRead()
{
    const QHash<int, QList<PivotTableOutput>> pivots =
        ReadPivotTableOutputs(XlsxPackage(fixture(QStringLiteral("pivot-table.xlsx"))));
    QCOMPARE(pivots.keys(), QList<int>{0});
    const QList<PivotTableOutput>& sheet = pivots.value(0);
    QCOMPARE(sheet.size(), 2);
    QCOMPARE(sheet.at(0).name, QStringLiteral("PivotTable1"));
    QCOMPARE(sheet.at(0).blocks, QList<QRect>({QRect(0, 2, 2, 4), QRect(0, 0, 2, 1)})); // A3:B6, A1:B1
    QCOMPARE(sheet.at(0).firstCell(), CellPlace(0, 0));
    QCOMPARE(sheet.at(0).values.size(), 10);
    QCOMPARE(sheet.at(0).values.value({1, 0}).text, QStringLiteral("(All)"));
    QCOMPARE(sheet.at(0).values.value({1, 5}).number, 50.0);
    QCOMPARE(sheet.at(1).name, QStringLiteral("PivotTable2"));
    QCOMPARE(sheet.at(1).blocks, QList<QRect>{QRect(3, 2, 2, 3)}); // D3:E5
    QCOMPARE(sheet.at(1).values.size(), 6);
    QVERIFY(ReadPivotTableOutputs(XlsxPackage(fixture(QStringLiteral("formula-results.xlsx")))).isEmpty());
}

void TestPackage::loneSurrogatesFound()
{
    const XlsxPackage package(fixture(QStringLiteral("lone-surrogate.xlsx")));
    QStringList found;
    const LoneSurrogateFinds mends = FindLoneSurrogates(package);
    QCOMPARE(mends.sheetCount, 1);
    for (const TextMend& m : mends.places)
        found << QStringLiteral("%1 %2 %3,%4 %5").arg(int(m.kind)).arg(m.sheet).arg(m.column).arg(m.row).arg(m.text);
    const QString r = QString(QChar(0xFFFD));
    QCOMPARE(found, QStringList({"0 0 -1,-1 Odd" + r + "Name", "1 0 1,1 ab" + r + "cd", "1 0 2,2 x" + r + "y",
                                 "2 0 0,1 Note " + r + " here"}));
    QVERIFY(FindLoneSurrogates(XlsxPackage(fixture(QStringLiteral("formula-results.xlsx")))).places.isEmpty());
}

void TestPackage::loneSurrogatesReplaced_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mended");
    // h: a high surrogate, l: a low one, r: U+FFFD
    auto units = [](const char* pattern) {
        QString out;
        for (const char* p = pattern; *p; ++p)
            out += *p == 'h' ? QChar(0xD801) : *p == 'l' ? QChar(0xDC37) : *p == 'r' ? QChar(0xFFFD) : QChar(*p);
        return out;
    };
    QTest::newRow("none") << units("abc") << units("abc");
    QTest::newRow("proper pair") << units("hl") << units("hl");
    QTest::newRow("high alone") << units("ahb") << units("arb");
    QTest::newRow("low alone") << units("lb") << units("rb");
    QTest::newRow("high at the end") << units("ah") << units("ar");
    QTest::newRow("two highs, then a low") << units("hhl") << units("rhl");
    QTest::newRow("low before high") << units("lh") << units("rr");
}

void TestPackage::loneSurrogatesReplaced()
{
    QFETCH(QString, text);
    QFETCH(QString, mended);
    QCOMPARE(HasLoneSurrogate(text.utf16(), text.size()), text != mended);
    QCOMPARE(WithoutLoneSurrogates(text), mended);
}

void TestPackage::isoDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dates1904");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("serial");
    QTest::newRow("date") << "2010-01-01" << false << true << 40179.0;
    QTest::newRow("date-time, milliseconds") << "2010-01-01T12:34:56.789" << false << true
                                             << 40179 + (12 * 3600 + 34 * 60 + 56.789) / 86400;
    QTest::newRow("UTC mark") << "2010-01-01T06:00:00Z" << false << true << 40179.25;
    QTest::newRow("time alone") << "12:00:01.25" << false << true << (12 * 3600 + 1.25) / 86400;
    QTest::newRow("1904 dates") << "1904-01-02T12:00:00" << true << true << 1.5;
    QTest::newRow("first day") << "1900-01-01" << false << true << 1.0;
    QTest::newRow("last day before the leap day that never was") << "1900-02-28" << false << true << 59.0;
    QTest::newRow("first day after it") << "1900-03-01" << false << true << 61.0;
    QTest::newRow("no such day") << "2010-02-30" << false << false << 0.0;
    QTest::newRow("not a date") << "soon" << false << false << 0.0;
    QTest::newRow("empty") << "" << false << false << 0.0;
    // Durations, as days, whatever the date system.
    QTest::newRow("a duration of a day") << "PT24H0M0.000S" << false << true << 1.0;
    QTest::newRow("a duration in 1904 dates") << "PT1H30M" << true << true << 0.0625;
    QTest::newRow("days and hours") << "P1DT12H" << false << true << 1.5;
    QTest::newRow("seconds with a fraction") << "PT0.5S" << false << true << 0.5 / 86400;
    QTest::newRow("a negative duration") << "-PT6H" << false << true << -0.25;
    QTest::newRow("years have no one length") << "P1Y" << false << false << 0.0;
    QTest::newRow("a duration of nothing") << "PT" << false << false << 0.0;
    QTest::newRow("P alone") << "P" << false << false << 0.0;
}

void TestPackage::isoDates()
{
    QFETCH(QString, text);
    QFETCH(bool, dates1904);
    QFETCH(bool, valid);
    QFETCH(double, serial);
    double found = -1;
    QCOMPARE(IsoDateSerial(text, dates1904, found), valid);
    if (valid)
        QVERIFY2(qAbs(found - serial) < 1e-9, qPrintable(QString::number(found, 'g', 17)));
}

// What the office may hold otherwise is read, and only that: formula
// results (the cells of an array too), texts with escapes or a CR (shared
// or inline), ISO dates; plain values are left out.
void TestPackage::sheetValuesToCheck()
{
    XlsxPackage text(OfficeTesting::fixture(QStringLiteral("text-escapes.xlsx")));
    const QHash<int, QString> marked = MarkedSharedStrings(text);
    QCOMPARE(marked.keys().size(), 6); // each is written with an escape or holds a CR
    QCOMPARE(marked.value(3), QStringLiteral("RichABold\r"));
    const SheetValues texts = ReadSheetValues(text, QStringLiteral("xl/worksheets/sheet1.xml"), marked, false);
    QStringList cells;
    for (const SheetValues::Cell& c : texts.cells)
        cells << QStringLiteral("%1%2:%3").arg(QChar('A' + c.place.first)).arg(c.place.second + 1).arg(int(c.origin));
    QCOMPARE(cells, QStringList({"A1:1", "A2:1", "A3:1", "A4:1", "A5:1", "A6:1", "A7:1", "A8:0"}));
    XlsxPackage plain(OfficeTesting::fixture(QStringLiteral("calculated-otherwise.xlsx")));
    QVERIFY(MarkedSharedStrings(plain).isEmpty()); // "Hi": nothing the office reads otherwise

    XlsxPackage formulas(OfficeTesting::fixture(QStringLiteral("calculated-differently.xlsx")));
    const SheetValues values = ReadSheetValues(formulas, QStringLiteral("xl/worksheets/sheet1.xml"), {}, false);
    QStringList found;
    for (const SheetValues::Cell& c : values.cells)
        found << QStringLiteral("%1%2%3").arg(QChar('A' + c.place.first)).arg(c.place.second + 1).arg(c.array >= 0 ? QStringLiteral("[%1]").arg(c.array) : QString());
    QCOMPARE(found, QStringList({"A1[0]", "B1", "C1[1]", "D1", "E1", "F1", "B2", "C2[1]", "B3", "B4"}));
    QCOMPARE(values.arrays, QList<QRect>({QRect(0, 0, 1, 1), QRect(2, 0, 1, 2)}));
    QCOMPARE(values.cells.at(5).value.kind, CachedCellValue::Kind::Error);
    QCOMPARE(values.cells.at(8).value.kind, CachedCellValue::Kind::Boolean);

    XlsxPackage dates(OfficeTesting::fixture(QStringLiteral("dates-strict.xlsx")));
    const SheetValues strict = ReadSheetValues(dates, QStringLiteral("xl/worksheets/sheet1.xml"), {}, dates.workbook().dates1904);
    QCOMPARE(strict.cells.size(), 9); // six dates, two durations and a formula
    QCOMPARE(strict.cells.at(8).origin, SheetValues::Origin::Date);
    QCOMPARE(strict.cells.at(8).value.number, 1.0625); // P1DT1H30M
    QCOMPARE(strict.cells.at(2).origin, SheetValues::Origin::Date);
    QVERIFY(qAbs(strict.cells.at(2).value.number - (12 * 3600 + 1.25) / 86400) < 1e-12);
}

// What the .xls grid cannot hold, tallied in the values' pass, with the
// plain values read or not: long texts within the grid by place and length
// (a shared string, an inline one, a formula's text result and its shared
// string result; not a text of just 32,767 characters), and the last row
// and column that hold a value or a format of their own.
void TestPackage::pastTheGridTallied_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("everyValue");
    QTest::addColumn<int>("lastRow");
    QTest::addColumn<int>("lastColumn");
    QTest::addColumn<QStringList>("longTexts");
    const QStringList longs{"A1 32768", "A2 32770", "A3 32769", "A4 32768"};
    for (bool every : {false, true}) {
        const char* how = every ? "every value" : "checked values";
        QTest::addRow("long texts, %s", how) << "xl/worksheets/sheet1.xml" << every << 3 << 1 << longs;
        // IW1 has the default format, JA1 and A70000 nothing, IZ3 and B70000
        // a bold font alone; IX2 a fill, C66002 a line; B66000's long text
        // is past the grid.
        QTest::addRow("past the grid, %s", how) << "xl/worksheets/sheet2.xml" << every << 66001 << 257 << QStringList();
    }
}

void TestPackage::pastTheGridTallied()
{
    QFETCH(QString, part);
    QFETCH(bool, everyValue);
    XlsxPackage package(OfficeTesting::fixture(QStringLiteral("past-the-grid.xlsx")));
    const PackageValues values = ReadPackageValues(package, nullptr, everyValue);
    QVERIFY(values.read);
    const SheetValues& sheet = values.sheets[part];
    QTEST(sheet.lastRow, "lastRow");
    QTEST(sheet.lastColumn, "lastColumn");
    QStringList longTexts;
    for (const auto& [place, length] : sheet.longTexts)
        longTexts << QStringLiteral("%1%2 %3").arg(QChar('A' + place.first)).arg(place.second + 1).arg(length);
    QTEST(longTexts, "longTexts");
}

// With every value, the plain ones are read too, each of its kind (a
// number written with spaces, shared and inline texts, booleans as
// "true" and "0", an error), in the part's order, a row that its writer put
// out of order included; a shared string that is not there is no value.
// Held against a written file that holds them all, nothing differs; where
// the file holds one otherwise, or not at all, that cell differs, alone.
void TestPackage::plainValuesHeldAgainstWrittenFile()
{
    const XlsxPackage package(fixture(QStringLiteral("plain-values.xlsx")));
    const PackageValues values = ReadPackageValues(package, nullptr, true);
    QVERIFY(values.read && values.everyValue);
    const SheetValues sheet = values.sheets.value(QStringLiteral("xl/worksheets/sheet1.xml"));
    QCOMPARE(sheet.cells.size(), 2); // the formula of D2, the escaped text of C3
    QStringList found;
    using Kind = CachedCellValue::Kind;
    for (const SheetValues::Plain& p : sheet.plain) {
        const CachedCellValue v = sheet.value(p, values.strings);
        const QString value = v.kind == Kind::Text || v.kind == Kind::Error ? v.text : QString::number(v.number);
        found << QStringLiteral("%1 %2 %3").arg(CellName(p.column, p.row)).arg(int(v.kind)).arg(value);
    }
    QCOMPARE(found, QStringList({"A1 0 42", "C1 1 rich text", "B1 1 alpha", "D1 2 1", "A3 3 #DIV/0!", "B3 1 in line",
                                 "D3 0 -0.5", "A2 2 0", "B2 0 1e-300"}));

    XlsSheet written;
    auto put = [&](int column, int row, XlsCell::Kind kind, double number, const QString& text = QString()) {
        written.cells.push_back(XlsCell{row, column, kind, false, 0, number, text});
    };
    put(0, 0, XlsCell::Kind::Number, 42);
    put(1, 0, XlsCell::Kind::Text, 0, QStringLiteral("alpha"));
    put(2, 0, XlsCell::Kind::Text, 0, QStringLiteral("rich text"));
    put(3, 0, XlsCell::Kind::Boolean, 1);
    put(0, 1, XlsCell::Kind::Boolean, 0);
    put(1, 1, XlsCell::Kind::Number, 1e-300);
    put(3, 1, XlsCell::Kind::Number, 43);
    put(0, 2, XlsCell::Kind::Error, 0x07); // #DIV/0!
    put(1, 2, XlsCell::Kind::Text, 0, QStringLiteral("in line"));
    put(2, 2, XlsCell::Kind::Text, 0, QStringLiteral("aAb"));
    put(3, 2, XlsCell::Kind::Number, -0.5);
    XlsWorkbook book;
    book.sheets << written;
    WrittenXlsCheck check;
    check.compare(book, values, package.sheets());
    QVERIFY(check.differences().isEmpty());

    book.sheets[0].cells[4].number = 1;    // A2: true for false
    book.sheets[0].cells.erase(book.sheets[0].cells.begin() + 8); // B3 not written
    check.compare(book, values, package.sheets());
    QCOMPARE(check.differences().size(), 2);
    const WrittenXlsCheck::Difference& otherwise = check.differences().at(1); // in the part's order: row 3 first
    QCOMPARE(CellName(otherwise.place.first, otherwise.place.second), QStringLiteral("A2"));
    QCOMPARE(otherwise.expected.kind, Kind::Boolean);
    QVERIFY(!otherwise.missing && !otherwise.formula);
    const WrittenXlsCheck::Difference& missing = check.differences().at(0);
    QCOMPARE(CellName(missing.place.first, missing.place.second), QStringLiteral("B3"));
    QCOMPARE(missing.expected.text, QStringLiteral("in line"));
    QVERIFY(missing.missing);
}

// A part whose compressed data is damaged ends where the damage begins:
// every reader of the package comes to an end (a reader that asked again
// after a failed read had been asking for ever).
void TestPackage::damagedPartEndsTheReading()
{
    QByteArray bytes = TestFiles::read(fixture(QStringLiteral("stacked-arrays.xlsx")));
    const QByteArray name("xl/worksheets/sheet1.xml");
    // The sheet's local header: its data follows the name and the extra field.
    qsizetype local = -1;
    for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0; at = bytes.indexOf("PK\x03\x04", at + 4))
        if (bytes.mid(at + 30, name.size()) == name)
            local = at;
    QVERIFY(local >= 0);
    const int nameLength = uchar(bytes[local + 26]) | uchar(bytes[local + 27]) << 8;
    const int extraLength = uchar(bytes[local + 28]) | uchar(bytes[local + 29]) << 8;
    const qsizetype data = local + 30 + nameLength + extraLength;
    for (int i = 8; i < 40; ++i)
        bytes[data + i] = char(bytes[data + i] ^ 0x5a);
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("damaged.xlsx"));
    QVERIFY(TestFiles::write(damaged, bytes));
    const XlsxPackage package(damaged);
    QVERIFY(package.isOpen());
    const PackageValues values = ReadPackageValues(package); // comes back
    QVERIFY(values.read);
    QVERIFY(values.sheets.value(name).cells.size() < 10); // what lay past the damage is not made up
    FindLoneSurrogates(package);
    ReadMergedRanges(package, QString::fromLatin1(name));
}

// In the part's order, past the cell data; a range of one cell merges
// nothing. A part without the list, or without merges at all, has none.
void TestPackage::mergedRangesRead()
{
    const XlsxPackage package(fixture(QStringLiteral("merged-far.xlsx")));
    const QList<MergedRange> ranges = ReadMergedRanges(package, package.sheets().value(0).part);
    const QList<MergedRange> expected{{1, 0, 2, 0},       {1, 1002, 2, 1002}, {1, 1003, 2, 1003},
                                      {3, 1499, 4, 1509}, {254, 1, 256, 1},   {0, 69999, 1, 69999}};
    QCOMPARE(ranges, expected);
    QVERIFY(ReadMergedRanges(package, QStringLiteral("xl/worksheets/missing.xml")).isEmpty());
    const XlsxPackage one(fixture(QStringLiteral("formula-results.xlsx")));
    const QList<MergedRange> oneRange{{2, 0, 3, 0}};
    QCOMPARE(ReadMergedRanges(one, one.sheets().value(0).part), oneRange);
    const XlsxPackage none(fixture(QStringLiteral("dynamic-array-strict.xlsx")));
    QVERIFY(ReadMergedRanges(none, none.sheets().value(0).part).isEmpty());
    // Strict, with a prefix, the list's markup as a cell's text before it,
    // and a range written from its end.
    const XlsxPackage strict(fixture(QStringLiteral("merged-strict.xlsx")));
    const QList<MergedRange> strictRanges{{1, 1, 2, 2}, {3, 3, 4, 4}};
    QCOMPARE(ReadMergedRanges(strict, strict.sheets().value(0).part), strictRanges);
}


void TestPackage::rangeLists_data()
{
    QTest::addColumn<QString>("sqref");
    QTest::addColumn<QList<QRect>>("ranges");
    QTest::newRow("one cell") << "B3" << QList<QRect>{QRect(1, 2, 1, 1)};
    QTest::newRow("two ranges") << "A1:A6 C2:D3" << QList<QRect>{QRect(0, 0, 1, 6), QRect(2, 1, 2, 2)};
    QTest::newRow("corners swapped") << "D3:C2" << QList<QRect>{QRect(2, 1, 2, 2)};
    QTest::newRow("spaces doubled") << "  A1  B2 " << QList<QRect>{QRect(0, 0, 1, 1), QRect(1, 1, 1, 1)};
    QTest::newRow("unreadable left out") << "A1 bogus C:" << QList<QRect>{QRect(0, 0, 1, 1)};
    QTest::newRow("empty") << "" << QList<QRect>{};
}

void TestPackage::rangeLists()
{
    QFETCH(QString, sqref);
    QFETCH(QList<QRect>, ranges);
    QCOMPARE(ParseRangeList(sqref), ranges);
}

// What the package says of the features the office needs told (the kinds
// of time periods, in order, by range) or that the .xls format cannot
// hold, read in the same pass as the values.
void TestPackage::sheetFeaturesRead()
{
    const XlsxPackage package(OfficeTesting::fixture(QStringLiteral("unkept-features.xlsx")));
    const PackageValues values = ReadPackageValues(package);
    QVERIFY(values.read);
    const SheetFeatures dates = values.sheets.value(QStringLiteral("xl/worksheets/sheet1.xml")).features;
    QCOMPARE(dates.timePeriods.size(), 1);
    QCOMPARE(dates.timePeriods.first().ranges, QList<QRect>{QRect(0, 0, 1, 6)});
    QCOMPARE(dates.timePeriods.first().periods, (QStringList{"today", "lastWeek"}));
    QVERIFY(dates.protectionWithoutLegacyHash);
    QCOMPARE(dates.numberFormatRules.count, 1);
    QVERIFY(!dates.pageLayoutView);
    const SheetFeatures layout = values.sheets.value(QStringLiteral("xl/worksheets/sheet2.xml")).features;
    QVERIFY(layout.pageLayoutView);
    QVERIFY(!layout.protectionWithoutLegacyHash);
    QCOMPARE(layout.sparklines.count, 2);
    QCOMPARE(CellName(layout.sparklines.column, layout.sparklines.row), QStringLiteral("G1"));
    QCOMPARE(layout.richValues.count, 1);
    QCOMPARE(layout.gradientCells.count, 1);
    QCOMPARE(layout.accountingUnderlined.count, 2);
    QCOMPARE(dates.accountingUnderlined.count, 0);
    QCOMPARE(layout.longValidationLists.count, 1);
    QCOMPARE(layout.checkboxCells.count, 0);
    // A password the .xls format can hold (the legacy hash) is no finding.
    const XlsxPackage protectedBook(OfficeTesting::fixture(QStringLiteral("plain-values.xlsx")));
    for (const SheetValues& sheet : ReadPackageValues(protectedBook).sheets)
        QVERIFY(!sheet.features.protectionWithoutLegacyHash && SheetFeatureLosses(sheet.features, QStringLiteral("S")).isEmpty());
}

void TestPackage::linkPlacesRead_data()
{
    QTest::addColumn<QStringList>("kept"); // the cells given their place back
    QTest::addColumn<QString>("said");     // the line's start; empty: none
    QTest::newRow("none given back") << QStringList() << "A1: 3 hyperlink(s)";
    QTest::newRow("all given back") << QStringList{"A1", "A2", "A3", "A4"} << "";
    QTest::newRow("the other file's not") << QStringList{"A1", "A3", "A4"} << "A2: 1 hyperlink(s)";
    QTest::newRow("a place of plain letters needs none") << QStringList{"A1", "A2", "A3"} << "";
}

// Links to a place within their target: where each leads, whether the
// export escapes it or writes it into another file's path; the line names
// those that were not given their place back.
void TestPackage::linkPlacesRead()
{
    QFETCH(QStringList, kept);
    QFETCH(QString, said);
    const XlsxPackage package(OfficeTesting::fixture(QStringLiteral("link-places.xlsx")));
    const SheetFeatures links = ReadPackageValues(package).sheets.value(QStringLiteral("xl/worksheets/sheet1.xml")).features;
    QStringList places;
    for (const SheetFeatures::LinkPlace& p : links.linkPlaces)
        places << QStringLiteral("%1 %2 %3%4").arg(CellName(p.cells.left(), p.cells.top()), p.location,
                                                   p.escaped ? QStringLiteral("escaped") : QStringLiteral("plain"),
                                                   p.inFile ? QStringLiteral(" in a file") : QString());
    QCOMPARE(places, (QStringList{QStringLiteral("A1 part#two escaped"), QStringLiteral("A2 'Some Sheet'!B3 escaped in a file"),
                                  QStringLiteral("A3 'Año 50%'!B2 escaped"), QStringLiteral("A4 Übersicht plain")}));
    QList<QRect> keptCells;
    for (const QString& cell : kept) {
        int column = 0, row = 0;
        QVERIFY(ParseCellReference(cell, column, row));
        keptCells << QRect(column, row, 1, 1);
    }
    QStringList lines;
    for (const ContentLoss& loss : SheetFeatureLosses(links, QStringLiteral("Links"), {}, {}, keptCells))
        if (loss.what.toString().contains(QLatin1String("hyperlink(s)")))
            lines << loss.cell + QStringLiteral(": ") + loss.what.toString();
    QCOMPARE(lines.size(), said.isEmpty() ? 0 : 1);
    if (!said.isEmpty())
        QVERIFY2(lines.first().startsWith(said), qPrintable(lines.first()));

    // The tooltips, by their links' cells; those not given are named once.
    QCOMPARE(links.linkTooltips, (QList<QPair<QRect, QString>>{{QRect(0, 0, 1, 1), QStringLiteral("The second part & more")},
                                                              {QRect(0, 4, 1, 1), QStringLiteral("Ein Hinweis")}}));
    auto tooltipLines = [&](const QList<QRect>& given) {
        QStringList out;
        for (const ContentLoss& loss : SheetFeatureLosses(links, QStringLiteral("Links"), {}, {}, keptCells, given))
            if (loss.what.toString().contains(QLatin1String("tooltip")))
                out << loss.cell + QStringLiteral(": ") + loss.what.toString();
        return out;
    };
    QCOMPARE(tooltipLines({QRect(0, 0, 1, 1), QRect(0, 4, 1, 1)}), QStringList());
    const QStringList notGiven = tooltipLines({QRect(0, 0, 1, 1)});
    QCOMPARE(notGiven.size(), 1);
    QVERIFY2(notGiven.first().startsWith(QLatin1String("A5: 1 hyperlink tooltip(s)")), qPrintable(notGiven.first()));
}

// Cells filled with a pattern or centred across the selection, with the
// pattern's colours resolved: rgb, the theme's (lt1 is theme 0) with a
// tint, an indexed one, none for automatic. Only the cells the .xls was
// not given their look are named; those given it in the nearest colours
// are named as such.
void TestPackage::cellLooksRead()
{
    const XlsxPackage package(OfficeTesting::fixture(QStringLiteral("cell-looks.xlsx")));
    const PackageValues values = ReadPackageValues(package);
    QVERIFY(values.read);
    const SheetFeatures patterns = values.sheets.value(QStringLiteral("xl/worksheets/sheet1.xml")).features;
    QHash<QString, CellLook> looks;
    for (const auto& [at, look] : patterns.looks)
        looks.insert(CellName(at.x(), at.y()), look);
    QCOMPARE(looks.keys().size(), 6); // not A4, filled solid
    QCOMPARE(looks.value(QStringLiteral("A1")).pattern, QStringLiteral("darkGrid"));
    QCOMPARE(looks.value(QStringLiteral("A1")).fore, std::optional<quint32>(0xFF0000));
    QCOMPARE(looks.value(QStringLiteral("A1")).back, std::optional<quint32>(0xFFFF00));
    QVERIFY(!looks.value(QStringLiteral("A1")).centreAcross);
    QCOMPARE(looks.value(QStringLiteral("B1")).pattern, QStringLiteral("darkGrid"));
    QVERIFY(looks.value(QStringLiteral("C1")).centreAcross);
    QCOMPARE(looks.value(QStringLiteral("A2")).pattern, QStringLiteral("lightUp"));
    QCOMPARE(looks.value(QStringLiteral("A2")).fore, std::optional<quint32>(0x95B3D7)); // accent1 4F81BD, 40 % lighter
    QCOMPARE(looks.value(QStringLiteral("A2")).back, std::optional<quint32>(0xFFFFFF));
    QCOMPARE(looks.value(QStringLiteral("A3")).fore, std::optional<quint32>(0xC0C0C0)); // indexed 22
    QCOMPARE(looks.value(QStringLiteral("A3")).back, std::nullopt);
    const SheetFeatures across = values.sheets.value(QStringLiteral("xl/worksheets/sheet2.xml")).features;
    QCOMPARE(across.looks.size(), 5); // A1:C1, D5:E5; not A3, centred in itself
    for (const auto& [at, look] : across.looks)
        QVERIFY(look.centreAcross && look.pattern.isEmpty());

    // Nothing kept: named as before; all but A3 kept, A5 in the nearest colours.
    const QString sheet = QStringLiteral("Patterns");
    auto said = [&](const QSet<QPoint>& kept, const QSet<QPoint>& near) {
        QStringList lines;
        for (const ContentLoss& l : SheetFeatureLosses(patterns, sheet, kept, near))
            lines << l.cell + QLatin1Char(' ') + l.what.toString().left(40);
        return lines;
    };
    QCOMPARE(said({}, {}), (QStringList{"A1 6 cell(s) are filled with a pattern, whi",
                                        "C1 1 cell(s) are set to centre across the s"}));
    QSet<QPoint> kept;
    for (const auto& [at, look] : patterns.looks)
        if (at != QPoint(0, 2))
            kept.insert(at);
    QCOMPARE(said(kept, {QPoint(0, 4)}), (QStringList{"A3 1 cell(s) are filled with a pattern, whi",
                                                      "A5 1 cell(s) are filled with a pattern whos"}));
}

// The pictures of a sheet's header and footer: each shape's place, image,
// title, size (in points, in whatever unit the drawing gives it) and
// locks; and as the .xls is to be given them, in pixels. A sheet whose
// pictures cannot all be written (a GIF) gives none, and is named.
void TestPackage::headerFooterPicturesRead()
{
    const XlsxPackage package(OfficeTesting::fixture(QStringLiteral("header-picture.xlsx")));
    const PackageValues values = ReadPackageValues(package);
    const QString logos = QStringLiteral("xl/worksheets/sheet2.xml"), animated = QStringLiteral("xl/worksheets/sheet3.xml");
    const SheetFeatures features = values.sheets.value(logos).features;
    QVERIFY(features.headerFooterPictures);
    QCOMPARE(features.headerFooterDrawing, QStringLiteral("rId1"));

    bool whole = false;
    const QList<HeaderFooterPicture> read = ReadHeaderFooterPictures(package, logos, features.headerFooterDrawing, &whole);
    QVERIFY(whole);
    QStringList seen;
    for (const HeaderFooterPicture& p : read)
        seen << QStringLiteral("%1 %2 %3x%4 %5 aspect %6 rotation %7")
                    .arg(p.place, p.title)
                    .arg(p.width)
                    .arg(p.height)
                    .arg(p.image.startsWith("\x89PNG") ? QStringLiteral("png") : p.image.startsWith("\xFF\xD8") ? QStringLiteral("jpeg") : QStringLiteral("?"))
                    .arg(p.lockAspectRatio ? (*p.lockAspectRatio ? "on" : "off") : "-")
                    .arg(p.lockRotation ? (*p.lockRotation ? "on" : "off") : "-");
    QCOMPARE(seen, (QStringList{QStringLiteral("CH banner 36x18 jpeg aspect - rotation on"),
                                QStringLiteral("LF logo 24x24 png aspect - rotation on"),
                                QStringLiteral("RF noise 72x72 png aspect off rotation -")}));

    const auto forXls = HeaderFooterPicturesForXls(package, logos, features);
    QVERIFY(forXls && forXls->size() == 3);
    QCOMPARE(QSize(forXls->at(0).width, forXls->at(0).height), QSize(48, 24));
    QCOMPARE(QSize(forXls->at(2).width, forXls->at(2).height), QSize(96, 96));
    QCOMPARE(forXls->at(1).data, read.at(1).image);

    // A GIF is read, but the .xls is given none of the sheet's pictures.
    const SheetFeatures gif = values.sheets.value(animated).features;
    QCOMPARE(ReadHeaderFooterPictures(package, animated, gif.headerFooterDrawing, &whole).size(), 1);
    QVERIFY(whole);
    QVERIFY(!HeaderFooterPicturesForXls(package, animated, gif));
    QCOMPARE(SheetFeatureLosses(gif, QStringLiteral("Animated")).size(), 1);
    QVERIFY(SheetFeatureLosses(features, QStringLiteral("Logos"), {}, {}, {}, {}, false, true).isEmpty());

    // A drawing the sheet does not have.
    QVERIFY(ReadHeaderFooterPictures(package, logos, QStringLiteral("rId9"), &whole).isEmpty());
    QVERIFY(!whole);
}

// A sheet said to be given its pictures whose written file, read back,
// does not show them is named once; one that shows them is not.
void TestPackage::unwrittenHeaderFooterPicturesNamed()
{
    using namespace XlsBytes;
    const QByteArray stream = workbook(record(0x0022, u16(0)),
                                       {{QStringLiteral("Data"), number(0, 0, 1) + window2(0x06B6)},
                                        {QStringLiteral("More"), number(0, 0, 7) + window2(0x06B6)}});
    XlsHeaderFooterPictures pictures;
    pictures.give(1, {{QStringLiteral("LH"), QByteArray("\x89PNG\r\n\x1a\n...."), QString(), 8, 8},
                      {QStringLiteral("CF"), QByteArray("\xFF\xD8\xFF...."), QString(), 8, 8}});
    const std::optional<QByteArray> out = pictures.applyTo(stream);
    QVERIFY2(out, qPrintable(pictures.error()));
    const QStringList names{QStringLiteral("Data"), QStringLiteral("More")};
    QVERIFY(HeaderFooterPicturesNotWritten(pictures, XlsWorkbook::fromStream(*out), names).isEmpty());
    const QList<ContentLoss> lines = HeaderFooterPicturesNotWritten(pictures, XlsWorkbook::fromStream(stream), names);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().sheet, QStringLiteral("More"));
}

// The runs of notes' text with their looks: the font, size, bold, italic,
// underline, strike-through and colour each states (a colour of the
// system's, as Excel gives notes, is automatic); a text without runs is
// one run that states nothing.
void TestPackage::noteRunsRead()
{
    const XlsxPackage package(OfficeTesting::fixture(QStringLiteral("note-looks.xlsx")));
    const QList<PackageNote> notes = ReadNoteRuns(package, QStringLiteral("xl/worksheets/sheet1.xml"));
    QStringList seen;
    for (const PackageNote& note : notes)
        for (const NoteRun& r : note.runs)
            seen << QStringLiteral("%1 %2|%3|%4|%5%6%7%8|%9")
                        .arg(CellName(note.column, note.row), r.text, r.font)
                        .arg(r.size)
                        .arg(r.bold ? "b" : "", r.italic ? "i" : "", r.underline ? "u" : "", r.strike ? "s" : "")
                        .arg(r.colour ? QString::number(*r.colour, 16) : QStringLiteral("auto"));
    QCOMPARE(seen, (QStringList{QStringLiteral("A1 Ann:|Tahoma|9|b|auto"),
                                QStringLiteral("A1 \nCheck this |Tahoma|9||c00000"),
                                QStringLiteral("A1 twice|Courier New|12|iu|auto"),
                                QStringLiteral("B3 A plain note||0||auto"),
                                QStringLiteral("C5 Struck|Georgia|14|s|auto")}));
    QVERIFY(notes.at(0).styled() && !notes.at(1).styled());
    QCOMPARE(notes.at(0).text(), QStringLiteral("Ann:\nCheck this twice"));
    QVERIFY(ReadNoteRuns(package, QStringLiteral("xl/worksheets/sheet9.xml")).isEmpty());

    // As the .xls is to be given them: the text as the office writes it,
    // without carriage returns, and where each run begins in it.
    PackageNote crlf;
    crlf.runs = {NoteRun{QStringLiteral("Ann:"), QStringLiteral("Tahoma")}, NoteRun{QStringLiteral("\r\nline")},
                 NoteRun{QString()}, NoteRun{QStringLiteral("\r\nend"), QString(), 12}};
    QList<XlsNoteRuns::Run> runs;
    QCOMPARE(NoteTextForXls(crlf, &runs), QStringLiteral("Ann:\nline\nend"));
    QCOMPARE(runs.size(), 3);
    QCOMPARE(runs.at(1).start, 4);
    QCOMPARE(runs.at(2).start, 9);
    QCOMPARE(runs.at(2).look.size, 12.0);

    // Notes that were not given their runs are named, once per sheet.
    XlsNoteRuns unwritten;
    unwritten.give(0, 4, 2, QStringLiteral("late"), runs);
    unwritten.give(0, 1, 3, QStringLiteral("early"), runs);
    const QList<ContentLoss> lines = NoteRunsNotGiven(unwritten, {QStringLiteral("Notes")});
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().cell, QStringLiteral("D2"));
    QVERIFY2(lines.first().what.toString().startsWith(QLatin1String("2 note(s)")), qPrintable(lines.first().what.toString()));
}

void TestPackage::functionsCalled_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("nested, in the order written") << "AND(ISODD(ROW()),edate(B1, 1)>0)"
                                                  << QStringList{"AND", "ISODD", "ROW", "EDATE"};
    QTest::newRow("a space before the parenthesis") << "ISEVEN (ROW())" << QStringList{"ISEVEN", "ROW"};
    QTest::newRow("none in strings or sheet names")
        << R"f(IF(A1="ISEVEN(1)",'Odd(1)'!A1,""""&ISODD(2)))f" << QStringList{"IF", "ISODD"};
    QTest::newRow("a reference and a name are no calls") << "$A$1>Limit+Sheet2.B1" << QStringList{};
    QTest::newRow("an add-in's programmatic name") << "com.sun.star.sheet.addin.Analysis.getEdate(A1;1)>0"
                                                   << QStringList{"EDATE"};
    QTest::newRow("a dotted name") << "_xlfn.STDEV.S(A1:A3)" << QStringList{"_XLFN.STDEV.S"};
    QTest::newRow("empty") << "" << QStringList{};
}

// The functions a conditional format's formula calls, for the written
// file's calls by name to be told which each is.
void TestPackage::functionsCalled()
{
    QFETCH(QString, formula);
    QFETCH(QStringList, calls);
    QCOMPARE(FunctionsCalled(formula), calls);
}

void TestPackage::referencesToOtherSheets_data()
{
    QTest::addColumn<QString>("formula"); // as the office holds a condition's
    QTest::addColumn<QString>("own");     // the rule's sheet
    QTest::addColumn<bool>("other");
    QTest::newRow("a cell of another sheet") << "A1>$Limits.$A$1" << "Data" << true;
    QTest::newRow("that cell alone") << "$Limits.$A$1" << "Data" << true;
    QTest::newRow("a quoted name") << "'My Limits'.B2<0" << "Data" << true;
    QTest::newRow("a whole column") << "COUNTIF($Other.$A:$A;A1)>1" << "Data" << true;
    QTest::newRow("its own sheet, named") << "A1>$Data.$A$1" << "Data" << false;
    QTest::newRow("a quoted name with a quote, its own") << "'Data''s'.A1>0" << "Data's" << false;
    QTest::newRow("a number") << "C1>1.5" << "Data" << false;
    QTest::newRow("dotted functions") << "STDEV.S(A1:A3)>_xlfn.CONCAT(B1)" << "Data" << false;
    QTest::newRow("in a string") << R"f(A1="Limits.A1")f" << "Data" << false;
}

// A condition that refers to another sheet, which the export would write
// as one to the rule's own sheet, is told from one that does not.
void TestPackage::referencesToOtherSheets()
{
    QFETCH(QString, formula);
    QFETCH(QString, own);
    QFETCH(bool, other);
    QCOMPARE(ReferencesOtherSheet(formula, own), other);
}

// What of a formula Excel 97-2003 does not have or allow, read from its
// text: newer functions (plain or marked), arguments and nesting counted
// per call (not in strings, array constants or grouping parentheses),
// the length with its "=", references past row 65,536 or column IV (cells,
// whole columns and rows), and names, sheets, numbers and table columns
// that only look like them.
void TestPackage::formulaCompatibility_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("newer");
    QTest::addColumn<int>("arguments");
    QTest::addColumn<int>("nesting");
    QTest::addColumn<bool>("tooLong");
    QTest::addColumn<bool>("beyond");
    auto repeated = [](const QString& part, int times, const QString& join) {
        QStringList parts;
        for (int i = 0; i < times; ++i)
            parts << part;
        return parts.join(join);
    };
    QString nested = QStringLiteral("1");
    for (int i = 0; i < 8; ++i)
        nested = QStringLiteral("IF(A1>%1,%1,%2)").arg(i).arg(nested);
    QTest::newRow("plain") << "SUM(A1:B2)*2" << "" << 1 << 1 << false << false;
    QTest::newRow("a 2007 function") << "IFERROR(1/0,\"x\")" << "IFERROR" << 2 << 1 << false << false;
    QTest::newRow("a marked function") << "ROUND(_xlfn.STDEV.S(A1:A3),2)" << "STDEV.S" << 2 << 2 << false << false;
    QTest::newRow("a worksheet-marked one") << "_xlfn._xlws.SORT(A1:A3)" << "SORT" << 1 << 1 << false << false;
    QTest::newRow("names in strings are no calls") << "\"IFERROR(\"&'SUMIFS(x'!A1" << "" << 0 << 0 << false << false;
    QTest::newRow("31 arguments") << "SUM(" + repeated("A1", 31, ",") + ")" << "" << 31 << 1 << false << false;
    QTest::newRow("30 arguments") << "SUM(" + repeated("1", 30, ",") + ")" << "" << 30 << 1 << false << false;
    QTest::newRow("commas of an array constant") << "SUM({1,2,3;4,5,6},(A1,A2))" << "" << 2 << 1 << false << false;
    QTest::newRow("no arguments") << "NOW()+(1)" << "" << 0 << 1 << false << false;
    QTest::newRow("8 levels") << nested << "" << 3 << 8 << false << false;
    QTest::newRow("grouping is no level") << "ABS(((((((((A1)))))))))" << "" << 1 << 1 << false << false;
    QTest::newRow("1,023 characters and the =") << repeated("1", 1023, "") << "" << 0 << 0 << false << false;
    QTest::newRow("1,024 characters and the =") << repeated("1", 1024, "") << "" << 0 << 0 << true << false;
    QTest::newRow("row 65,536") << "A65536+$IV$1" << "" << 0 << 0 << false << false;
    QTest::newRow("row 65,537") << "SUM(A1:A65537)" << "" << 1 << 1 << false << true;
    QTest::newRow("column IW") << "Sheet2!IW1" << "" << 0 << 0 << false << true;
    QTest::newRow("whole columns past IV") << "COUNT(A:XFD)" << "" << 1 << 1 << false << true;
    QTest::newRow("whole rows past 65,536") << "SUM(70000:70001)" << "" << 1 << 1 << false << true;
    QTest::newRow("whole columns and rows within") << "SUM(A:IV)+SUM(1:3)" << "" << 1 << 1 << false << false;
    QTest::newRow("a sheet and a name that look like cells")
        << "'XFD1'!A1+ABCD12345+TAX2019.5" << "" << 0 << 0 << false << false;
    QTest::newRow("a number with an exponent") << "1E+70000*A1" << "" << 0 << 0 << false << false;
    QTest::newRow("a table's columns") << "SUM(T[[#This Row],[XFD1]])" << "" << 1 << 1 << false << false;
}

void TestPackage::formulaCompatibility()
{
    QFETCH(QString, formula);
    QFETCH(QString, newer);
    QFETCH(int, arguments);
    QFETCH(int, nesting);
    QFETCH(bool, tooLong);
    QFETCH(bool, beyond);
    const FormulaCompatibility c = FormulaCompatibility::of(formula);
    QCOMPARE(c.newerFunction, newer);
    QCOMPARE(c.arguments, arguments);
    QCOMPARE(c.nesting, nesting);
    QCOMPARE(c.tooLong, tooLong);
    QCOMPARE(c.beyondGrid, beyond);
    QCOMPARE(c.manyArguments(), arguments > 30);
    QCOMPARE(c.deepNesting(), nesting > 7);
}

// Whether a formula, as the package writes it, refers to a sheet of that
// name: plain or in quotes, in any case, alone or as the last of several.
void TestPackage::refersToSheet_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("refers");
    QTest::newRow("plain") << "sheet1!A1*2" << "sheet1" << true;
    QTest::newRow("another case") << "SUM(Sheet1!A1:B2)" << "sheet1" << true;
    QTest::newRow("in quotes") << "'my ''own'' sheet'!A1" << "my 'own' sheet" << true;
    QTest::newRow("the last of several") << "SUM('Jan:my sheet'!A1)" << "my sheet" << true;
    QTest::newRow("another sheet") << "sheet10!A1" << "sheet1" << false;
    QTest::newRow("a cell alone") << "A1+1" << "sheet1" << false;
}

void TestPackage::refersToSheet()
{
    QFETCH(QString, formula);
    QFETCH(QString, sheet);
    QFETCH(bool, refers);
    QCOMPARE(FormulasReadAnew::RefersToSheet(formula, sheet), refers);
}

// A package that holds a part twice (in one case or another) is told:
// readers differ in which of the two they take.
void TestPackage::twiceHeldPart()
{
    QCOMPARE(XlsxPackage(OfficeTesting::fixture(QStringLiteral("twice-held-part.xlsx"))).twiceHeldPart(),
             QStringLiteral("xl/worksheets/Sheet1.xml"));
    QVERIFY(XlsxPackage(OfficeTesting::fixture(QStringLiteral("plain-values.xlsx"))).twiceHeldPart().isEmpty());
    QVERIFY(XlsxPackage(QStringLiteral("/no/such/file.xlsx")).twiceHeldPart().isEmpty());
}

QTEST_GUILESS_MAIN(TestPackage)
void TestPackage::otherCalendars_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("other");
    QTest::newRow("general") << "" << false;
    QTest::newRow("a date") << "dd/mm/yyyy" << false;
    QTest::newRow("Hijri by its code") << "B2dd/mm/yyyy" << true;
    QTest::newRow("Hijri by its tag") << "[$-1060000]B2dd/mm/yyyy" << true;
    QTest::newRow("Hijri's calendar byte alone") << "[$-60401]dd/mm/yyyy" << true;
    QTest::newRow("Japanese eras") << "[$-30411]ggge\"\u5e74\"m\"\u6708\"d\"\u65e5\"" << true;
    QTest::newRow("Thai Buddhist") << "[$-107041E]d/m/yyyy" << true;
    QTest::newRow("Gregorian by its code") << "B1dd/mm/yyyy" << false;
    QTest::newRow("Gregorian, native digits") << "[$-2010000]dd/mm/yyyy" << false;
    QTest::newRow("Gregorian, Arabic") << "[$-A0401]dd/mm/yyyy" << false;
    QTest::newRow("a locale alone") << "[$-409]mmmm d, yyyy" << false;
    QTest::newRow("a currency") << "[$\u20ac-407]#,##0.00" << false;
    QTest::newRow("B2 in a text") << "\"Block B2\" 0" << false;
    QTest::newRow("B2 escaped") << "\\B2 0" << false;
    QTest::newRow("system long date") << "[$-F800]dddd, mmmm dd, yyyy" << false;
}

void TestPackage::otherCalendars()
{
    QFETCH(QString, code);
    QFETCH(bool, other);
    QCOMPARE(InOtherCalendar(code), other);
}

void TestPackage::filterCriteriaForXls_data()
{
    QTest::addColumn<QString>("xml");      // the <filterColumn>'s content
    QTest::addColumn<QString>("expected"); // the record's criterion, or "none: why"
    QTest::newRow("one value") << "<filters><filter val=\"pen\"/></filters>" << "both: text = pen"; // one condition: nothing to join
    QTest::newRow("a number's text stays text")
        << "<filters><filter val=\"1.50\"/><filter val=\"x\"/></filters>" << "either: text = 1.50; text = x";
    QTest::newRow("a value and the blanks") << "<filters blank=\"1\"><filter val=\"a\"/></filters>"
                                            << "either: text = a; blanks = ";
    QTest::newRow("three values") << "<filters><filter val=\"a\"/><filter val=\"b\"/><filter val=\"c\"/></filters>"
                                  << "none: more than two values";
    QTest::newRow("two values and the blanks")
        << "<filters blank=\"1\"><filter val=\"a\"/><filter val=\"b\"/></filters>" << "none: more than two values";
    QTest::newRow("a day") << "<filters><dateGroupItem year=\"2020\" month=\"3\" day=\"5\" dateTimeGrouping=\"day\"/></filters>"
                           << "none: dates grouped by year, month or day";
    QTest::newRow("a value and a month")
        << "<filters><filter val=\"a\"/><dateGroupItem year=\"2020\" month=\"3\" dateTimeGrouping=\"month\"/></filters>"
        << "none: dates grouped by year, month or day";
    QTest::newRow("both comparisons, numbers")
        << "<customFilters and=\"1\"><customFilter operator=\"greaterThanOrEqual\" val=\"2\"/>"
           "<customFilter operator=\"lessThan\" val=\"1e3\"/></customFilters>"
        << "both: number >= 2; number < 1000";
    QTest::newRow("either comparison, a wildcard")
        << "<customFilters><customFilter operator=\"notEqual\" val=\"a*\"/><customFilter val=\"b\"/></customFilters>"
        << "either: text <> a*; text = b";
    QTest::newRow("non-blanks") << "<customFilters><customFilter operator=\"notEqual\" val=\" \"/></customFilters>"
                                << "both: non-blanks <> ";
    QTest::newRow("a text too long")
        << QStringLiteral("<customFilters><customFilter val=\"%1\"/></customFilters>").arg(QString(256, QLatin1Char('x')))
        << "none: a value longer than 255 characters";
    QTest::newRow("top 10 percent") << "<top10 val=\"10\" percent=\"1\"/>" << "top 10 percent";
    QTest::newRow("bottom 3") << "<top10 top=\"0\" val=\"3\"/>" << "bottom 3";
    QTest::newRow("top 501") << "<top10 val=\"501\"/>" << "none: a count of top items the .xls format has not";
    QTest::newRow("colour") << "<colorFilter dxfId=\"0\"/>" << "none: a cell or font colour";
    QTest::newRow("icon") << "<iconFilter iconSet=\"3Arrows\" iconId=\"1\"/>" << "none: a conditional format's icon";
    QTest::newRow("above average") << "<dynamicFilter type=\"aboveAverage\" val=\"3.5\"/>"
                                   << "none: above or below the average";
    QTest::newRow("this month") << "<dynamicFilter type=\"thisMonth\"/>"
                                << "none: a dynamic rule (such as this month or next year)";
    QTest::newRow("no criterion") << "" << "none: ";
}

// What a column's criterion is in an AUTOFILTER record: never another one
// than the workbook's; one the record cannot hold is none, with its reason.
void TestPackage::filterCriteriaForXls()
{
    QFETCH(QString, xml);
    QFETCH(QString, expected);
    QXmlStreamReader reader(QStringLiteral("<filterColumn xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                           "colId=\"2\">%1</filterColumn><after/>").arg(xml));
    reader.readNextStartElement();
    const FilterColumn column = FilterColumn::Read(reader);
    QCOMPARE(column.column, 2);
    QVERIFY(reader.isEndElement() && reader.name() == QLatin1String("filterColumn"));
    LossText why;
    const std::optional<XlsAutoFilters::Column> kept = AutoFilterCriteria::ForXls(column, &why);
    QString found;
    if (!kept) {
        found = QStringLiteral("none: ") + why.toString();
    } else if (kept->topItems) {
        found = QStringLiteral("%1 %2%3").arg(kept->fromTop ? "top" : "bottom").arg(kept->topCount).arg(kept->inPercent ? " percent" : "");
        QVERIFY(kept->conditions.isEmpty());
    } else {
        static const char* const ops[] = {"?", "<", "=", "<=", ">", "<>", ">="};
        QStringList conditions;
        for (const XlsAutoFilters::Condition& c : kept->conditions) {
            const QString op = QLatin1String(ops[qMin(6, int(c.comparison))]);
            switch (c.type) {
            case XlsAutoFilters::Condition::Type::Number: conditions << "number " + op + " " + QString::number(c.number); break;
            case XlsAutoFilters::Condition::Type::Text: conditions << "text " + op + " " + c.text; break;
            case XlsAutoFilters::Condition::Type::Blanks: conditions << "blanks " + op + " "; break;
            case XlsAutoFilters::Condition::Type::NonBlanks: conditions << "non-blanks " + op + " "; break;
            }
        }
        found = (kept->either ? QStringLiteral("either: ") : QStringLiteral("both: ")) + conditions.join(QStringLiteral("; "));
        QCOMPARE(kept->column, 2);
    }
    QCOMPARE(found, expected);
}

#include "tst_package.moc"

