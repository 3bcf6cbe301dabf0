#include "xls/RecordInsertion.h"

#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"

#include <QSet>

#include <algorithm>

namespace {

constexpr quint16 Bof = 0x0809, Eof = 0x000A, BoundSheet = 0x0085, Index = 0x020B, ExtSst = 0x00FF;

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
    QSet<qsizetype> boundaries{0};
    try {
        int depth = 0, sheet = -2;
        BiffRecords records(stream, 0);
        BiffRecord r;
        while (records.next(r)) {
            const qsizetype data = r.offset + 4, end = data + r.size;
            boundaries.insert(end);
            if (r.type == Bof) {
                if (depth++ == 0)
                    ++sheet;
            } else if (r.type == Eof && depth > 0) {
                --depth;
            } else if (depth != 1) {
                continue; // an embedded chart's records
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
            }
        }
    } catch (const BiffError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    for (const RecordInsertion& i : std::as_const(insertions))
        if (!boundaries.contains(i.at))
            return failed("records are to be added within a record");
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const RecordInsertion& a, const RecordInsertion& b) { return a.at < b.at; });
    // A position moves by what was inserted before it.
    auto moved = [&](quint32 old) {
        qsizetype shift = 0;
        for (const RecordInsertion& i : std::as_const(insertions))
            if (i.at <= qsizetype(old))
                shift += i.records.size();
        return quint32(old + shift);
    };
    QByteArray out = stream;
    for (qsizetype p : std::as_const(positions))
        put32(out, p, moved(u32At(out, p)));
    for (auto it = insertions.crbegin(); it != insertions.crend(); ++it)
        out.insert(it->at, it->records);
    return out;
}
