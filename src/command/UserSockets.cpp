/*
 * Checks both ends of a local socket against the current user. peerOfThisUser reads the peer's
 * credentials through SO_PEERCRED, and ownSocket examines the path itself without following a
 * link. connectToOwn checks the file, connects within one second and then checks the peer.
 * listenAt removes a stale socket file of this user's before it listens.
 */
#include "command/UserSockets.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UserSockets {

pid_t peerOfThisUser(const QLocalSocket& socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const int fd = int(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || credentials.uid != ::getuid())
        return 0;
    // A pid that is not positive counts as unknown, the same as another user.
    return credentials.pid > 0 ? credentials.pid : 0;
}

bool ownSocket(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode)
        && st.st_uid == ::getuid();
}

bool connectToOwn(QLocalSocket& socket, const QString& path, pid_t* peer)
{
    if (!ownSocket(path))
        return false;
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000))
        return false;
    const pid_t pid = peerOfThisUser(socket);
    if (pid == 0) {
        socket.abort();
        return false;
    }
    if (peer)
        *peer = pid;
    return true;
}

bool listenAt(QLocalServer& server, const QString& path)
{
    if (path.isEmpty())
        return false;
    if (server.isListening())
        return true;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        QLocalSocket probe;
        probe.connectToServer(path);
        // An answer here means a live server owns the path, so it is left alone.
        if (probe.waitForConnected(1000))
            return false; // someone serves there
        if (!ownSocket(path))
            return false; // not ours to remove
        QLocalServer::removeServer(path);
    }
    // Restricts the new socket file to this user.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    return server.listen(path);
}

} // namespace UserSockets
