#pragma once

#include "core/ContentLoss.h"
#include "fidelity/PackageSheets.h"
#include "xlsx/SheetFeatures.h"

#include <vector>

#include <com/sun/star/lang/XComponent.hpp>

// A sheet's own autofilter that the office's import dropped: it takes a
// sheet's autofilter only together with the sheet's "_xlnm._FilterDatabase"
// name, which some writers other than Excel leave out (or write without
// its prefix). Before the store, such a sheet is given its autofilter
// again over the package's range, as the sheet's unnamed database range
// (its criteria are written after the store: AutoFilterCriteria). An
// autofilter that cannot
// be made is named. A sheet whose autofilter the office holds, or that a
// table's filter took, is left alone. Runs on the office thread.
QList<ContentLoss> KeepSheetAutoFilters(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                                        const PackageSheets& sheets,
                                        const std::vector<const SheetFeatures*>& features);
