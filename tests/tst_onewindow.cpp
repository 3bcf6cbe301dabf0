// One window per user: a second start hands its files to the window that
// runs, through a socket of this user's alone; a killed copy's socket is
// replaced, never trusted.
#include "core/RuntimeFolder.h"
#include "FormHarness.h"
#include "gui/WindowChannel.h"
#include "TestFiles.h"

#include <QProcess>
#include <QtTest>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// XDG_RUNTIME_DIR pointed at a fresh folder of ours for one test.
class RuntimeFolderForTest {
public:
    RuntimeFolderForTest() : m_old(qgetenv("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    ~RuntimeFolderForTest() { qputenv("XDG_RUNTIME_DIR", m_old); }
    QString path() const { return m_dir.path(); }

private:
    QByteArray m_old;
    QTemporaryDir m_dir;
};

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// What a killed copy leaves: a socket file nobody listens on.
bool leaveStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && S_ISSOCK(modeOf(path));
}

// Hands files over from another thread, as a second start would, while this
// thread's event loop lets the window answer.
bool handOverFromAside(const QString& socketPath, const QList<QUrl>& files)
{
    auto done = std::async(std::launch::async, [socketPath, files] {
        WindowChannel second(socketPath);
        return second.handOver(files, 10000);
    });
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    return done.get();
}

} // namespace

class TestOneWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondStartHandsItsFilesToTheWindow();
    void socketIsThisUsersAlone();
    void staleSocketIsReplacedNeverTrusted();
    void liveWindowKeepsItsSocket();
    void foreignFileAtTheSocketPathStays_data();
    void foreignFileAtTheSocketPathStays();
};

void TestOneWindow::secondStartHandsItsFilesToTheWindow()
{
    RuntimeFolderForTest runtime;
    FormHarness h;
    Form1& form = h.load();
    WindowChannel channel;
    QVERIFY(channel.listen());
    connect(&channel, &WindowChannel::filesArrived, &form, &Form1::AddHandedFiles);
    form.fileList().AddFileToList(QStringLiteral("/already/listed.xlsx"));

    QTemporaryDir files;
    const QString book = files.filePath(QStringLiteral("Book one.xlsx"));
    QVERIFY(TestFiles::write(book));
    QVERIFY(TestFiles::write(files.filePath(QStringLiteral("tree/a.xlsx"))));
    QVERIFY(TestFiles::write(files.filePath(QStringLiteral("tree/sub/b.txt"))));

    QProcess second;
    second.setProgram(qEnvironmentVariable("PELORIN_BIN_DIR") + QStringLiteral("/pelorin-downgrade"));
    second.setArguments({book, files.filePath(QStringLiteral("tree"))});
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start();
    QVERIFY(second.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 60000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // Added as a drop adds them: the file as given, the folder's whole tree.
    QCOMPARE(h.items(), QStringList({"/already/listed.xlsx", book, files.filePath("tree/a.xlsx"),
                                     files.filePath("tree/sub/b.txt")}));
    QVERIFY(h.reports().isEmpty());
}

void TestOneWindow::socketIsThisUsersAlone()
{
    RuntimeFolderForTest runtime;
    // A runtime folder left open to others is closed again.
    QVERIFY(QDir(runtime.path()).mkdir(QStringLiteral("pelorin-downgrade")));
    ::chmod(QFile::encodeName(runtime.path() + QStringLiteral("/pelorin-downgrade")).constData(), 0777);
    WindowChannel channel;
    QCOMPARE(channel.socketPath(), runtime.path() + QStringLiteral("/pelorin-downgrade/window"));
    QVERIFY(channel.listen());
    QCOMPARE(modeOf(RuntimeFolder::path()) & 07777, mode_t(0700));
    const mode_t socket = modeOf(channel.socketPath());
    QVERIFY(S_ISSOCK(socket));
    QCOMPARE(socket & 077, mode_t(0));
    channel.close();
    QVERIFY(!QFileInfo::exists(channel.socketPath()));
}

void TestOneWindow::staleSocketIsReplacedNeverTrusted()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("window"));
    QVERIFY(leaveStaleSocket(path));
    // Nobody answers there: handing over fails at once.
    QVERIFY(!WindowChannel(path).handOver({QUrl::fromLocalFile(QStringLiteral("/x.xlsx"))}, 2000));
    WindowChannel channel(path);
    QVERIFY(channel.listen());
    QList<QUrl> arrived;
    connect(&channel, &WindowChannel::filesArrived, this, [&](const QList<QUrl>& files) { arrived = files; });
    const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/data/a.xlsx")),
                            QUrl::fromLocalFile(QStringLiteral("/data/b\nc #%.xlsx"))};
    QVERIFY(handOverFromAside(path, files));
    QCOMPARE(arrived, files);
}

void TestOneWindow::liveWindowKeepsItsSocket()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("window"));
    WindowChannel first(path);
    QVERIFY(first.listen());
    WindowChannel second(path);
    QVERIFY(!second.listen()); // the first window answers there
    int arrivals = 0;
    connect(&first, &WindowChannel::filesArrived, this, [&] { ++arrivals; });
    QVERIFY(handOverFromAside(path, {}));
    QCOMPARE(arrivals, 1); // no files still brings the window to the front
}

void TestOneWindow::foreignFileAtTheSocketPathStays_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("a regular file") << false;
    QTest::newRow("a dangling link") << true;
}

// Whatever lies at the socket's place stays, and the window can say why a
// second start will not reach it.
void TestOneWindow::foreignFileAtTheSocketPathStays()
{
    QFETCH(bool, link);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("window"));
    if (link)
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("nowhere")), path));
    else
        QVERIFY(TestFiles::write(path, "not a socket"));
    WindowChannel channel(path);
    QVERIFY(!channel.listen());
    QVERIFY2(channel.blocked().contains(path), qPrintable(channel.blocked()));
    QVERIFY(!channel.handOver({}, 2000));
    if (link)
        QCOMPARE(QFileInfo(path).symLinkTarget(), folder.filePath(QStringLiteral("nowhere")));
    else
        QCOMPARE(TestFiles::read(path), QByteArray("not a socket"));
}

QTEST_MAIN(TestOneWindow)
#include "tst_onewindow.moc"
