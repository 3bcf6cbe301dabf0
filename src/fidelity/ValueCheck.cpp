#include "fidelity/ValueCheck.h"

#include "xlsx/XlsxPackage.h"
#include "fidelity/UnoConversions.h"
#include "xls/XlsGrid.h"

#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextRange.hpp>

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <tuple>
#include <cmath>
#include <map>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

// The grid of the .xls format: what lies beyond is cut, and said, by the
// check of the export's limits.

// Cells a run down a column may pass over to spare a call: a call costs
// more than reading a few hundred cells more.
constexpr int RunGap = 256;
// Cells read by one call whatever lies between those wanted.
constexpr int OneCallCells = 4096;
// No call reads more cells than this, however close together: a sheet of
// long texts must not cross to us in one piece.
constexpr int MaxCallCells = 16384;

// Whether the office's value is the workbook's; an error result (void) is
// no value to compare.
bool same(const CachedCellValue& cached, const uno::Any& office)
{
    double number = 0;
    rtl::OUString text;
    switch (cached.kind) {
    case CachedCellValue::Kind::Number:
    case CachedCellValue::Kind::Boolean:
        return (office >>= number) && SameNumber(cached.number, number);
    case CachedCellValue::Kind::Text:
        return (office >>= text) && toQ(text) == cached.text;
    case CachedCellValue::Kind::Error:
        return false; // the office has a value where the workbook has an error
    }
    return false;
}

// A text as the office can hold it: every line end a line break.
QString lineBreaks(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Whether the office holds the workbook's text but for its carriage
// returns, which it holds as line breaks only.
bool onlyLineBreaksDiffer(const CachedCellValue& cached, const uno::Any& office)
{
    rtl::OUString text;
    return cached.kind == CachedCellValue::Kind::Text && (office >>= text)
        && lineBreaks(toQ(text)) == lineBreaks(cached.text);
}

// Escapes decoded in place at most, each a few calls; a text with more, or
// too long for a cursor's steps, is put in whole.
constexpr int InPlaceEscapes = 64;
constexpr int CursorReach = 32767;

// Replaces each "_xHHHH_" escape left in a cell's text by its character,
// in place, so that the formatting of the text's runs stays; false (and
// nothing changed) when there are too many, or the text is too long.
bool decodeInPlace(const Reference<table::XCell>& cell, const QString& text)
{
    static const QRegularExpression escape(QStringLiteral("_x[0-9A-Fa-f]{4}_"));
    if (text.size() > CursorReach)
        return false;
    QList<QRegularExpressionMatch> found;
    for (auto it = escape.globalMatch(text); it.hasNext() && found.size() <= InPlaceEscapes;)
        found << it.next();
    if (found.size() > InPlaceEscapes)
        return false;
    Reference<text::XText> body(cell, UNO_QUERY_THROW);
    for (auto m = found.crbegin(); m != found.crend(); ++m) { // from the end: earlier places stay
        Reference<text::XTextCursor> cursor = body->createTextCursor();
        cursor->gotoStart(false);
        cursor->goRight(sal_Int16(m->capturedStart()), false);
        cursor->goRight(7, true);
        cursor->setString(toOU(DecodeXlsxString(m->captured())));
    }
    return true;
}

} // namespace

QHash<CellPlace, uno::Any> OfficeCellValues(const Reference<sheet::XSpreadsheet>& sheet, const QList<CellPlace>& places)
{
    std::vector<CellPlace> sorted(places.cbegin(), places.cend()); // by column, then row
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QHash<CellPlace, uno::Any> values;
    if (sorted.empty())
        return values;
    values.reserve(qsizetype(sorted.size()));
    // A small sheet, or cells close together, in one call.
    int top = sorted.front().second, bottom = top;
    for (const CellPlace& p : sorted) {
        top = std::min(top, p.second);
        bottom = std::max(bottom, p.second);
    }
    const int left = sorted.front().first, right = sorted.back().first;
    if (qint64(right - left + 1) * (bottom - top + 1)
        <= std::max<qint64>(OneCallCells, std::min<qint64>(MaxCallCells, 4 * qint64(sorted.size())))) {
        const auto rows = Reference<sheet::XCellRangeData>(sheet->getCellRangeByPosition(left, top, right, bottom),
                                                           UNO_QUERY_THROW)
                              ->getDataArray();
        for (const CellPlace& p : sorted)
            if (p.second - top < rows.getLength() && p.first - left < rows[p.second - top].getLength())
                values.insert(p, rows[p.second - top][p.first - left]);
        return values;
    }
    // Runs down each column, then runs of the same rows side by side joined;
    // each block knows the places it was made of.
    struct Block {
        int left, right, top, bottom;
        size_t first, end; // in `sorted`
    };
    std::vector<Block> blocks;
    for (size_t i = 0; i < sorted.size();) {
        Block run{sorted[i].first, sorted[i].first, sorted[i].second, sorted[i].second, i, i + 1};
        while (run.end < sorted.size() && sorted[run.end].first == run.left
               && sorted[run.end].second - run.bottom <= RunGap && sorted[run.end].second - run.top < MaxCallCells)
            run.bottom = sorted[run.end++].second;
        if (!blocks.empty() && blocks.back().right == run.left - 1 && blocks.back().top == run.top
            && blocks.back().bottom == run.bottom && blocks.back().end == run.first
            && qint64(blocks.back().right - blocks.back().left + 2) * (run.bottom - run.top + 1) <= MaxCallCells) {
            blocks.back().right = run.left;
            blocks.back().end = run.end;
        } else {
            blocks.push_back(run);
        }
        i = run.end;
    }
    for (const Block& b : blocks) {
        const auto rows = Reference<sheet::XCellRangeData>(
                              sheet->getCellRangeByPosition(b.left, b.top, b.right, b.bottom), UNO_QUERY_THROW)
                              ->getDataArray();
        for (size_t i = b.first; i < b.end; ++i) {
            const int r = sorted[i].second - b.top, c = sorted[i].first - b.left;
            if (r < rows.getLength() && c < rows[r].getLength())
                values.insert(sorted[i], rows[r][c]);
        }
    }
    return values;
}

SheetValueCheck::SheetValueCheck(SheetResultsPutBack& kept, SheetValues values, const QSet<CellPlace>* formulasAsValues)
    : m_kept(kept), m_values(std::move(values))
{
    for (int i = 0; i < m_values.cells.size(); ++i) {
        const SheetValues::Cell& cell = m_values.cells.at(i);
        if (formulasAsValues && cell.origin == SheetValues::Origin::Formula && !formulasAsValues->contains(cell.place))
            continue; // the written file is given its result
        if (cell.place.first < XlsGrid::Columns && cell.place.second < XlsGrid::Rows)
            m_pending << i;
        if (cell.array >= 0)
            m_arrayCells[cell.array] << i;
    }
}

void SheetValueCheck::countLeft()
{
    if (m_pending.isEmpty())
        return;
    QList<CellPlace> places;
    for (int i : std::as_const(m_pending))
        places << m_values.cells.at(i).place;
    const QHash<CellPlace, uno::Any> office = OfficeCellValues(m_kept.sheet(), places);
    for (int i : std::as_const(m_pending)) {
        const SheetValues::Cell& cell = m_values.cells.at(i);
        const uno::Any value = office.value(cell.place);
        if (value.hasValue() && !same(cell.value, value) && !onlyLineBreaksDiffer(cell.value, value))
            m_kept.lost(cell.place);
    }
    m_pending.clear();
}

bool SheetValueCheck::check()
{
    if (m_pending.isEmpty())
        return false;
    QList<CellPlace> places;
    places.reserve(m_pending.size());
    for (int i : std::as_const(m_pending))
        places << m_values.cells.at(i).place;
    const QHash<CellPlace, uno::Any> office = OfficeCellValues(m_kept.sheet(), places);

    std::map<CellPlace, CachedCellValue> results; // formulas to get the workbook's result
    QHash<int, QList<int>> arrays;                // array formulas to take apart for it: their cells that differ
    QSet<int> settled;                            // cells not to look at again
    QList<int> texts;
    std::map<CellPlace, CachedCellValue> dates;
    for (int i : std::as_const(m_pending)) {
        const SheetValues::Cell& cell = m_values.cells.at(i);
        const uno::Any value = office.value(cell.place);
        if (!value.hasValue() || same(cell.value, value)) // an error result: SheetErrors looked at it
            continue;
        switch (cell.origin) {
        case SheetValues::Origin::Formula:
            settled.insert(i);
            if (onlyLineBreaksDiffer(cell.value, value)) // a kept text, or a result with CRs: they cannot be held
                m_lineBreaks.add(cell.place.first, cell.place.second);
            else if (cell.array < 0)
                results.emplace(cell.place, cell.value);
            else
                arrays[cell.array] << i;
            break;
        case SheetValues::Origin::Text:
            texts << i;
            break;
        case SheetValues::Origin::Date:
            dates.emplace(cell.place, CachedCellValue{CachedCellValue::Kind::Number, cell.value.number, QString()});
            break;
        case SheetValues::Origin::Plain: // only in `plain`, which the written file is held against
            break;
        }
    }
    keepArrays(arrays, results);
    m_kept.put(results, SheetResultsPutBack::OfficeHad::Values);
    m_kept.putValues(dates);
    const bool textsPut = !texts.isEmpty() && mendTexts(texts, office);

    // Only formulas are looked at again: what depends on a value put in may
    // have been calculated anew.
    QList<int> pending;
    for (int i : std::as_const(m_pending))
        if (m_values.cells.at(i).origin == SheetValues::Origin::Formula && !settled.contains(i))
            pending << i;
    m_pending = pending;
    return !results.empty() || !dates.empty() || textsPut;
}

// An array formula that differs is kept whole, when the workbook holds a
// result for each of its cells. Arrays stacked down the same columns are
// taken apart by one call.
void SheetValueCheck::keepArrays(const QHash<int, QList<int>>& differing, std::map<CellPlace, CachedCellValue>& results)
{
    auto lose = [&](int number) {
        for (int i : differing.value(number))
            m_kept.lost(m_values.cells.at(i).place);
    };
    QList<int> whole;
    for (auto it = differing.cbegin(); it != differing.cend(); ++it) {
        const int number = it.key();
        const QRect& r = m_values.arrays.at(number);
        const QList<int> cells = m_arrayCells.value(number);
        bool keepable = r.right() < XlsGrid::Columns && r.bottom() < XlsGrid::Rows && cells.size() == qsizetype(r.width()) * r.height();
        for (int i : cells)
            keepable = keepable && SheetResultsPutBack::keepable(m_values.cells.at(i).value);
        if (keepable)
            whole << number;
        else
            lose(number);
    }
    std::sort(whole.begin(), whole.end(), [&](int a, int b) {
        const QRect &x = m_values.arrays.at(a), &y = m_values.arrays.at(b);
        return std::make_tuple(x.left(), x.right(), x.top()) < std::make_tuple(y.left(), y.right(), y.top());
    });
    auto address = [](const QRect& r) {
        return table::CellRangeAddress{0, sal_Int32(r.left()), sal_Int32(r.top()), sal_Int32(r.right()),
                                       sal_Int32(r.bottom())};
    };
    auto take = [&](int number) {
        for (int i : m_arrayCells.value(number))
            results.emplace(m_values.cells.at(i).place, m_values.cells.at(i).value);
    };
    for (qsizetype first = 0; first < whole.size();) {
        QRect stack = m_values.arrays.at(whole.at(first));
        qsizetype end = first + 1;
        while (end < whole.size()) {
            const QRect& next = m_values.arrays.at(whole.at(end));
            if (next.left() != stack.left() || next.right() != stack.right() || next.top() != stack.bottom() + 1)
                break;
            stack.setBottom(next.bottom());
            ++end;
        }
        if (m_kept.takeArrayApart(address(stack))) {
            for (qsizetype k = first; k < end; ++k)
                take(whole.at(k));
        } else { // not the office's arrays as the package has them: one by one
            for (qsizetype k = first; k < end; ++k) {
                if (end - first > 1 && m_kept.takeArrayApart(address(m_values.arrays.at(whole.at(k)))))
                    take(whole.at(k));
                else
                    lose(whole.at(k));
            }
        }
        first = end;
    }
}

bool SheetValueCheck::mendTexts(const QList<int>& differing, const QHash<CellPlace, uno::Any>& office)
{
    const Reference<sheet::XSpreadsheet>& sheet = m_kept.sheet();
    QList<CellPlace> mended;
    QHash<CellPlace, int> index;
    for (int i : differing) {
        const SheetValues::Cell& cell = m_values.cells.at(i);
        rtl::OUString held;
        office.value(cell.place) >>= held;
        const QString text = toQ(held);
        const QString decoded = DecodeXlsxString(text);
        const bool escapesLeft = decoded != text && lineBreaks(decoded) == lineBreaks(cell.value.text);
        if (!escapesLeft && lineBreaks(text) == lineBreaks(cell.value.text)) {
            m_lineBreaks.add(cell.place.first, cell.place.second); // all it lacks is its CRs: nothing to mend
            continue;
        }
        m_kept.allowChanges();
        Reference<table::XCell> target = sheet->getCellByPosition(cell.place.first, cell.place.second);
        if (!escapesLeft || !decodeInPlace(target, text))
            Reference<text::XTextRange>(target, UNO_QUERY_THROW)->setString(toOU(cell.value.text));
        mended << cell.place;
        index.insert(cell.place, i);
    }
    // What the office holds now: the workbook's text, or one that lost
    // only its carriage returns, or one it would not take.
    const QHash<CellPlace, uno::Any> now = OfficeCellValues(sheet, mended);
    for (const CellPlace& place : std::as_const(mended)) {
        rtl::OUString held;
        now.value(place) >>= held;
        const QString& wanted = m_values.cells.at(index.value(place)).value.text;
        if (toQ(held) == wanted)
            continue;
        (lineBreaks(toQ(held)) == lineBreaks(wanted) ? m_lineBreaks : m_texts).add(place.first, place.second);
    }
    return !mended.isEmpty();
}

QList<ContentLoss> SheetValueCheck::report() const
{
    if (!m_lineBreaks.count && !m_texts.count)
        return {};
    const QString sheet = toQ(Reference<container::XNamed>(m_kept.sheet(), UNO_QUERY_THROW)->getName());
    return m_lineBreaks.said(sheet,
                             LossText(QT_TRANSLATE_NOOP("Losses", "%1 text(s) with carriage returns, which "
                                                                  "LibreOffice holds as line breaks only; the "
                                                                  ".xls file has a line break for each.")),
                             LossKind::TextReadOtherwise)
           + m_texts.said(sheet,
                          LossText(QT_TRANSLATE_NOOP("Losses", "%1 text(s) that LibreOffice reads otherwise than "
                                                               "the workbook holds them and would not take as "
                                                               "the workbook holds them; the .xls file holds "
                                                               "LibreOffice's reading.")),
                          LossKind::TextReadOtherwise);
}
