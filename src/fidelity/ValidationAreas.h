#pragma once

#include "core/ContentLoss.h"
#include "xls/XlsValidationAreas.h"
#include "xlsx/SheetFeatures.h"

#include <QStringList>

#include <vector>

// Validation rules of many areas (separate ranges of cells), kept on all
// their cells after the store, where the export writes a rule with only
// its first few hundred areas. A rule of more areas than an .xls rule may
// hold (8,192) is not kept, as Excel does not keep it, and is named once
// per sheet: its cells take any value.
class ValidationAreas {
public:
    static constexpr int MostAreas = 8192;

    ValidationAreas() = default;
    // Sheets are in the workbook's order.
    ValidationAreas(const std::vector<const SheetFeatures*>& features, const QStringList& sheetNames);

    XlsValidationAreas& patch() { return m_patch; }
    const XlsValidationAreas& patch() const { return m_patch; }
    QList<ContentLoss> losses() const { return m_losses; }
    // Named when the patch could not be made.
    QList<ContentLoss> notWritten(const QString& why) const;

private:
    XlsValidationAreas m_patch;
    QList<ContentLoss> m_losses;
    QStringList m_sheets; // with rules given
};
