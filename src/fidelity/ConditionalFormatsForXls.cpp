/*
 * Rewrites each sheet's conditional formats before the .xls store so that only conditions the .xls
 * format holds remain. ReadyConditionalFormats takes a snapshot of each sheet's formats and hands
 * each one to readyFormat. readyFormat sorts the format's entries into kept conditions and lost
 * kinds; Rewriter or TimePeriodFormula turns a rule the .xls format lacks into a formula condition
 * where it can. It tallies what is lost in a per-sheet map keyed by Unkept. A format that must
 * change is removed by ID, then made anew over the same range with at most three entries;
 * allowChanges is called before that first change. ReferencesOtherSheet and the package's
 * SheetFeatures decide which rules are dropped instead of rewritten.
 */
#include "fidelity/ConditionalFormatsForXls.h"

#include "fidelity/UnoConversions.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/sheet/ConditionEntryType.hpp>
#include <com/sun/star/sheet/ConditionFormatOperator.hpp>
#include <com/sun/star/sheet/XConditionEntry.hpp>
#include <com/sun/star/sheet/XConditionalFormat.hpp>
#include <com/sun/star/sheet/XConditionalFormats.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/table/CellAddress.hpp>

#include <QHash>
#include <QMap>

#include <algorithm>
#include <tuple>

#include <functional>

#include <optional>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

namespace Op = sheet::ConditionFormatOperator;

// The .xls format's limit of conditions for one range.
constexpr int XlsConditionsPerRange = 3;

// A condition as the .xls format holds it.
struct Condition {
    // op holds a ConditionFormatOperator value; formula2 is written back only when non-empty, so a
    // one-formula condition leaves it empty.
    sal_Int32 op = Op::EQUAL;
    rtl::OUString formula1, formula2, style;
};

// What cannot be kept, by kind, each said once per sheet.
enum class Unkept { DataBar, ColourScale, IconSet, Rank, Average, Duplicate, OtherSheet, CellText, Other, PastLimit };

// The message for one kind of loss; QT_TRANSLATE_NOOP only marks it for translation in the Losses
// context, and the %1 of each text is left unfilled here.
LossText unkeptText(Unkept kind)
{
    switch (kind) {
    case Unkept::DataBar:
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 data-bar rule(s) (conditional formats) cannot be kept in the "
                                                    ".xls format; the cells keep their values and their own "
                                                    "formatting."));
    case Unkept::ColourScale:
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 colour-scale rule(s) (conditional formats) cannot be kept in "
                                                    "the .xls format; the cells keep their values and their own "
                                                    "formatting."));
    case Unkept::IconSet:
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 icon-set rule(s) (conditional formats) cannot be kept in the "
                                                    ".xls format; the cells keep their values and their own "
                                                    "formatting."));
    case Unkept::Rank:
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 top or bottom rule(s) (conditional formats) over several "
                                                    "ranges cannot be kept in the .xls format."));
    case Unkept::Average:
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 above- or below-average rule(s) (conditional formats) over "
                                                    "several ranges, or by standard deviations, cannot be kept in "
                                                    "the .xls format."));
    case Unkept::Duplicate:
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 duplicate- or unique-value rule(s) (conditional formats) "
                                                    "over several ranges cannot be kept in the .xls format."));
    case Unkept::OtherSheet:
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 conditional format rule(s) refer to cells of another sheet, "
                                                    "which a conditional format cannot in the .xls format; they were "
                                                    "taken out, and the cells keep their values and their own "
                                                    "formatting."));
    case Unkept::CellText:
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 conditional format rule(s) compare with the text of a cell "
                                                    "(\"contains\", \"begins with\" …), which LibreOffice takes for "
                                                    "the text of the cell's address; they were taken out, and the "
                                                    "cells keep their values and their own formatting."));
    case Unkept::Other:
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 conditional format rule(s) of a kind the .xls format does "
                                                    "not know cannot be kept."));
    case Unkept::PastLimit:
        return LossText(QT_TRANSLATE_NOOP("Losses", "%1 conditional format rule(s) beyond the three that the .xls "
                                                    "format holds for one range cannot be kept."));
    }
    // Reached only for a value outside the enumerators, giving an empty text.
    return {};
}

// The cell that the office takes a new condition's formulas to be
// relative to: the range's first column, then its first row there.
table::CellAddress topLeft(const uno::Sequence<table::CellRangeAddress>& ranges)
{
    // Example: ranges B5:C9 and B2:D3 give B2, since the columns tie and row 2 comes before row 5;
    // an added A10:A12 would win over both, because column A comes before B.
    table::CellAddress at;
    for (sal_Int32 i = 0; i < ranges.getLength(); ++i) {
        const table::CellRangeAddress& r = ranges[i];
        // i == 0 seeds the answer from the first range, since `at` starts out default.
        if (i == 0 || r.StartColumn < at.Column || (r.StartColumn == at.Column && r.StartRow < at.Row)) {
            at.Sheet = r.Sheet;
            at.Column = r.StartColumn;
            at.Row = r.StartRow;
        }
    }
    return at;
}

// cellName gives a name such as "AB12"; the loop counts its leading non-digits (the column
// letters), so "AB12" becomes "$AB$12" and C3:D7 becomes "$C$3:$D$7".
QString absoluteRange(const table::CellRangeAddress& r)
{
    auto absolute = [](sal_Int32 column, sal_Int32 row) {
        const QString name = cellName(column, row);
        qsizetype digits = 0;
        while (digits < name.size() && !name.at(digits).isDigit())
            ++digits;
        return QLatin1Char('$') + name.left(digits) + QLatin1Char('$') + name.mid(digits);
    };
    return absolute(r.StartColumn, r.StartRow) + QLatin1Char(':') + absolute(r.EndColumn, r.EndRow);
}

// The format's range, absolute ("$A$1:$A$9"); empty when it has several,
// which a formula cannot name as one argument in every reader.
QString oneRange(const uno::Sequence<table::CellRangeAddress>& ranges)
{
    // Only a single range can stand as one argument of LARGE, COUNTIF or AVERAGE.
    return ranges.getLength() == 1 ? absoluteRange(ranges[0]) : QString();
}

// The office runs in the C locale, where its formulas separate arguments
// with a comma. Each formula is relative to `x`, the cell it is for.
struct Rewriter {
    // The top-left cell's name, kept relative, so that each cell of the range tests itself.
    QString x;      // "B2"
    QString range;  // the format's range, absolute; empty when it has several

    // A condition of the office that the .xls format has not, as a formula
    // meaning the same; none when there is none.
    std::optional<QString> formula(sal_Int32 op, const QString& f1) const
    {
        // The parentheses keep an expression such as A1&B1 whole when it sits inside LEN, SEARCH
        // or a comparison.
        const QString t = QLatin1Char('(') + f1 + QLatin1Char(')');
        // Multiplying by ISNUMBER works as an AND, so text and empty cells never match a rank or
        // average rule.
        const QString number = QStringLiteral("ISNUMBER(%1)*").arg(x);
        const bool overRange = op == Op::TOP_N_ELEMENTS || op == Op::BOTTOM_N_ELEMENTS || op == Op::TOP_N_PERCENT
            || op == Op::BOTTOM_N_PERCENT || op == Op::ABOVE_AVERAGE || op == Op::BELOW_AVERAGE
            || op == Op::ABOVE_EQUAL_AVERAGE || op == Op::BELOW_EQUAL_AVERAGE || op == Op::DUPLICATE || op == Op::UNIQUE;
        // Rank, average and duplicate rules need the whole range as one argument; with several
        // ranges there is none, and the caller records the loss through unkeptCondition.
        if (overRange && range.isEmpty())
            return std::nullopt;
        switch (op) {
        case Op::ERROR:
            return QStringLiteral("ISERROR(%1)").arg(x);
        case Op::NO_ERROR:
            return QStringLiteral("NOT(ISERROR(%1))").arg(x);
        case Op::BEGINS_WITH:
            // %1 is x and %2 is t: with x "B2" and f1 "\"ab\"" this gives
            // LEFT(B2,LEN(("ab")))=("ab").
            return QStringLiteral("LEFT(%1,LEN(%2))=%2").arg(x, t);
        case Op::ENDS_WITH:
            return QStringLiteral("RIGHT(%1,LEN(%2))=%2").arg(x, t);
        case Op::CONTAINS:
            // SEARCH, which ignores case, errs when the text is not found, so NOT(ISERROR(...)) is
            // true exactly when it is found.
            return QStringLiteral("NOT(ISERROR(SEARCH(%2,%1)))").arg(x, t);
        case Op::NOT_CONTAINS:
            return QStringLiteral("ISERROR(SEARCH(%2,%1))").arg(x, t);
        case Op::TOP_N_ELEMENTS:
            // With range $A$1:$A$9 and f1 "3": ISNUMBER(B2)*(B2>=LARGE($A$1:$A$9,(3))), true for
            // the three largest numbers and for any that tie the third.
            return number + QStringLiteral("(%1>=LARGE(%2,%3))").arg(x, range, t);
        case Op::BOTTOM_N_ELEMENTS:
            return number + QStringLiteral("(%1<=SMALL(%2,%3))").arg(x, range, t);
        case Op::TOP_N_PERCENT:
        case Op::BOTTOM_N_PERCENT: {
            // As many cells as that percentage of the numbers, one at least.
            const QString n = QStringLiteral("MAX(1,INT(COUNT(%1)*%2/100))").arg(range, t);
            return number
                + (op == Op::TOP_N_PERCENT ? QStringLiteral("(%1>=LARGE(%2,%3))") : QStringLiteral("(%1<=SMALL(%2,%3))"))
                      .arg(x, range, n);
        }
        case Op::DUPLICATE:
        case Op::UNIQUE:
            // (x<>"") leaves empty cells out; COUNTIF counts the range's cells equal to this one,
            // itself included, so more than one means a duplicate.
            return op == Op::DUPLICATE ? QStringLiteral("(%1<>\"\")*(COUNTIF(%2,%1)>1)").arg(x, range)
                                       : QStringLiteral("(%1<>\"\")*(COUNTIF(%2,%1)=1)").arg(x, range);
        case Op::ABOVE_AVERAGE:
        case Op::BELOW_AVERAGE:
        case Op::ABOVE_EQUAL_AVERAGE:
        case Op::BELOW_EQUAL_AVERAGE: {
            // An empty or "0" f1 means the plain average; any other value is a number of standard
            // deviations, which has no rewrite here.
            if (!f1.isEmpty() && f1 != QLatin1String("0"))
                return std::nullopt; // a number of standard deviations
            const char* comparison = op == Op::ABOVE_AVERAGE ? ">"
                : op == Op::BELOW_AVERAGE                    ? "<"
                : op == Op::ABOVE_EQUAL_AVERAGE              ? ">="
                                                             : "<=";
            // For ABOVE_AVERAGE this gives ISNUMBER(B2)*(B2>AVERAGE($A$1:$A$9)).
            return number + QStringLiteral("(%1%2AVERAGE(%3))").arg(x, QLatin1String(comparison), range);
        }
        default:
            return std::nullopt;
        }
    }
};

// The loss kind for a condition the rewriter gave no formula for; anything that is not a rank,
// average or duplicate rule counts as Other.
Unkept unkeptCondition(sal_Int32 op)
{
    switch (op) {
    case Op::TOP_N_ELEMENTS:
    case Op::BOTTOM_N_ELEMENTS:
    case Op::TOP_N_PERCENT:
    case Op::BOTTOM_N_PERCENT:
        return Unkept::Rank;
    case Op::ABOVE_AVERAGE:
    case Op::BELOW_AVERAGE:
    case Op::ABOVE_EQUAL_AVERAGE:
    case Op::BELOW_EQUAL_AVERAGE:
        return Unkept::Average;
    case Op::DUPLICATE:
    case Op::UNIQUE:
        return Unkept::Duplicate;
    default:
        return Unkept::Other;
    }
}

// The value comparisons and the formula condition that an .xls record holds as they are;
// conditions using only these pass unchanged.
bool xlsKnows(sal_Int32 op)
{
    return op == Op::EQUAL || op == Op::LESS || op == Op::GREATER || op == Op::LESS_EQUAL || op == Op::GREATER_EQUAL
        || op == Op::NOT_EQUAL || op == Op::BETWEEN || op == Op::NOT_BETWEEN || op == Op::EXPRESSION;
}

// If the property holds no string, the extraction leaves s empty.
rtl::OUString stringOf(const Reference<beans::XPropertySet>& entry, const char* name)
{
    rtl::OUString s;
    entry->getPropertyValue(rtl::OUString::createFromAscii(name)) >>= s;
    return s;
}

// One format: made anew when it holds anything the .xls format cannot
// hold as it is.
// Ranges in one order, to be compared.
QList<QRect> sortedRanges(QList<QRect> r)
{
    // Sorting by top, left, bottom, right makes two lists of the same rectangles compare equal,
    // whatever order each came in.
    std::sort(r.begin(), r.end(), [](const QRect& a, const QRect& b) {
        return std::make_tuple(a.top(), a.left(), a.bottom(), a.right())
            < std::make_tuple(b.top(), b.left(), b.bottom(), b.right());
    });
    return r;
}

QList<QRect> rangesOf(const uno::Sequence<table::CellRangeAddress>& addresses)
{
    QList<QRect> ranges;
    for (const table::CellRangeAddress& a : addresses)
        ranges << QRect(QPoint(a.StartColumn, a.StartRow), QPoint(a.EndColumn, a.EndRow));
    return sortedRanges(ranges);
}

// The time periods the package gives the range of a format, in order.
QStringList periodsOf(const SheetFeatures* features, const uno::Sequence<table::CellRangeAddress>& addresses)
{
    // Without features no period is known: each date entry then gets an empty name,
    // TimePeriodFormula answers empty, and the entry is lost as Other.
    if (!features)
        return {};
    const QList<QRect> ranges = rangesOf(addresses);
    // The first package format whose ranges equal this format's ranges gives the periods.
    for (const SheetFeatures::TimePeriods& t : features->timePeriods)
        if (sortedRanges(t.ranges) == ranges)
            return t.periods;
    return {};
}

// Whether the package's format of that range has a text rule of a cell's text.
bool comparesWithACellsText(const SheetFeatures* features, const uno::Sequence<table::CellRangeAddress>& addresses)
{
    // No package rule of a cell's text on this sheet: nothing to match.
    if (!features || features->cellTextRules.isEmpty())
        return false;
    const QList<QRect> ranges = rangesOf(addresses);
    return std::any_of(features->cellTextRules.begin(), features->cellTextRules.end(),
                       [&](const QList<QRect>& r) { return sortedRanges(r) == ranges; });
}

// Sorts one format's entries into kept conditions and lost kinds, tallies the lost kinds at the
// format's top-left cell, and, only when something must change, removes the format and rebuilds it
// from the kept conditions.
void readyFormat(const Reference<sheet::XConditionalFormats>& formats, const Reference<sheet::XConditionalFormat>& format,
                 const QString& sheetName, const SheetFeatures* features, QMap<Unkept, LossTally>& unkept,
                 const std::function<void()>& allowChanges)
{
    Reference<beans::XPropertySet> formatProps(format, UNO_QUERY_THROW);
    Reference<sheet::XSheetCellRanges> range(formatProps->getPropertyValue("Range"), UNO_QUERY);
    // A format whose range cannot be read, or is empty, is left as it is.
    if (!range.is())
        return;
    const uno::Sequence<table::CellRangeAddress> addresses = range->getRangeAddresses();
    if (!addresses.hasElements())
        return;
    const table::CellAddress first = topLeft(addresses);
    // The rewritten formulas are relative to the top-left cell, the one the office takes a new
    // condition's formulas to be relative to.
    const Rewriter rewriter{cellName(first.Column, first.Row), oneRange(addresses)};

    bool change = false;
    QStringList periods; // read when the first time period is met
    // The n-th date entry takes the package's n-th period for this range; periods.value answers
    // empty past the list's end.
    int periodsMet = 0;
    QList<Condition> kept;
    QList<Unkept> lost;
    const sal_Int32 count = format->getCount();
    for (sal_Int32 i = 0; i < count; ++i) {
        Reference<beans::XPropertySet> entry(format->getByIndex(i), UNO_QUERY);
        Reference<sheet::XConditionEntry> typed(entry, UNO_QUERY);
        // An entry that lacks either interface cannot be read: it counts as Other and forces the
        // rebuild.
        if (!entry.is() || !typed.is()) {
            change = true;
            lost << Unkept::Other;
            continue;
        }
        switch (typed->getType()) {
        case sheet::ConditionEntryType::CONDITION: {
            Condition c;
            entry->getPropertyValue("Operator") >>= c.op;
            c.formula1 = stringOf(entry, "Formula1");
            c.formula2 = stringOf(entry, "Formula2");
            c.style = stringOf(entry, "StyleName");
            // The export writes such a reference as one to the rule's own
            // sheet, which means otherwise: the rule goes, and is said.
            if (ReferencesOtherSheet(toQ(c.formula1), sheetName)
                || ((c.op == Op::BETWEEN || c.op == Op::NOT_BETWEEN) && ReferencesOtherSheet(toQ(c.formula2), sheetName))) {
                // Only BETWEEN and NOT_BETWEEN use formula2 as a bound, so only theirs is checked.
                change = true;
                lost << Unkept::OtherSheet;
                continue;
            }
            // A text rule of a cell's text the office holds as one of the
            // text "$C$1": it goes, and is said.
            if ((c.op == Op::CONTAINS || c.op == Op::NOT_CONTAINS || c.op == Op::BEGINS_WITH || c.op == Op::ENDS_WITH)
                && comparesWithACellsText(features, addresses)) {
                change = true;
                lost << Unkept::CellText;
                continue;
            }
            if (!xlsKnows(c.op)) {
                // A rewritten condition still sets change, because the entry must be made again as
                // an EXPRESSION.
                change = true;
                const std::optional<QString> f = rewriter.formula(c.op, toQ(c.formula1));
                if (!f) {
                    lost << unkeptCondition(c.op);
                    continue;
                }
                c.op = Op::EXPRESSION;
                c.formula1 = toOU(*f);
                // Cleared so that the rebuild writes no second formula.
                c.formula2.clear();
            }
            kept << c;
            break;
        }
        case sheet::ConditionEntryType::DATE: {
            change = true;
            // The package's periods are looked up once, at the first date entry, and reused by
            // later ones.
            if (periodsMet == 0)
                periods = periodsOf(features, addresses);
            // Example: with periods ["today", "lastWeek"], the first date entry gets "today", the
            // second "lastWeek", and a third gets an empty name and is lost.
            const QString f = TimePeriodFormula(periods.value(periodsMet++), rewriter.x);
            if (f.isEmpty()) {
                lost << Unkept::Other;
                continue;
            }
            // A date entry keeps its style and becomes a formula condition holding the period's
            // formula.
            kept << Condition{Op::EXPRESSION, toOU(f), rtl::OUString(), stringOf(entry, "StyleName")};
            break;
        }
        // Data bars, colour scales and icon sets have no .xls kind and are dropped.
        case sheet::ConditionEntryType::DATABAR:
            change = true;
            lost << Unkept::DataBar;
            break;
        case sheet::ConditionEntryType::COLORSCALE:
            change = true;
            lost << Unkept::ColourScale;
            break;
        case sheet::ConditionEntryType::ICONSET:
            change = true;
            lost << Unkept::IconSet;
            break;
        default:
            change = true;
            lost << Unkept::Other;
        }
    }
    // Drops from the end, so the first three in the format's order stay; five kept conditions
    // leave three and add two PastLimit losses.
    while (kept.size() > XlsConditionsPerRange) {
        change = true;
        kept.removeLast();
        lost << Unkept::PastLimit;
    }
    // Every lost entry is counted at the format's top-left cell, so several of one kind on a sheet
    // add up in the same tally.
    for (Unkept kind : std::as_const(lost))
        unkept[kind].add(first.Column, first.Row);
    if (!change)
        return;

    // Called only once something must change, before the first change to the document.
    allowChanges();
    sal_Int32 id = -1;
    formatProps->getPropertyValue("ID") >>= id;
    // The format is removed even when nothing is kept, so a format holding only data bars
    // disappears entirely.
    formats->removeByID(id);
    if (kept.isEmpty())
        return;
    // createByRange answers only the new format's ID, so the formats are scanned for the one that
    // carries it.
    const sal_Int32 newId = formats->createByRange(range);
    Reference<sheet::XConditionalFormat> made;
    const uno::Sequence<Reference<sheet::XConditionalFormat>> all = formats->getConditionalFormats();
    for (const Reference<sheet::XConditionalFormat>& f : all) {
        sal_Int32 fid = -1;
        Reference<beans::XPropertySet>(f, UNO_QUERY_THROW)->getPropertyValue("ID") >>= fid;
        if (fid == newId)
            made = f;
    }
    // If no format carries the new ID, the old one is already gone and the kept conditions are not
    // written.
    if (!made.is())
        return;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const Condition& c = kept.at(i);
        // Each entry is created at index i, in the kept order, then filled through its property
        // set.
        made->createEntry(sheet::ConditionEntryType::CONDITION, sal_Int32(i));
        Reference<beans::XPropertySet> entry(made->getByIndex(sal_Int32(i)), UNO_QUERY_THROW);
        entry->setPropertyValue("Operator", uno::Any(c.op));
        entry->setPropertyValue("Formula1", uno::Any(c.formula1));
        if (!c.formula2.isEmpty())
            entry->setPropertyValue("Formula2", uno::Any(c.formula2));
        entry->setPropertyValue("StyleName", uno::Any(c.style));
    }
}

} // namespace

QString TimePeriodFormula(const QString& period, const QString& cell)
{
    // INT drops the time of day, so a date-time compares as its date alone.
    const QString day = QStringLiteral("INT(%1)").arg(cell);
    // The week's first day, a Sunday, and the month counted from year 0.
    const QString weekStart = QStringLiteral("(TODAY()-WEEKDAY(TODAY())+1)");
    // Counting months as year*12+month makes the month before a January equal the December of the
    // year before, so lastMonth and nextMonth cross years.
    const QString month = QStringLiteral("(YEAR(%1)*12+MONTH(%1))").arg(cell);
    const QString thisMonth = QStringLiteral("(YEAR(TODAY())*12+MONTH(TODAY()))");
    auto inWeek = [&](int offset) {
        // inWeek(-7) spans weekStart-7 to weekStart-1, the whole week before the current one.
        return QStringLiteral("(%1>=%2+%3)*(%1<=%2+%4)").arg(day, weekStart).arg(offset).arg(offset + 6);
    };
    const QHash<QString, QString> formulas{
        {QStringLiteral("today"), QStringLiteral("%1=TODAY()").arg(day)},
        {QStringLiteral("yesterday"), QStringLiteral("%1=TODAY()-1").arg(day)},
        {QStringLiteral("tomorrow"), QStringLiteral("%1=TODAY()+1").arg(day)},
        {QStringLiteral("last7Days"), QStringLiteral("(%1<=TODAY())*(%1>TODAY()-7)").arg(day)},
        {QStringLiteral("thisWeek"), inWeek(0)},
        {QStringLiteral("lastWeek"), inWeek(-7)},
        {QStringLiteral("nextWeek"), inWeek(7)},
        {QStringLiteral("thisMonth"), QStringLiteral("%1=%2").arg(month, thisMonth)},
        {QStringLiteral("lastMonth"), QStringLiteral("%1=%2-1").arg(month, thisMonth)},
        {QStringLiteral("nextMonth"), QStringLiteral("%1=%2+1").arg(month, thisMonth)},
    };
    // An unknown name is absent from the table, and value() answers an empty string.
    return formulas.value(period);
}

// Walks the sheets in order, readies each sheet's formats, and turns each sheet's tally into one
// report per lost kind.
QList<ContentLoss> ReadyConditionalFormats(const Reference<lang::XComponent>& doc, const DocumentSheets& sheets,
                                           const std::vector<const SheetFeatures*>& features)
{
    QList<ContentLoss> losses;
    const std::function<void()> allowChanges = AllowChangesOnce(doc);
    for (size_t index = 0; index < sheets.size(); ++index) {
        const Reference<sheet::XSpreadsheet>& sheet = sheets[index];
        // A features list shorter than the sheets gives null, treated as unknown, so that sheet's
        // formats are still read.
        const SheetFeatures* sheetFeatures = index < features.size() ? features[index] : nullptr;
        // Only a sheet known to hold no conditional format is skipped without asking the office.
        if (sheetFeatures && !sheetFeatures->conditionalFormats)
            continue; // its part has none: the office holds none either
        Reference<beans::XPropertySet> sheetProps(sheet, UNO_QUERY);
        if (!sheetProps.is())
            continue;
        Reference<sheet::XConditionalFormats> formats(sheetProps->getPropertyValue("ConditionalFormats"), UNO_QUERY);
        if (!formats.is() || formats->getLength() == 0)
            continue;
        QMap<Unkept, LossTally> unkept;
        // Made anew, a format goes to the end of the list: each is taken
        // from the list as it was.
        const uno::Sequence<Reference<sheet::XConditionalFormat>> all = formats->getConditionalFormats();
        const QString name = toQ(Reference<container::XNamed>(sheet, UNO_QUERY_THROW)->getName());
        for (const Reference<sheet::XConditionalFormat>& format : all)
            readyFormat(formats, format, name, sheetFeatures, unkept, allowChanges);
        // A sheet that lost nothing gives no report.
        if (unkept.isEmpty())
            continue;
        // QMap iterates kinds in enum order, so a sheet's reports come one per kind in that order;
        // only OtherSheet gets its own LossKind.
        for (auto it = unkept.cbegin(); it != unkept.cend(); ++it)
            losses += it.value().said(name, unkeptText(it.key()),
                                      it.key() == Unkept::OtherSheet ? LossKind::ConditionalFormatOtherSheet
                                                                     : LossKind::ConditionalFormatNotKept);
    }
    return losses;
}

// Scans left to right for a sheet name, quoted or a bare word not inside a longer word, with an
// optional $, followed by a dot, an optional $, one to three letters, then $, a digit or a colon.
// "A1>$Limits.$A$1" matches unless ownSheet is "Limits"; in "STDEV.S(A1:A9)" the S is followed by
// "(", so it does not.
bool ReferencesOtherSheet(const QString& formula, const QString& ownSheet)
{
    const qsizetype n = formula.size();
    qsizetype i = 0;
    auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    while (i < n) {
        const QChar c = formula.at(i);
        // A doubled quote inside a string is skipped over as a pair, so the string ends only at a
        // lone quote.
        if (c == u'"') { // a string, its quotes doubled within
            for (++i; i < n; ++i)
                if (formula.at(i) == u'"' && (i + 1 >= n || formula.at(i + 1) != u'"'))
                    break;
                else if (formula.at(i) == u'"')
                    ++i;
            // Steps past the closing quote.
            ++i;
            continue;
        }
        QString sheet;
        qsizetype end = i;
        const qsizetype start = c == u'$' ? i + 1 : i;
        // Inside a quoted name, a doubled quote stands for one and is added to the name once.
        if (start < n && formula.at(start) == u'\'') { // a quoted sheet name
            end = start + 1;
            for (; end < n; ++end)
                if (formula.at(end) == u'\'' && (end + 1 >= n || formula.at(end + 1) != u'\''))
                    break;
                else if (formula.at(end) == u'\'')
                    sheet += formula.at(end++);
                else
                    sheet += formula.at(end);
            ++end;
        } else if (start < n && (formula.at(start).isLetter() || formula.at(start) == u'_')
                   && (i == 0 || !isWord(formula.at(i - 1)))) {
            end = start;
            while (end < n && isWord(formula.at(end)))
                ++end;
            sheet = formula.mid(start, end - start);
        }
        if (end > i && !sheet.isEmpty() && end < n && formula.at(end) == u'.') {
            // A cell or a column after the dot: $A$1, A1, $A:$B.
            qsizetype at = end + 1;
            if (at < n && formula.at(at) == u'$')
                ++at;
            const qsizetype letters = at;
            while (at < n && formula.at(at).isLetter())
                ++at;
            // One to three letters matches column names up to three letters long.
            if (at > letters && at - letters <= 3 && at < n
                && (formula.at(at) == u'$' || formula.at(at).isDigit() || formula.at(at) == u':')
                && sheet != ownSheet)
                return true;
        }
        // Moves past the name just scanned, or one character when none was found.
        i = end > i ? end : i + 1;
    }
    return false;
}
