/*
 * Lets a second start of the program pass its list of URLs to the window that already runs, over a
 * local socket. listen() claims the socket path for the window, first removing a socket of this
 * user's that nobody answers on. accept() takes each connection, drops peers of other users and
 * hands the rest to readFrom(), which reads a magic number and then a QDataStream URL list,
 * answers with one byte and emits filesArrived. handOver() is the sending side: it checks that the
 * path holds this user's socket, writes the same message and waits for that byte.
 */
#include "gui/WindowChannel.h"

#include "core/RuntimeFolder.h"

#include <QDataStream>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 Magic = 0x50444c31; // "PDL1"
constexpr char Taken = 'T';
// More than any list of paths a command line can carry.
constexpr qint64 MessageLimit = 16 * 1024 * 1024;

// The user at the other end of a connected local socket.
bool peerIsThisUser(const QLocalSocket& socket)
{
    // SO_PEERCRED makes the kernel report the peer process's credentials; an unconnected socket
    // has no descriptor (fd < 0) and counts as not this user.
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const int fd = int(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
        && credentials.uid == ::getuid();
}

// A socket file of this user's, and nothing else, at `path`.
bool ownSocket(const QString& path)
{
    // lstat, not stat, so a symbolic link at the path is seen as a link and rejected instead of
    // followed.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode)
        && st.st_uid == ::getuid();
}

// Any entry at all counts as taken, a dangling link included.
bool pathTaken(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

// An empty path falls back to the default, which may itself be empty; listen() and handOver() then
// answer false.
WindowChannel::WindowChannel(QString socketPath, QObject* parent)
    : QObject(parent), m_path(socketPath.isEmpty() ? DefaultSocketPath() : std::move(socketPath))
{
    // Limits the socket file's access to its owner.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &WindowChannel::accept);
}

WindowChannel::~WindowChannel()
{
    close();
}

QString WindowChannel::DefaultSocketPath()
{
    try {
        return RuntimeFolder::path() + QStringLiteral("/window");
    } catch (...) {
        return QString();
    }
}

bool WindowChannel::handOver(const QList<QUrl>& files, int timeoutMs)
{
    // Checking the path before connecting means a plain file or another user's socket there is
    // never connected to.
    if (m_path.isEmpty() || !ownSocket(m_path))
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_path);
    // Nothing accepting within a second is taken as no window running.
    if (!socket.waitForConnected(1000) || !peerIsThisUser(socket))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    // The magic number first, then the list; readFrom() reads them in the same order.
    out << Magic << files;
    socket.write(message);
    // Looped because a single wait may return with part of the message still unwritten.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
    // The window answers once it has the whole list.
    if (!socket.waitForReadyRead(timeoutMs))
        return false;
    // Only the exact Taken byte counts; a closed connection or any other byte answers false.
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == Taken;
}

bool WindowChannel::listen()
{
    // Cleared on every call, so blocked() only ever describes the latest attempt.
    m_blocked.clear();
    if (m_path.isEmpty())
        return false;
    if (m_server.isListening())
        return true;
    if (pathTaken(m_path)) {
        // Someone answers: a window runs. Nobody: a killed copy's socket,
        // which goes. Anything but a socket of ours is left alone.
        QLocalSocket probe;
        probe.connectToServer(m_path);
        // A connection that succeeds means a live window owns the path; it is left as it is.
        if (probe.waitForConnected(1000))
            return false;
        if (!ownSocket(m_path)) {
            m_blocked = QStringLiteral("Files opened with this program while this window is open will open another "
                                       "window: %1 is not this program's socket, so it was left alone. Remove it, "
                                       "and the next start will use that place again.")
                            .arg(m_path);
            return false;
        }
        // Deletes the dead socket file so the listen below can create it again.
        QLocalServer::removeServer(m_path);
    }
    return m_server.listen(m_path);
}

void WindowChannel::close()
{
    if (m_server.isListening())
        m_server.close(); // removes the socket file
}

void WindowChannel::accept()
{
    // Drains every pending connection on each signal, not just one.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        // A large list can arrive in several chunks; each readyRead tries to read the whole
        // message again.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        readFrom(socket);
    }
}

void WindowChannel::readFrom(QLocalSocket* socket)
{
    // Checked before parsing, so a peer sending more than the limit is cut off instead of being
    // buffered further.
    if (socket->bytesAvailable() > MessageLimit) {
        socket->abort();
        return;
    }
    QDataStream in(socket);
    // If the stream runs out partway through the list, commitTransaction fails and rewinds, so the
    // next readyRead reads again from the magic number.
    in.startTransaction();
    quint32 magic = 0;
    QList<QUrl> files;
    in >> magic >> files;
    if (!in.commitTransaction())
        return; // the rest is still on its way
    if (magic != Magic) {
        socket->abort();
        return;
    }
    // The answer goes out before the signal, so the sender waiting in handOver() is released
    // whatever the receiver then does.
    socket->write(&Taken, 1);
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT filesArrived(files);
}
