#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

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
//   - a sheet's drawing: one container, every record within the one
//     holding it, and a shape of its own geometry (vertices) written with
//     the shape type that says so, as Excel writes it.
// `mend` writes anew what the office is known to write otherwise (TABID
// of the wrong length, URL monikers without their tail, shapes of their
// own geometry without a type); `faults` names what still strays, each in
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
// written anew.
std::optional<QByteArray> mended(const QByteArray& stream, QString* error = nullptr, int* mended = nullptr);

} // namespace XlsStructure
