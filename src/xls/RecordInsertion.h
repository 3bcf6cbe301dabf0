#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Records added to a workbook stream at places between its records, each
// in place of the records that were there or of none. A change of size
// moves every later record, so the stream positions that records hold are
// moved with them: each sheet's in the workbook's BOUNDSHEET records, the
// shared strings' index (EXTSST), the cell index (INDEX) of each sheet and
// the offsets within each block of rows (DBCELL).
struct RecordInsertion {
    qsizetype at = 0;  // in the stream as it was: the start of a record, or its end
    QByteArray records; // whole records, headers and all
    qsizetype replaced = 0; // bytes of whole records from `at` that the records take the place of
};

// The stream with the records inserted; nothing with `error` set when the
// stream cannot be read as records, a place is not between two of them,
// changes overlap, or a stream position points within replaced records
// (at their start, it points at what takes their place). The positions
// that replaced records hold go with them.
std::optional<QByteArray> WithRecordsInserted(const QByteArray& stream, QList<RecordInsertion> insertions,
                                              QString* error = nullptr);
