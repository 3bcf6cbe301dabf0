#pragma once

#include "xlsx/CachedCellValues.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>

class XlsxPackage;

// What a pivot table of an .xlsx shows: the cells of its output, as its
// writer laid them out and stored them in the sheet part.
struct PivotTableOutput {
    QString name; // as the workbook names the pivot table
    // Its cells, 0-based (x the column, y the row): the table itself, and
    // the area of its page fields (report filters) above it, when it has any.
    QList<QRect> blocks;
    // The values the sheet part holds in those cells; a cell left out holds none.
    QHash<CellPlace, CachedCellValue> values;
    // The number formats of those cells that have one other than General,
    // as format codes.
    QHash<CellPlace, QString> numberFormats;

    // The first cell, top left, of all its blocks.
    CellPlace firstCell() const;
};

// The pivot tables of each sheet, by the sheet's index in the workbook's
// order; sheets without one are left out. The package is read no further
// than its workbook relationships when the workbook has no pivot cache.
QHash<int, QList<PivotTableOutput>> ReadPivotTableOutputs(const XlsxPackage& package);
