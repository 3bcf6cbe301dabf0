#include "xls/XlsFormulaResults.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/RecordInsertion.h"

#include <QtEndian>


namespace {

// A formula's result field: a number, or a kind of result marked by its
// last two bytes.
using Biff::FormulaLayout::ResultAt, Biff::FormulaLayout::ResultSize;
constexpr quint8 TextMark = 0, BooleanMark = 1, ErrorMark = 2, EmptyTextMark = 3;

QByteArray resultField(const XlsCell& result)
{
    QByteArray field(ResultSize, '\0');
    if (result.kind == XlsCell::Kind::Number) {
        qToLittleEndian<double>(result.number, field.data());
        return field;
    }
    put16(field, 6, 0xFFFF);
    switch (result.kind) {
    case XlsCell::Kind::Text: field[0] = char(TextMark); break;
    case XlsCell::Kind::EmptyText: field[0] = char(EmptyTextMark); break;
    case XlsCell::Kind::Boolean:
        field[0] = char(BooleanMark);
        field[2] = char(result.number != 0 ? 1 : 0);
        break;
    case XlsCell::Kind::Error:
        field[0] = char(ErrorMark);
        field[2] = char(quint8(result.number));
        break;
    case XlsCell::Kind::Number: break;
    }
    return field;
}

// Whether the result field (and the text its STRING record holds) says
// that result already.
bool holds(const uchar* field, const std::optional<QString>& text, const XlsCell& result)
{
    if (qFromLittleEndian<quint16>(field + 6) != 0xFFFF) {
        const double written = qFromLittleEndian<double>(field);
        // The workbook's number to the last bit: one the office calculated
        // a little otherwise (the sine of a multiple of pi) is not the workbook's.
        return result.kind == XlsCell::Kind::Number && written == result.number;
    }
    switch (field[0]) {
    case TextMark: return result.kind == XlsCell::Kind::Text && text && *text == result.text;
    case EmptyTextMark:
        return result.kind == XlsCell::Kind::EmptyText || (result.kind == XlsCell::Kind::Text && result.text.isEmpty());
    case BooleanMark: return result.kind == XlsCell::Kind::Boolean && (field[2] != 0) == (result.number != 0);
    case ErrorMark: return result.kind == XlsCell::Kind::Error && field[2] == quint8(result.number);
    default: return false;
    }
}

bool isText(const XlsCell& result)
{
    return result.kind == XlsCell::Kind::Text && !result.text.isEmpty();
}

} // namespace

void XlsFormulaResults::give(int sheet, const XlsCell& result)
{
    XlsCell r = result;
    if (r.kind == XlsCell::Kind::Text && r.text.isEmpty())
        r.kind = XlsCell::Kind::EmptyText;
    m_results[sheet].insert({r.row, r.column}, r);
}

QByteArray XlsFormulaResults::stringRecords(const QString& text)
{
    bool wide = false;
    const QByteArray chars = BiffChars(text, wide);
    const int width = wide ? 2 : 1;
    QByteArray head(3, '\0');
    put16(head, 0, quint16(text.size()));
    head[2] = char(wide ? 1 : 0);
    // Characters go on in CONTINUE records, each opened by the byte that
    // tells their width, and never split within one.
    auto fitting = [&](int room) { return (room / width) * width; };
    qsizetype at = fitting(Biff::MostRecordData - 3);
    QByteArray records = WholeRecord(Biff::String, head + chars.left(at));
    while (at < chars.size()) {
        const qsizetype take = fitting(Biff::MostRecordData - 1);
        records += WholeRecord(Biff::Continue, QByteArray(1, char(wide ? 1 : 0)) + chars.mid(at, take));
        at += take;
    }
    return records;
}

std::optional<QByteArray> XlsFormulaResults::applyTo(const QByteArray& stream)
{
    m_changed = 0;
    m_error.clear();
    QByteArray out = stream;
    QList<RecordInsertion> insertions;
    // The formula whose result was given last, until the records that
    // follow it are seen: where its text goes, and whether it has one.
    struct Pending {
        qsizetype at = -1;         // where a STRING record goes: after the formula and its ARRAY or SHRFMLA
        qsizetype fieldAt = -1;    // its result field in the stream
        XlsCell result;
    };
    std::optional<Pending> pending;
    auto settle = [&](qsizetype stringAt, qsizetype stringEnd, const std::optional<QString>& written) {
        const Pending p = *pending;
        pending.reset();
        const uchar* field = reinterpret_cast<const uchar*>(stream.constData() + p.fieldAt);
        if (holds(field, written, p.result))
            return;
        const QByteArray value = resultField(p.result);
        out.replace(p.fieldAt, ResultSize, value);
        ++m_changed;
        const QByteArray text = isText(p.result) ? stringRecords(p.result.text) : QByteArray();
        if (stringAt >= 0)
            insertions << RecordInsertion{stringAt, text, stringEnd - stringAt};
        else if (!text.isEmpty())
            insertions << RecordInsertion{p.at, text, 0};
    };
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        while (records.next(r)) {
            const bool own = records.own(r);
            if (pending) {
                if (own && (r.type == Biff::Array || r.type == Biff::ShrFmla || r.type == Biff::Table)) {
                    pending->at = r.offset + 4 + r.size;
                    continue;
                }
                if (own && r.type == Biff::String) {
                    // SheetRecordWalk passes CONTINUE records on one by one: read them here.
                    BiffRecords rest(stream, r.offset + 4 + r.size);
                    QList<BiffRecord> parts{r};
                    parts += rest.continues();
                    const qsizetype end = rest.position();
                    std::optional<QString> written;
                    try {
                        written = BiffReader(parts).unicodeString();
                    } catch (const BiffError&) {
                    }
                    settle(r.offset, end, written);
                    continue;
                }
                settle(-1, -1, std::nullopt);
            }
            if (!own || r.type != Biff::Formula || r.size < Biff::FormulaLayout::CellLengthAt)
                continue;
            const auto sheet = m_results.constFind(records.sheet());
            if (sheet == m_results.constEnd())
                continue;
            const auto result = sheet->constFind({int(u16At(stream, r.offset + 4)), int(u16At(stream, r.offset + 6))});
            if (result == sheet->constEnd())
                continue;
            pending = Pending{r.offset + 4 + r.size, r.offset + 4 + ResultAt, *result};
        }
        if (pending)
            settle(-1, -1, std::nullopt);
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    if (insertions.isEmpty())
        return out;
    return WithRecordsInserted(out, insertions, &m_error);
}
