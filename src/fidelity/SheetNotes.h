#pragma once

#include "xlsx/CachedCellValues.h"

#include <QSet>

#include <optional>

#include <com/sun/star/sheet/XSpreadsheet.hpp>

// Where a sheet has notes, looked up once, when first asked. A range of
// cells written whole (setDataArray, setFormulaArray) loses the notes in
// it, while a cell written alone keeps its note: writers split their runs
// at these places.
class SheetNotes {
public:
    explicit SheetNotes(const com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheet>& sheet)
        : m_sheet(sheet)
    {
    }
    const QSet<CellPlace>& places();
    // Whether a note lies in the rectangle (0-based, inclusive).
    bool anyIn(int left, int top, int right, int bottom);

private:
    com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheet> m_sheet;
    std::optional<QSet<CellPlace>> m_places;
};
