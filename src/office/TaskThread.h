#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

// One long-lived thread that runs tasks in order. The office is started
// from it (so the parent-death signal stays armed) and every UNO call runs
// on it, while the caller waits with a time limit. Its state is shared with
// the thread itself, so a thread stuck in a call that never returns can be
// abandoned: it ends by itself once the call returns, touching nothing but
// that state and what its tasks own.
class TaskThread {
public:
    TaskThread() : m_state(std::make_shared<State>()), m_thread([s = m_state] { loop(*s); }) {}
    ~TaskThread()
    {
        stop();
        if (!m_thread.joinable())
            return;
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach(); // the last task released us: the loop ends by itself
        else
            m_thread.join();
    }
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;

    // Queues the task; the future carries its result or exception. The
    // task must own what it uses: its caller may stop waiting for it.
    template <class F>
    auto post(F&& f) -> std::future<decltype(f())>
    {
        using R = decltype(f());
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
        auto future = task->get_future();
        {
            std::lock_guard lock(m_state->mutex);
            m_state->tasks.emplace_back([task] { (*task)(); });
        }
        m_state->wake.notify_one();
        return future;
    }

    // Gives the thread up: queued tasks are dropped, the running one may
    // finish whenever it can, and nobody waits for it.
    void abandon()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->tasks.clear();
        }
        stop();
        if (m_thread.joinable())
            m_thread.detach();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> tasks;
        bool stop = false;
    };

    void stop()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->stop = true;
        }
        m_state->wake.notify_all();
    }

    static void loop(State& state)
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(state.mutex);
                state.wake.wait(lock, [&] { return state.stop || !state.tasks.empty(); });
                if (state.tasks.empty())
                    return;
                task = std::move(state.tasks.front());
                state.tasks.pop_front();
            }
            task();
        }
    }

    std::shared_ptr<State> m_state;
    std::thread m_thread; // last: starts after the state it uses
};
