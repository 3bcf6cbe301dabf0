#pragma once

#include "convert/ContentLoss.h"

#include <QString>

class XlsxPackage;

#include <com/sun/star/lang/XComponent.hpp>

// Merged ranges of the workbook that the .xls file will not hold, found
// before the store against the list each sheet part of the package keeps.
//
// The office's .xls export writes a sheet's cells only down to 1,000 rows
// below its last row with content, and with them the merges
// that start there: a merge that starts further down, on empty cells, is
// dropped without a word. Those are known from the sheet's used area alone.
// The others are looked up in the document, each by its first cell (so a
// merge the import did not make is found too): every one when a sheet has
// up to `SampledMerges`, otherwise that many spread evenly over the list,
// and then a loss found among them makes the count a least count. Only
// merges that start within the .xls grid (row 65,536, column IV) count: the
// export cuts one that reaches past it at the grid's edge, and what lies
// past the edge is the limit check's to tell.
//
// Nothing is read when the package is not the document's
// (HoldsPackageSheets). Answers one loss per sheet, at the first range lost.
// Runs on the office thread.
QList<ContentLoss> MergedRangeLosses(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                                     const XlsxPackage& package);

// The rows below a sheet's last row with content down to which the export
// still writes cells and merges.
constexpr int XlsExportRowsPastContent = 1000;
// How many merges of a sheet are looked up in the document at most.
constexpr int SampledMerges = 200;
