#include "office/UserOffice.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

bool IsUserOffice(long pid)
{
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    QFileInfo info(base);
    if (!info.exists() || info.ownerId() != getuid())
        return false;
    QFile comm(base + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "soffice.bin")
        return false;
    QFile cmd(base + QStringLiteral("/cmdline"));
    if (cmd.open(QIODevice::ReadOnly)) {
        const QByteArray line = cmd.readAll();
        if (line.contains("/pelorin-downgrade/office-") || line.contains("pelorin-office-"))
            return false; // an office of this or another copy of this program, not the user's
    }
    return true;
}

bool UserOfficeRunning(long ours)
{
    DIR* proc = opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    while (dirent* entry = readdir(proc)) {
        const long pid = strtol(entry->d_name, nullptr, 10);
        if (pid <= 0 || pid == ours)
            continue;
        if (IsUserOffice(pid)) {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}
