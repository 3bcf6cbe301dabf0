#pragma once

#include "fidelity/XlsPreparation.h"
#include "xlsx/SheetValues.h"
#include "xlsx/XlsxPackage.h"

#include <vector>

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
// The document's sheets given the names of the package's, where the office
// loaded one under another (a sheet "sheet1", named like its own first
// sheet in another case, becomes "sheet1 -1"); a name the .xls format
// cannot hold, or that another sheet has, is left. Answers the names given.
QStringList KeepPackageSheetNames(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                                  const PackageSheets& sheets);
// The features the package's parts hold, one for each of the document's
// sheets (null where none was read); empty unless the sheets are matched.
std::vector<const SheetFeatures*> FeaturesOf(const PackageSheets& sheets, const PackageValues& values);
