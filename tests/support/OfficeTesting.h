#pragma once

#include "convert/SpreadsheetApp.h"
#include "core/AppError.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// Helpers of the tests that drive the real office.
namespace OfficeTesting {

inline QString fixture(const QString& name)
{
    return qEnvironmentVariable("PELORIN_SOURCE_DIR") + QStringLiteral("/tests/fixtures/") + name;
}

// True while the process exists and is not a zombie.
inline bool processAlive(long pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    return pid > 0 && status.open(QIODevice::ReadOnly) && !status.readAll().contains("State:\tZ");
}

// A process id that no process has now: a child that has ended.
inline long deadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// One conversion the way the program drives an instance.
inline QList<ContentLoss> convert(SpreadsheetAppFactory& factory, const QString& source, const QString& target)
{
    auto app = factory.createInstance();
    app->openWorkbook(source);
    app->setDisplayAlerts(false);
    const QList<ContentLoss> losses = app->saveActiveWorkbookAs(target, SpreadsheetApp::BinaryWorkbookFormat);
    app->quit();
    return losses;
}

// The description of the failure `f` throws, or empty text.
inline QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppError& e) {
        return e.description();
    }
    return QString();
}

// Points the offices' profiles at a folder of the test's own (the
// session's runtime folder), never the user's.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder() { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path())); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir; // made with mode 0700
};

} // namespace OfficeTesting
