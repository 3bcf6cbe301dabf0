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

constexpr quint8 ExpToken = 0x01; // tExp: a cell of an array or a shared formula
constexpr int TokensAt = 22;

} // namespace

void XlsFormulasAsValues::give(int sheet, const XlsCell& value)
{
    m_values[sheet].insert({value.row, value.column}, value);
}

std::optional<QByteArray> XlsFormulasAsValues::applyTo(const QByteArray& stream)
{
    m_error.clear();
    m_replaced.clear();
    QList<RecordInsertion> insertions;
    std::optional<RecordInsertion> pending; // a formula replaced, until what follows it is seen
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        while (records.next(r)) {
            const bool own = records.own(r);
            if (pending) {
                if (own && r.type == Biff::String) {
                    BiffRecords rest(stream, r.offset + 4 + r.size);
                    rest.continues();
                    pending->replaced = rest.position() - pending->at;
                    insertions << *pending;
                    pending.reset();
                    continue;
                }
                insertions << *pending;
                pending.reset();
            }
            if (!own || r.type != Biff::Formula || r.size < TokensAt + 1)
                continue;
            const auto sheet = m_values.constFind(records.sheet());
            if (sheet == m_values.constEnd())
                continue;
            const qsizetype data = r.offset + 4;
            const int row = u16At(stream, data), column = u16At(stream, data + 2);
            const auto value = sheet->constFind({row, column});
            if (value == sheet->constEnd() || quint8(stream.at(data + TokensAt)) == ExpToken
                || value->text.size() > LongestLabel)
                continue;
            pending = RecordInsertion{r.offset, valueRecord(*value, row, column, u16At(stream, data + 4)),
                                      4 + qsizetype(r.size)};
            m_replaced[records.sheet()] << QPair<int, int>(column, row);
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
