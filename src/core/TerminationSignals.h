#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a logout, `kill`, the machine shutting down,
// Ctrl+C) as a Qt signal on the thread that made this object, so the
// program can end the way its window's close button ends it. The handler
// only writes the signal's number into a pipe; everything else happens in
// the event loop. One object at a time; the default actions come back when
// it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};
