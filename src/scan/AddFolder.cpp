/*
 * Runs the folder-adding command. It asks for an extension, then a folder, saves both in settings,
 * gathers the folder's subfolder tree and adds the matching files. Each step runs through the
 * StepTrap under its own step number.
 */
#include "scan/AddFolder.h"

#include "core/DialogService.h"
#include "core/PathHelpers.h"
#include "core/SettingsStore.h"
#include "core/StepTrap.h"
#include "scan/FolderScan.h"
#include "scan/TreeFiles.h"

QString BrowseForFolder(DialogService& dialogs, const QString& prompt, const QString& initial)
{
    return dialogs.browseForFolder(prompt, initial);
}

QString ExtensionPrompt()
{
    return QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc "
                          "files, etc.)");
}

void AddAllFilesInFolder::operator()()
{
    StepTrap trap(env.dialogs, ErrorLocation::AddFolder);
    QString extension;
    trap.run(100, [&] {
        // The last saved extension, or "xlsx" when none was saved, is offered as the default. An
        // empty answer is not saved and ends the command at the next test.
        extension = env.dialogs.inputBox(ExtensionPrompt(), QString(),
                                         SettingsStore::Get(QStringLiteral("Extension"), QStringLiteral("xlsx")));
        if (!extension.isEmpty())
            SettingsStore::Save(QStringLiteral("Extension"), extension);
    });
    if (trap.lineTest(102, [&] { return extension.isEmpty(); }))
        return;
    QString folder;
    trap.run(104, [&] {
        folder = BrowseForFolder(env.dialogs, BrowsePrompt, SettingsStore::Get(QStringLiteral("LastFolder")));
    });
    if (trap.lineTest(106, [&] { return folder.isEmpty(); }))
        return;
    trap.run(334, [&] { SettingsStore::Save(QStringLiteral("LastFolder"), folder); });
    trap.run(112, [&] { setPointer(11); });
    QStringList folders;
    // The separator is appended because the subfolder scan joins names directly onto each folder
    // path.
    trap.run(114, [&] { folders = QStringList{folder + PathSeparator()}; });
    trap.run(116, [&] { GetSubDirectories2016(folders, true, env); });
    const QStringList unaddable =
        AddTreeFiles(folders, QStringLiteral("*.") + extension, addFile,
                     [&](int step, const std::function<void()>& statement) { trap.run(step, statement); });
    // The pointer is reset before the message listing the names that could not be added.
    trap.run(136, [&] { setPointer(0); });
    if (!unaddable.isEmpty())
        env.dialogs.message(UnaddableNamesMessage(unaddable));
}
