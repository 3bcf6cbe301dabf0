/*
 * Manages one profile folder per office under the runtime folder. create makes a folder named with
 * our pid and fills it from a prepared seed, or from a profile offered earlier through
 * offerAsSeed. noteSockets appends socket paths to the folder's "sockets" list, so that remove can
 * unlink them before deleting the folder. removeStale deletes folders whose pid belongs to an
 * ended process. socketsOf finds the Unix socket paths a process holds by reading /proc.
 */
#include "office/OfficeProfiles.h"

#include "core/AppError.h"
#include "core/ProcessEnded.h"
#include "core/RuntimeFolder.h"
#include "office/PreparedProfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace OfficeProfiles {

namespace {

const QString SocketList = QStringLiteral("sockets");

} // namespace

void removeSocket(const QString& path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    // lstat does not follow a link at the path. Only a socket owned by our uid is unlinked;
    // anything else there stays.
    if (::lstat(native.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
        ::unlink(native.constData());
}

QString baseFolder()
{
    try {
        return RuntimeFolder::path();
    } catch (const AppError& e) {
        throw AppError(QStringLiteral("LibreOffice could not be started: %1").arg(e.description()));
    }
}

namespace {

std::mutex seedMutex;
QString seedProfile; // guarded by seedMutex

} // namespace

QString create(const QString& programDir)
{
    const QString base = baseFolder();
    // The pid in the name is what removeStale reads back: "office-4321-AbC123" belongs to pid
    // 4321.
    QTemporaryDir dir(base + QStringLiteral("/office-%1-XXXXXX").arg(::getpid()));
    if (!dir.isValid())
        throw AppError(QStringLiteral("LibreOffice could not be started: no profile folder (%1).")
                           .arg(dir.errorString()));
    // The folder outlives this object; deleting it is left to remove().
    dir.setAutoRemove(false);
    QDir().mkpath(dir.path() + QStringLiteral("/tmp"));
    // The prepared seed comes first; failing that, a profile offered during this run.
    QString seed = PreparedProfile::seed(base, programDir);
    if (seed.isEmpty()) {
        std::lock_guard lock(seedMutex);
        seed = seedProfile;
    }
    if (!seed.isEmpty())
        PreparedProfile::copyProfile(seed, dir.path());
    PreparedProfile::noteVersion(dir.path(), programDir);
    return dir.path();
}

void offerAsSeed(const QString& profile, const QString& programDir)
{
    {
        std::lock_guard lock(seedMutex);
        // The first offered profile stays the seed until RuntimeFolder::isOwnFolder no longer
        // accepts it.
        if (seedProfile.isEmpty() || !RuntimeFolder::isOwnFolder(seedProfile))
            seedProfile = profile;
    }
    PreparedProfile::keepAsSeed(baseFolder(), profile, programDir);
}

void noteSockets(const QString& profile, const QStringList& sockets)
{
    QFile list(profile + QLatin1Char('/') + SocketList);
    // Opened for appending, so repeated calls extend one list. A path listed twice is harmless,
    // since removeSocket ignores a path that is gone.
    if (list.open(QIODevice::Append))
        for (const QString& s : sockets)
            list.write(QFile::encodeName(s) + '\n');
}

void remove(const QString& profile)
{
    // An empty path, or a folder RuntimeFolder::isOwnFolder rejects, is left untouched.
    if (profile.isEmpty() || !RuntimeFolder::isOwnFolder(profile))
        return;
    QFile list(profile + QLatin1Char('/') + SocketList);
    if (list.open(QIODevice::ReadOnly))
        for (const QByteArray& line : list.readAll().split('\n'))
            if (!line.isEmpty())
                removeSocket(QFile::decodeName(line));
    // Links inside are removed as links; their targets are never touched.
    QDir(profile).removeRecursively();
}

void removeStale()
{
    const QString base = baseFolder();
    PreparedProfile::removeStaleCopies(base);
    const QStringList names =
        QDir(base).entryList({QStringLiteral("office-*-*")}, QDir::Dirs | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        bool ok = false;
        // The second dash-separated field is the pid, for example 4321 in "office-4321-AbC123". A
        // name that does not parse is skipped.
        const long pid = name.section(QLatin1Char('-'), 1, 1).toLong(&ok);
        // A copy killed a moment ago may wait for its parent to reap it:
        // it has ended all the same.
        if (ok && pid != ::getpid() && ProcessEnded(pid))
            remove(base + QLatin1Char('/') + name);
    }
}

QStringList socketsOf(long pid)
{
    // The socket inodes among the process's descriptors...
    QSet<QByteArray> inodes;
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fdDir).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName(fdDir + QLatin1Char('/') + fd);
        // readlink writes no terminating null, so the text is built from n. An error (-1) gives
        // empty text.
        const ssize_t n = ::readlink(link.constData(), target, sizeof(target) - 1);
        const QByteArray text(target, n > 0 ? n : 0);
        if (text.startsWith("socket:[") && text.endsWith(']'))
            inodes.insert(text.mid(8).chopped(1));
    }
    // ... and the paths the system lists for them.
    QStringList paths;
    QFile table(QStringLiteral("/proc/net/unix"));
    if (inodes.isEmpty() || !table.open(QIODevice::ReadOnly))
        return paths;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Field 6 is the inode and field 7 the path. Unnamed sockets have no path and abstract
        // ones start with '@', so the '/' test skips both.
        if (fields.size() >= 8 && inodes.contains(fields.at(6)) && fields.at(7).startsWith('/'))
            paths << QFile::decodeName(fields.at(7));
    }
    // One socket can appear under several descriptors, which would list its path more than once.
    paths.removeDuplicates();
    return paths;
}

} // namespace OfficeProfiles
