#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The ids of a written stream's notes (the GUID of each note's OBJ record,
// which the export draws at random) made from the note's sheet and object
// id instead, so that the same workbook gives the same file each time.
// Each stays unique within the file. Records keep their sizes.
class XlsNoteIds {
public:
    // The stream with its notes' ids made steady; nothing with `error()`
    // set when it cannot be read as records.
    std::optional<QByteArray> applyTo(const QByteArray& stream);
    QString error() const { return m_error; }

private:
    QString m_error;
};
