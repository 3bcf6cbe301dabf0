#pragma once

#include "xlsx/SheetValues.h"
#include "fidelity/SheetResultsPutBack.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <com/sun/star/sheet/XSheetCellRanges.hpp>

// Formulas of one sheet that the office calculates into an error where the
// workbook holds another result: functions it does not implement (the cube
// functions), formats its TEXT() does not read, errors it gives otherwise
// (#NAME? for #N/A). Each such formula gets the result the source package
// holds for it (see SheetResultsPutBack). An array formula with such a cell is
// replaced whole, when the workbook holds a result for each of its cells
// that can be kept; otherwise its cells in error are only said.
class SheetErrors {
public:
    // `values`: what the sheet's part holds, formula results among them.
    // `formulasAsValues`, when given: the only formulas looked at.
    SheetErrors(SheetResultsPutBack& kept, const SheetValues& values, const QSet<CellPlace>* formulasAsValues = nullptr);

    // The sheet's formula cells with an error result not looked at before;
    // false when there are none.
    bool findErrors();
    // Keeps the workbook's results of the errors found; answers whether
    // any was put in.
    bool keep();

private:
    QSet<CellPlace> cellsShowing(const QString& error);
    QList<com::sun::star::table::CellRangeAddress> arraysOfErrors() const;

    SheetResultsPutBack& m_kept;
    const SheetValues& m_values;
    const QSet<CellPlace>* m_only;
    QHash<CellPlace, int> m_index; // formula cells in m_values, by place
    com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheet> m_sheet;
    com::sun::star::uno::Reference<com::sun::star::sheet::XSheetCellRanges> m_errorRanges; // the errors found last
    QSet<CellPlace> m_places, m_arrays; // their cells, and the array cells among them
    QSet<CellPlace> m_seen;             // every error found
};
