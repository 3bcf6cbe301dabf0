#pragma once

#include "core/AppError.h"
#include "office/OfficeWorker.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Runs each office task on the worker's thread while the caller waits with
// a time limit. When the limit is exceeded the office is killed, which makes
// the pending call fail at once; a call that still does not return (a
// process stuck in uninterruptible I/O cannot even die) is given up within
// half a second: its worker is abandoned and a fresh one drives a new office.
//
// An office is recycled after its share of workbooks without a pause: a
// successor starts in the background a few workbooks before, takes over
// between two sessions once it is connected, and the old office is ended
// gracefully in the background.
//
// Threads: every member is for any thread. The current worker is swapped
// under m_mutex; tasks receive the worker they run on and own their data,
// so an abandoned task touches nothing of the caller's.
class OfficeCore {
public:
    explicit OfficeCore(const OfficeOptions& options);
    ~OfficeCore();

    template <class F>
    auto call(int timeoutMs, const QString& what, F&& task) -> decltype(task(std::declval<OfficeWorker&>()))
    {
        std::shared_ptr<OfficeWorker> worker = current();
        auto end = std::make_shared<CallCount>(m_calls);
        auto future = worker->thread.post([worker, task = std::forward<F>(task), end]() mutable {
            const CallOver over{*end}; // before the caller hears the result
            return task(*worker);
        });
        const Watch watch = watchCall(*worker, future, timeoutMs);
        if (watch.outcome == Watch::Done) {
            try {
                return future.get();
            } catch (...) {
                // An office that reached its share may fail the call by
                // itself (an allocation refused) before it is stopped.
                if (watch.nearLimit)
                    throw AppError(tooLarge(what));
                throw;
            }
        }
        worker->notePartialStore();
        worker->supervisor.kill();
        if (future.wait_for(std::chrono::milliseconds(500)) == std::future_status::ready) {
            try {
                future.get();
            } catch (...) {
            }
        } else {
            abandon(worker);
        }
        if (watch.outcome == Watch::TooLarge)
            throw AppError(tooLarge(what));
        throw AppError(QStringLiteral("LibreOffice did not finish %1 within %2 seconds and was stopped.")
                           .arg(what)
                           .arg(timeoutMs / 1000.0));
    }

    const OfficeOptions& options() const { return m_options; }
    int callTimeoutMs() const { return m_callTimeoutMs.load(); }
    void setCallTimeoutMs(int ms) { m_callTimeoutMs.store(ms); }
    // Ends the office and removes everything of it, within about two
    // seconds: asked to end when it is idle, killed at once when it is busy
    // or does not end in time. Without `askFirst`, killed at once: at the
    // program's end an idle office has nothing to finish, and asking it
    // costs a tenth of a second.
    void shutdown(bool askFirst = true);
    // Starts the office on the worker's thread without waiting for it.
    void startInBackground();
    // Sessions on this office: one at a time is the rule while the backend
    // has an idle office to offer.
    bool tryLease();
    // Called by the one session that holds the office, before its first
    // call: starts a successor when the office nears its share, and hands
    // over to it once it is ready.
    void beforeSession();
    void lease() { ++m_sessions; }
    void endLease() { --m_sessions; }
    int sessions() const { return m_sessions.load(); }
    long pid() const { return current()->supervisor.pid(); }
    OfficeSupervisor::End lastEnd() const { return current()->supervisor.lastEnd(); }
    bool bridgeAlive() const { return current()->supervisor.bridgeAlive(); }
    // Changes whenever another office process (or worker) takes over.
    int generation() const;

private:
    // Counts a call from its start until its task has run, or is gone
    // without running, which may be after this object. Never copied: each
    // one counts exactly once.
    struct CallCount {
        explicit CallCount(std::shared_ptr<std::atomic<int>> count) : calls(std::move(count)) { ++*calls; }
        CallCount(const CallCount&) = delete;
        CallCount& operator=(const CallCount&) = delete;
        ~CallCount() { release(); }
        void release()
        {
            if (!released.exchange(true))
                --*calls;
        }
        const std::shared_ptr<std::atomic<int>> calls;
        std::atomic<bool> released{false};
    };
    // Ends the count when the task's body is over.
    struct CallOver {
        CallCount& count;
        ~CallOver() { count.release(); }
    };

    // How a call ended while the caller waited for it: done (its office
    // came near its memory limit meanwhile, or not), out of time, or its
    // office at its memory limit.
    struct Watch {
        enum Outcome { Done, TimedOut, TooLarge } outcome = Done;
        bool nearLimit = false;
    };
    template <class Future>
    Watch watchCall(const OfficeWorker& worker, Future& future, int timeoutMs)
    {
        return watch(worker, [&future](std::chrono::milliseconds slice) {
            return future.wait_for(slice) == std::future_status::ready;
        }, timeoutMs);
    }
    Watch watch(const OfficeWorker& worker, const std::function<bool(std::chrono::milliseconds)>& waitFor,
                int timeoutMs);
    QString tooLarge(const QString& what) const;

    std::shared_ptr<OfficeWorker> current() const;
    void abandon(const std::shared_ptr<OfficeWorker>& worker);
    static void postStart(const std::shared_ptr<OfficeWorker>& worker, std::shared_ptr<CallCount> count,
                          std::shared_ptr<std::atomic<bool>> starting = nullptr);
    void retire(std::shared_ptr<OfficeWorker> worker); // m_mutex held
    void endSpareWorkers();

    const OfficeOptions m_options;
    std::atomic<int> m_callTimeoutMs;
    mutable std::mutex m_mutex;
    std::shared_ptr<OfficeWorker> m_worker; // guarded by m_mutex
    std::shared_ptr<OfficeWorker> m_next;   // the successor, starting; guarded by m_mutex
    struct Retiring {
        std::shared_ptr<OfficeWorker> worker;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::vector<Retiring> m_retiring;       // guarded by m_mutex
    int m_replaced = 0;                     // workers given up or retired; guarded by m_mutex
    bool m_closed = false;                  // guarded by m_mutex: shutdown() was called
    std::atomic<int> m_sessions{0};
    std::atomic<qint64> m_peakResident{0}; // the most an office of this core was seen to hold
    std::shared_ptr<std::atomic<int>> m_calls = std::make_shared<std::atomic<int>>(0); // posted, not yet gone
    std::shared_ptr<std::atomic<bool>> m_starting = std::make_shared<std::atomic<bool>>(false); // a background start is asked for
};
