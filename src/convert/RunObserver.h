#pragma once

class QString;
struct ConversionOutcome;

// How the workbooks of a run ended, counted as they are taken.
struct RunCounts {
    int converted = 0;  // in place, with everything
    int withLosses = 0; // in place, with something the format could not keep
    int failed = 0;     // a step failed, or nothing was put in place
    int stopped = 0;    // not converted: the run was stopped before them

    bool operator==(const RunCounts&) const = default;
};

// What a conversion run tells whoever started it, as it goes: the window
// shows it (its pointer, progress bar and last box), the command prints it.
// Called on the run's thread, each call inside the run's numbered step that
// it stands for, so that a failure in it is reported there.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // Workbooks are being worked on (when the run begins and as each is
    // taken), or no more (when it is over).
    virtual void working(bool busy) = 0;
    // The run goes over `total` workbooks, the first of them now.
    virtual void runStarted(int total) = 0;
    // The workbook at `position` (1-based) is about to replace its target
    // with its converted copy `temporary`; its reports are not given yet.
    virtual void placing(int /*position*/, const ConversionOutcome& /*outcome*/, const QString& /*temporary*/) {}
    // The workbook at `position` (1-based) is through, its reports given.
    virtual void workbookFinished(int position, const ConversionOutcome& outcome) = 0;
    // `done` workbooks of the run are through; 0 once the run is over.
    virtual void progressed(int done) = 0;
    // The run is over: the progress shown goes back to rest.
    virtual void progressCleared() = 0;
    // Every workbook is through and the run's losses were listed: its last
    // word.
    virtual void allDone(const RunCounts& counts) = 0;
    // The run ended, after its last word, or did not start (a check before
    // it stopped it); `counts` of the workbooks taken.
    virtual void runEnded(const RunCounts& counts) = 0;
};
