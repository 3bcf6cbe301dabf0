#pragma once

#include "core/ContentLoss.h"

#include <QSet>

class XlsWorkbook;

// The colours of the workbook's cell formats (fonts, fills, borders) that
// the written file's palette does not hold: the .xls palette has room for
// 56, and the export shows a colour beyond them in the nearest it holds.
// Named once for the workbook, with how many.
QList<ContentLoss> ColoursBeyondThePalette(const QSet<quint32>& colours, const XlsWorkbook& book);
