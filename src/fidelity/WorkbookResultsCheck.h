#pragma once

#include "core/ContentLoss.h"

#include "xlsx/SheetValues.h"
#include "xlsx/XlsxPackage.h"
#include "fidelity/PackageSheets.h"
#include "fidelity/XlsPreparation.h"

#include <vector>

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>

// A program that reads the .xls without calculating must see what the
// workbook held. Right before the store, when every result the export
// writes is there, the document's values are checked against the values
// the source package holds, and put back where the office holds others:
// first formulas calculated into errors (SheetErrors), then every other
// formula result, texts and dates (SheetValueCheck). A kept result makes
// what depends on it calculate again, so both look again, a few times at
// most. `values` are the package's values to check, read beforehand (while
// the office loaded the workbook); read here when they were not. Does
// nothing unless the sheets are matched. Answers one loss per sheet and
// kind, with its first cell. `formulasAsValues`, when given, limits the
// formulas whose results are put in to those cells, by sheet (the others
// keep what the office calculated). Runs on the office thread.
QList<ContentLoss> KeepWorkbookResults(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                                       const XlsxPackage& package, const PackageSheets& sheets,
                                       PackageValues values = {},
                                       const QHash<sal_Int32, QSet<CellPlace>>* formulasAsValues = nullptr);
