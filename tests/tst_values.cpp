// Every value survives the conversion, or its loss is said: formula
// results as a program that does not calculate reads them from the .xls,
// through the program as built (--convert, one run for every workbook) and
// the real office.
#include "CommandProcess.h"
#include "OfficeTesting.h"
#include "WorkbookChecks.h"
#include "XlsCachedValues.h"

#include "core/ContentLoss.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

using OfficeTesting::fixture;

class TestValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cachedResultsKept();
    void volatileResultsKept();
    void textKept();
    void manyEscapesKept();
    void pastTheGridNamed();
    void errorResultsKept();
    void resultsCheckedAgainstWorkbook();
    void arraysKeptWhole();
    void isoDatesKept();
    void pivotTableOutputKept_data();
    void pivotTableOutputKept();
    void lossesReported_data();
    void lossesReported();
    void loneSurrogatesReplaced();

private:
    // A fixture as the run converted it: why it counts as failed (empty
    // when it does not), the losses said for it, each also as its line
    // without the workbook's name ("sheet \"X\", A1: what"), and the values
    // the .xls file caches.
    struct Converted {
        QString failure;
        QString source;
        QString target;
        QList<ContentLoss> losses;
        QStringList said;
        QMap<QString, QString> values;
    };
    const Converted& converted(const QString& fixtureName) const;

    QTemporaryDir m_dir, m_runtime;
    QMap<QString, Converted> m_converted; // by fixture name
};

namespace {

// The workbooks of the run, each a fixture of the same name.
const QStringList Fixtures{
    QStringLiteral("formula-results.xlsx"),        QStringLiteral("calculated-otherwise.xlsx"),
    QStringLiteral("text-escapes.xlsx"),           QStringLiteral("many-escapes.xlsx"),
    QStringLiteral("calculated-into-errors.xlsx"), QStringLiteral("calculated-differently.xlsx"),
    QStringLiteral("stacked-arrays.xlsx"),         QStringLiteral("dates-strict.xlsx"),
    QStringLiteral("pivot-table.xlsx"),            QStringLiteral("pivot-table-errors.xlsx"),
    QStringLiteral("unknown-function.xlsx"),       QStringLiteral("text-formatted-formula.xlsx"),
    QStringLiteral("legacy-array.xlsx"),           QStringLiteral("dynamic-array.xlsx"),
    QStringLiteral("merged-far.xlsx"),             QStringLiteral("merged-kept.xlsx"),
    QStringLiteral("lone-surrogate.xlsx"),         QStringLiteral("past-the-grid.xlsx"),
};

// A printed loss line of `source` read back as the loss it says: the
// workbook, then the sheet and the cell where there are, then what
// ("<source>, sheet \"X\", A1: what"); nothing when the line is not one.
std::optional<ContentLoss> lossOf(const QString& source, const QString& line)
{
    static const QRegularExpression where(
        QStringLiteral("^(?:, sheet \"(.*?)\")?(?:, ([A-Z]{1,3}[0-9]+))?: (.+)$"));
    if (!line.startsWith(source))
        return std::nullopt;
    const QRegularExpressionMatch m = where.match(line.mid(source.size()));
    if (!m.hasMatch())
        return std::nullopt;
    return ContentLoss{source, m.captured(1), m.captured(2), LossText(m.captured(3))};
}

// The first cell whose value is not the expected one, described; empty when all are.
QString firstMismatch(const QMap<QString, QString>& values, const QMap<QString, QString>& expected)
{
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (values.value(it.key()) != it.value())
            return QStringLiteral("%1: %2, not %3").arg(it.key(), values.value(it.key()), it.value());
    return QString();
}

} // namespace

// One run converts every fixture, on one office, writing a report of one
// JSON object per workbook: its result and its message, the lines said of
// it (each loss as the error output prints it). A workbook counts as
// failed when the run says so, when anything but its losses is said of it
// (a message a window would have shown), when its result does not match
// its losses, when a loss is missing from the error output, or when no
// value can be read from its .xls file.
void TestValues::initTestCase()
{
    QVERIFY(m_dir.isValid() && m_runtime.isValid());
    const QString in = m_dir.filePath(QStringLiteral("in"));
    const QString out = m_dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(in) && QDir().mkpath(out));
    QStringList sources;
    for (const QString& name : Fixtures) {
        sources << in + QLatin1Char('/') + name;
        QVERIFY2(QFile::copy(fixture(name), sources.last()), qPrintable(name));
    }
    const QString report = m_dir.filePath(QStringLiteral("report.jsonl"));
    QProcess program;
    program.setProcessEnvironment(CommandProcess::environment(m_runtime.path()));
    program.start(CommandProcess::program(),
                  QStringList{QStringLiteral("--convert"), QStringLiteral("--offices"), QStringLiteral("1"),
                              QStringLiteral("--to"), out, QStringLiteral("--report"), report,
                              QStringLiteral("--report-format"), QStringLiteral("jsonl")}
                      + sources);
    QVERIFY(program.waitForFinished(600000));
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 1, qPrintable(errors)); // converted, with losses said
    const QStringList errorLines = errors.split(QLatin1Char('\n'));

    QFile reportFile(report);
    QVERIFY(reportFile.open(QIODevice::ReadOnly));
    QMap<QString, QJsonObject> results; // by source
    for (const QByteArray& line : reportFile.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject result = QJsonDocument::fromJson(line).object();
        results.insert(result.value(QStringLiteral("source")).toString(), result);
    }
    QCOMPARE(results.size(), Fixtures.size());

    for (qsizetype i = 0; i < Fixtures.size(); ++i) {
        Converted& c = m_converted[Fixtures.at(i)];
        c.source = sources.at(i);
        c.target = out + QLatin1Char('/') + QFileInfo(Fixtures.at(i)).completeBaseName() + QStringLiteral(".xls");
        const QJsonObject result = results.value(c.source);
        const QString outcome = result.value(QStringLiteral("result")).toString();
        const QString message = result.value(QStringLiteral("message")).toString();
        QStringList failures;
        if (outcome != QLatin1String("converted") && outcome != QLatin1String("lossy"))
            failures << QStringLiteral("%1: %2").arg(outcome.isEmpty() ? QStringLiteral("not reported") : outcome, message);
        else if (result.value(QStringLiteral("target")).toString() != c.target)
            failures << QStringLiteral("written to %1").arg(result.value(QStringLiteral("target")).toString());
        for (const QString& line : message.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const std::optional<ContentLoss> loss = lossOf(c.source, line);
            if (!loss) {
                failures << QStringLiteral("said besides the losses: ") + line;
                continue;
            }
            c.losses << *loss;
            c.said << line.mid(c.source.size() + 2);
            if (!errorLines.contains(QStringLiteral("pelorin-downgrade: ") + line))
                failures << QStringLiteral("not on the error output: ") + line;
        }
        if (failures.isEmpty() && (outcome == QLatin1String("lossy")) == c.losses.isEmpty())
            failures << QStringLiteral("reported %1 with %2 loss(es)").arg(outcome).arg(c.losses.size());
        if (failures.isEmpty())
            c.values = XlsCachedValues::read(c.target);
        if (failures.isEmpty() && c.values.isEmpty())
            failures << QStringLiteral("no values read (is python3-xlrd installed?)");
        c.failure = failures.join(QLatin1Char('\n'));
    }
}

const TestValues::Converted& TestValues::converted(const QString& fixtureName) const
{
    static const Converted none = [] {
        Converted c;
        c.failure = QStringLiteral("not among the fixtures converted");
        return c;
    }();
    const auto it = m_converted.find(fixtureName);
    return it == m_converted.end() ? none : *it;
}

// Text, number, boolean and error results; a text formula in a merged
// area, one in a range with an array formula, and one that depends on
// another text formula.
void TestValues::cachedResultsKept()
{
    const Converted& c = converted(QStringLiteral("formula-results.xlsx"));
    QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
    const QMap<QString, QString>& values = c.values;
    const QList<ContentLoss>& losses = c.losses;
    const QMap<QString, QString> expected{
        {"A1", "number:2"},       {"A2", "number:5"},
        {"B1", "text:Foo"},       {"B2", "number:6"},
        {"B3", "bool:1"},         {"B4", "error:7"}, // #DIV/0!
        {"C1", "text:In merge"},  {"F1", "text:Next to array"},
        {"G1", "text:Foobar"},
    };
    const QString mismatch = firstMismatch(values, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The export writes an array formula's text result as 0: the written
    // file is given the workbook's text, and every formula stays one.
    QCOMPARE(values.value(QStringLiteral("F2")), QStringLiteral("text:ABC"));
    QVERIFY2(losses.isEmpty(), qPrintable(c.said.join(QLatin1Char('\n'))));
    QCOMPARE(XlsCachedValues::formulaCells(c.target),
             QStringList({"B1", "C1", "F1", "G1", "B2", "F2", "B3", "B4"}));
}

// Results the office calculates anew when anything reads them: volatile
// functions keep the workbook's results, also where another formula depends
// on them, while formulas without a result are calculated as before. Those
// the office calculated anew all the same (a volatile text result, B3,
// which the import does not keep) stay formulas, and the written file is
// given the workbook's results. Only the cube function the office
// calculated into an error (A1) becomes its value, said; the one left a
// formula (B1) counts as a function the office does not know.
void TestValues::volatileResultsKept()
{
    const Converted& c = converted(QStringLiteral("calculated-otherwise.xlsx"));
    QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
    const QMap<QString, QString> expected{
        {"A3", "number:45000.5"}, {"A4", "number:45001.5"}, // NOW(), and what depends on it
        {"B7", "number:45000"},   {"B1", "number:1234"},    // OFFSET(); a cube function
        {"A1", "text:Sum of Sales"}, // a cube function the text mend calculated into #NAME?
        {"A2", "text:Wed, Mar 15"}, {"A7", "text:1,234.50"}, {"A5", "text:Hi!"},
        {"A6", "error:42"},       {"B6", "error:42"},       // #N/A
        {"C1", "number:5"},       {"C2", "number:10"},      // no result in the file
        {"B3", "text:2023"},      {"B4", "number:0.25"},    {"C4", "text:0.25"},
    };
    const QString mismatch = firstMismatch(c.values, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    const QStringList said = c.said;
    const QString all = said.join(QLatin1Char('\n'));
    QVERIFY2(said.contains(QStringLiteral("sheet \"Values\", A1: 1 formula(s) LibreOffice cannot calculate as the "
                                          "workbook did; their results from the workbook were kept as values, without "
                                          "the formula.")),
             qPrintable(all));
    QCOMPARE(XlsCachedValues::formulaCells(c.target),
             QStringList({"B1", "C1", "A2", "C2", "A3", "B3", "A4", "B4", "C4", "A5", "A6", "B6", "A7", "B7"}));
    QVERIFY2(said.contains(QStringLiteral("sheet \"Values\", B1: 1 formula(s) with functions LibreOffice does not "
                                          "know (first: CUBEVALUE); they show #NAME? wherever the .xls file is "
                                          "calculated again.")),
             qPrintable(all));
    QCOMPARE(said.size(), 2);
    // Calculation was held off only inside the office: the file still asks for automatic calculation.
    const QString mode = XlsCachedValues::calculationMode(c.target);
    QVERIFY2(mode == QLatin1String("absent") || mode == QLatin1String("1"), qPrintable(mode));
}

// Text as Excel writes it: _xHHHH_ escapes, a CR written as an escape or
// as a character, a tab, an escaped underscore, rich text runs. The office
// leaves escapes in inline strings and rich text runs: they are decoded in
// place, the runs' formatting kept. It holds a CR before an LF, or in a
// rich text, as a line break only: the .xls file has the line break, and
// that is said, once for the sheet.
void TestValues::textKept()
{
    const Converted& c = converted(QStringLiteral("text-escapes.xlsx"));
    QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
    const QMap<QString, QString> expected{
        {"A1", "text:Line1\\nLine2"},   // CR LF written as escapes: a line break
        {"A2", "text:_x0041_"},          // an escaped underscore
        {"A3", "text:InAline"},          // an inline string
        {"A4", "text:Tab\\there"},
        {"A5", "text:RichABold\\n"},    // escapes in rich text runs; the CR a line break
        {"A6", "text:Line1\\nLine2"},   // CR LF as characters
        {"A7", "text:Ends with CR\\r"},
        {"A8", "text:Esc\\r"},          // a formula's text result
    };
    const QString mismatch = firstMismatch(c.values, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(XlsCachedValues::boldRuns(c.target, QStringLiteral("A5")), QStringLiteral("Bold\n"));
    QCOMPARE(c.said,
             QStringList({"sheet \"Values\", A1: 3 text(s) with carriage returns, which LibreOffice holds as line "
                          "breaks only; the .xls file has a line break for each."}));
}

// Escapes the office leaves in a rich text: many of them (200) are put in
// with the text whole, not one by one; a text past the reach of a text
// cursor (32,800 characters before its escape) too, then cut by the format
// and said.
void TestValues::manyEscapesKept()
{
    const Converted& c = converted(QStringLiteral("many-escapes.xlsx"));
    QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
    QCOMPARE(c.values.value(QStringLiteral("A1")), QStringLiteral("text:") + QString(200, QLatin1Char('A')) + "end");
    QCOMPARE(c.values.value(QStringLiteral("A2")), QStringLiteral("text:") + QString(32767, QLatin1Char('a')));
    QCOMPARE(c.said,
             QStringList({"sheet \"Values\", A2: 32801 characters of text; the .xls format holds 32,767 in a cell, so "
                          "the rest was cut."}));
}

// What the format cannot hold is named once each, read from the package:
// texts longer than a cell holds, constants (shared, inline) and formulas'
// results (a text, a shared string) alike, and a text just within the
// limit not; rows and columns past the grid up to the last cell that holds
// a value or shows a fill or a line (not one of the default format, nor of
// a font alone, nor an empty one); a long text past the grid only by its
// rows; a note past the grid left out and named, one within it kept (a
// sheet with a comments part is asked for its notes).
void TestValues::pastTheGridNamed()
{
    const Converted& c = converted(QStringLiteral("past-the-grid.xlsx"));
    QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
    const QString cut = QStringLiteral(" characters of text; the .xls format holds 32,767 in a cell, so the rest was cut.");
    QCOMPARE(c.said, QStringList({"sheet \"Far\", C70001: 1 note(s) beyond row 65,536 or column IV; the .xls format "
                                  "cannot hold them, so they were left out.",
                                  "sheet \"Long\", A1: 32768" + cut, "sheet \"Long\", A2: 32770" + cut,
                                  "sheet \"Long\", A3: 32769" + cut, "sheet \"Long\", A4: 32768" + cut,
                                  "sheet \"Far\", A65537: 66002 rows; the .xls format holds 65,536, so the rows "
                                  "below row 65,536 were cut.",
                                  "sheet \"Far\", IW1: 258 columns; the .xls format holds 256, so the columns right "
                                  "of column IV were cut."}));
    QCOMPARE(c.values.value(QStringLiteral("B2")).size(), 32767 + 5); // "text:" and the text, whole
    QCOMPARE(XlsCachedValues::note(c.target, QStringLiteral("B2"), 1), QStringLiteral("Within the grid."));
}

// Formulas the office calculates into errors where the workbook holds
// another result: cube functions (text, number, boolean, shared string and
// error results, and one that depends on another), a TEXT() format the
// office does not read, #N/A that becomes #NAME?, array formulas of a
// function the office has not. The formulas of functions the office does
// not know get the workbook's results in their place, errors by formulas
// whose result the .xls file stores; an array formula with only some cells
// in error (B8) is kept whole; an error the .xls format has not is said,
// once. Formulas the office can write (the TEXT() formats, #N/A for
// #NAME?, errors the office gives alike) stay, with the workbook's results.
// The second sheet, a protected one, is named for its own.
void TestValues::errorResultsKept()
{
    const Converted& c = converted(QStringLiteral("calculated-into-errors.xlsx"));
    QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
    const QMap<QString, QString> expected{
        {"A1", "text:Sum of Sales"},
        {"B1", "number:1234"}, // calculated anew once A1 was a value
        {"C1", "bool:1"},
        {"D1", "text:Sum of Sales in total"}, {"E1", "text:2023"}, // a text, not a number
        {"A2", "text:Wednesday, March 15, 2023"},
        {"C2", "text:2023"},
        {"B5", "text:All products"},
        {"A3", "error:42"}, // #N/A
        {"B3", "error:7"},  {"C3", "error:42"}, {"D3", "error:29"}, // the office's own, alike
        {"A4", "error:0"},  {"B4", "error:7"},  {"C4", "error:15"}, // #NULL!, #DIV/0!, #VALUE!
        {"D4", "error:23"}, {"E4", "error:36"},                     // #REF!, #NUM!
        {"A6", "number:7"}, {"A7", "number:1"}, {"B7", "number:2"}, // arrays, whole
        {"A8", "number:1"}, {"B8", "number:5"},                     // an array in error in part
    };
    const QString mismatch = firstMismatch(c.values, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    const QStringList said = c.said;
    const QString all = said.join(QLatin1Char('\n'));
    QVERIFY2(said.contains(QStringLiteral("sheet \"Values\", A1: 10 formula(s) LibreOffice cannot calculate as the "
                                          "workbook did; their results from the workbook were kept as values, without "
                                          "the formula.")),
             qPrintable(all));
    QVERIFY2(said.contains(QStringLiteral("sheet \"Values\", A3: 6 formula(s) LibreOffice calculates into another "
                                          "error than the workbook did; the workbook's error was kept, without the "
                                          "formula.")),
             qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("sheet \"Values\", F4: 1 formula(s) LibreOffice cannot calculate as the "
                                         "workbook did, whose results could not be kept")),
             qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("sheet \"Locked\", B2: 1 formula(s) LibreOffice calculates into another "
                                         "error than the workbook did")),
             qPrintable(all));
    // Functions the office does not know are counted where formulas are
    // left: none on the second sheet, whose one was kept as its error.
    QVERIFY2(said.contains(QStringLiteral("sheet \"Values\", A5: 3 formula(s) with functions LibreOffice does not know "
                                          "(first: CUBESETCOUNT); they show #NAME? wherever the .xls file is "
                                          "calculated again.")),
             qPrintable(all));
    QCOMPARE(c.losses.size(), 5);
    for (const char* kept : {"A2", "C2", "D1"}) // TEXT() formats and what reads a kept result
        QVERIFY2(XlsCachedValues::formulaCells(c.target).contains(QLatin1String(kept)), kept);
}

// Every formula result the office holds otherwise than the workbook is
// found by the check against the package, not only errors: a one-cell
// array the office calculates otherwise (A1, AVERAGE over TIMEVALUE of a
// range), a legacy array (C1:C2, kept whole), a text and a boolean result,
// an error cached where the office has a number, a text with a CR LF from
// a function the office has not (B4). What depends on a kept result (D1)
// and results the office holds alike (B1, E1) stay formulas.
void TestValues::resultsCheckedAgainstWorkbook()
{
    const Converted& c = converted(QStringLiteral("calculated-differently.xlsx"));
    QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
    const QMap<QString, QString> expected{
        {"A1", "number:0"},  {"B1", "number:5"}, {"C1", "number:7"}, {"C2", "number:8"},
        {"D1", "number:1"},  {"E1", "number:9"}, {"F1", "error:42"}, {"B2", "text:xy"},
        {"B3", "bool:1"},
        {"B4", "text:e\\r\\nf"},
    };
    const QString mismatch = firstMismatch(c.values, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // B4 calls a function no one has: the export writes it as an error
    // constant, which becomes the workbook's value, said.
    QCOMPARE(c.said,
             QStringList({"sheet \"Values\", B4: 1 formula(s) LibreOffice could not write to the .xls file (first: "
                          "=FOOBAR(1)); their results from the workbook were kept as values, without the formula."}));
    QCOMPARE(XlsCachedValues::formulaCells(c.target),
             QStringList({"A1", "B1", "C1", "D1", "E1", "F1", "B2", "C2", "B3"}));
}

// Array formulas the office calculates otherwise: three stacked one-cell
// arrays (A1:A3) and a two-cell one (C1:C2) stay arrays, with the
// workbook's results, as do those the office calculates alike (F1, F2) and
// what depends on them (B1) and on a date put back (E1). The note on an
// array's cell stays.
void TestValues::arraysKeptWhole()
{
    const Converted& c = converted(QStringLiteral("stacked-arrays.xlsx"));
    QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
    const QMap<QString, QString> expected{
        {"A1", "number:5"}, {"A2", "number:9"}, {"A3", "number:7"}, {"C1", "number:7"}, {"C2", "number:8"},
        {"B1", "number:10"}, {"F1", "number:2"}, {"F2", "number:4"}, {"E1", "number:40180.500005787035"},
    };
    const QString mismatch = firstMismatch(c.values, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(XlsCachedValues::formulaCells(c.target),
             QStringList({"A1", "B1", "C1", "E1", "F1", "A2", "C2", "F2", "A3"}));
    QCOMPARE(XlsCachedValues::note(c.target, QStringLiteral("A2")), QStringLiteral("Note on an array")); // kept
    QCOMPARE(c.said, QStringList());
}

// Dates, times and durations a strict workbook writes as ISO text: the
// fraction of a second kept (the office drops it), a time alone and a
// duration numbers (the office reads them as text); nothing to say.
void TestValues::isoDatesKept()
{
    const Converted& c = converted(QStringLiteral("dates-strict.xlsx"));
    QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
    const QMap<QString, QString> expected{
        {"A1", "number:40179.5242683912"}, {"B1", "number:40179.000005787035"}, {"C1", "number:0.5000144675925926"},
        {"D1", "number:40179"},            {"A2", "number:40180.25"},           {"B2", "number:61.00000289351852"},
        // Durations: the days they last (the office reads them as text).
        {"C2", "number:1"},                {"D2", "number:1.0625"},
        // The formula A1+1 holds the workbook's result to its last bit
        // (40180.524268391204), not the office's a few bits apart.
        {"E1", "number:40180.52426839121"},
    };
    const QString mismatch = firstMismatch(c.values, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY2(c.losses.isEmpty(), qPrintable(c.said.join(QLatin1Char('\n'))));
}

// Pivot tables on the first sheet, their output as Excel stores it. The
// office lays the first out anew ("- all -" for "(All)", "Product" for
// "Row Labels", "Total Result" for "Grand Total", #VALUE! where Excel shows
// a source's #DIV/0!): it is kept as plain cells with the workbook's
// values, and said once. The second, in tabular form without totals, the
// office shows as the workbook does: it stays a pivot table, and nothing
// is said of it. The workbook with errors has a volatile function, so that
// calculation is held off while its errors are put in.
void TestValues::pivotTableOutputKept_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QStringList>("values"); // "cell kind:value"
    QTest::addColumn<int>("pivotTables");    // those the .xls keeps
    const QStringList laidOut{"A1 text:Region", "B1 text:(All)", "A3 text:Row Labels", "B3 text:Sum of Sales",
                              "A4 text:Apple", "B4 number:30", "A5 text:Banana", "A6 text:Grand Total"};
    QTest::newRow("laid out anew, and one kept")
        << "pivot-table.xlsx"
        << laidOut + QStringList{"B5 number:20", "B6 number:50", "D3 text:Product", "E3 text:Sum of Sales",
                                 "D4 text:Apple", "E4 number:30", "D5 text:Banana", "E5 number:20"}
        << 1;
    QTest::newRow("errors") << "pivot-table-errors.xlsx" << laidOut + QStringList{"B5 error:7", "B6 error:7"} << 0;
}

void TestValues::pivotTableOutputKept()
{
    QFETCH(QString, fixtureName);
    QFETCH(QStringList, values);
    QFETCH(int, pivotTables);
    const Converted& c = converted(fixtureName);
    QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
    QMap<QString, QString> expected;
    for (const QString& v : std::as_const(values))
        expected.insert(v.section(QLatin1Char(' '), 0, 0), v.section(QLatin1Char(' '), 1));
    const QString mismatch = firstMismatch(c.values, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    for (auto it = c.values.begin(); it != c.values.end(); ++it) // and nothing else
        QVERIFY2(expected.contains(it.key()), qPrintable(it.key() + QStringLiteral(": ") + it.value()));
    QCOMPARE(c.losses.size(), 1);
    QCOMPARE(c.said.front(),
             QStringLiteral("sheet \"Pivot\", A1: pivot table \"PivotTable1\": LibreOffice lays out its output "
                            "otherwise than the workbook shows it; it was kept as plain cells with the values the "
                            "workbook showed."));
    QCOMPARE(XlsCachedValues::pivotTables(c.target), pivotTables);
}

// Only what the .xls format cannot hold is said, once per kind and sheet,
// with its first cell. Array formulas are kept by the format: a legacy one
// is no loss, a dynamic one loses its spilling.

void TestValues::lossesReported_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QStringList>("cells"); // of each loss; none: no loss at all
    QTest::addColumn<QStringList>("said");  // a part of each loss's text
    QTest::newRow("function the office does not know")
        << "unknown-function.xlsx" << QStringList{"B1"}
        << QStringList{"functions LibreOffice does not know (first: XLOOKUP)"};
    QTest::newRow("text result in a cell formatted as Text, kept as a formula")
        << "text-formatted-formula.xlsx" << QStringList() << QStringList();
    QTest::newRow("legacy array formula") << "legacy-array.xlsx" << QStringList() << QStringList();
    QTest::newRow("dynamic array formula") << "dynamic-array.xlsx" << QStringList{"B1"}
                                           << QStringList{"1 dynamic array formula(s) whose results spill"};
    QTest::newRow("merges far below the content, or past the grid")
        << "merged-far.xlsx" << QStringList{"B1004", "IU2"}
        << QStringList{"2 of 5 merged ranges could not be kept",
                       "1 merged range(s) reach past row 65,536 or column IV; the .xls file holds them cut at its edge"};
    QTest::newRow("merges all kept") << "merged-kept.xlsx" << QStringList() << QStringList();
}

void TestValues::lossesReported()
{
    QFETCH(QString, fixtureName);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, said);
    const Converted& c = converted(fixtureName);
    QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure)); // nothing but the losses said
    const QString& source = c.source;
    const QString& target = c.target;
    const QList<ContentLoss>& losses = c.losses;
    QVERIFY(WorkbookChecks::isBinaryWorkbook(target));
    QVERIFY2(losses.size() == cells.size(), qPrintable(c.said.join(QLatin1Char('\n'))));
    for (qsizetype i = 0; i < losses.size(); ++i) {
        const ContentLoss& loss = losses.at(i);
        QCOMPARE(loss.file, source);
        QCOMPARE(loss.sheet, QStringLiteral("Values"));
        QCOMPARE(loss.cell, cells.at(i));
        QVERIFY2(loss.what.toString().contains(said.at(i)), qPrintable(LossLine(loss)));
    }
    if (fixtureName.contains(QLatin1String("array"))) { // either way, every value is kept
        const QMap<QString, QString> values = XlsCachedValues::read(target);
        QCOMPARE(values.value(QStringLiteral("B1")), QStringLiteral("number:6"));
        QCOMPARE(values.value(QStringLiteral("B3")), QStringLiteral("number:4"));
    }
    // The export writes no merge that starts more than 1,000 rows below a
    // sheet's last content: in the first, B1003 is the last row it writes,
    // and IU2:IW2 is cut at the grid's edge (a merge past row 65,536 is none
    // the format has). The second keeps its 310, more than are looked up.
    if (fixtureName == QLatin1String("text-formatted-formula.xlsx")) { // the text, not 0, and the formula
        QCOMPARE(XlsCachedValues::read(target).value(QStringLiteral("A1")), QStringLiteral("text:Kept as text?"));
        QVERIFY(XlsCachedValues::formulaCells(target).contains(QStringLiteral("A1")));
    }
    if (fixtureName == QLatin1String("merged-far.xlsx"))
        QCOMPARE(XlsCachedValues::mergedRanges(target), QStringList({"B1:C1", "IU2:IV2", "B1003:C1003"}));
    if (fixtureName == QLatin1String("merged-kept.xlsx")) {
        const QStringList kept = XlsCachedValues::mergedRanges(target);
        QCOMPARE(kept.size(), 310);
        QVERIFY(kept.contains(QStringLiteral("D99:D100")) && kept.contains(QStringLiteral("E2450:F2450")));
    }
}

// A lone surrogate (written "_xD801_") in a sheet's name, in cell texts and
// in a note: replaced by U+FFFD, the office lives on, and each is said.
void TestValues::loneSurrogatesReplaced()
{
    const Converted& c = converted(QStringLiteral("lone-surrogate.xlsx"));
    QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure)); // nothing but the losses said
    const QString& target = c.target;
    const QList<ContentLoss>& losses = c.losses;
    const QString sheet = QStringLiteral("Odd\uFFFDName");
    QMap<QString, QString> said; // cell (empty for the sheet's name) -> what
    for (const ContentLoss& loss : losses) {
        QCOMPARE(loss.sheet, sheet); // the name as written, never with the lone surrogate
        if (loss.what.toString().contains(QLatin1String("phonetic reading")))
            continue; // B2's text has one as well, said as any other
        said.insert(loss.cell, loss.what.toString());
    }
    QCOMPARE(said.keys(), QStringList({"", "A2", "B2"}));
    QVERIFY(said.value(QString()).startsWith(QStringLiteral("the sheet's name held an invalid character")));
    QVERIFY(said.value(QStringLiteral("A2")).startsWith(QStringLiteral("1 note(s) held an invalid character")));
    QVERIFY(said.value(QStringLiteral("B2")).startsWith(QStringLiteral("2 text cell(s) held an invalid character")));
    QCOMPARE(losses.size(), 4);
    const QMap<QString, QString> values = XlsCachedValues::read(target); // the sheet's name is readable too
    QCOMPARE(values.value(QStringLiteral("A1")), QStringLiteral("text:Fine \U0001F600 text")); // a proper pair stays
    QCOMPARE(values.value(QStringLiteral("B2")), QStringLiteral("text:ab\uFFFDcd"));
    QCOMPARE(values.value(QStringLiteral("C3")), QStringLiteral("text:x\uFFFDy"));
    QCOMPARE(XlsCachedValues::note(target, QStringLiteral("A2")), QStringLiteral("Note \uFFFD here"));
}

QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
