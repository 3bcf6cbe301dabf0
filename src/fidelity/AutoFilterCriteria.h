#pragma once

#include "core/ContentLoss.h"
#include "xls/XlsAutoFilters.h"
#include "xlsx/FilterColumn.h"
#include "xlsx/SheetFeatures.h"
#include "xlsx/XlsxTables.h"

#include <QStringList>

#include <optional>
#include <vector>

// The criteria of the sheets' autofilters (the sheet's own, or the table's
// whose filter the export wrote as the sheet's) as an AUTOFILTER record can
// hold them, to be written in place of the export's after the store: a
// list of one or two values (the blanks among them) as "equals" either,
// one or two comparisons, the top or bottom items. A criterion the record
// cannot hold (more than two values, dates grouped by year or month, a
// colour, an icon, a dynamic rule such as above average) is left out of the
// .xls, never written as another one; its rows stay hidden as the workbook
// has them, and it is named once per sheet.
class AutoFilterCriteria {
public:
    // The column's criterion in the record's terms; none when it has none
    // or the record cannot hold it (`why` then says what it is).
    static std::optional<XlsAutoFilters::Column> ForXls(const FilterColumn& column, LossText* why = nullptr);

    AutoFilterCriteria() = default;
    // Sheets are in the workbook's order; `tableFilters`: the table whose
    // filter the export wrote as the sheet's, where one was, or null.
    AutoFilterCriteria(const std::vector<const SheetFeatures*>& features, const QStringList& sheetNames,
                       const QList<const XlsxTable*>& tableFilters);

    const XlsAutoFilters& patch() const { return m_patch; }
    XlsAutoFilters& patch() { return m_patch; }
    // The criteria left out, one line per sheet.
    QList<ContentLoss> losses() const { return m_losses; }
    // Named when the patch could not be made.
    QList<ContentLoss> notWritten(const QString& why) const;

private:
    XlsAutoFilters m_patch;
    QList<ContentLoss> m_losses;
    QStringList m_sheets; // those given criteria
};
