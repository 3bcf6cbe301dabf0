#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <sys/types.h>
#include <vector>

// One soffice.bin process of ours: started directly (not through the
// launcher script) in its own process group, with a parent-death signal so
// that it cannot outlive us, its output sent to /dev/null and no
// descriptor of ours inherited. This class alone signals and reaps it, and
// it never waits on the process without a deadline: a process stuck in
// uninterruptible I/O cannot be reaped until the I/O ends, so it is left
// to be reaped later. Every member is safe from any thread.
class OfficeProcess {
public:
    // `wait` stands in for waitpid(); tests pass one that never reaps.
    using WaitFunction = std::function<pid_t(pid_t, int*, int)>;
    explicit OfficeProcess(WaitFunction wait = {});
    ~OfficeProcess() { kill(); }
    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;

    // Starts the program with the arguments and extra environment
    // ("NAME=value"), its data (heap and private writable mappings) limited
    // to `dataLimit` bytes by the kernel when that is above 0; throws
    // AppError on failure. Must be called from a
    // thread that lives as long as the process should (the parent-death
    // signal follows the forking thread).
    void start(const QString& program, const QStringList& arguments, const QStringList& environment = {},
               long long dataLimit = 0);
    bool running() const { return m_pid.load() > 0; }
    pid_t pid() const { return m_pid.load(); }
    // When the process has ended: true, with its exit code (-1 when killed).
    bool exited(int* exitCode);
    // Waits at most `ms` for the process to end by itself; true when it did.
    bool waitForExit(int ms);
    // Kills the whole process group and reaps the process if it is gone
    // within a few milliseconds; otherwise it is reaped by a later call.
    // Returns at once either way; true when there was a process to kill.
    bool kill();

private:
    bool tryReap(pid_t pid, int* status);
    void reapLeftovers();

    WaitFunction m_wait;
    std::atomic<pid_t> m_pid{0};
    std::mutex m_leftoverMutex;
    std::vector<pid_t> m_leftovers; // killed, not yet reaped
};
