#pragma once

#include "core/ContentLoss.h"
#include "fidelity/PackageSheets.h"
#include "xls/XlsFormulasAsValues.h"
#include "xls/XlsWrittenFormulas.h"
#include "xlsx/SheetValues.h"

#include <QHash>
#include <QSet>

// The formulas the export wrote as an error constant alone, where the
// workbook's formula is no such constant (a function no one has, more
// than 30 arguments, a table's reference): each with the workbook's
// result, to be written as a value in its place. Not those of
// `namedAlready` (by sheet), whose results were put in before the store.
XlsFormulasAsValues FormulasWrittenAsValues(const PackageValues& values, const PackageSheets& sheets,
                                            const XlsWrittenFormulas& written,
                                            const QHash<sal_Int32, QSet<CellPlace>>& namedAlready = {});

// What an older Excel does otherwise with the formulas the written file
// keeps, and the formulas the export wrote as something else: read from the
// package's formula texts (FormulaCompatibility) and the written stream's
// formulas (`written`, as the export wrote them; none when they could not
// be read). One line per sheet and kind, with its first cell: functions
// Excel 97-2003 does not have, more than 30 arguments, nesting deeper than
// 7, formulas too long, references beyond the grid; each says how many of
// its formulas were written as values (`asValues`, by sheet: column, row)
// or with an error in their place. A formula written so for no such cause
// is said as one LibreOffice could not write; one the written file holds
// as a value only, as one the workbook lost. The cells of `namedAlready`
// are left out.
QList<ContentLoss> KeptFormulaLosses(const PackageValues& values, const PackageSheets& sheets,
                                     const XlsWrittenFormulas* written,
                                     const QHash<int, QList<QPair<int, int>>>& asValues = {},
                                     const QHash<sal_Int32, QSet<CellPlace>>& namedAlready = {});
