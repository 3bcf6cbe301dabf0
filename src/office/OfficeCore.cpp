#include "office/OfficeCore.h"

#include "office/OfficeMemory.h"

#include <algorithm>

namespace {

// A successor starts this many workbooks before the office's share is
// used up: about as many as one office converts while another starts.
constexpr int SuccessorLead = 8;

} // namespace

OfficeCore::OfficeCore(const OfficeOptions& options)
    : m_options(options), m_callTimeoutMs(options.callTimeoutMs), m_worker(std::make_shared<OfficeWorker>(options))
{
}

OfficeCore::~OfficeCore()
{
    OfficeMemory::notePeak(m_peakResident.load());
    endSpareWorkers();
    std::shared_ptr<OfficeWorker> worker = current();
    // A graceful end, when the worker is free for it; killed otherwise. The
    // task holds the worker only while it runs: once it is done, the worker
    // ends here, on this thread, and not on its own thread after the
    // program has gone on to unload the office's libraries.
    auto done = worker->thread.post([weak = std::weak_ptr<OfficeWorker>(worker)] {
        if (const std::shared_ptr<OfficeWorker> w = weak.lock())
            w->supervisor.release();
    });
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        worker->notePartialStore();
        worker->supervisor.shutdown();
        worker->removePartialStore();
        worker->thread.abandon();
    }
}

// Waits for a call in short slices; between them, the office's memory is
// looked at (one short read of /proc): an office that reaches nine tenths
// of its limit is stopped before the kernel has to refuse it anything.
OfficeCore::Watch OfficeCore::watch(const OfficeWorker& worker,
                                    const std::function<bool(std::chrono::milliseconds)>& waitFor, int timeoutMs)
{
    using namespace std::chrono;
    constexpr milliseconds Slice(50);
    const qint64 limit = m_options.memoryLimit;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    Watch result;
    for (;;) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (waitFor(std::clamp(left, milliseconds(0), Slice)))
            return result;
        if (limit > 0) {
            const OfficeMemory::Usage usage = OfficeMemory::usageOf(worker.supervisor.pid());
            qint64 peak = m_peakResident.load();
            while (usage.resident > peak && !m_peakResident.compare_exchange_weak(peak, usage.resident)) {
            }
            if (usage.data >= limit / 10 * 8)
                result.nearLimit = true;
            if (usage.data >= limit / 10 * 9) {
                result.outcome = Watch::TooLarge;
                return result;
            }
        }
        if (steady_clock::now() >= deadline) {
            result.outcome = Watch::TimedOut;
            return result;
        }
    }
}

QString OfficeCore::tooLarge(const QString& what) const
{
    return OfficeMemory::tooLargeMessage(what, m_options.memoryLimit);
}

std::shared_ptr<OfficeWorker> OfficeCore::current() const
{
    std::lock_guard lock(m_mutex);
    return m_worker;
}

int OfficeCore::generation() const
{
    std::lock_guard lock(m_mutex);
    return m_replaced * 100000 + m_worker->supervisor.generation();
}

void OfficeCore::abandon(const std::shared_ptr<OfficeWorker>& worker)
{
    worker->supervisor.shutdown();
    worker->removePartialStore(); // noted before its office was killed
    worker->thread.abandon();
    std::lock_guard lock(m_mutex);
    if (m_worker == worker) {
        m_worker = std::make_shared<OfficeWorker>(m_options);
        ++m_replaced;
        if (m_closed)
            m_worker->supervisor.shutdown(); // no office starts after shutdown()
    }
}

void OfficeCore::shutdown(bool askFirst)
{
    std::shared_ptr<OfficeWorker> worker;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true; // first: no successor is started from here on
        worker = m_worker;
    }
    endSpareWorkers();
    // Idle: no call and no start under way, so the worker is free at once.
    if (askFirst && m_calls->load() == 0 && worker->supervisor.pid() > 0) {
        auto ended = worker->thread.post([worker] { worker->supervisor.release(); });
        ended.wait_for(std::chrono::milliseconds(2500));
    }
    worker->notePartialStore();
    worker->supervisor.shutdown();
    worker->removePartialStore();
}

// Starts the worker's office on its thread without waiting for it. A start
// that fails is tried again, with its reason, by the first workbook the
// worker gets. `count`, when given, keeps the start counted as a call.
void OfficeCore::postStart(const std::shared_ptr<OfficeWorker>& worker, std::shared_ptr<CallCount> count,
                           std::shared_ptr<std::atomic<bool>> starting)
{
    worker->thread.post([worker, count, starting] {
        try {
            worker->supervisor.ensureOffice();
        } catch (...) {
        }
        if (count)
            count->release(); // the start is over
        if (starting)
            starting->store(false);
    });
}

void OfficeCore::startInBackground()
{
    // One start asked for at a time: a run asks again with every workbook.
    if (m_starting->exchange(true))
        return;
    postStart(current(), std::make_shared<CallCount>(m_calls), m_starting); // a start is busy, not idle
}

bool OfficeCore::tryLease()
{
    int idle = 0;
    return m_sessions.compare_exchange_strong(idle, 1);
}

void OfficeCore::beforeSession()
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    std::erase_if(m_retiring, [](const Retiring& r) { return r.ended->load(); });
    const int share = m_options.recycleAfter;
    const int loads = m_worker->supervisor.loadsSinceStart();
    if (!m_next && loads >= share - std::min(SuccessorLead, share / 4) && m_worker->supervisor.bridgeAlive()) {
        m_next = std::make_shared<OfficeWorker>(m_options);
        postStart(m_next, nullptr); // not counted: shutdown() ends a successor at once
    }
    // The old office goes on until its successor is connected, but not
    // for ever: past twice its share the successor is waited for.
    if (m_next && loads >= share && (m_next->supervisor.bridgeAlive() || loads >= 2 * share)) {
        retire(std::move(m_worker));
        m_worker = std::move(m_next);
        ++m_replaced;
    }
}

// Ends an office that has no session any more, gracefully, on its own
// thread; nobody waits for it.
void OfficeCore::retire(std::shared_ptr<OfficeWorker> worker)
{
    auto ended = std::make_shared<std::atomic<bool>>(false);
    worker->thread.post([w = worker, ended]() mutable {
        w->supervisor.release();
        ended->store(true);
        w.reset(); // may be the last owner: the thread then ends by itself
    });
    m_retiring.push_back({std::move(worker), std::move(ended)});
}

// The successor and the offices still ending: killed at once, their
// profiles removed.
void OfficeCore::endSpareWorkers()
{
    std::vector<Retiring> retiring;
    std::shared_ptr<OfficeWorker> next;
    {
        std::lock_guard lock(m_mutex);
        retiring.swap(m_retiring);
        next = std::move(m_next);
    }
    if (next)
        retiring.push_back({std::move(next), nullptr});
    for (const Retiring& r : retiring) {
        r.worker->supervisor.shutdown();
        r.worker->thread.abandon(); // a start under way ends by itself
    }
}
