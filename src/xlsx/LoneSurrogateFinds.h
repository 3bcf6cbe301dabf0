#pragma once

#include <QList>
#include <QString>

class XlsxPackage;

// Places of an .xlsx whose text holds a lone UTF-16 surrogate (written
// "_xD801_"), and what each must hold instead: the same text with every
// lone surrogate replaced by U+FFFD. The office loads such text as it is,
// but the UNO connection to it ends as soon as such a string is to come
// back to us, so the places are found here, in the package, and mended in
// the office before anything there is read. Sheets are named by their
// position in the workbook, cells and notes by 0-based column and row.
struct TextMend {
    enum class Kind { SheetName, Cell, Note };
    Kind kind = Kind::Cell;
    int sheet = 0;
    int column = -1;
    int row = -1;
    QString text;
};

// The places of one workbook, and how many sheets it has: the office's
// sheets are the package's in the same order, and where their number
// differs no place may be mended (it could be another sheet's).
struct LoneSurrogateFinds {
    int sheetCount = 0;
    QList<TextMend> places;
};

// Sheet names, text cells (shared and inline strings) and notes. A sheet
// part is parsed only when it may hold such text: when a shared string
// has one, or when its bytes hold an escape of a surrogate.
LoneSurrogateFinds FindLoneSurrogates(const XlsxPackage& package);
