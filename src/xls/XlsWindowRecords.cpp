/*
 * Adds SCL and PANE records after the first WINDOW2 record of chosen sheets in a workbook stream.
 * One walk with SheetRecordWalk tracks each sheet's state from its BOF to its EOF at depth one. At
 * each sheet's EOF, closeSheet works out which records the sheet lacks and queues them at the end
 * of its window record. When a pane is frozen, it also sets the window's flags directly in the
 * copy `out`. The flags are written while the offsets still match the input, and
 * WithRecordsInserted then applies every insertion to `out` at the end. WriteWindowRecords
 * replaces the file's workbook stream only on success.
 */
#include "xls/XlsWindowRecords.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/RecordInsertion.h"
#include "xls/XlsFile.h"

#include <QList>

#include <algorithm>
#include <utility>

namespace {

using Biff::Bof, Biff::Eof, Biff::Window2, Biff::Scl, Biff::Pane;
// These are bits of the WINDOW2 flags word; a frozen pane sets both.
constexpr quint16 Frozen = 0x0008, FrozenNoSplit = 0x0100;

QByteArray sclRecord(int zoom)
{
    // The zoom is clamped to 10..400 and reduced over 100 by their greatest common divisor: 150
    // becomes 3/2, 75 becomes 3/4, and 250 becomes 5/2.
    int n = qBound(10, zoom, 400), d = 100;
    const int g = std::gcd(n, d);
    QByteArray data(4, '\0');
    put16(data, 0, quint16(n / g));
    put16(data, 2, quint16(d / g));
    return WholeRecord(Scl, data);
}

QByteArray paneRecord(const XlsWindowRecords& w)
{
    QByteArray data(10, '\0');
    put16(data, 0, quint16(qBound(0, w.x, 65535)));
    put16(data, 2, quint16(qBound(0, w.y, 65535)));
    put16(data, 4, quint16(qBound(0, w.topRow, 65535)));
    // The left column is clamped to 255, the last of the 256 grid columns.
    put16(data, 6, quint16(qBound(0, w.leftColumn, 255)));
    // The pane that is active: below and right of both splits, or of the one there is.
    const quint8 active = w.x > 0 && w.y > 0 ? 0 : w.y > 0 ? 2 : 1;
    data[8] = char(active);
    return WholeRecord(Pane, data);
}

} // namespace

std::optional<QByteArray> WithWindowRecords(const QByteArray& stream, const QMap<int, XlsWindowRecords>& sheets,
                                            QString* error)
{
    auto failed = [&](const char* why) -> std::optional<QByteArray> {
        if (error)
            *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    QByteArray out = stream;
    // What each sheet's window lacks, right after its window record.
    QList<RecordInsertion> insertions;
    // After the walk, `sheet` holds the index of the last substream, which the final check
    // compares with the highest sheet asked for.
    int sheet = -2;
    bool windowSeen = false, hasScl = false, hasPane = false;
    qsizetype windowEnd = -1, windowFlags = -1;
    auto closeSheet = [&] {
        const auto wanted = sheets.constFind(sheet);
        if (wanted == sheets.constEnd() || windowEnd < 0)
            return;
        QByteArray records;
        if (wanted->zoom != 100 && !hasScl)
            records += sclRecord(wanted->zoom);
        // A pane is only written when there is a split in at least one direction and the sheet has
        // no PANE of its own.
        if (wanted->pane != XlsWindowRecords::Pane::None && !hasPane && (wanted->x > 0 || wanted->y > 0)) {
            records += paneRecord(*wanted);
            if (wanted->pane == XlsWindowRecords::Pane::Frozen)
                put16(out, windowFlags, u16At(out, windowFlags) | Frozen | FrozenNoSplit);
        }
        if (!records.isEmpty())
            insertions.append({windowEnd, records});
    };
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        while (records.next(r)) {
            const quint16 type = r.type;
            const int length = r.size;
            const qsizetype data = r.offset + 4, end = data + length;
            sheet = records.sheet();
            // A BOF at depth one opens a substream, so the per-sheet state is reset there and not
            // at the EOF.
            if (type == Bof && records.depth() == 1) {
                windowSeen = hasScl = hasPane = false;
                windowEnd = windowFlags = -1;
            } else if (type == Eof && records.depth() == 1) {
                if (sheet >= 0)
                    closeSheet();
            } else if (!records.own(r) || sheet < 0) {
                continue; // the globals, and an embedded chart's records
            } else if (type == Window2 && !windowSeen) {
                windowSeen = true;
                windowEnd = end;
                windowFlags = data;
                // The flags word needs two bytes before closeSheet may rewrite it.
                if (length < 2)
                    return failed("a sheet's window record is too short");
            } else if (type == Scl) {
                hasScl = true;
            } else if (type == Pane) {
                hasPane = true;
            }
        }
    } catch (const BiffError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    // Every sheet asked for must exist, otherwise nothing is inserted and an error is returned.
    if (!sheets.isEmpty() && sheets.lastKey() > sheet)
        return failed("it has fewer sheets than the workbook");
    if (insertions.isEmpty())
        return out;
    return WithRecordsInserted(out, insertions, error);
}

bool WriteWindowRecords(XlsFile& file, const QMap<int, XlsWindowRecords>& sheets, QString* error)
{
    std::optional<QByteArray> changed = WithWindowRecords(file.workbook(), sheets, error);
    if (!changed)
        return false;
    file.workbook() = std::move(*changed);
    return true;
}
