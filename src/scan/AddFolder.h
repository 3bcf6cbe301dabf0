#pragma once

#include <QString>
#include <functional>

class DialogService;
struct ScanEnvironment;

inline const QString BrowsePrompt = QStringLiteral("Please select folder:");

// Lets the user pick a folder, starting at `initial`; the chosen folder
// without a trailing separator (the root keeps its own), or empty text on
// cancel.
QString BrowseForFolder(DialogService& dialogs, const QString& prompt, const QString& initial);

// The prompt of the extension question.
QString ExtensionPrompt();

// "Add All XLSX Files In Folder": asks for an extension and a folder,
// remembers both, and adds every matching file of the folder's tree, with
// the busy pointer shown for the whole scan.
struct AddAllFilesInFolder {
    ScanEnvironment& env;
    std::function<void(const QString&)> addFile;
    std::function<void(int)> setPointer;

    void operator()();
};
