#include "office/OfficeCore.h"

OfficeCore::OfficeCore(const OfficeOptions& options)
    : m_options(options), m_callTimeoutMs(options.callTimeoutMs), m_worker(std::make_shared<OfficeWorker>(options))
{
}

OfficeCore::~OfficeCore()
{
    std::shared_ptr<OfficeWorker> worker = current();
    // A graceful end, when the worker is free for it; killed otherwise.
    auto done = worker->thread.post([worker] { worker->supervisor.release(); });
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        worker->notePartialStore();
        worker->supervisor.shutdown();
        worker->removePartialStore();
        worker->thread.abandon();
    }
}

std::shared_ptr<OfficeWorker> OfficeCore::current() const
{
    std::lock_guard lock(m_mutex);
    return m_worker;
}

int OfficeCore::generation() const
{
    std::lock_guard lock(m_mutex);
    return m_abandoned * 100000 + m_worker->supervisor.generation();
}

void OfficeCore::abandon(const std::shared_ptr<OfficeWorker>& worker)
{
    worker->supervisor.shutdown();
    worker->removePartialStore(); // noted before its office was killed
    worker->thread.abandon();
    std::lock_guard lock(m_mutex);
    if (m_worker == worker) {
        m_worker = std::make_shared<OfficeWorker>(m_options);
        ++m_abandoned;
        if (m_closed)
            m_worker->supervisor.shutdown(); // no office starts after shutdown()
    }
}

void OfficeCore::shutdown()
{
    std::shared_ptr<OfficeWorker> worker;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        worker = m_worker;
    }
    // Idle: no call and no start under way, so the worker is free at once.
    if (m_calls->load() == 0 && worker->supervisor.pid() > 0) {
        auto ended = worker->thread.post([worker] { worker->supervisor.release(); });
        ended.wait_for(std::chrono::milliseconds(2500));
    }
    worker->notePartialStore();
    worker->supervisor.shutdown();
    worker->removePartialStore();
}

void OfficeCore::startInBackground()
{
    std::shared_ptr<OfficeWorker> worker = current();
    auto count = std::make_shared<CallCount>(m_calls); // a start is busy, not idle
    worker->thread.post([worker, count] {
        const CallOver over{*count};
        try {
            worker->supervisor.ensureOffice();
        } catch (...) {
            // The first workbook it gets tries again and reports why.
        }
    });
}

bool OfficeCore::tryLease()
{
    int idle = 0;
    return m_sessions.compare_exchange_strong(idle, 1);
}
