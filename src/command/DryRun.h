#pragma once

#include "command/ConversionReport.h"
#include "convert/WorkbookConversion.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What a run would do, worked out without converting anything: for each
// workbook the .xls it would write and whether that replaces a file, two
// workbooks that would write one target (the later one is kept), and a
// workbook that would be its own target (it would fail).
class DryRun {
public:
    struct Plan {
        QString source;
        QString target;
        bool replaces = false;  // a file lies at the target now
        QString collidesWith;   // an earlier workbook of the same target
        bool fails = false;     // the target is the workbook itself
        QString message;        // what the report says of it
    };

    DryRun(const QStringList& workbooks, const std::function<QString(const QString& source)>& targetOf);

    const QList<Plan>& plans() const { return m_plans; }
    int failing() const;
    int colliding() const;
    // The report's line of each: "planned", or "failed" for a workbook
    // that would be its own target.
    ReportEntry entry(const Plan& plan) const;

private:
    QList<Plan> m_plans;
};
