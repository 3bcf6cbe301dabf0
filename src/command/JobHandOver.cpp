#include "command/JobHandOver.h"

#include "command/ConversionReport.h"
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
#include <algorithm>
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

void say(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// The command's last words when the process converting its job died: what
// was converted before, what was not, and the report of what it told.
void tellLostJob(const JobClient& client, const ConvertRequest& request, Server server, bool terminal)
{
    const QString prefix = QStringLiteral("pelorin-downgrade: ");
    const QString who = server == Server::Window ? QStringLiteral("The window that was converting the workbooks")
                                                 : QStringLiteral("The conversion service");
    // On a terminal the progress line is ended first.
    if (terminal)
        say(QStringLiteral("\n"));
    if (!client.workbooksTold()) {
        // A converter of an older version tells only its lines.
        say(prefix + who + QStringLiteral(" ended in the middle of the job; what it was writing was removed, and the "
                                          "workbooks not reported above were not converted.\n"));
        std::fflush(stderr);
        return;
    }
    const QList<ReportEntry> settled = client.settled();
    QList<ReportEntry> report = settled;
    QStringList converted;
    QStringList notConverted;
    QList<ReportEntry> unclaimed = settled;
    for (const QString& source : client.workbooks()) {
        const auto it = std::find_if(unclaimed.begin(), unclaimed.end(),
                                     [&source](const ReportEntry& e) { return e.source == source; });
        if (it != unclaimed.end()) {
            unclaimed.erase(it);
            continue;
        }
        notConverted << source;
        report.append({source, QString(), QStringLiteral("failed"),
                       QStringLiteral("Not converted: %1 ended before it came to this workbook.").arg(who.toLower())});
    }
    for (const ReportEntry& entry : settled)
        if (entry.result == QLatin1String("converted") || entry.result == QLatin1String("lossy"))
            converted << QStringLiteral("    %1 -> %2\n").arg(entry.source, entry.target);
    say(prefix + who + QStringLiteral(" ended in the middle of the job; what it was writing was removed.\n"));
    say(prefix + QStringLiteral("Converted before it ended: %1 workbook(s)%2\n")
                     .arg(converted.size())
                     .arg(converted.isEmpty() ? QStringLiteral(".") : QStringLiteral(":")));
    say(converted.join(QString()));
    say(prefix + QStringLiteral("Not converted: %1 workbook(s)%2\n")
                     .arg(notConverted.size())
                     .arg(notConverted.isEmpty() ? QStringLiteral(".") : QStringLiteral(":")));
    for (const QString& source : std::as_const(notConverted))
        say(QStringLiteral("    %1\n").arg(source));
    if (!request.reportFile.isEmpty()) {
        ConversionReport written(request.reportFormat);
        for (const ReportEntry& entry : std::as_const(report))
            written.append(entry);
        QString error;
        if (!written.write(request.reportFile, {}, &error))
            say(prefix + QStringLiteral("The report \"%1\" could not be written: %2\n")
                             .arg(request.reportFile == QLatin1String("-") ? QStringLiteral("(standard output)")
                                                                            : request.reportFile,
                                  error));
    }
    std::fflush(stderr);
}

} // namespace

int HandOverJob(const ConvertRequest& request, TerminationSignals& stopSignals)
{
    // A job for a number of offices of its own is not handed over: the
    // window's and the service's offices are as many as they are.
    // A dry run needs no office at all; a time limit of its own is set on
    // offices of its own.
    // A password stays in this process: the job runs on offices of its own.
    if (request.offices > 0 || request.dryRun || request.timeoutSeconds > 0 || !request.passwordFile.isEmpty()
        || qEnvironmentVariableIsSet("PELORIN_PASSWORD"))
        return -1;
    JobMessages::JobRequest job;
    job.request = request;
    job.terminal = ProgressLines::drawsInPlace(STDERR_FILENO);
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
            // Gone for good before its targets are looked at: nothing is
            // replaced after this.
            removeWhatTheDeadLeft(client.peer());
            tellLostJob(client, request, server, job.terminal);
            return 2;
        }
    }
    return -1;
}
