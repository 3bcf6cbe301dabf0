#pragma once

#include "core/PathHelpers.h"

#include <QString>
#include <functional>
#include <memory>

class DialogService;
class SpreadsheetApp;
class SpreadsheetAppFactory;

// Where results go, read from the window's controls at the moment of use.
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

// Deletes the file if it can, also a read-only one; never fails. Yields
// once to the event loop first.
void ForceDeleteFile(const QString& path, const std::function<void()>& yield);

// True when both paths name one existing file (also through links).
bool SameFile(const QString& a, const QString& b);

// What the conversion of one workbook needs from its surroundings.
struct ConversionContext {
    DialogService& dialogs;
    SpreadsheetAppFactory& factory;
    std::function<OutputChoice()> readOutputChoice;
    std::function<void()> yield = [] {};
    // Runs one call to the spreadsheet application; the window passes one
    // that keeps handling events while the call is under way.
    std::function<void(const std::function<void()>&)> call = [](const std::function<void()>& f) { f(); };
};

// Converts one workbook, reporting each failing step and going on with the
// next; always returns normally.
void DoItByFile(const QString& source, ConversionContext& context);
