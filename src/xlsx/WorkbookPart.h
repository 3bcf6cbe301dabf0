#pragma once

#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxWorkbookFacts.h"

#include <QList>

// What the workbook part ("xl/workbook.xml") says that our readers need,
// gathered in one streamed pass: the sheets in the workbook's order, the
// sheet its window shows when it opens, its date system, and the facts of
// XlsxWorkbookFacts. The package reads it once and keeps it
// (XlsxPackage::workbook()); nothing else reads that part.
struct WorkbookPart {
    QList<XlsxPackage::Sheet> sheets; // worksheets and others alike
    int activeTab = 0;                // the first <workbookView>'s, by index, not yet held to the sheets
    bool dates1904 = false;           // dates count from 1904
    // The versions of the program that wrote it, as <fileVersion> gives
    // them: "lastEdited lowestEdited"; empty when it has none.
    QString fileVersion;
    XlsxWorkbookFacts facts;
};

// Reads it; an empty one when the package has no workbook part.
WorkbookPart ReadWorkbookPart(const XlsxPackage& package);
