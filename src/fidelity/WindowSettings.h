#pragma once

#include "xlsx/SheetWindows.h"
#include "xls/XlsSelections.h"
#include "xls/XlsSheetPatch.h"
#include "xls/XlsWindowRecords.h"

#include <QMap>

#include <com/sun/star/lang/XComponent.hpp>

// What the .xls export can be given of the sheets' window settings in an
// office without a visible window. LibreOffice's export takes each sheet's
// panes, first cell shown, zoom, gridlines and page-break preview only
// from a visible view of the document, which a headless office cannot
// show; it takes hidden zero values and hidden row and column headings
// from the document's own view options, one setting for every sheet. So
// those two are set for the document when every worksheet hides them
// (hiding them on a sheet that shows them would change what it shows);
// what the written file then lacks is named by the read-back. Runs on the
// office thread.
// The settings of each sheet's window that the written file's window
// record can be given in place after the store (all but panes), for the
// worksheets whose settings are not the defaults.
XlsSheetPatch WindowPatch(const SheetWindows& windows, const QList<XlsxPackage::Sheet>& parts);

// The panes and zooms of the worksheets that have them, as records to add
// to the written file after the store.
QMap<int, XlsWindowRecords> WindowRecords(const SheetWindows& windows, const QList<XlsxPackage::Sheet>& parts);

// The active cell and selected ranges of the worksheets whose workbook has
// them elsewhere than at A1, to be written into the file after the store.
XlsSelections SheetSelections(const SheetWindows& windows, const QList<XlsxPackage::Sheet>& parts);

void KeepWindowSettings(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                        const SheetWindows& windows, const QList<XlsxPackage::Sheet>& parts);
