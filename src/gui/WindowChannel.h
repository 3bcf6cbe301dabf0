#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QUrl>

class QLocalSocket;

// One window per user: the window listens on a local socket in the user's
// runtime folder (a folder of the user's alone, the socket mode 0600), and a
// second start of the program hands its files and folders to it instead of
// opening a window of its own. Both ends make sure the other belongs to the
// same user. A socket that nobody answers on, left by a copy that was killed,
// is replaced.
class WindowChannel : public QObject {
    Q_OBJECT
public:
    // The socket at `socketPath`; by default "window" in the runtime folder.
    explicit WindowChannel(QString socketPath = QString(), QObject* parent = nullptr);
    ~WindowChannel() override;

    static QString DefaultSocketPath(); // empty when there is no private folder

    // Hands `files` to the window of this user that runs already; true when
    // that window took them (it then adds them and comes to the front).
    // False at once when no window listens.
    bool handOver(const QList<QUrl>& files, int timeoutMs = 20000);

    // Makes this program's window the one that a second start reaches. False
    // when another window listens already or the socket cannot be had.
    bool listen();
    bool listening() const { return m_server.isListening(); }
    // Why the last listen() could not have the socket when something else
    // lies at its path (a file, a link, another user's socket): a sentence
    // for the user; empty otherwise.
    QString blocked() const { return m_blocked; }
    // Stops listening and removes the socket.
    void close();

    QString socketPath() const { return m_path; }

Q_SIGNALS:
    // A second start handed these over.
    void filesArrived(const QList<QUrl>& files);

private:
    void accept();
    void readFrom(QLocalSocket* socket);

    QString m_path;
    QString m_blocked;
    QLocalServer m_server;
};
