#pragma once

#include "convert/ConversionJob.h"
#include "convert/InFlightFiles.h"
#include "convert/RunObserver.h"
#include "convert/WorkbookConversion.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QThreadPool>
#include <functional>

class DialogService;
class ListLock;
class SpreadsheetAppFactory;

// What a run needs from the window or the command that starts it.
struct RunEnvironment {
    DialogService* dialogs = nullptr;
    SpreadsheetAppFactory* factory = nullptr;
    ListLock* listLock = nullptr;
    std::function<int()> itemCount;
    std::function<QString(int)> itemText; // 1 .. count
    std::function<OutputChoice()> readOutputChoice;
    // A source's target, where the caller derives it otherwise than from
    // the output choice; empty: from the output choice.
    std::function<QString(const QString& source)> targetFor;
    RunObserver* observer = nullptr; // told how the run goes
};

// The conversion of the whole file list, started by the start button. Its
// steps, messages and guards are the start button's (location
// "…Form1.PushButton2_Click", steps 100 to 140); every item gets
// DoItByFile's steps and reports.
//
// Workbooks are converted ahead, as many at once as the spreadsheet
// application has capacity for, on threads of their own; the results are
// taken in list order on the window's thread, so the reports, the progress
// bar and the files written are those of one workbook after the other.
// An item whose source or target is the source or target of an earlier
// item still in progress waits for that item. The output options are read
// when an item is sent off, so a change during a run applies to the items
// not yet sent. Nothing here waits in an event loop of its own: the run
// moves on as the conversions report back.
class ConversionRun : public QObject {
    Q_OBJECT
public:
    explicit ConversionRun(RunEnvironment environment, QObject* parent = nullptr);
    ~ConversionRun() override;

    // The start button's click.
    void start();
    bool converting() const { return m_converting; }
    // What the last run's workbooks could not keep, in list order; listed
    // in one window before the run's last word.
    const QList<ContentLoss>& losses() const { return m_losses; }
    // The user stops the run (Escape): no more workbooks are sent off; those
    // at work are finished, reported and put in place as usual, and the run
    // then ends with its last word, the others counted as stopped.
    void stop();
    // The window is closing and the program ends at once: nothing more is
    // reported, and the copies being written are removed.
    void abort();
    // Conversions still at work in an office (after abort(), until they end).
    bool conversionsOut() const { return m_pool.activeThreadCount() > 0; }

private:
    struct Item {
        QString source;
        QString target;
        QList<StepFailure> failures; // of deriving the target
        bool sent = false;
        bool skipped = false;        // empty text: nothing to convert
        bool done = false;
        ConversionOutcome outcome;
    };

    void sendMore();
    bool conflictsWithPending(int position) const;
    void converted(int position, ConversionOutcome outcome);
    void takeResults();
    void notePlaced(ConversionOutcome& outcome);
    void count(const ConversionOutcome& outcome);
    void finishRun();
    void end();

    RunEnvironment m_env;
    InFlightFiles m_inFlight;
    QThreadPool m_pool;
    bool m_converting = false;
    bool m_running = false;    // past the checks, items going out
    bool m_taking = false;     // taking results: a report box is open
    bool m_aborted = false;
    int m_count = 0;
    int m_nextToSend = 1;
    int m_nextToTake = 1;
    int m_inFlightCount = 0;
    QMap<int, Item> m_items;
    QList<ContentLoss> m_losses;
    RunCounts m_counts;
    // The targets this run has placed, with the source and the losses of
    // the file that lies there now.
    struct Placed {
        QString source;
        QList<ContentLoss> losses;
    };
    QHash<QString, Placed> m_placed;
};
