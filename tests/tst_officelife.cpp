// The life of an office from its start to its end: asked to end when it is
// idle, killed when it works, nothing started after the program ended, and
// nothing of an ended office left behind. Against the real office.
#include "office/OfficeBackend.h"
#include "office/OfficeCore.h"
#include "office/OfficeProfiles.h"
#include "OfficeTesting.h"
#include "TestFiles.h"
#include "WorkbookChecks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QtTest>
#include <future>
#include <thread>
#include <unistd.h>

using OfficeTesting::convert;
using OfficeTesting::failureOf;
using OfficeTesting::fixture;
using OfficeTesting::processAlive;

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The office processes that are children of this process now.
QList<long> childOffices()
{
    QList<long> pids;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const long pid = name.toLong(&ok);
        if (!ok || !processAlive(pid))
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (comm) state ppid ..."
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (line.contains("(soffice.bin)") && fields.size() > 1 && fields.at(1).toLong() == getpid())
            pids << pid;
    }
    return pids;
}

// The profiles and pipe sockets of this process's offices.
QStringList officeLeftovers()
{
    QStringList found;
    const QString mine = QStringLiteral("office-%1-").arg(getpid());
    for (const QString& name : entries(OfficeProfiles::baseFolder()))
        if (name.startsWith(mine))
            found << name;
    const QString pipes = QStringLiteral("_pelorin_%1_").arg(getpid());
    for (const QString& name : entries(QStringLiteral("/tmp")))
        if (name.contains(pipes))
            found << name;
    return found;
}

// The pipe sockets in /tmp named after this process's offices.
QStringList officePipes()
{
    QStringList pipes;
    for (const QString& name : entries(QStringLiteral("/tmp")))
        if (name.contains(QStringLiteral("_pelorin_%1_").arg(getpid())))
            pipes << QStringLiteral("/tmp/") + name;
    return pipes;
}

} // namespace

class TestOfficeLife : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void gracefulEndOnlyWhenIdle_data();
    void gracefulEndOnlyWhenIdle();
    void nothingStartsAfterShutdown_data();
    void nothingStartsAfterShutdown();
    void endedOfficesLeaveNoSockets();
    void shutdownDuringStoreRemovesOnlyItsCopy();

private:
    OfficeTesting::PrivateRuntimeFolder m_runtime;
    QTemporaryDir m_dir;
    QString m_tall; // a workbook of 70,000 rows
};

void TestOfficeLife::initTestCase()
{
    m_tall = WorkbookChecks::tallWorkbook(m_dir.path(), 70000);
    QVERIFY(!m_tall.isEmpty());
}

// The window closes while a store runs: the office is ended and its
// half-written copy goes by its exact name; a file of the same form that
// another office made meanwhile stays.
void TestOfficeLife::shutdownDuringStoreRemovesOnlyItsCopy()
{
    const QString folder = m_dir.filePath(QStringLiteral("closed-while-saving"));
    QVERIFY(QDir().mkpath(folder));
    OfficeBackend backend;
    auto app = backend.createInstance();
    app->openWorkbook(m_tall);
    const long pid = backend.officePid();
    auto pending = std::async(std::launch::async, [&] {
        return failureOf([&] {
            app->saveActiveWorkbookAs(folder + QStringLiteral("/tall.xls"), SpreadsheetApp::BinaryWorkbookFormat);
        });
    });
    QElapsedTimer timer;
    timer.start();
    // Until the office writes its copy: it makes the file before it opens
    // it to write, and a file it does not hold open is no copy being written.
    auto writing = [&] {
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            if (f.size() > 0)
                return true;
        return false;
    };
    while (!writing() && timer.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const QString other = QStringLiteral("lu%1%2.tmp").arg(pid).arg(QStringLiteral("8q"));
    QVERIFY(TestFiles::write(folder + QLatin1Char('/') + other));
    backend.shutdown();
    QCOMPARE(pending.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const QString failure = pending.get();
    app.reset();
    if (failure.isEmpty())
        QSKIP("the store finished before the window closed");
    QVERIFY(!processAlive(pid));
    QCOMPARE(entries(folder), QStringList{other});
}


// An office recycled after its share, or killed when a load takes too
// long, takes its pipe sockets with it: only the running offices' remain
// (the one at work, and its successor while that one starts).
void TestOfficeLife::endedOfficesLeaveNoSockets()
{
    OfficeOptions options;
    options.recycleAfter = 2;
    {
        OfficeBackend backend(options);
        auto onlyTheRunningOnes = [&] {
            QStringList running;
            for (long pid : childOffices())
                running += OfficeProfiles::socketsOf(pid);
            for (const QString& pipe : officePipes())
                QVERIFY2(running.contains(pipe), qPrintable(pipe));
            QVERIFY(!officePipes().isEmpty());
        };
        // Each successor takes over once it is connected, so the second
        // recycling may take a few more workbooks than the share.
        QList<long> pids;
        for (int i = 0; i < 20 && QSet<long>(pids.begin(), pids.end()).size() < 3; ++i) {
            convert(backend, fixture(QStringLiteral("plain.xlsx")), m_dir.filePath(QStringLiteral("recycled.xls")));
            pids << backend.officePid();
            onlyTheRunningOnes();
        }
        QCOMPARE(QSet<long>(pids.begin(), pids.end()).size(), 3); // recycled twice
        // The retired offices end in the background; their sockets go with them.
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pids.first()), 5000);
        onlyTheRunningOnes();
        auto app = backend.createInstance();
        backend.setCallTimeoutMs(20);
        QVERIFY(!failureOf([&] { app->openWorkbook(m_tall); }).isEmpty());
        backend.setCallTimeoutMs(120000);
        app.reset();
        convert(backend, fixture(QStringLiteral("plain.xlsx")), m_dir.filePath(QStringLiteral("recycled.xls")));
        onlyTheRunningOnes();
    }
    QCOMPARE(officePipes(), QStringList());
}


void TestOfficeLife::gracefulEndOnlyWhenIdle_data()
{
    QTest::addColumn<bool>("busy");
    QTest::newRow("idle: asked to end") << false;
    QTest::newRow("a call under way: killed") << true;
}

// Calls that are over no longer count: an idle office is asked to end, one
// that works is killed at once.
void TestOfficeLife::gracefulEndOnlyWhenIdle()
{
    QFETCH(bool, busy);
    OfficeCore core{OfficeOptions()};
    for (int i = 0; i < 3; ++i)
        core.call(120000, QStringLiteral("starting"), [](OfficeWorker& w) { w.supervisor.ensureOffice(); });
    const long pid = core.pid();
    QVERIFY(processAlive(pid));
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> pending;
    if (busy) {
        pending = std::async(std::launch::async, [&core, released, started] {
            core.call(120000, QStringLiteral("working"), [released, started](OfficeWorker&) {
                started->set_value();
                released.wait();
            });
        });
        started->get_future().wait();
    }
    core.shutdown();
    QVERIFY(!processAlive(pid));
    // An office asked to end may still be killed when a loaded machine
    // keeps it from ending within its grace; it was asked all the same.
    if (busy)
        QCOMPARE(core.lastEnd(), OfficeSupervisor::End::Killed);
    else
        QVERIFY2(core.lastEnd() == OfficeSupervisor::End::Graceful
                     || core.lastEnd() == OfficeSupervisor::End::KilledAfterAsking,
                 qPrintable(QString::number(int(core.lastEnd()))));
    release->set_value();
    if (pending.valid())
        pending.get();
}

void TestOfficeLife::nothingStartsAfterShutdown_data()
{
    QTest::addColumn<int>("delayMs");
    for (int ms : {0, 2, 10, 40, 150, 400, 900, 1600})
        QTest::addRow("shutdown %d ms into the start", ms) << ms;
}

// Whatever the start is doing when shutdown() comes (sweeping, copying the
// profile, forking, connecting), no office of ours runs afterwards and
// nothing of it stays.
void TestOfficeLife::nothingStartsAfterShutdown()
{
    QFETCH(int, delayMs);
    const QStringList before = officeLeftovers();
    const QList<long> officesBefore = childOffices();
    {
        OfficeCore core{OfficeOptions()};
        core.startInBackground();
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        core.shutdown();
        // The start's task is over once a later task on its thread has run.
        core.call(120000, QStringLiteral("waiting for the start"), [](OfficeWorker&) {});
        QCOMPARE(childOffices(), officesBefore);
        QCOMPARE(TestFiles::sorted(officeLeftovers()), TestFiles::sorted(before));
        QVERIFY(!failureOf([&] {
                     core.call(120000, QStringLiteral("starting"), [](OfficeWorker& w) { w.supervisor.ensureOffice(); });
                 }).isEmpty());
        QCOMPARE(childOffices(), officesBefore);
    }
    QCOMPARE(officeLeftovers(), before);
}


QTEST_GUILESS_MAIN(TestOfficeLife)
#include "tst_officelife.moc"
