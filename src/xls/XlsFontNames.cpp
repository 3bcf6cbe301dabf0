#include "xls/XlsFontNames.h"

#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/RecordInsertion.h"
#include "xls/WorkbookStreamRewrite.h"

#include <QList>

namespace {

constexpr quint16 Bof = 0x0809, Eof = 0x000A, Font = 0x0031;
constexpr int FontHead = 14;            // height, flags, colour, weight, script, underline, family, charset, reserved
constexpr int MostNameCharacters = 255; // a one-byte count

// The font's name: a count of characters, a byte of flags (bit 0: two
// bytes wide), the characters; nothing when the record holds no such name.
std::optional<QString> nameOf(const BiffRecord& r)
{
    if (r.size < FontHead + 2)
        return std::nullopt;
    const int count = r.data[FontHead];
    const bool wide = r.data[FontHead + 1] & 0x01;
    if ((r.data[FontHead + 1] & ~0x01) != 0 || FontHead + 2 + count * (wide ? 2 : 1) != r.size)
        return std::nullopt;
    QString name;
    for (int i = 0; i < count; ++i)
        name += wide ? QChar(qFromLittleEndian<quint16>(r.data + FontHead + 2 + 2 * i)) : QChar(r.data[FontHead + 2 + i]);
    return name;
}

QByteArray fontRecord(const BiffRecord& r, const QString& name)
{
    QByteArray data(reinterpret_cast<const char*>(r.data), FontHead);
    data.append(char(name.size())).append(char(1));
    for (QChar c : name) {
        const quint16 u = c.unicode();
        data.append(char(u & 0xFF)).append(char(u >> 8));
    }
    return WholeRecord(Font, data);
}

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
            const std::optional<QString> name = nameOf(r);
            if (!name) {
                m_error = QStringLiteral("a font record holds no name as the format writes it");
                return std::nullopt;
            }
            if (const auto wanted = m_names.constFind(*name); wanted != m_names.constEnd())
                changes.append({r.offset, fontRecord(r, *wanted), 4 + qsizetype(r.size)});
        }
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    if (changes.isEmpty())
        return stream;
    return WithRecordsInserted(stream, changes, &m_error);
}

bool XlsFontNames::apply(const QString& path)
{
    return RewriteWorkbookStreamWith(path, *this, &m_error);
}
