#pragma once

#include "core/AppError.h"
#include "core/ErrorReport.h"

#include <QString>
#include <utility>

class DialogService;

// The failure trap of one reporting procedure. Each statement runs under a
// step number; a failure (any exception, also from a routine called inside
// the statement) is shown through the error report with this trap's
// location and that number, and the procedure goes on with its next
// statement.
class StepTrap {
public:
    StepTrap(DialogService& dialogs, QString location)
        : m_dialogs(dialogs), m_location(std::move(location)) {}

    // A plain statement. Returns true when it completed.
    template <class F>
    bool run(int step, F&& statement)
    {
        m_step = step;
        try {
            std::forward<F>(statement)();
            return true;
        } catch (...) {
            report(DescribeCurrentException());
            return false;
        }
    }

    // The test of a conditional block: a failed test enters the block.
    template <class F>
    bool test(int step, F&& condition)
    {
        m_step = step;
        try {
            return static_cast<bool>(std::forward<F>(condition)());
        } catch (...) {
            report(DescribeCurrentException());
            return true;
        }
    }

    // A one-line conditional (test and action in one statement): a failed
    // test skips the action.
    template <class F>
    bool lineTest(int step, F&& condition)
    {
        m_step = step;
        try {
            return static_cast<bool>(std::forward<F>(condition)());
        } catch (...) {
            report(DescribeCurrentException());
            return false;
        }
    }

    int step() const { return m_step; }
    const QString& location() const { return m_location; }
    void report(const QString& description) { ErrorReport(m_dialogs, description, m_location, m_step); }

private:
    DialogService& m_dialogs;
    QString m_location;
    int m_step = 0;
};
