#pragma once

#include <QString>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

// Local sockets of this user's alone: the checks both ends of a socket in
// the private runtime folder make before they trust each other.
namespace UserSockets {

// The process at the other end of a connected socket, when it runs as this
// user; 0 otherwise (another user, or it cannot be asked).
pid_t peerOfThisUser(const QLocalSocket& socket);
// A socket file of this user's, and nothing else, at `path`.
bool ownSocket(const QString& path);
// Connects to the socket of this user's at `path`; false at once when
// there is none, nobody answers there, or the one answering is another user.
bool connectToOwn(QLocalSocket& socket, const QString& path, pid_t* peer = nullptr);
// Listens at `path` with mode 0600. A socket of ours nobody answers on (a
// killed copy's) is replaced; anything else there, or someone answering,
// makes it false.
bool listenAt(QLocalServer& server, const QString& path);

} // namespace UserSockets
