#pragma once

#include <QMap>
#include <QString>

class XlsFile;

// Edits of the workbook globals of a written .xls file, made in place: the
// values of records whose size stays what it was, for what the office's
// export cannot write itself: a sheet's "very hidden" state, and an Excel
// 4.0 macro sheet's kind (its BOUNDSHEET's and its substream's BOF), which
// the export writes as a worksheet. Nothing else of the file changes.
// The file is read as untrusted: an edit that cannot be made (no such
// record, a damaged file) fails the whole patch, which then writes nothing.
class XlsGlobalsPatch {
public:
    enum SheetState : quint8 { Visible = 0, Hidden = 1, VeryHidden = 2 };

    // The state of the sheet of that index (BOUNDSHEET).
    void setSheetState(int sheet, SheetState state) { m_states.insert(sheet, state); }
    // The sheet of that index is a macro sheet.
    void setMacroSheet(int sheet) { m_macroSheets.insert(sheet, true); }
    bool isEmpty() const { return m_states.isEmpty() && m_macroSheets.isEmpty(); }

    // Makes the edits; false with `error()` set, and the stream as it was,
    // when they cannot all be made.
    bool apply(XlsFile& file);
    QString error() const { return m_error; }

private:
    QMap<int, SheetState> m_states;
    QMap<int, bool> m_macroSheets;
    QString m_error;
};
