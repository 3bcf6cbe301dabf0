#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A compound file (the container of a .xls) held in memory, read as an
// untrusted file: every sector index is checked against the file, every
// chain against loops and against the length it must hold, and a stream
// is never longer than the file. Only reading; streams are found by name
// among the root storage's children, or every entry of the directory is
// listed (for a writer that copies the container).
class CompoundFile {
public:
    // One entry of the directory as written: its 128 bytes (name, type,
    // colour, links, CLSID, state bits, times, start and size) and the
    // fields read from them. Free entries have type 0.
    struct DirectoryEntry {
        QString name;
        quint8 type = 0; // 0 free, 1 storage, 2 stream, 5 root
        quint32 left = 0, right = 0, child = 0;
        quint32 start = 0;
        quint64 size = 0;
        QByteArray raw;
    };

    // Reads the container's header, its allocation tables and its
    // directory; false with `error()` set when the data is no compound
    // file or is damaged.
    bool open(const QByteArray& data);
    QString error() const { return m_error; }

    // The whole content of the stream of that name (compared without
    // regard to case) in the root storage; nothing when there is none or
    // its chain is damaged (then `error()` says why).
    std::optional<QByteArray> stream(const QString& name);

    // Where the bytes of that stream lie in the file: the offset of each
    // of its sectors (of `unit` bytes, small or regular), in order; for
    // edits of a stream in place that keep its size. Nothing when there is
    // no such stream or its chain is damaged.
    struct Places {
        qsizetype unit = 0;
        QList<qsizetype> starts;
        // The file offset of a byte of the stream.
        qsizetype offset(qsizetype at) const { return starts.at(at / unit) + at % unit; }
    };
    std::optional<Places> places(const QString& name);

    // The directory index of the stream of that name in the root storage.
    std::optional<quint32> indexOf(const QString& name);
    // Every entry of the directory in its order; entry 0 is the root.
    const QList<DirectoryEntry>& entries() const { return m_entries; }
    // The entries reachable from the root through child, left and right
    // links, each once; nothing when the tree is damaged (a link outside
    // the directory, to a free entry, or in a loop).
    std::optional<QList<quint32>> reachableEntries();
    // The content of the stream at that index of the directory; nothing
    // when it is no stream or its chain is damaged.
    std::optional<QByteArray> streamAt(quint32 index);

private:
    using Entry = DirectoryEntry;
    bool fail(const QString& why);
    bool chain(quint32 start, const QList<quint32>& table, qsizetype limit, QList<quint32>& out);
    bool readChain(quint32 start, quint64 size, QByteArray& out);
    bool readMiniChain(quint32 start, quint64 size, QByteArray& out);
    const Entry* find(const QString& name);

    QByteArray m_data; // padded to whole sectors
    quint32 m_sectorSize = 512;
    quint32 m_miniSectorSize = 64;
    quint32 m_miniCutoff = 4096;
    quint32 m_sectors = 0; // whole sectors after the header
    QList<quint32> m_fat, m_miniFat;
    QList<Entry> m_entries;
    QByteArray m_miniStream;
    bool m_miniRead = false;
    QString m_error;
};
