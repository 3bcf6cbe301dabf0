#pragma once

#include "core/ContentLoss.h"
#include "xls/XlsScenarios.h"
#include "xlsx/SheetValues.h"
#include "xlsx/XlsxPackage.h"

// Scenarios that change a cell beyond the .xls grid: the export writes
// them with the cell's row cut to the grid (A70000 becomes A4464), a
// scenario that would change another cell. Excel does not keep them; so
// they are taken out of the written file after the store, and named once
// per sheet. Read from the package's parts, whether or not the office's
// sheets match them (its own scenario sheets do not).
class ScenariosBeyondTheGrid {
public:
    ScenariosBeyondTheGrid() = default;
    ScenariosBeyondTheGrid(const QList<XlsxPackage::Sheet>& parts, const PackageValues& values);

    XlsScenarios& patch() { return m_patch; }
    const XlsScenarios& patch() const { return m_patch; }
    QList<ContentLoss> losses() const { return m_losses; }
    QList<ContentLoss> notWritten(const QString& why) const;

private:
    XlsScenarios m_patch;
    QList<ContentLoss> m_losses;
    QStringList m_sheets;
};
