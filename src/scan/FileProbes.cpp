/*
 * Probes the file system with POSIX calls and turns failures into FileSystemError numbers. It
 * reads attribute bits, matches case-insensitive wildcards, tests for regular files, and lists a
 * folder's matching files into a 1-based NameArray. ListFolderFiles applies WildcardMatch and
 * ProbeFileExists to each entry, and fromErrno turns the errno of a failed call into the error
 * that is thrown.
 */
#include "scan/FileProbes.h"

#include <algorithm>

#include "core/PathHelpers.h"
#include "scan/FileSystemError.h"
#include "scan/NameOrder.h"

#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

FileSystemError FileSystemError::fromErrno(int err, const QString& path)
{
    switch (err) {
    case EACCES:
    case EPERM:
        return FileSystemError(PermissionDenied, QStringLiteral("Permission denied: %1").arg(path));
    // Any unreachable path component counts as path not found. Every other code becomes a device
    // error carrying strerror's text.
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return FileSystemError(PathNotFound, QStringLiteral("Path not found: %1").arg(path));
    default:
        return FileSystemError(DeviceError, QStringLiteral("Device I/O error (%1): %2")
                                                .arg(QString::fromLocal8Bit(strerror(err)), path));
    }
}

int FileAttributes(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat link {};
    // lstat is used so that a link itself is seen; an empty path is reported as ENOENT without any
    // call.
    if (path.isEmpty() || ::lstat(native.constData(), &link) != 0)
        throw FileSystemError::fromErrno(path.isEmpty() ? ENOENT : errno, path);
    struct stat target = link;
    int attributes = 0;
    if (S_ISLNK(link.st_mode)) {
        attributes |= FileAttribute::ReparsePoint;
        // A link takes its type from its target, so a link to a folder gets ReparsePoint and
        // Directory, 1024 | 16 = 1040.
        if (::stat(native.constData(), &target) != 0)
            target = link; // a dangling link is a file of its own
    }
    if (S_ISDIR(target.st_mode))
        attributes |= FileAttribute::Directory;
    else
        attributes |= FileAttribute::Archive;
    // Trailing slashes are stripped so that "a/.cache/" still counts as hidden, while "/" keeps
    // its single slash.
    QString name = path;
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    if (GetFileName(name).startsWith(QLatin1Char('.')))
        attributes |= FileAttribute::Hidden;
    // Read-only: the user cannot write it. The owner's own bit answers for
    // the owner (root included, who could write anyway: a file without any
    // write bit still counts as read-only); others ask the system.
    const bool noWriteBits = (target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    bool readOnly = noWriteBits;
    if (!readOnly)
        readOnly = target.st_uid == ::geteuid() ? (target.st_mode & S_IWUSR) == 0
                                                : ::access(native.constData(), W_OK) != 0;
    if (readOnly)
        attributes |= FileAttribute::ReadOnly;
    return attributes;
}

bool WildcardMatch(const QString& pattern, const QString& name)
{
    if (pattern == QLatin1String("*.*"))
        return true;
    // Iterative glob with backtracking to the last "*".
    qsizetype p = 0, n = 0, star = -1, mark = 0;
    // On "?" or an equal case-folded character, both positions advance. On "*", its position is
    // remembered and it first matches nothing. On a mismatch, the star absorbs one more character.
    // For "*.xlsx" against "a.b.xlsx", the star grows until it holds "a.b".
    while (n < name.size()) {
        if (p < pattern.size()
            && (pattern.at(p) == QLatin1Char('?')
                || pattern.at(p).toCaseFolded() == name.at(n).toCaseFolded())) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            star = p++;
            mark = n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty tail, so "abc*" matches "abc".
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool ProbeFileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    // stat follows links, so folders, devices and dangling links all give false.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

NameArray ListFolderFiles(const QString& folder, const QString& pattern)
{
    return ListFolderFiles(folder, QStringList{pattern});
}

NameArray ListFolderFiles(const QString& folder, const QStringList& patterns)
{
    const auto matches = [&patterns](const QString& name) {
        return std::any_of(patterns.cbegin(), patterns.cend(),
                           [&name](const QString& pattern) { return WildcardMatch(pattern, name); });
    };
    QString base = folder;
    if (!base.endsWith(PathSeparator()))
        base += PathSeparator();
    DIR* dir = ::opendir(QFile::encodeName(base).constData());
    // errno is read straight after opendir, before any other call can change it.
    if (!dir) {
        // Like a directory search, a folder that is not there or cannot be
        // read simply yields no names.
        if (errno == ENOENT || errno == ENOTDIR || errno == EACCES)
            return NameArray();
        throw FileSystemError::fromErrno(errno, folder);
    }
    QStringList names;
    QStringList undecodable;
    names.reserve(100);
    qsizetype capacity = 100;
    int growths = 0;
    while (dirent* entry = ::readdir(dir)) {
        // Entries of unknown type or links to folders are not skipped here; ProbeFileExists
        // rejects them later.
        if (entry->d_type == DT_DIR)
            continue;
        const QByteArrayView raw(entry->d_name, qsizetype(strlen(entry->d_name)));
        // A fresh stateless decoder per entry makes hasError reflect this name only.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString name = utf8(raw);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (utf8.hasError()) {
            // Text cannot carry this name back to the file system, so no
            // file of it could be opened; the caller tells the user.
            struct stat st {};
            // The raw bytes are used because the decoded name cannot be turned back into the
            // file's name.
            const QByteArray full = QFile::encodeName(base) + raw.toByteArray();
            if (matches(name) && ::stat(full.constData(), &st) == 0 && S_ISREG(st.st_mode))
                undecodable << name;
            continue;
        }
        if (!matches(name) || !ProbeFileExists(base + name))
            continue;
        // After the first 100 names, capacity grows by 50 each time it is reached: 230 names grow
        // it at 100, 150 and 200, giving growths 3.
        if (names.size() == capacity) {
            capacity += 50;
            names.reserve(capacity);
            ++growths;
        }
        names << name;
    }
    ::closedir(dir);
    SortNamesForDisplay(names);
    SortNamesForDisplay(undecodable);
    NameArray result;
    result.growths = growths;
    result.undecodable = undecodable;
    // With no names, the defaults stay (bounds 0..0 and one empty value), while undecodable names
    // are still reported.
    if (!names.isEmpty()) {
        result.lowerBound = 1;
        result.upperBound = int(names.size());
        result.values = names;
    }
    return result;
}
