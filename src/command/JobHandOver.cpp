#include "command/JobHandOver.h"

#include "command/ConversionService.h"
#include "command/JobClient.h"
#include "command/JobServer.h"
#include "command/ProgressLines.h"
#include "command/UserSockets.h"
#include "core/ProcessEnded.h"
#include "core/RuntimeFolder.h"
#include "core/TemporaryJournal.h"
#include "core/TerminationSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

// Attempts before the command does its job itself: a service that ends
// just as a command reaches it is started again.
constexpr int Attempts = 3;
// How long a service just started may take before it listens.
constexpr int ServiceStartMs = 15000;

enum class Server { Window, Service };

// After the converting process died: what it was writing beside the
// user's files, noted in its journal, goes as soon as it is gone.
void removeWhatTheDeadLeft(pid_t peer)
{
    const QDeadlineTimer deadline(10000);
    while (peer > 0 && !ProcessEnded(peer) && !deadline.hasExpired())
        QThread::msleep(10);
    try {
        TemporaryJournal::removeLeftovers(RuntimeFolder::path());
    } catch (...) {
    }
}

// Connects to the service, starting it when none listens.
bool reachService(JobClient& client)
{
    const QString path = JobServer::serviceSocketPath();
    if (path.isEmpty())
        return false; // no private folder: no service either
    if (client.connectTo(path))
        return true;
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    if (!ConversionService::startDetached(program.constData()))
        return false;
    const QDeadlineTimer deadline(ServiceStartMs);
    while (!deadline.hasExpired()) {
        if (UserSockets::ownSocket(path) && client.connectTo(path))
            return true;
        QThread::msleep(5);
    }
    return false;
}

} // namespace

int HandOverJob(const ConvertRequest& request, TerminationSignals& stopSignals)
{
    // A job for a number of offices of its own is not handed over: the
    // window's and the service's offices are as many as they are.
    if (request.offices > 0)
        return -1;
    JobMessages::JobRequest job;
    job.request = request;
    job.terminal = ::isatty(STDERR_FILENO) == 1;
    job.columns = ProgressLines::terminalColumns(STDERR_FILENO);
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        JobClient client;
        Server server = Server::Window;
        if (!client.connectTo(JobServer::windowSocketPath())) {
            if (!request.warm || !reachService(client))
                return -1;
            server = Server::Service;
        }
        QObject::connect(&stopSignals, &TerminationSignals::received, &client, &JobClient::stop);
        JobClient::Outcome outcome = JobClient::Outcome::NotServed;
        QObject::connect(&client, &JobClient::finished, &client, [&outcome](JobClient::Outcome how) {
            outcome = how;
            QCoreApplication::exit(0);
        });
        client.send(job);
        // A terminal can be resized during the job: its width follows.
        QTimer columns;
        if (job.terminal) {
            QObject::connect(&columns, &QTimer::timeout, &client, [&client, width = job.columns]() mutable {
                const int now = ProgressLines::terminalColumns(STDERR_FILENO);
                if (now != width)
                    client.setColumns(width = now);
            });
            columns.start(250);
        }
        QCoreApplication::exec();
        if (outcome == JobClient::Outcome::Served)
            return client.status();
        if (outcome == JobClient::Outcome::Lost) {
            // On a terminal the progress line is ended first.
            std::fprintf(stderr, "%spelorin-downgrade: %s ended in the middle of the job; what it was writing "
                                 "was removed, and the workbooks not reported above were not converted.\n",
                         job.terminal ? "\n" : "",
                         server == Server::Window ? "The window that was converting the workbooks"
                                                  : "The conversion service");
            std::fflush(stderr);
            removeWhatTheDeadLeft(client.peer());
            return 2;
        }
    }
    return -1;
}
