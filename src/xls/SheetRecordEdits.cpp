#include "xls/SheetRecordEdits.h"

#include "xls/BiffIds.h"

std::optional<QByteArray> SheetRecordEdits::applyTo(const QByteArray& stream, QString* error)
{
    edits.clear();
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        int sheet = -2;
        bool wanted = false;
        while (records.next(r)) {
            if (records.sheet() != sheet) {
                sheet = records.sheet();
                wanted = wants && wants(sheet);
            }
            if (!wanted)
                continue;
            if (r.type == Biff::Eof && records.depth() == 1) {
                if (end)
                    end(r.offset);
            } else if (records.own(r) && record) {
                record(r, QByteArray::fromRawData(reinterpret_cast<const char*>(r.data), r.size));
            }
        }
    } catch (const BiffError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    if (edits.isEmpty())
        return stream;
    return WithRecordsInserted(stream, edits, error);
}
