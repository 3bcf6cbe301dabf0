#pragma once

#include <QList>
#include <QRect>
#include <QStringView>

// The one reader of cell references and ranges as an .xlsx package writes
// them ("A1", "B2:C9", "A1:B2 D4"); every reader of the package takes its
// cells and ranges from here. Columns and rows are 0-based; a range's
// x is the column and y the row.

// 0-based column and row of an "A1"-style reference; false when it is none.
bool ParseCellReference(QStringView ref, int& column, int& row);
// A range ("A1:C5", or one cell "B2"), corners in either order, as 0-based
// cells; false when it is none.
bool ParseCellRange(QStringView ref, QRect& range);
// Ranges of an "sqref" list ("A1:B2 D4"); the ones that cannot be read are left out.
QList<QRect> ParseRangeList(QStringView sqref);
