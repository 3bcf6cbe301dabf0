#pragma once

#include "core/ContentLoss.h"
#include "fidelity/PackageSheets.h"
#include "xls/XlsFormulaResults.h"
#include "xlsx/SheetValues.h"

// The workbook's own results for the formulas of the written file: each
// formula cell's cached result as the package holds it, for the FORMULA
// records the export wrote, so that a program that reads the .xls without
// calculating sees what the workbook showed while the formulas stay. An
// error the .xls format has not (#SPILL!, #CALC!…) cannot be given: it
// keeps the office's result and is named, once per sheet, but in the cells
// of `namedAlready` (by sheet: formulas whose results were said before).
class FormulaResultsForXls {
public:
    FormulaResultsForXls(const PackageValues& values, const PackageSheets& sheets,
                         const QHash<sal_Int32, QSet<CellPlace>>& namedAlready = {});

    const XlsFormulaResults& results() const { return m_results; }
    XlsFormulaResults& results() { return m_results; }
    bool isEmpty() const { return m_results.isEmpty() && m_unkept.isEmpty(); }
    QList<ContentLoss> unkept() const { return m_unkept; }

    // A cached result as the .xls holds it, at its place; false for an
    // error the format has not.
    static bool xlsValue(const CachedCellValue& value, const CellPlace& at, XlsCell& cell);

private:
    XlsFormulaResults m_results;
    QList<ContentLoss> m_unkept;
};
