/*
 * Turns a command's inputs into the workbooks to convert. An input that is not a folder is added
 * as given; a folder is expanded with GetSubDirectories2016 and AddTreeFiles, each step run under
 * a StepTrap that reports failures through the dialogs. Every path goes through one add step,
 * which keys it by device and inode, keeps a file at its first place only, and records the folder
 * it was found under.
 */
#include "command/CommandWorkbooks.h"

#include "core/ErrorReport.h"
#include "core/PathHelpers.h"
#include "core/StepTrap.h"
#include "scan/FileProbes.h"
#include "scan/FolderScan.h"
#include "scan/TreeFiles.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <sys/stat.h>

namespace {

// One key per file: its device and inode when it exists, else its cleaned path.
QString fileKey(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino);
    // A path that cannot be stat'ed falls back to its cleaned text, so a/./b and a/b still count
    // once.
    return QStringLiteral("path:") + QDir::cleanPath(path);
}

bool isFolder(const QString& path)
{
    try {
        return IsFolder(path) && (FileAttributes(path) & FileAttribute::Directory);
    } catch (...) {
        // A probe that throws makes the input count as a file, added as given.
        return false;
    }
}

} // namespace

CommandWorkbooks CollectWorkbooks(const QStringList& inputs, const QStringList& extensions, DialogService& dialogs)
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    CommandWorkbooks found;
    QSet<QString> seen;
    QString root; // the folder being walked; empty for a file given
    auto add = [&](const QString& path) {
        const QString key = fileKey(path);
        if (!seen.contains(key)) {
            seen.insert(key);
            found.paths << path;
            if (!root.isEmpty())
                found.roots.insert(path, root);
        }
    };
    for (const QString& input : inputs) {
        if (!isFolder(input)) {
            root.clear();
            add(input);
            continue;
        }
        root = QDir::cleanPath(input);
        StepTrap trap(dialogs, ErrorLocation::AddFolder);
        QStringList folders;
        trap.run(114, [&] { folders = QStringList{QDir::cleanPath(input) + PathSeparator()}; });
        ScanEnvironment env(dialogs);
        trap.run(116, [&] { GetSubDirectories2016(folders, true, env); });
        found.unaddable += AddTreeFiles(folders, patterns, add,
                                        [&](int step, const std::function<void()>& s) { trap.run(step, s); });
    }
    return found;
}
