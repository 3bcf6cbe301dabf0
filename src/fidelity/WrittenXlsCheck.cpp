#include "fidelity/WrittenXlsCheck.h"

#include "fidelity/LostWindowSettings.h"
#include "xls/XlsGrid.h"
#include "xls/XlsWorkbook.h"

#include <QMap>

#include <algorithm>
#include <iterator>
#include <utility>

#include <cmath>

namespace {

constexpr int XlsTextLimit = XlsGrid::CellText;
constexpr double Days1904 = 1462;

bool sameNumber(double a, double b)
{
    if (a == b)
        return true;
    if (std::isnan(a) || std::isnan(b))
        return false;
    return std::fabs(a - b) <= std::ldexp(std::fmax(std::fabs(a), std::fabs(b)), -49);
}

bool sameText(const QString& expected, const QString& written)
{
    if (written == expected)
        return true;
    if (expected.size() > XlsTextLimit && written == QStringView(expected).left(XlsTextLimit))
        return true;
    if (!expected.contains(QLatin1Char('\r')))
        return false;
    // A CR, alone or before an LF, that the office holds as a line break.
    auto breaks = [](QString t) {
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return t;
    };
    return breaks(written) == QStringView(breaks(expected)).left(XlsTextLimit);
}

bool isXlsError(const QString& error)
{
    for (int code : {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A})
        if (XlsWorkbook::errorText(code) == error)
            return true;
    return false;
}

} // namespace

bool WrittenXlsCheck::enabled()
{
    return qEnvironmentVariable("PELORIN_NO_VERIFY") != QLatin1String("1");
}

bool WrittenXlsCheck::equal(const CachedCellValue& expected, const XlsCell* cell, bool dateShifted,
                            const XlsWorkbook& book)
{
    using Kind = CachedCellValue::Kind;
    if (!cell || cell->kind == XlsCell::Kind::EmptyText)
        return expected.kind == Kind::Text && expected.text.isEmpty();
    switch (expected.kind) {
    case Kind::Number:
        if (cell->kind != XlsCell::Kind::Number)
            return false;
        if (sameNumber(expected.number, cell->number))
            return true;
        return dateShifted && book.isDate(*cell)
            && (sameNumber(expected.number, cell->number + Days1904)
                || sameNumber(expected.number, cell->number - Days1904));
    case Kind::Text:
        return cell->kind == XlsCell::Kind::Text && sameText(expected.text, cell->text);
    case Kind::Boolean:
        return cell->kind == XlsCell::Kind::Boolean && (cell->number != 0) == (expected.number != 0);
    case Kind::Error:
        if (!isXlsError(expected.text))
            return true; // an error the format has not: said before the store where it is not kept
        return cell->kind == XlsCell::Kind::Error && XlsWorkbook::errorText(int(cell->number)) == expected.text;
    }
    return false;
}

bool WrittenXlsCheck::run(const QString& xls, const PackageValues& values, const QList<XlsxPackage::Sheet>& parts)
{
    return check(XlsWorkbook::read(xls), values, parts);
}

bool WrittenXlsCheck::run(const QByteArray& xls, const PackageValues& values, const QList<XlsxPackage::Sheet>& parts)
{
    return check(XlsWorkbook::fromBytes(xls), values, parts);
}

bool WrittenXlsCheck::check(const XlsWorkbook& book, const PackageValues& values,
                            const QList<XlsxPackage::Sheet>& parts)
{
    m_error.clear();
    m_differences.clear();
    if (!book.ok()) {
        m_error = book.error();
        return false;
    }
    if (m_onRead)
        m_onRead(book);
    compare(book, values, parts);
    return true;
}

void WrittenXlsCheck::compare(const XlsWorkbook& book, const PackageValues& values,
                              const QList<XlsxPackage::Sheet>& parts)
{
    m_differences.clear();
    m_lostWindows = m_windows.any() ? LostWindowSettings(m_windows, book, parts) : QList<ContentLoss>();
    const bool shifted = book.dates1904 != values.dates1904;
    static const XlsSheet noSheet;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto found = values.sheets.constFind(parts.at(i).part);
        if (parts.at(i).part.isEmpty() || found == values.sheets.constEnd())
            continue;
        // The office writes every sheet, in the workbook's order.
        const XlsSheet& sheet = i < book.sheets.size() ? book.sheets.at(i) : noSheet;
        for (const SheetValues::Cell& c : found->cells) {
            const XlsCell* cell = sheet.cell(c.place.first, c.place.second);
            if (equal(c.value, cell, shifted, book))
                continue;
            m_differences.append({int(i), c.place, c.value, c.origin == SheetValues::Origin::Formula, c.array >= 0,
                                  !cell || cell->kind == XlsCell::Kind::EmptyText});
        }
        // The plain cells come in the order of the sheet's cells, mostly:
        // each is looked for from where the last was found.
        const auto begin = sheet.cells.begin(), end = sheet.cells.end();
        auto from = begin;
        for (const SheetValues::Plain& p : found->plain) {
            const std::pair<int, int> place(p.row, p.column);
            auto before = [](const XlsCell& c, const std::pair<int, int>& at) { return std::pair(c.row, c.column) < at; };
            if (from != begin && !before(*std::prev(from), place))
                from = begin; // out of order: looked for from the start
            while (from != end && before(*from, place)) {
                // the next cell is mostly near: a search only past a few
                if (end - from > 8 && before(from[8], place))
                    from = std::lower_bound(from + 8, end, place, before);
                else
                    ++from;
            }
            const XlsCell* cell = from != end && from->row == p.row && from->column == p.column ? &*from : nullptr;
            const CachedCellValue expected = found->value(p, values.strings);
            if (equal(expected, cell, shifted, book))
                continue;
            m_differences.append({int(i), {p.column, p.row}, expected, false, false,
                                  !cell || cell->kind == XlsCell::Kind::EmptyText});
        }
    }
}

QList<ContentLoss> WrittenXlsCheck::losses(const QList<XlsxPackage::Sheet>& parts) const
{
    QMap<int, QPair<LossTally, LossTally>> tallies; // by sheet: missing, otherwise
    for (const Difference& d : m_differences) {
        auto& t = tallies[d.sheet];
        (d.missing ? t.first : t.second).add(d.place.first, d.place.second);
    }
    QList<ContentLoss> out;
    for (auto it = tallies.constBegin(); it != tallies.constEnd(); ++it) {
        const QString sheet = it.key() < parts.size() ? parts.at(it.key()).name : QString();
        out += it->first.said(sheet,
                              LossText(QT_TRANSLATE_NOOP("Losses", "%1 value(s) of the workbook that the "
                                                                   "written .xls file does not hold, read "
                                                                   "back after the store")),
                              LossKind::ValueDiffers);
        out += it->second.said(sheet,
                               LossText(QT_TRANSLATE_NOOP("Losses", "%1 value(s) that the written .xls file "
                                                                    "holds otherwise than the workbook, read "
                                                                    "back after the store")),
                               LossKind::ValueDiffers);
    }
    return out + m_lostWindows;
}
