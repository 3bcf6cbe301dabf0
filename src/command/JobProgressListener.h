#pragma once

#include "command/ConversionReport.h"

#include <QStringList>

// Told how a `--convert` job goes, workbook by workbook, as it goes. A
// command whose job another process converts (the window, the conversion
// service) learns from this exactly which targets were replaced, should
// that process die in the middle: each call's news is on its way before
// the next target is replaced.
class JobProgressListener {
public:
    virtual ~JobProgressListener() = default;
    // The workbooks the run converts, in order (those left out before it,
    // up to date or unreadable, are reported instead).
    virtual void workbooks(const QStringList& sources) = 0;
    // `entry`'s target is about to be replaced by the converted copy whose
    // file has this identity; a rename keeps it, so the target has it once
    // it is replaced.
    virtual void placing(const ReportEntry& entry, quint64 device, quint64 inode) = 0;
    // The workbook is through: its line of the report.
    virtual void reported(const ReportEntry& entry) = 0;
};
