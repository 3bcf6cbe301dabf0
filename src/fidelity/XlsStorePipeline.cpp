#include "fidelity/XlsStorePipeline.h"

#include "core/Timing.h"
#include "fidelity/ConditionFunctionCalls.h"
#include "fidelity/ConditionalFormatsForXls.h"
#include "fidelity/DocumentKeywords.h"
#include "fidelity/EastAsianFonts.h"
#include "fidelity/ExportLimits.h"
#include "fidelity/CellFormatLimit.h"
#include "fidelity/PaletteColours.h"
#include "fidelity/FontSubstitutes.h"
#include "fidelity/HeaderFooterPicturesForXls.h"
#include "fidelity/MergedRangeCheck.h"
#include "fidelity/NoteRunsForXls.h"
#include "fidelity/PivotOutput.h"
#include "fidelity/SheetAutoFilters.h"
#include "fidelity/SheetFeatureLosses.h"
#include "fidelity/FormulasReadAnew.h"
#include "fidelity/LoneSurrogateRepair.h"
#include "fidelity/WindowSettings.h"
#include "fidelity/WrittenFilePatches.h"
#include "fidelity/WrittenFileCheck.h"
#include "fidelity/WrittenXlsCheck.h"
#include "fidelity/XlsPreparation.h"
#include "xls/UnknownPassword.h"
#include "xls/XlsFile.h"
#include "xls/XlsStructure.h"
#include "xlsx/DocumentProperties.h"
#include "xlsx/WorkbookPart.h"
#include "xlsx/XlsxPackage.h"

#include <optional>
#include <utility>

using Workbook = XlsStorePipeline::Workbook;

// The steps, each a class named after what it does. Their order is in the
// functions of the pipeline at the end of this file.
namespace {

// The sheets' names, in the workbook's order, for the lines of the steps
// that name sheets by number.
QStringList sheetNames(const PackageSheets& sheets)
{
    QStringList names;
    for (const XlsxPackage::Sheet& sheet : sheets.parts)
        names << sheet.name;
    return names;
}

// Text with a lone surrogate replaced: first, since nothing may read such
// text before it is mended.
class MendLoneSurrogates {
public:
    void run(Workbook& w) { w.losses += MendText(w.doc, w.mends); }
};

// The category, manager and company, for the .xls's built-in properties;
// the keywords as the package writes them.
class ReadBuiltInProperties {
public:
    void run(Workbook& w)
    {
        QString keywords;
        w.summary = ReadDocumentProperties(*w.package, &keywords);
        if (!keywords.trimmed().isEmpty())
            KeepKeywordsAsWritten(w.doc, keywords);
    }
};

// The document's sheets beside the package's parts, for every step that
// compares the two.
class MatchSheetsToPackage {
public:
    void run(Workbook& w)
    {
        w.documentSheets = SheetsOf(w.doc);
        w.sheets = MatchPackageSheets(w.documentSheets, *w.package);
    }
};

// The notes' fonts and the rest of their text's look, which the import
// drops, to be given to the notes after the store.
class KeepNoteFonts {
public:
    void run(Workbook& w) { w.losses += NoteRunsForXls(*w.package, w.sheets, w.noteRuns, &w.noteAuthors); }
};

// The sheets' window settings: those the office keeps set in the document,
// the others kept to be written into the file after the store.
class KeepSheetWindows {
public:
    void run(Workbook& w)
    {
        if (!w.sheets.matched())
            return;
        StageTimer reading("windows", w.target);
        w.windows = ReadSheetWindows(*w.package, w.sheets.parts);
        KeepWindowSettings(w.doc, w.windows, w.sheets.parts);
        w.sheetPatch = WindowPatch(w.windows, w.sheets.parts);
        if (w.package->workbook().facts.r1c1)
            w.sheetPatch.setR1C1References();
        w.panes = WindowRecords(w.windows, w.sheets.parts);
        w.selections = SheetSelections(w.windows, w.sheets.parts);
    }
};

// The package's values, read here when they were not meanwhile; every value
// when the written file will be held against them.
class ReadValuesToCheck {
public:
    void run(Workbook& w)
    {
        if (!w.sheets.matched() || (w.values.read && (!WrittenXlsCheck::enabled() || w.values.everyValue)))
            return;
        StageTimer reading("values-read", w.target);
        w.values = ReadPackageValues(*w.package, nullptr, WrittenXlsCheck::enabled());
    }
};

// The fonts the export will write under another name, to be given their
// own after the store. A font whose written name the workbook uses too, or
// shares with another, cannot be told apart in the written file: it is
// named instead.
class KeepFontNames {
public:
    void run(Workbook& w)
    {
        if (!w.fontSubstitutes || w.values.fontNames.isEmpty())
            return;
        QHash<QString, QStringList> byWritten;
        for (const QString& font : std::as_const(w.values.fontNames))
            if (const QString written = w.fontSubstitutes->writtenFor(font); !written.isEmpty())
                byWritten[written] << font;
        for (auto it = byWritten.cbegin(); it != byWritten.cend(); ++it) {
            if (it->size() == 1 && !w.values.fontNames.contains(it.key())) {
                w.fontNames.rename(it.key(), it->first());
                w.fontNamesUnkept << writtenAs(it->first(), it.key(), LossText(QStringLiteral(".")));
                continue;
            }
            // The names end up as one in the written file.
            if (w.values.fontNames.contains(it.key()))
                for (const QString& font : *it)
                    w.losses << writtenAs(font, it.key(),
                                          LossText(QT_TRANSLATE_NOOP("Losses", "; the workbook uses \"%1\" as well, "
                                                                               "and the .xls file cannot tell them "
                                                                               "apart."))
                                              .arg(it.key()));
            else
                w.losses << ContentLoss{QString(), QString(), QString(),
                                        LossText(QT_TRANSLATE_NOOP("Losses", "The fonts \"%1\" are all written as "
                                                                             "\"%2\", which LibreOffice's .xls "
                                                                             "export puts in their place; the .xls "
                                                                             "file cannot tell them apart."))
                                            .arg(it->join(QLatin1String("\", \"")), it.key()),
                                        LossKind::FontChanged};
        }
    }

private:
    static ContentLoss writtenAs(const QString& font, const QString& written, const LossText& why)
    {
        return {QString(), QString(), QString(),
                LossText(QT_TRANSLATE_NOOP("Losses", "The font \"%1\" is written as \"%2\", which LibreOffice's .xls "
                                                     "export puts in its place%3"))
                    .arg(font, written, why),
                LossKind::FontChanged};
    }
};

// Formulas, notes and results readied for the format (XlsPreparation).
// Before the limits: notes it removes are no content past them. Results it
// keeps are checked against the package after it, when the package is the
// document's.
class PrepareSheetsForXls {
public:
    void run(Workbook& w)
    {
        w.losses += PrepareForXls(w.doc, w.documentSheets,
                                  w.sheets.matched() ? ResultsChecked::After : ResultsChecked::Not,
                                  &w.unknownFunctions, contentsOf(w), &w.unknownFunctionCells);
    }

private:
    // A sheet whose part has no formula has none in the document either,
    // and one without a comments part no notes.
    static std::vector<SheetContents> contentsOf(const Workbook& w)
    {
        std::vector<SheetContents> contents;
        if (!w.sheets.matched() || !w.values.read)
            return contents;
        for (const XlsxPackage::Sheet& part : w.sheets.parts) {
            const auto values = w.values.sheets.constFind(part.part);
            SheetContents c;
            c.formulas = values == w.values.sheets.constEnd() || values->formulas;
            c.notes = !w.package->relationship(part.part, QStringLiteral("comments")).target.isEmpty();
            contents.push_back(c);
        }
        return contents;
    }
};

// Before the kept results: a formula that reads a pivot table the office
// no longer holds gives an error that they mend.
class KeepPivotOutput {
public:
    void run(Workbook& w) { w.losses += KeepPivotTableOutput(w.doc, *w.package, w.sheets); }
};

// Once every result the export writes is there: the document's values
// held against the package's, and put back where they differ; of the
// formulas, only those the export cannot write (the others are given the
// workbook's results in the written file).
class KeepPackageResults {
public:
    void run(Workbook& w)
    {
        w.losses += KeepWorkbookResults(w.doc, *w.package, w.sheets, w.values, &w.unknownFunctionCells);
    }
};

// Sheets the office loaded under another name given the workbook's back,
// before the formulas that refer to them are read anew.
class KeepSheetNames {
public:
    void run(Workbook& w) { w.renamedSheets = KeepPackageSheetNames(w.doc, w.sheets); }
};

// The tables of the sheets' parts, read once for the formulas that name
// them and for what is kept of them.
class ReadPackageTables {
public:
    void run(Workbook& w)
    {
        w.sheetTables.clear();
        if (!w.sheets.matched())
            return;
        for (const XlsxPackage::Sheet& part : std::as_const(w.sheets.parts))
            w.sheetTables << (part.part.isEmpty() ? QList<XlsxTable>() : ReadSheetTables(*w.package, part.part));
    }
};

// Formulas the office read otherwise, read anew from the package: those
// that name tables, with the ranges they stand for (the export writes them
// as #N/A otherwise), and those that refer to a sheet it renamed. Those it
// cannot write anyway are left to have their results in their place.
class ReadFormulasAnew {
public:
    void run(Workbook& w)
    {
        FormulasReadAnew(w.sheets, w.values, w.sheetTables, w.renamedSheets).readAnew(w.doc, w.unknownFunctionCells);
    }
};

// Functions the office does not know, on the sheets where formulas remain.
class NameUnknownFunctions {
public:
    void run(Workbook& w) { w.losses += UnknownFunctionLosses(w.documentSheets, w.unknownFunctions); }
};

// Merged ranges the export does not write.
class NameUnwrittenMergedRanges {
public:
    void run(Workbook& w) { w.losses += MergedRangeLosses(*w.package, w.sheets); }
};

// Conditional formats in a form the format holds.
class ReadyConditionalFormatsForXls {
public:
    void run(Workbook& w)
    {
        w.features = FeaturesOf(w.sheets, w.values);
        w.losses += ReadyConditionalFormats(w.doc, w.documentSheets, w.features);
        w.conditionCalls = ConditionFunctionCalls(w.documentSheets, w.features);
    }
};

// East Asian text keeps a font that shows it.
class KeepFontsOfEastAsianText {
public:
    void run(Workbook& w)
    {
        if (w.values.read && HasEastAsianText(w.values))
            KeepEastAsianFonts(w.doc, w.documentSheets);
    }
};

// What the sheets' features need in the written file: fill patterns and
// centre across the selection in their cells' formats, the places within
// their targets that hyperlinks lead to, chart sheets, the header and
// footer texts and pictures, protection without a legacy password hash,
// the margins. What they lose is named after the store
// (NameSheetFeatureLosses).
class KeepSheetFeatures {
public:
    void run(Workbook& w)
    {
        for (size_t i = 0; i < w.features.size(); ++i)
            if (w.features[i]) {
                for (const auto& [at, look] : w.features[i]->looks) {
                    const int pattern = XlsCellFormats::PatternOf(look.pattern);
                    if (pattern > 0 || (look.pattern.isEmpty() && look.centreAcross) || look.localeFormat > 0)
                        w.cellLooks.give(int(i), at.y(), at.x(),
                                         {pattern, look.fore, look.back, look.centreAcross, look.localeFormat});
                }
                if (w.features[i]->chartSheet)
                    w.chartSheets.make(int(i));
                w.headerFooter.set(int(i), w.features[i]->oddHeader, w.features[i]->oddFooter);
                const SheetFeatures::OtherPages& pages = w.features[i]->otherPages;
                w.headerFooter.setOtherPages(int(i), {pages.differentOddEven, pages.differentFirst, pages.scaleWithDoc,
                                                      pages.alignWithMargins, pages.evenHeader, pages.evenFooter,
                                                      pages.firstHeader, pages.firstFooter});
                if (const auto pictures =
                        HeaderFooterPicturesForXls(*w.package, w.sheets.parts.at(qsizetype(i)).part, *w.features[i]))
                    w.headerFooterPictures.give(int(i), *pictures);
                for (const SheetFeatures::LinkPlace& place : w.features[i]->linkPlaces)
                    w.linkPlaces.want(int(i), place.cells, place.location);
                for (const auto& [cells, tooltip] : w.features[i]->linkTooltips)
                    w.linkPlaces.wantTooltip(int(i), cells, tooltip);
                if (w.features[i]->protectionWithoutLegacyHash)
                    w.sheetPatch.lockWithUnknownPassword(int(i), UnknownPasswordHash(w.features[i]->protectionHash));
                if (!w.features[i]->paperSize && !w.features[i]->chartSheet)
                    w.sheetPatch.setNoPaperSize(int(i), !w.features[i]->pageSetup);
                else if (const int id = w.features[i]->paperSize.value_or(0); id > 0 && id < 256)
                    w.sheetPatch.setPaperSize(int(i), id); // the export writes a near one for some (A4 for A4 small)
                if (const auto& m = w.features[i]->margins)
                    w.sheetPatch.setMargins(int(i), {m->left, m->right, m->top, m->bottom, m->header, m->footer});
            }
    }
};

// What the export writes of tables, once no cell changes any more.
class KeepTables {
public:
    void run(Workbook& w) { w.losses += w.tables.keep(w.doc, *w.package, w.sheets, w.sheetTables); }
};

// A sheet's own autofilter the import dropped, once the tables' filters
// have taken their sheets'.
class KeepDroppedAutoFilters {
public:
    void run(Workbook& w)
    {
        w.losses += KeepSheetAutoFilters(w.doc, w.sheets, w.features);
        QList<const XlsxTable*> tableFilters;
        for (qsizetype i = 0; i < w.sheets.parts.size(); ++i)
            tableFilters << w.tables.filterOf(int(i));
        w.autoFilters = AutoFilterCriteria(w.features, sheetNames(w.sheets), tableFilters);
    }
};

// Validation rules of many areas, given all of them after the store.
class KeepValidationAreas {
public:
    void run(Workbook& w) { w.validationAreas = ValidationAreas(w.features, sheetNames(w.sheets)); }
};

// Scenarios of cells beyond the grid, taken out after the store.
class DropScenariosBeyondTheGrid {
public:
    void run(Workbook& w)
    {
        if (w.values.read)
            w.farScenarios = ScenariosBeyondTheGrid(w.sheets.parts, w.values);
    }
};

// The sheets' states and the workbook's protection, last.
class KeepWorkbookGlobals {
public:
    void run(Workbook& w) { w.losses += w.globals.prepare(w.doc, *w.package, w.sheets); }
};

// Rows, columns and text beyond what the format holds: read from the
// package's sheet parts, which their values' pass went over already, or
// asked of the office for a workbook that is no package.
class NameExportLimitLosses {
public:
    void run(Workbook& w)
    {
        if (!w.checkExportLimits)
            return;
        StageTimer timer("limits", w.target);
        if (!w.sheets.matched() || !w.values.read) {
            w.losses += ExportLimitLosses(w.doc);
            return;
        }
        for (const XlsxPackage::Sheet& part : std::as_const(w.sheets.parts))
            if (const auto values = w.values.sheets.constFind(part.part); values != w.values.sheets.constEnd())
                w.losses += ExportLimitLosses(*values, part.name);
    }
};

// ---- last, once the file is as it stays ----

// What the sheets' features lose in the format, but for the looks the last
// store's cells were given and the links given their places.
class NameSheetFeatureLosses {
public:
    void run(Workbook& w, QList<ContentLoss>& losses)
    {
        for (size_t i = 0; i < w.features.size(); ++i)
            if (w.features[i])
                losses += SheetFeatureLosses(*w.features[i], w.sheets.parts.at(qsizetype(i)).name,
                                             w.cellLooks.kept(int(i)), w.cellLooks.approximated(int(i)),
                                             w.linkPlaces.kept(int(i)), w.linkPlaces.tooltipsKept(int(i)),
                                             w.chartSheets.made().contains(int(i)) || w.chartSheetsUnpatched,
                                             w.headerFooterPictures.kept().contains(int(i)), w.picturesUnpatched);
    }
};

} // namespace

XlsStorePipeline::XlsStorePipeline(const com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& doc,
                                   const QString& source, const QString& target, const LoneSurrogateFinds& mends,
                                   PackageValues values, bool checkExportLimits, const XlsxPackage* package,
                                   FontSubstitutes* fontSubstitutes)
    : m_opened(package)
{
    m.fontSubstitutes = fontSubstitutes;
    m.doc = doc;
    m.source = source;
    m.target = target;
    m.mends = mends;
    m.values = std::move(values);
    m.checkExportLimits = checkExportLimits;
}

QList<ContentLoss> XlsStorePipeline::readyForStore()
{
    {
        StageTimer timer("prepare", m.target);
        MendLoneSurrogates().run(m);
        std::optional<XlsxPackage> opened;
        if (!m_opened)
            opened.emplace(m.source);
        m.package = m_opened ? m_opened : &*opened;
        ReadBuiltInProperties().run(m);
        MatchSheetsToPackage().run(m);
        KeepNoteFonts().run(m);
        KeepSheetWindows().run(m);
        ReadValuesToCheck().run(m);
        KeepFontNames().run(m);
        PrepareSheetsForXls().run(m);
        KeepPivotOutput().run(m);
        KeepPackageResults().run(m);
        NameUnknownFunctions().run(m);
        KeepSheetNames().run(m);
        ReadPackageTables().run(m);
        ReadFormulasAnew().run(m);
        NameUnwrittenMergedRanges().run(m);
        ReadyConditionalFormatsForXls().run(m);
        KeepFontsOfEastAsianText().run(m);
        KeepSheetFeatures().run(m);
        {
            StageTimer kept("tables-globals", m.target);
            KeepTables().run(m);
            KeepDroppedAutoFilters().run(m);
            KeepValidationAreas().run(m);
            DropScenariosBeyondTheGrid().run(m);
            KeepWorkbookGlobals().run(m);
        }
        m.package = nullptr;
    }
    NameExportLimitLosses().run(m);
    return std::exchange(m.losses, {});
}

XlsStorePipeline::Patched XlsStorePipeline::patchWrittenFile()
{
    StageTimer timer("patch", m.target);
    Patched patched;
    m.unpatched.clear();
    m.chartSheetsUnpatched = m.picturesUnpatched = false;
    m.formulaLosses.clear();
    m.written.clear();
    std::vector<WrittenFilePatch*> wanted;
    for (const std::unique_ptr<WrittenFilePatch>& patch : WrittenFilePatches())
        if (patch->wanted(m))
            wanted.push_back(patch.get());
    // The file the office wrote, read once; each patch changes it in
    // memory, it is written once, whole, after the last, and the read-back
    // parses the bytes that were written.
    XlsFile file;
    if (!file.read(m.target)) {
        for (WrittenFilePatch* patch : wanted)
            patch->lost(m, file.error(), patched);
        return patched;
    }
    std::vector<WrittenFilePatch*> applied;
    for (WrittenFilePatch* patch : wanted) {
        QString why;
        if (patch->apply(m, file, patched, why)) {
            applied.push_back(patch);
            continue;
        }
        patch->lost(m, why, patched);
        if (!patched.lockFailure.isEmpty())
            return patched; // the file must not be used
    }
    // A file other programs would refuse is never used.
    if (const QList<XlsStructure::Fault> faults = XlsStructure::faults(file.workbook()); !faults.isEmpty()) {
        patched.unsound = faults.size() == 1
            ? faults.front().what
            : QStringLiteral("%1, and %2 more").arg(faults.front().what).arg(faults.size() - 1);
        return patched;
    }
    if (!file.write(m.target))
        for (WrittenFilePatch* patch : applied)
            patch->lost(m, file.error(), patched);
    m.written = file.onDisk();
    return patched;
}

QList<ContentLoss> XlsStorePipeline::checkWrittenFile(const std::function<void()>& storeAgain)
{
    if (!WrittenXlsCheck::enabled())
        return {};
    QList<ContentLoss> unwritten;
    QList<ContentLoss> losses = CheckWrittenFile(m.doc, m.sheets, m.values, m.windows, m.target,
                                                 [this] { return m.written; }, storeAgain,
                                                 [&](const XlsWorkbook& book) {
                                                     const QStringList names = sheetNames(m.sheets);
                                                     unwritten = m.tables.checkWritten(book) +
                                                                 m.globals.checkWritten(book) +
                                                                 ColoursBeyondThePalette(m.values.colours, book) +
                                                                 FormatsBeyondTheLimit(m.values.cellFormats, book) +
                                                                 FontsBeyondTheLimit(book) +
                                                                 HeaderFooterPicturesNotWritten(
                                                                     m.headerFooterPictures, book, names);
                                                 });
    return losses + unwritten;
}

QList<ContentLoss> XlsStorePipeline::sheetFeatureLosses()
{
    QList<ContentLoss> losses;
    NameSheetFeatureLosses().run(m, losses);
    const QStringList names = sheetNames(m.sheets);
    losses += NoteRunsNotGiven(m.noteRuns, names);
    // The headers and footers of first and even pages the file was not given.
    const QSet<int> otherPages = m.headerFooter.otherPagesWritten();
    for (int sheet : m.headerFooter.otherPagesWanted())
        if (!otherPages.contains(sheet))
            losses << ContentLoss{QString(), names.value(sheet), QString(),
                                  LossText(QT_TRANSLATE_NOOP("Losses", "The headers and footers of the sheet's first "
                                                                       "page or even pages could not be written to "
                                                                       "the .xls file; every page shows the sheet's "
                                                                       "own.")),
                                  LossKind::OtherPagesHeader};
    if (m.fontNamesFailed)
        losses += m.fontNamesUnkept;
    losses += m.formulaLosses;
    losses += m.unpatched;
    return losses;
}
