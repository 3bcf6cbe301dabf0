#pragma once

#include "core/ContentLoss.h"
#include "core/PathHelpers.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class DialogService;
class SpreadsheetApp;
class SpreadsheetAppFactory;

// Where results go, read at the moment of use: from the window's controls,
// or from the command line of --convert.
struct OutputChoice {
    bool toFolder = false;      // Option1: into the folder of the folder box
    QString folderText;         // the folder box's text
    bool besideSource = false;  // Option2: into the source's own folder
};

// The source path up to and including its last dot, followed by "xls"
// (the bare "xls" when the path has no dot).
QString TargetStem(const QString& source);
// The file name of `target` in `folder`, doubled separators collapsed.
QString PlaceInFolder(const QString& folder, const QString& target, PathStyle style = NativePathStyle);
// The target of a source: its stem, placed in the chosen folder or the
// source's own, or left where it is when neither option is selected.
QString TargetPathFor(const QString& source, const OutputChoice& choice, PathStyle style = NativePathStyle);

// A new instance with the workbook at `path` opened in it. A path ending in
// lower-case "xlt" is opened with Editable = true.
std::unique_ptr<SpreadsheetApp> OpenInExcel(SpreadsheetAppFactory& factory, const QString& path);

// True when both paths name one existing file (also through links).
bool SameFile(const QString& a, const QString& b);
// Two paths that name one file: the same existing file (also through
// links), or the same path once cleaned. A workbook whose target is its
// own place is never converted.
bool SamePlace(const QString& a, const QString& b);

struct StepFailure;

// The target of `source` as a conversion derives it (steps 112 to 120),
// with the output choice read now. Failing steps are added to `failures`.
QString DeriveTarget(const QString& source, const std::function<OutputChoice()>& readOutputChoice,
                     QList<StepFailure>& failures);

class InFlightFiles;

// What the conversion of one workbook needs from its surroundings.
struct ConversionContext {
    DialogService& dialogs;
    SpreadsheetAppFactory& factory;
    std::function<OutputChoice()> readOutputChoice;
    InFlightFiles* inFlight = nullptr; // where the temporary copies are registered; a private one when null
    QList<ContentLoss>* losses = nullptr; // gathers what did not fit; listed at once when null
};

// Lists what did not fit into the .xls format, in one window; nothing when
// the list is empty.
void ShowLosses(DialogService& dialogs, const QList<ContentLoss>& losses);

// Converts one workbook on this thread, reporting each failing step and
// going on with the next; always returns normally. An existing target is
// replaced only by a complete converted copy, and stays as it was when the
// open or the save fails.
void DoItByFile(const QString& source, ConversionContext& context);
