#pragma once

#include "core/ContentLoss.h"
#include "xlsx/SheetWindows.h"
#include "xlsx/XlsxPackage.h"

#include <QList>

class XlsWorkbook;

// The settings of `windows` that the written workbook does not show, one
// line per sheet, sheet by sheet in the order of `parts` (which is the
// .xls's order). Nothing when the .xls holds another number of sheets.
QList<ContentLoss> LostWindowSettings(const SheetWindows& windows, const XlsWorkbook& book,
                                      const QList<XlsxPackage::Sheet>& parts);
