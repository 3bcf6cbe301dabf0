#pragma once

#include "command/JobMessages.h"

#include <QLocalSocket>
#include <QStringList>
#include <optional>
#include <QObject>
#include <sys/types.h>

// The command's end of a handed-over job: sends the job, writes what comes
// back to its own error and standard output, and ends with the exit status
// that comes back. A signal to stop is passed on.
class JobClient : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        NotServed, // nobody took the job: the command does it some other way
        Served,    // the job ran there; status() is its exit status
        Lost,      // the converting process ended in the middle of the job
    };

    explicit JobClient(QObject* parent = nullptr);

    // Connects to the process of this user's serving at `path`; false at
    // once when there is none.
    bool connectTo(const QString& path);
    // Sends the job; finished() tells how it went.
    void send(const JobMessages::JobRequest& job);
    // Ctrl-C or SIGTERM: the job stops there as it would here. A second
    // signal ends the command at once.
    void stop(int signalNumber);
    // The terminal's width changed.
    void setColumns(int columns);

    int status() const { return m_status; }
    pid_t peer() const { return m_peer; }

    // What the converter told of the job before it was lost: the sources
    // it was to convert (empty when it did not say), and each workbook's
    // line of the report, with the one whose target it was replacing when
    // it died, when the target shows that it was replaced.
    const QStringList& workbooks() const { return m_workbooks; }
    bool workbooksTold() const { return m_workbooksTold; }
    QList<ReportEntry> settled() const;

Q_SIGNALS:
    void finished(JobClient::Outcome outcome);

private:
    void readAll();
    void lost();
    void end(Outcome outcome);

    QLocalSocket m_socket;
    pid_t m_peer = 0;
    bool m_accepted = false;
    bool m_ended = false;
    int m_stopSignal = 0;
    int m_status = 0;
    QString m_outputError; // why the report could not go to the standard output
    QStringList m_workbooks;
    bool m_workbooksTold = false;
    QList<ReportEntry> m_reported;
    std::optional<JobMessages::Placement> m_placing; // told, not yet reported
};
