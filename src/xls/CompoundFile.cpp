/*
 * Reads a compound file held in memory. open() checks the header, pads the data to whole sectors,
 * gathers the allocation table from the indices in the header and the DIFAT chain, reads every
 * 128-byte directory entry and loads the small-stream table. chain() walks any table from a start
 * index and refuses indices past a limit and repeats. readChain and readMiniChain copy a stream's
 * sectors up to its size; the small-stream store they read from is loaded from the root's chain on
 * first use and kept. find() and reachableEntries() walk the directory tree from the root's child
 * link, and each failure leaves its reason in m_error through fail().
 */
#include "xls/CompoundFile.h"

#include "xls/LittleEndian.h"

#include <vector>

namespace {

constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 MaxRegularSector = 0xFFFFFFFA;

} // namespace

bool CompoundFile::fail(const QString& why)
{
    m_error = why;
    return false;
}

bool CompoundFile::open(const QByteArray& data)
{
    static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (data.size() < 512 || !data.startsWith(QByteArray::fromRawData(signature, 8)))
        return fail(QStringLiteral("it is no compound file"));
    // The header gives sizes as powers of two: shift 9 is 512-byte sectors and 12 is 4096; small
    // sectors must be 64 bytes.
    const quint16 shift = u16At(data, 30), miniShift = u16At(data, 32);
    if ((shift != 9 && shift != 12) || miniShift != 6)
        return fail(QStringLiteral("its sector size is not one of a compound file"));
    m_sectorSize = 1u << shift;
    m_miniSectorSize = 1u << miniShift;
    m_miniCutoff = u32At(data, 56);
    if (m_miniCutoff != 4096)
        return fail(QStringLiteral("its small-stream size is not one of a compound file"));
    // With 4096-byte sectors the header fills a whole sector, so a file of 512 to 4095 bytes fails
    // here.
    if (data.size() < qsizetype(m_sectorSize))
        return fail(QStringLiteral("it ends within its header"));
    // A last sector cut short is read as if filled with zeros.
    m_data = data;
    const qsizetype body = data.size() - m_sectorSize;
    // Sectors after the header, rounded up: a 512-byte-sector file of 1512 bytes has (1000 + 511)
    // / 512 = 2, and the resize pads it to 3 * 512 = 1536 bytes so the last sector reads whole.
    m_sectors = quint32((body + m_sectorSize - 1) / m_sectorSize);
    m_data.resize(qsizetype(m_sectorSize) * (qsizetype(m_sectors) + 1), '\0');

    // The allocation table's sectors: 109 in the header, the rest in a
    // chain of DIFAT sectors, each ending with the next one's index.
    const quint32 fatSectors = u32At(data, 44);
    if (fatSectors > m_sectors)
        return fail(QStringLiteral("its allocation table is longer than the file"));
    QList<quint32> fatIndices;
    for (int i = 0; i < 109 && quint32(fatIndices.size()) < fatSectors; ++i)
        fatIndices << u32At(data, 76 + 4 * i);
    quint32 difat = u32At(data, 68);
    const quint32 difatCount = u32At(data, 72);
    // A DIFAT sector holds sectorSize/4 indices, the last linking to the next: 127 usable with
    // 512-byte sectors.
    const quint32 perDifat = m_sectorSize / 4 - 1;
    for (quint32 seen = 0; quint32(fatIndices.size()) < fatSectors; ++seen) {
        // Checked before each read: the declared DIFAT count, more steps than sectors (which ends
        // any loop) and an index outside the file.
        if (seen >= difatCount || seen > m_sectors || difat >= m_sectors)
            return fail(QStringLiteral("its allocation table's index is damaged"));
        // Sector n starts at (n + 1) * sectorSize, the first block being the header.
        const qsizetype at = qsizetype(difat + 1) * m_sectorSize;
        for (quint32 i = 0; i < perDifat && quint32(fatIndices.size()) < fatSectors; ++i)
            fatIndices << u32At(m_data, at + 4 * i);
        difat = u32At(m_data, at + 4 * perDifat);
    }
    m_fat.clear();
    m_fat.reserve(qsizetype(fatSectors) * (m_sectorSize / 4));
    for (quint32 sector : std::as_const(fatIndices)) {
        if (sector >= m_sectors)
            return fail(QStringLiteral("its allocation table lies outside the file"));
        const qsizetype at = qsizetype(sector + 1) * m_sectorSize;
        for (quint32 i = 0; i < m_sectorSize / 4; ++i)
            m_fat << u32At(m_data, at + 4 * i);
    }

    // The directory: 128-byte entries in a chain of sectors.
    QList<quint32> dirSectors;
    // chain() leaves its own reason in m_error; an empty chain, as from a start of EndOfChain,
    // counts as a missing directory.
    if (!chain(u32At(data, 48), m_fat, m_sectors, dirSectors) || dirSectors.isEmpty())
        return fail(m_error.isEmpty() ? QStringLiteral("its directory is missing") : m_error);
    m_entries.clear();
    for (quint32 sector : std::as_const(dirSectors)) {
        const qsizetype base = qsizetype(sector + 1) * m_sectorSize;
        for (quint32 off = 0; off + 128 <= m_sectorSize; off += 128) {
            const qsizetype at = base + off;
            Entry e;
            const quint16 nameBytes = u16At(m_data, at + 64);
            // The length at offset 64 counts bytes with the terminating zero: 12 gives 12/2 - 1 =
            // 5 characters; lengths under 2 or over 64 give an empty name.
            const int chars = nameBytes >= 2 && nameBytes <= 64 ? nameBytes / 2 - 1 : 0;
            std::vector<char16_t> name(static_cast<size_t>(chars));
            for (int i = 0; i < chars; ++i)
                name[size_t(i)] = char16_t(u16At(m_data, at + 2 * i));
            e.name = QString(reinterpret_cast<const QChar*>(name.data()), chars);
            e.type = quint8(m_data.at(at + 66));
            e.left = u32At(m_data, at + 68);
            e.right = u32At(m_data, at + 72);
            e.child = u32At(m_data, at + 76);
            e.start = u32At(m_data, at + 116);
            e.size = u32At(m_data, at + 120);
            if (shift == 12)
                e.size |= quint64(u32At(m_data, at + 124)) << 32;
            // All 128 bytes are kept so CompoundFileWriter can copy the entry and change only its
            // start and size.
            e.raw = m_data.mid(at, 128);
            m_entries << e;
        }
    }
    // Each directory sector holds at least four entries, so first() exists; find, reachableEntries
    // and readMiniChain all take entry 0 as the root.
    if (m_entries.first().type != 5)
        return fail(QStringLiteral("its directory has no root"));

    // The small streams' table; the small streams themselves are read when
    // one is asked for.
    const quint32 miniFatStart = u32At(data, 60);
    m_miniFat.clear();
    // Without a table, m_miniFat stays empty and chain() refuses any small stream whose start is
    // not EndOfChain.
    if (miniFatStart != EndOfChain && miniFatStart != FreeSector) {
        QList<quint32> sectors;
        if (!chain(miniFatStart, m_fat, m_sectors, sectors))
            return false;
        for (quint32 sector : std::as_const(sectors)) {
            const qsizetype at = qsizetype(sector + 1) * m_sectorSize;
            for (quint32 i = 0; i < m_sectorSize / 4; ++i)
                m_miniFat << u32At(m_data, at + 4 * i);
        }
    }
    m_miniRead = false;
    m_miniStream.clear();
    return true;
}

// Follows a chain through the table: each index within the table and
// below `limit`, no sector twice.
bool CompoundFile::chain(quint32 start, const QList<quint32>& table, qsizetype limit, QList<quint32>& out)
{
    out.clear();
    // Bounding by both the caller's limit and the table's length keeps table.at(sector) and
    // seen[sector] in range.
    std::vector<bool> seen(size_t(qMin(limit, table.size())), false);
    quint32 sector = start;
    while (sector != EndOfChain) {
        if (sector > MaxRegularSector || qsizetype(sector) >= qMin(limit, table.size()))
            return fail(QStringLiteral("a chain of its sectors points outside the file"));
        if (seen[sector])
            return fail(QStringLiteral("a chain of its sectors runs in a loop"));
        seen[sector] = true;
        out << sector;
        sector = table.at(sector);
    }
    return true;
}

bool CompoundFile::readChain(quint32 start, quint64 size, QByteArray& out)
{
    QList<quint32> sectors;
    if (!chain(start, m_fat, m_sectors, sectors))
        return false;
    // Extra sectors are allowed and skipped, too few are damage: a 1000-byte stream needs 2
    // sectors of 512.
    if (quint64(sectors.size()) * m_sectorSize < size)
        return fail(QStringLiteral("a stream is longer than its sectors"));
    out.clear();
    out.reserve(qsizetype(size));
    for (quint32 sector : std::as_const(sectors)) {
        if (quint64(out.size()) >= size)
            break;
        const qsizetype take = qsizetype(qMin<quint64>(m_sectorSize, size - quint64(out.size())));
        // Each step takes a sector or the remainder, 512 then 488 for 1000 bytes; indices are
        // below m_sectors and m_data is padded, so reads stay inside it.
        out.append(m_data.constData() + qsizetype(sector + 1) * m_sectorSize, take);
    }
    return true;
}

bool CompoundFile::readMiniChain(quint32 start, quint64 size, QByteArray& out)
{
    if (!m_miniRead) {
        const Entry& root = m_entries.first();
        // The store is a regular stream from the root's start with the root's size, read once per
        // open; a size beyond the file fails before readChain reserves it.
        if (root.size > quint64(m_data.size()) || !readChain(root.start, root.size, m_miniStream))
            return fail(m_error.isEmpty() ? QStringLiteral("its store of small streams is damaged") : m_error);
        m_miniRead = true;
    }
    QList<quint32> sectors;
    // Small sectors count from the store's start, so the limit is its number of whole 64-byte
    // blocks: a 1000-byte store allows indices 0 to 14.
    if (!chain(start, m_miniFat, m_miniStream.size() / m_miniSectorSize, sectors))
        return false;
    if (quint64(sectors.size()) * m_miniSectorSize < size)
        return fail(QStringLiteral("a stream is longer than its sectors"));
    out.clear();
    for (quint32 sector : std::as_const(sectors)) {
        if (quint64(out.size()) >= size)
            break;
        const qsizetype take = qsizetype(qMin<quint64>(m_miniSectorSize, size - quint64(out.size())));
        out.append(m_miniStream.constData() + qsizetype(sector) * m_miniSectorSize, take);
    }
    return true;
}

const CompoundFile::Entry* CompoundFile::find(const QString& name)
{
    if (m_entries.isEmpty())
        return nullptr;
    // The root's children form a tree by left and right siblings.
    std::vector<bool> seen(size_t(m_entries.size()), false);
    // Left and right links are followed but child links are not, so only the root's direct
    // children are searched.
    QList<quint32> todo{m_entries.first().child};
    while (!todo.isEmpty()) {
        const quint32 index = todo.takeLast();
        if (index == FreeSector)
            continue;
        // A link outside the directory or visited twice sets m_error and gives nothing, as no
        // match does.
        if (index >= quint32(m_entries.size()) || seen[index]) {
            fail(QStringLiteral("its directory is damaged"));
            return nullptr;
        }
        seen[index] = true;
        const Entry& e = m_entries.at(index);
        if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0) {
            if (e.size > quint64(m_data.size())) {
                fail(QStringLiteral("a stream is longer than the file"));
                return nullptr;
            }
            return &e;
        }
        todo << e.left << e.right;
    }
    return nullptr;
}

std::optional<QByteArray> CompoundFile::stream(const QString& name)
{
    const Entry* e = find(name);
    if (!e)
        return std::nullopt;
    QByteArray content;
    // Streams under 4096 bytes live in the small-stream store; one of exactly 4096 bytes is in
    // regular sectors.
    const bool ok = e->size < m_miniCutoff ? readMiniChain(e->start, e->size, content)
                                           : readChain(e->start, e->size, content);
    if (!ok)
        return std::nullopt;
    return content;
}

std::optional<CompoundFile::Places> CompoundFile::places(const QString& name)
{
    const Entry* e = find(name);
    if (!e)
        return std::nullopt;
    Places out;
    QList<quint32> sectors;
    if (e->size >= m_miniCutoff) {
        if (!chain(e->start, m_fat, m_sectors, sectors) || quint64(sectors.size()) * m_sectorSize < e->size)
            return std::nullopt;
        out.unit = m_sectorSize;
        for (quint32 sector : std::as_const(sectors))
            out.starts << qsizetype(sector + 1) * m_sectorSize;
        return out;
    }
    // A small stream lies in the root's chain of regular sectors.
    const Entry& root = m_entries.first();
    QList<quint32> rootSectors;
    if (!chain(root.start, m_fat, m_sectors, rootSectors)
        || !chain(e->start, m_miniFat, qsizetype(root.size / m_miniSectorSize), sectors)
        || quint64(sectors.size()) * m_miniSectorSize < e->size)
        return std::nullopt;
    out.unit = m_miniSectorSize;
    for (quint32 mini : std::as_const(sectors)) {
        const quint64 at = quint64(mini) * m_miniSectorSize;
        // Each small sector maps through the root's chain: with 512-byte sectors, small sector 9
        // is byte 576 of the store, in its regular sector 576 / 512 = 1 at offset 64, so its file
        // offset is (rootSectors[1] + 1) * 512 + 64.
        if (at / m_sectorSize >= quint64(rootSectors.size()))
            return std::nullopt;
        out.starts << qsizetype(rootSectors.at(qsizetype(at / m_sectorSize)) + 1) * m_sectorSize
                + qsizetype(at % m_sectorSize);
    }
    return out;
}

std::optional<QList<quint32>> CompoundFile::reachableEntries()
{
    if (m_entries.isEmpty())
        return std::nullopt;
    std::vector<bool> seen(size_t(m_entries.size()), false);
    // The root is listed first and marked seen, so a link back to it counts as damage.
    QList<quint32> out{0};
    seen[0] = true;
    QList<quint32> todo{m_entries.first().child};
    while (!todo.isEmpty()) {
        const quint32 index = todo.takeLast();
        if (index == FreeSector)
            continue;
        // A link outside the directory, to a free entry, to a second root or to an entry seen
        // before fails the whole walk.
        if (index >= quint32(m_entries.size()) || seen[index] || m_entries.at(index).type == 0
            || m_entries.at(index).type == 5) {
            fail(QStringLiteral("its directory is damaged"));
            return std::nullopt;
        }
        seen[index] = true;
        out << index;
        const Entry& e = m_entries.at(index);
        todo << e.left << e.right;
        if (e.type == 1)
            todo << e.child;
    }
    return out;
}

std::optional<QByteArray> CompoundFile::streamAt(quint32 index)
{
    if (index >= quint32(m_entries.size()) || m_entries.at(index).type != 2)
        return std::nullopt;
    const Entry& e = m_entries.at(index);
    if (e.size > quint64(m_data.size())) {
        fail(QStringLiteral("a stream is longer than the file"));
        return std::nullopt;
    }
    QByteArray content;
    // An empty stream is returned without its chain being followed, so its start is not checked.
    if (e.size == 0)
        return content;
    const bool ok = e.size < m_miniCutoff ? readMiniChain(e.start, e.size, content) : readChain(e.start, e.size, content);
    if (!ok)
        return std::nullopt;
    return content;
}

std::optional<quint32> CompoundFile::indexOf(const QString& name)
{
    const Entry* e = find(name);
    if (!e)
        return std::nullopt;
    return quint32(e - m_entries.constData());
}
