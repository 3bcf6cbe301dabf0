// What the program reads from an .xlsx package itself, without the office:
// its sheets, and the dynamic arrays told apart from legacy array formulas
// by cell metadata, formulas' cached results, pivot tables' output;
// transitional and strict alike.
#include "convert/CachedCellValues.h"
#include "convert/LoneSurrogates.h"
#include "convert/PivotTableParts.h"
#include "convert/SpillingArrays.h"
#include "convert/TextMends.h"
#include "convert/XlsxPackage.h"
#include "OfficeTesting.h"
#include "TestFiles.h"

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
    void escapesDecoded_data();
    void escapesDecoded();
    void cachedValuesRead_data();
    void cachedValuesRead();
    void pivotTablesRead();
    void loneSurrogatesFound();
    void loneSurrogatesReplaced_data();
    void loneSurrogatesReplaced();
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
    QVERIFY2(losses.front().what.startsWith(QStringLiteral("1 dynamic array formula(s)")), qPrintable(losses.front().what));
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
    const TextMends mends = FindLoneSurrogates(package);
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

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
