#include "xls/XlsFormulasAsValues.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/RecordInsertion.h"

#include <QtEndian>

namespace {

// A LABEL's text within one record, with room to spare: a longer one
// stays a formula.
constexpr int LongestLabel = 4000;

QByteArray valueRecord(const XlsCell& v, int row, int column, quint16 xf)
{
    QByteArray head(6, '\0');
    put16(head, 0, quint16(row));
    put16(head, 2, quint16(column));
    put16(head, 4, xf);
    switch (v.kind) {
    case XlsCell::Kind::Number: {
        QByteArray number(8, '\0');
        qToLittleEndian<double>(v.number, number.data());
        return WholeRecord(Biff::Number, head + number);
    }
    case XlsCell::Kind::Boolean:
    case XlsCell::Kind::Error: {
        QByteArray value(2, '\0');
        value[0] = char(v.kind == XlsCell::Kind::Boolean ? (v.number != 0 ? 1 : 0) : quint8(v.number));
        value[1] = char(v.kind == XlsCell::Kind::Error ? 1 : 0);
        return WholeRecord(Biff::BoolErr, head + value);
    }
    case XlsCell::Kind::Text:
    case XlsCell::Kind::EmptyText: {
        bool wide = false;
        const QByteArray chars = BiffChars(v.text, wide);
        QByteArray text(3, '\0');
        put16(text, 0, quint16(v.text.size()));
        text[2] = char(wide ? 1 : 0);
        return WholeRecord(Biff::Label, head + text + chars);
    }
    }
    return {};
}

using Biff::FormulaLayout::CellTokensAt, Biff::FormulaLayout::PointerLength;

} // namespace

void XlsFormulasAsValues::give(int sheet, const XlsCell& value)
{
    m_values[sheet].insert({value.row, value.column}, value);
}

std::optional<QByteArray> XlsFormulasAsValues::applyTo(const QByteArray& stream)
{
    m_error.clear();
    m_replaced.clear();
    using Place = QPair<int, int>; // row, column
    auto formulaAt = [&](const BiffRecord& r) {
        return Place{int(u16At(stream, r.offset + 4)), int(u16At(stream, r.offset + 6))};
    };
    // The cells of an array or a shared formula (tExp: its first cell's
    // place) go as values all together or not at all: the formula they
    // share is written after the first of them.
    auto sharedFirst = [&](const BiffRecord& r) -> std::optional<Place> {
        const qsizetype tokens = r.offset + 4 + CellTokensAt;
        if (r.size < CellTokensAt + PointerLength || quint8(stream.at(tokens)) != Biff::Ptg::Exp)
            return std::nullopt;
        return Place{int(u16At(stream, tokens + 1)), int(u16At(stream, tokens + 3))};
    };
    QHash<int, QHash<Place, bool>> groups; // by sheet, then first cell: every cell has a value
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        while (records.next(r))
            if (records.own(r) && r.type == Biff::Formula && r.size > CellTokensAt)
                if (const std::optional<Place> first = sharedFirst(r)) {
                    const bool given = m_values.value(records.sheet()).contains(formulaAt(r));
                    auto& all = groups[records.sheet()];
                    all.insert(*first, all.value(*first, true) && given);
                }
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    QList<RecordInsertion> insertions;
    std::optional<RecordInsertion> pending; // a formula replaced, until what follows it is seen
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        while (records.next(r)) {
            const bool own = records.own(r);
            if (pending) {
                // Its text result, or the formula it shared as the first of its cells.
                if (own && (r.type == Biff::String || r.type == Biff::ShrFmla || r.type == Biff::Array)) {
                    BiffRecords rest(stream, r.offset + 4 + r.size);
                    rest.continues();
                    pending->replaced = rest.position() - pending->at;
                    continue;
                }
                insertions << *pending;
                pending.reset();
            }
            if (!own || r.type != Biff::Formula || r.size < CellTokensAt + 1)
                continue;
            const auto sheet = m_values.constFind(records.sheet());
            if (sheet == m_values.constEnd())
                continue;
            const Place at = formulaAt(r);
            const auto value = sheet->constFind(at);
            if (value == sheet->constEnd() || value->text.size() > LongestLabel)
                continue;
            if (const std::optional<Place> first = sharedFirst(r); first && !groups.value(records.sheet()).value(*first))
                continue;
            pending = RecordInsertion{r.offset, valueRecord(*value, at.first, at.second, u16At(stream, r.offset + 8)),
                                      4 + qsizetype(r.size)};
            m_replaced[records.sheet()] << QPair<int, int>(at.second, at.first);
        }
        if (pending)
            insertions << *pending;
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    if (insertions.isEmpty())
        return stream;
    return WithRecordsInserted(stream, insertions, &m_error);
}
