/*
 * Accepts connections from this user's `--convert` commands and runs each handed-over job in a
 * Session. The Session owns a ConvertCommand whose error output and standard output go back as
 * frames, and it is also the command's progress listener. accept checks the peer and wires
 * readyRead to readFrom, which dispatches Job, Columns and Stop frames. startJob answers Accepted
 * and starts the command, and the command's finished signal sends Finished and ends the session.
 * endSession defers the deletion to the event loop and lets pending bytes drain before the socket
 * goes, and jobsChanged fires on each session added or removed.
 */
#include "command/JobServer.h"

#include "command/ConvertCommand.h"
#include "command/JobMessages.h"
#include "command/JobProgressListener.h"
#include "command/ProgressLines.h"
#include "command/UserSockets.h"
#include "core/RuntimeFolder.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QTimer>
#include <csignal>

namespace {

// Any exception from RuntimeFolder::path yields an empty path, and listenAt refuses an empty path.
QString runtimeSocket(const QString& name)
{
    try {
        return RuntimeFolder::path() + QLatin1Char('/') + name;
    } catch (...) {
        return QString();
    }
}

} // namespace

// A command's connection and its job. What the command needs to know which
// targets were replaced goes out before the next target is replaced: once
// in the kernel's buffer of a local socket, it reaches the command even if
// this process is killed at once.
struct JobServer::Session : JobProgressListener {
    // Set to null by endSession when the socket has to outlive the session to finish sending.
    QLocalSocket* socket = nullptr;
    std::unique_ptr<ProgressLines> progress;
    std::unique_ptr<ConvertCommand> command;
    // Read by ProgressLines at every redraw, so a Columns frame resizes the bar in the middle of a
    // run.
    int columns = 80;
    bool finished = false; // the exit status went back
    bool ending = false;   // going away once the event loop comes back

    void workbooks(const QStringList& sources) override
    {
        sendNow(JobMessages::Workbooks, JobMessages::encodeWorkbooks(sources));
    }
    void placing(const ReportEntry& entry, quint64 device, quint64 inode) override
    {
        sendNow(JobMessages::Placing, JobMessages::encodePlacement({entry, device, inode}));
    }
    void reported(const ReportEntry& entry) override
    {
        sendNow(JobMessages::Reported, JobMessages::encodeEntry(entry));
    }

    // Unlike the Errors and Output writes, these wait until the frame has left Qt's buffer, for at
    // most 2000 ms, so the news is in the kernel before the command replaces the next target.
    void sendNow(char kind, const QByteArray& data)
    {
        if (!socket || socket->state() != QLocalSocket::ConnectedState)
            return;
        socket->write(JobMessages::frame(kind, data));
        socket->flush();
        // A command that reads slowly holds the run up briefly, not forever.
        const QDeadlineTimer deadline(2000);
        while (socket->bytesToWrite() > 0 && socket->state() == QLocalSocket::ConnectedState && !deadline.hasExpired())
            socket->waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
    }

    ~Session() override
    {
        command.reset(); // before the lines it writes to
        progress.reset();
        // Reached with a socket only when the socket was already unconnected at endSession, or
        // when ~JobServer deletes the session directly.
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
    }
};

JobServer::JobServer(QString socketPath, SpreadsheetAppFactory& factory, QObject* parent)
    : QObject(parent), m_path(std::move(socketPath)), m_factory(factory)
{
    connect(&m_server, &QLocalServer::newConnection, this, &JobServer::accept);
}

JobServer::~JobServer()
{
    close();
    // Sessions still under way are deleted here, and their commands with them; any endSession call
    // still pending for them is dropped, because its context object is this server.
    for (Session* session : std::as_const(m_sessions))
        delete session;
}

QString JobServer::windowSocketPath()
{
    return runtimeSocket(QStringLiteral("convert-window"));
}

QString JobServer::serviceSocketPath()
{
    return runtimeSocket(QStringLiteral("convert-service"));
}

bool JobServer::listen()
{
    return UserSockets::listenAt(m_server, m_path);
}

void JobServer::close()
{
    if (m_server.isListening())
        m_server.close(); // removes the socket file
}

void JobServer::accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // A result of 0 covers both another user and a peer whose credentials cannot be read.
        if (UserSockets::peerOfThisUser(*socket) == 0) {
            // Another user's program: never served, never answered.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* session = new Session;
        session->socket = socket;
        m_sessions.append(session);
        connect(socket, &QLocalSocket::readyRead, this, [this, session] { readFrom(session); });
        // While a job runs, a lost command only stops it; the session then ends through finished,
        // which finds the socket gone and sends no Finished.
        connect(socket, &QLocalSocket::disconnected, this, [this, session] {
            // The command went away (killed): its job stops, the offices stay.
            if (session->command && !session->finished)
                session->command->stop(SIGTERM);
            else
                endSession(session);
        });
        Q_EMIT jobsChanged(jobs());
        // Reads any frames that arrived before the readyRead connection was made.
        readFrom(session);
    }
}

void JobServer::readFrom(Session* session)
{
    char kind = 0;
    QByteArray data;
    bool broken = false;
    // Stops once the session is ending, so no frame reaches a command being torn down; a second
    // Job frame is ignored.
    while (!session->ending && JobMessages::takeFrame(*session->socket, kind, data, broken)) {
        if (kind == JobMessages::Job && !session->command)
            startJob(session, data);
        else if (kind == JobMessages::Columns)
            session->columns = std::max(1, JobMessages::decodeInt(data));
        else if (kind == JobMessages::Stop && session->command && !session->finished)
            session->command->stop(JobMessages::decodeInt(data));
    }
    // An impossible frame length ends the connection without an answer.
    if (broken)
        endSession(session);
}

void JobServer::startJob(Session* session, const QByteArray& data)
{
    const std::optional<JobMessages::JobRequest> job = JobMessages::decodeJob(data);
    // A job that cannot be decoded ends the session without an Accepted.
    if (!job) {
        endSession(session);
        return;
    }
    QLocalSocket* socket = session->socket;
    // Queued ahead of anything the command writes, so the command learns the job was taken before
    // its first Errors or Output frame.
    socket->write(JobMessages::frame(JobMessages::Accepted));
    session->columns = job->columns;
    // Error output goes back as Errors frames and is dropped once the command has disconnected;
    // the width comes from the session for each redraw.
    session->progress = std::make_unique<ProgressLines>(
        [socket](const QByteArray& text) {
            if (socket->state() == QLocalSocket::ConnectedState)
                socket->write(JobMessages::frame(JobMessages::Errors, text));
        },
        job->terminal, [session] { return session->columns; });
    session->command = std::make_unique<ConvertCommand>(job->request, m_factory, *session->progress);
    // Per the class's contract, a stop from the command or from its disconnection leaves the
    // shared offices running.
    session->command->keepOfficesOnStop();
    session->command->setListener(session);
    // Answers false once the command has disconnected, and writes nothing then.
    session->command->setStandardOutput([socket](const QByteArray& text) {
        if (socket->state() != QLocalSocket::ConnectedState)
            return false;
        socket->write(JobMessages::frame(JobMessages::Output, text));
        return true;
    });
    connect(session->command.get(), &ConvertCommand::finished, this, [this, session](int status) {
        // Marked first, so a disconnect that comes after this ends the session instead of stopping
        // a command that is done.
        session->finished = true;
        if (session->socket->state() == QLocalSocket::ConnectedState) {
            session->socket->write(JobMessages::frame(JobMessages::Finished, JobMessages::encodeInt(status)));
            session->socket->flush();
        }
        endSession(session);
    });
    session->command->start();
}

void JobServer::endSession(Session* session)
{
    // Both the disconnect handler and finished can call this; only the first call schedules
    // anything.
    if (session->ending)
        return;
    session->ending = true;
    // Not at once: this may run inside the command's own signal.
    QTimer::singleShot(0, this, [this, session] {
        if (session->socket->state() == QLocalSocket::ConnectedState && session->socket->bytesToWrite() > 0) {
            // What is left for the command goes out before the connection ends.
            session->socket->disconnectFromServer();
        }
        m_sessions.removeOne(session);
        // A socket that is still closing outlives the session: it is cut off from this server's
        // handlers and deletes itself once it disconnects, so frames still buffered, Finished
        // among them, can reach the command.
        if (session->socket->state() != QLocalSocket::UnconnectedState) {
            QLocalSocket* socket = session->socket;
            session->socket = nullptr;
            socket->disconnect(this);
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (socket->state() == QLocalSocket::ConnectedState)
                socket->disconnectFromServer();
        }
        // The Session destructor aborts the socket only if it still holds one, that is, one
        // already unconnected.
        delete session;
        Q_EMIT jobsChanged(jobs());
    });
}
