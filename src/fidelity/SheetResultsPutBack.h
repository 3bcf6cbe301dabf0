#pragma once

#include "xlsx/CachedCellValues.h"
#include "core/ContentLoss.h"
#include "fidelity/SheetNotes.h"

#include <QSet>

#include <deque>
#include <functional>
#include <map>
#include <vector>

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCellRange.hpp>

// The workbook's own results put in place of formulas on one sheet, where
// the office calculates them otherwise than the workbook holds them: a
// text, a number or a boolean as a value, an error by a formula that gives
// exactly that error. Counts what it kept and what it could not, and says
// it once per kind, with the first cell. Runs on the office thread.
class SheetResultsPutBack {
public:
    using Sheet = com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheet>;
    // `booleanFormat` answers the key of the boolean number format, asked
    // for when a boolean is put in.
    SheetResultsPutBack(const Sheet& sheet, std::function<sal_Int32()> booleanFormat, std::function<void()> allowChanges);

    const Sheet& sheet() const { return m_sheet; }

    // A formula that gives exactly that error, and whose result the .xls
    // file stores; empty for errors the format has not.
    static rtl::OUString errorFormula(const QString& error);
    // Whether the workbook's result can be put in.
    static bool keepable(const CachedCellValue& value);

    // Puts the results in, by runs down a column: one call per run of one
    // kind, cell by cell where the office will not take the run whole.
    // Each is counted as kept (a value or an error); those not keepable as
    // lost.
    // `officeHad`: what the office calculated there, errors or values.
    enum class OfficeHad { Errors, Values };
    void put(const std::map<CellPlace, CachedCellValue>& results, OfficeHad officeHad);
    // Puts values back that the office read otherwise (no formula's):
    // nothing lost, nothing counted.
    void putValues(const std::map<CellPlace, CachedCellValue>& values);
    // Before the first change of the document.
    void allowChanges() { m_allowChanges(); }
    // Removes the array formulas that fill that range, so that its cells
    // can take results one by one; false when the office will not (the
    // range cuts an array).
    bool takeArrayApart(const com::sun::star::table::CellRangeAddress& range);
    // Counts a result that could not be kept.
    void lost(const CellPlace& place);

    // The error formulas put in, calculated so that the export writes
    // their results (while automatic calculation is held off, it would not).
    bool hasUncalculatedErrors() const { return m_calculatedRuns < m_errorRuns.size(); }
    // Those put in since the last call; with `now` false, they count as
    // calculated (automatic calculation does it).
    void calculateErrorFormulas(bool now);

    QList<ContentLoss> report() const;

private:
    void write(const std::map<CellPlace, CachedCellValue>& results);
    void putRun(std::map<CellPlace, CachedCellValue>::const_iterator first,
                std::map<CellPlace, CachedCellValue>::const_iterator end, int group);

    Sheet m_sheet;
    std::function<sal_Int32()> m_booleanFormat;
    std::function<void()> m_allowChanges;
    std::vector<com::sun::star::uno::Reference<com::sun::star::table::XCellRange>> m_errorRuns;
    size_t m_calculatedRuns = 0; // the first runs, calculated already
    LossTally m_values, m_errors, m_errorsForValues, m_lost;
    QSet<CellPlace> m_counted; // the places put in and counted
    SheetNotes m_notes;
};

// The error formulas that `kept` put in and that are not calculated yet,
// calculated: while automatic calculation is held off, it is let on for
// them alone (otherwise they read no error until the export calculates
// them). The office is not asked anything when there are none.
void CalculateErrorFormulas(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                            std::deque<SheetResultsPutBack>& kept);
