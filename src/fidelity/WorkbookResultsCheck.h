#pragma once

#include "core/ContentLoss.h"

#include "xlsx/SheetValues.h"
#include "xlsx/XlsxPackage.h"
#include "fidelity/XlsPreparation.h"

#include <vector>

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>

// The document's sheets beside the parts of the .xlsx package it was
// loaded from, one for one, asked for once for every check that compares
// the two.
struct PackageSheets {
    std::vector<com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheet>> sheets;
    QList<XlsxPackage::Sheet> parts;
    // Whether the sheets are the package's, so that the document's values
    // can be checked against the package's.
    bool matched() const { return !sheets.empty() && qsizetype(sheets.size()) == parts.size(); }
};
PackageSheets MatchPackageSheets(const DocumentSheets& sheets, const XlsxPackage& package);
// The features the package's parts hold, one for each of the document's
// sheets (null where none was read); empty unless the sheets are matched.
std::vector<const SheetFeatures*> FeaturesOf(const PackageSheets& sheets, const PackageValues& values);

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
// kind, with its first cell. Runs on the office thread.
QList<ContentLoss> KeepWorkbookResults(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                                       const XlsxPackage& package, const PackageSheets& sheets,
                                       PackageValues values = {});
