#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class DialogService;

// What a folder scan needs from its surroundings.
struct ScanEnvironment {
    explicit ScanEnvironment(DialogService& d, std::function<void()> y = [] {}) : dialogs(d), yield(std::move(y)) {}

    DialogService& dialogs;
    // Lets queued window events run; called once per visited folder, per
    // subfolder and per merged folder.
    std::function<void()> yield;
    // The attribute value of a path; tests replace it to produce values
    // this platform never gives.
    std::function<int(const QString&)> attributes;
    // The bare names of a folder's direct subfolders, in listing order;
    // throws FileSystemError when the folder cannot be listed.
    std::function<QStringList(const QString&)> subfolders;
    // Counts the nested calls, for tests.
    int calls = 0;
};

// True at the first character that is a control code (below 32, or 127 to
// 159) or a "?"; false otherwise, also for the empty name.
bool HasBadCharacters(const QString& name);

// Extends `folders` (paths ending in a separator) in place with every
// usable folder below them, breadth-first and grouped by parent. Folders
// whose attribute value is exactly 22 or 1046 (hidden system folders) are
// neither visited nor added, roots excepted; names that are too long, hold
// bad characters, "?", or are "." or ".." are left out with their subtree;
// paths of 260 characters or more are added but not visited. A folder that
// cannot be listed for want of permission, or that is gone, is removed
// silently; other failures are reported.
//
// Symbolic links to folders are followed, but a folder that the scan has
// already reached (the same device and inode) is not added again, so a link
// back up the tree cannot make the scan run forever.
void GetSubDirectories2016(QStringList& folders, bool recurse, ScanEnvironment& env);
