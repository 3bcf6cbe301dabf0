#pragma once

#include "core/ContentLoss.h"

#include <com/sun/star/lang/XComponent.hpp>

// Sheets that hold more than the binary format can: rows past 65,536,
// columns past 256, text cells longer than 32,767 characters. The export
// cuts them without a word, so they are found before storing, one loss per
// finding. Runs on the office thread.
QList<ContentLoss> ExportLimitLosses(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc);
