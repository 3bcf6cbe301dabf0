/*
 * Finds and removes the temporary file an office process leaves beside a store target when it ends
 * mid-write. While the office lives, note() collects matching names from its /proc fd links.
 * remove() deletes those. When none were noted, it deletes matching regular files in the folder
 * that changed after the store began and that no process of this user has open. It acts once.
 */
#include "office/PartialStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether any process of this user has the file open.
bool openAnywhere(const struct stat& file)
{
    const uid_t me = ::getuid();
    // Non-numeric entries are not processes, and processes of other users are skipped by the owner
    // of their /proc entry.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!pid.front().isDigit() || QFileInfo(QStringLiteral("/proc/") + pid).ownerId() != me)
            continue;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            // stat follows the fd link to the open file, so matching device and inode finds it
            // whatever path it is open under.
            struct stat st {};
            if (::stat(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), &st) == 0 && st.st_dev == file.st_dev
                && st.st_ino == file.st_ino)
                return true;
        }
    }
    return false;
}

bool removeRegularFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat does not follow links, so a symlink of that name is refused; the file must also belong
    // to this user.
    return ::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid()
        && ::unlink(native.constData()) == 0;
}

} // namespace

PartialStore::PartialStore(const QString& target, long officePid)
    : m_folder(QFileInfo(target).absolutePath()),
      m_canonicalFolder(QFileInfo(m_folder).canonicalFilePath()),
      m_officePid(officePid)
{
    ::clock_gettime(CLOCK_REALTIME, &m_started);
    // File times come from a coarser clock than this one.
    constexpr long Slack = 50'000'000;
    // Example: a start at 20,000,000 ns borrows a second, so tv_sec drops by one and tv_nsec
    // becomes 970,000,000, which is 50 ms earlier.
    if (m_started.tv_nsec >= Slack) {
        m_started.tv_nsec -= Slack;
    } else {
        m_started.tv_sec -= 1;
        m_started.tv_nsec += 1'000'000'000 - Slack;
    }
}

// "lu" + the office's id + a random part of digits and small letters.
bool PartialStore::ofThisOffice(const QString& name) const
{
    const QString head = QStringLiteral("lu%1").arg(m_officePid);
    static const QRegularExpression rest(QStringLiteral("^[0-9a-z]+\\.tmp$"));
    // For pid 4321, lu4321ab9.tmp matches and lu4321AB.tmp does not.
    return name.startsWith(head) && rest.match(name.mid(head.size())).hasMatch();
}

void PartialStore::note()
{
    if (!active())
        return;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(m_officePid);
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString file = QFileInfo(fds + QLatin1Char('/') + fd).symLinkTarget();
        const QFileInfo info(file);
        // The link target is a resolved path, so it is compared with both folder forms; a name
        // already noted is not added twice.
        if ((info.absolutePath() == m_folder || info.absolutePath() == m_canonicalFolder) && ofThisOffice(info.fileName()) && !m_noted.contains(file))
            m_noted << file;
    }
}

QStringList PartialStore::remove()
{
    QStringList removed;
    if (!active())
        return removed;
    const long pid = m_officePid;
    m_officePid = 0; // once: a later call removes nothing
    if (!m_noted.isEmpty()) {
        for (const QString& file : std::as_const(m_noted))
            if (removeRegularFile(file))
                removed << file;
        m_noted.clear();
        return removed;
    }
    // ofThisOffice builds its prefix from the pid, so the scan needs it back until the end.
    m_officePid = pid;
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!ofThisOffice(name))
            continue;
        const QString file = m_folder + QLatin1Char('/') + name;
        struct stat st {};
        if (::lstat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // A file whose ctime is earlier than the slackened start belongs to an earlier store and
        // is left alone.
        const bool madeDuringStore = st.st_ctim.tv_sec > m_started.tv_sec
            || (st.st_ctim.tv_sec == m_started.tv_sec && st.st_ctim.tv_nsec >= m_started.tv_nsec);
        if (madeDuringStore && !openAnywhere(st) && removeRegularFile(file))
            removed << file;
    }
    m_officePid = 0;
    return removed;
}
