// What the program keeps of each feature a person sees: the feature
// workbooks converted by `pelorin-downgrade --convert` with the real office,
// then compared by the benchmarks' comparer (bench/compare_features.py,
// which reads the .xlsx package and the .xls through python3-xlrd and its
// own walk of the BIFF8 records, never through the office). Each row holds
// what is true of the program today; work that keeps or names a feature
// changes its row.
#include "CommandProcess.h"
#include "OfficeTesting.h"

#include <QProcess>
#include <QtTest>

using CommandProcess::processesNaming;
using OfficeTesting::fixture;

namespace {

const QStringList Fixtures{QStringLiteral("view-settings"),          QStringLiteral("table-hidden-protected"),
                           QStringLiteral("print-validation-links"), QStringLiteral("conditional-formats"),
                           QStringLiteral("sha512-protected"),       QStringLiteral("chart-sheet-properties"),
                           QStringLiteral("chart-sheet-zoom"),       QStringLiteral("header-picture"),
                           QStringLiteral("cannot-hold"),            QStringLiteral("pivot-table"),
                           QStringLiteral("cell-looks"),             QStringLiteral("cell-looks-near"),
                           QStringLiteral("link-places"),            QStringLiteral("sheet-autofilter"),
                           QStringLiteral("note-looks"),             QStringLiteral("builtin-formats"),
                           QStringLiteral("very-hidden"),            QStringLiteral("selections"),
                           QStringLiteral("formula-limits"),         QStringLiteral("filter-criteria"),
                           QStringLiteral("validation-areas")};

struct Outcome {
    QString status; // kept, changed, lost; "absent" when the comparer found no such feature
    bool named = false;
    QString what;
};

} // namespace

class TestFeatures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyFixtureConvertedAndCompared();
    void remadeFilterKeepsItsCriteria();
    void featureOutcome_data();
    void featureOutcome();
    void namedOnlyByALineOfItsSheetAndKind_data();
    void namedOnlyByALineOfItsSheetAndKind();

private:
    QMap<QString, Outcome> compareWithLines(const QString& fixtureName, const QString& lines);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_runtime;
    QString m_errors;
    QString m_compareErrors;
    QMap<QString, QString> m_failed;              // fixture -> why the comparer could not compare it
    QMap<QString, QString> m_readers;             // fixture -> reader
    QMap<QString, Outcome> m_outcomes;            // "fixture|class|sheet" -> outcome
};

void TestFeatures::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_runtime = std::make_unique<QTemporaryDir>();
    const QString in = m_dir->filePath(QStringLiteral("in"));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(in) && QDir().mkpath(out));
    QStringList sources;
    for (const QString& name : Fixtures) {
        sources << in + QLatin1Char('/') + name + QStringLiteral(".xlsx");
        QVERIFY2(QFile::copy(fixture(name + QStringLiteral(".xlsx")), sources.last()), qPrintable(name));
    }
    QProcess program;
    program.setProcessEnvironment(CommandProcess::environment(m_runtime->path()));
    program.start(CommandProcess::program(), QStringList{QStringLiteral("--convert"), QStringLiteral("--to"), out} + sources);
    QVERIFY(program.waitForFinished(600000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    m_errors = QString::fromUtf8(program.readAllStandardError());

    // The run's lines go to the comparer, which counts a loss as named when
    // a line names the workbook, the sheet and the kind of feature.
    const QString lines = m_dir->filePath(QStringLiteral("lines.txt"));
    QFile linesFile(lines);
    QVERIFY(linesFile.open(QIODevice::WriteOnly));
    linesFile.write(m_errors.toUtf8());
    linesFile.close();
    const QString pairs = m_dir->filePath(QStringLiteral("pairs.txt"));
    QFile pairsFile(pairs);
    QVERIFY(pairsFile.open(QIODevice::WriteOnly));
    QStringList written;
    for (const QString& name : Fixtures)
        if (QFile::exists(out + QLatin1Char('/') + name + QStringLiteral(".xls"))) {
            written << name;
            pairsFile.write((in + QLatin1Char('/') + name + QStringLiteral(".xlsx\t") + out + QLatin1Char('/') + name
                             + QStringLiteral(".xls\t") + lines + QLatin1Char('\n'))
                                .toUtf8());
        }
    pairsFile.close();
    QProcess compare;
    compare.start(QStringLiteral("/usr/bin/python3"),
                  {qEnvironmentVariable("PELORIN_SOURCE_DIR") + QStringLiteral("/bench/compare_features.py"), pairs});
    QVERIFY(compare.waitForFinished(120000));
    m_compareErrors = QString::fromUtf8(compare.readAllStandardError());
    QVERIFY2(compare.exitCode() == 0, qPrintable(m_compareErrors));
    QString current;
    for (const QString& line : QString::fromUtf8(compare.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.value(0) == QLatin1String("FILE")) {
            current = written.value(f.value(1).toInt());
            m_readers[current] = f.value(2);
        } else if (f.value(0) == QLatin1String("F") && f.size() >= 7) {
            const QString key = current + QLatin1Char('|') + f.at(1) + QLatin1Char('|') + f.at(2);
            QVERIFY2(!m_outcomes.contains(key), qPrintable(QStringLiteral("twice: ") + key));
            m_outcomes.insert(key, {f.at(3), f.at(4) == QLatin1String("1"), f.mid(5).join(QLatin1Char(' '))});
        } else if (f.value(0) == QLatin1String("X")) {
            m_failed[current] = f.mid(1).join(QLatin1Char(' '));
        }
    }
}

void TestFeatures::cleanupTestCase()
{
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(m_runtime->path()).isEmpty(), 10000);
}

void TestFeatures::everyFixtureConvertedAndCompared()
{
    for (const QString& name : Fixtures) {
        QVERIFY2(m_readers.contains(name), qPrintable(name + QStringLiteral(" was not converted: ") + m_errors));
        QVERIFY2(!m_failed.contains(name), qPrintable(name + QStringLiteral(": ") + m_failed.value(name)));
    }
}

// An autofilter made again keeps its buttons and its criterion (a value
// of its second column): nothing is said of the workbook, nor of the other
// sheet (whose print area, "#REF!", is of no cells).
void TestFeatures::remadeFilterKeepsItsCriteria()
{
    for (const QString& line : m_errors.split(QLatin1Char('\n')))
        QVERIFY2(!line.contains(QLatin1String("sheet-autofilter.xlsx, ")), qPrintable(line));
    QCOMPARE(m_outcomes.value(QStringLiteral("sheet-autofilter|autofilter criterion|Criteria")).status, QStringLiteral("kept"));
}

void TestFeatures::featureOutcome_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("named");

    // Window settings: a frozen pane, a zoom and hidden gridlines on two
    // sheets; the second scrolled to C10 with zero values hidden.
    QTest::newRow("frozen pane") << "view-settings" << "view: frozen pane" << "Frozen" << "kept" << false;
    QTest::newRow("zoom") << "view-settings" << "view: zoom" << "Frozen" << "kept" << false;
    QTest::newRow("gridlines") << "view-settings" << "view: gridlines hidden" << "Frozen" << "kept" << false;
    QTest::newRow("frozen pane, second sheet") << "view-settings" << "view: frozen pane" << "Scrolled" << "kept" << false;
    QTest::newRow("top-left cell") << "view-settings" << "view: top-left cell" << "Scrolled" << "kept" << false;
    QTest::newRow("zoom, second sheet") << "view-settings" << "view: zoom" << "Scrolled" << "kept" << false;
    QTest::newRow("zeros") << "view-settings" << "view: zeros hidden" << "Scrolled" << "kept" << false;
    QTest::newRow("no split where none was") << "view-settings" << "view: split pane" << "Frozen" << "absent" << false;
    QTest::newRow("view: nothing refused") << "view-settings" << "refused" << "" << "absent" << false;

    // A table with its autofilter and style, a very hidden sheet, a protected workbook.
    QTest::newRow("table as such") << "table-hidden-protected" << "table (as such)" << "Stock" << "lost" << true;
    QTest::newRow("table autofilter") << "table-hidden-protected" << "table: autofilter" << "Stock" << "kept" << false;
    QTest::newRow("table name") << "table-hidden-protected" << "table: name" << "Stock" << "kept" << false;
    QTest::newRow("table look") << "table-hidden-protected" << "table: look" << "Stock" << "lost" << true;
    QTest::newRow("very hidden") << "table-hidden-protected" << "very hidden sheet" << "Lists" << "kept" << false;
    QTest::newRow("workbook protection") << "table-hidden-protected" << "workbook protection" << "" << "kept" << false;
    QTest::newRow("table: nothing refused") << "table-hidden-protected" << "refused" << "" << "absent" << false;

    // A print area of whole columns, validation of a whole column, links.
    QTest::newRow("print area of whole columns") << "print-validation-links" << "print area" << "Data" << "kept" << false;
    QTest::newRow("whole-column validation") << "print-validation-links" << "validation" << "Data" << "changed" << false;
    QTest::newRow("hyperlinks") << "print-validation-links" << "hyperlink" << "Data" << "changed" << true;
    QTest::newRow("custom row height") << "print-validation-links" << "row height" << "Data" << "kept" << false;
    QTest::newRow("fill pattern") << "print-validation-links" << "fill pattern" << "Data" << "kept" << false;
    // The header and footer of every page, of even pages and of the first
    // page, which the export does not write.
    QTest::newRow("header and footer texts") << "print-validation-links" << "header/footer text" << "Data" << "kept" << false;
    QTest::newRow("margins") << "print-validation-links" << "margins" << "Data" << "kept" << false;
    QTest::newRow("links: nothing refused") << "print-validation-links" << "refused" << "" << "absent" << false;
    // Links to a place after '#' in a web page, to a sheet of another file
    // (the export writes the place into the file's path as well), to a
    // sheet of this workbook named with '%', to a place beyond ASCII.
    QTest::newRow("hyperlinks' places") << "link-places" << "hyperlink" << "Links" << "kept" << false;
    QTest::newRow("hyperlinks' tooltips") << "link-places" << "hyperlink tooltip" << "Links" << "kept" << false;
    QTest::newRow("link places: nothing refused") << "link-places" << "refused" << "" << "absent" << false;
    // Sheets' own autofilters without their "_xlnm._FilterDatabase" name
    // (one named without the prefix, one not at all), which the office's
    // import drops; one filters a column.
    QTest::newRow("autofilter without its name") << "sheet-autofilter" << "autofilter" << "Plain" << "kept" << false;
    QTest::newRow("autofilter with criteria, without its name") << "sheet-autofilter" << "autofilter" << "Criteria" << "kept"
                                                                << false;
    QTest::newRow("autofilters: nothing refused") << "sheet-autofilter" << "refused" << "" << "absent" << false;
    // Autofilter criteria, a sheet for each kind: those an AUTOFILTER
    // record holds are kept as the workbook has them; the others are not
    // written as another criterion, and are named.
    QTest::newRow("filter: two values") << "filter-criteria" << "autofilter criterion" << "Two" << "kept" << false;
    QTest::newRow("filter: comparisons") << "filter-criteria" << "autofilter criterion" << "Custom" << "kept" << false;
    QTest::newRow("filter: top items") << "filter-criteria" << "autofilter criterion" << "Top" << "kept" << false;
    for (const char* sheet : {"Three", "Dates", "Colour", "Average", "Icon"})
        QTest::newRow(qPrintable(QStringLiteral("filter the .xls cannot hold: %1").arg(QLatin1String(sheet))))
            << "filter-criteria" << "autofilter criterion the .xls cannot hold" << sheet << "lost" << true;
    QTest::newRow("filters: nothing refused") << "filter-criteria" << "refused" << "" << "absent" << false;
    // A validation rule of 2,500 areas, which the export writes on 501,
    // and one of 8,200, more than an .xls rule holds.
    QTest::newRow("validation of many areas") << "validation-areas" << "validation" << "Many" << "kept" << false;
    QTest::newRow("validation of too many areas") << "validation-areas" << "validation of more than 8,192 areas"
                                                  << "Too many" << "lost" << true;
    QTest::newRow("validation beside them") << "validation-areas" << "validation" << "Too many" << "kept" << false;

    // Conditional formats: classic rules, a "time period" rule, data bars,
    // icon sets, colour scales, a number format inside a rule.
    QTest::newRow("time period: refused") << "conditional-formats" << "refused" << "" << "absent" << false;
    QTest::newRow("time period rule") << "conditional-formats" << "conditional format: time period" << "Rules" << "kept" << false;
    QTest::newRow("classic rules") << "conditional-formats" << "conditional format" << "Rules" << "kept" << false;
    QTest::newRow("data bar") << "conditional-formats" << "data bar" << "Rules" << "lost" << true;
    QTest::newRow("icon set") << "conditional-formats" << "icon set" << "Rules" << "lost" << true;
    QTest::newRow("colour scale") << "conditional-formats" << "colour scale" << "Rules" << "lost" << true;
    QTest::newRow("number format in a rule") << "conditional-formats" << "number format in conditional format" << "Rules" << "lost" << true;
    // On a sheet of its own, an icon set written only in the extension.
    QTest::newRow("icon set only in the extension") << "conditional-formats" << "icon set" << "Extended" << "lost" << true;

    // A sheet protected with a SHA-512 hash, one with the old password.
    QTest::newRow("SHA-512 password") << "sha512-protected" << "SHA-512 sheet password" << "Locked" << "lost" << true;
    QTest::newRow("legacy password") << "sha512-protected" << "sheet protection" << "Legacy" << "kept" << false;
    QTest::newRow("protection: nothing refused") << "sha512-protected" << "refused" << "" << "absent" << false;

    // A protected chart sheet with margins and a header of its own; document properties.
    QTest::newRow("chart sheet") << "chart-sheet-properties" << "chart sheet" << "Chart" << "kept" << false;
    QTest::newRow("chart sheet's margins") << "chart-sheet-properties" << "margins" << "Chart" << "kept" << false;
    QTest::newRow("chart sheet's header") << "chart-sheet-properties" << "header/footer text" << "Chart" << "kept" << false;
    QTest::newRow("chart sheet's protection") << "chart-sheet-properties" << "sheet protection" << "Chart" << "kept" << false;
    QTest::newRow("properties") << "chart-sheet-properties" << "properties" << "" << "kept" << false;
    QTest::newRow("chart: nothing refused") << "chart-sheet-properties" << "refused" << "" << "absent" << false;
    QTest::newRow("chart sheet's zoom") << "chart-sheet-zoom" << "view: zoom" << "Chart" << "kept" << false;

    // A picture in the header beside its text; a font no machine has. On
    // another sheet, pictures in the header and both sides of the footer:
    // the first one's again, a JPEG, and one too large for a record. A GIF,
    // which the .xls format does not hold, on a third.
    QTest::newRow("header picture") << "header-picture" << "header picture" << "Letter" << "kept" << false;
    QTest::newRow("pictures in header and footer") << "header-picture" << "header picture" << "Logos" << "kept" << false;
    QTest::newRow("their texts") << "header-picture" << "header/footer text" << "Logos" << "kept" << false;
    QTest::newRow("a GIF in the header") << "header-picture" << "header picture" << "Animated" << "lost" << true;
    QTest::newRow("header pictures: nothing refused") << "header-picture" << "refused" << "" << "absent" << false;
    QTest::newRow("header text beside the picture") << "header-picture" << "header/footer text" << "Letter" << "kept" << false;
    QTest::newRow("margins under the picture") << "header-picture" << "margins" << "Letter" << "kept" << false;
    QTest::newRow("a font not installed") << "header-picture" << "font" << "Letter" << "kept" << false;

    // Notes whose text has runs of their own fonts, sizes, bold, italic,
    // colour and strike-through, which the office's import drops; one plain.
    QTest::newRow("fonts of notes' text") << "note-looks" << "note font" << "Notes" << "kept" << false;
    QTest::newRow("notes' author") << "note-looks" << "note author" << "Notes" << "kept" << false;
    // One author is longer than the 54 characters an .xls note holds: cut there, and named.
    QTest::newRow("an author past 54 characters") << "note-looks" << "note author over 54 characters" << "Notes" << "lost"
                                                  << true;
    QTest::newRow("notes: nothing refused") << "note-looks" << "refused" << "" << "absent" << false;
    // Dates, date-times, currency and accounting in the built-ins Excel shows
    // in the user's own way keep their ids; the workbook's own "m/d/yyyy"
    // keeps its code.
    QTest::newRow("built-in format ids") << "builtin-formats" << "built-in format id" << "Formats" << "kept" << false;
    QTest::newRow("their number formats") << "builtin-formats" << "number format" << "Formats" << "kept" << false;
    // Each sheet's active cell and selected ranges, in the active pane
    // (the bottom right one of frozen panes); the paper size only where the
    // workbook sets one.
    QTest::newRow("selection") << "selections" << "active cell and selection" << "Picked" << "kept" << false;
    QTest::newRow("selection in frozen panes") << "selections" << "active cell and selection" << "Frozen" << "kept"
                                               << false;
    QTest::newRow("no paper size set") << "selections" << "paper size" << "Picked" << "kept" << false;
    QTest::newRow("a paper size set") << "formula-limits" << "paper size" << "Plain" << "kept" << false;
    // A workbook that refers to cells as R1C1 does so in every sheet.
    QTest::newRow("R1C1 references") << "very-hidden" << "reference style R1C1" << "Last" << "kept" << false;

    // A pivot table kept as the cells of its output: their number formats.
    QTest::newRow("pivot output number formats") << "pivot-table" << "number format" << "Pivot" << "kept" << false;

    // What the .xls format cannot hold at all.
    QTest::newRow("page layout view") << "cannot-hold" << "page layout view" << "Figures" << "lost" << true;
    QTest::newRow("sparklines") << "cannot-hold" << "sparkline" << "Figures" << "lost" << true;
    QTest::newRow("a rich value in a cell") << "cannot-hold" << "rich value" << "Figures" << "lost" << true;
    QTest::newRow("gradient fill") << "cannot-hold" << "gradient fill" << "Figures" << "lost" << true;
    QTest::newRow("cell checkboxes") << "cannot-hold" << "checkbox" << "" << "lost" << false;
    QTest::newRow("validation list over 255 characters") << "cannot-hold" << "validation list over 255 characters" << "Figures" << "lost"
                                                         << true;
    QTest::newRow("that list cut") << "cannot-hold" << "validation" << "Figures" << "changed" << true;
    QTest::newRow("validation only in the extension") << "cannot-hold" << "validation in extensions" << "Figures" << "kept" << false;
    QTest::newRow("cannot hold: nothing refused") << "cannot-hold" << "refused" << "" << "absent" << false;

    // Patterns of rgb, theme (tinted) and indexed colours, on values and on
    // a blank, one with centre across too; one whose blended colour is a
    // solid fill's of another cell, which the office writes in the same
    // format; centre across three cells (two blank) and on a value, beside
    // a cell centred in itself.
    QTest::newRow("fill patterns") << "cell-looks" << "fill pattern" << "Patterns" << "kept" << false;
    QTest::newRow("centre across selection") << "cell-looks" << "centre across selection" << "Across" << "kept" << false;
    QTest::newRow("looks: nothing refused") << "cell-looks" << "refused" << "" << "absent" << false;
    // A conditional format may use any entry of the palette: the pattern's
    // colours are the nearest it has, and that is named.
    QTest::newRow("pattern in the nearest colours") << "cell-looks-near" << "fill pattern" << "Near" << "changed" << true;
}

void TestFeatures::featureOutcome()
{
    QFETCH(QString, fixture);
    QFETCH(QString, kind);
    QFETCH(QString, sheet);
    QFETCH(QString, status);
    QFETCH(bool, named);
    QVERIFY2(m_readers.contains(fixture), qPrintable(fixture + QStringLiteral(" was not converted")));
    const QString key = fixture + QLatin1Char('|') + kind + QLatin1Char('|') + sheet;
    const Outcome outcome = m_outcomes.value(key, {QStringLiteral("absent"), false, QString()});
    QVERIFY2(outcome.status == status,
             qPrintable(QStringLiteral("%1: %2, not %3 (%4)").arg(key, outcome.status, status, outcome.what)));
    QVERIFY2(outcome.named == named, qPrintable(QStringLiteral("%1: named %2 (%3); the run said:\n%4")
                                                    .arg(key, outcome.named ? "yes" : "no", outcome.what, m_errors)));
}

// The comparer run again on one converted fixture, with other list lines.
QMap<QString, Outcome> TestFeatures::compareWithLines(const QString& fixtureName, const QString& lines)
{
    QMap<QString, Outcome> outcomes;
    const QString linesFile = m_dir->filePath(QStringLiteral("other-lines.txt"));
    const QString pairs = m_dir->filePath(QStringLiteral("other-pairs.txt"));
    QFile l(linesFile), p(pairs);
    if (!l.open(QIODevice::WriteOnly) || !p.open(QIODevice::WriteOnly))
        return outcomes;
    l.write(lines.toUtf8());
    l.close();
    p.write((m_dir->filePath(QStringLiteral("in/%1.xlsx\t").arg(fixtureName)) + m_dir->filePath(QStringLiteral("out/%1.xls\t").arg(fixtureName))
             + linesFile + QLatin1Char('\n'))
                .toUtf8());
    p.close();
    QProcess compare;
    compare.start(QStringLiteral("/usr/bin/python3"),
                  {qEnvironmentVariable("PELORIN_SOURCE_DIR") + QStringLiteral("/bench/compare_features.py"), pairs});
    if (!compare.waitForFinished(120000))
        return outcomes;
    for (const QString& line : QString::fromUtf8(compare.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.value(0) == QLatin1String("F") && f.size() >= 7)
            outcomes.insert(f.at(1) + QLatin1Char('|') + f.at(2), {f.at(3), f.at(4) == QLatin1String("1"), f.at(6)});
    }
    return outcomes;
}

void TestFeatures::namedOnlyByALineOfItsSheetAndKind_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("named");

    const QString tables = QStringLiteral("table-hidden-protected");
    const QString book = QStringLiteral("pelorin-downgrade: %1/in/table-hidden-protected.xlsx");
    QTest::newRow("the table on its sheet")
        << tables
        << book + QStringLiteral(", sheet \"Stock\": 1 table (\"Prices\", A1:C5) cannot be kept in the .xls format; its cells keep their values.")
        << "table (as such)" << "Stock" << true;
    QTest::newRow("a line of another sheet")
        << tables << book + QStringLiteral(", sheet \"Lists\": 1 table cannot be kept in the .xls format.") << "table (as such)"
        << "Stock" << false;
    QTest::newRow("a line of another kind")
        << tables << book + QStringLiteral(", sheet \"Stock\": 2 icon-set rules cannot be kept in the .xls format.")
        << "table (as such)" << "Stock" << false;
    QTest::newRow("the table's look")
        << tables << book + QStringLiteral(", sheet \"Stock\": the table style of table \"Prices\" is not kept.")
        << "table: look" << "Stock" << true;
    // The cell checkboxes are a finding of the workbook, not of a sheet.
    const QString cannot = QStringLiteral("cannot-hold");
    QTest::newRow("the workbook's checkboxes, by a line of the workbook")
        << cannot << QStringLiteral("pelorin-downgrade: %1/in/cannot-hold.xlsx: the cell checkboxes cannot be kept.") << "checkbox"
        << "" << true;
    QTest::newRow("a line of another workbook")
        << cannot << QStringLiteral("pelorin-downgrade: %1/in/other.xlsx: the cell checkboxes cannot be kept.") << "checkbox" << ""
        << false;
    // The workbook's own name holds "validation": that names nothing.
    QTest::newRow("a word of the workbook's name")
        << QStringLiteral("print-validation-links") << QStringLiteral("[1/6] converted: %1/in/print-validation-links.xlsx")
        << "validation" << "Data" << false;
}

void TestFeatures::namedOnlyByALineOfItsSheetAndKind()
{
    QFETCH(QString, fixture);
    QFETCH(QString, line);
    QFETCH(QString, kind);
    QFETCH(QString, sheet);
    QFETCH(bool, named);
    QVERIFY(m_readers.contains(fixture));
    const QMap<QString, Outcome> outcomes = compareWithLines(fixture, line.arg(m_dir->path()) + QLatin1Char('\n'));
    const QString key = kind + QLatin1Char('|') + sheet;
    QVERIFY2(outcomes.contains(key), qPrintable(key + QStringLiteral(" not found")));
    QVERIFY2(outcomes.value(key).status != QLatin1String("kept"), qPrintable(key + QStringLiteral(" kept: nothing to name")));
    QCOMPARE(outcomes.value(key).named, named);
}

QTEST_GUILESS_MAIN(TestFeatures)
#include "tst_features.moc"
