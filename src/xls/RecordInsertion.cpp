#include "xls/RecordInsertion.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"

#include <QSet>

#include <algorithm>

namespace {

using Biff::BoundSheet, Biff::Index, Biff::ExtSst, Biff::DbCell;

// A ROW record, whole: the start of a block's second row lies this far
// past the start of its first.
constexpr qsizetype RowRecordSize = 20;

// A block of rows' cell offsets (DBCELL): the distance back to the block's
// first ROW record, then for each row with cells the distance from the
// one before (the first from the block's second ROW record) to its first
// cell. Held as the stream positions they stand for, to be given anew.
struct RowBlockOffsets {
    qsizetype data = 0;          // the record's data
    QList<qsizetype> positions;  // the block's first row, then each row's first cell
};

} // namespace

std::optional<QByteArray> WithRecordsInserted(const QByteArray& stream, QList<RecordInsertion> insertions,
                                              QString* error)
{
    auto failed = [&](const char* why) -> std::optional<QByteArray> {
        if (error)
            *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    QList<qsizetype> positions; // of the stream positions that records hold (u32 fields)
    QList<RowBlockOffsets> blocks;
    QSet<qsizetype> boundaries{0};
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        while (records.next(r)) {
            const qsizetype data = r.offset + 4, end = data + r.size;
            const int sheet = records.sheet();
            boundaries.insert(end);
            if (!records.own(r)) {
                continue; // BOF, EOF and an embedded chart's records
            } else if (sheet < 0 && r.type == BoundSheet) {
                if (r.size < 4)
                    return failed("a sheet's record is too short");
                positions << data;
            } else if (sheet < 0 && r.type == ExtSst) {
                // The index of the shared strings: the position of every
                // eighth string's record, after a count of strings per entry.
                if (r.size < 2 || (r.size - 2) % 8 != 0)
                    return failed("the index of the shared strings has a broken length");
                for (qsizetype p = data + 2; p < end; p += 8)
                    positions << p;
            } else if (sheet >= 0 && r.type == Index) {
                if (r.size < 16 || (r.size - 16) % 4 != 0)
                    return failed("a cell index has a broken length");
                positions << data + 12; // where the column widths begin
                for (qsizetype p = data + 16; p < end; p += 4)
                    positions << p;     // each block of rows' cell index
            } else if (sheet >= 0 && r.type == DbCell) {
                if (r.size < 4 || (r.size - 4) % 2 != 0)
                    return failed("a block of rows' cell offsets has a broken length");
                RowBlockOffsets block{data, {}};
                const qsizetype firstRow = r.offset - qsizetype(u32At(stream, data));
                block.positions << firstRow;
                qsizetype at = firstRow + RowRecordSize;
                for (qsizetype p = data + 4; p < end; p += 2) {
                    at += u16At(stream, p);
                    block.positions << at;
                }
                blocks << block;
            }
        }
    } catch (const BiffError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    for (const RecordInsertion& i : std::as_const(insertions))
        if (i.replaced < 0 || !boundaries.contains(i.at) || !boundaries.contains(i.at + i.replaced))
            return failed("records are to be added within a record");
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const RecordInsertion& a, const RecordInsertion& b) { return a.at < b.at; });
    for (qsizetype k = 1; k < insertions.size(); ++k)
        if (insertions.at(k - 1).at + insertions.at(k - 1).replaced > insertions.at(k).at)
            return failed("records are to be replaced twice");
    // A position moves by what changed wholly before it; one that points at
    // a replaced record points at what took its place.
    // The insertions are in order and apart, so the changes wholly before a
    // place are those up to the last that begins at or before it.
    QList<qsizetype> shifts{0}; // after the first k insertions
    for (const RecordInsertion& i : std::as_const(insertions))
        shifts << shifts.back() + i.records.size() - i.replaced;
    auto movedAt = [&](qsizetype old) -> std::optional<qsizetype> {
        const auto after = std::upper_bound(insertions.cbegin(), insertions.cend(), old,
                                            [](qsizetype p, const RecordInsertion& i) { return p < i.at; });
        const qsizetype k = after - insertions.cbegin();
        if (k > 0) {
            const RecordInsertion& last = insertions.at(k - 1);
            if (last.at < old && old < last.at + last.replaced)
                return std::nullopt;
            if (old < last.at + last.replaced) // at its start: it points at what takes the place
                return old + shifts.at(k - 1);
        }
        return old + shifts.at(k);
    };
    auto moved = [&](quint32 old) -> std::optional<quint32> {
        const std::optional<qsizetype> to = movedAt(qsizetype(old));
        if (!to)
            return std::nullopt;
        return quint32(*to);
    };
    QByteArray out = stream;
    for (qsizetype p : std::as_const(positions)) {
        // The positions that a replaced record holds go with it.
        bool replaced = false;
        for (const RecordInsertion& i : std::as_const(insertions))
            replaced = replaced || (i.at <= p && p < i.at + i.replaced);
        if (replaced)
            continue;
        const std::optional<quint32> to = moved(u32At(out, p));
        if (!to)
            return failed("a stream position points within a replaced record");
        put32(out, p, *to);
    }
    for (const RowBlockOffsets& block : std::as_const(blocks)) {
        bool replaced = false;
        for (const RecordInsertion& i : std::as_const(insertions))
            replaced = replaced || (i.at <= block.data && block.data < i.at + i.replaced);
        if (replaced)
            continue;
        QList<qsizetype> now;
        for (qsizetype p : block.positions) {
            const std::optional<qsizetype> to = movedAt(p);
            if (!to)
                return failed("a block of rows points within a replaced record");
            now << *to;
        }
        const qsizetype record = *movedAt(block.data - 4);
        put32(out, block.data, quint32(record - now.at(0)));
        qsizetype from = now.at(0) + RowRecordSize;
        for (qsizetype k = 1; k < now.size(); ++k) {
            if (now.at(k) - from > 0xFFFF || now.at(k) < from)
                return failed("a block of rows grows too long for its cell offsets");
            put16(out, block.data + 4 + 2 * (k - 1), quint16(now.at(k) - from));
            from = now.at(k);
        }
    }
    for (auto it = insertions.crbegin(); it != insertions.crend(); ++it)
        out.replace(it->at, it->replaced, it->records);
    return out;
}
