#pragma once

#include "core/ContentLoss.h"
#include "fidelity/WorkbookResultsCheck.h"
#include "xlsx/WorkbookTheme.h"
#include "xlsx/XlsxTables.h"

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>

#include <optional>

class XlsWorkbook;

// The workbook's tables (list objects), kept as what the .xls format can
// hold of them. The office imports a table as a named database range, and
// its .xls export writes an autofilter only for a sheet's unnamed database
// range and no name for a database range at all: every table would become
// cells without filter buttons or name. So, right before the store, the
// first table of a sheet that shows filter buttons becomes the sheet's
// unnamed database range with its autofilter on (and its filter criteria),
// and every table's name becomes a range name over its cells, unless a name
// of that spelling exists. The format holds one autofilter per sheet: the
// filter buttons of a sheet's other tables, or of every table where the
// sheet has an autofilter of its own, are named as lost. A table's style,
// when it is one of the built-in ones known, is written into the formats
// of its cells. The table as such, and a style not kept, are named once
// per sheet.
//
// Nothing is read beyond each sheet's relationships, and nothing changed,
// when the package has no tables or its sheets are not the document's.
// Runs on the office thread.
class TableRanges {
public:
    // `tables`: each sheet's, as its part holds them, in the order of `sheets`.
    QList<ContentLoss> keep(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                            const XlsxPackage& package, const PackageSheets& sheets,
                            const QList<QList<XlsxTable>>& tables);
    // The written file, read back, held to what was kept: an autofilter or
    // a name it lacks is named.
    QList<ContentLoss> checkWritten(const XlsWorkbook& book) const;
    // After `keep`: the table whose filter is the sheet's autofilter (its
    // range within the grid), or none.
    const XlsxTable* filterOf(int sheet) const;

private:
    bool paintLook(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                   const com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheet>& sheet, sal_Int32 index,
                   const XlsxPackage& package, const XlsxTable& table);

    struct Kept {
        int sheet = 0;
        QString sheetName;
        XlsxTable table;
        bool filter = false; // its filter buttons are the sheet's autofilter
        bool name = false;   // its name was made a range name
    };
    QList<Kept> m_kept;
    std::optional<WorkbookTheme> m_theme; // read with the first table that has a style
};
