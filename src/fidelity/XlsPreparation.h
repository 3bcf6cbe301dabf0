#pragma once

#include "core/ContentLoss.h"
#include "xlsx/CachedCellValues.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <vector>

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>

// Readies a loaded workbook for the .xls format, right before it is stored,
// and says what the format cannot keep. Runs on the office thread.
//
// When the results are checked after it (the workbook is a package, whose
// results are given to the written file's formulas), text results are left
// as they are. Otherwise formulas whose cached result is text are made to
// be evaluated again, so that the export writes their text instead of the
// number 0 (the import keeps the text but marks the result a number). In a workbook with
// volatile functions, their results and those that depend on them are kept
// as the file holds them (see VolatileFormulaResults). Notes beyond row 65,536 or
// column 256 are removed (the format cannot hold them, and storing them
// takes minutes). Answers one loss per kind and sheet for what is lost
// anyway: functions the office does not know, text results that cannot be
// kept, notes left out. Array formulas are no loss: the format keeps them.
//
// When every result is checked against the workbook's after it
// (KeepWorkbookResults), kept results calculated anew all the same are
// said by that check, not here; and functions the office does not know are
// said after it, by UnknownFunctionLosses for the sheets given back in
// `unknownFunctionSheets`, since formulas whose results were kept are no
// formulas any more; `unknownFunctionCells` gets their cells, by sheet:
// the export cannot write those formulas, so they alone have their results
// put in their place.
enum class ResultsChecked { Not, After };
using DocumentSheets = std::vector<com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheet>>;
// What a sheet may hold, as the part it was loaded from tells: a sheet
// that cannot hold formulas or notes is not asked for them. True where
// nothing is known.
struct SheetContents {
    bool formulas = true;
    bool notes = true;
};
// The document's sheets in its order, asked for once for all that work on them.
DocumentSheets SheetsOf(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc);
// `contents`: one for each sheet, or none.
QList<ContentLoss> PrepareForXls(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                                 const DocumentSheets& sheets, ResultsChecked checked,
                                 QList<sal_Int32>* unknownFunctionSheets = nullptr,
                                 const std::vector<SheetContents>& contents = {},
                                 QHash<sal_Int32, QSet<CellPlace>>* unknownFunctionCells = nullptr);
QList<ContentLoss> UnknownFunctionLosses(const DocumentSheets& sheets, const QList<sal_Int32>& sheetIndices);

// The document is loaded read-only (so that no lock is taken); changes to
// it need this first. It costs a little: asked for only when there is a
// change to make.
void AllowDocumentChanges(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc);
// A call to make before each change: it allows changes the first time.
std::function<void()> AllowChangesOnce(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc);
// The key of the document's boolean number format, looked up at the first
// call (when a boolean is first put in) and kept; -1 when there is none.
std::function<sal_Int32()> BooleanFormatOnce(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc);
