#pragma once

#include "OfficeTesting.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStringList>

// The program run as a script runs it: no display at all, and a private
// runtime folder of the test's own, so that its offices are told from
// any other office on the machine by the profiles they name.
namespace CommandProcess {

inline QString program()
{
    return qEnvironmentVariable("PELORIN_BIN_DIR") + QStringLiteral("/pelorin-downgrade");
}

inline QProcessEnvironment environment(const QString& runtimeFolder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // no display is needed
    return env;
}

// Live processes whose command line names `text` (our offices name their
// profiles, which lie in the runtime folder the test gives).
inline QStringList processesNaming(const QString& text)
{
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (pid.toLong() > 0 && cmdline.open(QIODevice::ReadOnly)
            && cmdline.readAll().contains(QFile::encodeName(text)) && OfficeTesting::processAlive(pid.toLong()))
            found << pid;
    }
    return found;
}

} // namespace CommandProcess
