#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <sys/types.h>

// One soffice.bin process of ours: started directly (not through the
// launcher script) in its own process group, with a parent-death signal so
// that it cannot outlive us, its output sent to /dev/null and no
// descriptor of ours inherited. Kill and reap are safe from any thread.
class OfficeProcess {
public:
    OfficeProcess() = default;
    ~OfficeProcess() { kill(); }
    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;

    // Starts the program with the arguments; throws AppError on failure.
    // Must be called from a thread that lives as long as the process
    // should (the parent-death signal follows the forking thread).
    void start(const QString& program, const QStringList& arguments);
    bool running() const { return m_pid.load() > 0; }
    pid_t pid() const { return m_pid.load(); }
    // When the process has ended: true, with its exit code (-1 when killed).
    bool exited(int* exitCode);
    // Kills the whole process group and reaps the process.
    void kill();

private:
    std::atomic<pid_t> m_pid{0};
};
