#pragma once

#include "core/ContentLoss.h"
#include "fidelity/SheetNotes.h"

#include <QList>

#include <functional>

#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>

// Formulas whose text result the .xls export writes as the number 0
// whatever is done: the cells of array formulas, and cells formatted as
// Text. A program that reads the .xls without calculating would see 0, so
// their results are put in their place as values (an array formula whole,
// with all its results), and the formula is said to be gone. An array
// whose results hold an error is left as it is, and said.
// Runs on the office thread, once the results are calculated.
class TextResultsAsValues {
public:
    TextResultsAsValues(const com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheet>& sheet,
                     std::function<void()> allowChanges);

    void noteArrayCell(sal_Int32 column, sal_Int32 row);
    // A range of formulas with text results, all formatted as Text.
    void noteTextFormatted(const com::sun::star::table::CellRangeAddress& range);

    void keep();
    QList<ContentLoss> report(const QString& sheetName) const;

private:
    void keepArrays();
    void keepTextFormatted();

    com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheet> m_sheet;
    std::function<void()> m_allowChanges;
    QList<com::sun::star::table::CellAddress> m_arrayCells;
    QList<com::sun::star::table::CellRangeAddress> m_textFormatted;
    SheetNotes m_notes;
    LossTally m_arraysKept, m_arraysLeft, m_textFormattedKept;
};
