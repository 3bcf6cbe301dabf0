#include "xls/XlsFontNames.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/RecordInsertion.h"
#include "xls/XlsFile.h"

#include <QList>

namespace {

using Biff::Bof, Biff::Eof, Biff::Font;
constexpr int MostNameCharacters = 255; // a one-byte count

} // namespace

void XlsFontNames::rename(const QString& written, const QString& wanted)
{
    if (!written.isEmpty() && !wanted.isEmpty() && written != wanted && wanted.size() <= MostNameCharacters)
        m_names.insert(written, wanted);
}

std::optional<QByteArray> XlsFontNames::applyTo(const QByteArray& stream)
{
    QList<RecordInsertion> changes;
    try {
        int depth = 0;
        BiffRecords records(stream, 0);
        BiffRecord r;
        while (records.next(r)) {
            if (r.type == Bof) {
                ++depth;
                continue;
            }
            if (r.type == Eof) {
                // The fonts are the workbook's globals', which end at the first end.
                if (--depth <= 0)
                    break;
                continue;
            }
            if (depth != 1 || r.type != Font)
                continue;
            const std::optional<QString> name = FontRecordName(r);
            if (!name) {
                m_error = QStringLiteral("a font record holds no name as the format writes it");
                return std::nullopt;
            }
            if (const auto wanted = m_names.constFind(*name); wanted != m_names.constEnd())
                changes.append({r.offset, FontRecord(QByteArray(reinterpret_cast<const char*>(r.data), FontRecordHead), *wanted), 4 + qsizetype(r.size)});
        }
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    if (changes.isEmpty())
        return stream;
    return WithRecordsInserted(stream, changes, &m_error);
}

bool XlsFontNames::apply(XlsFile& file)
{
    return PatchWorkbookStream(file, *this, &m_error);
}
