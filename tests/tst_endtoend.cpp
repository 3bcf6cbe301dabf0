// The whole program with the real LibreOffice, loaded from the plugin
// beside the executable as the program loads it: samples and workbooks
// with awkward names through the start button, several offices at once.
#include "FormHarness.h"
#include "convert/OfficePlugin.h"
#include "gui/FileListView.h"
#include "OfficeTesting.h"
#include "TestFiles.h"
#include "WorkbookChecks.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QLoggingCategory>
#include <QtTest>
#include <mutex>

namespace {

QString fixture(const QString& name)
{
    return qEnvironmentVariable("PELORIN_SOURCE_DIR") + QStringLiteral("/tests/fixtures/") + name;
}

// PELORIN_OFFICES for as long as it lives; unset when `offices` is 0.
class OfficeCount {
public:
    // A count of zero or less unsets the variable instead of setting it, so a default RealForm
    // runs with no PELORIN_OFFICES at all.
    explicit OfficeCount(int offices)
    {
        if (offices > 0)
            qputenv("PELORIN_OFFICES", QByteArray::number(offices));
        else
            qunsetenv("PELORIN_OFFICES");
    }
    // Unsets the variable on every destruction; a value set before this object existed is not put
    // back.
    ~OfficeCount() { qunsetenv("PELORIN_OFFICES"); }
};

// A main window that drives the real office, loaded from the plugin in the
// built program's folder as the program does it.
struct RealForm {
    OfficeTesting::PrivateRuntimeFolder runtime;
    TestSettings settings;
    ScriptedDialogService dialogs;
    // Declared before office and form so the member initializer sets or unsets the variable before
    // the constructor body loads the plugin, and the variable is cleared only after the destructor
    // body has shut the office down.
    OfficeCount count;
    std::unique_ptr<SpreadsheetAppFactory> office;
    std::unique_ptr<Form1> form;

    explicit RealForm(int offices = 0) : count(offices)
    {
        // The override comes first so that LoadOfficePlugin looks for the plugin in the folder
        // named by PELORIN_BIN_DIR.
        SetProgramFolderOverride(qEnvironmentVariable("PELORIN_BIN_DIR"));
        office = LoadOfficePlugin();
        Form1Services s;
        s.dialogs = &dialogs;
        s.spreadsheet = office.get();
        // A fixed 0.5 makes anything the form draws from random the same on every run, and the
        // empty endProgram keeps the test process alive if the form asks to end.
        s.random = [] { return 0.5; };
        s.desktopFolder = [] { return QStringLiteral("/nowhere/Desktop/"); };
        s.endProgram = [] {};
        form = std::make_unique<Form1>(s);
        form->Form_Load();
        office->warmUp(); // as the program does once the window shows
    }
    ~RealForm()
    {
        // The form is destroyed before shutdown because it holds a raw pointer to the office, set
        // from office.get(); the override is cleared last so later tests do not inherit it.
        form.reset();
        office->shutdown();
        SetProgramFolderOverride(QString());
    }

    // Texts of the "Application Error" dialogs in the order they were shown; tests compare it with
    // an empty list to assert that no conversion failed.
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
    void twoWorkbooksAtOnceOnTwoOffices();
};

void TestEndToEnd::shippedSamplesConvert()
{
    RealForm r;
    Form1& f = *r.form;
    QVERIFY(!f.programEnded());
    QTest::mouseClick(f.PushButton9, Qt::LeftButton);
    // The button adds the shipped samples, three of them, before the output folder in Text1 is
    // set.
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
    // The first rows show the totals the workbook holds, e.g. North's 2550.5 is 1200 plus 1350.5.
    QCOMPARE(rows.mid(0, 3), QStringList({"Region,Q1,Q2,Total", "North,1200,1350.5,2550.5", "South,980,1010,1990"}));
}

void TestEndToEnd::awkwardNamesAndTooManyRows()
{
    RealForm r;
    Form1& f = *r.form;
    QTemporaryDir in;
    const QStringList names{QStringLiteral("Bücher #1 %20 – Straße.xlsx"), QStringLiteral("plain copy.xlsx")};
    for (const QString& n : names) {
        // The awkward name mixes non-ASCII letters, '#', '%20' and a dash; the .xls checks below
        // expect the same base name, with nothing decoded or escaped.
        QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), in.filePath(n)));
        f.fileList().AddFileToList(in.filePath(n));
    }
    QByteArray rows;
    // 66,000 rows is 464 past the 65,536 an .xls sheet holds, so rows 65,537 to 66,000 are cut.
    for (int i = 1; i <= 66000; ++i)
        rows += QByteArray::number(i) + '\n';
    QFile csv(in.filePath(QStringLiteral("tall.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write(rows);
    csv.close();
    const QString tall = WorkbookChecks::convertWithOffice(csv.fileName(), QStringLiteral("xlsx"), in.path());
    QVERIFY(!tall.isEmpty());
    f.fileList().AddFileToList(tall);
    // With outputs written beside each source, every .xls is looked for in the input folder.
    f.Option2->click(); // beside each source
    QVERIFY(runToEnd(f));
    QCOMPARE(r.errorReports(), QStringList()); // the rows cut are no failure: they are listed before "Done."
    const QStringList lists = r.dialogs.textsOf(QStringLiteral("list"));
    QCOMPARE(lists.size(), 1);
    // The second-to-last dialog is the one list, naming the tall workbook and its cut, with
    // "Done." last.
    QCOMPARE(r.dialogs.shown.at(r.dialogs.shown.size() - 2).lines,
             QStringList({tall, QStringLiteral("    sheet \"tall\", A65537: 66000 rows; the .xls format holds 65,536, so "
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
    RealForm r(2);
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
    // Each report must hold its own "at line" text in this order, the first one also naming the
    // damaged file.
    for (int i = 0; i < 4; ++i)
        QVERIFY2(reports.at(i).contains(QLatin1String(lines[i])), qPrintable(reports.at(i)));
    QCOMPARE(r.dialogs.messages().last(), QStringLiteral("Done."));
    // Hidden entries are listed too, so any leftover file in the output folder fails the check;
    // entryList sorts by name, giving five, four, one, two.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"five.xls", "four.xls", "one.xls", "two.xls"}));
    for (const QString n : {"one.xls", "two.xls", "four.xls", "five.xls"})
        QVERIFY2(WorkbookChecks::isBinaryWorkbook(out.filePath(n)), qPrintable(n));
    QVERIFY(r.office->capacity() == 2);
}

namespace {

// When each workbook's load ended and how long it took, from the
// program's timing lines.
struct LoadTimes {
    static inline std::mutex mutex;
    static inline QElapsedTimer clock;
    // Shared by the handler, which Qt may call from the threads that log, and by the test, so
    // spans is read and written under mutex.
    static inline QList<QPair<double, double>> spans; // start, end in ms
    static inline QtMessageHandler previous = nullptr;

    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Timing lines are swallowed whether or not they start with "load "; every other message
        // goes to the handler that was installed before.
        if (context.category && qstrcmp(context.category, "pelorin.timing") == 0) {
            if (message.startsWith(QLatin1String("load "))) {
                // The second space-separated field is the load's length; e.g. "load 350" arriving
                // at 1000 ms on clock gives the span 650 to 1000.
                const double ms = message.section(QLatin1Char(' '), 1, 1).toDouble();
                const double end = double(clock.nsecsElapsed()) / 1e6;
                std::lock_guard lock(mutex);
                spans.append({end - ms, end});
            }
            return;
        }
        previous(type, context, message);
    }
};

} // namespace

// Loaded as the program loads it, with two offices: workbooks are loaded
// at the same time, each on an office of its own.
void TestEndToEnd::twoWorkbooksAtOnceOnTwoOffices()
{
    RealForm r(2);
    Form1& f = *r.form;
    QCOMPARE(r.office->capacity(), 2);
    QTemporaryDir in;
    QTemporaryDir out;
    QByteArray rows;
    // A workbook of 20,000 rows makes each load take long enough for two loads to overlap; it is
    // converted once and copied four times.
    for (int i = 1; i <= 20000; ++i)
        rows += QByteArray::number(i) + ",text " + QByteArray::number(i) + '\n';
    QVERIFY(TestFiles::write(in.filePath(QStringLiteral("big.csv")), rows));
    const QString big =
        WorkbookChecks::convertWithOffice(in.filePath(QStringLiteral("big.csv")), QStringLiteral("xlsx"), in.path());
    QVERIFY(!big.isEmpty());
    for (int i = 1; i <= 4; ++i) {
        const QString copy = in.filePath(QStringLiteral("copy%1.xlsx").arg(i));
        QVERIFY(QFile::copy(big, copy));
        f.fileList().AddFileToList(copy);
    }
    f.Text1->setText(out.path());
    // The timing category is switched on so that its debug lines reach the handler.
    QLoggingCategory::setFilterRules(QStringLiteral("pelorin.timing.debug=true"));
    LoadTimes::clock.start();
    LoadTimes::spans.clear();
    // The clock is started and spans cleared before the handler goes in, so every span is measured
    // from the same zero.
    LoadTimes::previous = qInstallMessageHandler(&LoadTimes::handler);
    const bool ended = runToEnd(f, 240000);
    // The handler and filter rules are restored before any QVERIFY, since a failed check returns
    // at once and would leave them installed.
    qInstallMessageHandler(LoadTimes::previous);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(ended);
    QCOMPARE(r.errorReports(), QStringList());
    QCOMPARE(QDir(out.path()).entryList({QStringLiteral("*.xls")}, QDir::Files).size(), 4);
    std::lock_guard lock(LoadTimes::mutex);
    QCOMPARE(LoadTimes::spans.size(), 4);
    bool overlap = false;
    for (qsizetype i = 0; i < LoadTimes::spans.size(); ++i)
        for (qsizetype j = i + 1; j < LoadTimes::spans.size(); ++j)
            if (LoadTimes::spans[i].first < LoadTimes::spans[j].second
                && LoadTimes::spans[j].first < LoadTimes::spans[i].second)
                overlap = true;
    QVERIFY2(overlap, "no two workbooks were loaded at the same time");
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
