#pragma once

#include "core/ContentLoss.h"
#include "xlsx/LoneSurrogateFinds.h"

#include <com/sun/star/lang/XComponent.hpp>

// Puts the mended texts the source package named in their places (sheet
// names, text cells, notes) before anything reads them, and answers one
// loss per sheet and kind naming the first place. Runs on the office
// thread, first thing before storing. Mends nothing when the document's
// sheets are not the package's.
QList<ContentLoss> MendText(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                            const LoneSurrogateFinds& mends);
