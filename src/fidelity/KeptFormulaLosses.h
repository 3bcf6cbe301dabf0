#pragma once

#include "core/ContentLoss.h"
#include "fidelity/PackageSheets.h"
#include "xlsx/SheetValues.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

// What an older Excel does otherwise with the formulas the written file
// keeps, and the formulas the export wrote as something else: read from the
// package's formula texts (FormulaCompatibility) and the written stream's
// formulas (XlsWrittenFormulas). One line per sheet and kind, with its first
// cell: functions Excel 97-2003 does not have, more than 30 arguments,
// nesting deeper than 7, formulas too long, references beyond the grid;
// each says how many of its formulas the export wrote with an error in
// their place. A formula written as an error for no such cause is said as
// one LibreOffice could not write; one the written file holds as a value
// only, as one the workbook lost. The cells of `namedAlready` (by sheet:
// formulas said before, whose results were put in as values) are left out.
QList<ContentLoss> KeptFormulaLosses(const PackageValues& values, const PackageSheets& sheets,
                                     const QByteArray& written,
                                     const QHash<sal_Int32, QSet<CellPlace>>& namedAlready = {});
