#pragma once

#include "command/CommandDialogs.h"
#include "command/ConversionReport.h"
#include "convert/RunObserver.h"
#include "convert/WorkbookConversion.h"
#include "core/CommandLine.h"
#include "core/ListLock.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class CommandLine;
class ConversionRun;
class JobProgressListener;
class ProgressLines;
class SpreadsheetAppFactory;
struct ConversionOutcome;

// `--convert`: the workbooks and folders of the command line converted
// without a window, by the window's own conversion run (same offices, same
// order, same target rules, same reports), with its progress, failures and
// losses as lines of text (each failure once, with its cause), an optional
// report, and an exit status that tells how it went.
class ConvertCommand : public QObject, private RunObserver {
    Q_OBJECT
public:
    // Exit statuses.
    static constexpr int AllConverted = 0;
    static constexpr int SomeWithLosses = 1;
    static constexpr int SomeFailed = 2;
    // ExitStatus::NoInput when there is nothing to convert,
    // ExitStatus::Unavailable when LibreOffice Calc cannot be started.

    ConvertCommand(ConvertRequest request, SpreadsheetAppFactory& factory, ProgressLines& progress,
                   QObject* parent = nullptr);
    ~ConvertCommand() override;

    void start();
    // Ctrl-C or SIGTERM: nothing more is converted or put in place, the
    // copies being written are removed, the offices end. The exit status
    // is 128 + the signal's number.
    void stop(int signalNumber);

    // For a command served by a process whose offices outlive it (the
    // window, the conversion service): stop() leaves the offices running
    // and waits for the conversions still out before it removes their
    // copies and ends.
    void keepOfficesOnStop() { m_keepOffices = true; }
    // Where `--report -` goes instead of this process's standard output;
    // false when it could not be written there.
    using OutputWriter = ConversionReport::OutputWriter;
    void setStandardOutput(OutputWriter write) { m_standardOutput = std::move(write); }
    // Told of each workbook as it is settled; set before start().
    void setListener(JobProgressListener* listener) { m_listener = listener; }

Q_SIGNALS:
    void finished(int exitStatus);

private:
    enum class Told { Failure, Other };

    void told(const QString& text, bool errorReport);
    // How the run goes, printed.
    void working(bool) override {}
    void runStarted(int total) override;
    void placing(int position, const ConversionOutcome& outcome, const QString& temporary) override;
    void workbookFinished(int position, const ConversionOutcome& outcome) override;
    void progressed(int) override {}
    void progressCleared() override {}
    void allDone(const RunCounts&) override {} // the summary says more, at the run's end
    void runEnded(const RunCounts& counts) override;
    void runFinished();
    bool officeStarts();
    void leaveOutUpToDate();
    OutputChoice outputChoice() const;
    // Where a workbook's .xls goes: as the output choice says, or with
    // --keep-tree in its folders under --to.
    QString targetOf(const QString& source) const;
    void dryRun();
    void workingOn(int position);
    // Says what was told since the last workbook, each line once; answers
    // it as one message.
    QString takeTold(bool failed);
    void info(const QString& text);
    void report(const ReportEntry& entry);
    bool writeReport();
    void end(int status);
    void stopped(int signalNumber);

    ConvertRequest m_request;
    SpreadsheetAppFactory& m_factory;
    ProgressLines& m_progress;
    CommandDialogs m_dialogs;
    ListLock m_listLock;
    QStringList m_workbooks;
    QHash<QString, QString> m_roots; // a workbook found in a folder given -> that folder
    std::unique_ptr<ConversionRun> m_run;
    QList<QPair<Told, QString>> m_told; // what the run said since the last workbook
    ConversionReport m_report;
    RunCounts m_counts; // names that could not be added, then the run's once it ended
    int m_skipped = 0;
    bool m_ended = false;
    bool m_stopping = false;
    bool m_keepOffices = false;
    OutputWriter m_standardOutput;
    JobProgressListener* m_listener = nullptr;
};

// The first line of a password file, without its line end; nothing, with
// `why` set, for a file that cannot be read or whose first line is empty.
std::optional<QByteArray> PasswordOnFirstLine(const QString& path, QString* why);

// The whole of `pelorin-downgrade --convert ...`, without a display, on a
// command line already read: answers the exit status.
int RunConvertCommand(int argc, char* argv[], CommandLine& commandLine);
