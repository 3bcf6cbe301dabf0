#pragma once

#include "core/ContentLoss.h"
#include "xlsx/SheetFeatures.h"
#include "fidelity/XlsPreparation.h"

#include <vector>

#include <com/sun/star/lang/XComponent.hpp>

// Readies each sheet's conditional formats for the .xls export, right
// before the store, so that the file holds only conditions the format
// knows and no reader refuses it.
//
// The .xls format holds, for a range, at most three conditions, each a
// comparison of the cell's value or a formula. The office's export writes
// everything else broken: a "time period" rule (today, last week, …) as an
// empty record, which readers take for a damaged file; data bars, colour
// scales and icon sets as a range that claims a condition without one; a
// rank, average, duplicate or text rule as a condition of no kind; a range
// with more than three conditions not at all. So, for a format holding any
// of these:
//   - a time period becomes the formula that means the same (Excel's own
//     meaning: weeks start on Sunday), so it is kept;
//   - "is an error", "is no error", the text rules (begins with, ends
//     with, contains, does not contain), top and bottom ranks, averages
//     and duplicate or unique values become the formulas that mean the
//     same, kept too (except those over a format of several ranges, and
//     averages by standard deviations);
//   - data bars, colour scales and icon sets are taken out and said, as is
//     anything else of no .xls kind, once per sheet and kind;
//   - past three conditions, the rest (the least important) are taken out
//     and said.
// The format is made anew with the conditions kept, in their order.
// Formats holding only conditions the .xls format knows are not touched.
// Runs on the office thread.
//
// The office tells no time period's kind through its API (it answers the
// style's name for it), so the kinds are taken from the package:
// `features` holds, for each sheet (null where unknown), the time periods
// of each range in the package's order. A time period whose kind is not
// known so is taken out and said.
QList<ContentLoss> ReadyConditionalFormats(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                                           const DocumentSheets& sheets,
                                           const std::vector<const SheetFeatures*>& features);

// The formula, for the cell `cell` ("B2", relative), that is true when the
// cell's date lies in the time period of that name, as the .xlsx format
// names it ("today", "last7Days", "thisWeek", …); empty for a name it does
// not know.
QString TimePeriodFormula(const QString& period, const QString& cell);

// Whether a condition's formula, as the office holds it ("A1>$Limits.$A$1"),
// refers to a cell of a sheet other than `ownSheet`: the .xls format has no
// such condition, and the export writes it as one to the rule's own sheet.
// Text in quotes is no reference; a function's dotted name (STDEV.S) is none.
bool ReferencesOtherSheet(const QString& formula, const QString& ownSheet);
