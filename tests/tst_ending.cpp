// How the program ends: a signal ends it as the close button does, and the
// temporaries of a copy that died are removed by the next start, exactly
// those and nothing else.
#include "convert/ConversionJob.h"
#include "convert/InFlightFiles.h"
#include "core/TemporaryJournal.h"
#include "core/TerminationSignals.h"
#include "FormHarness.h"
#include "office/OfficeBackend.h"
#include "office/OfficeProfiles.h"
#include "OfficeTesting.h"
#include "TestFiles.h"
#include "WorkbookChecks.h"

#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The paths this process's journal names now.
QStringList journalEntries()
{
    QStringList paths;
    const QString journal = TemporaryJournal::file();
    if (journal.isEmpty() || !QFileInfo::exists(journal))
        return paths;
    for (const QByteArray& entry : TestFiles::read(journal).split('\0'))
        if (!entry.isEmpty())
            paths << QFile::decodeName(entry);
    return paths;
}

} // namespace

using OfficeTesting::deadPid;

class TestEnding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void journalNotesTemporariesUntilPlaced();
    void nextStartRemovesExactlyWhatDeadCopiesLeft();
    void killedCopyLeavesWorkForTheNextStart();
    void signalIsReceivedInTheEventLoop();
    void signalsEndLikeTheCloseButton_data();
    void signalsEndLikeTheCloseButton();

private:
    OfficeTesting::PrivateRuntimeFolder m_runtime;
    QTemporaryDir m_dir;
    QString m_tall; // a workbook of 150,000 rows: its save takes a while
};

void TestEnding::initTestCase()
{
    TemporaryJournal::start(OfficeProfiles::baseFolder());
    QVERIFY(TemporaryJournal::file().startsWith(m_runtime.path()));
    m_tall = WorkbookChecks::tallWorkbook(m_dir.path(), 150000);
    QVERIFY(!m_tall.isEmpty());
}

// From before the file exists until it is put in place, also while a copy
// converted ahead waits for its turn.
void TestEnding::journalNotesTemporariesUntilPlaced()
{
    FakeSpreadsheetFactory app;
    ScriptedDialogService dialogs;
    InFlightFiles inFlight;
    QString seenAtSave;
    app.state->onCall = [&](const QString& call) {
        if (call.startsWith(QStringLiteral("save ")))
            seenAtSave = journalEntries().join(QLatin1Char('|'));
    };
    const QString target = m_dir.filePath(QStringLiteral("journal/Book.xls"));
    QVERIFY(TestFiles::write(m_dir.filePath(QStringLiteral("journal/Book.xlsx"))));
    ConversionOutcome outcome = ConvertWorkbook(m_dir.filePath(QStringLiteral("journal/Book.xlsx")), target, app, inFlight);
    // The copy lies in a folder of its own, which the journal names.
    const QString temporary = QFileInfo(outcome.temporary).absolutePath();
    QVERIFY(QFileInfo(temporary).fileName().startsWith(QLatin1String(".pelorin-")));
    QVERIFY2(seenAtSave.split(QLatin1Char('|')).contains(temporary), qPrintable(seenAtSave));
    QVERIFY(journalEntries().contains(temporary)); // converted, waiting
    FinishConversion(outcome, dialogs, inFlight);
    QCOMPARE(TestFiles::read(target), QByteArray("converted"));
    QVERIFY(!journalEntries().contains(temporary));
    QVERIFY(!QFileInfo::exists(temporary));
}

// Named regular files of ours go, and named folders of ours with the
// regular files in them (our copy, the office's half-written one); links,
// files not named like ours, files the journal does not name, a folder
// holding anything but regular files, and what living copies noted all
// stay.
void TestEnding::nextStartRemovesExactlyWhatDeadCopiesLeft()
{
    const QString folder = m_dir.filePath(QStringLiteral("left"));
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    const QString left = folder + QStringLiteral("/.pelorin-Ab12Cd.xls");
    const QString precious = folder + QStringLiteral("/precious.xls");
    const QString link = folder + QStringLiteral("/.pelorin-L1nk00.xls");
    const QString users = folder + QStringLiteral("/report.xls");
    const QString unnamed = folder + QStringLiteral("/.pelorin-Zz9999.xls");
    const QString living = folder + QStringLiteral("/.pelorin-Liv1ng.xls");
    const QString leftFolder = folder + QStringLiteral("/.pelorin-F0ld3r");
    const QString linkingFolder = folder + QStringLiteral("/.pelorin-W1thLn");
    for (const QString& f : {left, precious, users, unnamed, living, leftFolder + QStringLiteral("/converted.xls"),
                             leftFolder + QStringLiteral("/lu12345ab.tmp"), linkingFolder + QStringLiteral("/converted.xls")})
        QVERIFY(TestFiles::write(f, "data"));
    QVERIFY(QFile::link(precious, link));
    QVERIFY(QFile::link(precious, linkingFolder + QStringLiteral("/lu12345cd.tmp")));
    auto note = [&](long pid, const QStringList& paths) {
        QByteArray data;
        for (const QString& p : paths)
            data += QFile::encodeName(p) + '\0';
        QVERIFY(TestFiles::write(runtime + QStringLiteral("/temporaries-%1").arg(pid), data));
    };
    note(deadPid(), {left, link, users, folder + QStringLiteral("/.pelorin-Gone00.xls"), leftFolder, linkingFolder});
    note(1, {living}); // a copy that runs
    QCOMPARE(TemporaryJournal::removeLeftovers(runtime), QStringList({left, leftFolder}));
    QCOMPARE(entries(folder), TestFiles::sorted({QStringLiteral(".pelorin-L1nk00.xls"), QStringLiteral(".pelorin-Liv1ng.xls"),
                                                 QStringLiteral(".pelorin-W1thLn"), QStringLiteral(".pelorin-Zz9999.xls"),
                                                 QStringLiteral("precious.xls"), QStringLiteral("report.xls")}));
    QCOMPARE(entries(linkingFolder), QStringList{QStringLiteral("lu12345cd.tmp")});
    QCOMPARE(TestFiles::read(precious), QByteArray("data"));
    QCOMPARE(entries(runtime), QStringList{QStringLiteral("temporaries-1")});
}

// A copy killed while workbooks it converted ahead wait for their turn:
// the next start removes them.
void TestEnding::killedCopyLeavesWorkForTheNextStart()
{
    const QString folder = m_dir.filePath(QStringLiteral("killed"));
    const QString runtime = m_dir.filePath(QStringLiteral("killed-runtime"));
    QVERIFY(QDir().mkpath(runtime));
    for (const char* name : {"a.xlsx", "b.xlsx", "c.xlsx"})
        QVERIFY(TestFiles::write(folder + QLatin1Char('/') + QLatin1String(name), "source"));
    const pid_t child = fork();
    if (child == 0) {
        TemporaryJournal::start(runtime);
        FakeSpreadsheetFactory app;
        InFlightFiles inFlight;
        for (const char* name : {"a", "b", "c"})
            ConvertWorkbook(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".xlsx"),
                            folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".xls"), app, inFlight);
        ::kill(::getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const QStringList left = entries(folder);
    QCOMPARE(left.filter(QStringLiteral(".pelorin-")).size(), 3);
    QCOMPARE(TemporaryJournal::removeLeftovers(runtime).size(), 3);
    QCOMPARE(entries(folder), TestFiles::sorted({QStringLiteral("a.xlsx"), QStringLiteral("b.xlsx"), QStringLiteral("c.xlsx")}));
    QCOMPARE(entries(runtime), QStringList());
}

void TestEnding::signalIsReceivedInTheEventLoop()
{
    TerminationSignals signals;
    QSignalSpy spy(&signals, &TerminationSignals::received);
    ::raise(SIGHUP);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.front().front().toInt(), SIGHUP);
}

void TestEnding::signalsEndLikeTheCloseButton_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A signal during the save of a large workbook: the program ends as the
// close button ends it, and nothing stays beside the user's files: neither
// our temporary nor the office's half-written copy, nor its profile.
void TestEnding::signalsEndLikeTheCloseButton()
{
    QFETCH(int, signalNumber);
    const QString folder = m_dir.filePath(QStringLiteral("signal-%1").arg(signalNumber));
    const QString source = folder + QStringLiteral("/tall.xlsx");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(m_tall, source));
    const QStringList profilesBefore = entries(OfficeProfiles::baseFolder()).filter(QStringLiteral("office-"));
    long pid = 0;
    {
        TestSettings settings;
        ScriptedDialogService dialogs;
        OfficeBackend office;
        int ended = 0;
        Form1Services s;
        s.dialogs = &dialogs;
        s.spreadsheet = &office;
        s.random = [] { return 0.5; };
        s.desktopFolder = [] { return QStringLiteral("/nowhere/Desktop/"); };
        s.endProgram = [&ended] { ++ended; };
        Form1 form(s);
        TerminationSignals endSignals; // as the program wires it
        connect(&endSignals, &TerminationSignals::received, &form, [&form] { form.close(); });
        form.Form_Load();
        form.fileList().AddFileToList(source);
        form.Option2->click(); // beside the source
        QTest::mouseClick(form.PushButton2, Qt::LeftButton);
        QElapsedTimer timer;
        timer.start();
        // The office writes its half-finished copy into our folder.
        auto storing = [&] {
            for (const QString& ours : entries(folder).filter(QStringLiteral(".pelorin-")))
                if (!entries(folder + QLatin1Char('/') + ours).filter(QRegularExpression("^lu.*\\.tmp$")).isEmpty())
                    return true;
            return false;
        };
        while (!storing() && form.converting() && timer.elapsed() < 120000)
            QTest::qWait(2);
        if (!form.converting())
            QSKIP("the save ended before the signal could come");
        pid = office.officePid();
        ::raise(signalNumber);
        QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 10000);
        QVERIFY(!OfficeTesting::processAlive(pid));
        QCOMPARE(entries(folder), QStringList{QStringLiteral("tall.xlsx")});
        // Nothing it names is left, so the journal is gone too.
        QVERIFY2(!QFileInfo::exists(TemporaryJournal::file()), qPrintable(journalEntries().join(QLatin1Char(' '))));
    }
    QCOMPARE(entries(folder), QStringList{QStringLiteral("tall.xlsx")});
    QCOMPARE(entries(OfficeProfiles::baseFolder()).filter(QStringLiteral("office-")), profilesBefore);
}

QTEST_MAIN(TestEnding)
#include "tst_ending.moc"
