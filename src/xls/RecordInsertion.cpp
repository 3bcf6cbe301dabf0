#include "xls/RecordInsertion.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"

#include <QSet>

#include <algorithm>

namespace {

using Biff::BoundSheet, Biff::Index, Biff::ExtSst;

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
    auto moved = [&](quint32 old) -> std::optional<quint32> {
        qsizetype shift = 0;
        for (const RecordInsertion& i : std::as_const(insertions)) {
            if (i.at < qsizetype(old) && qsizetype(old) < i.at + i.replaced)
                return std::nullopt;
            if (i.at + i.replaced <= qsizetype(old))
                shift += i.records.size() - i.replaced;
        }
        return quint32(old + shift);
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
    for (auto it = insertions.crbegin(); it != insertions.crend(); ++it)
        out.replace(it->at, it->replaced, it->records);
    return out;
}
