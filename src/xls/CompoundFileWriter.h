#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

class CompoundFile;

// Writes a compound file anew from one that was read, with the content of
// some of its streams replaced (a replaced stream may grow or shrink, and
// move between the small-stream store and regular sectors). Every storage
// and stream reachable from the root is kept with its name, CLSID, state
// bits, times and its links in the directory's tree; free and unreachable
// entries are written free. The result is a version 3 file of 512-byte
// sectors: the regular streams, the small-stream store, its table, the
// directory, then the allocation table and, when the table needs more
// than the header's 109 sectors, the chain of its index sectors.
class CompoundFileWriter {
public:
    explicit CompoundFileWriter(CompoundFile& source) : m_source(source) {}

    // The stream at that directory index is written with this content.
    void replace(quint32 index, const QByteArray& content) { m_replaced.insert(index, content); }

    // The whole new file; nothing with `error()` set when the source's
    // directory or a stream of it cannot be read.
    std::optional<QByteArray> bytes();
    // Writes the new file over `path`: into a new file beside it first,
    // which replaces it only when complete (and is removed otherwise).
    bool write(const QString& path);

    QString error() const { return m_error; }

private:
    CompoundFile& m_source;
    QHash<quint32, QByteArray> m_replaced;
    QString m_error;
};
