#include "xls/XlsNoteIds.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"

#include <QCryptographicHash>

namespace {

// An OBJ record's parts: its common data first (ftCmo, with the object's
// id), then, for a note, its note data (ftNts) opening with the GUID.
constexpr quint16 CommonData = 0x15, NoteData = 0x0D, End = 0x00;
constexpr int GuidSize = 16;

} // namespace

std::optional<QByteArray> XlsNoteIds::applyTo(const QByteArray& stream)
{
    m_error.clear();
    QByteArray out = stream;
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        while (records.next(r)) {
            if (!records.own(r) || r.type != Biff::Obj || records.sheet() < 0)
                continue;
            const qsizetype data = r.offset + 4, end = data + r.size;
            int objectId = -1;
            for (qsizetype at = data; at + 4 <= end;) {
                const quint16 ft = u16At(stream, at), cb = u16At(stream, at + 2);
                if (ft == End || at + 4 + cb > end)
                    break;
                if (ft == CommonData && cb >= 4)
                    objectId = u16At(stream, at + 6);
                if (ft == NoteData && cb >= GuidSize && objectId >= 0) {
                    const QByteArray seed = QByteArrayLiteral("note:") + QByteArray::number(records.sheet())
                        + ':' + QByteArray::number(objectId);
                    out.replace(at + 4, GuidSize,
                                QCryptographicHash::hash(seed, QCryptographicHash::Sha256).left(GuidSize));
                    break;
                }
                at += 4 + cb;
            }
        }
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    return out;
}
