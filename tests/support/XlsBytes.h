#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtEndian>

#include <cstring>

// Builds the bytes of small BIFF8 workbooks by hand: records, a workbook
// stream of sheets, and the compound file around it. Tests damage them on
// purpose, so nothing here checks what it is given.
namespace XlsBytes {

inline QByteArray u8(int v)
{
    return QByteArray(1, char(v & 0xFF));
}
inline QByteArray u16(int v)
{
    char b[2];
    qToLittleEndian<quint16>(quint16(v), b);
    return QByteArray(b, 2);
}
inline QByteArray u32(quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    return QByteArray(b, 4);
}
inline QByteArray f64(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    char b[8];
    qToLittleEndian<quint64>(bits, b);
    return QByteArray(b, 8);
}
inline QByteArray record(int type, const QByteArray& data)
{
    return u16(type) + u16(int(data.size())) + data;
}
// Characters one byte wide (Latin-1) or two (UTF-16).
inline QByteArray chars(const QString& text, bool wide)
{
    QByteArray out;
    for (QChar c : text)
        out += wide ? u16(c.unicode()) : u8(c.unicode());
    return out;
}
// An XLUnicodeString: 16-bit count, flags, characters.
inline QByteArray string16(const QString& text, bool wide = false)
{
    return u16(int(text.size())) + u8(wide ? 1 : 0) + chars(text, wide);
}
inline QByteArray bof(int kind)
{
    return record(0x0809, u16(0x0600) + u16(kind) + u32(0) + u32(0) + u32(0));
}
inline QByteArray eof()
{
    return record(0x000A, {});
}
inline QByteArray cellHead(int row, int column, int xf = 15)
{
    return u16(row) + u16(column) + u16(xf);
}
inline QByteArray number(int row, int column, double v, int xf = 15)
{
    return record(0x0203, cellHead(row, column, xf) + f64(v));
}
inline QByteArray rk(int row, int column, quint32 rk, int xf = 15)
{
    return record(0x027E, cellHead(row, column, xf) + u32(rk));
}
inline QByteArray labelSst(int row, int column, quint32 index, int xf = 15)
{
    return record(0x00FD, cellHead(row, column, xf) + u32(index));
}
inline QByteArray boolErr(int row, int column, int value, bool error)
{
    return record(0x0205, cellHead(row, column) + u8(value) + u8(error ? 1 : 0));
}
// A formula record whose result is a number, or of the 0xFFFF forms
// (kind 0 text, 1 boolean, 2 error, 3 empty text) with a value byte.
inline QByteArray formulaNumber(int row, int column, double v)
{
    return record(0x0006, cellHead(row, column) + f64(v) + u16(0) + u32(0) + u16(3) + QByteArray("\x1E\x01\x00", 3));
}
inline QByteArray formulaSpecial(int row, int column, int kind, int value)
{
    const QByteArray result = u8(kind) + u8(0) + u8(value) + u8(0) + u16(0) + u16(0xFFFF);
    return record(0x0006, cellHead(row, column) + result + u16(0) + u32(0) + u16(3) + QByteArray("\x1E\x01\x00", 3));
}

// A sheet's window records: WINDOW2 (18 bytes, as for a worksheet), SCL
// (a zoom as a fraction) and PANE.
inline QByteArray window2(int flags, int topRow = 0, int leftColumn = 0, int pageBreakZoom = 0, int normalZoom = 0)
{
    return record(0x023E, u16(flags) + u16(topRow) + u16(leftColumn) + u16(64) + u16(0) + u16(pageBreakZoom)
                              + u16(normalZoom) + u32(0));
}
inline QByteArray scl(int numerator, int denominator)
{
    return record(0x00A0, u16(numerator) + u16(denominator));
}
inline QByteArray pane(int x, int y, int topRow, int leftColumn, int activePane = 3)
{
    return record(0x0041, u16(x) + u16(y) + u16(topRow) + u16(leftColumn) + u8(activePane) + u8(0));
}

struct Sheet {
    QString name;
    QByteArray records; // between its BOF and EOF
    int state = 0;      // 0 visible, 1 hidden, 2 very hidden
    int type = 0;       // 0 worksheet, 2 chart
};

// A workbook stream: the globals (their own records, then one BOUNDSHEET
// per sheet) and each sheet's records.
inline QByteArray workbook(const QByteArray& globals, const QList<Sheet>& sheets)
{
    auto boundSheet = [](quint32 offset, const Sheet& s) {
        return record(0x0085, u32(offset) + u8(s.state) + u8(s.type) + u8(int(s.name.size())) + u8(0)
                                  + chars(s.name, false));
    };
    qsizetype globalsSize = bof(5).size() + globals.size() + eof().size();
    for (const Sheet& s : sheets)
        globalsSize += boundSheet(0, s).size();
    QByteArray head = bof(5) + globals;
    QByteArray body;
    for (const Sheet& s : sheets) {
        head += boundSheet(quint32(globalsSize + body.size()), s);
        body += bof(s.type == 2 ? 0x20 : 0x10) + s.records + eof();
    }
    return head + eof() + body;
}

// A compound file holding one stream (padded past the small-stream size,
// so it lives in regular 512-byte sectors): the allocation table first,
// then the directory, then the stream.
inline QByteArray compoundFile(QByteArray stream, const QString& name = QStringLiteral("Workbook"))
{
    const quint32 streamSize = quint32(qMax<qsizetype>(stream.size(), 4096));
    stream.append(QByteArray(qsizetype(streamSize) - stream.size(), '\0'));
    const int streamSectors = int((streamSize + 511) / 512);
    stream.append(QByteArray(streamSectors * 512 - stream.size(), '\0'));
    int fatSectors = 1;
    while (fatSectors * 128 < fatSectors + 1 + streamSectors)
        ++fatSectors;
    const quint32 dirSector = quint32(fatSectors), first = quint32(fatSectors + 1);
    QByteArray header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header += QByteArray(16, '\0') + u16(0x3E) + u16(3) + u16(0xFFFE) + u16(9) + u16(6) + QByteArray(6, '\0')
        + u32(0) + u32(quint32(fatSectors)) + u32(dirSector) + u32(0) + u32(4096) + u32(0xFFFFFFFE) + u32(0)
        + u32(0xFFFFFFFE) + u32(0);
    for (int i = 0; i < 109; ++i)
        header += u32(i < fatSectors ? quint32(i) : 0xFFFFFFFF);
    QByteArray fat;
    for (int i = 0; i < fatSectors; ++i)
        fat += u32(0xFFFFFFFD);
    fat += u32(0xFFFFFFFE); // the directory
    for (int i = 0; i < streamSectors; ++i)
        fat += u32(i + 1 < streamSectors ? first + quint32(i) + 1 : 0xFFFFFFFE);
    fat.append(QByteArray(fatSectors * 512 - fat.size(), '\xFF'));
    auto entry = [](const QString& n, int type, quint32 child, quint32 start, quint32 size) {
        QByteArray e = chars(n, true);
        e.append(QByteArray(64 - e.size(), '\0'));
        e += u16(n.isEmpty() ? 0 : int(n.size() + 1) * 2) + u8(type) + u8(1) + u32(0xFFFFFFFF) + u32(0xFFFFFFFF)
            + u32(child) + QByteArray(16 + 4 + 16, '\0') + u32(start) + u32(size) + u32(0);
        return e;
    };
    QByteArray dir = entry(QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0) + entry(name, 2, 0xFFFFFFFF, first, streamSize)
        + entry(QString(), 0, 0xFFFFFFFF, 0, 0) + entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    return header + fat + dir + stream;
}

// A compound file whose one stream (shorter than 4,096 bytes) lives in
// 64-byte small sectors inside the root's own stream: allocation table,
// directory, small-sector table, then the root's stream.
inline QByteArray smallStreamFile(const QByteArray& stream)
{
    const int mini = int((stream.size() + 63) / 64);
    QByteArray container = stream;
    container.append(QByteArray(mini * 64 - stream.size(), '\0'));
    const int rootSectors = (int(container.size()) + 511) / 512;
    container.append(QByteArray(rootSectors * 512 - container.size(), '\0'));
    QByteArray header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header += QByteArray(16, '\0') + u16(0x3E) + u16(3) + u16(0xFFFE) + u16(9) + u16(6) + QByteArray(6, '\0')
        + u32(0) + u32(1) + u32(1) + u32(0) + u32(4096) + u32(2) + u32(1) + u32(0xFFFFFFFE) + u32(0);
    header += u32(0);
    for (int i = 1; i < 109; ++i)
        header += u32(0xFFFFFFFF);
    QByteArray fat = u32(0xFFFFFFFD) + u32(0xFFFFFFFE) + u32(0xFFFFFFFE);
    for (int i = 0; i < rootSectors; ++i)
        fat += u32(i + 1 < rootSectors ? quint32(3 + i + 1) : 0xFFFFFFFE);
    fat.append(QByteArray(512 - fat.size(), '\xFF'));
    QByteArray miniFat;
    for (int i = 0; i < mini; ++i)
        miniFat += u32(i + 1 < mini ? quint32(i + 1) : 0xFFFFFFFE);
    miniFat.append(QByteArray(512 - miniFat.size(), '\xFF'));
    auto entry = [](const QString& n, int type, quint32 child, quint32 start, quint32 size) {
        QByteArray e = chars(n, true);
        e.append(QByteArray(64 - e.size(), '\0'));
        e += u16(n.isEmpty() ? 0 : int(n.size() + 1) * 2) + u8(type) + u8(1) + u32(0xFFFFFFFF) + u32(0xFFFFFFFF)
            + u32(child) + QByteArray(16 + 4 + 16, '\0') + u32(start) + u32(size) + u32(0);
        return e;
    };
    const QByteArray dir = entry(QStringLiteral("Root Entry"), 5, 1, 3, quint32(mini * 64))
        + entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, quint32(stream.size()))
        + entry(QString(), 0, 0xFFFFFFFF, 0, 0) + entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    return header + fat + dir + miniFat + container;
}

// One stream of a hand-made container with several: in the root storage,
// or in a storage of that name below it.
struct Part {
    QString name;
    QByteArray content;
    QString storage = {};
};

// A compound file of several streams, some perhaps in storages below the
// root: the directory first, then the regular streams, the small-stream
// store and its table, and the allocation table last. Siblings are linked
// as a chain of right links; the allocation table fits in the header.
inline QByteArray container(const QList<Part>& parts)
{
    constexpr quint32 end = 0xFFFFFFFE, none = 0xFFFFFFFF;
    struct Entry {
        QString name;
        int type;
        quint32 right = none, child = none, start = end, size = 0;
        QByteArray content = {};
    };
    QList<Entry> entries{{QStringLiteral("Root Entry"), 5}};
    QList<qsizetype> rootLevel;
    QHash<QString, QList<qsizetype>> inStorage;
    for (const Part& p : parts) {
        if (!p.storage.isEmpty() && !inStorage.contains(p.storage)) {
            inStorage[p.storage];
            rootLevel << entries.size();
            entries << Entry{p.storage, 1};
        }
        (p.storage.isEmpty() ? rootLevel : inStorage[p.storage]) << entries.size();
        entries << Entry{p.name, 2, none, none, end, quint32(p.content.size()), p.content};
    }
    auto link = [&](const QList<qsizetype>& siblings) {
        for (qsizetype i = 0; i + 1 < siblings.size(); ++i)
            entries[siblings.at(i)].right = quint32(siblings.at(i + 1));
        return siblings.isEmpty() ? none : quint32(siblings.first());
    };
    entries[0].child = link(rootLevel);
    for (Entry& e : entries)
        if (e.type == 1)
            e.child = link(inStorage.value(e.name));
    const int dirSectors = int((entries.size() + 3) / 4);
    QByteArray regular, mini;
    QList<quint32> fat(dirSectors, 0), miniFat;
    for (int i = 0; i < dirSectors; ++i)
        fat[i] = i + 1 < dirSectors ? quint32(i + 1) : end;
    for (Entry& e : entries) {
        if (e.type != 2 || e.content.isEmpty())
            continue;
        if (e.content.size() >= 4096) {
            e.start = quint32(fat.size());
            const int n = int((e.content.size() + 511) / 512);
            for (int i = 0; i < n; ++i)
                fat << (i + 1 < n ? quint32(fat.size() + 1) : end);
            regular += e.content + QByteArray(n * 512 - e.content.size(), '\0');
        } else {
            e.start = quint32(miniFat.size());
            const int n = int((e.content.size() + 63) / 64);
            for (int i = 0; i < n; ++i)
                miniFat << (i + 1 < n ? quint32(miniFat.size() + 1) : end);
            mini += e.content + QByteArray(n * 64 - e.content.size(), '\0');
        }
    }
    const int miniSectors = int((mini.size() + 511) / 512);
    if (miniSectors) {
        entries[0].start = quint32(fat.size());
        entries[0].size = quint32(mini.size());
        for (int i = 0; i < miniSectors; ++i)
            fat << (i + 1 < miniSectors ? quint32(fat.size() + 1) : end);
        mini.append(QByteArray(miniSectors * 512 - mini.size(), '\0'));
    }
    const int miniFatSectors = int((miniFat.size() * 4 + 511) / 512);
    const quint32 miniFatStart = quint32(fat.size());
    for (int i = 0; i < miniFatSectors; ++i)
        fat << (i + 1 < miniFatSectors ? quint32(fat.size() + 1) : end);
    int fatSectors = 1;
    while (fatSectors * 128 < fat.size() + fatSectors)
        ++fatSectors;
    const quint32 fatStart = quint32(fat.size());
    for (int i = 0; i < fatSectors; ++i)
        fat << 0xFFFFFFFD;
    QByteArray header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header += QByteArray(16, '\0') + u16(0x3E) + u16(3) + u16(0xFFFE) + u16(9) + u16(6) + QByteArray(6, '\0')
        + u32(0) + u32(quint32(fatSectors)) + u32(0) + u32(0) + u32(4096)
        + u32(miniFatSectors ? miniFatStart : end) + u32(quint32(miniFatSectors)) + u32(end) + u32(0);
    for (int i = 0; i < 109; ++i)
        header += u32(i < fatSectors ? fatStart + quint32(i) : none);
    QByteArray dir;
    for (const Entry& e : entries) {
        QByteArray d = chars(e.name, true);
        d.append(QByteArray(64 - d.size(), '\0'));
        // A CLSID of its own on each storage, so that a copy can be seen to keep it.
        const QByteArray clsid = e.type == 1 ? QByteArray(16, char(0x40 + e.name.size())) : QByteArray(16, '\0');
        d += u16(int(e.name.size() + 1) * 2) + u8(e.type) + u8(1) + u32(none) + u32(e.right) + u32(e.child) + clsid
            + u32(0) + QByteArray(16, '\0') + u32(e.start) + u32(e.size) + u32(0);
        dir += d;
    }
    while (dir.size() % 512)
        dir += QByteArray(64, '\0') + u16(0) + u8(0) + u8(0) + u32(none) + u32(none) + u32(none) + QByteArray(48, '\0');
    QByteArray miniFatBytes;
    for (quint32 v : std::as_const(miniFat))
        miniFatBytes += u32(v);
    miniFatBytes.append(QByteArray(miniFatSectors * 512 - miniFatBytes.size(), '\xFF'));
    QByteArray fatBytes;
    for (quint32 v : std::as_const(fat))
        fatBytes += u32(v);
    fatBytes.append(QByteArray(fatSectors * 512 - fatBytes.size(), '\xFF'));
    return header + dir + regular + mini + miniFatBytes + fatBytes;
}

} // namespace XlsBytes
