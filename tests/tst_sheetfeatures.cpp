// Features of a sheet that the .xls format holds otherwise or not at all,
// through the program as built (--convert): conditional formats the
// format knows written so that readers take the file (time periods, ranks,
// averages, duplicates and text rules as formulas; data bars, colour
// scales and icon sets taken out), a sheet whose password only a modern
// hash holds kept protected, the workbook's category, manager and company
// among the .xls file's built-in document properties, fill patterns and
// centre across the selection given to their cells alone, and every
// feature the format cannot hold named once in the program's output.
#include "CommandProcess.h"
#include "ConditionCalls.h"
#include "OfficeTesting.h"

#include "xlsx/CellRanges.h"
#include "xlsx/XlsxPackage.h"
#include "xls/CompoundFile.h"
#include "xls/CompoundFileWriter.h"
#include "xls/XlsStructure.h"
#include "core/CellName.h"
#include "xls/FormulaTokens.h"
#include "xls/XlsWorkbook.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using OfficeTesting::fixture;

class TestSheetFeatures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readersTakeTheFile_data();
    void readersTakeTheFile();
    void conditionsAsWritten_data();
    void conditionsAsWritten();
    void addInCallsInConditions();
    void namedOnce_data();
    void namedOnce();
    void formulasKeptWithResults();
    void tableFormulasKeptAsRanges_data();
    void tableFormulasKeptAsRanges();
    void tableNamesWrittenAsErrorsNamed();
    void builtInFormatsKeepTheirIds();
    void booleansStayConstants();
    void sheetsKeepTheirNames();
    void cellStylesNamedAsExcelNamesThem();
    void notesShownAsTheWorkbookShowsThem();
    void formatsBeyondTheLimitNamed();
    void cellTextRulesTakenOut();
    void filterCriteriaAsTheWorkbookHasThem_data();
    void filterCriteriaAsTheWorkbookHasThem();
    void validationsOnAllTheirAreas();
    void scenariosOfTheGridKept();
    void coloursBeyondThePaletteNamed();
    void paperSizeOnlyWhereSet();
    void selectionsKept();
    void keptLooksNotNamed();
    void looksGivenToTheirCellsAlone();
    void lockedSheetKeepsAPassword();
    void pivotOutputKeepsNumberFormats();
    void documentPropertiesBuiltIn();
    void cellsKeepTheirFonts_data();
    void cellsKeepTheirFonts();

private:
    QTemporaryDir m_folder, m_runtime;
    QString m_said;
    int m_exit = -1;
    QString source(const QString& name) const { return m_folder.filePath(name + QStringLiteral(".xlsx")); }
    QString target(const QString& name) const { return m_folder.filePath(name + QStringLiteral(".xls")); }
};

namespace {

const QStringList Fixtures{QStringLiteral("unkept-features"), QStringLiteral("conditional-kinds"),
                           QStringLiteral("pivot-table"), QStringLiteral("document-properties"),
                           QStringLiteral("east-asian-fonts"), QStringLiteral("cell-looks"),
                           QStringLiteral("font-names"), QStringLiteral("addin-conditions"),
                           QStringLiteral("formula-limits"), QStringLiteral("selections"),
                           QStringLiteral("table-references"), QStringLiteral("builtin-formats"),
                           QStringLiteral("boolean-constants"), QStringLiteral("sheet-names"),
                           QStringLiteral("filter-criteria"), QStringLiteral("validation-areas"),
                           QStringLiteral("scenarios"), QStringLiteral("checker-items"),
                           QStringLiteral("cell-styles"), QStringLiteral("notes-shown"),
                           QStringLiteral("many-formats")};

// The records of one sheet's own substream (embedded charts left out), by
// the sheet's number: type and data.
QList<QPair<quint16, QByteArray>> sheetRecords(const QString& xls, int sheet)
{
    QFile f(xls);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    CompoundFile container;
    if (!container.open(f.readAll()))
        return {};
    const QByteArray s = container.stream(QStringLiteral("Workbook")).value_or(QByteArray());
    QList<QPair<quint16, QByteArray>> out;
    int depth = 0, at = -2;
    for (qsizetype i = 0; i + 4 <= s.size();) {
        const quint16 type = u16At(s, i), length = u16At(s, i + 2);
        if (type == 0x0809 && depth++ == 0)
            ++at;
        else if (type == 0x000A)
            --depth;
        else if (depth == 1 && at == sheet)
            out.append({type, s.mid(i + 4, length)});
        i += 4 + length;
    }
    return out;
}

// Each conditional format of a sheet as "first cell: kinds of its
// conditions" (1 a comparison, 2 a formula).
QStringList conditionalFormats(const QString& xls, int sheet)
{
    QStringList out;
    for (const auto& [type, data] : sheetRecords(xls, sheet)) {
        if (type == 0x01B0 && data.size() >= 14)
            out << QStringLiteral("%1:").arg(CellName(u16At(data, 8), u16At(data, 4)));
        else if (type == 0x01B1 && !out.isEmpty() && !data.isEmpty())
            out.last() += QString::number(int(quint8(data.at(0))));
    }
    return out;
}

// The cells a formula of the written file refers to, in its tokens' order,
// as "$B2" ("!" before a cell of another sheet): read from its FORMULA
// record, or from the shared formula it points to. Empty when the cell
// holds no formula.
QStringList formulaReferences(const QString& xls, int sheet, int column, int row)
{
    const QList<QPair<quint16, QByteArray>> records = sheetRecords(xls, sheet);
    QByteArray tokens;
    int baseColumn = column, baseRow = row;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QByteArray& data = records.at(i).second;
        if (records.at(i).first != 0x0006 || data.size() < 22 || u16At(data, 0) != row || u16At(data, 2) != column)
            continue;
        tokens = data.mid(22, u16At(data, 20));
        if (tokens.size() == 5 && tokens.at(0) == 0x01) { // tExp: the shared formula of the cell it names
            baseRow = row, baseColumn = column;
            const int firstRow = u16At(tokens, 1), firstColumn = u16At(tokens, 3);
            tokens.clear();
            for (qsizetype j = 0; j < records.size(); ++j) {
                const QByteArray& s = records.at(j).second;
                if (records.at(j).first == 0x04BC && s.size() >= 10 && u16At(s, 0) == firstRow
                    && quint8(s.at(4)) == firstColumn)
                    tokens = s.mid(10, u16At(s, 8));
            }
        }
        break;
    }
    QStringList refs;
    auto cell = [&](quint16 rowField, quint16 columnField, bool offsets) {
        const bool rowRelative = columnField & 0x8000, columnRelative = columnField & 0x4000;
        int c = columnField & 0x3FFF, r = rowField;
        if (offsets && columnRelative)
            c = baseColumn + qint8(c & 0xFF);
        if (offsets && rowRelative)
            r = baseRow + qint16(rowField);
        return (columnRelative ? QString() : QStringLiteral("$")) + ColumnLetters(c) + (rowRelative ? QString() : QStringLiteral("$"))
            + QString::number(r + 1);
    };
    FormulaTokens::forEach(tokens, [&](const FormulaTokens::Token& t) {
        const qsizetype at = t.at + 1;
        switch (t.base) {
        case 0x24: refs << cell(u16At(tokens, at), u16At(tokens, at + 2), false); break; // tRef
        case 0x2C: refs << cell(u16At(tokens, at), u16At(tokens, at + 2), true); break;  // tRefN
        case 0x3A: refs << QLatin1Char('!') + cell(u16At(tokens, at + 2), u16At(tokens, at + 4), false); break;
        case 0x25: // tArea
        case 0x3B: { // tArea3d
            const qsizetype a = at + (t.base == 0x3B ? 2 : 0);
            refs << (t.base == 0x3B ? QStringLiteral("!") : QString()) + cell(u16At(tokens, a), u16At(tokens, a + 4), false)
                    + QLatin1Char(':') + cell(u16At(tokens, a + 2), u16At(tokens, a + 6), false);
            break;
        }
        default: break;
        }
    });
    return refs;
}

} // namespace

void TestSheetFeatures::initTestCase()
{
    QVERIFY(m_folder.isValid() && m_runtime.isValid());
    QStringList sources;
    for (const QString& name : Fixtures) {
        QVERIFY(QFile::copy(fixture(name + QStringLiteral(".xlsx")), source(name)));
        sources << source(name);
    }
    QProcess program;
    program.setProcessEnvironment(CommandProcess::environment(m_runtime.path()));
    program.start(CommandProcess::program(), QStringList{QStringLiteral("--convert"), QStringLiteral("--beside")} + sources);
    QVERIFY(program.waitForFinished(300000));
    m_said = QString::fromUtf8(program.readAllStandardError());
    m_exit = program.exitCode();
    QVERIFY2(m_exit == 1, qPrintable(m_said)); // converted, with losses said
}

void TestSheetFeatures::readersTakeTheFile_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : Fixtures)
        QTest::newRow(qPrintable(name)) << name;
}

// Our reader (which refuses a conditional format without its conditions)
// and xlrd, reading formats too, both take the file.
void TestSheetFeatures::readersTakeTheFile()
{
    QFETCH(QString, name);
    const XlsWorkbook book = XlsWorkbook::read(target(name));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QProcess xlrd;
    xlrd.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QStringLiteral("import sys, xlrd; xlrd.open_workbook(sys.argv[1], formatting_info=True)"),
                target(name)});
    QVERIFY(xlrd.waitForFinished(60000));
    QVERIFY2(xlrd.exitCode() == 0, xlrd.readAllStandardError().constData());
}

void TestSheetFeatures::conditionsAsWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QStringList>("formats");
    // Time periods as formulas; the data bar gone; a comparison kept as it
    // is; of two comparisons of one priority, the first.
    QTest::newRow("time periods") << "unkept-features" << 0 << QStringList{"C1:1", "A1:22", "D1:1"};
    // Rank, average, duplicates and text as formulas; three of four
    // comparisons; the colour scale, the icon set and the rank over two
    // ranges gone.
    QTest::newRow("other kinds") << "conditional-kinds" << 0
                                 << QStringList{"A1:2", "B1:2", "C1:2", "D1:2", "E1:111"};
}

void TestSheetFeatures::conditionsAsWritten()
{
    QFETCH(QString, name);
    QFETCH(int, sheet);
    QFETCH(QStringList, formats);
    QStringList written = conditionalFormats(target(name), sheet);
    written.sort();
    formats.sort();
    QCOMPARE(written, formats);
}

// Conditional formats that call add-in functions (the office compiles
// them after it has written the lists they point into): every call comes
// to the function the workbook calls, through the lists any reader reads,
// with an add-in already listed for a cell, one more, a second function
// in one rule, and on a sheet where the workbook is listed for a 3-D
// reference; none of them is taken out or named. A rule that refers to
// another sheet, which the export would write as one to its own sheet, is
// taken out and named, the only line of the workbook.
void TestSheetFeatures::addInCallsInConditions()
{
    QFile f(target(QStringLiteral("addin-conditions")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    CompoundFile container;
    QVERIFY(container.open(f.readAll()));
    const QByteArray stream = container.stream(QStringLiteral("Workbook")).value_or(QByteArray());
    const QList<XlsStructure::Fault> faults = XlsStructure::faults(stream);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.value(0).what));
    QCOMPARE(ConditionRuleCalls(stream, 0), (QStringList{"ISEVEN", "ISODD,EDATE"}));
    QCOMPARE(ConditionRuleCalls(stream, 1), QStringList{"ISEVEN"});
    const QStringList said = m_said.split(QLatin1Char('\n')).filter(QStringLiteral("addin-conditions.xlsx, "));
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.front().contains(QStringLiteral("sheet \"Banded\", D1: 1 conditional format rule(s) refer to cells "
                                                  "of another sheet")),
             qPrintable(said.front()));
}

void TestSheetFeatures::namedOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("words");
    QTest::newRow("data bar") << "unkept-features" << "sheet \"Dates\", B1: 1 data-bar rule(s)" << "cannot be kept";
    QTest::newRow("number format") << "unkept-features" << "sheet \"Dates\", C1: 1 conditional format rule(s) set a number format"
                                   << "rest of their formatting is kept";
    QTest::newRow("rule of a shared priority") << "unkept-features"
                                               << "sheet \"Dates\", D1: 1 conditional format rule(s) have the priority"
                                               << "cannot be kept";
    QTest::newRow("password") << "unkept-features" << "sheet \"Dates\": The sheet's protection password" << "stays protected";
    QTest::newRow("long header") << "unkept-features" << "sheet \"Layout\": The sheet's header is longer than the 255 characters"
                                 << "cut there";
    QTest::newRow("long first page's footer")
        << "unkept-features" << "sheet \"Layout\": The sheet's first page's footer is longer than the 255 characters"
        << "cut there";
    QTest::newRow("page layout") << "unkept-features" << "sheet \"Layout\": The sheet is shown in the page layout view"
                                 << "normal view";
    QTest::newRow("rich value") << "unkept-features" << "sheet \"Layout\", D1: 1 cell(s) hold a picture" << "cannot hold";
    QTest::newRow("sparklines") << "unkept-features" << "sheet \"Layout\", G1: 2 sparkline(s)" << "cannot be kept";
    QTest::newRow("long list") << "unkept-features" << "sheet \"Layout\", F1: 1 data validation list(s)" << "cut there";
    QTest::newRow("gradient") << "unkept-features" << "sheet \"Layout\", E1: 1 cell(s) are filled with a gradient"
                              << "one colour";
    QTest::newRow("accounting underline") << "unkept-features"
                                          << "sheet \"Layout\", B3: 2 cell(s) are underlined as accounting"
                                          << "plain underline";
    QTest::newRow("colour scale") << "conditional-kinds" << "sheet \"Rules\", F1: 1 colour-scale rule(s)" << "cannot be kept";
    QTest::newRow("icon set") << "conditional-kinds" << "sheet \"Rules\", G1: 1 icon-set rule(s)" << "cannot be kept";
    QTest::newRow("rank over two ranges") << "conditional-kinds" << "sheet \"Rules\", H1: 1 top or bottom rule(s)"
                                          << "several ranges";
    QTest::newRow("past three") << "conditional-kinds" << "sheet \"Rules\", E1: 1 conditional format rule(s) beyond the three"
                                << "cannot be kept";
    // What an older Excel does otherwise with the formulas kept, each kind
    // once, with the first cell and how the file holds them.
    QTest::newRow("newer functions") << "formula-limits"
                                     << "sheet \"Limits\", B1: 2 formula(s) use functions Excel 97-2003 does not have "
                                        "(first: IFERROR)"
                                     << "shows #NAME? when it calculates them";
    QTest::newRow("arguments") << "formula-limits" << "sheet \"Limits\", B3: 1 formula(s) give a function more than 30"
                               << "LibreOffice could not write 1 of them (first: B3): their results from the workbook "
                                  "were kept as values";
    QTest::newRow("nesting") << "formula-limits" << "sheet \"Limits\", B4: 1 formula(s) nest functions more than 7"
                             << "the .xls file keeps them";
    QTest::newRow("length") << "formula-limits" << "sheet \"Limits\", B5: 1 formula(s) are longer than Excel 97-2003"
                            << "the .xls file keeps them";
    QTest::newRow("beyond the grid") << "formula-limits" << "sheet \"Limits\", B6: 1 formula(s) refer to cells beyond"
                                     << "with an error in their place";
    QTest::newRow("written as an error") << "formula-limits"
                                         << "sheet \"Limits\", B7: 2 formula(s) LibreOffice could not write"
                                         << "(first: =SUM(1:1)); LibreOffice could not write 1 of them (first: B10): "
                                            "their results from the workbook were kept as values";
    // Autofilter criteria an AUTOFILTER record cannot hold.
    const QString filtered = QStringLiteral("The sheet's autofilter (A1:C7) filters 1 column(s) by a criterion the .xls "
                                            "format cannot hold (%1)");
    for (const auto& [sheet, what] : {std::pair{"Three", "more than two values"},
                                      std::pair{"Dates", "dates grouped by year, month or day"},
                                      std::pair{"Colour", "a cell or font colour"},
                                      std::pair{"Average", "above or below the average"},
                                      std::pair{"Icon", "a conditional format's icon"},
                                      std::pair{"TableThree", "more than two values"}})
        QTest::newRow(qPrintable(QStringLiteral("filter of %1 by %2").arg(QLatin1String(sheet), QLatin1String(what))))
            << "filter-criteria" << QStringLiteral("sheet \"%1\", A1: ").arg(QLatin1String(sheet)) + filtered.arg(QLatin1String(what))
            << "the rows it hides stay hidden";
    QTest::newRow("validation of too many areas")
        << "validation-areas"
        << "sheet \"Too many\", A1: 1 data validation rule(s) apply to more than the 8,192 areas"
        << "they are not kept, and their cells take any value";
    // A scenario of a cell past the grid (the export wrote it as one of
    // A4464), named on its own sheet: not on the office's scenario sheet.
    QTest::newRow("scenario beyond the grid")
        << "scenarios"
        << "sheet \"Far\", A70000: 1 scenario(s) change cells beyond row 65,536 or column IV"
        << "(first: \"Deep\"); they are not kept";
    // An active cell past the grid, which the .xls holds at its edge.
    QTest::newRow("active cell beyond the grid")
        << "selections" << "sheet \"Far\": window settings that could not be kept in the .xls: the active cell XFD70000"
        << "beyond the .xls grid";
    QTest::newRow("rows cut, on the sheet") << "scenarios" << "sheet \"Far\", A65537: 70000 rows" << "were cut";
    // Items of Excel's compatibility check the .xls cannot hold, a sheet
    // each; a sort by three keys ("Three keys") and an indent of 15 are
    // kept, and not named (the count of the workbook's lines says so).
    // (A range whose first rule stops if true is kept as it is.)
    QTest::newRow("stop if true cleared")
        << "checker-items" << "sheet \"Rules\", A1: 1 conditional format rule(s) have \"Stop If True\" cleared"
        << "the .xls format stops at the first rule that is true";
    QTest::newRow("indent past 15") << "checker-items" << "sheet \"Indent\", A1: 1 cell(s) are indented more than the 15 levels"
                                    << "they are indented 15";
    QTest::newRow("custom view") << "checker-items" << "sheet \"Views\": 1 custom view(s)" << "not kept";
    QTest::newRow("sort by four keys") << "checker-items" << "sheet \"Sorted\", A1: The sheet's sort settings"
                                       << "the rows keep their order";
    QTest::newRow("threaded comment without its note") << "checker-items" << "sheet \"Talk\": 1 threaded comment(s)"
                                                       << "the workbook holds no notes for them";
    QTest::newRow("waterfall chart") << "checker-items" << "sheet \"Charts\": 1 chart(s) of a kind Excel 97-2003 has not"
                                     << "cannot be kept";
    QTest::newRow("slicer") << "checker-items" << "sheet \"Slicers\": 1 slicer(s)" << "cannot be kept";
    // A shared string's reading and an inline one's; the plain shared string
    // beside them is not counted.
    // A "contains" rule of a cell's text goes (the office would search for
    // "$B$1"); one of a text of its own stays.
    QTest::newRow("text rule of a cell's text") << "checker-items"
                                                << "sheet \"Text rules\", A1: 1 conditional format rule(s) compare "
                                                   "with the text of a cell"
                                                << "they were taken out";
    // A chart of 258 series: past the 255 an .xls chart holds, one of them
    // named by a typed text (the one named by a cell is kept).
    QTest::newRow("chart of too many series") << "checker-items"
                                              << "sheet \"Drawing\": 1 chart(s) have more than the 255 data series"
                                              << "the series past them are left out";
    QTest::newRow("typed series name") << "checker-items"
                                       << "sheet \"Drawing\": 1 chart series name(s) are typed in"
                                       << "LibreOffice writes them as #N/A";
    // Two cells of Hijri dates; the Gregorian one above them is not counted.
    QTest::newRow("Hijri dates") << "checker-items"
                                 << "sheet \"Calendar\", A2: 2 cell(s) show dates in a calendar other than the Gregorian"
                                 << "they show as Gregorian dates";
    QTest::newRow("phonetic readings") << "checker-items"
                                       << "sheet \"Phonetic\", A1: 2 cell(s) hold text with a phonetic reading"
                                       << "the texts are kept without it";
    QTest::newRow("glow") << "checker-items" << "sheet \"Drawing\": 1 shape(s) have glow, soft edges or a bevel"
                          << "drawn without them";
    QTest::newRow("text in columns") << "checker-items" << "sheet \"Drawing\": 1 text box(es) set their text in columns"
                                     << "in one column";
    QTest::newRow("long chart title") << "checker-items"
                                      << "sheet \"Drawing\": 1 chart title(s) or data label(s) are longer than the 255"
                                      << "cut there or left out";
}

// Each is said once, in one line; nothing kept is said.
void TestSheetFeatures::namedOnce()
{
    QFETCH(QString, name);
    QFETCH(QString, where);
    QFETCH(QString, words);
    const QString head = source(name) + QStringLiteral(", ") + where;
    QStringList lines;
    for (const QString& line : m_said.split(QLatin1Char('\n')))
        if (line.contains(head))
            lines << line;
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(words), qPrintable(lines.first()));
    int total = 0;
    for (const QString& line : m_said.split(QLatin1Char('\n')))
        total += line.contains(source(name) + QStringLiteral(", sheet "));
    // (unkept-features and conditional-kinds have ranges of several rules
    // with "Stop If True" cleared, named as well.)
    const QHash<QString, int> sheetLines{{QStringLiteral("unkept-features"), 13},
                                         {QStringLiteral("conditional-kinds"), 5},
                                         {QStringLiteral("formula-limits"), 6},
                                         {QStringLiteral("filter-criteria"), 8}, // 2 tables' lines
                                         {QStringLiteral("validation-areas"), 1},
                                         {QStringLiteral("scenarios"), 2},
                                         {QStringLiteral("checker-items"), 15},
                                         {QStringLiteral("selections"), 1}};
    QCOMPARE(total, sheetLines.value(name, 4));
}

// Every formula of the workbook is a formula in the .xls, with the
// workbook's result: a text in a cell formatted as Text, an array's text,
// newer functions and those past Excel 97-2003's limits; one the export
// wrote as an error constant alone is the workbook's value instead, and
// one it wrote with #REF! holds the workbook's result.
void TestSheetFeatures::formulasKeptWithResults()
{
    const XlsWorkbook book = XlsWorkbook::read(target(QStringLiteral("formula-limits")));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const QList<QVariant> expected{QStringLiteral("z"), 1.0, 31.0, 1.0, 351.0, 6.0, 1.0, QStringLiteral("1x"),
                                   QStringLiteral("yes")};
    for (int row = 0; row < expected.size(); ++row) {
        const XlsCell* cell = book.sheets.at(0).cell(1, row);
        // The export writes B3 (31 arguments) as an error constant: it is its value instead.
        QVERIFY2(cell && cell->formula == (row != 2), qPrintable(QStringLiteral("row %1").arg(row + 1)));
        if (expected.at(row).typeId() == QMetaType::QString)
            QCOMPARE(cell->text, expected.at(row).toString());
        else
            QCOMPARE(cell->number, expected.at(row).toDouble());
    }
    // B10's #REF!*#REF!, which the export writes as #N/A, is its error.
    const XlsCell* refs = book.sheets.at(0).cell(1, 9);
    QVERIFY(refs && !refs->formula);
    QCOMPARE(int(refs->kind), int(XlsCell::Kind::Error));
    QCOMPARE(refs->number, 23.0); // #REF!
    const XlsCell* plain = book.sheets.at(1).cell(0, 0);
    QVERIFY(plain && plain->formula);
    QCOMPARE(plain->number, 2.0);
}

// Formulas that name a table are written with the ranges they stand for,
// "#This Row" with its row relative, each holding the workbook's result;
// none becomes a value, and none is named.
void TestSheetFeatures::tableFormulasKeptAsRanges_data()
{
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<double>("result");
    QTest::addColumn<QStringList>("references");
    auto row = [](const char* name, int sheet, const char* cell, double result, const QStringList& refs) {
        QTest::newRow(name) << sheet << QString::fromLatin1(cell) << result << refs;
    };
    row("this row, first", 1, "D2", 20, {"$B2", "$C2"});
    row("this row, last", 1, "D5", 200, {"$B5", "$C5"});
    row("a column in the totals", 1, "B6", 100, {"$B$2:$B$5"});
    row("an escaped column's name", 1, "D6", 400, {"$D$2:$D$5"});
    row("a column", 1, "F2", 100, {"$B$2:$B$5"});
    row("the whole table", 1, "F3", 23, {"$A$1:$D$6"});
    row("a total", 1, "F4", 200, {"$B$6"});
    row("data and totals", 1, "F5", 14, {"$C$2:$C$6"});
    row("all the data", 1, "F6", 4, {"$A$2:$D$5"});
    row("from another sheet", 0, "A1", 114, {"!$B$2:$C$5"});
}

void TestSheetFeatures::tableFormulasKeptAsRanges()
{
    QFETCH(int, sheet);
    QFETCH(QString, cell);
    QFETCH(double, result);
    QFETCH(QStringList, references);
    const QString xls = target(QStringLiteral("table-references"));
    int column = 0, row = 0;
    QVERIFY(ParseCellReference(cell, column, row));
    const XlsWorkbook book = XlsWorkbook::read(xls);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const XlsCell* written = book.sheets.at(sheet).cell(column, row);
    QVERIFY(written && written->formula);
    QCOMPARE(written->number, result);
    QCOMPARE(formulaReferences(xls, sheet, column, row), references);
    const QStringList lines = m_said.split(QLatin1Char('\n')).filter(QStringLiteral("table-references"));
    QVERIFY2(lines.filter(QStringLiteral("formula")).filter(QRegularExpression(QStringLiteral("^(?!.*defined name)"))).isEmpty(),
             qPrintable(lines.join(QLatin1Char('\n'))));
}

// A defined name whose formula refers to a table's parts, which the export
// writes as #N/A, is named so; one of plain references is kept, and not
// named.
void TestSheetFeatures::tableNamesWrittenAsErrorsNamed()
{
    const XlsWorkbook book = XlsWorkbook::read(target(QStringLiteral("table-references")));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QMap<QString, int> errors;
    for (const XlsName& name : book.names)
        if (name.builtIn == XlsName::NotBuiltIn)
            errors.insert(name.name, name.error);
    QCOMPARE(errors.value(QStringLiteral("Plain"), -2), -1);
    const QStringList lines = m_said.split(QLatin1Char('\n')).filter(QStringLiteral("defined name"));
    if (errors.value(QStringLiteral("SalesTotal"), -2) == 0x2A) {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith(source(QStringLiteral("table-references"))
                                        + QStringLiteral(": 1 defined name(s) refer to a table, and LibreOffice "
                                                         "writes them as errors (first: \"SalesTotal\", "
                                                         "=SUM(Sales[Amount]), written as #N/A): the formulas that "
                                                         "use them show the error wherever the .xls file is "
                                                         "calculated again.")),
                 qPrintable(lines.first()));
    } else {
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n')))); // kept: nothing said
    }
}

// Cells in a built-in number format that Excel shows in the user's own way
// keep its id, where the export writes a code of its own (the short date
// as "m/d/yyyy"): the workbook's own "m/d/yyyy" stays that code, and a
// cell with a fill as well keeps both.
void TestSheetFeatures::builtInFormatsKeepTheirIds()
{
    const XlsWorkbook book = XlsWorkbook::read(target(QStringLiteral("builtin-formats")));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const XlsSheet& sheet = book.sheets.at(0);
    auto formatOf = [&](int column, int row) {
        const XlsCell* cell = sheet.cell(column, row);
        return cell ? book.formatIndex(cell->xf) : -2;
    };
    const QList<std::pair<QString, int>> expected{{"A1", 14}, {"A2", 22}, {"A3", 7}, {"A4", 44},
                                                  {"A6", 14}, {"A7", 14}, {"B1", 14}};
    for (const auto& [name, id] : expected) {
        int column = 0, row = 0;
        QVERIFY(ParseCellReference(name, column, row));
        QVERIFY2(formatOf(column, row) == id, qPrintable(QStringLiteral("%1: %2").arg(name).arg(formatOf(column, row))));
    }
    const XlsCell* custom = sheet.cell(0, 4);
    QVERIFY(custom && book.formatIndex(custom->xf) >= 164);
    QCOMPARE(book.formatCode(custom->xf), QStringLiteral("m/d/yyyy"));
    QVERIFY(book.isDate(*sheet.cell(0, 0)) && book.isDate(*sheet.cell(1, 0)));
    const QStringList lines = m_said.split(QLatin1Char('\n')).filter(QStringLiteral("builtin-formats.xlsx,"));
    QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
}

// Booleans and errors of the workbook are BOOLERR constants, as Excel
// writes them, where the office's export writes each as a formula (TRUE,
// FALSE, #DIV/0!); a formula of the workbook that gives a boolean stays a
// formula.
void TestSheetFeatures::booleansStayConstants()
{
    const XlsWorkbook book = XlsWorkbook::read(target(QStringLiteral("boolean-constants")));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const XlsSheet& sheet = book.sheets.at(0);
    // A5 is the error #DIV/0! (7), a constant; A6:A8 are FALSE, which the
    // export writes as one formula they share.
    const struct {
        int row;
        bool formula;
        double value;
        XlsCell::Kind kind = XlsCell::Kind::Boolean;
    } expected[] = {{0, false, 1}, {1, false, 0}, {2, true, 1}, {3, true, 0},
                    {4, false, 7, XlsCell::Kind::Error}, {5, false, 0}, {6, false, 0}, {7, false, 0}};
    for (const auto& e : expected) {
        const XlsCell* cell = sheet.cell(0, e.row);
        QVERIFY2(cell && cell->kind == e.kind, qPrintable(QString::number(e.row)));
        QCOMPARE(cell->formula, e.formula);
        QCOMPARE(cell->number, e.value);
    }
    // A2 keeps its format: bold.
    QVERIFY(sheet.cell(0, 1)->xf != sheet.cell(0, 0)->xf);
    const QStringList lines = m_said.split(QLatin1Char('\n')).filter(QStringLiteral("boolean-constants.xlsx,"));
    QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
}

// A sheet the office loads under another name ("sheet1" as "sheet1 -1")
// has the workbook's name in the .xls, and formulas still read it.
void TestSheetFeatures::sheetsKeepTheirNames()
{
    const XlsWorkbook book = XlsWorkbook::read(target(QStringLiteral("sheet-names")));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.sheets.size(), 2);
    QCOMPARE(book.sheets.at(0).name, QStringLiteral("sheet1"));
    QCOMPARE(book.sheets.at(1).name, QStringLiteral("Totals"));
    const XlsCell* total = book.sheets.at(1).cell(0, 0);
    QVERIFY(total && total->formula);
    QCOMPARE(total->number, 42.0);
    QCOMPARE(formulaReferences(target(QStringLiteral("sheet-names")), 1, 0, 0), QStringList{QStringLiteral("!A1")});
}

// The cell styles Excel 2007 builds in are user styles of the .xls named
// as Excel names them ("Good", not the office's "Excel Built-in Good");
// those of Excel 97 keep their ids; the workbook's own keep their names.
// Nothing of them is named lost.
void TestSheetFeatures::cellStylesNamedAsExcelNamesThem()
{
    QStringList user;
    QList<int> builtIn;
    for (const auto& [type, data] : sheetRecords(target(QStringLiteral("cell-styles")), -1)) {
        if (type != 0x0293 || data.size() < 4)
            continue;
        if (u16At(data, 0) & 0x8000) {
            builtIn << quint8(data.at(2));
            continue;
        }
        const int count = u16At(data, 2);
        const bool wide = data.at(4) & 1;
        user << (wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData() + 5), count)
                      : QString::fromLatin1(data.mid(5, count)));
    }
    user.sort();
    QCOMPARE(user, (QStringList{"20% - Accent1", "Bad", "Good", "Heading 1", "Mine", "Neutral", "Note"}));
    QVERIFY(builtIn.contains(0) && builtIn.contains(3)); // Normal, Comma
    QVERIFY2(m_said.contains(QRegularExpression(QStringLiteral("converted: \\S*/cell-styles.xlsx"))), qPrintable(m_said));
    QVERIFY2(!m_said.contains(QLatin1String("cell-styles.xlsx,")), qPrintable(m_said));
}

// A note the workbook always shows is shown in the .xls (its NOTE record's
// fShow), one it hides stays hidden, whether a note says so or the sheet
// shows all of its notes; each keeps its author (a note without one has
// a blank, as the export writes it).
void TestSheetFeatures::notesShownAsTheWorkbookShowsThem()
{
    QStringList notes;
    for (int sheet = 0; sheet < 2; ++sheet)
        for (const auto& [type, data] : sheetRecords(target(QStringLiteral("notes-shown")), sheet)) {
            if (type != 0x001C || data.size() < 11)
                continue;
            const int authorLength = u16At(data, 8);
            notes << QStringLiteral("%1!%2 %3 %4")
                         .arg(sheet)
                         .arg(CellName(u16At(data, 2), u16At(data, 0)))
                         .arg((u16At(data, 4) & 0x0002) ? "shown" : "hidden")
                         .arg(QString::fromLatin1(data.mid(11, authorLength)).trimmed());
        }
    QCOMPARE(notes, (QStringList{"0!A1 shown Ann", "0!A3 hidden Bob", "1!B2 shown "})); // no author: a blank
}

// A workbook of more cell formats than the 4,050 an .xls file holds: the
// file is full, the cells of the last formats have the default one, and
// that is named once for the workbook; so are its 520 fonts.
void TestSheetFeatures::formatsBeyondTheLimitNamed()
{
    const XlsWorkbook book = XlsWorkbook::read(target(QStringLiteral("many-formats")));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.xfCount(), 4050);
    const XlsCell* last = book.sheets.at(0).cell(0, 4099);
    QVERIFY(last);
    QCOMPARE(last->xf, quint16(15)); // the default cell format
    const QStringList lines = m_said.split(QLatin1Char('\n')).filter(QStringLiteral("many-formats.xlsx"));
    QCOMPARE(lines.filter(QStringLiteral("more than the 4,050")).size(), 1);
    QVERIFY2(lines.filter(QStringLiteral("many-formats.xlsx: The workbook has 4101 cell formats")).size() == 1,
             qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines.filter(QStringLiteral(", sheet ")).size(), 0);
    // And more fonts than Excel 97-2003 keeps in a workbook, all written.
    QVERIFY(book.fontCount() > 512);
    QVERIFY2(lines.filter(QStringLiteral("many-formats.xlsx: The .xls file holds %1 fonts, more than the 512")
                              .arg(book.fontCount()))
                     .size() == 1,
             qPrintable(lines.join(QLatin1Char('\n'))));
}

// A "contains" rule of a cell's text is taken out (the office would look
// for the text "$B$1"); one of a text of its own is a formula rule of the
// .xls that looks for that text.
void TestSheetFeatures::cellTextRulesTakenOut()
{
    const QString xls = target(QStringLiteral("checker-items"));
    const XlsWorkbook book = XlsWorkbook::read(xls);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    int sheet = -1;
    for (int i = 0; i < book.sheets.size(); ++i)
        if (book.sheets.at(i).name == QLatin1String("Text rules"))
            sheet = i;
    QVERIFY(sheet >= 0);
    QCOMPARE(conditionalFormats(xls, sheet), QStringList{QStringLiteral("B1:2")});
    QByteArray tokens;
    for (const auto& [type, data] : sheetRecords(xls, sheet))
        if (type == 0x01B1)
            tokens = data;
    QVERIFY(tokens.contains(QByteArray("\x17\x02\x00xy", 5))); // the text "xy" in its formula
}

// A sheet whose workbook sets no page setup gets no paper size and no
// printer settings, as Excel writes it (the printer's own are used, not
// the office's locale's A4); one that sets a paper size keeps it, and its
// orientation.
void TestSheetFeatures::filterCriteriaAsTheWorkbookHasThem_data()
{
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QStringList>("criteria"); // "column:either|both:condition;condition" or "column:top N"
    QTest::addColumn<QList<int>>("hidden");    // rows, 1-based
    QTest::newRow("three values: none") << 0 << QStringList() << QList<int>{5, 6, 7};
    QTest::newRow("two values: either") << 1 << QStringList{"0:either:= \"a\";= \"b\""} << QList<int>{4, 5, 6, 7};
    QTest::newRow("dates grouped: none") << 2 << QStringList() << QList<int>{3, 4, 5, 6, 7};
    QTest::newRow("colour: none") << 3 << QStringList() << QList<int>{3, 4, 5, 6, 7};
    QTest::newRow("above average: none") << 4 << QStringList() << QList<int>{2, 3, 4};
    QTest::newRow("icon: none") << 5 << QStringList() << QList<int>{2, 3, 4, 5};
    QTest::newRow("two comparisons, both, of numbers") << 6 << QStringList{"1:both:> 2;< 5"} << QList<int>{2, 3, 6, 7};
    QTest::newRow("top two") << 7 << QStringList{"1:top 2"} << QList<int>{2, 3, 4, 5};
    // A table's filter, written as the sheet's autofilter.
    QTest::newRow("table, two values: either") << 8 << QStringList{"0:either:= \"a\";= \"b\""} << QList<int>{4, 5, 6, 7};
    QTest::newRow("table, three values: none") << 9 << QStringList() << QList<int>{5, 6, 7};
}

// Each filtered column's AUTOFILTER record says what the workbook's
// criterion says, or there is none for it (never another criterion, as the
// export wrote: "= a" for three values, the text "= 2020-03-05" for a day);
// the rows the filter hides stay hidden either way.
void TestSheetFeatures::filterCriteriaAsTheWorkbookHasThem()
{
    QFETCH(int, sheet);
    QFETCH(QStringList, criteria);
    QFETCH(QList<int>, hidden);
    QStringList found;
    QList<int> rows;
    for (const auto& [type, data] : sheetRecords(target(QStringLiteral("filter-criteria")), sheet)) {
        if (type == 0x0208 && data.size() >= 16 && (qFromLittleEndian<quint32>(data.constData() + 12) & 0x20))
            rows << qFromLittleEndian<quint16>(data.constData()) + 1;
        if (type != 0x009E || data.size() < 24)
            continue;
        const quint16 flags = qFromLittleEndian<quint16>(data.constData() + 2);
        QString line = QString::number(qFromLittleEndian<quint16>(data.constData())) + QLatin1Char(':');
        if (flags & 0x10) {
            found << line + QStringLiteral("top %1").arg(flags >> 7);
            continue;
        }
        line += flags & 1 ? QStringLiteral("either:") : QStringLiteral("both:");
        static const char* const ops[] = {"?", "<", "=", "<=", ">", "<>", ">="};
        QStringList conditions;
        qsizetype text = 24;
        for (int i = 0; i < 2; ++i) {
            const char* at = data.constData() + 4 + 10 * i;
            const QString op = QLatin1String(ops[qMin(6, int(quint8(at[1])))]);
            if (at[0] == 0x04) {
                conditions << op + QLatin1Char(' ') + QString::number(qFromLittleEndian<double>(at + 2));
            } else if (at[0] == 0x06) {
                const int length = quint8(at[6]);
                conditions << op + QStringLiteral(" \"%1\"").arg(QString::fromLatin1(data.mid(text + 1, length)));
                text += 1 + length;
            }
        }
        found << line + conditions.join(QLatin1Char(';'));
    }
    QCOMPARE(found, criteria);
    QCOMPARE(rows, hidden);
}

// A validation rule of 2,500 areas (the export writes 501 of them) holds
// all of them, in as many DV records as they take, and the DVAL record
// counts them; a rule of 8,200 is not written at all (where the export
// wrote it on 501 cells), and the rule of a few areas beside it stays.
void TestSheetFeatures::validationsOnAllTheirAreas()
{
    struct Found {
        qint64 counted = -1;
        int records = 0;
        QMap<int, int> cells; // by the first column of the record's first area
    };
    auto validationsOf = [&](int sheet) {
        Found found;
        for (const auto& [type, data] : sheetRecords(target(QStringLiteral("validation-areas")), sheet)) {
            if (type == 0x01B2 && data.size() >= 18)
                found.counted = qFromLittleEndian<quint32>(data.constData() + 14);
            if (type != 0x01BE)
                continue;
            ++found.records;
            qsizetype at = 4;
            for (int i = 0; i < 4; ++i)
                at += 3 + qsizetype(qFromLittleEndian<quint16>(data.constData() + at)) * ((data.at(at + 2) & 1) ? 2 : 1);
            for (int i = 0; i < 2; ++i)
                at += 4 + qFromLittleEndian<quint16>(data.constData() + at);
            const int areas = qFromLittleEndian<quint16>(data.constData() + at);
            const int column = qFromLittleEndian<quint16>(data.constData() + at + 6);
            for (int i = 0; i < areas; ++i) {
                const char* r = data.constData() + at + 2 + 8 * i;
                found.cells[column] += (qFromLittleEndian<quint16>(r + 2) - qFromLittleEndian<quint16>(r) + 1)
                    * (qFromLittleEndian<quint16>(r + 6) - qFromLittleEndian<quint16>(r + 4) + 1);
            }
        }
        return found;
    };
    const Found many = validationsOf(0), tooMany = validationsOf(1);
    QCOMPARE(many.cells.value(0), 2500);
    QCOMPARE(many.cells.value(2), 6);
    QVERIFY2(many.records >= 4, qPrintable(QString::number(many.records))); // 2,500 areas take three records
    QCOMPARE(many.counted, qint64(many.records));
    QCOMPARE(tooMany.cells.value(0), 0);
    QCOMPARE(tooMany.cells.value(2), 6);
    QCOMPARE(tooMany.counted, qint64(tooMany.records));
}

// The scenarios of cells within the grid stay, counted by their manager;
// the one of a cell past it goes with its manager, never to change another
// cell.
void TestSheetFeatures::scenariosOfTheGridKept()
{
    auto scenariosOf = [&](int sheet) {
        QStringList found;
        for (const auto& [type, data] : sheetRecords(target(QStringLiteral("scenarios")), sheet)) {
            if (type == 0x00AE && data.size() >= 6)
                found << QStringLiteral("manager of %1").arg(qFromLittleEndian<quint16>(data.constData()));
            if (type == 0x00AF && data.size() >= 8)
                found << QString::fromLatin1(data.mid(8, quint8(data.at(4))));
        }
        return found;
    };
    QCOMPARE(scenariosOf(0), (QStringList{"manager of 2", "Best", "Worst"}));
    QCOMPARE(scenariosOf(1), QStringList());
}

// Sixty fill colours of a workbook's cells, more than the palette's 56:
// those the written palette does not hold (read back from the file) are
// named once, for the workbook; no workbook of fewer colours is named.
void TestSheetFeatures::coloursBeyondThePaletteNamed()
{
    QStringList lines;
    for (const QString& line : m_said.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("colours of the workbook's cells")))
            lines << line;
    QCOMPARE(lines.size(), 1);
    const QRegularExpression said(QRegularExpression::escape(source(QStringLiteral("checker-items")))
                                  + QStringLiteral(": (\\d+) of the 60 colours of the workbook's cells are not among the 56"));
    const QRegularExpressionMatch found = said.match(lines.first());
    QVERIFY2(found.hasMatch(), qPrintable(lines.first()));
    QVERIFY(found.captured(1).toInt() >= 4); // at least the four past 56
}

void TestSheetFeatures::paperSizeOnlyWhereSet()
{
    struct Setup {
        int paper = -1;
        quint16 flags = 0;
    };
    auto setupOf = [&](const QString& name, int sheet) {
        Setup s;
        for (const auto& [type, data] : sheetRecords(target(name), sheet))
            if (type == 0x00A1 && data.size() >= 34) {
                s.paper = qFromLittleEndian<quint16>(data.constData());
                s.flags = qFromLittleEndian<quint16>(data.constData() + 10);
            }
        return s;
    };
    const Setup none = setupOf(QStringLiteral("formula-limits"), 0), legal = setupOf(QStringLiteral("formula-limits"), 1);
    QCOMPARE(none.paper, 0);
    QVERIFY(none.flags & 0x0004); // no printer settings
    QCOMPARE(legal.paper, 5);
    QVERIFY(!(legal.flags & 0x0004));
    QVERIFY(!(legal.flags & 0x0002)); // landscape
    // A4 small (10), which the export writes as A4 (9), is A4 small; a
    // paper size of 0 is the printer's own.
    QCOMPARE(setupOf(QStringLiteral("selections"), 0).paper, 10);
    QCOMPARE(setupOf(QStringLiteral("selections"), 1).paper, 0);
}

// Each sheet's active cell and selected ranges as the workbook has them,
// one record per pane the view lists (the active pane's below and right of
// frozen panes): not A1, where the export puts every sheet's. A sheet
// without any keeps the export's A1.
void TestSheetFeatures::selectionsKept()
{
    auto selectionsOf = [&](int sheet) {
        QStringList found; // "pane:active cell:ranges"
        for (const auto& [type, data] : sheetRecords(target(QStringLiteral("selections")), sheet)) {
            if (type != 0x001D || data.size() < 9)
                continue;
            const auto u16 = [&](int at) { return int(qFromLittleEndian<quint16>(data.constData() + at)); };
            QStringList ranges;
            for (int i = 0, at = 9; i < u16(7) && at + 6 <= data.size(); ++i, at += 6)
                ranges << CellName(quint8(data.at(at + 4)), u16(at)) + QLatin1Char(':')
                        + CellName(quint8(data.at(at + 5)), u16(at + 2));
            found << QStringLiteral("%1:%2:%3").arg(int(quint8(data.at(0)))).arg(CellName(u16(3), u16(1)), ranges.join(QLatin1Char(' ')));
        }
        return found;
    };
    QCOMPARE(selectionsOf(0), QStringList{"3:C3:C3:D5"});
    QCOMPARE(selectionsOf(1), (QStringList{"1:B1:B1:B1", "2:A2:A2:A2", "0:E6:E6:E6"}));
    QCOMPARE(selectionsOf(2), QStringList{"3:A1:A1:A1"});
}

// Cells given a pattern or centre across the selection after the store
// show in formats of their own; the cells that shared the office's format
// with them keep its look: A4's solid fill is the colour the office blended
// A1's pattern into, and the office wrote both in one format.
void TestSheetFeatures::looksGivenToTheirCellsAlone()
{
    QList<QByteArray> xfs;
    for (const auto& [type, data] : sheetRecords(target(QStringLiteral("cell-looks")), -1))
        if (type == 0x00E0 && data.size() >= 20)
            xfs << data;
    auto formatAt = [&](int sheet, int column, int row) -> QByteArray {
        for (const auto& [type, data] : sheetRecords(target(QStringLiteral("cell-looks")), sheet))
            if ((type == 0x0203 || type == 0x027E || type == 0x00FD || type == 0x0201) && u16At(data, 0) == row
                && u16At(data, 2) == column)
                return xfs.value(u16At(data, 4));
            else if (type == 0x00BE && u16At(data, 0) == row && column >= u16At(data, 2)
                     && column < u16At(data, 2) + (data.size() - 6) / 2)
                return xfs.value(u16At(data, 4 + 2 * (column - u16At(data, 2))));
        return {};
    };
    auto pattern = [](const QByteArray& xf) { return xf.isEmpty() ? -1 : int(quint8(xf.at(17)) >> 2); };
    auto alignment = [](const QByteArray& xf) { return xf.isEmpty() ? -1 : xf.at(6) & 0x07; };
    QCOMPARE(pattern(formatAt(0, 0, 0)), 9);  // A1: darkGrid
    QCOMPARE(pattern(formatAt(0, 1, 0)), 9);  // B1, blank
    QCOMPARE(pattern(formatAt(0, 0, 3)), 1);  // A4: solid, as written
    QCOMPARE(pattern(formatAt(0, 0, 1)), 14); // A2: lightUp
    QCOMPARE(pattern(formatAt(0, 2, 0)), 9);  // C1: darkGrid, centred across
    QCOMPARE(alignment(formatAt(0, 2, 0)), 6);
    for (int column : {0, 1, 2})
        QCOMPARE(alignment(formatAt(1, column, 0)), 6); // A1:C1 of "Across"
    QCOMPARE(alignment(formatAt(1, 0, 2)), 2);         // A3: centred in itself
    QCOMPARE(alignment(formatAt(1, 3, 4)), 6);         // D5, a value
}

// The cells centred across the selection are given it in the .xls after
// the store (XlsCellFormats): nothing of them is said.
void TestSheetFeatures::keptLooksNotNamed()
{
    for (const QString& line : m_said.split(QLatin1Char('\n')))
        QVERIFY2(!line.contains(source(QStringLiteral("unkept-features"))) || !line.contains(QLatin1String("centre across")),
                 qPrintable(line));
    QVERIFY(m_said.contains(source(QStringLiteral("unkept-features"))));
}

// The sheet whose password the workbook holds only as a SHA-512 hash is
// still protected, and its password hash is no longer empty; the other
// sheet is not protected.
void TestSheetFeatures::lockedSheetKeepsAPassword()
{
    auto protection = [&](int sheet) {
        int isProtected = -1, hash = -1;
        for (const auto& [type, data] : sheetRecords(target(QStringLiteral("unkept-features")), sheet)) {
            if (type == 0x0012 && data.size() == 2)
                isProtected = u16At(data, 0);
            if (type == 0x0013 && data.size() == 2)
                hash = u16At(data, 0);
        }
        return qMakePair(isProtected, hash);
    };
    const auto locked = protection(0);
    QCOMPARE(locked.first, 1);
    QVERIFY(locked.second > 0);
    QVERIFY(protection(1).first <= 0);
}

// A pivot table the office lays out otherwise is kept as plain cells: they
// keep the number formats the workbook gives them.
void TestSheetFeatures::pivotOutputKeepsNumberFormats()
{
    QVERIFY(m_said.contains(source(QStringLiteral("pivot-table")) + QStringLiteral(", sheet \"Pivot\", A1: pivot table")));
    const XlsWorkbook book = XlsWorkbook::read(target(QStringLiteral("pivot-table")));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const XlsSheet& pivot = book.sheets.first();
    for (int row : {3, 4, 5}) {
        const XlsCell* sum = pivot.cell(1, row);
        QVERIFY(sum && sum->kind == XlsCell::Kind::Number);
        QCOMPARE(book.formatCode(sum->xf), QStringLiteral("#,##0.00"));
        const XlsCell* label = pivot.cell(0, row);
        QVERIFY(label);
        const QString general = book.formatCode(label->xf);
        QVERIFY2(general.isEmpty() || general == QLatin1String("General"), qPrintable(general));
    }
}


// The category, manager and company are the .xls file's own (the built-in
// section of its document summary, as olefile reads them), no longer
// user-defined duplicates, and the other user-defined property stays.
// xlrd opens the file; and the container written anew as it is holds the
// same streams, for our reader and for xlrd.
void TestSheetFeatures::documentPropertiesBuiltIn()
{
    const QString xls = target(QStringLiteral("document-properties"));
    static const char script[] = R"(
import sys, struct, hashlib, olefile, xlrd
from xlrd import compdoc
o = olefile.OleFileIO(sys.argv[1])
m = o.get_metadata()
enc = {65001: 'utf-8', -535: 'utf-8', 1252: 'cp1252', 1200: 'utf-16-le'}[m.codepage_doc]
for key in ('category', 'manager', 'company'):
    v = getattr(m, key)
    print('%s=%s' % (key, v.decode(enc).rstrip('\0') if v is not None else '(none)'))
print('keywords=%s' % (m.keywords.decode('cp1252').rstrip('\0') if m.keywords is not None else '(none)'))
s = o.openstream('\x05DocumentSummaryInformation').read()
names = []
if struct.unpack_from('<I', s, 24)[0] == 2:
    base = struct.unpack_from('<I', s, 48 + 16)[0]
    count = struct.unpack_from('<I', s, base + 4)[0]
    for i in range(count):
        pid, off = struct.unpack_from('<II', s, base + 8 + 8 * i)
        if pid == 0:
            at = base + off
            n = struct.unpack_from('<I', s, at)[0]
            at += 4
            for j in range(n):
                _, length = struct.unpack_from('<II', s, at)
                names.append(s[at + 8:at + 8 + length - 1].decode(enc))
                at += 8 + length
print('custom ' + ','.join(sorted(names)))
book = xlrd.open_workbook(sys.argv[1])
print('sheet %s %s' % (book.sheet_names()[0], book.sheet_by_index(0).cell_value(0, 0)))
for path in sys.argv[2:]:
    data = open(path, 'rb').read()
    cd = compdoc.CompDoc(data, logfile=open('/dev/null', 'w'))
    print(' '.join('%s:%s' % (n.encode('unicode_escape').decode(), hashlib.md5(cd.get_named_stream(n)).hexdigest())
                   for n in ('Workbook', '\x05SummaryInformation', '\x05DocumentSummaryInformation')))
)";
    // The file written anew, nothing replaced.
    QFile file(xls);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    CompoundFile written;
    QVERIFY2(written.open(bytes), qPrintable(written.error()));
    const QString copy = m_folder.filePath(QStringLiteral("document-properties-copy.xls"));
    CompoundFileWriter writer(written);
    QVERIFY2(writer.write(copy), qPrintable(writer.error()));
    QFile copied(copy);
    QVERIFY(copied.open(QIODevice::ReadOnly));
    CompoundFile again;
    QVERIFY2(again.open(copied.readAll()), qPrintable(again.error()));
    for (const QString& name : {QStringLiteral("Workbook"), QStringLiteral("\005SummaryInformation"),
                                QStringLiteral("\005DocumentSummaryInformation")}) {
        const std::optional<QByteArray> a = written.stream(name), b = again.stream(name);
        QVERIFY2(a && b && *a == *b, qPrintable(name));
    }

    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), xls, xls, copy});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The keywords as written, not split at their spaces and joined by commas.
    QCOMPARE(lines.mid(0, 6), (QStringList{QStringLiteral("category=Finance – Größen"),
                                           QStringLiteral("manager=Zoë Manager"), QStringLiteral("company=Acme 株式会社"),
                                           QStringLiteral("keywords=quarterly report budget"),
                                           QStringLiteral("custom AppVersion"), QStringLiteral("sheet Figures 42.0")}));
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines.at(6), lines.at(7));
    QVERIFY2(!m_said.contains(source(QStringLiteral("document-properties")) + QStringLiteral(",")), qPrintable(m_said));
}

void TestSheetFeatures::cellsKeepTheirFonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("font");
    QTest::newRow("Japanese, the workbook's font") << "east-asian-fonts" << "A1" << "Calibri";
    QTest::newRow("Chinese, a font of its own") << "east-asian-fonts" << "A2" << "Arial";
    QTest::newRow("Korean") << "east-asian-fonts" << "A3" << "Calibri";
    QTest::newRow("Latin") << "east-asian-fonts" << "A4" << "Arial";
    // The export writes these as Courier New, Times New Roman and Arial.
    QTest::newRow("Courier") << "font-names" << "A1" << "Courier";
    QTest::newRow("Times") << "font-names" << "A2" << "Times";
    QTest::newRow("Helvetica, beside Arial") << "font-names" << "A3" << "Arial";
    QTest::newRow("Arial itself") << "font-names" << "A4" << "Arial";
    QTest::newRow("the body's font") << "font-names" << "A5" << "Calibri";
}

// Cells are written with the font the workbook names for them (read with
// xlrd): East Asian text, not with the office's own font for that script;
// a font the export writes as another, with its own name, unless the
// workbook uses that other too (then said once).
void TestSheetFeatures::cellsKeepTheirFonts()
{
    QFETCH(QString, name);
    QFETCH(QString, cell);
    QFETCH(QString, font);
    int column = 0, row = 0;
    QVERIFY(ParseCellReference(cell, column, row));
    QProcess xlrd;
    xlrd.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, xlrd\n"
                               "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                               "s = b.sheet_by_index(0)\n"
                               "print(b.font_list[b.xf_list[s.cell_xf_index(int(sys.argv[2]), int(sys.argv[3]))].font_index].name)"),
                target(name), QString::number(row), QString::number(column)});
    QVERIFY(xlrd.waitForFinished(60000));
    QVERIFY2(xlrd.exitCode() == 0, xlrd.readAllStandardError().constData());
    QCOMPARE(QString::fromUtf8(xlrd.readAllStandardOutput()).trimmed(), font);

    QStringList said;
    for (const QString& line : m_said.split(QLatin1Char('\n')))
        if (line.contains(source(QStringLiteral("font-names"))) && line.contains(QLatin1String("The font")))
            said << line;
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains(QLatin1String("\"Helvetica\" is written as \"Arial\"")), qPrintable(said.first()));
}

QTEST_GUILESS_MAIN(TestSheetFeatures)
#include "tst_sheetfeatures.moc"
