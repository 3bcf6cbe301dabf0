#pragma once

#include "xls/XlsConditionFunctions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class XlsFile;

// The structure of a written workbook stream, held to the format's
// documentation where readers that construct every record refuse what
// strays from it:
//   - the substreams: each begins with a BOF record of its size and ends
//     with an EOF, the globals first, every sheet's BOUNDSHEET pointing at
//     its substream's BOF;
//   - TABID: a sheet id (two bytes) for each sheet;
//   - a hyperlink's URL moniker followed by more of the link (its place
//     within the target): written with the moniker's tail, as Excel writes
//     it, since a reader takes a moniker without it to end the record;
//   - a data table's TABLE record of its layout's size;
//   - a formula cell that stands for an array formula, a shared formula or
//     a data table (tExp, tTbl) followed by the ARRAY, SHRFMLA or TABLE
//     record that holds it;
//   - every 3-D reference and call by name (tNameX) of a formula, a
//     cell's, a name's or a conditional format's, to an EXTERNSHEET entry
//     and a name the file lists;
//   - a sheet's drawing: one container, every record within the one
//     holding it, and a shape of its own geometry (vertices) written with
//     the shape type that says so, as Excel writes it.
// `mend` writes anew what the office is known to write otherwise (TABID
// of the wrong length, URL monikers without their tail, shapes of their
// own geometry without a type, conditional formats' calls of add-in
// functions past the lists); `faults` names what still strays, each in
// a few words with its place in the stream.
namespace XlsStructure {

struct Fault {
    qsizetype offset = 0; // of the record in the stream
    QString what;
};

// The faults of the stream; none for a sound one.
QList<Fault> faults(const QByteArray& stream);

// The stream with what can be mended mended; nothing with `error` set when
// the stream cannot be read as records. `mended` counts the records
// written anew. `conditionCalls` tells the functions each sheet's
// conditional formats call (see XlsConditionFunctions); the rules taken
// out where their calls cannot be mended are given in `dropped`.
std::optional<QByteArray> mended(const QByteArray& stream, QString* error = nullptr, int* mended = nullptr,
                                 const QList<QStringList>& conditionCalls = {},
                                 QList<XlsConditionFunctions::DroppedRules>* dropped = nullptr);

} // namespace XlsStructure
