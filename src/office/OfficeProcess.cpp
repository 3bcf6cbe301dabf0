#include "office/OfficeProcess.h"

#include "core/AppError.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

void OfficeProcess::start(const QString& program, const QStringList& arguments)
{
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
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")); // non-ASCII names need it
    env.remove(QStringLiteral("SESSION_MANAGER"));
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
        if (getppid() != parent)
            _exit(127);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, 0);
            dup2(devNull, 1);
            dup2(devNull, 2);
        }
        syscall(SYS_close_range, 3U, ~0U, 0U);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    setpgid(pid, pid); // also from here, so the group exists before anyone kills it
    m_pid.store(pid);
}

bool OfficeProcess::exited(int* exitCode)
{
    const pid_t pid = m_pid.load();
    if (pid <= 0) {
        if (exitCode)
            *exitCode = -1;
        return true;
    }
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == 0)
        return false;
    pid_t expected = pid;
    if (!m_pid.compare_exchange_strong(expected, 0))
        return true; // someone else reaped it meanwhile
    if (exitCode)
        *exitCode = (r == pid && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    ::kill(-pid, SIGKILL); // anything it left behind in its group
    return true;
}

void OfficeProcess::kill()
{
    const pid_t pid = m_pid.exchange(0);
    if (pid <= 0)
        return;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}
