#pragma once

#include "xlsx/CachedCellValues.h"
#include "xlsx/SheetFeatures.h"

#include <QList>
#include <QRect>

#include <atomic>

// The values of one sheet part that the office may not hold as the
// package does after loading it, each with what the package says it is:
//   - every formula's cached result (the office calculates some formulas
//     otherwise, or anew), the cells of array formulas and data tables
//     included;
//   - texts written with "_xHHHH_" escapes or holding a carriage return
//     (the office leaves escapes in inline strings and rich text runs, and
//     turns a CR LF into a line break);
//   - ISO dates and times (the office drops their fraction of a second and
//     takes a time alone for a text).
// Plain numbers, booleans and texts are left out: the office reads them as
// written.
struct SheetValues {
    enum class Origin { Formula, Text, Date, Plain };
    struct Cell {
        CellPlace place;
        CachedCellValue value;
        Origin origin = Origin::Formula;
        int array = -1; // a cell of an array formula: its number in `arrays`
    };
    // Any other cell with a value: a plain number, boolean, error or text
    // as written. A sheet holds as many as it has cells, so each is kept
    // compact; its text, if any, lies in `texts` or in the package's shared
    // strings (PackageValues::strings).
    struct Plain {
        qint32 column = 0, row = 0;
        double number = 0; // a number; a boolean's 0 or 1
        qint32 text = -1;  // a text's or an error's index
        CachedCellValue::Kind kind = CachedCellValue::Kind::Number;
        bool shared = false; // `text` indexes the shared strings, not `texts`
    };
    QList<Cell> cells;      // in the part's order: by row, then column
    QList<QRect> arrays;    // the array formulas' ranges (x: column, y: row)
    // Every other cell with a value, in the part's order, read only when
    // the written .xls is to be held against the package.
    QList<Plain> plain;
    QStringList texts;      // the texts and errors of `plain` that the part holds itself
    SheetFeatures features; // read in the same pass
    // What the .xls grid cannot hold, seen in the same pass: the last row
    // and column (0-based, -1 for none) of a cell that holds or shows
    // anything (a value, a formula, a format with a fill or a line: not a
    // font alone, which shows nothing on an empty cell), and the texts
    // within the grid, constants and results, longer than one of its cells
    // holds, each with its length, in the part's order.
    int lastRow = -1;
    int lastColumn = -1;
    bool formulas = false; // a cell of the part has a formula (<f>)
    // The formulas' texts within the grid, as the part writes them (no
    // "="), in its order; a shared formula's only at its first cell.
    QList<QPair<CellPlace, QString>> formulaTexts;
    QList<QPair<CellPlace, qsizetype>> longTexts;

    // A plain cell's value, its text looked up.
    CachedCellValue value(const Plain& cell, const QStringList& sharedStrings) const;
};

// The texts of the workbook's shared strings that hold an escape or a CR,
// by index; read once per package. `all`, when given, gets every text;
// `longLengths` the length of each text longer than an .xls cell holds;
// `phonetic` the indexes of those with a phonetic reading (furigana).
QHash<int, QString> MarkedSharedStrings(const XlsxPackage& package, QStringList* all = nullptr,
                                        QHash<int, qsizetype>* longLengths = nullptr, QSet<int>* phonetic = nullptr);

// A sheet part's values as above, in one pass over the part; with
// `allStrings` (every shared string, as the office holds it) the plain
// cells too. `longStrings`: the lengths of the shared strings longer than
// an .xls cell holds, by index; `phoneticStrings` those with a phonetic
// reading, whose cells the sheet's features count.
SheetValues ReadSheetValues(const XlsxPackage& package, const QString& sheetPart,
                            const QHash<int, QString>& markedStrings, bool dates1904,
                            const std::atomic<bool>* stop = nullptr, const QStringList* allStrings = nullptr,
                            const PackageStyles& styles = {}, const QHash<int, qsizetype>& longStrings = {},
                            const QSet<int>& phoneticStrings = {});

// The values to check of every sheet part of a package, by part name;
// read while the office loads the workbook.
struct PackageValues {
    bool read = false; // false: the file is no .xlsx package, or was not read
    bool everyValue = false; // the plain cells were read too
    bool dates1904 = false;
    QHash<QString, SheetValues> sheets;
    QStringList strings; // every shared string, when every value was read
    QStringList fontNames; // the fonts the workbook's cell formats may name
    QSet<quint32> colours; // the colours (RGB) the workbook's cell formats show
    int cellFormats = 0;   // the workbook's cell formats (<xf> of <cellXfs>)
};
// `stop`, when given and set, ends the reading early: nothing is read then.
// `everyValue`: the plain cells are read too.
PackageValues ReadPackageValues(const XlsxPackage& package, const std::atomic<bool>* stop = nullptr,
                                bool everyValue = false);

// An ISO 8601 date, date-time or time ("2010-01-01T12:34:56.789",
// "12:00:01.25") as a serial day number, or a duration ("PT24H0M0.000S")
// as the days it lasts; false when it is none.
bool IsoDateSerial(const QString& text, bool dates1904, double& serial);

