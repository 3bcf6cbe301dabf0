#pragma once

#include <QList>
#include <QString>

// The kinds of loss a conversion names: one entry each in the catalogue
// (LossKinds), with the id scripts read in a report, the severity Excel's
// compatibility check gives such a loss, and a title that says the kind in
// a few words. A new kind is one enumerator and one line of the table.
enum class LossKind {
    Other, // what no kind below says (and a line from a version without kinds)
    // The grid and the cells' values
    RowsCut, ColumnsCut, TextCut, CharactersReplaced, TextReadOtherwise, MergedRangeCut, ValueDiffers, NoteBeyondGrid,
    // Formulas
    NewerFunction, TooManyArguments, NestedTooDeep, FormulaTooLong, ReferenceBeyondGrid, FormulaWrittenAsError,
    FormulaAsValue, ResultErrorUnknown, CalculatedOtherwise, SpillingArray, ArrayTextResult,
    // Filters, validation, scenarios
    FilterCriterionDropped, FilterNotKept, ValidationTooManyAreas, ValidationListTooLong, ScenarioBeyondGrid,
    // Conditional formats
    ConditionalFormatNotKept, ConditionalFormatNumberFormat, ConditionalFormatOtherSheet, ConditionalFormatAddIn,
    ConditionalFormatStopIfTrueCleared,
    // Cell looks and fonts
    GradientFill, PatternFill, PatternColours, ColourNearest, CentreAcross, Checkbox, AccountingUnderline, RichValue, Sparkline,
    FontChanged, NoteLook, NoteAuthorCut, IndentCut, PhoneticDropped, OtherCalendar, TooManyFormats, TooManyFonts,
    // Pages, views, links
    HeaderTooLong, HeaderPicture, OtherPagesHeader, PageLayoutView, PrintArea, WindowSettings, LinkTooLong, LinkPlace,
    LinkTooltip,
    // Tables, pivot tables, charts, sheets
    TableNotKept, PivotTableAsCells, ChartSheet, VeryHiddenSheet, MacroSheet, NewerChart, Slicer, ThreadedComment,
    SortNotKept, CustomView, ShapeEffect, TextColumns, ChartTextTooLong, ChartTooManySeries, ChartSeriesName,
    // Protection
    SheetPasswordHash, WorkbookPasswordHash, WorkbookEncrypted,
    // Written after the store, and the run's own
    NotWritten, TargetReplaced,
};

enum class LossSeverity {
    Significant, // a significant loss of functionality
    Minor,       // a minor loss of fidelity
};

struct LossKindEntry {
    LossKind kind;
    const char* id;   // "formula.newer-function"
    LossSeverity severity;
    const char* title; // "functions Excel 97-2003 does not have"
};

class LossKinds {
public:
    static const QList<LossKindEntry>& all();
    static const LossKindEntry& of(LossKind kind);
    static QString id(LossKind kind) { return QString::fromLatin1(of(kind).id); }
    static QString severity(LossKind kind);
    // The kind of an id; Other for one not known.
    static LossKind fromId(const QString& id);
};
