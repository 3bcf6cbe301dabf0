/*
 * Holds the table of every loss kind and answers lookups on it: by kind through a hash built on
 * first use, and by id through a scan of the table. Each row pairs an enumerator with its report
 * id, a severity and an English title. all() hands the table itself to callers that list kinds,
 * of() finds one row, and id(), severity() and fromId() turn rows to and from the text that
 * reports and scripts read. The table is const, so the hash of row positions stays valid for the
 * program's life.
 */
#include "core/LossKinds.h"

#include <QHash>

namespace {

// Two short names so that each row of the table below stays on one line; every row takes one of
// the two severities.
constexpr LossSeverity S = LossSeverity::Significant, M = LossSeverity::Minor;

// Row order is what all() returns and what fromId() scans. Other must stay the first row, because
// of() answers position 0 for any kind the hash lacks. Ids are compared whole and with case, so an
// id once written into reports must keep its spelling here, or fromId() reads lines carrying the
// former spelling as Other.
const QList<LossKindEntry> Catalogue{
    {LossKind::Other, "other", M, "other losses"},
    {LossKind::RowsCut, "grid.rows-cut", S, "rows below row 65,536 cut"},
    {LossKind::ColumnsCut, "grid.columns-cut", S, "columns right of column IV cut"},
    {LossKind::TextCut, "text.cut", S, "texts longer than 32,767 characters cut"},
    {LossKind::CharactersReplaced, "text.characters-replaced", M, "characters no .xls can hold replaced"},
    {LossKind::TextReadOtherwise, "text.read-otherwise", M, "texts LibreOffice holds otherwise"},
    {LossKind::MergedRangeCut, "merged.cut", M, "merged ranges cut or not kept"},
    {LossKind::ValueDiffers, "value.differs", S, "values the .xls file holds otherwise"},
    {LossKind::NoteBeyondGrid, "note.beyond-grid", M, "notes beyond row 65,536 or column IV"},
    {LossKind::NewerFunction, "formula.newer-function", S, "functions Excel 97-2003 does not have"},
    {LossKind::TooManyArguments, "formula.too-many-arguments", S, "functions given more than 30 arguments"},
    {LossKind::NestedTooDeep, "formula.nested-too-deep", S, "functions nested more than 7 levels"},
    {LossKind::FormulaTooLong, "formula.too-long", S, "formulas longer than Excel 97-2003 takes"},
    {LossKind::ReferenceBeyondGrid, "formula.reference-beyond-grid", S, "references beyond row 65,536 or column IV"},
    {LossKind::FormulaWrittenAsError, "formula.written-as-error", S, "formulas LibreOffice wrote as an error"},
    {LossKind::FormulaAsValue, "formula.as-value", S, "formulas kept as their values"},
    {LossKind::ResultErrorUnknown, "formula.result-error-unknown", M, "errors the .xls format has not"},
    {LossKind::CalculatedOtherwise, "formula.calculated-otherwise", M, "formulas LibreOffice calculates otherwise"},
    {LossKind::SpillingArray, "formula.spilling-array", S, "dynamic arrays that spill"},
    {LossKind::ArrayTextResult, "formula.array-text-result", M, "array formulas with text results"},
    {LossKind::FilterCriterionDropped, "filter.criterion-dropped", S, "filter criteria the .xls format cannot hold"},
    {LossKind::FilterNotKept, "filter.not-kept", S, "autofilters not kept"},
    {LossKind::ValidationTooManyAreas, "validation.too-many-areas", S, "validation of more than 8,192 areas"},
    {LossKind::ValidationListTooLong, "validation.list-too-long", S, "validation lists longer than 255 characters"},
    {LossKind::ScenarioBeyondGrid, "scenario.beyond-grid", S, "scenarios of cells beyond the grid"},
    {LossKind::ConditionalFormatNotKept, "conditional-format.not-kept", S, "conditional formats not kept"},
    {LossKind::ConditionalFormatNumberFormat, "conditional-format.number-format", M,
     "number formats of conditional formats"},
    {LossKind::ConditionalFormatOtherSheet, "conditional-format.other-sheet", S,
     "conditional formats referring to other sheets"},
    {LossKind::ConditionalFormatAddIn, "conditional-format.add-in", S, "conditional formats calling add-in functions"},
    {LossKind::ConditionalFormatStopIfTrueCleared, "conditional-format.stop-if-true-cleared", S,
     "conditional formats with \"Stop If True\" cleared"},
    {LossKind::GradientFill, "look.gradient", M, "gradient fills"},
    {LossKind::PatternFill, "look.pattern", M, "fill patterns held as one colour"},
    {LossKind::PatternColours, "look.pattern-colours", M, "pattern colours the palette cannot hold"},
    {LossKind::ColourNearest, "look.colour-nearest", M, "colours beyond the 56 of the .xls palette"},
    {LossKind::CentreAcross, "look.centre-across", M, "centre across the selection"},
    {LossKind::Checkbox, "look.checkbox", M, "cells shown as checkboxes"},
    {LossKind::AccountingUnderline, "look.accounting-underline", M, "accounting underlines"},
    {LossKind::RichValue, "cell.rich-value", S, "pictures and rich values in cells"},
    {LossKind::Sparkline, "cell.sparkline", S, "sparklines"},
    {LossKind::FontChanged, "look.font", M, "fonts written otherwise"},
    {LossKind::NoteLook, "note.look", M, "the look of notes"},
    {LossKind::NoteAuthorCut, "note.author-cut", M, "notes' authors longer than 54 characters"},
    {LossKind::IndentCut, "look.indent-cut", M, "indents of more than 15 levels"},
    {LossKind::PhoneticDropped, "text.phonetic-dropped", M, "phonetic readings (furigana) of texts"},
    {LossKind::OtherCalendar, "look.other-calendar", S, "dates in a calendar other than the Gregorian"},
    {LossKind::TooManyFormats, "look.too-many-formats", M, "more cell formats than an .xls file holds"},
    {LossKind::TooManyFonts, "look.too-many-fonts", M, "more fonts than Excel 97-2003 keeps in a workbook"},
    {LossKind::HeaderTooLong, "page.header-too-long", M, "headers and footers longer than 255 characters"},
    {LossKind::HeaderPicture, "page.header-picture", M, "pictures in headers and footers"},
    {LossKind::OtherPagesHeader, "page.other-pages-header", M, "headers of the first page or even pages"},
    {LossKind::PageLayoutView, "view.page-layout", M, "the page layout view"},
    {LossKind::PrintArea, "page.print-area", M, "print areas"},
    {LossKind::WindowSettings, "view.window-settings", M, "window settings"},
    {LossKind::LinkTooLong, "link.too-long", M, "hyperlinks longer than 255 characters"},
    {LossKind::LinkPlace, "link.place", M, "places within hyperlinks' targets"},
    {LossKind::LinkTooltip, "link.tooltip", M, "hyperlink tooltips"},
    {LossKind::TableNotKept, "table.not-kept", M, "tables, their names, looks and filter buttons"},
    {LossKind::PivotTableAsCells, "pivot.as-cells", S, "pivot tables kept as plain cells"},
    {LossKind::ChartSheet, "chart.chart-sheet", M, "chart sheets"},
    {LossKind::VeryHiddenSheet, "sheet.very-hidden", M, "very hidden sheets"},
    {LossKind::MacroSheet, "sheet.macro-sheet", S, "Excel 4.0 macro sheets"},
    {LossKind::NewerChart, "chart.newer-kind", S, "charts of kinds Excel 97-2003 has not"},
    {LossKind::Slicer, "filter.slicer", S, "slicers"},
    {LossKind::ThreadedComment, "note.threaded-comment", S, "threaded comments"},
    {LossKind::SortNotKept, "sort.not-kept", S, "sorts by more than three keys, a custom list or colour"},
    {LossKind::CustomView, "view.custom-view", M, "custom views"},
    {LossKind::ShapeEffect, "shape.effect", M, "glow, soft edges and bevels of shapes"},
    {LossKind::TextColumns, "shape.text-columns", M, "text boxes with columns"},
    {LossKind::ChartTextTooLong, "chart.text-too-long", M, "chart titles and data labels longer than 255 characters"},
    {LossKind::ChartTooManySeries, "chart.too-many-series", S, "charts of more than 255 series"},
    {LossKind::ChartSeriesName, "chart.series-name", M, "chart series names typed in"},
    {LossKind::SheetPasswordHash, "protection.sheet-hash", M, "sheet passwords kept only as newer hashes"},
    {LossKind::WorkbookPasswordHash, "protection.workbook-hash", M, "workbook passwords kept only as newer hashes"},
    {LossKind::WorkbookEncrypted, "protection.workbook-encrypted", S, "encrypted workbooks"},
    {LossKind::NotWritten, "file.not-written", S, "what could not be written after the store"},
    {LossKind::TargetReplaced, "file.target-replaced", S, "results replaced by a later workbook's of the same name"},
};

} // namespace

// The table itself, by reference and in row order; callers get the same list on every call and
// cannot change it.
const QList<LossKindEntry>& LossKinds::all()
{
    return Catalogue;
}

// Finds a kind's row through a map from the enumerator's integer value to its position in the
// table.
const LossKindEntry& LossKinds::of(LossKind kind)
{
    // Built on the first call only; C++ runs the initialisation of a function-local static once,
    // even when first calls race on several threads, and the map never changes afterwards.
    static const QHash<int, qsizetype> index = [] {
        QHash<int, qsizetype> h;
        // One entry per row; if two rows carried the same kind, the later row's position would
        // win, since insert replaces the value of an existing key.
        for (qsizetype i = 0; i < Catalogue.size(); ++i)
            h.insert(int(Catalogue.at(i).kind), i);
        return h;
    }();
    // A kind with no row falls back to position 0, the Other row, so the caller always gets a
    // valid entry: a kind added to the enum but not to the table is reported with Other's id,
    // severity and title.
    return Catalogue.at(index.value(int(kind), 0));
}

QString LossKinds::severity(LossKind kind)
{
    // Significant gives "significant" and every other value "minor", so a kind without a row reads
    // as minor through Other's row.
    return of(kind).severity == LossSeverity::Significant ? QStringLiteral("significant") : QStringLiteral("minor");
}

// Turns a report id back into a kind by comparing it with each row's id in table order; the first
// equal row wins. The comparison is exact, so "Grid.rows-cut" or an id with a trailing space
// matches nothing.
LossKind LossKinds::fromId(const QString& id)
{
    for (const LossKindEntry& e : Catalogue)
        if (id == QLatin1String(e.id))
            return e.kind;
    // An unknown or empty id lands here, so callers need no separate failure case;
    // id(LossKind::Other) then gives "other", not the id that was read.
    return LossKind::Other;
}
