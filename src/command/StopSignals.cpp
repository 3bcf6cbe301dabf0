/*
 * Installs one handler for SIGINT, SIGTERM and SIGHUP that writes the signal's number as a byte
 * into a non-blocking pipe. A QSocketNotifier on the read end wakes the event loop, and readPipe
 * drains every byte and emits received for each one. The pipe ends are file-scope state: the
 * constructor opens them, and the destructor closes them and puts back the default handling.
 */
#include "command/StopSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeEnds[2] = {-1, -1};
constexpr int Handled[] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(int number)
{
    // The handler keeps errno as it found it, so the interrupted code does not see the write's
    // error.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // If the pipe is full, the byte is dropped rather than blocking the handler.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent)
{
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &StopSignals::readPipe);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : Handled)
        ::sigaction(number, &action, nullptr);
}

StopSignals::~StopSignals()
{
    for (int number : Handled)
        std::signal(number, SIG_DFL);
    m_notifier.reset();
    for (int& end : pipeEnds) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void StopSignals::readPipe()
{
    unsigned char byte = 0;
    while (::read(pipeEnds[0], &byte, 1) == 1)
        Q_EMIT received(byte);
}
