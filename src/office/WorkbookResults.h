#pragma once

#include "convert/ContentLoss.h"

#include <com/sun/star/lang/XComponent.hpp>

class XlsxPackage;

// Whether the document was loaded from that .xlsx package, sheet for sheet,
// so that its values can be checked against the package's.
bool HoldsPackageSheets(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                        const XlsxPackage& package);

// A program that reads the .xls without calculating must see what the
// workbook held. Right before the store, when every result the export
// writes is there, the document's values are checked against the values
// the source package holds, and put back where the office holds others:
// first formulas calculated into errors (SheetErrors), then every other
// formula result, texts and dates (SheetValueCheck). A kept result makes
// what depends on it calculate again, so both look again, a few times at
// most. Does nothing unless HoldsPackageSheets. Answers one loss per sheet
// and kind, with its first cell. Runs on the office thread.
QList<ContentLoss> KeepWorkbookResults(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                                       const XlsxPackage& package);
