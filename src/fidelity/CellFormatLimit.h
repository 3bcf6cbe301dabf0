#pragma once

#include "core/ContentLoss.h"

class XlsWorkbook;

// More cell formats than an .xls file holds: the export writes 4,050 and
// gives the cells of the others its default format. Named once for the
// workbook where it has more than that and the written file is full.
QList<ContentLoss> FormatsBeyondTheLimit(int cellFormats, const XlsWorkbook& book);
