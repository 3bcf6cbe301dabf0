#pragma once

#include <QElapsedTimer>
#include <QLoggingCategory>

// Where the time of a conversion goes: one debug line per stage of each
// workbook. Off unless asked for, e.g. QT_LOGGING_RULES="pelorin.timing.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcTiming)

// Logs the time since it was made under `stage` when it goes.
class StageTimer {
public:
    StageTimer(const char* stage, QString subject) : m_stage(stage), m_subject(std::move(subject))
    {
        if (lcTiming().isDebugEnabled())
            m_clock.start();
    }
    ~StageTimer()
    {
        if (m_clock.isValid())
            qCDebug(lcTiming, "%s %.1f ms %s", m_stage, double(m_clock.nsecsElapsed()) / 1e6, qPrintable(m_subject));
    }
    StageTimer(const StageTimer&) = delete;
    StageTimer& operator=(const StageTimer&) = delete;

private:
    const char* m_stage;
    QString m_subject;
    QElapsedTimer m_clock;
};
