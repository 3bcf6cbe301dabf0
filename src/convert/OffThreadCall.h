#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <exception>
#include <optional>
#include <thread>
#include <type_traits>

// Runs a blocking call on a thread of its own while this thread keeps
// handling events in a local loop, then hands back the result or rethrows
// the failure. To the caller it is a direct call that lets the window
// repaint meanwhile. Without an application object it simply calls.
template <class F>
auto CallOffUiThread(F&& f) -> decltype(f())
{
    using R = decltype(f());
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return f();
    QEventLoop loop;
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
    std::thread worker([&] {
        try {
            if constexpr (std::is_void_v<R>)
                f();
            else
                result.emplace(f());
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<R>)
        return std::move(*result);
}
