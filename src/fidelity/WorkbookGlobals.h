#pragma once

#include "core/ContentLoss.h"
#include "xlsx/XlsxWorkbookFacts.h"
#include "fidelity/WorkbookResultsCheck.h"
#include "xls/XlsGlobalsPatch.h"
#include "xls/XlsWorkbookLock.h"

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>

#include <vector>

class XlsFile;
class XlsWorkbook;

// What the workbook part says of its sheets and of itself that the office
// does not write to .xls: a "very hidden" sheet (the export writes every
// hidden sheet as hidden only), a print area of whole rows or columns (the
// export leaves out a print area that reaches past its grid; it is cut at
// the grid's edge before the store), and the protection of the workbook's
// structure. After each store the very hidden sheets' states are set in
// the written file's globals, in place (XlsGlobalsPatch). The written file
// read back is held to each of them.
//
// The office's export writes a workbook whose structure is protected only
// encrypted (with the format's default password, as Excel does), which
// readers such as xlrd refuse: so a document the office holds protected is
// unprotected before the store where its password is known (none, or one
// of the 16-bit hash), and the workbook's lock is written into the stored
// file's globals afterwards, unencrypted, with the password's 16-bit hash
// (XlsWorkbookLock). A password kept only as a newer hash becomes one no
// one knows, and is named. A written file that holds the workbook
// protected otherwise, or without the password it had, is named as such.
//
// Nothing is read beyond the workbook part, and nothing changed, when the
// workbook has neither; nothing at all when its sheets are not the
// document's. Runs on the office thread.
class WorkbookGlobals {
public:
    QList<ContentLoss> prepare(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                               const XlsxPackage& package, const PackageSheets& sheets);
    // The written file's edits, in memory after each store; a failure is
    // said once.
    QList<ContentLoss> patch(XlsFile& written);
    // The file could not be written with those edits: what they would have
    // kept, named once, with `why`.
    QList<ContentLoss> notWritten(const QString& why);
    // The written file, read back, held to what the workbook part says.
    QList<ContentLoss> checkWritten(const XlsWorkbook& book) const;

private:
    void keepPrintAreas(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                        const PackageSheets& sheets);

    QList<ContentLoss> lockLost(const QString& why);
    QList<ContentLoss> statesLost(const QString& why);
    // A sheet's name for a line, asked of the office only when there is one.
    QString sheetName(int index) const;

    XlsxWorkbookFacts m_facts;
    QList<int> m_macroSheets; // the Excel 4.0 macro sheets, by index
    std::vector<com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheet>> m_sheets;
    XlsGlobalsPatch m_patch;
    bool m_patchFailed = false;
    XlsWorkbookLock m_lock;
    bool m_lockWanted = false, m_lockFailed = false;
};
