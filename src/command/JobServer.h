#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>

class QLocalSocket;
class SpreadsheetAppFactory;

// Converts the jobs that `--convert` commands hand over, on offices this
// process keeps running (the open window's, the conversion service's). It
// listens on a socket of the user's alone in the private runtime folder and
// serves only this user. Each job runs as the command itself would run it,
// a ConvertCommand of its own next to any other run on the same offices
// (the factory gives each an idle office, or the least busy one); its
// progress, report and exit status go back to the command. A command that
// goes away, or asks to stop, stops its job; the offices stay.
class JobServer : public QObject {
    Q_OBJECT
public:
    JobServer(QString socketPath, SpreadsheetAppFactory& factory, QObject* parent = nullptr);
    ~JobServer() override;

    // The sockets of the window and of the conversion service, in the
    // runtime folder; empty when there is no private runtime folder.
    static QString windowSocketPath();
    static QString serviceSocketPath();

    // False when another process serves there already, or something that
    // is not our socket lies at its place.
    bool listen();
    bool listening() const { return m_server.isListening(); }
    // Stops taking jobs and removes the socket; jobs under way go on.
    void close();
    // Connections being served, a job's or one whose job is on its way.
    int jobs() const { return int(m_sessions.size()); }

Q_SIGNALS:
    // jobs() changed.
    void jobsChanged(int jobs);

private:
    struct Session;
    void accept();
    void readFrom(Session* session);
    void startJob(Session* session, const QByteArray& data);
    void endSession(Session* session);

    QString m_path;
    SpreadsheetAppFactory& m_factory;
    QLocalServer m_server;
    QList<Session*> m_sessions;
};
