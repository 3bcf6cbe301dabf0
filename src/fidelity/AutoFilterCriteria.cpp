/*
 * Translates each column's filter criterion from the .xlsx form into what an .xls AUTOFILTER
 * record can hold. ForXls() maps a single column: it either returns the record's conditions, or
 * returns none, with `why` set when the criterion is lost rather than simply absent. The
 * constructor walks the sheets in order and takes each sheet's filter range and columns from its
 * table when there is one, else from its own autofilter. It fills the patch with the kept columns,
 * sorted by column, and records one loss line per sheet for the criteria it had to drop.
 * notWritten() then names every sheet that was given criteria.
 */
#include "fidelity/AutoFilterCriteria.h"

#include "xls/BiffIds.h"
#include "xls/XlsGrid.h"

#include <QHash>

#include <cmath>

using Condition = XlsAutoFilters::Condition;
using Kind = FilterColumn::Kind;

namespace {

using Biff::AutoFilterLayout::MostTextCharacters, Biff::AutoFilterLayout::MostTopItems;

// A value as the record compares with it: a number where the text is one.
std::optional<Condition> condition(const QString& value, quint8 comparison)
{
    Condition c;
    c.comparison = comparison;
    bool number = false;
    // Trimmed first, so " 12 " compares as the number 12. Only finite numbers count: "inf" or
    // "nan" parse as numbers but stay text.
    const double v = value.trimmed().toDouble(&number);
    if (number && std::isfinite(v)) {
        c.type = Condition::Type::Number;
        c.number = v;
        return c;
    }
    // Text longer than the record holds gives no condition at all; the caller turns this into a
    // loss.
    if (value.size() > MostTextCharacters)
        return std::nullopt;
    c.text = value;
    return c;
}

std::optional<quint8> comparison(const QString& op)
{
    using namespace Biff::AutoFilterLayout;
    static const QHash<QString, quint8> ops{
        {QStringLiteral("lessThan"), Less},       {QStringLiteral("lessThanOrEqual"), LessOrEqual},
        {QStringLiteral("equal"), Equal},         {QStringLiteral("notEqual"), NotEqual},
        {QStringLiteral("greaterThan"), Greater}, {QStringLiteral("greaterThanOrEqual"), GreaterOrEqual},
    };
    const auto found = ops.constFind(op);
    // An operator not in the table gives none, and ForXls reports it as a comparison of its own.
    return found == ops.constEnd() ? std::nullopt : std::optional(*found);
}

} // namespace

std::optional<XlsAutoFilters::Column> AutoFilterCriteria::ForXls(const FilterColumn& column, LossText* why)
{
    using namespace Biff::AutoFilterLayout;
    // Every refusal that is a real loss goes through here and sets `why`. A bare nullopt means the
    // column has nothing to keep, and the constructor does not count it.
    auto cannot = [&](const LossText& what) -> std::optional<XlsAutoFilters::Column> {
        if (why)
            *why = what;
        return std::nullopt;
    };
    XlsAutoFilters::Column out;
    out.column = column.column;
    switch (column.kind) {
    case Kind::None:
        return std::nullopt;
    case Kind::Values: {
        // A blank counts as one of the values. For example, two values plus blanks make 3, which
        // is refused.
        if (column.values.size() + (column.blank ? 1 : 0) > 2)
            return cannot(LossText(QT_TRANSLATE_NOOP("Losses", "more than two values")));
        for (const QString& value : column.values) {
            Condition c;
            c.comparison = Equal;
            if (value.size() > MostTextCharacters)
                return cannot(LossText(QT_TRANSLATE_NOOP("Losses", "a value longer than 255 characters")));
            c.text = value; // compared with the text each cell shows
            out.conditions << c;
        }
        if (column.blank)
            out.conditions << Condition{Condition::Type::Blanks, Equal, 0, QString()};
        // With no values and no blank, there is nothing to filter.
        if (out.conditions.isEmpty())
            return std::nullopt;
        // Two conditions are joined with "or" (either value matches); a single one stands alone.
        out.either = out.conditions.size() == 2;
        return out;
    }
    case Kind::Custom: {
        if (column.comparisons.isEmpty())
            return std::nullopt;
        if (column.comparisons.size() > 2)
            return cannot(LossText(QT_TRANSLATE_NOOP("Losses", "more than two comparisons")));
        for (const FilterColumn::Comparison& c : column.comparisons) {
            const std::optional<quint8> op = comparison(c.op);
            if (!op)
                return cannot(LossText(QT_TRANSLATE_NOOP("Losses", "a comparison of its own")));
            // "Not equal to a single space" is written as the record's non-blanks condition rather
            // than as a text comparison.
            if (*op == NotEqual && c.value == QLatin1String(" ")) {
                out.conditions << Condition{Condition::Type::NonBlanks, NotEqual, 0, QString()};
                continue;
            }
            const std::optional<Condition> made = condition(c.value, *op);
            if (!made)
                return cannot(LossText(QT_TRANSLATE_NOOP("Losses", "a value longer than 255 characters")));
            out.conditions << *made;
        }
        // `all` asks for both comparisons to hold, so "either" is set only when it is clear and
        // there are exactly two.
        out.either = !column.all && out.conditions.size() == 2;
        return out;
    }
    case Kind::Top10: {
        const double count = column.count;
        // The count must be a whole number from 1 to MostTopItems. For example, 10.5 or 0 is
        // refused.
        if (count < 1 || count > MostTopItems || count != std::floor(count))
            return cannot(LossText(QT_TRANSLATE_NOOP("Losses", "a count of top items the .xls format has not")));
        out.topItems = true;
        out.fromTop = column.top;
        out.inPercent = column.percent;
        out.topCount = int(count);
        return out;
    }
    case Kind::Dates:
        return cannot(LossText(QT_TRANSLATE_NOOP("Losses", "dates grouped by year, month or day")));
    case Kind::Colour:
        return cannot(LossText(QT_TRANSLATE_NOOP("Losses", "a cell or font colour")));
    case Kind::Icon:
        return cannot(LossText(QT_TRANSLATE_NOOP("Losses", "a conditional format's icon")));
    case Kind::Dynamic:
        return cannot(column.dynamicType == QLatin1String("aboveAverage")
                              || column.dynamicType == QLatin1String("belowAverage")
                          ? LossText(QT_TRANSLATE_NOOP("Losses", "above or below the average"))
                          : LossText(QT_TRANSLATE_NOOP("Losses", "a dynamic rule (such as this month or next year)")));
    }
    // Reached only for a kind value outside the cases above.
    return std::nullopt;
}

AutoFilterCriteria::AutoFilterCriteria(const std::vector<const SheetFeatures*>& features, const QStringList& sheetNames,
                                       const QList<const XlsxTable*>& tableFilters)
{
    // Stops at the shorter of `features` and `sheetNames`; tableFilters.value() gives null past
    // its end.
    for (size_t i = 0; i < features.size() && qsizetype(i) < sheetNames.size(); ++i) {
        const SheetFeatures* f = features[i];
        const XlsxTable* table = tableFilters.value(qsizetype(i));
        QRect range;
        const QList<FilterColumn>* filterColumns = nullptr;
        // A table's filter takes precedence over the sheet's own autofilter.
        if (table) {
            range = QRect(QPoint(table->firstColumn, table->firstRow), QPoint(table->lastColumn, table->lastRow));
            filterColumns = &table->filterColumns;
        } else if (f && f->autoFilter) {
            range = *f->autoFilter;
            filterColumns = &f->filterColumns;
        }
        // Skips sheets with no filter, and ranges that start beyond the .xls grid.
        if (!filterColumns || range.top() >= XlsGrid::Rows || range.left() >= XlsGrid::Columns)
            continue;
        QList<XlsAutoFilters::Column> columns;
        QList<LossText> unkept;
        int left = 0;
        for (const FilterColumn& c : *filterColumns) {
            // c.column is an offset into the range. For example, a range at column 3 with width 4
            // keeps offsets 0 to 3 and skips 5.
            if (c.column < 0 || range.left() + c.column >= XlsGrid::Columns || c.column >= range.width())
                continue;
            LossText why;
            if (const auto kept = ForXls(c, &why)) {
                columns << *kept;
            } else if (!why.isEmpty()) {
                // `left` counts the lost columns, while `unkept` lists each distinct reason once
                // for the message.
                ++left;
                if (!unkept.contains(why))
                    unkept << why;
            }
        }
        std::sort(columns.begin(), columns.end(),
                  [](const XlsAutoFilters::Column& a, const XlsAutoFilters::Column& b) { return a.column < b.column; });
        // Every sheet that has a filter is set and named in m_sheets, even when no column was
        // kept.
        m_patch.set(int(i), columns);
        m_sheets << sheetNames.at(qsizetype(i));
        if (left > 0)
            m_losses << ContentLoss{
                QString(),
                sheetNames.at(qsizetype(i)),
                CellName(range.left(), range.top()),
                LossText(QT_TRANSLATE_NOOP("Losses", "The sheet's autofilter (%1) filters %2 column(s) by a "
                                                     "criterion the .xls format cannot hold (%3); the rows it hides "
                                                     "stay hidden, but the filter holds no criterion for those "
                                                     "columns."))
                    .arg(RangeName(range))
                    .arg(left)
                    .arg(unkept),
                LossKind::FilterCriterionDropped,
                left};
    }
}

QList<ContentLoss> AutoFilterCriteria::notWritten(const QString& why) const
{
    QList<ContentLoss> out;
    // One line for each sheet that the constructor gave criteria to.
    for (const QString& sheet : m_sheets)
        out << ContentLoss{QString(), sheet, QString(),
                           LossText(QT_TRANSLATE_NOOP("Losses", "The criteria of the sheet's autofilter could not be "
                                                                "written (%1); they may differ from the workbook's."))
                               .arg(why),
                           LossKind::NotWritten};
    return out;
}
