#pragma once

#include <QList>
#include <QString>

class XlsxPackage;

// A merged range as a sheet part lists it: 0-based columns and rows, both
// ends included.
struct MergedRange {
    int firstColumn = 0;
    int firstRow = 0;
    int lastColumn = 0;
    int lastRow = 0;

    bool operator==(const MergedRange&) const = default;
};

// The merged ranges a sheet part lists (<mergeCells><mergeCell ref="B2:C3"/>),
// in the part's order. A reference that names no range of two cells or more
// is passed over: it merges nothing. The list follows the cell data, which
// is searched for it as bytes, not read as XML.
QList<MergedRange> ReadMergedRanges(const XlsxPackage& package, const QString& sheetPart);
