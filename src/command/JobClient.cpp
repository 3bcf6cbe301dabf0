/*
 * This is the command's side of a handed-over job over a local socket. connectTo() links to the
 * serving process, send() writes the job frame, and readAll() takes frames as they arrive: it
 * records acceptance, the workbook list, the pending placement and the reported entries, and
 * passes error and output bytes on until Finished gives the status. stop(), lost() and Finished
 * all reach end(), which emits finished() at most once. After a lost job, settled() gives what can
 * be counted as done.
 */
#include "command/JobClient.h"

#include "command/UserSockets.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// False, with errno set, when the stream did not take it all.
bool writeAll(std::FILE* stream, const QByteArray& bytes)
{
    // The flush is part of the test, so a failure that only shows on flush also answers false; the
    // caller reads errno right after.
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size())
        && std::fflush(stream) == 0;
}

} // namespace

JobClient::JobClient(QObject* parent) : QObject(parent)
{
    connect(&m_socket, &QLocalSocket::readyRead, this, &JobClient::readAll);
    connect(&m_socket, &QLocalSocket::disconnected, this, &JobClient::lost);
    connect(&m_socket, &QLocalSocket::errorOccurred, this, [this] {
        // An error that leaves the socket connected does not end the job; only an unconnected
        // socket counts as lost.
        if (m_socket.state() == QLocalSocket::UnconnectedState)
            lost();
    });
}

bool JobClient::connectTo(const QString& path)
{
    return UserSockets::connectToOwn(m_socket, path, &m_peer);
}

void JobClient::send(const JobMessages::JobRequest& job)
{
    m_socket.write(JobMessages::frame(JobMessages::Job, JobMessages::encodeJob(job)));
    m_socket.flush();
}

void JobClient::stop(int signalNumber)
{
    if (m_ended)
        return;
    if (m_stopSignal != 0 || !m_accepted) {
        // Asked twice, or before the job was taken: the command ends now.
        m_status = 128 + signalNumber;
        m_socket.abort();
        end(Outcome::Served);
        return;
    }
    // Once passed on, the signal is remembered so that a connection lost afterwards ends with 128
    // plus the signal, not as Lost.
    m_stopSignal = signalNumber;
    m_socket.write(JobMessages::frame(JobMessages::Stop, JobMessages::encodeInt(signalNumber)));
    m_socket.flush();
}

void JobClient::setColumns(int columns)
{
    // This is not flushed; the frame goes out with the socket's next write.
    if (!m_ended && m_socket.state() == QLocalSocket::ConnectedState)
        m_socket.write(JobMessages::frame(JobMessages::Columns, JobMessages::encodeInt(columns)));
}

void JobClient::readAll()
{
    char kind = 0;
    QByteArray data;
    bool broken = false;
    // The loop stops after end(), so frames after Finished are left unread; `broken` reports a
    // frame that cannot be read.
    while (!m_ended && JobMessages::takeFrame(m_socket, kind, data, broken)) {
        switch (kind) {
        case JobMessages::Accepted: m_accepted = true; break;
        case JobMessages::Workbooks:
            if (const auto sources = JobMessages::decodeWorkbooks(data)) {
                m_workbooks = *sources;
                m_workbooksTold = true;
            }
            break;
        case JobMessages::Placing: m_placing = JobMessages::decodePlacement(data); break;
        case JobMessages::Reported:
            if (const auto entry = JobMessages::decodeEntry(data)) {
                // A report for the pending placement clears it, so settled() does not list that
                // workbook twice.
                if (m_placing && m_placing->entry.source == entry->source && m_placing->entry.target == entry->target)
                    m_placing.reset();
                m_reported.append(*entry);
            }
            break;
        case JobMessages::Errors: writeAll(stderr, data); break;
        case JobMessages::Output:
            // Only the first output failure is kept, with errno read straight after the failed
            // write.
            if (!writeAll(stdout, data) && m_outputError.isEmpty())
                m_outputError = QString::fromLocal8Bit(std::strerror(errno));
            break;
        case JobMessages::Finished:
            m_status = JobMessages::decodeInt(data);
            if (!m_outputError.isEmpty()) {
                // As the command alone says it when its report cannot go out.
                writeAll(stderr, QStringLiteral("pelorin-downgrade: The report \"(standard output)\" could not be "
                                                "written: %1\n")
                                     .arg(m_outputError)
                                     .toLocal8Bit());
                // The status is raised to at least 2: 0 or 1 becomes 2, and higher statuses stand.
                if (m_status < 2)
                    m_status = 2;
            }
            end(Outcome::Served);
            return;
        default: break;
        }
    }
    if (broken) {
        m_socket.abort();
        lost();
    }
}

QList<ReportEntry> JobClient::settled() const
{
    QList<ReportEntry> entries = m_reported;
    if (m_placing) {
        // A rename keeps the copy's file: the target is it once replaced.
        struct stat st {};
        // The device and inode told with Placing are checked against the target now. A match means
        // the rename was done, so the entry counts even though its report never came.
        if (::stat(QFile::encodeName(m_placing->entry.target).constData(), &st) == 0
            && quint64(st.st_dev) == m_placing->device && quint64(st.st_ino) == m_placing->inode)
            entries.append(m_placing->entry);
    }
    return entries;
}

void JobClient::lost()
{
    if (m_ended)
        return;
    // A Finished frame already buffered still ends the job as Served.
    readAll(); // what arrived before the end
    if (m_ended)
        return;
    if (m_stopSignal != 0) {
        m_status = 128 + m_stopSignal;
        end(Outcome::Served);
        return;
    }
    // NotServed, for a job never accepted, lets the caller run it some other way.
    end(m_accepted ? Outcome::Lost : Outcome::NotServed);
}

void JobClient::end(Outcome outcome)
{
    if (m_ended)
        return;
    // This is set before emitting, so stop() or lost() called from a handler does nothing.
    m_ended = true;
    Q_EMIT finished(outcome);
}
