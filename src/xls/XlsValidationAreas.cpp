/*
 * Rewrites the data validation (DV) records of chosen sheets so that each given rule holds all of
 * its areas, or removes the rule. SheetRecordEdits drives the walk: `wants` is called for each
 * sheet and resets the per-sheet state, `record` sees each of that sheet's records, and `end`
 * closes the sheet. The three lambdas share `wanted`, `dval`, `count` and `changed`. The edits are
 * gathered as RecordInsertions and applied together by edits.applyTo, so every offset they hold
 * refers to the input stream.
 */
#include "xls/XlsValidationAreas.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/SheetRecordEdits.h"

#include <algorithm>

using namespace Biff::ValidationLayout;

namespace {

// Where a DV record's cells begin: after its flags, strings and formulas;
// -1 when the record is shorter than they say.
qsizetype rangesAt(const QByteArray& d)
{
    // The flags take the first four bytes. Each string is a character count, a byte whose low bit
    // marks two-byte characters, and then the characters. For example, a 5-character string in
    // one-byte form takes 3 + 5 = 8 bytes.
    qsizetype at = 4;
    for (int i = 0; i < Strings; ++i) {
        if (at + 3 > d.size())
            return -1;
        const int characters = u16At(d, at);
        at += 3 + qsizetype(characters) * ((quint8(d.at(at + 2)) & 1) ? 2 : 1);
    }
    // Each formula is a two-byte size, two more bytes, and then that many bytes of tokens.
    for (int i = 0; i < Formulas; ++i) {
        if (at + 4 > d.size())
            return -1;
        at += 4 + u16At(d, at);
    }
    // There must also be room for the two-byte count of ranges that starts the cells.
    return at + 2 <= d.size() ? at : -1;
}

// Each range is written as first row, last row, first column and last column, 16 bits each.
QByteArray range(const QRect& r)
{
    QByteArray out(RangeSize, '\0');
    put16(out, 0, quint16(r.top()));
    put16(out, 2, quint16(r.bottom()));
    put16(out, 4, quint16(r.left()));
    put16(out, 6, quint16(r.right()));
    return out;
}

} // namespace

std::optional<QByteArray> XlsValidationAreas::applyTo(const QByteArray& stream)
{
    m_error.clear();
    m_found = 0;
    SheetRecordEdits edits;
    const QList<Rule>* wanted = nullptr;
    qsizetype dval = -1; // the sheet's DVAL record
    QByteArray dvalData;
    qint64 count = 0; // DV records the sheet will hold
    bool changed = false;
    edits.wants = [&](int sheet) {
        const auto found = m_sheets.constFind(sheet);
        wanted = found == m_sheets.constEnd() ? nullptr : &*found;
        dval = -1;
        count = 0;
        changed = false;
        return wanted != nullptr;
    };
    edits.record = [&](const BiffRecord& r, const QByteArray& data) {
        // A DV record is only handled once the sheet's DVAL has been seen (dval >= 0). The DVAL's
        // data is copied so that `end` can rewrite it after the walk has moved on.
        if (r.type == Biff::DVal && r.size >= DvCountAt + DvCountSize) {
            dval = r.offset;
            dvalData = QByteArray(data.constData(), data.size());
            // This starts as the DVAL's own count of DV records and is adjusted for each rule that
            // is written anew or dropped.
            count = u32At(data, DvCountAt);
            return;
        }
        if (r.type != Biff::Dv || dval < 0)
            return;
        const qsizetype at = rangesAt(data);
        if (at < 0 || u16At(data, at) == 0 || at + 2 + qsizetype(u16At(data, at)) * RangeSize > r.size)
            return; // none, or more than the record holds (going on in CONTINUE records)
        // The first range starts right after the count, rows before columns. That puts the first
        // row two bytes on and the first column six bytes on; QPoint takes the column as x and the
        // row as y.
        const QPoint first(u16At(data, at + 6), u16At(data, at + 2)); // first column, first row
        const auto rule = std::find_if(wanted->begin(), wanted->end(), [&](const Rule& candidate) {
            return std::any_of(candidate.areas.begin(), candidate.areas.end(),
                               [&](const QRect& area) { return area.contains(first); });
        });
        if (rule == wanted->end())
            return;
        ++m_found;
        changed = true;
        QByteArray written;
        if (!rule->dropped) {
            const QByteArray head(data.constData(), at);
            // This is how many ranges fit in one record after the copied head and the two-byte
            // count, keeping each record within MostRecordData.
            const qsizetype most = (Biff::MostRecordData - head.size() - 2) / RangeSize;
            // Each record written adds one to the count, and the decrement after the loop takes
            // away the original record. A rule split into three records therefore raises the count
            // by two, and a dropped rule lowers it by one.
            for (qsizetype from = 0; from < rule->areas.size(); from += most, ++count) {
                const qsizetype n = std::min(most, rule->areas.size() - from);
                QByteArray d = head;
                d.resize(head.size() + 2);
                put16(d, head.size(), quint16(n));
                for (qsizetype i = from; i < from + n; ++i)
                    d += range(rule->areas.at(i));
                written += WholeRecord(Biff::Dv, d);
            }
        }
        --count;
        // The insertion replaces the old record's header and data; an empty `written` removes the
        // record outright.
        edits.edits << RecordInsertion{r.offset, written, 4 + qsizetype(r.size)};
    };
    edits.end = [&](qsizetype) {
        if (dval < 0 || !changed)
            return;
        // When no DV record is left, the DVAL record is removed as well.
        if (count <= 0) {
            edits.edits << RecordInsertion{dval, QByteArray(), 4 + dvalData.size()};
            return;
        }
        // Otherwise the DVAL keeps its other bytes and gets only the new count.
        QByteArray d = dvalData;
        put32(d, DvCountAt, quint32(count));
        edits.edits << RecordInsertion{dval, WholeRecord(Biff::DVal, d), 4 + d.size()};
    };
    return edits.applyTo(stream, &m_error);
}
