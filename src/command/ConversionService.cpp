#include "command/ConversionService.h"

#include "command/JobServer.h"
#include "convert/OfficePlugin.h"
#include "convert/SpreadsheetApp.h"
#include "core/RuntimeFolder.h"
#include "core/SettingsStore.h"
#include "core/TemporaryJournal.h"
#include "core/TerminationSignals.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ConversionService {

namespace {

constexpr int DefaultIdleSeconds = 300;

// Holds the service's lock in the runtime folder for the life of the
// process (the kernel lets it go when the process ends, however it ends).
int takeLock(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/convert-service.lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int idleSeconds()
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("PELORIN_SERVICE_IDLE_SECONDS", &ok);
    if (ok && fromEnvironment > 0)
        return fromEnvironment;
    try {
        const int stored = SettingToInt(SettingsStore::Get(QStringLiteral("ServiceIdleSeconds"), DefaultIdleSeconds));
        return stored > 0 ? stored : DefaultIdleSeconds;
    } catch (...) {
        return DefaultIdleSeconds;
    }
}

int run(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Nothing of the command that started it is held: not its folder.
    if (::chdir("/") != 0)
        return 1;
    QString folder;
    try {
        folder = RuntimeFolder::path();
    } catch (...) {
        return 1;
    }
    const int lock = takeLock(folder);
    if (lock < 0)
        return 0; // another service serves, or is about to
    TerminationSignals endSignals;
    TemporaryJournal::startInRuntimeFolder();
    std::unique_ptr<SpreadsheetAppFactory> factory = LoadOfficePlugin();
    JobServer server(JobServer::serviceSocketPath(), *factory);
    if (!server.listen()) {
        ::close(lock);
        return 1;
    }
    factory->warmUp();

    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(idleSeconds() * 1000);
    auto end = [&] {
        // The socket goes first, so no command reaches a service that is
        // ending; then the lock, so the next command may start a new one
        // while this one's offices end.
        server.close();
        ::close(lock);
        factory->shutdown();
        QCoreApplication::quit();
    };
    QObject::connect(&idle, &QTimer::timeout, &app, end);
    QObject::connect(&endSignals, &TerminationSignals::received, &app, end);
    QObject::connect(&server, &JobServer::jobsChanged, &app, [&idle](int jobs) {
        if (jobs > 0)
            idle.stop();
        else
            idle.start();
    });
    idle.start();
    app.exec();
    factory->shutdown();
    TemporaryJournal::finish();
    return 0;
}

bool startDetached(const char* program)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // A session of its own, and a second fork so that it is nobody's
        // child but init's: the command's terminal, signals and end do not
        // reach it.
        ::setsid();
        const pid_t service = ::fork();
        if (service != 0)
            ::_exit(service < 0 ? 1 : 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::close_range(3, ~0U, 0);
        char* const arguments[] = {const_cast<char*>(program), const_cast<char*>(Argument), nullptr};
        ::execv(program, arguments);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace ConversionService
