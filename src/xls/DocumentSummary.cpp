/*
 * Moves category, manager and company into the built-in section of a document-summary property
 * set. readSections splits the stream into sections and each section into properties kept as raw
 * bytes. WithBuiltInSummary writes each non-empty value as a VT_LPSTR in the built-in section's
 * code page, drops the same names from the user-defined section through its dictionary, and lays
 * every section out again with fresh offsets. WriteDocumentSummary applies this to an XlsFile's
 * stream only when something moved.
 */
#include "xls/DocumentSummary.h"

#include "xls/LittleEndian.h"
#include "xls/XlsFile.h"

#include <QList>
#include <QtEndian>

#include <algorithm>

namespace {

// The format identifiers of the two sections.
const QByteArray BuiltInFmtid = QByteArray::fromHex("02D5CDD59C2E1B10939708002B2CF9AE");
const QByteArray UserDefinedFmtid = QByteArray::fromHex("05D5CDD59C2E1B10939708002B2CF9AE");

constexpr quint32 PidDictionary = 0x00;
constexpr quint32 PidCodePage = 0x01;
constexpr quint32 PidCategory = 0x02;
constexpr quint32 PidManager = 0x0E;
constexpr quint32 PidCompany = 0x0F;
constexpr quint16 VtLpstr = 0x001E;
constexpr quint16 CodePageUnicode = 1200;

QByteArray u32(quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    return QByteArray(b, 4);
}
QByteArray u16(quint16 v)
{
    char b[2];
    qToLittleEndian<quint16>(v, b);
    return QByteArray(b, 2);
}
// Zeros up to a multiple of 4: a 9-byte buffer gets 3, an 8-byte one none.
void padTo4(QByteArray& d)
{
    d.append(QByteArray((4 - d.size() % 4) % 4, '\0'));
}

struct Property {
    quint32 id;
    // Includes any padding up to the next value, and is copied back unchanged.
    QByteArray value; // its type and value as written
};

struct Section {
    QByteArray fmtid;
    QList<Property> properties;

    const Property* find(quint32 id) const
    {
        for (const Property& p : properties)
            if (p.id == id)
                return &p;
        return nullptr;
    }
    // The section's code page; 1252 when it names none.
    quint16 codePage() const
    {
        const Property* p = find(PidCodePage);
        // The value follows 4 bytes of type and a zero half, as lpstr writes them, so it is read
        // at offset 4.
        return p && p->value.size() >= 6 ? u16At(p->value, 4) : quint16(1252);
    }
    void remove(quint32 id)
    {
        properties.removeIf([id](const Property& p) { return p.id == id; });
    }
    QByteArray bytes() const
    {
        QByteArray body;
        QByteArray table;
        // Values follow the 8-byte head and an 8-byte id and offset per property; offsets count
        // from the section's start, so with 2 properties the first value sits at 24.
        const quint32 head = 8 + 8 * quint32(properties.size());
        for (const Property& p : properties) {
            table += u32(p.id) + u32(head + quint32(body.size()));
            body += p.value;
            padTo4(body);
        }
        return u32(head + quint32(body.size())) + u32(quint32(properties.size())) + table + body;
    }
};

// The sections of a property set stream; false when it is damaged. Each
// property's bytes run from its offset to the next property's (or the
// section's end), so that values of any type are kept without being read.
bool readSections(const QByteArray& s, QList<Section>& sections, QString& why)
{
    if (s.size() < 28 || u16At(s, 0) != 0xFFFE) {
        why = QStringLiteral("the document summary is no property set");
        return false;
    }
    // Only one or two sections are read, each with a 20-byte entry of fmtid and offset after the
    // 28-byte header.
    const quint32 count = u32At(s, 24);
    if (count < 1 || count > 2 || s.size() < 28 + 20 * qsizetype(count)) {
        why = QStringLiteral("the document summary holds no sections this can read");
        return false;
    }
    for (quint32 i = 0; i < count; ++i) {
        Section section;
        section.fmtid = s.mid(28 + 20 * i, 16);
        const quint32 offset = u32At(s, 28 + 20 * i + 16);
        if (quint64(offset) + 8 > quint64(s.size())) {
            why = QStringLiteral("a section of the document summary lies outside it");
            return false;
        }
        const quint32 size = u32At(s, offset), properties = u32At(s, offset + 4);
        // The size must cover the head and property table: 3 properties need 8 + 24 = 32 bytes.
        if (size < 8 || quint64(offset) + size > quint64(s.size()) || quint64(properties) * 8 + 8 > size) {
            why = QStringLiteral("a section of the document summary is damaged");
            return false;
        }
        QList<std::pair<quint32, quint32>> places; // offset within the section, id
        for (quint32 p = 0; p < properties; ++p) {
            const quint32 id = u32At(s, offset + 8 + 8 * p), at = u32At(s, offset + 12 + 8 * p);
            // Offsets must point past the table and inside the section.
            if (at < 8 + 8 * properties || at >= size) {
                why = QStringLiteral("a property of the document summary lies outside its section");
                return false;
            }
            places.append({at, id});
        }
        QList<quint32> starts;
        for (const auto& place : std::as_const(places))
            starts << place.first;
        std::sort(starts.begin(), starts.end());
        for (const auto& [at, id] : std::as_const(places)) {
            const auto after = std::upper_bound(starts.cbegin(), starts.cend(), at);
            // A value ends at the next higher offset: offsets 32, 40 and 48 give 8, 8 and size -
            // 48 bytes; two sharing an offset both run to the next distinct one.
            const quint32 end = after == starts.cend() ? size : *after;
            section.properties << Property{id, s.mid(offset + at, end - at)};
        }
        sections << section;
    }
    return true;
}

// The value in the code page as a VT_LPSTR; nothing when the code page
// cannot spell it (or is one this does not write).
std::optional<QByteArray> lpstr(const QString& value, quint16 codePage)
{
    QByteArray chars;
    if (codePage == CodePageUnicode) {
        // Each UTF-16 unit becomes 2 bytes, then a 2-byte zero; the count written below is bytes,
        // terminator included.
        for (QChar c : value)
            chars += u16(c.unicode());
        chars += u16(0);
    } else if (codePage == 65001) {
        chars = value.toUtf8() + '\0';
    } else if (codePage == 1252 || codePage == 28591) {
        // Windows-1252: Latin-1 with printable characters in 0x80..0x9F.
        static const char16_t high[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                                          0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
        for (QChar c : value) {
            const char16_t u = c.unicode();
            // ASCII and 0xA0 to 0xFF are single bytes as they are; any other character must be in
            // the table, its position p giving byte 0x80 + p.
            if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
                chars += char(u);
                continue;
            }
            const char16_t* hit = std::find(std::begin(high), std::end(high), u);
            // A character the code page cannot spell makes the whole value unwritable.
            if (u == 0 || hit == std::end(high))
                return std::nullopt;
            chars += char(0x80 + (hit - std::begin(high)));
        }
        chars += '\0';
    } else {
        return std::nullopt;
    }
    // Type, two zero bytes, byte count, bytes, padding: "Ab" in 1252 is 4 + 4 + 3 bytes padded to
    // 12.
    QByteArray out = u16(VtLpstr) + u16(0) + u32(quint32(chars.size())) + chars;
    padTo4(out);
    return out;
}

// The user-defined section without the properties of those names: their
// values go, and so do their names in the dictionary.
bool dropUserDefined(Section& section, const QStringList& names, QString& why)
{
    const Property* dictionary = section.find(PidDictionary);
    if (!dictionary)
        return true;
    const QByteArray& d = dictionary->value;
    // Names are 2-byte characters only under code page 1200, otherwise 1 byte each.
    const bool wide = section.codePage() == CodePageUnicode;
    if (d.size() < 4) {
        why = QStringLiteral("the dictionary of the document summary is damaged");
        return false;
    }
    const quint32 count = u32At(d, 0);
    QByteArray kept;
    quint32 keptCount = 0;
    QList<quint32> dropped;
    qsizetype at = 4;
    for (quint32 i = 0; i < count; ++i) {
        if (at + 8 > d.size()) {
            why = QStringLiteral("the dictionary of the document summary is damaged");
            return false;
        }
        const quint32 id = u32At(d, at), length = u32At(d, at + 4);
        // length counts characters; in UTF-16 an entry is padded to 4 below, so a 3-character name
        // takes 6 bytes plus 2.
        qsizetype bytes = qsizetype(length) * (wide ? 2 : 1);
        if (length > 0x10000 || at + 8 + bytes > d.size()) {
            why = QStringLiteral("the dictionary of the document summary is damaged");
            return false;
        }
        const QByteArray raw = d.mid(at + 8, bytes);
        QString name;
        for (qsizetype c = 0; c + (wide ? 1 : 0) < raw.size(); c += wide ? 2 : 1)
            name += wide ? QChar(u16At(raw, c)) : QChar(uchar(raw.at(c)));
        // Trailing zeros go so names compare without their terminator, and without regard to case
        // below.
        while (name.endsWith(QChar(0)))
            name.chop(1);
        if (wide)
            bytes += (4 - bytes % 4) % 4;
        const QByteArray entry = d.mid(at, 8 + bytes);
        at += 8 + bytes;
        if (names.contains(name, Qt::CaseInsensitive)) {
            dropped << id;
            continue;
        }
        kept += entry;
        ++keptCount;
    }
    if (dropped.isEmpty())
        return true;
    for (Property& p : section.properties)
        if (p.id == PidDictionary) {
            // The dictionary is rebuilt from the kept entries' bytes as they were, with the new
            // count.
            p.value = u32(keptCount) + kept;
            padTo4(p.value);
        }
    // Ids 0 and 1 are the dictionary and code page, never removed even if a name maps to them.
    for (quint32 id : std::as_const(dropped))
        if (id > PidCodePage)
            section.remove(id);
    return true;
}

} // namespace

std::optional<QByteArray> WithBuiltInSummary(const QByteArray& stream, const DocumentSummary& summary, QString* error,
                                             int* moved)
{
    QString why;
    QList<Section> sections;
    // Only a stream whose first section is the built-in one is changed.
    if (!readSections(stream, sections, why) || sections.first().fmtid != BuiltInFmtid) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("the document summary has no built-in section") : why;
        return std::nullopt;
    }
    Section& builtIn = sections.first();
    const quint16 codePage = builtIn.codePage();
    const struct {
        quint32 id;
        const QString& value;
        const char* userDefinedName;
    } values[] = {{PidCategory, summary.category, "OOXMLCorePropertyCategory"},
                  {PidManager, summary.manager, "Manager"},
                  {PidCompany, summary.company, "Company"}};
    QStringList written;
    for (const auto& v : values) {
        if (v.value.isEmpty())
            continue;
        // A value the section's code page cannot spell is skipped, neither written nor counted.
        const std::optional<QByteArray> value = lpstr(v.value, codePage);
        if (!value)
            continue;
        // Any property of that id is replaced; the new one goes last.
        builtIn.remove(v.id);
        builtIn.properties << Property{v.id, *value};
        // Each written value's name in the user-defined section is marked for dropping.
        written << QString::fromLatin1(v.userDefinedName);
    }
    // The second section is changed only when it is the user-defined one and something was
    // written.
    if (sections.size() > 1 && sections.at(1).fmtid == UserDefinedFmtid && !written.isEmpty()
        && !dropUserDefined(sections[1], written, why)) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    if (moved)
        *moved = int(written.size());

    // The stream's header as it was, then the sections at their new places.
    QByteArray out = stream.left(24) + u32(quint32(sections.size()));
    QByteArray body;
    const quint32 head = 28 + 20 * quint32(sections.size());
    QByteArray table;
    for (const Section& section : std::as_const(sections)) {
        table += section.fmtid + u32(head + quint32(body.size()));
        body += section.bytes();
    }
    return out + table + body;
}

int WriteDocumentSummary(XlsFile& file, const DocumentSummary& summary, QString* error)
{
    QByteArray* stream = file.documentSummary();
    if (!stream) {
        if (error)
            *error = QStringLiteral("it has no document summary");
        return -1;
    }
    int moved = 0;
    std::optional<QByteArray> changed = WithBuiltInSummary(*stream, summary, error, &moved);
    if (!changed)
        return -1;
    // The stream is replaced only when a value moved; the return is how many moved, or -1 on
    // failure.
    if (moved > 0)
        *stream = std::move(*changed);
    return moved;
}
