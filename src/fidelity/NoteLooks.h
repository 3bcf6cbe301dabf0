#pragma once

#include "fidelity/PackageSheets.h"

class XlsxPackage;

// Gives the document's notes the look of their text as the workbook has
// it: the office's import gives every note's text the workbook's default
// font (Calibri 11, say) and drops its runs' fonts, sizes, bold, italic,
// underline, strike-through and colours, which its .xls export would then
// write. Each run is set on the note's text where the note's text is the
// package's; a note whose text differs (mended, say) is left as it is.
// Runs on the office thread.
void KeepNoteLooks(const XlsxPackage& package, const PackageSheets& sheets);
