// The whole program with the real LibreOffice: samples and workbooks with
// awkward names through the start button.
#include "FormHarness.h"
#include "gui/FileListView.h"
#include "office/OfficeBackend.h"
#include "OfficeTesting.h"
#include "TestFiles.h"
#include "WorkbookChecks.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

QString fixture(const QString& name)
{
    return qEnvironmentVariable("PELORIN_SOURCE_DIR") + QStringLiteral("/tests/fixtures/") + name;
}

// A main window that drives the real office, with the built program's folder.
struct RealForm {
    OfficeTesting::PrivateRuntimeFolder runtime;
    TestSettings settings;
    ScriptedDialogService dialogs;
    OfficeBackend office;
    std::unique_ptr<Form1> form;

    explicit RealForm(OfficeOptions options = OfficeOptions()) : office(options)
    {
        SetProgramFolderOverride(qEnvironmentVariable("PELORIN_BIN_DIR"));
        Form1Services s;
        s.dialogs = &dialogs;
        s.spreadsheet = &office;
        s.random = [] { return 0.5; };
        s.desktopFolder = [] { return QStringLiteral("/nowhere/Desktop/"); };
        s.endProgram = [] {};
        form = std::make_unique<Form1>(s);
        form->Form_Load();
    }
    ~RealForm() { SetProgramFolderOverride(QString()); }

    QStringList errorReports() const
    {
        QStringList out;
        for (const auto& s : dialogs.shown)
            if (s.title == QLatin1String("Application Error"))
                out << s.text;
        return out;
    }
};

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shippedSamplesConvert();
    void awkwardNamesAndTooManyRows();
    void twoOfficesDamagedFileInTheMiddle();
};

void TestEndToEnd::shippedSamplesConvert()
{
    RealForm r;
    Form1& f = *r.form;
    QVERIFY(!f.programEnded());
    QTest::mouseClick(f.PushButton9, Qt::LeftButton);
    QCOMPARE(f.fileList().count(), 3);
    QTemporaryDir out;
    f.Text1->setText(out.path());
    QVERIFY(runToEnd(f));
    QCOMPARE(r.errorReports(), QStringList());
    QCOMPARE(r.dialogs.messages().last(), QStringLiteral("Done."));
    for (const char* name : {"Budget 2021.xls", "Quarterly-Sales.xls", "Staff-Schedule.xls"})
        QVERIFY2(WorkbookChecks::isBinaryWorkbook(out.filePath(QLatin1String(name))), name);
    const QStringList rows =
        WorkbookChecks::firstSheetAsCsv(out.filePath(QStringLiteral("Quarterly-Sales.xls"))).trimmed().split(QLatin1Char('\n'));
    QCOMPARE(rows.mid(0, 3), QStringList({"Region,Q1,Q2,Total", "North,1200,1350.5,2550.5", "South,980,1010,1990"}));
}

void TestEndToEnd::awkwardNamesAndTooManyRows()
{
    RealForm r;
    Form1& f = *r.form;
    QTemporaryDir in;
    const QStringList names{QStringLiteral("Bücher #1 %20 – Straße.xlsx"), QStringLiteral("plain copy.xlsx")};
    for (const QString& n : names) {
        QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), in.filePath(n)));
        f.fileList().AddFileToList(in.filePath(n));
    }
    QByteArray rows;
    for (int i = 1; i <= 66000; ++i)
        rows += QByteArray::number(i) + '\n';
    QFile csv(in.filePath(QStringLiteral("tall.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write(rows);
    csv.close();
    const QString tall = WorkbookChecks::convertWithOffice(csv.fileName(), QStringLiteral("xlsx"), in.path());
    QVERIFY(!tall.isEmpty());
    f.fileList().AddFileToList(tall);
    f.Option2->click(); // beside each source
    QVERIFY(runToEnd(f));
    QCOMPARE(r.errorReports(), QStringList()); // the rows cut are no failure: they are listed before "Done."
    const QStringList lists = r.dialogs.textsOf(QStringLiteral("list"));
    QCOMPARE(lists.size(), 1);
    QCOMPARE(r.dialogs.shown.at(r.dialogs.shown.size() - 2).lines,
             QStringList({tall + QStringLiteral(", sheet \"tall\", A65537: 66000 rows; the .xls format holds 65,536, so "
                                                "the rows below row 65,536 were cut.")}));
    QCOMPARE(r.dialogs.messages().last(), QStringLiteral("Done."));
    QVERIFY(WorkbookChecks::isBinaryWorkbook(in.filePath(QStringLiteral("Bücher #1 %20 – Straße.xls"))));
    QVERIFY(WorkbookChecks::isBinaryWorkbook(in.filePath(QStringLiteral("plain copy.xls"))));
    QVERIFY(WorkbookChecks::isBinaryWorkbook(in.filePath(QStringLiteral("tall.xls"))));
    QCOMPARE(WorkbookChecks::firstSheetAsCsv(in.filePath(QStringLiteral("Bücher #1 %20 – Straße.xls"))).trimmed(),
             QStringLiteral("Name,Value\nalpha,1.5\nbeta,42\nsum,43.5"));
}

// Several workbooks on two offices at once, the third one damaged: the
// others are converted, and the reports come as one after the other.
void TestEndToEnd::twoOfficesDamagedFileInTheMiddle()
{
    OfficeOptions options;
    options.offices = 2;
    RealForm r(options);
    Form1& f = *r.form;
    QTemporaryDir in;
    QTemporaryDir out;
    const QStringList names{"one.xlsx", "two.xlsx", "damaged.xlsx", "four.xlsx", "five.xlsx"};
    for (const QString& n : names) {
        if (n == QLatin1String("damaged.xlsx"))
            QVERIFY(TestFiles::write(in.filePath(n), "PK\x03\x04 this zip breaks off here"));
        else
            QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), in.filePath(n)));
        f.fileList().AddFileToList(in.filePath(n));
    }
    f.Text1->setText(out.path());
    QVERIFY(runToEnd(f));
    const QStringList reports = r.errorReports();
    QVERIFY2(reports.size() == 4, qPrintable(reports.join(QLatin1Char('\n'))));
    QVERIFY2(reports.at(0).contains(in.filePath(QStringLiteral("damaged.xlsx"))), qPrintable(reports.at(0)));
    const char* lines[] = {"at line 100", "at line 124", "at line 126", "at line 128"};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(reports.at(i).contains(QLatin1String(lines[i])), qPrintable(reports.at(i)));
    QCOMPARE(r.dialogs.messages().last(), QStringLiteral("Done."));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"five.xls", "four.xls", "one.xls", "two.xls"}));
    for (const QString n : {"one.xls", "two.xls", "four.xls", "five.xls"})
        QVERIFY2(WorkbookChecks::isBinaryWorkbook(out.filePath(n)), qPrintable(n));
    QVERIFY(r.office.capacity() == 2);
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
