#pragma once

#include "core/ContentLoss.h"
#include "xlsx/SheetValues.h"

#include <com/sun/star/lang/XComponent.hpp>

// Sheets that hold more than the binary format can: rows past 65,536,
// columns past 256, text cells longer than 32,767 characters. The export
// cuts them without a word, so they are found before storing, one loss per
// finding.

// Asked of the document the office holds, for a workbook that is no .xlsx
// package. Runs on the office thread.
QList<ContentLoss> ExportLimitLosses(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc);

// Read from what one sheet part of the package holds (its values, read in
// their pass over the part): the same findings, without a call to the office.
QList<ContentLoss> ExportLimitLosses(const SheetValues& values, const QString& sheetName);
