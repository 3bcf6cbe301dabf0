#include "convert/TargetLock.h"

#include "core/AppError.h"
#include "core/RunningOffices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TargetLock {

namespace {

// The login name the office writes into its locks.
QString thisUser()
{
    static const QString name = [] {
        const struct passwd* entry = ::getpwuid(::getuid());
        if (entry && entry->pw_name)
            return QString::fromLocal8Bit(entry->pw_name);
        return qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
    }();
    return name;
}

} // namespace

QString lockFileOf(const QString& file)
{
    const QFileInfo info(file);
    return info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName() + QLatin1Char('#');
}

namespace {

// "<user's name>,<system user>,<machine>,<date>,<profile URL>;" as the
// office writes it; a ',', ';' or backslash inside a field has a backslash before it.
struct LockFields {
    QString user;       // the name to show: the user's full name, else the login
    QString systemUser; // the login that wrote it
    QString host;
    QString date;
    QString profileUrl;
    bool readable = false; // the file could be opened and read
    bool complete = false;  // and holds an office's entry
};

QStringList splitLockEntry(const QString& text)
{
    QStringList fields{QString()};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size())
            fields.last() += text.at(++i);
        else if (c == QLatin1Char(','))
            fields << QString();
        else if (c == QLatin1Char(';'))
            break;
        else
            fields.last() += c;
    }
    return fields;
}

LockFields readLock(const QString& lockFile)
{
    LockFields lock;
    QFile f(lockFile);
    if (!f.open(QIODevice::ReadOnly))
        return lock;
    const QByteArray text = f.read(4096);
    if (f.error() != QFileDevice::NoError)
        return lock;
    lock.readable = true;
    const QStringList fields = splitLockEntry(QString::fromUtf8(text).trimmed());
    if (fields.size() < 5 || fields.at(1).trimmed().isEmpty() || fields.at(2).trimmed().isEmpty())
        return lock;
    lock.systemUser = fields.at(1).trimmed();
    lock.user = fields.at(0).trimmed().isEmpty() ? lock.systemUser : fields.at(0).trimmed();
    lock.host = fields.at(2).trimmed();
    lock.date = fields.at(3).trimmed();
    lock.profileUrl = fields.at(4).trimmed();
    lock.complete = true;
    return lock;
}

// The login of the lock file's owner, as the file system has it.
QString ownerOf(const QString& file)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(file).constData(), &st) != 0)
        return QString();
    if (const struct passwd* entry = ::getpwuid(st.st_uid); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QStringLiteral("user %1").arg(st.st_uid);
}

} // namespace

bool isStale(const QString& lockFile)
{
    const LockFields lock = readLock(lockFile);
    if (!QFileInfo(lockFile).isFile())
        return false;
    // A lock that cannot be read, or that holds no office's entry, tells
    // nothing of who holds it: with a umask of 077 every other user's lock
    // is unreadable to us, and the office writes its entry whole. It is
    // somebody's until they remove it.
    if (!lock.complete)
        return false;
    // Only our own locks can be judged from here: another machine's
    // processes cannot be seen, and another user's may hold the file
    // through a profile or a process we are not allowed to look at.
    if (lock.host != QSysInfo::machineHostName() || lock.systemUser != thisUser())
        return false;
    // One of ours names our process in its profile folder.
    static const QRegularExpression ours(QStringLiteral("/office-(\\d+)-[^/]+/?$|/pelorin-office-(\\d+)-[^/]+/?$"));
    const QString profile = QUrl(lock.profileUrl).toLocalFile();
    const QRegularExpressionMatch m = ours.match(profile);
    if (m.hasMatch()) {
        const long pid = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toLong();
        return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    }
    // Another office on this machine: stale when no running office of this
    // user uses that profile (an office without -env:UserInstallation uses
    // the default one, so it may hold any such lock).
    const QByteArray encoded = QUrl::fromLocalFile(profile).toEncoded();
    for (const RunningOffice& office : RunningOffices()) {
        if (!office.commandLine)
            continue;
        const QByteArray& cmd = *office.commandLine;
        if (!cmd.contains("UserInstallation="))
            return false;
        if (!profile.isEmpty() && (cmd.contains(encoded) || cmd.contains(QFile::encodeName(profile))))
            return false;
    }
    return true;
}

void clearOrRefuse(const QString& target)
{
    const QString lockFile = lockFileOf(target);
    const QFileInfo info(lockFile);
    if (!info.exists() && !info.isSymLink())
        return;
    if (isStale(lockFile)) {
        if (QFile::remove(lockFile))
            return;
        throw AppError(QStringLiteral("\"%1\" was not replaced: the lock file that a closed LibreOffice left beside "
                                      "it (%2) could not be removed.")
                           .arg(target, lockFile));
    }
    const LockFields lock = readLock(lockFile);
    if (!lock.complete) {
        const QString owner = ownerOf(lockFile);
        const QString whose = owner.isEmpty() ? QString() : QStringLiteral(", owned by %1,").arg(owner);
        const QString why = lock.readable ? QStringLiteral("does not say who has it open")
                                          : QStringLiteral("could not be read");
        throw AppError(QStringLiteral("\"%1\" was not replaced: it may be open in LibreOffice, and its lock file (%2)%3 "
                                      "%4. If no one has it open, remove the lock file and convert it again.")
                           .arg(target, lockFile, whose, why));
    }
    const QString user = lock.user.isEmpty() ? QStringLiteral("an unknown user") : lock.user;
    const QString host = lock.host.isEmpty() ? QStringLiteral("an unknown machine") : lock.host;
    const QString since = lock.date.isEmpty() ? QString() : QStringLiteral(" since %1").arg(lock.date);
    throw AppError(QStringLiteral("\"%1\" is open in LibreOffice by %2 on %3%4, so it was not replaced. Close it "
                                  "there and convert it again.")
                       .arg(target, user, host, since));
}

} // namespace TargetLock
