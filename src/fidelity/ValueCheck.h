#pragma once

#include "xlsx/SheetValues.h"
#include "fidelity/SheetResultsPutBack.h"

#include <QHash>
#include <QSet>

#include <map>

// Checks, after loading and preparing, that what the office will store for
// one sheet is what the workbook holds (SheetValues: formula results, texts
// written with escapes or carriage returns, ISO dates), and mends what
// differs:
//   - a formula calculated otherwise gets the workbook's result in its
//     place (SheetResultsPutBack); an array formula is taken apart for it when the
//     workbook holds every cell's result;
//   - a text gets the workbook's text, escapes decoded in place so that
//     the formatting of its runs stays;
//   - a date or time gets the workbook's serial number, fraction of a
//     second included.
// What cannot be mended is said: carriage returns (the office keeps line
// breaks only), texts it will not take. Error results are the business of
// SheetErrors. Runs on the office thread.
class SheetValueCheck {
public:
    // `formulasAsValues`, when given: the only formulas whose results may
    // be put in; the others are left as the office calculates them.
    SheetValueCheck(SheetResultsPutBack& kept, SheetValues values, const QSet<CellPlace>* formulasAsValues = nullptr);

    // Reads what the office holds for the cells not settled yet and mends
    // what differs; answers whether a formula result was put in (formulas
    // depending on it may have changed, so another round finds those).
    bool check();
    // After the last round: what differs still is counted as not kept.
    void countLeft();
    QList<ContentLoss> report() const;
    const SheetValues& values() const { return m_values; }

private:
    void keepArrays(const QHash<int, QList<int>>& differing, std::map<CellPlace, CachedCellValue>& results);
    // Answers whether a text was put in.
    bool mendTexts(const QList<int>& differing, const QHash<CellPlace, com::sun::star::uno::Any>& office);

    SheetResultsPutBack& m_kept;
    SheetValues m_values;
    QList<int> m_pending; // cells still to check, by index
    QHash<int, QList<int>> m_arrayCells; // an array formula's cells, by its number
    LossTally m_lineBreaks, m_texts;
};

// What the office holds in those cells of a sheet, read by a few calls
// (rectangles of runs down columns); an error result reads void.
QHash<CellPlace, com::sun::star::uno::Any>
OfficeCellValues(const com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheet>& sheet,
                 const QList<CellPlace>& places);
