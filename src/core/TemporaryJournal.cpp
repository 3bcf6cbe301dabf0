#include "core/TemporaryJournal.h"

#include "core/AppError.h"
#include "core/ProcessEnded.h"
#include "core/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <cstdio>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace TemporaryJournal {

namespace {

const QString Prefix = QStringLiteral("temporaries-");

std::mutex mutex;
QString journal;      // guarded by mutex; empty: not started
QSet<QString> noted;  // guarded by mutex

// One path after the other, each ended by a NUL (no path holds one).
void writeJournal()
{
    if (journal.isEmpty())
        return;
    if (noted.isEmpty()) {
        QFile::remove(journal);
        return;
    }
    QByteArray data;
    for (const QString& path : std::as_const(noted))
        data += QFile::encodeName(path) + '\0';
    // Written beside and renamed over, so a reader never sees half a list.
    // Not synced to the disk: the list only has to outlive this process,
    // and a sync per temporary file costs the window up to tens of
    // milliseconds each time.
    const QString fresh = journal + QStringLiteral(".new");
    QFile out(fresh);
    const bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(data) == data.size();
    out.close();
    if (!written || std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(journal).constData()) != 0) {
        qWarning("The list of temporary files could not be written: %s", qPrintable(out.errorString()));
        QFile::remove(fresh);
    }
}

} // namespace

bool removeTemporary(const QString& path)
{
    if (!QFileInfo(path).fileName().startsWith(QLatin1String(".pelorin-")))
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || st.st_uid != ::getuid())
        return false;
    if (S_ISREG(st.st_mode))
        return ::unlink(native.constData()) == 0;
    if (!S_ISDIR(st.st_mode))
        return false;
    // A folder of ours: what the office and we wrote into it are regular
    // files; nothing is followed, and anything else keeps the folder.
    const int dirFd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    if (DIR* dir = ::fdopendir(dirFd)) {
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            struct stat inner {};
            if (::fstatat(dirFd, name, &inner, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(inner.st_mode))
                ::unlinkat(dirFd, name, 0);
        }
        ::closedir(dir); // closes dirFd too
    } else {
        ::close(dirFd);
    }
    return ::rmdir(native.constData()) == 0;
}

QStringList removeLeftovers(const QString& folder)
{
    QStringList removed;
    const QStringList names = QDir(folder).entryList({Prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        // "temporaries-<pid>", or a copy of it that was being written.
        bool ok = false;
        const long pid = name.mid(Prefix.size()).section(QLatin1Char('.'), 0, 0).toLong(&ok);
        if (!ok || pid == ::getpid() || !ProcessEnded(pid))
            continue;
        const QString note = folder + QLatin1Char('/') + name;
        QFile in(note);
        if (!name.contains(QLatin1Char('.')) && in.open(QIODevice::ReadOnly)) {
            for (const QByteArray& entry : in.readAll().split('\0'))
                if (!entry.isEmpty() && removeTemporary(QFile::decodeName(entry)))
                    removed << QFile::decodeName(entry);
            in.close();
        }
        QFile::remove(note);
    }
    return removed;
}

void start(const QString& folder)
{
    removeLeftovers(folder);
    std::lock_guard lock(mutex);
    journal = folder + QLatin1Char('/') + Prefix + QString::number(::getpid());
    writeJournal();
}

void startInRuntimeFolder()
{
    try {
        start(RuntimeFolder::path());
    } catch (const AppError& e) {
        qWarning("Temporary files are not noted: %s", qPrintable(e.description()));
    }
}

void add(const QString& path)
{
    std::lock_guard lock(mutex);
    noted.insert(path);
    writeJournal();
}

void remove(const QString& path)
{
    std::lock_guard lock(mutex);
    if (noted.remove(path))
        writeJournal();
}

void finish()
{
    std::lock_guard lock(mutex);
    for (auto it = noted.begin(); it != noted.end();) {
        struct stat st {};
        const QByteArray native = QFile::encodeName(*it);
        if (::lstat(native.constData(), &st) == 0)
            removeTemporary(*it);
        if (::lstat(native.constData(), &st) != 0 && errno == ENOENT)
            it = noted.erase(it);
        else
            ++it;
    }
    writeJournal();
}

QString file()
{
    std::lock_guard lock(mutex);
    return journal;
}

} // namespace TemporaryJournal
