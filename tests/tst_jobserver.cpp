// The serving side of a handed-over job, in the window's process: the job
// runs on the window's offices next to the window's own run, each with its
// own results; a job stopped, or whose command goes away, leaves the offices
// running.
#include "command/JobClient.h"
#include "command/JobMessages.h"
#include "command/JobServer.h"
#include "FormHarness.h"
#include "TestFiles.h"

#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>

using JobMessages::Placement;

namespace {

// A command's end of the socket, as the test sees it: every frame the
// server sent, in order.
struct CommandEnd {
    // The readyRead handler appends frames here in arrival order. finished, status and errors all
    // read this list, so they see only what has arrived so far.
    QLocalSocket socket;
    QList<QPair<char, QByteArray>> frames;

    // Waits up to five seconds for the connection and only then installs the reader. On false the
    // socket is unconnected and no handler is attached.
    bool connectTo(const QString& path)
    {
        socket.connectToServer(path);
        if (!socket.waitForConnected(5000))
            return false;
        QObject::connect(&socket, &QLocalSocket::readyRead, &socket, [this] {
            char kind = 0;
            QByteArray data;
            bool broken = false;
            // One readyRead may carry several frames or only part of one, so frames are taken
            // until takeFrame finds no whole one. The broken flag is not looked at.
            while (JobMessages::takeFrame(socket, kind, data, broken))
                frames.append({kind, data});
        });
        return true;
    }
    void send(char kind, const QByteArray& data) { socket.write(JobMessages::frame(kind, data)); }
    // True only while the newest frame received is Finished.
    bool finished() const { return !frames.isEmpty() && frames.constLast().first == JobMessages::Finished; }
    // Decodes the last frame, so the value means something only once finished() is true.
    int status() const { return JobMessages::decodeInt(frames.constLast().second); }
    QString errors() const
    {
        QByteArray text;
        for (const auto& [kind, data] : frames)
            if (kind == JobMessages::Errors)
                text += data;
        // Errors frames are pieces of one text stream and are joined before decoding, so a
        // character split across two frames is decoded whole.
        return QString::fromLocal8Bit(text);
    }
};

// The identity of a file, as a placement names it.
bool identityOf(const QString& path, quint64& device, quint64& inode)
{
    struct stat st {};
    // stat reads the path as it is now. After a rename, the device and inode are those of the file
    // that moved there.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    device = quint64(st.st_dev);
    inode = quint64(st.st_ino);
    return true;
}

} // namespace

class TestJobServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void jobRunsBesideTheWindowsOwnRun();
    void stoppedJobKeepsTheOffices_data();
    void stoppedJobKeepsTheOffices();
    void lostConverterLeavesWhatItPlaced_data();
    void lostConverterLeavesWhatItPlaced();
};

void TestJobServer::jobRunsBesideTheWindowsOwnRun()
{
    FormHarness h;
    Form1& form = h.load();
    // Two offices and a 150 ms delay on opening each window file keep the window's run busy while
    // the job arrives and shares the offices.
    h.spreadsheet.state->capacity = 2;
    QTemporaryDir folder;
    const QString windowOut = folder.filePath(QStringLiteral("window"));
    const QString jobOut = folder.filePath(QStringLiteral("job"));
    QVERIFY(QDir().mkpath(windowOut) && QDir().mkpath(jobOut));
    form.Text1->setText(windowOut);
    for (const QString& name : {"/in/w1.xlsx", "/in/w2.xlsx", "/in/w3.xlsx"}) {
        form.fileList().AddFileToList(name);
        h.spreadsheet.state->openDelays[name] = 150;
    }
    const QString c1 = folder.filePath(QStringLiteral("c1.xlsx"));
    const QString c2 = folder.filePath(QStringLiteral("c2.xlsx"));
    QVERIFY(TestFiles::write(c1, "one") && TestFiles::write(c2, "two"));
    // Only c2 gets a loss on saving. That makes it the lossy entry and gives the job status 1,
    // where a clean job ends with 0.
    h.spreadsheet.state->saveLosses[c2] = {{QString(), QStringLiteral("S"), QStringLiteral("A1"),
                                            LossText(QStringLiteral("Some text was cut."))}};

    JobServer server(folder.filePath(QStringLiteral("jobs")), h.spreadsheet);
    QVERIFY(server.listen());
    // The window's run is started by a real click before the command connects, so the job is
    // served while converting() is true.
    QTest::mouseClick(form.PushButton2, Qt::LeftButton);
    QVERIFY(form.converting());
    CommandEnd command;
    QVERIFY(command.connectTo(folder.filePath(QStringLiteral("jobs"))));
    JobMessages::JobRequest job;
    job.request.inputs = {c1, c2};
    job.request.toFolder = jobOut;
    job.request.extensions = {QStringLiteral("xlsx")};
    // A report file of "-" sends the report back over the socket as Output frames, which are
    // gathered below.
    job.request.reportFile = QStringLiteral("-");
    command.send(JobMessages::Job, JobMessages::encodeJob(job));

    // Both the job's Finished frame and the end of the window's run are awaited, since either may
    // come last.
    QTRY_VERIFY_WITH_TIMEOUT(command.finished() && !form.converting(), 20000);
    QCOMPARE(command.frames.constFirst().first, JobMessages::Accepted);
    QCOMPARE(command.status(), 1);
    const QString errors = command.errors();
    QVERIFY2(errors.startsWith("[1/2] converted: " + c1 + "\n[2/2] lossy: " + c2 + "\n"), qPrintable(errors));
    QVERIFY2(errors.endsWith("2 workbook(s): 1 converted, 1 with losses, 0 failed.\n"), qPrintable(errors));
    QByteArray report;
    for (const auto& [kind, data] : command.frames)
        if (kind == JobMessages::Output)
            report += data;
    // Two workbooks give three report lines. The c2 line holds source, target and result separated
    // by tabs.
    QCOMPARE(report.count('\n'), 3);
    QVERIFY(report.contains(QFile::encodeName(c2) + '\t' + QFile::encodeName(jobOut) + "/c2.xls\tlossy\t"));
    // Each run has its own results and its own reports: the window's loss
    // list is not the job's.
    QCOMPARE(QDir(jobOut).entryList(QDir::Files | QDir::Hidden), QStringList({"c1.xls", "c2.xls"}));
    QCOMPARE(QDir(windowOut).entryList(QDir::Files | QDir::Hidden), QStringList({"w1.xls", "w2.xls", "w3.xls"}));
    QVERIFY(h.dialogs.textsOf(QStringLiteral("list")).isEmpty());
    QCOMPARE(h.dialogs.messages().back(), QStringLiteral("Done."));
    QVERIFY(h.reports().isEmpty());
    // Neither the job's end nor the window's end shuts the offices down.
    QCOMPARE(h.spreadsheet.state->shutdowns, 0);
    // QTRY is used because the server may drop its job only after the Finished frame has been
    // read.
    QTRY_COMPARE(server.jobs(), 0);

    // What the command needs should the window die: the workbooks first;
    // then, for each, the placement before its target is replaced, naming
    // the file that is now the target, and its line before the next one is
    // placed.
    QStringList order;
    for (const auto& [kind, data] : command.frames) {
        if (kind == JobMessages::Workbooks) {
            QCOMPARE(JobMessages::decodeWorkbooks(data).value_or(QStringList()), QStringList({c1, c2}));
            order << QStringLiteral("workbooks");
        } else if (kind == JobMessages::Placing) {
            const std::optional<Placement> placement = JobMessages::decodePlacement(data);
            QVERIFY(placement);
            quint64 device = 0, inode = 0;
            // The target must already carry the device and inode that the placement named, so a
            // command can later tell from the file alone whether the replacement happened.
            QVERIFY(identityOf(placement->entry.target, device, inode));
            QCOMPARE(placement->device, device);
            QCOMPARE(placement->inode, inode);
            order << QStringLiteral("placing %1 %2").arg(QFileInfo(placement->entry.source).fileName(),
                                                          placement->entry.result);
        } else if (kind == JobMessages::Reported) {
            const std::optional<ReportEntry> entry = JobMessages::decodeEntry(data);
            QVERIFY(entry);
            order << QStringLiteral("reported %1 %2").arg(QFileInfo(entry->source).fileName(), entry->result);
        }
    }
    QCOMPARE(order, QStringList({"workbooks", "placing c1.xlsx converted", "reported c1.xlsx converted",
                                 "placing c2.xlsx lossy", "reported c2.xlsx lossy"}));
}

void TestJobServer::lostConverterLeavesWhatItPlaced_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::newRow("died after replacing the target") << true;
    QTest::newRow("died before replacing it") << false;
}

// The converter dies between telling a placement and reporting it: the
// command tells from the target itself whether it was replaced, and knows
// every workbook reported before and the workbooks it never came to.
void TestJobServer::lostConverterLeavesWhatItPlaced()
{
    QFETCH(bool, replaced);
    QTemporaryDir folder;
    const QString a = folder.filePath(QStringLiteral("a.xlsx"));
    const QString b = folder.filePath(QStringLiteral("b.xlsx"));
    const QString c = folder.filePath(QStringLiteral("c.xlsx"));
    const QString copy = folder.filePath(QStringLiteral(".pelorin-AbCdEf/converted.xls"));
    const QString bTarget = folder.filePath(QStringLiteral("b.xls"));
    // A converted copy inside a hidden work folder and an old target are written first. The copy's
    // identity is taken before any rename.
    QVERIFY(TestFiles::write(copy, "the converted copy") && TestFiles::write(bTarget, "the old target"));
    quint64 device = 0, inode = 0;
    QVERIFY(identityOf(copy, device, inode));
    // rename keeps the inode. In the replaced row, b.xls therefore has the identity told in b's
    // placement; in the other row it still has the old target's identity.
    if (replaced)
        QVERIFY(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(bTarget).constData()) == 0);

    QLocalServer converter;
    QVERIFY(converter.listen(folder.filePath(QStringLiteral("jobs"))));
    const ReportEntry aLine{a, folder.filePath(QStringLiteral("a.xls")), QStringLiteral("converted"), QString()};
    const ReportEntry bLine{b, bTarget, QStringLiteral("lossy"), QStringLiteral("Some text was cut.")};
    // The server here sends a's placement and report, then only b's placement, and then aborts. c
    // is named among the workbooks but never placed.
    connect(&converter, &QLocalServer::newConnection, this, [&] {
        QLocalSocket* socket = converter.nextPendingConnection();
        socket->write(JobMessages::frame(JobMessages::Accepted));
        socket->write(JobMessages::frame(JobMessages::Workbooks, JobMessages::encodeWorkbooks({a, b, c})));
        // a's placement carries the identity 1, 1. a is still expected to be settled in both rows,
        // because its Reported frame follows.
        socket->write(JobMessages::frame(JobMessages::Placing, JobMessages::encodePlacement({aLine, 1, 1})));
        socket->write(JobMessages::frame(JobMessages::Reported, JobMessages::encodeEntry(aLine)));
        socket->write(JobMessages::frame(JobMessages::Placing, JobMessages::encodePlacement({bLine, device, inode})));
        socket->flush();
        socket->abort(); // killed
    });
    JobClient client;
    QVERIFY(client.connectTo(folder.filePath(QStringLiteral("jobs"))));
    JobClient::Outcome outcome = JobClient::Outcome::Served;
    bool ended = false;
    connect(&client, &JobClient::finished, this, [&](JobClient::Outcome how) {
        outcome = how;
        ended = true;
    });
    // An empty request is enough, because this server answers every connection the same way.
    client.send(JobMessages::JobRequest{});
    QTRY_VERIFY_WITH_TIMEOUT(ended, 10000);
    QCOMPARE(outcome, JobClient::Outcome::Lost);
    QVERIFY(client.workbooksTold());
    QCOMPARE(client.workbooks(), QStringList({a, b, c}));
    // b counts as settled only when its target has the identity that was told. c is in workbooks()
    // but never in settled().
    QCOMPARE(client.settled(), replaced ? QList<ReportEntry>({aLine, bLine}) : QList<ReportEntry>({aLine}));
}

void TestJobServer::stoppedJobKeepsTheOffices_data()
{
    QTest::addColumn<bool>("commandGoesAway");
    QTest::newRow("Ctrl-C passed on") << false;
    QTest::newRow("command killed") << true;
}

// The job stops as Ctrl-C stops the command alone, but the offices stay,
// the copies still being written go once their conversions end, and the
// next job is served.
void TestJobServer::stoppedJobKeepsTheOffices()
{
    QFETCH(bool, commandGoesAway);
    FakeSpreadsheetFactory factory;
    // Two offices and a 300 ms save for each of six workbooks leave conversions in flight when the
    // stop comes.
    factory.state->capacity = 2;
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    QStringList sources;
    for (int i = 0; i < 6; ++i) {
        sources << folder.filePath(QStringLiteral("b%1.xlsx").arg(i));
        QVERIFY(TestFiles::write(sources.last(), "x"));
        factory.state->saveDelays[sources.last()] = 300;
    }
    JobServer server(folder.filePath(QStringLiteral("jobs")), factory);
    QVERIFY(server.listen());
    JobMessages::JobRequest job;
    job.request.inputs = sources;
    job.request.toFolder = out;
    job.request.extensions = {QStringLiteral("xlsx")};
    {
        CommandEnd command;
        QVERIFY(command.connectTo(folder.filePath(QStringLiteral("jobs"))));
        command.send(JobMessages::Job, JobMessages::encodeJob(job));
        // Waiting for the first progress line means at least one workbook is done before the stop.
        QTRY_VERIFY_WITH_TIMEOUT(command.errors().contains(QStringLiteral("[1/6]")), 10000);
        if (commandGoesAway) {
            // Aborting the socket is the command vanishing without a word, so the server has to
            // notice the lost connection by itself.
            command.socket.abort();
        } else {
            // A passed-on Ctrl-C travels as a Stop frame carrying SIGINT. The job then ends with
            // the shell convention of 128 plus the signal number.
            command.send(JobMessages::Stop, JobMessages::encodeInt(SIGINT));
            QTRY_VERIFY_WITH_TIMEOUT(command.finished(), 10000);
            QCOMPARE(command.status(), 128 + SIGINT);
            QVERIFY2(command.errors().contains(QStringLiteral("Stopped: ")), qPrintable(command.errors()));
        }
    }
    // In both rows the server must drop the job. The longer wait allows for copies still being
    // saved.
    QTRY_COMPARE_WITH_TIMEOUT(server.jobs(), 0, 10000);
    QCOMPARE(factory.state->shutdowns, 0);
    // Only whole results are left, no copy being written.
    const QStringList left = QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // At least one result and fewer than six: the stop came in the middle of the run.
    QVERIFY2(!left.isEmpty() && left.size() < 6, qPrintable(left.join(' ')));
    for (const QString& name : left)
        QVERIFY2(name.endsWith(QLatin1String(".xls")) && !name.startsWith(QLatin1Char('.')), qPrintable(name));

    // The next job is served on the same offices.
    factory.state->saveDelays.clear();
    // Only the last source is sent again, with the delays cleared. It must end with status 0 on
    // the same factory.
    job.request.inputs = {sources.constLast()};
    CommandEnd next;
    QVERIFY(next.connectTo(folder.filePath(QStringLiteral("jobs"))));
    next.send(JobMessages::Job, JobMessages::encodeJob(job));
    QTRY_VERIFY_WITH_TIMEOUT(next.finished(), 10000);
    QCOMPARE(next.status(), 0);
}

QTEST_MAIN(TestJobServer)
#include "tst_jobserver.moc"
