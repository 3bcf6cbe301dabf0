/*
 * Tells an ended process from a live one by probing it with kill, then reading its state letter in
 * /proc.
 */
#include "core/ProcessEnded.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>

bool ProcessEnded(long pid)
{
    if (pid <= 0)
        return false;
    // ESRCH means there is no such process; other errors, such as a denied probe of another user's
    // process, answer false.
    if (::kill(pid_t(pid), 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')'); // the name may hold anything
    return end >= 0 && line.mid(end + 1).trimmed().startsWith('Z');
}
