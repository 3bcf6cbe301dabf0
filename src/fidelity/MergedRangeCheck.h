#pragma once

#include "core/ContentLoss.h"
#include "fidelity/WorkbookResultsCheck.h"

// Merged ranges of the workbook that the .xls file will not hold, found
// before the store against the list each sheet part of the package keeps.
//
// The office's .xls export writes a sheet's cells only down to 1,000 rows
// below its last row with content, and with them the merges
// that start there: a merge that starts further down, on empty cells, is
// dropped without a word. Those are known from the sheet's used area
// alone, asked for only when a merge starts that far down. (The import
// makes every merge the package lists.) Only merges that start within the
// .xls grid (row 65,536, column IV) count: the export cuts one that reaches
// past it at the grid's edge, and what lies past the edge is the limit
// check's to tell.
//
// Nothing is read unless the sheets are matched. Answers one loss per
// sheet, at the first range lost. Runs on the office thread.
QList<ContentLoss> MergedRangeLosses(const XlsxPackage& package, const PackageSheets& sheets);

// The rows below a sheet's last row with content down to which the export
// still writes cells and merges.
constexpr int XlsExportRowsPastContent = 1000;
