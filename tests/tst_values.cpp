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
    void lossesReported_data();
    void lossesReported();

private:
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
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(values.value(it.key()) == it.value(),
                 qPrintable(QStringLiteral("%1: %2, not %3").arg(it.key(), values.value(it.key()), it.value())));
    // The array formula's own text result is the one the format loses; it is said.
    QCOMPARE(values.value(QStringLiteral("F2")), QStringLiteral("number:0"));
    QVERIFY2(warnings.join(QLatin1Char(' ')).contains(QStringLiteral("array formula cell(s) with a text result (first in F2)")),
             qPrintable(warnings.join(QLatin1Char('\n'))));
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
