// The offices a `--convert` starts, seen from outside: no more than its
// work pays for, and each from a profile prepared so that it starts at
// once (kept in the private folder for the next call).
#include "CommandProcess.h"
#include "OfficeTesting.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QtTest>

using CommandProcess::processesNaming;
using OfficeTesting::fixture;

class TestOfficeStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void officesFollowTheWork_data();
    void officesFollowTheWork();
    void preparedProfileKeptForLaterCalls();

private:
    // Runs the command to its end; the distinct offices seen meanwhile.
    QSet<QString> runWatchingOffices(const QStringList& arguments, int* exitCode);
    QString privateFolder() const { return m_runtime->path() + QStringLiteral("/pelorin-downgrade"); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_runtime;
};

void TestOfficeStart::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_runtime = std::make_unique<QTemporaryDir>(); // made with mode 0700
}

void TestOfficeStart::cleanup()
{
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(m_runtime->path()).isEmpty(), 10000);
}

QSet<QString> TestOfficeStart::runWatchingOffices(const QStringList& arguments, int* exitCode)
{
    QProcess p;
    p.setProcessEnvironment(CommandProcess::environment(m_runtime->path()));
    p.start(CommandProcess::program(), QStringList{QStringLiteral("--convert")} + arguments);
    // An office lives from its start to the end of the command, so looking
    // between short waits sees every one.
    // An office is told by its profile: the first start of a new one may
    // restart it, and what it forks for a moment names the same profile.
    QSet<QString> offices;
    while (!p.waitForFinished(5)) {
        for (const QString& pid : processesNaming(m_runtime->path())) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly))
                for (const QByteArray& arg : cmdline.readAll().split('\0'))
                    if (arg.startsWith("-env:UserInstallation="))
                        offices.insert(QString::fromUtf8(arg));
        }
        if (p.state() == QProcess::NotRunning)
            break;
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (*exitCode != 0)
        qWarning("%s", p.readAllStandardError().constData());
    return offices;
}

void TestOfficeStart::officesFollowTheWork_data()
{
    QTest::addColumn<int>("workbooks");
    QTest::addColumn<int>("fewest");
    QTest::addColumn<int>("most");
    // Three offices allowed each time; a start pays only for enough work.
    QTest::newRow("one workbook, one office") << 1 << 1 << 1;
    QTest::newRow("three workbooks, still one") << 3 << 1 << 1;
    QTest::newRow("sixteen workbooks, more") << 16 << 2 << 3;
}

void TestOfficeStart::officesFollowTheWork()
{
    QFETCH(int, workbooks);
    QFETCH(int, fewest);
    QFETCH(int, most);
    const QString in = m_dir->filePath(QStringLiteral("in"));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(in) && QDir().mkpath(out));
    for (int i = 1; i <= workbooks; ++i)
        QVERIFY(QFile::copy(fixture(QStringLiteral("plain.xlsx")), in + QStringLiteral("/book%1.xlsx").arg(i)));
    int exitCode = -1;
    const QSet<QString> offices =
        runWatchingOffices({QStringLiteral("--offices"), QStringLiteral("3"), QStringLiteral("--to"), out, in}, &exitCode);
    QCOMPARE(exitCode, 0);
    QCOMPARE(int(QDir(out).entryList({QStringLiteral("*.xls")}, QDir::Files).size()), workbooks);
    QVERIFY2(offices.size() >= fewest && offices.size() <= most,
             qPrintable(QStringLiteral("%1 offices").arg(offices.size())));
}

void TestOfficeStart::preparedProfileKeptForLaterCalls()
{
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    // What an earlier office build and a killed copy left in the folder.
    const QString oldSeed = privateFolder() + QStringLiteral("/seed-0000000000000000");
    const QString deadCopy = privateFolder() + QStringLiteral("/seed-copy-999999999-abcdef");
    for (const QString& folder : {oldSeed, deadCopy})
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/user")));
    QFile::setPermissions(privateFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    int exitCode = -1;
    runWatchingOffices({QStringLiteral("--to"), out, fixture(QStringLiteral("plain.xlsx"))}, &exitCode);
    QCOMPARE(exitCode, 0);
    const QStringList seeds =
        QDir(privateFolder()).entryList({QStringLiteral("seed-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(seeds.size(), 1);
    QVERIFY(!seeds.contains(QStringLiteral("seed-0000000000000000")));
    QVERIFY(!QFileInfo::exists(deadCopy));
    const QString seed = privateFolder() + QLatin1Char('/') + seeds.first();
    // The office knew its version: it skipped the graphics self-tests that
    // take most of a start, which leave their log in the profile.
    QFile settings(seed + QStringLiteral("/user/registrymodifications.xcu"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(settings.readAll().contains("ooSetupLastVersion"));
    QVERIFY(!QFileInfo::exists(seed + QStringLiteral("/user/GraphicsRenderTests.log")));
    QVERIFY(!QFileInfo::exists(seed + QStringLiteral("/user/.lock")));
    // No office profile stays behind the command.
    QCOMPARE(QDir(privateFolder()).entryList({QStringLiteral("office-*")}, QDir::Dirs).size(), 0);

    // The next call starts from that seed and leaves it as it is.
    const QDateTime kept = QFileInfo(seed).lastModified();
    QVERIFY(QFile::remove(out + QStringLiteral("/plain.xls")));
    runWatchingOffices({QStringLiteral("--to"), out, fixture(QStringLiteral("plain.xlsx"))}, &exitCode);
    QCOMPARE(exitCode, 0);
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/plain.xls")));
    QCOMPARE(QDir(privateFolder()).entryList({QStringLiteral("seed-*")}, QDir::Dirs | QDir::NoDotAndDotDot),
             seeds);
    QCOMPARE(QFileInfo(seed).lastModified(), kept);
}

QTEST_GUILESS_MAIN(TestOfficeStart)
#include "tst_officestart.moc"
