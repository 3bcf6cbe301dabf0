#pragma once

#include "xls/BiffRecords.h"
#include "xls/RecordInsertion.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Edits of the records of some sheets of a workbook stream, made in one
// walk: a sheet's substream is begun with `wants` (whether it is to be
// edited), each of its own records goes to `record` and its EOF to `end`;
// they add what they change to `edits`, which are made at the end (records
// that change size move the stream positions that records hold, see
// RecordInsertion). The patches of the sheets' records share it.
struct SheetRecordEdits {
    std::function<bool(int sheet)> wants;                         // 0-based, in the order of the substreams
    std::function<void(const BiffRecord& r, const QByteArray& data)> record; // the sheet's own, not BOF nor EOF
    std::function<void(qsizetype eof)> end;                       // the offset of the sheet's EOF
    QList<RecordInsertion> edits;

    // The stream with the edits made; nothing, with `error` set, when it
    // cannot be read as records or the edits cannot be made.
    std::optional<QByteArray> applyTo(const QByteArray& stream, QString* error);
};
