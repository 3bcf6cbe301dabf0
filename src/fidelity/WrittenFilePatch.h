#pragma once

#include "fidelity/XlsStorePipeline.h"

#include <QString>

class XlsFile;

// One patch of the written .xls: what the office's export does not write,
// given to the file after each store while it is held in memory. The
// patches run in the order of their table (WrittenFilePatches), and the
// file is written once after the last.
class WrittenFilePatch {
public:
    using Workbook = XlsStorePipeline::Workbook;
    using Patched = XlsStorePipeline::Patched;

    virtual ~WrittenFilePatch() = default;

    // Whether the workbook asks anything of this patch.
    virtual bool wanted(const Workbook& w) const = 0;
    // Patches the file; false with `why` set, and the file's streams as
    // they were before it, when it could not. Lines it says of its own go
    // to `patched`.
    virtual bool apply(Workbook& w, XlsFile& file, Patched& patched, QString& why) = 0;
    // The patch could not be applied, or the file could not be written
    // with it: what the .xls lacks is named with `why` in the words of its
    // feature, once, and nothing of it counts as kept. A patch without
    // which the file must not be used sets `patched.lockFailure`.
    virtual void lost(Workbook& w, const QString& why, Patched& patched) = 0;
};
