#pragma once

// One run of the program as built, as a user starts it: the executable
// (with the office plugin beside it) gets the workbooks on its command
// line; the run driver (RunDriver.cpp, a Qt plugin loaded into the program
// through QT_QPA_GENERIC_PLUGINS) waits for the offices, types the output
// folder, presses Start, answers every box and window and, at "Done.",
// writes what it saw to a result file. The program's settings, profiles
// and runtime files stay in a home folder under the benchmark's scratch
// folder, removed after the run.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <limits>

struct ProgramSetup {
    QString program;    // the executable
    QString scratch;    // the benchmark's own folder
    QString timingFile; // receives the program's timing lines when set
    int offices = 0;    // 0: the program's own default
    bool noVerify = false; // the written files are not read back (PELORIN_NO_VERIFY=1)
};

struct ProgramRun {
    bool done = false;                               // the driver saw "Done."
    qint64 ms = std::numeric_limits<qint64>::max(); // Start to "Done."
    qint64 wholeMs = 0;                              // start of the process to its end
    qint64 readyMs = 0;                              // start of the process to Start pressed
    qint64 gap = 0;                                  // the window's longest event-loop gap
    int offices = 0;                                 // most offices seen at once
    int listed = 0;                                  // items in the window's list at Start
    QStringList boxes;      // every message box: "<title>: <text>", line breaks as spaces
    QStringList lists;      // every list window: "<title>: <intro>"
    QStringList listLines;  // the lines of every list window, one each
    QStringList tmpLeftovers; // the program's office sockets still in /tmp after it ended
};

inline QProcessEnvironment ProgramEnvironment(const ProgramSetup& setup, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QCoreApplication::applicationDirPath() + QStringLiteral("/benchplugins"));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("pelorinrundriver"));
    if (setup.offices > 0)
        env.insert(QStringLiteral("PELORIN_OFFICES"), QString::number(setup.offices));
    else
        env.remove(QStringLiteral("PELORIN_OFFICES"));
    if (setup.noVerify)
        env.insert(QStringLiteral("PELORIN_NO_VERIFY"), QStringLiteral("1"));
    else
        env.remove(QStringLiteral("PELORIN_NO_VERIFY"));
    if (!setup.timingFile.isEmpty())
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pelorin.timing.debug=true"));
    return env;
}

// The offices the driver waits for before it presses Start.
inline int ExpectedOffices(const ProgramSetup& setup)
{
    if (setup.offices > 0)
        return setup.offices;
    return std::clamp(QThread::idealThreadCount() + 1, 1, 8); // the program's default, when memory allows
}

// Starts the program on `files`, converting into `outDir`, and waits for
// it to end (at most `timeoutMs`; then it is killed and reaped).
inline ProgramRun RunProgram(const QStringList& files, const ProgramSetup& setup, const QString& outDir,
                             int timeoutMs = 3600 * 1000)
{
    QTemporaryDir home(setup.scratch + QStringLiteral("/home-XXXXXX"));
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString result = home.filePath(QStringLiteral("result.txt"));
    QProcessEnvironment env = ProgramEnvironment(setup, home.path());
    env.insert(QStringLiteral("PELORIN_DRIVE_RESULT"), result);
    env.insert(QStringLiteral("PELORIN_DRIVE_OUT"), outDir);
    env.insert(QStringLiteral("PELORIN_DRIVE_COUNT"), QString::number(files.size()));
    env.insert(QStringLiteral("PELORIN_DRIVE_OFFICES"), QString::number(ExpectedOffices(setup)));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    if (setup.timingFile.isEmpty())
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else
        p.setStandardErrorFile(setup.timingFile);
    QElapsedTimer timer;
    timer.start();
    p.start(setup.program, files);
    const qint64 pid = p.processId();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(-1);
    }
    ProgramRun run;
    run.wholeMs = timer.elapsed();
    QFile in(result);
    if (in.open(QIODevice::ReadOnly)) {
        for (const QByteArray& raw : in.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            const QString key = line.section(QLatin1Char('='), 0, 0);
            const QString value = line.section(QLatin1Char('='), 1);
            if (key == QLatin1String("run")) {
                run.ms = value.toLongLong();
                run.done = true;
            } else if (key == QLatin1String("ready")) {
                run.readyMs = value.toLongLong();
            } else if (key == QLatin1String("gap")) {
                run.gap = value.toLongLong();
            } else if (key == QLatin1String("offices")) {
                run.offices = value.toInt();
            } else if (key == QLatin1String("listed")) {
                run.listed = value.toInt();
            } else if (key == QLatin1String("box")) {
                run.boxes << value;
            } else if (key == QLatin1String("list")) {
                run.lists << value;
            } else if (key == QLatin1String("line")) {
                run.listLines << value;
            }
        }
    }
    if (pid > 0) {
        const QString mark = QStringLiteral("_pelorin_%1_").arg(pid);
        for (const QString& name : QDir(QStringLiteral("/tmp")).entryList(QDir::AllEntries | QDir::System | QDir::Hidden))
            if (name.contains(mark))
                run.tmpLeftovers << name;
    }
    return run;
}
