#pragma once

#include "xlsx/SheetValues.h"
#include "fidelity/XlsPreparation.h"

#include <com/sun/star/lang/XComponent.hpp>

// An .xlsx cell names one font for every script: the office reads it as
// the font of Western text only, and leaves East Asian text in its own
// default font (the import names none for it). The .xls export writes, for
// a cell of East Asian text, that script's font, so the file would name a
// font the workbook never named. Right before the store, in a workbook with
// East Asian text, each cell's East Asian font is made its Western one
// (the default cell style's, and each run of cells formatted alike).
// Runs on the office thread.
void KeepEastAsianFonts(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                        const DocumentSheets& sheets);

// Whether any text of the package's values is East Asian (Han, kana,
// Hangul, full-width forms).
bool HasEastAsianText(const PackageValues& values);
