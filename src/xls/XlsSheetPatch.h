#pragma once

#include <QMap>
#include <QSet>
#include <QString>

class XlsFile;

// Edits of the sheets of a written .xls file, made in place, for what the
// office's export cannot write itself; records keep their sizes, so nothing
// else of the file moves:
//   - a protected sheet whose password the workbook kept only as a hash the
//     .xls format cannot hold (SHA-512 and the like) is written protected
//     with an empty password hash, which lets anyone unprotect it: the
//     empty hash of its PASSWORD record becomes one no one knows a
//     password for (UnknownPasswordHash);
//   - a sheet's window (WINDOW2): gridlines, row and column headings, zero
//     values, page-break preview, the first cell shown and the zoom, which
//     the export writes only from a visible view of the document;
//   - a sheet's paper size, where the workbook sets none (the export
//     writes its locale's own), and its other printer settings where the
//     workbook has no page setup; the workbook's own where it sets one;
//   - the style of references (REFMODE): R1C1 where the workbook has it,
//     which the export writes as A1;
//   - a sheet's page margins, where the export wrote them otherwise (it
//     takes room for a header picture it does not write from the top
//     margin): the margin records it wrote, and the header and footer
//     margins of its page setup.
// The file is read as untrusted: an edit that cannot be made (a damaged
// file, fewer sheets) fails the whole patch, which then writes nothing.
class XlsSheetPatch {
public:
    struct Window {
        bool showGrid = true, showHeaders = true, showZeros = true;
        bool pageBreakPreview = false;
        int topRow = 0, leftColumn = 0;
        int zoom = 100; // percent, of the view shown
    };

    struct Margins {
        double left = 0, right = 0, top = 0, bottom = 0, header = 0, footer = 0; // inches
    };

    // Sheets are 0-based, in the workbook's order.
    // `hash`: the password's 16-bit hash to write (UnknownPasswordHash).
    void lockWithUnknownPassword(int sheet, quint16 hash) { m_locked.insert(sheet, hash); }
    void setWindow(int sheet, const Window& window) { m_windows.insert(sheet, window); }
    void setMargins(int sheet, const Margins& margins) { m_margins.insert(sheet, margins); }
    // A sheet whose workbook sets no paper size: its page setup gets none,
    // so that the printer's own is used; with `noneAtAll`, no printer
    // setting at all, as Excel writes a sheet without a page setup.
    void setNoPaperSize(int sheet, bool noneAtAll) { m_paperless.insert(sheet, noneAtAll); }
    // A sheet's paper size, an id of Excel's, where the workbook sets one.
    void setPaperSize(int sheet, int id) { m_paper.insert(sheet, quint16(id)); }
    // Every sheet refers to cells as R1C1.
    void setR1C1References() { m_r1c1 = true; }
    bool isEmpty() const
    {
        return m_locked.isEmpty() && m_windows.isEmpty() && m_margins.isEmpty() && m_paperless.isEmpty()
            && m_paper.isEmpty() && !m_r1c1;
    }
    // Whether a sheet is to be locked: a patch that fails then leaves it
    // without a password.
    bool locks() const { return !m_locked.isEmpty(); }

    // Makes the edits; false with `error()` set when they cannot all be
    // made. A sheet to lock that is not protected, or has a password hash
    // already, is left as it is. The stream changes only when they all can.
    bool apply(XlsFile& file);
    QString error() const { return m_error; }
    // How many sheets were given a password by the last `apply`.
    int locked() const { return m_lockedCount; }

private:
    QMap<int, quint16> m_locked; // sheet -> the password's hash
    QMap<int, Window> m_windows;
    QMap<int, Margins> m_margins;
    QMap<int, bool> m_paperless; // sheet -> no printer setting at all
    QMap<int, quint16> m_paper;  // sheet -> its paper size
    bool m_r1c1 = false;
    QString m_error;
    int m_lockedCount = 0;
};
