#include "fidelity/WrittenFilePatches.h"

#include "core/CellName.h"
#include "core/Timing.h"
#include "fidelity/FormulaResultsForXls.h"
#include "fidelity/KeptFormulaLosses.h"
#include "xls/DocumentSummary.h"
#include "xls/XlsFile.h"
#include "xls/XlsNoteIds.h"
#include "xls/XlsSheetNames.h"
#include "xls/XlsStructure.h"
#include "xls/XlsStyleNames.h"
#include "xls/XlsWindowRecords.h"

namespace {

using Workbook = WrittenFilePatch::Workbook;
using Patched = WrittenFilePatch::Patched;

// A patch that could not be written: what the .xls lacks, in the words of
// its feature, with the cause ("the disk is full"), and what it shows.
void unpatched(Workbook& w, const LossText& what, const QString& cause, const LossText& instead)
{
    w.unpatched << ContentLoss{
        QString(), QString(), QString(),
        LossText(QT_TRANSLATE_NOOP("Losses", "%1 could not be written to the .xls file: %2. %3"))
            .arg(what, cause.isEmpty() ? LossText(QT_TRANSLATE_NOOP("Losses", "no reason was given")) : LossText(cause),
                 instead),
        LossKind::NotWritten};
}

// A patch of the xls layer applied to the file; false with `why` set when
// it could not be.
template <class Patch>
bool applied(Patch& patch, XlsFile& file, QString& why)
{
    if (patch.apply(file))
        return true;
    why = patch.error();
    return false;
}

// The workbook's results in the formulas' records, where the office wrote
// what it calculated: the formulas stay, and what a program that does not
// calculate reads is what the workbook showed.
class GiveFormulasTheirResults final : public WrittenFilePatch {
public:
    bool wanted(const Workbook& w) const override { return w.values.read && w.sheets.matched(); }
    bool apply(Workbook& w, XlsFile& file, Patched&, QString& why) override
    {
        StageTimer timer("results", w.target);
        FormulaResultsForXls results(w.values, w.sheets, w.unknownFunctionCells);
        const QByteArray before = file.workbook();
        if (!results.results().isEmpty() && !PatchWorkbookStream(file, results.results(), &why))
            return false;
        // What the export wrote of each formula, before any is written as a value.
        const std::optional<XlsWrittenFormulas> written = XlsWrittenFormulas::find(file.workbook());
        XlsFormulasAsValues asValues;
        if (written)
            asValues = FormulasWrittenAsValues(w.values, w.sheets, *written, w.unknownFunctionCells);
        if (!asValues.isEmpty() && !PatchWorkbookStream(file, asValues, &why)) {
            file.workbook() = before; // the streams as they were before the patch
            return false;
        }
        w.formulaLosses = results.unkept()
            + KeptFormulaLosses(w.values, w.sheets, written ? &*written : nullptr, asValues.replaced(),
                                w.unknownFunctionCells);
        return true;
    }
    void lost(Workbook& w, const QString& why, Patched&) override
    {
        w.formulaLosses = KeptFormulaLosses(w.values, w.sheets, nullptr, {}, w.unknownFunctionCells);
        unpatched(w, LossText(QT_TRANSLATE_NOOP("Losses", "The workbook's results of its formulas")), why,
                  LossText(QT_TRANSLATE_NOOP("Losses", "The formulas hold the results LibreOffice calculated.")));
    }
};

// Locks, window settings and margins. A sheet said to stay protected must
// not be written without a password: without this patch the file is not
// used.
class PatchSheets final : public WrittenFilePatch {
public:
    bool wanted(const Workbook& w) const override { return !w.sheetPatch.isEmpty(); }
    bool apply(Workbook& w, XlsFile& file, Patched&, QString& why) override
    {
        return applied(w.sheetPatch, file, why);
    }
    void lost(Workbook& w, const QString& why, Patched& patched) override
    {
        if (w.sheetPatch.locks()) {
            patched.lockFailure = why;
            return;
        }
        unpatched(w, LossText(QT_TRANSLATE_NOOP("Losses", "The sheets' window settings and margins")), why,
                  LossText(QT_TRANSLATE_NOOP("Losses", "They are as LibreOffice wrote them.")));
    }
};

// The sheets' states and the workbook's protection as the export does not
// write them; it names what it could not keep itself, once.
class PatchWorkbookGlobals final : public WrittenFilePatch {
public:
    bool wanted(const Workbook&) const override { return true; }
    bool apply(Workbook& w, XlsFile& file, Patched& patched, QString&) override
    {
        patched.losses += w.globals.patch(file);
        return true;
    }
    void lost(Workbook& w, const QString& why, Patched& patched) override { patched.losses += w.globals.notWritten(why); }
};

class WritePanesAndZooms final : public WrittenFilePatch {
public:
    bool wanted(const Workbook& w) const override { return !w.panes.isEmpty(); }
    bool apply(Workbook& w, XlsFile& file, Patched&, QString& why) override
    {
        return WriteWindowRecords(file, w.panes, &why);
    }
    void lost(Workbook& w, const QString& why, Patched&) override
    {
        unpatched(w, LossText(QT_TRANSLATE_NOOP("Losses", "The sheets' frozen panes and zoom")), why,
                  LossText(QT_TRANSLATE_NOOP("Losses", "They are as LibreOffice wrote them.")));
    }
};

// The sheets' active cells and selected ranges, after the panes they
// belong to.
class GiveSheetsTheirSelections final : public WrittenFilePatch {
public:
    bool wanted(const Workbook& w) const override { return !w.selections.isEmpty(); }
    bool apply(Workbook& w, XlsFile& file, Patched&, QString& why) override
    {
        return PatchWorkbookStream(file, w.selections, &why);
    }
    void lost(Workbook& w, const QString& why, Patched&) override
    {
        unpatched(w, LossText(QT_TRANSLATE_NOOP("Losses", "The sheets' active cells and selections")), why,
                  LossText(QT_TRANSLATE_NOOP("Losses", "Each sheet opens at cell A1.")));
    }
};

// A patch held with the lines it says once it is made and those it says
// when it could not be: the autofilters' criteria as the workbook has
// them (or none where the .xls cannot hold them), validation rules on all
// their areas, scenarios of cells beyond the grid taken out.
template <class Held, Held Workbook::*member>
class PatchSayingItsLosses final : public WrittenFilePatch {
public:
    bool wanted(const Workbook& w) const override { return !(w.*member).patch().isEmpty(); }
    bool apply(Workbook& w, XlsFile& file, Patched& patched, QString& why) override
    {
        if (!PatchWorkbookStream(file, (w.*member).patch(), &why))
            return false;
        patched.losses += (w.*member).losses();
        return true;
    }
    void lost(Workbook& w, const QString& why, Patched& patched) override
    {
        patched.losses += (w.*member).notWritten(why);
    }
};

// Fill patterns and centre across the selection, which the office holds
// otherwise.
class GiveCellLooks final : public WrittenFilePatch {
public:
    bool wanted(const Workbook& w) const override { return !w.cellLooks.isEmpty(); }
    bool apply(Workbook& w, XlsFile& file, Patched&, QString& why) override
    {
        StageTimer looks("looks", w.target);
        return applied(w.cellLooks, file, why);
    }
    void lost(Workbook& w, const QString& why, Patched&) override
    {
        w.cellLooks.notWritten();
        unpatched(w,
                  LossText(QT_TRANSLATE_NOOP("Losses", "The cells' fill patterns and centring across the selection")),
                  why, LossText(QT_TRANSLATE_NOOP("Losses", "The cells look as LibreOffice wrote them.")));
    }
};

// The places within their targets that hyperlinks lead to, where the
// export escaped them.
class GiveLinksTheirPlaces final : public WrittenFilePatch {
public:
    bool wanted(const Workbook& w) const override { return !w.linkPlaces.isEmpty(); }
    bool apply(Workbook& w, XlsFile& file, Patched&, QString& why) override
    {
        return applied(w.linkPlaces, file, why);
    }
    void lost(Workbook& w, const QString& why, Patched&) override
    {
        w.linkPlaces.notWritten();
        unpatched(w,
                  LossText(QT_TRANSLATE_NOOP("Losses", "The places within their targets that the hyperlinks lead "
                                                       "to")),
                  why, LossText(QT_TRANSLATE_NOOP("Losses", "The links lead where LibreOffice wrote them.")));
    }
};

// The fonts' own names, where the export wrote others.
class GiveFontsTheirNames final : public WrittenFilePatch {
public:
    bool wanted(const Workbook& w) const override { return !w.fontNames.isEmpty(); }
    bool apply(Workbook& w, XlsFile& file, Patched&, QString& why) override
    {
        w.fontNamesFailed = !w.fontNames.apply(file);
        why = w.fontNames.error();
        return !w.fontNamesFailed;
    }
    void lost(Workbook& w, const QString& why, Patched&) override
    {
        w.fontNamesFailed = true;
        unpatched(w, LossText(QT_TRANSLATE_NOOP("Losses", "The fonts' own names")), why,
                  LossText(QT_TRANSLATE_NOOP("Losses", "The fonts keep the names LibreOffice wrote.")));
    }
};

// The notes' runs in the fonts of the workbook's, where the export wrote
// every note in the default font; after the fonts are given their names,
// which the added fonts have already.
class GiveNotesTheirLooks final : public WrittenFilePatch {
public:
    bool wanted(const Workbook& w) const override { return !w.noteRuns.isEmpty(); }
    bool apply(Workbook& w, XlsFile& file, Patched&, QString& why) override
    {
        return applied(w.noteRuns, file, why);
    }
    void lost(Workbook& w, const QString& why, Patched&) override
    {
        w.noteRuns.notWritten();
        unpatched(w, LossText(QT_TRANSLATE_NOOP("Losses", "The look of the notes' text")), why,
                  LossText(QT_TRANSLATE_NOOP("Losses", "The notes are in LibreOffice's default font.")));
    }
};

// The notes' authors, which the export writes blank.
class GiveNotesTheirAuthors final : public WrittenFilePatch {
public:
    bool wanted(const Workbook& w) const override { return !w.noteAuthors.isEmpty(); }
    bool apply(Workbook& w, XlsFile& file, Patched&, QString& why) override
    {
        return PatchWorkbookStream(file, w.noteAuthors, &why);
    }
    void lost(Workbook& w, const QString& why, Patched&) override
    {
        unpatched(w, LossText(QT_TRANSLATE_NOOP("Losses", "The notes' authors")), why,
                  LossText(QT_TRANSLATE_NOOP("Losses", "The notes have no author.")));
    }
};

// The sheets' names as the workbook has them, where the office loaded one
// under another ("sheet1" as "sheet1 -1").
class GiveSheetsTheirNames final : public WrittenFilePatch {
public:
    bool wanted(const Workbook& w) const override { return w.sheets.matched(); }
    bool apply(Workbook& w, XlsFile& file, Patched&, QString& why) override
    {
        XlsSheetNames names;
        for (qsizetype i = 0; i < w.sheets.parts.size(); ++i)
            names.name(int(i), w.sheets.parts.at(i).name);
        return PatchWorkbookStream(file, names, &why);
    }
    void lost(Workbook& w, const QString& why, Patched&) override
    {
        unpatched(w, LossText(QT_TRANSLATE_NOOP("Losses", "The sheets' names")), why,
                  LossText(QT_TRANSLATE_NOOP("Losses", "A sheet LibreOffice renamed keeps its name.")));
    }
};

// The cell styles Excel 2007 and later build in (Good, Heading 1 …) by the
// names Excel's own .xls files give them, where the export writes them as
// "Excel Built-in Good".
class GiveStylesTheirNames final : public WrittenFilePatch {
public:
    bool wanted(const Workbook&) const override { return true; }
    bool apply(Workbook&, XlsFile& file, Patched&, QString& why) override
    {
        XlsStyleNames names;
        return PatchWorkbookStream(file, names, &why);
    }
    void lost(Workbook& w, const QString& why, Patched&) override
    {
        unpatched(w, LossText(QT_TRANSLATE_NOOP("Losses", "The names of the cell styles")), why,
                  LossText(QT_TRANSLATE_NOOP("Losses", "The styles Excel builds in (such as Good or Heading 1) "
                                                       "are named \"Excel Built-in Good\" and so on.")));
    }
};

// Chart sheets, which the export writes as worksheets holding their chart;
// after the panes and zooms and the page setup they carry over.
class MakeChartSheets final : public WrittenFilePatch {
public:
    bool wanted(const Workbook& w) const override { return !w.chartSheets.isEmpty(); }
    bool apply(Workbook& w, XlsFile& file, Patched&, QString& why) override
    {
        return applied(w.chartSheets, file, why);
    }
    void lost(Workbook& w, const QString& why, Patched&) override
    {
        w.chartSheets.notWritten();
        w.chartSheetsUnpatched = true;
        unpatched(w, LossText(QT_TRANSLATE_NOOP("Losses", "The chart sheets")), why,
                  LossText(QT_TRANSLATE_NOOP("Losses", "They are worksheets that hold their charts.")));
    }
};

// The pictures of headers and footers, which the export leaves out; after
// the chart sheets are made, whose pictures go into their own substreams.
class GiveHeadersAndFootersTheirPictures final : public WrittenFilePatch {
public:
    bool wanted(const Workbook& w) const override { return !w.headerFooterPictures.isEmpty(); }
    bool apply(Workbook& w, XlsFile& file, Patched&, QString& why) override
    {
        return applied(w.headerFooterPictures, file, why);
    }
    void lost(Workbook& w, const QString& why, Patched&) override
    {
        w.headerFooterPictures.notWritten();
        w.picturesUnpatched = true;
        unpatched(w, LossText(QT_TRANSLATE_NOOP("Losses", "The pictures in the headers and footers")), why,
                  LossText(QT_TRANSLATE_NOOP("Losses", "The headers and footers keep their text.")));
    }
};

// The header and footer texts the workbook has, where the export wrote
// others (with codes of fonts and colours added, which may push a long
// text's end past the format's limit); with the codes of the pictures
// that were written.
class GiveHeadersAndFootersTheirTexts final : public WrittenFilePatch {
public:
    bool wanted(const Workbook& w) const override { return !w.headerFooter.isEmpty(); }
    bool apply(Workbook& w, XlsFile& file, Patched&, QString& why) override
    {
        w.headerFooter.setPicturesKept(w.headerFooterPictures.kept());
        return applied(w.headerFooter, file, why);
    }
    void lost(Workbook& w, const QString& why, Patched&) override
    {
        w.headerFooter.notWritten();
        unpatched(w, LossText(QT_TRANSLATE_NOOP("Losses", "The headers and footers as the workbook has them")), why,
                  LossText(QT_TRANSLATE_NOOP("Losses", "They are as LibreOffice wrote them.")));
    }
};

// The office writes these as user-defined properties only; an older Excel
// shows them as the document's own when they are among the built-in ones.
class WriteBuiltInProperties final : public WrittenFilePatch {
public:
    bool wanted(const Workbook& w) const override { return !w.summary.isEmpty(); }
    bool apply(Workbook& w, XlsFile& file, Patched&, QString& why) override
    {
        return WriteDocumentSummary(file, w.summary, &why) >= 0;
    }
    void lost(Workbook& w, const QString& why, Patched&) override
    {
        unpatched(w, LossText(QT_TRANSLATE_NOOP("Losses", "The document's built-in properties")), why,
                  LossText(QT_TRANSLATE_NOOP("Losses", "They are kept as user-defined properties.")));
    }
};

// The notes' ids, which the export draws at random, made from their places:
// the same workbook gives the same file.
class SteadyNoteIds final : public WrittenFilePatch {
public:
    bool wanted(const Workbook&) const override { return true; }
    bool apply(Workbook&, XlsFile& file, Patched&, QString& why) override
    {
        XlsNoteIds ids;
        return PatchWorkbookStream(file, ids, &why);
    }
    void lost(Workbook&, const QString&, Patched&) override {} // the ids stay as drawn: nothing is lost
};

// Last: what the office writes otherwise than the format's documentation
// (and than Excel), where readers that construct every record refuse it,
// written anew as Excel writes it. What it cannot mend the check after it
// names.
class MendStructure final : public WrittenFilePatch {
public:
    bool wanted(const Workbook&) const override { return true; }
    bool apply(Workbook& w, XlsFile& file, Patched& patched, QString& why) override
    {
        QList<XlsConditionFunctions::DroppedRules> dropped;
        std::optional<QByteArray> sound = XlsStructure::mended(file.workbook(), &why, nullptr, w.conditionCalls, &dropped);
        if (!sound)
            return false;
        file.workbook() = std::move(*sound);
        for (const XlsConditionFunctions::DroppedRules& d : std::as_const(dropped))
            patched.losses << ContentLoss{QString(), d.sheetName, CellName(d.column, d.row),
                                          LossText(QT_TRANSLATE_NOOP("Losses", "%1 conditional format rule(s) call "
                                                                               "an add-in function that LibreOffice "
                                                                               "could not write with them; they were "
                                                                               "taken out, and the cells keep their "
                                                                               "values and their own formatting."))
                                              .arg(d.rules),
                                          LossKind::ConditionalFormatAddIn};
        return true;
    }
    void lost(Workbook&, const QString&, Patched&) override {}
};

} // namespace

const std::vector<std::unique_ptr<WrittenFilePatch>>& WrittenFilePatches()
{
    static const std::vector<std::unique_ptr<WrittenFilePatch>> table = [] {
        std::vector<std::unique_ptr<WrittenFilePatch>> t;
        t.push_back(std::make_unique<GiveFormulasTheirResults>());
        t.push_back(std::make_unique<PatchSheets>());
        t.push_back(std::make_unique<PatchWorkbookGlobals>());
        t.push_back(std::make_unique<WritePanesAndZooms>());
        t.push_back(std::make_unique<GiveSheetsTheirSelections>());
        t.push_back(std::make_unique<PatchSayingItsLosses<AutoFilterCriteria, &Workbook::autoFilters>>());
        t.push_back(std::make_unique<PatchSayingItsLosses<ValidationAreas, &Workbook::validationAreas>>());
        t.push_back(std::make_unique<PatchSayingItsLosses<ScenariosBeyondTheGrid, &Workbook::farScenarios>>());
        t.push_back(std::make_unique<GiveCellLooks>());
        t.push_back(std::make_unique<GiveLinksTheirPlaces>());
        t.push_back(std::make_unique<GiveFontsTheirNames>());
        t.push_back(std::make_unique<GiveNotesTheirLooks>());
        t.push_back(std::make_unique<GiveNotesTheirAuthors>());
        t.push_back(std::make_unique<MakeChartSheets>());
        t.push_back(std::make_unique<GiveHeadersAndFootersTheirPictures>());
        t.push_back(std::make_unique<GiveHeadersAndFootersTheirTexts>());
        t.push_back(std::make_unique<WriteBuiltInProperties>());
        t.push_back(std::make_unique<SteadyNoteIds>());
        t.push_back(std::make_unique<GiveSheetsTheirNames>());
        t.push_back(std::make_unique<GiveStylesTheirNames>());
        t.push_back(std::make_unique<MendStructure>());
        return t;
    }();
    return table;
}
