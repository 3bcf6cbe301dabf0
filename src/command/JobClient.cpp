#include "command/JobClient.h"

#include "command/UserSockets.h"

#include <cstdio>

namespace {

void writeAll(std::FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

JobClient::JobClient(QObject* parent) : QObject(parent)
{
    connect(&m_socket, &QLocalSocket::readyRead, this, &JobClient::readAll);
    connect(&m_socket, &QLocalSocket::disconnected, this, &JobClient::lost);
    connect(&m_socket, &QLocalSocket::errorOccurred, this, [this] {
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
    m_stopSignal = signalNumber;
    m_socket.write(JobMessages::frame(JobMessages::Stop, JobMessages::encodeInt(signalNumber)));
    m_socket.flush();
}

void JobClient::setColumns(int columns)
{
    if (!m_ended && m_socket.state() == QLocalSocket::ConnectedState)
        m_socket.write(JobMessages::frame(JobMessages::Columns, JobMessages::encodeInt(columns)));
}

void JobClient::readAll()
{
    char kind = 0;
    QByteArray data;
    bool broken = false;
    while (!m_ended && JobMessages::takeFrame(m_socket, kind, data, broken)) {
        switch (kind) {
        case JobMessages::Accepted: m_accepted = true; break;
        case JobMessages::Errors: writeAll(stderr, data); break;
        case JobMessages::Output: writeAll(stdout, data); break;
        case JobMessages::Finished:
            m_status = JobMessages::decodeInt(data);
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

void JobClient::lost()
{
    if (m_ended)
        return;
    readAll(); // what arrived before the end
    if (m_ended)
        return;
    if (m_stopSignal != 0) {
        m_status = 128 + m_stopSignal;
        end(Outcome::Served);
        return;
    }
    end(m_accepted ? Outcome::Lost : Outcome::NotServed);
}

void JobClient::end(Outcome outcome)
{
    if (m_ended)
        return;
    m_ended = true;
    Q_EMIT finished(outcome);
}
