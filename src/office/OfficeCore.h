#pragma once

#include "core/AppError.h"
#include "office/OfficeSupervisor.h"
#include "office/TaskThread.h"

#include <QString>
#include <QStringList>

#include <com/sun/star/lang/XComponent.hpp>

#include <atomic>
#include <chrono>

// The documents on our office: load, store and close, each run on the one
// UNO thread while the caller waits with a time limit. When the limit is
// exceeded the office is killed, which makes the pending call fail at once.
//
// Threads: call(), callTimeoutMs(), setCallTimeoutMs(), shutdown(), pid()
// and bridgeAlive() are for any thread; load(), store(), close() and
// documentReleased() run on `m_thread` only, through call(). The supervisor
// says which of its members are safe from where.
class OfficeCore {
public:
    explicit OfficeCore(const OfficeOptions& options);
    ~OfficeCore();

    template <class F>
    auto call(int timeoutMs, const QString& what, F&& f) -> decltype(f())
    {
        auto future = m_thread.post(std::forward<F>(f));
        if (future.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::timeout) {
            m_supervisor.kill();
            if (future.wait_for(std::chrono::seconds(30)) == std::future_status::timeout)
                throw AppError(
                    QStringLiteral("LibreOffice stopped answering while %1 and could not be ended.").arg(what));
            try {
                future.get();
            } catch (...) {
            }
            throw AppError(QStringLiteral("LibreOffice did not finish %1 within %2 seconds and was stopped.")
                               .arg(what)
                               .arg(timeoutMs / 1000.0));
        }
        return future.get();
    }

    const OfficeOptions& options() const { return m_supervisor.options(); }
    int callTimeoutMs() const { return m_callTimeoutMs.load(); }
    void setCallTimeoutMs(int ms) { m_callTimeoutMs.store(ms); }
    void shutdown() { m_supervisor.shutdown(); }
    long pid() const { return m_supervisor.pid(); }
    bool bridgeAlive() const { return m_supervisor.bridgeAlive(); }
    int generation() const { return m_supervisor.generation(); }

    // ---- office thread only ----
    void ensureOffice() { m_supervisor.ensureOffice(); }
    com::sun::star::uno::Reference<com::sun::star::lang::XComponent> load(const QString& path, bool editable);
    // Stores the document in the binary format; answers the warnings.
    QStringList store(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                      const QString& target);
    void close(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc);
    void documentReleased() { m_supervisor.documentReleased(); }

private:
    AppError officeGone(const QString& what);

    OfficeSupervisor m_supervisor;
    std::atomic<int> m_callTimeoutMs;
    TaskThread m_thread; // last: joined first, while the members above still exist
};
