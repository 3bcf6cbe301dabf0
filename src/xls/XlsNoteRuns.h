#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QString>

#include <optional>

class XlsFile;

// Gives the notes of a written .xls file the look of their text's runs.
// The office's import gives every note's text the workbook's default font,
// so its export writes each note in one run of font 0. A note's text
// object (TXO) holds its runs after its text: each the character where it
// begins and the font (FONT, by index) it shows in. After the store, each
// note given here whose text in the file is the text given gets its runs
// written anew, in fonts added after the workbook's own (one per look),
// which changes sizes and moves every later record (see
// WithRecordsInserted). A note is found by its cell (NOTE), its object's
// identifier (OBJ) and the text object that follows the object. The file
// is read as untrusted: a damaged or unexpected file is left as it was.
class XlsNoteRuns {
public:
    // The look of a run; what it does not say is the default font's.
    struct Look {
        QString font;                  // empty: the default font's
        double size = 0;               // points; 0: the default font's
        bool bold = false, italic = false, underline = false, strike = false;
        std::optional<quint32> colour; // 0xRRGGBB; none: automatic
        bool operator==(const Look& o) const = default;
    };
    struct Run {
        int start = 0; // the character it begins at, in UTF-16 units
        Look look;
    };

    // The note of a sheet's cell (0-based), its text as the file should
    // hold it (line breaks as "\n") and its runs, the first at 0.
    void give(int sheet, int row, int column, const QString& text, const QList<Run>& runs);
    bool isEmpty() const { return m_notes.isEmpty(); }

    std::optional<QByteArray> applyTo(const QByteArray& stream);
    // The same in a file held in memory; false with `error()` set, and
    // its stream as it was, when nothing was changed.
    bool apply(XlsFile& file);
    // The file could not be written with this patch: nothing of it is kept.
    void notWritten();
    QString error() const { return m_error; }
    // After `apply`: how many notes were given their runs, and the cells
    // of a sheet's notes that were not (all of them when it failed).
    int given() const { return m_given; }
    QList<QPoint> notGiven(int sheet) const;
    QList<int> sheets() const { return m_notes.keys(); }

private:
    struct Note {
        QString text;
        QList<Run> runs;
    };
    QHash<int, QHash<QPoint, Note>> m_notes; // by sheet, then cell (x: column, y: row)
    QHash<int, QList<QPoint>> m_givenCells;  // by sheet
    QString m_error;
    int m_given = 0;
};
