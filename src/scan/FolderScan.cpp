#include "scan/FolderScan.h"

#include "core/PathHelpers.h"
#include "core/StepTrap.h"
#include "scan/FileProbes.h"
#include "scan/FileSystemError.h"
#include "scan/NameOrder.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

bool HasBadCharacters(const QString& name)
{
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 32 || (u >= 127 && u <= 159) || u == u'?')
            return true;
    }
    return false;
}

namespace {

constexpr int LengthBound = 260;

bool isRoot(const QString& path)
{
    return NormalizePath(path) == QString(PathSeparator());
}

// The folder test's attribute part: roots pass, hidden system folders fail.
bool attributesPass(const QString& path, ScanEnvironment& env)
{
    if (isRoot(path))
        return true;
    const int a = env.attributes(path);
    return a != 22 && a != 1046;
}

// The bare names of a folder's direct subfolders, sorted as a file manager
// lists them. A name that cannot be decoded is given as "?", so the name
// test drops it. An entry that cannot be examined (a dangling link, a link
// loop) is no subfolder; only a failure of the listing itself throws.
QStringList subfolderNames(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    DIR* dir = ::opendir(native.constData());
    if (!dir)
        throw FileSystemError::fromErrno(errno, path);
    QStringList names;
    for (;;) {
        errno = 0; // readdir reports its failure only through errno
        dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue; // not subfolders
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            const QByteArray full = native + entry->d_name;
            folder = ::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (!folder)
            continue;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString name = utf8(QByteArrayView(entry->d_name, qsizetype(strlen(entry->d_name))));
        names << (utf8.hasError() ? QStringLiteral("?") : name);
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0)
        throw FileSystemError::fromErrno(err, path);
    SortNamesForDisplay(names);
    return names;
}

bool namePasses(const QString& name)
{
    return name.size() < LengthBound && !HasBadCharacters(name) && !name.contains(QLatin1Char('?'))
        && name != QLatin1String(".") && name != QLatin1String("..");
}

// Device and inode of a folder, to notice a folder reached twice.
QString folderIdentity(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino);
}

void scanLevel(QStringList& folders, bool recurse, ScanEnvironment& env, QSet<QString>& seen)
{
    ++env.calls;
    StepTrap trap(env.dialogs, ErrorLocation::GetSubDirectories);
    QStringList level;
    trap.run(100, [] {}); // nothing to create: the file system is reached directly
    trap.run(104, [&] { level.clear(); });
    bool silent = false; // the failure rule for unreadable folders is in force
    // A step of the level's loop: reported while the rule is not in force,
    // otherwise handed to the rule below.
    auto step = [&](int number, const auto& action) {
        if (silent)
            action();
        else
            trap.run(number, action);
    };
    for (qsizetype i = 0; i < folders.size(); ++i) { // 106
        const QString v = folders.at(i);
        try {
            bool isFolder = true;
            step(108, [&] { isFolder = IsFolder(v); });
            if (!isFolder)
                continue;
            bool tooLong = false;
            step(110, [&] { tooLong = v.size() >= LengthBound; });
            if (tooLong)
                continue;
            step(112, [&] {
                if (!IsFolder(v))
                    throw FileSystemError(FileSystemError::PathNotFound, QStringLiteral("Path not found: %1").arg(v));
            });
            step(114, [&] { env.yield(); });
            bool passes = true;
            if (silent) {
                passes = attributesPass(v, env);
            } else if (!trap.run(116, [&] { passes = attributesPass(v, env); })) {
                passes = true; // a test that failed counts as passed
            }
            if (!passes)
                continue;
            silent = true;
            const QStringList names = env.subfolders(v); // 118
            for (const QString& n : names) {
                env.yield(); // 120
                if (!namePasses(n)) // 122 .. 130
                    continue;
                const QString sub = v + n + PathSeparator(); // 132, 134
                const QString id = folderIdentity(sub);
                if (!id.isEmpty() && seen.contains(id))
                    continue; // reached before, through a link
                seen.insert(id);
                level << sub;
            } // 136
        } catch (const FileSystemError& e) { // 138 .. 148
            if (e.number() == FileSystemError::PermissionDenied || e.number() == FileSystemError::PathNotFound) {
                const qsizetype at = folders.indexOf(v);
                if (at >= 0) {
                    folders.removeAt(at);
                    if (at <= i)
                        --i;
                }
            }
        } catch (...) {
            // Any other failure while listing leaves the folder in place.
        }
    }
    if (trap.test(150, [&] { return recurse && !level.isEmpty(); }))
        trap.run(150, [&] { scanLevel(level, true, env, seen); });
    for (const QString& w : level) { // 152
        bool add = false;
        if (trap.test(154, [&] { return IsFolder(w); })) {
            trap.run(156, [&] { env.yield(); });
            add = trap.test(158, [&] { return attributesPass(w, env); });
        }
        if (!add)
            continue;
        trap.run(160, [&] { folders << w; });
    }
}

} // namespace

void GetSubDirectories2016(QStringList& folders, bool recurse, ScanEnvironment& env)
{
    if (!env.attributes)
        env.attributes = [](const QString& p) { return FileAttributes(p); };
    if (!env.subfolders)
        env.subfolders = subfolderNames;
    QSet<QString> seen;
    for (const QString& f : folders)
        seen.insert(folderIdentity(f));
    scanLevel(folders, recurse, env, seen);
}
