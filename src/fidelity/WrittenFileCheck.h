#pragma once

#include "core/ContentLoss.h"
#include "xlsx/SheetValues.h"
#include "xlsx/SheetWindows.h"
#include "fidelity/WorkbookResultsCheck.h"

#include <functional>

class XlsWorkbook;

#include <com/sun/star/lang/XComponent.hpp>

// After the store, before the written file may take the target's place:
// the file is read back with our own reader and every cell's value held
// against the package's (WrittenXlsCheck). A value it holds otherwise is
// put into the document as the workbook's value (a formula's result in
// its place, counted as kept) and the document stored once more by
// `storeAgain`; what differs after that is named, one line per sheet and
// kind. A written file that cannot be read back is an AppError: the
// workbook failed. The sheets' window settings of `windows` that the
// written file does not show are named too, one line per sheet. Does
// nothing unless the sheets are matched and the package's every value was
// read. `onRead` is given the written file as read back the last time, for
// the checks of what else it should hold. `bytes` gives the written file
// as it was written (after each store), read from `written` when it gives
// nothing. Runs on the office thread.
QList<ContentLoss> CheckWrittenFile(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                                    const PackageSheets& sheets, const PackageValues& values,
                                    const SheetWindows& windows, const QString& written,
                                    const std::function<QByteArray()>& bytes,
                                    const std::function<void()>& storeAgain,
                                    const std::function<void(const XlsWorkbook&)>& onRead = {});
