#include "xls/XlsSelections.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/RecordInsertion.h"
#include "xls/XlsGrid.h"

namespace {

constexpr int SelectionHead = 9, RangeSize = 6;
constexpr int MostRanges = (Biff::MostRecordData - SelectionHead) / RangeSize;

} // namespace

QByteArray XlsSelections::record(const Selection& s)
{
    QList<QRect> ranges;
    for (const QRect& r : s.ranges) {
        const QRect within = r & QRect(0, 0, XlsGrid::Columns, XlsGrid::Rows);
        if (!within.isEmpty() && ranges.size() < MostRanges)
            ranges << within;
    }
    const int row = qBound(0, s.row, XlsGrid::Rows - 1), column = qBound(0, s.column, XlsGrid::Columns - 1);
    qsizetype active = -1;
    for (qsizetype i = 0; i < ranges.size() && active < 0; ++i)
        if (ranges.at(i).contains(column, row))
            active = i;
    if (active < 0) {
        if (ranges.size() == MostRanges)
            ranges.removeLast();
        ranges << QRect(column, row, 1, 1);
        active = ranges.size() - 1;
    }
    QByteArray data(SelectionHead, '\0');
    data[0] = char(qBound(0, s.pane, 3));
    put16(data, 1, quint16(row));
    put16(data, 3, quint16(column));
    put16(data, 5, quint16(active));
    put16(data, 7, quint16(ranges.size()));
    for (const QRect& r : std::as_const(ranges)) {
        QByteArray ref(RangeSize, '\0');
        put16(ref, 0, quint16(r.top()));
        put16(ref, 2, quint16(r.bottom()));
        ref[4] = char(r.left());
        ref[5] = char(r.right());
        data += ref;
    }
    return WholeRecord(Biff::Selection, data);
}

std::optional<QByteArray> XlsSelections::applyTo(const QByteArray& stream)
{
    m_error.clear();
    QList<RecordInsertion> insertions;
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        int sheet = -2;
        qsizetype after = -1; // the end of the sheet's last window record
        bool written = false;
        QList<Selection> wanted;
        auto records_ = [&] {
            QByteArray all;
            for (const Selection& s : std::as_const(wanted))
                all += record(s);
            return all;
        };
        while (records.next(r)) {
            if (records.sheet() != sheet) {
                sheet = records.sheet();
                after = -1;
                written = false;
                wanted = m_sheets.value(sheet);
            }
            if (wanted.isEmpty() || !records.own(r)) {
                if (!wanted.isEmpty() && r.type == Biff::Eof && records.depth() == 1 && !written && after >= 0) {
                    insertions << RecordInsertion{after, records_(), 0};
                    written = true;
                }
                continue;
            }
            const qsizetype end = r.offset + 4 + r.size;
            if (r.type == Biff::Window2 || r.type == Biff::Scl || r.type == Biff::Pane || r.type == Biff::Plv) {
                after = end;
            } else if (r.type == Biff::Selection) {
                // The first gives its place to all of them, the others go.
                insertions << RecordInsertion{r.offset, written ? QByteArray() : records_(), 4 + qsizetype(r.size)};
                written = true;
            }
        }
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    if (insertions.isEmpty())
        return stream;
    return WithRecordsInserted(stream, insertions, &m_error);
}
