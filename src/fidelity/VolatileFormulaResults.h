#pragma once

#include "core/ContentLoss.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Sequence.hxx>

// Keeps the formula results a workbook holds where the office would
// calculate them anew: volatile functions (NOW, TODAY, RAND, RANDBETWEEN,
// OFFSET, INDIRECT, CELL, INFO) and every formula that depends on one. The
// import keeps their results but leaves them to be calculated again, and
// whatever reads a value calculates them: the preparation for .xls, or the
// export itself.
//
// So in a workbook with volatile functions, automatic calculation is off
// from the scan until the store. The import keeps no text or error result
// (such a cell, like one without a result, reads 0 until calculated), so
// the formulas that read 0 are calculated, and with them whatever they
// depend on; every other result stays as the file holds it, and is checked
// against it before the store. Runs on the office thread.
class VolatileFormulaResults {
public:
    using Sheet = com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheet>;

    VolatileFormulaResults(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                  std::function<void()> allowChanges);

    // While the sheets are scanned: a range of formula cells (its sheet is
    // the index in the address), and each formula's text.
    void noteFormulas(const Sheet& sheet, const com::sun::star::table::CellRangeAddress& range);
    void noteFormula(sal_Int32 sheet, sal_Int32 column, sal_Int32 row, const QString& formula);

    // After every sheet was scanned: when a formula calls a volatile
    // function, calculation stops and every result is read as loaded.
    void hold();
    bool holding() const { return m_holding; }

    // Calculates the sheet's formulas whose result was not kept (they read 0).
    void calculateMissing(sal_Int32 sheet);
    // Runs `f` with calculation on, when it is held off.
    void calculating(const std::function<void()>& f);

    // After the preparation: the sheet's kept results that were calculated
    // anew all the same (a text formula that depends on one calculates it),
    // and its volatile formulas whose result was not kept (text, errors).
    QList<ContentLoss> report(sal_Int32 sheet, const QString& sheetName);

private:
    using Values = com::sun::star::uno::Sequence<com::sun::star::uno::Sequence<com::sun::star::uno::Any>>;
    struct Snapshot {
        com::sun::star::table::CellRangeAddress range;
        Values values; // as loaded
    };
    struct SheetFormulas {
        Sheet sheet;
        std::vector<Snapshot> ranges;
        std::set<std::pair<sal_Int32, sal_Int32>> volatileCells; // row, column
    };
    void enable(bool on);

    com::sun::star::uno::Reference<com::sun::star::lang::XComponent> m_doc;
    std::function<void()> m_allowChanges;
    std::map<sal_Int32, SheetFormulas> m_sheets;
    bool m_holding = false;
};
