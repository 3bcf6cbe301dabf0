#pragma once

#include "xls/CompoundFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A written .xls file held in memory, read once: its compound file, its
// workbook stream and its document summary. The patches change the streams
// here, one after the other; the file is then written once, whole, and only
// when a stream changed.
class XlsFile {
public:
    // False with `error()` set when the file cannot be read or holds no
    // workbook stream.
    bool read(const QString& path);
    bool open(const QByteArray& bytes);

    QByteArray& workbook() { return m_workbook; }
    const QByteArray& workbook() const { return m_workbook; }
    // The document summary stream ("\005DocumentSummaryInformation");
    // null when the file has none.
    QByteArray* documentSummary() { return m_summary ? &*m_summary : nullptr; }

    bool changed() const;
    // The whole file with the streams as they are now; nothing with
    // `error()` set when the container cannot be written anew.
    std::optional<QByteArray> bytes();
    // Writes the file over `path`, whole, when a stream changed: a new file
    // beside it replaces it only when complete (not synced to the disk: the
    // caller syncs what it keeps). False with `error()` set to
    // the cause ("the disk is full") when it could not be written; `path`
    // is then as it was.
    bool write(const QString& path);
    QString error() const { return m_error; }
    // The file as it lies on disk: as read, or as last written.
    const QByteArray& onDisk() const { return m_onDisk; }

private:
    CompoundFile m_container;
    QByteArray m_onDisk;
    quint32 m_workbookIndex = 0;
    QByteArray m_workbook, m_workbookRead;
    std::optional<quint32> m_summaryIndex;
    std::optional<QByteArray> m_summary, m_summaryRead;
    QString m_error;
};

// Changes the workbook stream with `patch.applyTo(stream)`, an object that
// gives the new stream or nothing with its `error()` set; the stream stays
// as it was when it gives nothing, and `error` is set.
template <typename Patch>
bool PatchWorkbookStream(XlsFile& file, Patch& patch, QString* error)
{
    std::optional<QByteArray> changed = patch.applyTo(file.workbook());
    if (!changed) {
        if (error)
            *error = patch.error();
        return false;
    }
    file.workbook() = std::move(*changed);
    return true;
}
