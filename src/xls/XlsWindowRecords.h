#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

class XlsFile;

// Panes and zooms added to the sheets of a written .xls file. The office's
// export writes a sheet's window only from a visible view of the document,
// which a headless office has not; the window record itself is set in
// place (XlsSheetPatch), but frozen or split panes and a zoom need records
// of their own (PANE, SCL) after it. Adding them moves every later record,
// so the stream positions that records hold are moved with them: each
// sheet's in the workbook's BOUNDSHEET records, and the cell index (INDEX)
// of each later sheet. The container is then written anew.
struct XlsWindowRecords {
    enum class Pane { None, Frozen, Split };
    Pane pane = Pane::None;
    int x = 0, y = 0;          // frozen: columns and rows; split: twips
    int topRow = 0, leftColumn = 0; // the first row and column of the panes below and right
    int zoom = 100;            // percent, of the view shown
};

// The workbook stream with the records added to the sheets (0-based, in
// the workbook's order) that lack them; nothing with `error` set when the
// stream cannot be read as such. A sheet that has a PANE or SCL record of
// its own keeps it.
std::optional<QByteArray> WithWindowRecords(const QByteArray& stream, const QMap<int, XlsWindowRecords>& sheets,
                                            QString* error = nullptr);
// The same in a file held in memory. False with `error` set, and its
// stream as it was, when nothing was changed.
bool WriteWindowRecords(XlsFile& file, const QMap<int, XlsWindowRecords>& sheets, QString* error = nullptr);
