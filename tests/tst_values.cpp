// Every value survives the conversion, or its loss is said: formula
// results as a program that does not calculate reads them from the .xls,
// against the real office.
#include "office/OfficeBackend.h"
#include "OfficeTesting.h"
#include "WorkbookChecks.h"
#include "XlsCachedValues.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using OfficeTesting::convert;
using OfficeTesting::fixture;

class TestValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cachedResultsKept();
    void volatileResultsKept();
    void textKept();
    void lossesReported_data();
    void lossesReported();

private:
    // A fixture converted: the failure (empty when none), the warnings,
    // and the values the .xls file caches.
    struct Converted {
        QString failure;
        QStringList warnings;
        QMap<QString, QString> values;
        QString target;
    };
    Converted convertFixture(const QString& name);

    OfficeTesting::PrivateRuntimeFolder m_runtime;
    std::unique_ptr<OfficeBackend> m_backend;
    QTemporaryDir m_dir;
};

void TestValues::initTestCase()
{
    m_backend = std::make_unique<OfficeBackend>();
}

void TestValues::cleanupTestCase()
{
    m_backend.reset();
}

TestValues::Converted TestValues::convertFixture(const QString& name)
{
    Converted c;
    c.target = m_dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".xls"));
    c.failure = OfficeTesting::failureOf([&] { c.warnings = convert(*m_backend, fixture(name), c.target); });
    if (c.failure.isEmpty())
        c.values = XlsCachedValues::read(c.target);
    if (c.failure.isEmpty() && c.values.isEmpty())
        c.failure = QStringLiteral("no values read (is python3-xlrd installed?)");
    return c;
}

namespace {

// The first cell whose value is not the expected one, described; empty when all are.
QString firstMismatch(const QMap<QString, QString>& values, const QMap<QString, QString>& expected)
{
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (values.value(it.key()) != it.value())
            return QStringLiteral("%1: %2, not %3").arg(it.key(), values.value(it.key()), it.value());
    return QString();
}

} // namespace

// Text, number, boolean and error results; a text formula in a merged
// area, one in a range with an array formula, and one that depends on
// another text formula.
void TestValues::cachedResultsKept()
{
    const QString target = m_dir.filePath(QStringLiteral("formula-results.xls"));
    const QStringList warnings = convert(*m_backend, fixture(QStringLiteral("formula-results.xlsx")), target);
    const QMap<QString, QString> values = XlsCachedValues::read(target);
    QVERIFY2(!values.isEmpty(), "no values read (is python3-xlrd installed?)");
    const QMap<QString, QString> expected{
        {"A1", "number:2"},       {"A2", "number:5"},
        {"B1", "text:Foo"},       {"B2", "number:6"},
        {"B3", "bool:1"},         {"B4", "error:7"}, // #DIV/0!
        {"C1", "text:In merge"},  {"F1", "text:Next to array"},
        {"G1", "text:Foobar"},
    };
    const QString mismatch = firstMismatch(values, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The array formula's own text result is the one the format loses; it is said.
    QCOMPARE(values.value(QStringLiteral("F2")), QStringLiteral("number:0"));
    QVERIFY2(warnings.join(QLatin1Char(' ')).contains(QStringLiteral("array formula cell(s) with a text result (first in F2)")),
             qPrintable(warnings.join(QLatin1Char('\n'))));
}

// Results the office calculates anew when anything reads them: volatile
// functions keep the workbook's results, also where another formula depends
// on them, while formulas without a result, with a text or an error result
// are calculated as before. A volatile result that a text formula makes the
// office calculate (B4, through C4), and a volatile text result (B3, which
// the import does not keep) are said.
void TestValues::volatileResultsKept()
{
    const Converted c = convertFixture(QStringLiteral("calculated-otherwise.xlsx"));
    QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
    const QMap<QString, QString> expected{
        {"A3", "number:45000.5"}, {"A4", "number:45001.5"}, // NOW(), and what depends on it
        {"B7", "number:45000"},   {"B1", "number:1234"},    // OFFSET(); a cube function
        {"A2", "text:Wed, Mar 15"}, {"A7", "text:1,234.50"}, {"A5", "text:Hi!"},
        {"A6", "error:42"},       {"B6", "error:42"},       // #N/A
        {"C1", "number:5"},       {"C2", "number:10"},      // no result in the file
    };
    const QString mismatch = firstMismatch(c.values, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY2(c.values.value(QStringLiteral("B3")).startsWith(QStringLiteral("text:")), // TEXT(NOW()): calculated
             qPrintable(c.values.value(QStringLiteral("B3"))));
    const QString said = c.warnings.join(QLatin1Char('\n'));
    QVERIFY2(said.contains(QStringLiteral("Sheet \"Values\" has 2 formula(s) with volatile functions, or depending on them, "
                                          "that LibreOffice calculated anew (first in B3)")),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("Sheet \"Values\" has 2 formula(s) with functions LibreOffice does not know "
                                          "(first in A1: CUBEMEMBER)")),
             qPrintable(said));
    // Calculation was held off only inside the office: the file still asks for automatic calculation.
    const QString mode = XlsCachedValues::calculationMode(c.target);
    QVERIFY2(mode == QLatin1String("absent") || mode == QLatin1String("1"), qPrintable(mode));
}

// Text as Excel writes it: _xHHHH_ escapes, a CR written as an escape or
// as a character, a tab, an escaped underscore, rich text runs. The office
// decodes escapes in plain shared strings only, and drops the CR before an
// LF; those losses wait for a check against the package's own values.
void TestValues::textKept()
{
    const Converted c = convertFixture(QStringLiteral("text-escapes.xlsx"));
    QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
    struct Expected {
        const char* cell;
        const char* value;
        const char* lostBecause; // null when the value survives
    };
    const Expected expected[] = {
        {"A1", "text:Line1\\r\\nLine2", "the office drops the CR of a CR LF"},
        {"A2", "text:_x0041_", nullptr}, // an escaped underscore
        {"A3", "text:InAline", "the office leaves escapes in inline strings"},
        {"A4", "text:Tab\\there", nullptr},
        {"A5", "text:RichABold\\r", "the office leaves escapes in rich text runs"},
        {"A6", "text:Line1\\r\\nLine2", "the office drops the CR of a CR LF"}, // as characters
        {"A7", "text:Ends with CR\\r", nullptr},
        {"A8", "text:Esc\\r", nullptr}, // a formula's text result
    };
    for (const Expected& e : expected) {
        if (e.lostBecause)
            QEXPECT_FAIL("", e.lostBecause, Continue);
        QCOMPARE(c.values.value(QLatin1String(e.cell)), QString::fromUtf8(e.value));
    }
}

void TestValues::lossesReported_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("said");
    QTest::newRow("function the office does not know")
        << "unknown-function.xlsx" << "functions LibreOffice does not know (first in B1: XLOOKUP)";
    QTest::newRow("text result in a cell formatted as Text")
        << "text-formatted-formula.xlsx" << "text result in cells formatted as Text (first in A1)";
}

void TestValues::lossesReported()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, said);
    const QString target = m_dir.filePath(QFileInfo(fixtureName).completeBaseName() + QStringLiteral(".xls"));
    const QStringList warnings = convert(*m_backend, fixture(fixtureName), target);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.front().contains(said), qPrintable(warnings.front()));
    QVERIFY(warnings.front().startsWith(QStringLiteral("Sheet \"Values\"")));
    QVERIFY(WorkbookChecks::isBinaryWorkbook(target));
}

QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
