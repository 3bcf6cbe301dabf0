#pragma once

#include "core/ContentLoss.h"

class XlsWorkbook;

// The limits of an .xls file's formats, as the written file shows them.

// More cell formats than an .xls file holds: the export writes 4,050 and
// gives the cells of the others its default format. Named once for the
// workbook where it has more than that and the written file is full.
QList<ContentLoss> FormatsBeyondTheLimit(int cellFormats, const XlsWorkbook& book);

// More fonts than the 512 a workbook of Excel 97-2003 holds: the export
// writes them all, and an older Excel may show the cells of some in
// another. Named once for the workbook, with how many the file holds.
QList<ContentLoss> FontsBeyondTheLimit(const XlsWorkbook& book);
