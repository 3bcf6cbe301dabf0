#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

// Ctrl-C (SIGINT), SIGTERM and SIGHUP, turned into a signal of the event
// loop: the handler only writes the number into a pipe. While an object
// lives, these signals no longer end the process by themselves.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();

    std::unique_ptr<QSocketNotifier> m_notifier;
};
