#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Records added to a workbook stream at places between its records. Adding
// them moves every later record, so the stream positions that records hold
// are moved with them: each sheet's in the workbook's BOUNDSHEET records,
// the shared strings' index (EXTSST) and the cell index (INDEX) of each
// sheet.
struct RecordInsertion {
    qsizetype at = 0;  // in the stream as it was: the start of a record, or its end
    QByteArray records; // whole records, headers and all
};

// The stream with the records inserted; nothing with `error` set when the
// stream cannot be read as records, or a place is not between two of them.
std::optional<QByteArray> WithRecordsInserted(const QByteArray& stream, QList<RecordInsertion> insertions,
                                              QString* error = nullptr);
