#pragma once

#include <QRect>
#include <QString>

// "A1"-style name of a cell, from 0-based column and row.
QString CellName(int column, int row);
// The letters of a 0-based column: "A", "Z", "AA"…
QString ColumnLetters(int column);
// "A1:C3" of a range (x: column, y: row), "A1" of a single cell.
QString RangeName(const QRect& range);
