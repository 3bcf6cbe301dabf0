/*
 * Finds this user's soffice.bin processes through /proc: RunningOffices walks the numeric entries,
 * and RunningOfficeAt checks each one's owner and process name.
 */
#include "core/RunningOffices.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

std::optional<RunningOffice> RunningOfficeAt(long pid)
{
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    QFileInfo info(base);
    // The owner of the /proc entry is the process's user, so other users' offices are skipped.
    if (!info.exists() || info.ownerId() != getuid())
        return std::nullopt;
    QFile comm(base + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "soffice.bin")
        return std::nullopt;
    RunningOffice office;
    office.pid = pid;
    QFile cmd(base + QStringLiteral("/cmdline"));
    if (cmd.open(QIODevice::ReadOnly))
        office.commandLine = cmd.readAll();
    return office;
}

QList<RunningOffice> RunningOffices()
{
    QList<RunningOffice> offices;
    DIR* proc = opendir("/proc");
    if (!proc)
        return offices;
    while (dirent* entry = readdir(proc)) {
        // Non-numeric entries such as "self" parse as 0 and are skipped.
        const long pid = strtol(entry->d_name, nullptr, 10);
        if (pid <= 0)
            continue;
        if (std::optional<RunningOffice> office = RunningOfficeAt(pid))
            offices << *office;
    }
    closedir(proc);
    return offices;
}
