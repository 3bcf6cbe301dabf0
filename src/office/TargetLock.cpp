#include "office/TargetLock.h"

#include "core/AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace TargetLock {

namespace {

// The running soffice.bin processes of this user, by their command lines.
QList<QByteArray> runningOfficeCommandLines()
{
    QList<QByteArray> lines;
    const uint me = ::getuid();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (!pid.front().isDigit())
            continue;
        const QString base = QStringLiteral("/proc/") + pid;
        if (QFileInfo(base).ownerId() != me)
            continue;
        QFile comm(base + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "soffice.bin")
            continue;
        QFile cmd(base + QStringLiteral("/cmdline"));
        if (cmd.open(QIODevice::ReadOnly))
            lines << cmd.readAll();
    }
    return lines;
}

} // namespace

QString lockFileOf(const QString& file)
{
    const QFileInfo info(file);
    return info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName() + QLatin1Char('#');
}

bool isStale(const QString& lockFile)
{
    QFile f(lockFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // ",<user>,<host>,<date>,<profile URL>;"
    const QStringList fields = QString::fromUtf8(f.read(4096)).trimmed().split(QLatin1Char(','));
    if (fields.size() < 5)
        return true; // not something an office could still be holding
    const QString host = fields.at(2);
    QString profileUrl = fields.at(4);
    if (profileUrl.endsWith(QLatin1Char(';')))
        profileUrl.chop(1);
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return false;
    // One of ours names our process in its profile folder.
    static const QRegularExpression ours(QStringLiteral("/office-(\\d+)-[^/]+/?$|/pelorin-office-(\\d+)-[^/]+/?$"));
    const QString profile = QUrl(profileUrl).toLocalFile();
    const QRegularExpressionMatch m = ours.match(profile);
    if (m.hasMatch()) {
        const long pid = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toLong();
        return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    }
    // Another office on this machine: stale when no running office of this
    // user uses that profile (an office without -env:UserInstallation uses
    // the default one, so it may hold any such lock).
    const QByteArray encoded = QUrl::fromLocalFile(profile).toEncoded();
    for (const QByteArray& cmd : runningOfficeCommandLines()) {
        if (!cmd.contains("UserInstallation="))
            return false;
        if (!profile.isEmpty() && (cmd.contains(encoded) || cmd.contains(QFile::encodeName(profile))))
            return false;
    }
    return true;
}

void clearOrRefuse(const QString& target)
{
    const QString lock = lockFileOf(target);
    if (!QFileInfo(lock).isFile())
        return;
    if (isStale(lock) && QFile::remove(lock))
        return;
    throw AppError(QStringLiteral("LibreOffice could not save \"%1\": the file is locked by another program (the "
                                  "user's LibreOffice?). Close it there and try again.")
                       .arg(target));
}

} // namespace TargetLock
