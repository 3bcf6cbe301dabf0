#include "xls/BiffRecords.h"

#include "xls/LittleEndian.h"

#include <QtEndian>

#include <cstring>
#include <vector>

namespace {
constexpr int LargestRecord = Biff::MostRecordData;
}

BiffRecords::BiffRecords(const QByteArray& stream, qsizetype from) : m_stream(stream), m_at(from)
{
    if (from < 0 || from > stream.size())
        throw BiffError("a sheet lies outside the workbook stream");
}

bool BiffRecords::peek(BiffRecord& record) const
{
    if (m_at + 4 > m_stream.size())
        return false;
    const uchar* head = reinterpret_cast<const uchar*>(m_stream.constData()) + m_at;
    record.type = qFromLittleEndian<quint16>(head);
    record.size = qFromLittleEndian<quint16>(head + 2);
    record.offset = m_at;
    record.data = head + 4;
    if (record.size > LargestRecord)
        throw BiffError("a record is longer than the format allows");
    if (m_at + 4 + record.size > m_stream.size())
        throw BiffError("the last record is cut short");
    return true;
}

bool BiffRecords::next(BiffRecord& record)
{
    if (!peek(record))
        return false;
    m_at += 4 + record.size;
    return true;
}

QList<BiffRecord> BiffRecords::continues()
{
    QList<BiffRecord> parts;
    BiffRecord r;
    while (peek(r) && r.type == Continue) {
        parts << r;
        m_at += 4 + r.size;
    }
    return parts;
}

BiffReader::BiffReader(QList<BiffRecord> parts) : m_parts(std::move(parts))
{
    if (m_parts.isEmpty())
        m_parts << BiffRecord{};
}

bool BiffReader::nextPart()
{
    if (m_part + 1 >= m_parts.size())
        return false;
    ++m_part;
    m_at = 0;
    return true;
}

bool BiffReader::atEnd() const
{
    return m_part + 1 >= m_parts.size() && m_at >= m_parts.at(m_part).size;
}

quint8 BiffReader::u8()
{
    while (left() <= 0)
        if (!nextPart())
            throw BiffError("a record ends before its data");
    return m_parts.at(m_part).data[m_at++];
}

quint16 BiffReader::u16()
{
    if (left() >= 2) {
        const quint16 v = qFromLittleEndian<quint16>(m_parts.at(m_part).data + m_at);
        m_at += 2;
        return v;
    }
    const quint16 lo = u8();
    return quint16(lo | (u8() << 8));
}

quint32 BiffReader::u32()
{
    const quint32 lo = u16();
    return lo | (quint32(u16()) << 16);
}

double BiffReader::f64()
{
    quint64 bits = u32();
    bits |= quint64(u32()) << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void BiffReader::skip(quint64 bytes)
{
    while (bytes > 0) {
        if (left() <= 0) {
            if (!nextPart())
                throw BiffError("a record ends before its data");
            continue;
        }
        const int take = int(qMin<quint64>(bytes, quint64(left())));
        m_at += take;
        bytes -= quint64(take);
    }
}

QString BiffReader::chars(quint32 count, bool wide)
{
    std::vector<char16_t> out;
    out.reserve(qMin<quint32>(count, 65535));
    while (out.size() < count) {
        if (left() <= 0) {
            // Characters split at a record's end go on after a byte of flags.
            if (!nextPart())
                throw BiffError("a text ends before its characters");
            if (left() <= 0)
                throw BiffError("a text goes on in an empty record");
            wide = (m_parts.at(m_part).data[m_at++] & 0x01) != 0;
            continue;
        }
        const uchar* p = m_parts.at(m_part).data + m_at;
        const quint32 want = count - quint32(out.size());
        if (wide) {
            const quint32 have = qMin<quint32>(want, quint32(left()) / 2);
            if (have == 0)
                throw BiffError("a text is split within a character");
            for (quint32 i = 0; i < have; ++i)
                out.push_back(char16_t(qFromLittleEndian<quint16>(p + 2 * i)));
            m_at += int(2 * have);
        } else {
            const quint32 have = qMin<quint32>(want, quint32(left()));
            for (quint32 i = 0; i < have; ++i)
                out.push_back(char16_t(p[i]));
            m_at += int(have);
        }
    }
    // Not fromUtf16(), which would take a leading U+FEFF for a byte order mark.
    return QString(reinterpret_cast<const QChar*>(out.data()), qsizetype(out.size()));
}

QString BiffReader::unicodeString(bool shortCount)
{
    const quint32 count = shortCount ? u8() : u16();
    const quint8 flags = u8();
    const quint16 runs = (flags & 0x08) ? u16() : 0;
    const quint32 phonetic = (flags & 0x04) ? u32() : 0;
    QString text = chars(count, (flags & 0x01) != 0);
    skip(quint64(runs) * 4 + phonetic);
    return text;
}

bool SheetRecordWalk::next(BiffRecord& record)
{
    if (m_leaving) {
        --m_depth;
        m_leaving = false;
    }
    if (!m_records.next(record))
        return false;
    if (record.type == Bof) {
        if (m_depth++ == 0)
            ++m_sheet;
    } else if (record.type == Eof && m_depth > 0) {
        m_leaving = true;
    }
    return true;
}

QByteArray BiffChars(const QString& text, bool& wide)
{
    wide = false;
    for (QChar c : text)
        wide = wide || c.unicode() > 0xFF;
    QByteArray chars;
    chars.reserve(text.size() * (wide ? 2 : 1));
    for (QChar c : text) {
        chars.append(char(c.unicode() & 0xFF));
        if (wide)
            chars.append(char(c.unicode() >> 8));
    }
    return chars;
}

QByteArray WholeRecord(quint16 type, const QByteArray& data)
{
    QByteArray r(4, '\0');
    put16(r, 0, type);
    put16(r, 2, quint16(data.size()));
    return r + data;
}

bool IsPageSetupRecord(quint16 type)
{
    switch (type) {
    case Biff::Header:
    case Biff::Footer:
    case Biff::HCenter:
    case Biff::VCenter:
    case Biff::LeftMargin:
    case Biff::RightMargin:
    case Biff::TopMargin:
    case Biff::BottomMargin:
    case Biff::Setup:
        return true;
    default:
        return false;
    }
}

std::optional<QString> FontRecordName(const BiffRecord& r)
{
    if (r.size < FontRecordHead + 2)
        return std::nullopt;
    const int count = r.data[FontRecordHead];
    const bool wide = r.data[FontRecordHead + 1] & 0x01;
    if ((r.data[FontRecordHead + 1] & ~0x01) != 0 || FontRecordHead + 2 + count * (wide ? 2 : 1) != r.size)
        return std::nullopt;
    QString name;
    for (int i = 0; i < count; ++i)
        name += wide ? QChar(qFromLittleEndian<quint16>(r.data + FontRecordHead + 2 + 2 * i))
                     : QChar(r.data[FontRecordHead + 2 + i]);
    return name;
}

QByteArray FontRecord(const QByteArray& head, const QString& name)
{
    const QString kept = name.left(255);
    QByteArray data = head.left(FontRecordHead);
    data.append(char(kept.size())).append(char(1));
    for (QChar c : kept) {
        const quint16 u = c.unicode();
        data.append(char(u & 0xFF)).append(char(u >> 8));
    }
    return WholeRecord(Biff::Font, data);
}
