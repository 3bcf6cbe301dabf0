#pragma once

#include "fidelity/PackageSheets.h"
#include "xlsx/CachedCellValues.h"
#include "xlsx/SheetValues.h"
#include "xlsx/XlsxTables.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <com/sun/star/lang/XComponent.hpp>

// Formulas the office read otherwise than the workbook wrote them, read
// anew from the package's text before the store:
//   - those that refer to the workbook's tables, with the ranges they stand
//     for (StructuredReferences): the office keeps such a reference as one
//     to its database range, and its .xls export writes the whole formula
//     as #N/A;
//   - those that refer to a sheet the office loaded under another name
//     (`renamedSheets`, the workbook's names, given back since): it read
//     the reference as a text.
// Each formula is read as the package writes it, at its cell, and set in
// place of the office's; it is kept only when it calculates to what the
// office's own did or to the workbook's result, and put back as it was
// otherwise (then written as the workbook's value, and named so, after the
// store). Array formulas, and the cells in `skipped` (by sheet: formulas
// the export cannot write anyway), are left as they are. Runs on the
// office thread; nothing is asked of the office when no formula is one of
// these.
class FormulasReadAnew {
public:
    // `tables`: each sheet's, in the order of `sheets`.
    FormulasReadAnew(const PackageSheets& sheets, const PackageValues& values, const QList<QList<XlsxTable>>& tables,
                     const QStringList& renamedSheets = {});

    // The number of formulas read anew.
    int readAnew(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                 const QHash<sal_Int32, QSet<CellPlace>>& skipped);

    // Whether the formula refers to a sheet of that name.
    static bool RefersToSheet(const QString& formula, const QString& sheet);

private:
    const PackageSheets& m_sheets;
    const PackageValues& m_values;
    const QList<QList<XlsxTable>>& m_tables;
    QStringList m_renamed;
};
