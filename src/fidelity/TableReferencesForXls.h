#pragma once

#include "fidelity/PackageSheets.h"
#include "xlsx/CachedCellValues.h"
#include "xlsx/SheetValues.h"
#include "xlsx/XlsxTables.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <com/sun/star/lang/XComponent.hpp>

// Formulas that refer to the workbook's tables, given the ranges they
// stand for before the store (StructuredReferences): the office keeps such
// a reference as one to its database range, and its .xls export writes the
// whole formula as #N/A. Each formula is read as the package writes it, at
// its cell, and set in place of the office's; it is kept only when it
// calculates to what the office's own did or to the workbook's result, and
// put back as it was otherwise (then written as the workbook's value, and named so, after the
// store). Array formulas, and the cells in `skipped` (by sheet: formulas
// the export cannot write anyway), are left as they are. Runs on the
// office thread; nothing is asked of the office when no formula names a
// table.
class TableReferencesForXls {
public:
    // `tables`: each sheet's, in the order of `sheets`.
    TableReferencesForXls(const PackageSheets& sheets, const PackageValues& values,
                          const QList<QList<XlsxTable>>& tables);

    // The number of formulas spelt out.
    int spellOut(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                 const QHash<sal_Int32, QSet<CellPlace>>& skipped);
    // Those left as they were: read otherwise by the office, or calculated otherwise.
    int leftAsTheyWere() const { return m_left; }

private:
    const PackageSheets& m_sheets;
    const PackageValues& m_values;
    const QList<QList<XlsxTable>>& m_tables;
    int m_left = 0;
};
