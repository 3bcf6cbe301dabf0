/*
 * Turns SIGTERM, SIGINT and SIGHUP into the Qt signal received(). The handler does nothing but
 * write the signal's number as one byte into a pipe. A QSocketNotifier on the pipe's read end then
 * calls readPipe() in the event loop, which emits one received() per byte. The pipe's ends are
 * shared file-wide state, so only one object can own them at a time.
 */
#include "core/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Handled[] = {SIGTERM, SIGINT, SIGHUP};
int pipeEnds[2] = {-1, -1};

void onSignal(int number)
{
    // write() may change errno, and the code that the signal interrupted could be reading errno,
    // so it is put back.
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // Non-blocking, so that if the pipe is ever full the handler's write fails at once instead of
    // hanging the process inside a signal handler.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("Signals to end the program cannot be caught: no pipe.");
        return;
    }
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readPipe(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls that the signal interrupts start again instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : Handled)
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // The default actions come back before the pipe closes, so no handler can write into a closed
    // or reused descriptor.
    for (int number : Handled)
        ::signal(number, SIG_DFL);
    delete m_notifier;
    for (int& end : pipeEnds) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void TerminationSignals::readPipe()
{
    char numbers[16];
    // Reads up to 16 pending numbers at once. On an error such as EAGAIN, n is -1 and nothing is
    // emitted.
    const ssize_t n = ::read(pipeEnds[0], numbers, sizeof(numbers));
    for (ssize_t i = 0; i < n; ++i)
        Q_EMIT received(int(numbers[i]));
}
