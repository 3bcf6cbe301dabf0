#pragma once

#include "core/ContentLoss.h"

#include <QList>
#include <QString>
#include <functional>

class DialogService;
class InFlightFiles;
class SpreadsheetAppFactory;

// A failing step of a conversion, kept to be reported later.
struct StepFailure {
    int step = 0;
    QString description;
};

// What a step that needs the workbook's instance reports when the open
// failed and there is none: a consequence of that failure, not a cause.
QString NoInstanceDescription();

// What converting one workbook did: the office's part is done, what the
// user sees is still to come. The converted copy waits in a temporary
// folder of its own beside the target until it is put in place.
struct ConversionOutcome {
    QString source;
    QString target;               // where the user wants the result
    QString temporary;            // the converted copy, in its temporary folder; empty when there is none
    QList<ContentLoss> losses;    // what the .xls format could not hold; kept only when the target was written
    QList<StepFailure> failures;  // in step order
    bool placed = false;          // the converted copy took the target's place
};

// The office's part of converting `source` to `target`: open (100), alerts
// off (124), save into a short-named temporary folder in the target's folder
// (126), quit (128). Failures are kept, not shown, and the target is not
// touched. What the format could not hold is what the application says,
// and what only the source package tells (spilling dynamic arrays). Runs on any thread; the temporary folder is registered in
// `inFlight` while it exists.
ConversionOutcome ConvertWorkbook(const QString& source, const QString& target, SpreadsheetAppFactory& factory,
                                  InFlightFiles& inFlight);

// The user's part, on the window's thread: reports each failure with its
// step, in the order the steps ran, and at step 126 puts the converted copy
// in place of the target (an existing target is replaced only by a
// complete new file, keeping its access rights). What did not fit is left
// in the outcome's losses for the caller to list; they are cleared when
// the target was not written. `beforePlacing` is told the copy just before
// it replaces the target. Throws nothing.
void FinishConversion(ConversionOutcome& outcome, DialogService& dialogs, InFlightFiles& inFlight,
                      const std::function<void(const QString& temporary)>& beforePlacing = {});
