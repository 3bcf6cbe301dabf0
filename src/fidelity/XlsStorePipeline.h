#pragma once

#include "core/ContentLoss.h"
#include "fidelity/TableRanges.h"
#include "fidelity/WorkbookGlobals.h"
#include "fidelity/WorkbookResultsCheck.h"
#include "xls/DocumentSummary.h"
#include "xls/XlsCellFormats.h"
#include "xls/XlsChartSheets.h"
#include "xls/XlsFontNames.h"
#include "xls/XlsHeaderFooter.h"
#include "xls/XlsHeaderFooterPictures.h"
#include "xls/XlsNoteAuthors.h"
#include "xls/XlsNoteRuns.h"
#include "xls/XlsHyperlinkMarks.h"
#include "fidelity/AutoFilterCriteria.h"
#include "fidelity/ScenariosBeyondTheGrid.h"
#include "fidelity/ValidationAreas.h"
#include "xls/XlsSelections.h"
#include "xls/XlsSheetPatch.h"
#include "xls/XlsWindowRecords.h"
#include "xlsx/SheetValues.h"
#include "xlsx/SheetWindows.h"
#include "xlsx/LoneSurrogateFinds.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <vector>

#include <com/sun/star/lang/XComponent.hpp>

class FontSubstitutes;
class XlsxPackage;

// A loaded workbook on its way to the .xls format: made ready before the
// store, the written file patched after each store, and the written file
// read back and held against the package. Each step is a class of its own
// (XlsStorePipeline.cpp); the order of the steps is the order of the lines
// of `readyForStore`, `patchWrittenFile` and `checkWrittenFile`. Runs on
// the office thread.
class XlsStorePipeline {
public:
    // `source`: the file the document was loaded from; `mends`: the texts
    // its package says must be mended; `values`: what of the package was
    // read beforehand (read here when it was not, or not all of it);
    // `package`: the source's package, when it is open already (opened
    // here when not); `fontSubstitutes`: the fonts the office's export
    // writes for others (none: the fonts are left as it writes them).
    XlsStorePipeline(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                     const QString& source, const QString& target, const LoneSurrogateFinds& mends, PackageValues values,
                     bool checkExportLimits, const XlsxPackage* package = nullptr,
                     FontSubstitutes* fontSubstitutes = nullptr);

    // Every change to the document before the store, in order, and what
    // the format will not keep.
    QList<ContentLoss> readyForStore();

    // What the export does not write, set in the written file after each
    // store, and what strays from the format's structure mended.
    // `lockFailure` is set, and nothing after it done, when a sheet that
    // must stay protected could not be locked; `unsound` when the file's
    // structure could not be made sound: the file must not take the
    // target's place.
    struct Patched {
        QList<ContentLoss> losses;
        QString lockFailure;
        // Set, and the file not written, when its structure strays from the
        // format's where no mend is known: other programs would refuse it.
        QString unsound;
    };
    Patched patchWrittenFile();

    // The written file read back and held against the package (when
    // written files are checked); `storeAgain` stores and patches anew
    // after values were put back into the document.
    QList<ContentLoss> checkWrittenFile(const std::function<void()>& storeAgain);

    // Last: what the sheets' features lose in the format, as the last store
    // left them (the cells given their looks after it are not named).
    QList<ContentLoss> sheetFeatureLosses();

    // What the steps share of the one workbook.
    struct Workbook {
        com::sun::star::uno::Reference<com::sun::star::lang::XComponent> doc;
        QString source, target;
        LoneSurrogateFinds mends;
        PackageValues values;
        bool checkExportLimits = false;
        const XlsxPackage* package = nullptr; // open while the document is made ready
        DocumentSheets documentSheets;
        PackageSheets sheets;
        SheetWindows windows;
        std::vector<const SheetFeatures*> features;
        QList<sal_Int32> unknownFunctions; // sheets with functions the office does not know
        // Their cells, by sheet: formulas the export cannot write, whose
        // results alone are put in their place.
        QHash<sal_Int32, QSet<CellPlace>> unknownFunctionCells;
        TableRanges tables;
        QList<QList<XlsxTable>> sheetTables; // each sheet's, as its parts hold them; none when not matched
        QStringList renamedSheets; // the workbook's names, given back to sheets the office loaded under others
        WorkbookGlobals globals;
        // The functions each sheet's conditional formats call, for the
        // written file's calls of add-in functions to be mended.
        QList<QStringList> conditionCalls;
        // In place after each store: protected sheets given a password no
        // one knows, the sheets' window settings and margins as the export
        // does not write them; panes and zooms; the built-in properties.
        XlsSheetPatch sheetPatch;
        QMap<int, XlsWindowRecords> panes;
        XlsSelections selections; // the active cells and selected ranges
        AutoFilterCriteria autoFilters; // the criteria of the sheets' own autofilters
        ValidationAreas validationAreas; // validation rules of many areas, on all their cells
        ScenariosBeyondTheGrid farScenarios; // scenarios of cells beyond the grid, taken out
        // Fill patterns and centre across the selection, given to the
        // cells after the store.
        XlsCellFormats cellLooks;
        // Hyperlinks given back the places within their targets that the
        // export escapes, after the store.
        XlsHyperlinkMarks linkPlaces;
        // The sheets' header and footer texts as the workbook has them,
        // and their pictures.
        XlsHeaderFooter headerFooter;
        XlsHeaderFooterPictures headerFooterPictures;
        // The looks of the notes' text, given to the notes after the store.
        XlsNoteRuns noteRuns;
        XlsNoteAuthors noteAuthors; // the notes' authors, given after the store
        // Chart sheets, which the export writes as worksheets holding
        // their chart, made again after the store.
        XlsChartSheets chartSheets;
        // Fonts given back the names the export writes others for, after
        // the store; the lines to say should that fail.
        FontSubstitutes* fontSubstitutes = nullptr;
        XlsFontNames fontNames;
        QList<ContentLoss> fontNamesUnkept;
        bool fontNamesFailed = false;
        DocumentSummary summary;
        QList<ContentLoss> losses;
        // What the patches after the last store could not write, each in
        // its feature's words with the cause; named once, at the end.
        QList<ContentLoss> unpatched;
        // What the written file's formulas lose, as the last store's
        // results patch found them; said once, at the end.
        QList<ContentLoss> formulaLosses;
        bool chartSheetsUnpatched = false;
        bool picturesUnpatched = false;
        // The written file's bytes as they lie on disk after the last
        // store's patches, for the read-back; empty when it could not be read.
        QByteArray written;
    };

private:
    Workbook m;
    const XlsxPackage* m_opened = nullptr;
};
