#pragma once

#include <QList>
#include <QString>

#include <optional>

class XlsxPackage;

// The look of a stretch of a note's text, as its run states it (<rPr>).
struct NoteRun {
    QString text;
    QString font;             // empty: not said
    double size = 0;          // points; 0: not said
    bool bold = false, italic = false, underline = false, strike = false;
    std::optional<quint32> colour; // 0xRRGGBB; none: automatic, or not said
};

// A note of a sheet (<comment>) with its text's runs; a text without runs
// is one run that says nothing of its look.
struct PackageNote {
    int column = 0, row = 0;
    QString author; // as the comments part names it; empty for none
    QList<NoteRun> runs;
    // Whether any run states a look at all.
    bool styled() const;
    QString text() const;
};

// The notes of a sheet part, from its comments part; none when it has none.
QList<PackageNote> ReadNoteRuns(const XlsxPackage& package, const QString& sheetPart);
