/*
 * Writes a compound file anew from a read one. bytes() takes the entries reachable from the
 * source's root, reads each stream or takes its replacement, and splits non-empty streams by the
 * 4096-byte cutoff into regular and small. It then lays out sectors in a fixed order and sizes the
 * allocation table so it also covers itself and its index sectors. It fills both tables with
 * chains and writes header, tables, streams and directory into one zeroed buffer, which write()
 * hands to WholeFile::write.
 */
#include "xls/CompoundFileWriter.h"

#include "core/WholeFile.h"
#include "xls/CompoundFile.h"
#include "xls/LittleEndian.h"

namespace {

constexpr quint32 SectorSize = 512;
constexpr quint32 MiniSectorSize = 64;
constexpr quint32 MiniCutoff = 4096;
constexpr quint32 EntriesPerSector = SectorSize / 4;
constexpr quint32 HeaderFatSlots = 109;
constexpr quint32 DifatSlots = EntriesPerSector - 1; // the last one links to the next
constexpr quint32 DifatSector = 0xFFFFFFFC;
constexpr quint32 FatSector = 0xFFFFFFFD;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 Free = 0xFFFFFFFF;

quint64 sectorsFor(quint64 bytes, quint64 unit)
{
    return (bytes + unit - 1) / unit;
}

// Links `count` table entries from `first` into one chain.
void chainUp(QList<quint32>& table, quint32 first, quint32 count)
{
    // A count of 3 from 10 writes 10→11, 11→12, 12→EndOfChain; a count of 0 writes nothing.
    for (quint32 i = 0; i < count; ++i)
        table[qsizetype(first + i)] = i + 1 < count ? first + i + 1 : EndOfChain;
}

} // namespace

std::optional<QByteArray> CompoundFileWriter::bytes()
{
    const QList<CompoundFile::DirectoryEntry>& entries = m_source.entries();
    const std::optional<QList<quint32>> reachable = m_source.reachableEntries();
    if (entries.isEmpty() || !reachable) {
        m_error = m_source.error().isEmpty() ? QStringLiteral("its directory is damaged") : m_source.error();
        return std::nullopt;
    }

    // Each kept stream's content, then where it goes.
    struct Placed {
        quint32 index;
        QByteArray content;
        quint32 start = EndOfChain;
    };
    QList<Placed> regular, small;
    // Entries left false here are written free in the new directory.
    QList<bool> kept(entries.size(), false);
    for (quint32 index : *reachable) {
        kept[qsizetype(index)] = true;
        if (entries.at(index).type != 2)
            continue;
        // A replacement wins over the source's content; replacements for indices not reached are
        // never used.
        std::optional<QByteArray> content = m_replaced.contains(index) ? m_replaced.value(index) : m_source.streamAt(index);
        if (!content) {
            m_error = m_source.error().isEmpty() ? QStringLiteral("a stream cannot be read") : m_source.error();
            return std::nullopt;
        }
        if (quint64(content->size()) > 0xFFFFFFFFull) {
            m_error = QStringLiteral("a stream is too long for the container");
            return std::nullopt;
        }
        // Empty streams get no sectors; their entry is written with start EndOfChain and size 0.
        if (content->isEmpty())
            continue;
        (content->size() < qsizetype(MiniCutoff) ? small : regular) << Placed{index, *content};
    }
    QHash<quint32, const Placed*> placedOf;

    // Sectors in the order they are written.
    quint32 next = 0;
    for (Placed& p : regular) {
        p.start = next;
        next += quint32(sectorsFor(quint64(p.content.size()), SectorSize));
    }
    quint32 miniSectors = 0;
    for (Placed& p : small) {
        p.start = miniSectors;
        miniSectors += quint32(sectorsFor(quint64(p.content.size()), MiniSectorSize));
    }
    const quint32 miniStreamStart = next;
    // Small streams are packed from small sector 0 and the store takes whole regular sectors:
    // streams of 100, 64 and 1 bytes take 2 + 1 + 1 = 4 small sectors, 256 bytes, one regular
    // sector.
    const quint32 miniStreamSectors = quint32(sectorsFor(quint64(miniSectors) * MiniSectorSize, SectorSize));
    next += miniStreamSectors;
    const quint32 miniFatStart = next;
    const quint32 miniFatSectors = quint32(sectorsFor(quint64(miniSectors) * 4, SectorSize));
    next += miniFatSectors;
    const quint32 dirStart = next;
    // The directory is rounded up to sectors of four 128-byte slots: 6 entries give 8 slots in 2
    // sectors.
    const quint32 dirEntries = quint32(sectorsFor(quint64(entries.size()), 4) * 4);
    const quint32 dirSectors = dirEntries / 4;
    next += dirSectors;
    // The allocation table covers itself and its index sectors too.
    quint32 fatSectors = 1, difatSectors = 0;
    for (;;) {
        difatSectors = fatSectors > HeaderFatSlots ? quint32(sectorsFor(fatSectors - HeaderFatSlots, DifatSlots)) : 0;
        // With 300 other sectors, 2 table sectors give 256 entries for 302 sectors, too few, and 3
        // give 384 for 303; index sectors appear only past 109 table sectors.
        if (quint64(fatSectors) * EntriesPerSector >= quint64(next) + fatSectors + difatSectors)
            break;
        ++fatSectors;
    }
    const quint32 fatStart = next;
    const quint32 difatStart = fatStart + fatSectors;
    const quint32 total = difatStart + difatSectors;
    // Keeps the buffer's (total + 1) * 512 bytes within a signed 32-bit size.
    if (quint64(total) + 1 > quint64(0x7FFFFFFF) / SectorSize) {
        m_error = QStringLiteral("the container would be too large");
        return std::nullopt;
    }

    // Every entry starts Free, chains and markers are written over it, and entries past total stay
    // Free.
    QList<quint32> fat(qsizetype(fatSectors) * EntriesPerSector, Free);
    for (const Placed& p : std::as_const(regular))
        chainUp(fat, p.start, quint32(sectorsFor(quint64(p.content.size()), SectorSize)));
    chainUp(fat, miniStreamStart, miniStreamSectors);
    chainUp(fat, miniFatStart, miniFatSectors);
    chainUp(fat, dirStart, dirSectors);
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[qsizetype(fatStart + i)] = FatSector;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[qsizetype(difatStart + i)] = DifatSector;
    QList<quint32> miniFat(qsizetype(miniFatSectors) * EntriesPerSector, Free);
    for (const Placed& p : std::as_const(small))
        chainUp(miniFat, p.start, quint32(sectorsFor(quint64(p.content.size()), MiniSectorSize)));

    QByteArray out(qsizetype(total + 1) * SectorSize, '\0');
    auto sectorAt = [](quint32 sector) { return qsizetype(sector + 1) * SectorSize; };

    // The header.
    out.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    put16(out, 24, 0x003E);
    put16(out, 26, 3);
    put16(out, 28, 0xFFFE);
    // Sector shift 9 and small shift 6 are the 512 and 64 bytes that open() also accepts.
    put16(out, 30, 9);
    put16(out, 32, 6);
    put32(out, 40, 0); // no count of directory sectors in version 3
    put32(out, 44, fatSectors);
    put32(out, 48, dirStart);
    put32(out, 52, 0);
    put32(out, 56, MiniCutoff);
    // With no small streams the table's start is EndOfChain, as is the root's start below.
    put32(out, 60, miniFatSectors ? miniFatStart : EndOfChain);
    put32(out, 64, miniFatSectors);
    put32(out, 68, difatSectors ? difatStart : EndOfChain);
    put32(out, 72, difatSectors);
    for (quint32 i = 0; i < HeaderFatSlots; ++i)
        put32(out, 76 + 4 * i, i < fatSectors ? fatStart + i : Free);
    for (quint32 d = 0; d < difatSectors; ++d) {
        const qsizetype at = sectorAt(difatStart + d);
        for (quint32 i = 0; i < DifatSlots; ++i) {
            // Index sectors continue after the header's 109: index sector 1 starts with table
            // sector 109 + 127 = 236.
            const quint64 fatIndex = HeaderFatSlots + quint64(d) * DifatSlots + i;
            put32(out, at + 4 * i, fatIndex < fatSectors ? fatStart + quint32(fatIndex) : Free);
        }
        put32(out, at + 4 * DifatSlots, d + 1 < difatSectors ? difatStart + d + 1 : EndOfChain);
    }
    for (qsizetype i = 0; i < fat.size(); ++i)
        put32(out, sectorAt(fatStart) + 4 * i, fat.at(i));
    for (qsizetype i = 0; i < miniFat.size(); ++i)
        put32(out, sectorAt(miniFatStart) + 4 * i, miniFat.at(i));

    // The streams.
    for (const Placed& p : std::as_const(regular)) {
        out.replace(sectorAt(p.start), p.content.size(), p.content);
        placedOf.insert(p.index, &p);
    }
    for (const Placed& p : std::as_const(small)) {
        // Small sector n sits n * 64 bytes into the store, which is one run from miniStreamStart.
        out.replace(sectorAt(miniStreamStart) + qsizetype(p.start) * MiniSectorSize, p.content.size(), p.content);
        placedOf.insert(p.index, &p);
    }

    // The directory: each kept entry as it was, with its new start and size.
    const qsizetype dirAt = sectorAt(dirStart);
    for (quint32 i = 0; i < dirEntries; ++i) {
        const qsizetype at = dirAt + qsizetype(i) * 128;
        // A free slot gets only its three links set to Free; its zero type byte marks it free.
        if (i >= quint32(entries.size()) || !kept.at(qsizetype(i))) {
            put32(out, at + 68, Free);
            put32(out, at + 72, Free);
            put32(out, at + 76, Free);
            continue;
        }
        const CompoundFile::DirectoryEntry& e = entries.at(i);
        out.replace(at, 128, e.raw);
        // Storages keep start 0; a stream not placed, being empty, gets EndOfChain.
        quint32 start = e.type == 2 ? EndOfChain : 0;
        quint32 size = 0;
        if (i == 0) {
            // The root's start and size describe the small-stream store: 4 small sectors give 256.
            start = miniStreamSectors ? miniStreamStart : EndOfChain;
            size = miniSectors * MiniSectorSize;
        } else if (const Placed* p = placedOf.value(i)) {
            start = p->start;
            size = quint32(p->content.size());
        }
        put32(out, at + 116, start);
        put32(out, at + 120, size);
        put32(out, at + 124, 0);
    }
    return out;
}

bool CompoundFileWriter::write(const QString& path)
{
    const std::optional<QByteArray> data = bytes();
    if (!data)
        return false;
    return WholeFile::write(path, *data, &m_error);
}
