/*
 * Starts, watches and kills one office process through fork and execve. start prepares argv and
 * the environment before forking. The child then joins its own process group, asks for SIGKILL on
 * parent death, points stdio to /dev/null, closes every other descriptor, applies the data limit
 * and execs. exited and kill take the pid out of m_pid atomically, so only one of them handles a
 * given process. Killed processes not reaped at once stay in m_leftovers, and each later exited or
 * kill call retries them.
 */
#include "office/OfficeProcess.h"

#include "core/AppError.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Without an injected function, plain waitpid is used.
OfficeProcess::OfficeProcess(WaitFunction wait)
    : m_wait(wait ? std::move(wait) : WaitFunction([](pid_t p, int* s, int o) { return ::waitpid(p, s, o); }))
{
}

void OfficeProcess::start(const QString& program, const QStringList& arguments, const QStringList& environment,
                          long long dataLimit)
{
    // A process still running is killed first, so one object never holds two.
    kill();

    // Everything the child needs is prepared before fork: after it, only
    // async-signal-safe calls are allowed.
    std::vector<QByteArray> argStore;
    argStore.push_back(program.toLocal8Bit());
    for (const QString& a : arguments)
        argStore.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child reads its arguments as UTF-8 under this locale, which matches the toUtf8 above.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")); // non-ASCII names need it
    env.remove(QStringLiteral("SESSION_MANAGER"));
    for (const QString& kv : environment)
        env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    std::vector<QByteArray> envStore;
    for (const QString& kv : env.toStringList())
        envStore.push_back(kv.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        throw AppError(QStringLiteral("LibreOffice could not be started: %1.")
                           .arg(QString::fromLocal8Bit(strerror(errno))));
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // When the parent died before prctl took effect, the child has already been reparented and
        // getppid differs. It then exits instead of running on.
        if (getppid() != parent)
            _exit(127);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, 0);
            dup2(devNull, 1);
            dup2(devNull, 2);
        }
        // Closes every descriptor from 3 upward, so the office holds none of our files or sockets;
        // a failure here is ignored.
        syscall(SYS_close_range, 3U, ~0U, 0U);
        if (dataLimit > 0) {
            // Soft and hard limits are equal, so the office cannot raise its own limit.
            const struct rlimit limit{rlim_t(dataLimit), rlim_t(dataLimit)};
            setrlimit(RLIMIT_DATA, &limit);
        }
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the atexit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    setpgid(pid, pid); // also from here, so the group exists before anyone kills it
    m_pid.store(pid);
}

bool OfficeProcess::tryReap(pid_t pid, int* status)
{
    const pid_t r = m_wait(pid, status, WNOHANG);
    // ECHILD means there is no such child to wait for, so the process counts as reaped.
    return r == pid || (r < 0 && errno == ECHILD);
}

bool OfficeProcess::exited(int* exitCode)
{
    reapLeftovers();
    const pid_t pid = m_pid.load();
    if (pid <= 0) {
        if (exitCode)
            *exitCode = -1;
        return true;
    }
    int status = 0;
    if (!tryReap(pid, &status))
        return false;
    pid_t expected = pid;
    // The pid is cleared here only when kill has not taken it meanwhile; otherwise kill owns the
    // cleanup.
    if (!m_pid.compare_exchange_strong(expected, 0))
        return true; // someone else took it meanwhile
    if (exitCode)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::kill(-pid, SIGKILL); // anything it left behind in its group
    return true;
}

bool OfficeProcess::waitForExit(int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!exited(nullptr)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool OfficeProcess::kill()
{
    // After the exchange, a concurrent kill or exited sees 0 and leaves this process alone.
    const pid_t pid = m_pid.exchange(0);
    if (pid > 0) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        // A healthy process is gone within a few milliseconds; one stuck in
        // uninterruptible I/O is reaped by a later call instead.
        bool reaped = false;
        // Five tries 2 ms apart, about 10 ms at most, keep kill from blocking.
        for (int i = 0; i < 5 && !reaped; ++i) {
            int status = 0;
            reaped = tryReap(pid, &status);
            if (!reaped)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!reaped) {
            std::lock_guard lock(m_leftoverMutex);
            m_leftovers.push_back(pid);
        }
    }
    reapLeftovers();
    // True only when this call took a pid to kill.
    return pid > 0;
}

void OfficeProcess::reapLeftovers()
{
    std::lock_guard lock(m_leftoverMutex);
    for (auto it = m_leftovers.begin(); it != m_leftovers.end();) {
        int status = 0;
        if (tryReap(*it, &status))
            it = m_leftovers.erase(it);
        else
            ++it;
    }
}
