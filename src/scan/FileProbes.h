#pragma once

#include <QString>
#include <QStringList>

// File attribute bits as the folder adders use them. On this platform:
// directory 16; hidden 2 = the name begins with "."; archive 32 = every
// regular file; read-only 1 = not writable; reparse point 1024 = symbolic
// link; system 4 never.
namespace FileAttribute {
constexpr int ReadOnly = 1;
constexpr int Hidden = 2;
constexpr int System = 4;
constexpr int Directory = 16;
constexpr int Archive = 32;
constexpr int ReparsePoint = 1024;
} // namespace FileAttribute

// The attribute value of a path; throws FileSystemError when it cannot be read.
int FileAttributes(const QString& path);

// Case-insensitive match of a name against a pattern with "*" (any run)
// and "?" (one character); "*.*" matches every name, dot or not.
bool WildcardMatch(const QString& pattern, const QString& name);

// True only for an existing regular file (after following links) whose
// attributes can be read. Never fails.
bool ProbeFileExists(const QString& path);

// The names of one folder's files, 1-based, as the folder adders walk them:
// bounds 1..n with n names, or bounds 0..0 holding one empty text when no
// name was accepted.
struct NameArray {
    int lowerBound = 0;
    int upperBound = 0;
    QStringList values{QString()};
    int growths = 0; // how often the storage grew past its first 100 names
    // Matching files whose names are not valid UTF-8, shown with
    // replacement characters: they cannot be added.
    QStringList undecodable;

    const QString& at(int index) const { return values.at(index - lowerBound); }
};

// The bare names of the files (never folders) directly in `folder` that
// match `pattern`, hidden ones included, sorted as a file manager lists
// them, each accepted only when ProbeFileExists holds for it. The folder
// may end in a separator or not. A folder that is missing or unreadable
// yields no names; other failures throw FileSystemError.
NameArray ListFolderFiles(const QString& folder, const QString& pattern);
// The same for the names that match any of `patterns`, in one list.
NameArray ListFolderFiles(const QString& folder, const QStringList& patterns);
