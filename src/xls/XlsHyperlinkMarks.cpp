#include "xls/XlsHyperlinkMarks.h"

#include "xls/BiffIds.h"
#include "xls/BiffRecords.h"
#include "xls/LittleEndian.h"
#include "xls/RecordInsertion.h"
#include "xls/XlsFile.h"

#include <QSet>

namespace {

using Biff::HLink, Biff::HLinkTooltip;
using Biff::MostRecordData;
constexpr int MostMarkCharacters = 255; // what the export writes, and what an older Excel takes

using namespace Biff::HLinkLayout;

// Where each part of one link record's data lies; a part that cannot be
// read leaves `ok` false.
struct LinkParts {
    bool ok = false;
    quint32 flags = 0;
    qsizetype locationStart = 0, locationEnd = 0; // the location string; empty where it would go
    QString location;
    // A file moniker's paths: the 8-bit one from its count on, and the
    // UTF-16 one from its block's size on (its key and characters after
    // two counts); empty when the link is to no file.
    qsizetype ansiStart = 0, ansiEnd = 0, unicodeStart = 0, unicodeEnd = 0;
    QByteArray ansiPath;   // without its terminating zero
    QString unicodePath;
};

class DataCursor {
public:
    DataCursor(const uchar* data, int size) : m_data(data), m_size(size) {}
    bool has(qint64 bytes) const { return bytes >= 0 && m_at + bytes <= m_size; }
    bool skip(qint64 bytes)
    {
        if (!has(bytes))
            return false;
        m_at += int(bytes);
        return true;
    }
    bool u16(quint16& v)
    {
        if (!has(2))
            return false;
        v = qFromLittleEndian<quint16>(m_data + m_at);
        m_at += 2;
        return true;
    }
    bool u32(quint32& v)
    {
        if (!has(4))
            return false;
        v = qFromLittleEndian<quint32>(m_data + m_at);
        m_at += 4;
        return true;
    }
    // A string of a count of UTF-16 characters, its terminating zero among them.
    bool string(QString* text = nullptr)
    {
        quint32 count = 0;
        if (!u32(count) || !has(qint64(count) * 2))
            return false;
        if (text) {
            QString s;
            for (quint32 i = 0; i < count; ++i)
                s += QChar(qFromLittleEndian<quint16>(m_data + m_at + 2 * i));
            *text = s.endsWith(QChar(0)) ? s.chopped(1) : s;
        }
        m_at += int(count) * 2;
        return true;
    }
    bool startsWith(const QByteArray& bytes) const
    {
        return has(bytes.size()) && QByteArray::fromRawData(reinterpret_cast<const char*>(m_data + m_at), bytes.size()) == bytes;
    }
    int at() const { return m_at; }

private:
    const uchar* m_data;
    int m_size;
    int m_at = 0;
};

// The moniker of a URL or of a file, a file's paths noted; false for
// another kind.
bool readMoniker(DataCursor& c, const uchar* data, LinkParts& parts)
{
    if (c.startsWith(UrlMoniker)) {
        quint32 bytes = 0;
        return c.skip(16) && c.u32(bytes) && c.skip(bytes);
    }
    if (!c.startsWith(FileMoniker))
        return false;
    quint16 up = 0, key = 0;
    quint32 ansi = 0, unicodeSize = 0, unicodeBytes = 0;
    if (!c.skip(16) || !c.u16(up))
        return false;
    parts.ansiStart = c.at();
    if (!c.u32(ansi) || !c.skip(ansi))
        return false;
    parts.ansiEnd = c.at();
    parts.ansiPath = QByteArray(reinterpret_cast<const char*>(data + parts.ansiStart + 4), qsizetype(ansi));
    if (parts.ansiPath.endsWith('\0'))
        parts.ansiPath.chop(1);
    if (!c.skip(2 + 2 + 16 + 4))
        return false;
    parts.unicodeStart = c.at();
    if (!c.u32(unicodeSize))
        return false;
    if (unicodeSize > 0) {
        if (!c.u32(unicodeBytes) || !c.u16(key) || unicodeBytes % 2 != 0 || !c.has(unicodeBytes))
            return false;
        for (quint32 i = 0; i < unicodeBytes; i += 2)
            parts.unicodePath += QChar(qFromLittleEndian<quint16>(data + c.at() + i));
        c.skip(unicodeBytes);
    }
    parts.unicodeEnd = c.at();
    return true;
}

LinkParts readLink(const BiffRecord& r)
{
    LinkParts parts;
    DataCursor c(r.data, r.size);
    quint32 version = 0;
    if (!c.skip(8 + 16) || !c.u32(version) || !c.u32(parts.flags))
        return parts;
    if ((parts.flags & HasDisplayName) && !c.string())
        return parts;
    if ((parts.flags & HasFrameName) && !c.string())
        return parts;
    if (parts.flags & HasMoniker) {
        if ((parts.flags & MonikerSavedAsString) ? !c.string() : !readMoniker(c, r.data, parts))
            return parts;
    }
    parts.locationStart = c.at();
    if ((parts.flags & HasLocation) && !c.string(&parts.location))
        return parts;
    parts.locationEnd = c.at();
    parts.ok = true;
    return parts;
}

QByteArray utf16(const QString& text)
{
    QByteArray out;
    for (QChar ch : text) {
        const quint16 u = ch.unicode();
        out.append(char(u & 0xFF)).append(char(u >> 8));
    }
    return out;
}

// The length of the place that a file's path ends with, '#' and all: the
// export writes a link to a place in another file with the place in the
// file's path as well as in its location, so that it names no file.
qsizetype placeInPath(const LinkParts& parts, const QString& mark)
{
    const QString path = parts.unicodeEnd > parts.unicodeStart ? parts.unicodePath : QString::fromLatin1(parts.ansiPath);
    for (const QString& place : {mark, parts.location}) {
        const QString tail = QLatin1Char('#') + place;
        if (!place.isEmpty() && path.endsWith(tail) && path.size() > tail.size())
            return tail.size();
    }
    return 0;
}

// The record with its location set to `mark`, and a file's paths without
// the place.
QByteArray withLocation(const BiffRecord& r, const LinkParts& parts, const QString& mark)
{
    const QByteArray data = QByteArray(reinterpret_cast<const char*>(r.data), r.size);
    QByteArray location(4, '\0');
    put32(location, 0, quint32(mark.size() + 1));
    location += utf16(mark);
    location.append(2, '\0');
    QByteArray body = data.left(parts.locationStart) + location + data.mid(parts.locationEnd);
    if (const qsizetype place = placeInPath(parts, mark); place > 0) {
        // Back to front, so that the earlier places stay where they were.
        if (parts.unicodeEnd > parts.unicodeStart) {
            const QString path = parts.unicodePath.chopped(place);
            QByteArray block(10, '\0');
            put32(block, 0, quint32(path.size() * 2 + 6));
            put32(block, 4, quint32(path.size() * 2));
            put16(block, 8, u16At(data, parts.unicodeStart + 8));
            body.replace(parts.unicodeStart, parts.unicodeEnd - parts.unicodeStart, block + utf16(path));
        }
        // The 8-bit path holds the place in as many bytes where its
        // characters are of one byte each; otherwise it is left as it is.
        const qsizetype cut = parts.ansiPath.size() - place;
        if (cut > 0 && parts.ansiPath.at(cut) == '#') {
            const QByteArray ansi = parts.ansiPath.left(cut) + '\0';
            QByteArray counted(4, '\0');
            put32(counted, 0, quint32(ansi.size()));
            body.replace(parts.ansiStart, parts.ansiEnd - parts.ansiStart, counted + ansi);
        }
    }
    put32(body, 28, parts.flags | HasLocation);
    return WholeRecord(HLink, body);
}

// The tooltip of the link whose record (HLINK) holds these cells first:
// its header (the record's id again, and the cells), then the text,
// UTF-16, ending in a zero.
QByteArray tooltipRecord(const BiffRecord& link, const QString& tooltip)
{
    QByteArray body(2, '\0');
    put16(body, 0, HLinkTooltip);
    body += QByteArray(reinterpret_cast<const char*>(link.data), 8);
    body += utf16(tooltip.left(XlsHyperlinkMarks::MostTooltipCharacters));
    body.append(2, '\0');
    return WholeRecord(HLinkTooltip, body);
}

} // namespace

void XlsHyperlinkMarks::wantTooltip(int sheet, const QRect& cells, const QString& tooltip)
{
    if (sheet >= 0 && cells.isValid() && !tooltip.isEmpty())
        m_tooltips[sheet].append({cells, tooltip});
}

void XlsHyperlinkMarks::want(int sheet, const QRect& cells, const QString& mark)
{
    if (sheet >= 0 && cells.isValid() && !mark.isEmpty())
        m_wants[sheet].append({cells, mark});
}

std::optional<QByteArray> XlsHyperlinkMarks::applyTo(const QByteArray& stream)
{
    m_kept.clear();
    m_tooltipsKept.clear();
    QList<RecordInsertion> changes;
    // Per sheet, the wanted links found (by index) and those not to be kept.
    QHash<int, QSet<qsizetype>> found, failed;
    QHash<int, QList<QRect>> tooltipsGiven;
    try {
        SheetRecordWalk records(stream);
        BiffRecord r;
        while (records.next(r)) {
            const int sheet = records.sheet();
            if (!records.own(r) || sheet < 0 || r.type != HLink || r.size < 8)
                continue;
            const QPoint cell(u16At(stream, r.offset + 4 + 4), u16At(stream, r.offset + 4));
            // Its tooltip, after it, where the export wrote none.
            const qsizetype next = r.offset + 4 + r.size;
            if (const auto tips = m_tooltips.constFind(sheet); tips != m_tooltips.constEnd()
                && !(next + 2 <= stream.size() && u16At(stream, next) == HLinkTooltip))
                for (const Want& tip : *tips)
                    if (tip.cells.contains(cell)) {
                        changes.append({next, tooltipRecord(r, tip.mark), 0});
                        tooltipsGiven[sheet].append(tip.cells);
                        break;
                    }
            const auto wants = m_wants.constFind(sheet);
            if (wants == m_wants.constEnd())
                continue;
            for (qsizetype k = 0; k < wants->size(); ++k) {
                const Want& w = wants->at(k);
                if (!w.cells.contains(cell))
                    continue;
                found[sheet].insert(k);
                const LinkParts parts = readLink(r);
                if (!parts.ok || w.mark.size() > MostMarkCharacters) {
                    failed[sheet].insert(k);
                    break;
                }
                if (parts.location == w.mark && (parts.flags & HasLocation) && placeInPath(parts, w.mark) == 0)
                    break;
                const QByteArray record = withLocation(r, parts, w.mark);
                if (record.size() - 4 > MostRecordData) {
                    failed[sheet].insert(k);
                    break;
                }
                changes.append({r.offset, record, 4 + qsizetype(r.size)});
                break;
            }
        }
    } catch (const BiffError& e) {
        m_error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    std::optional<QByteArray> out = changes.isEmpty() ? std::optional<QByteArray>(stream)
                                                      : WithRecordsInserted(stream, changes, &m_error);
    if (!out)
        return std::nullopt;
    for (auto it = m_wants.cbegin(); it != m_wants.cend(); ++it)
        for (qsizetype k = 0; k < it->size(); ++k)
            if (found.value(it.key()).contains(k) && !failed.value(it.key()).contains(k))
                m_kept[it.key()].append(it->at(k).cells);
    m_tooltipsKept = tooltipsGiven;
    return out;
}

bool XlsHyperlinkMarks::apply(XlsFile& file)
{
    if (PatchWorkbookStream(file, *this, &m_error))
        return true;
    notWritten();
    return false;
}

void XlsHyperlinkMarks::notWritten()
{
    m_kept.clear();
    m_tooltipsKept.clear();
}
