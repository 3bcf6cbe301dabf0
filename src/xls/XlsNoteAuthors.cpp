#include "xls/XlsNoteAuthors.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/RecordInsertion.h"

namespace {

// A NOTE record: its cell, its flags, its object's id, then its author.
constexpr int NoteHead = 8;

} // namespace

void XlsNoteAuthors::give(int sheet, int row, int column, const QString& author)
{
    if (!author.isEmpty())
        m_authors[sheet].insert({row, column}, author.left(LongestAuthor));
}

std::optional<QByteArray> XlsNoteAuthors::applyTo(const QByteArray& stream)
{
    m_error.clear();
    QList<RecordInsertion> insertions;
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        while (records.next(r)) {
            if (!records.own(r) || r.type != Biff::Note || r.size < NoteHead)
                continue;
            const auto sheet = m_authors.constFind(records.sheet());
            if (sheet == m_authors.constEnd())
                continue;
            const qsizetype data = r.offset + 4;
            const auto author = sheet->constFind({int(u16At(stream, data)), int(u16At(stream, data + 2))});
            if (author == sheet->constEnd())
                continue;
            bool wide = false;
            const QByteArray chars = BiffChars(*author, wide);
            QByteArray record = stream.mid(data, NoteHead);
            QByteArray count(3, '\0');
            put16(count, 0, quint16(author->size()));
            count[2] = char(wide ? 1 : 0);
            record += count + chars;
            if (record.size() % 2 != 0)
                record += '\0'; // as Excel pads it
            insertions << RecordInsertion{r.offset, WholeRecord(Biff::Note, record), 4 + qsizetype(r.size)};
        }
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    if (insertions.isEmpty())
        return stream;
    return WithRecordsInserted(stream, insertions, &m_error);
}
