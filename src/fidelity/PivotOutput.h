#pragma once

#include "core/ContentLoss.h"
#include "fidelity/WorkbookResultsCheck.h"

#include <QString>

#include <com/sun/star/lang/XComponent.hpp>

// Pivot tables whose output the office lays out anew on load, otherwise
// than the workbook shows it: its own captions ("- all -" for "(All)",
// "Total Result" for "Grand Total", the field's name for "Row Labels"),
// cells moved or left out. A program that reads the .xls without
// calculating must see what the workbook showed, so such a pivot table is
// removed and its output put in as plain cells, with the values the sheet
// part holds there; one loss is said for each. A pivot table whose output
// the office shows as the workbook did is kept.
//
// Runs on the office thread after the preparation for .xls. Nothing is read
// beyond the package's workbook relationships, and nothing is changed,
// when the source package has no pivot cache, or its sheets are not the
// document's (`sheets` unmatched).
QList<ContentLoss> KeepPivotTableOutput(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                                        const XlsxPackage& package, const PackageSheets& sheets);
