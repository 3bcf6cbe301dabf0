#pragma once

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

class XlsxPackage;

// A formula's result as an .xlsx holds it: the value its writer calculated
// and stored beside the formula, which a program that does not calculate
// shows.
struct CachedCellValue {
    enum class Kind { Number, Text, Boolean, Error };
    Kind kind = Kind::Number;
    double number = 0; // a boolean's is 0 or 1
    QString text;      // a text, or an error as written ("#N/A")
};

// The value a cell's <v> holds, by the cell's type (its t attribute): a
// number (no type, or "n"), a boolean ("b", 1 or true), an error ("e", as
// written) or a text ("str", and "inlineStr" when its text stands in a <v>,
// with the package's escapes decoded). False for another type (a shared
// string's index, an ISO date) or a number that is none.
bool DecodeCellValue(const QString& type, const QString& v, CachedCellValue& value);

// Whether two numbers are one value, read by two parsers (the workbook's
// text and the office's double): equal, or apart by no more than 1e-11 of
// their size (of 1 below it).
bool SameNumber(double a, double b);

// A cell by its 0-based column and row.
using CellPlace = QPair<int, int>;

// The texts of the package's shared strings of those indices, read in one
// pass that stops after the last of them.
QHash<int, QString> SharedStrings(const XlsxPackage& package, const QSet<int>& wanted);

// The cached values of the given cells of one sheet part, read in one pass
// over the part (and, when one of them is a shared string, one over the
// shared strings, keeping only those). Cells without a value, or with one
// of another kind (an ISO date), are left out.
// `styles`, when given, gets the style index of each of those cells that
// names one.
QHash<CellPlace, CachedCellValue> ReadCachedValues(const XlsxPackage& package, const QString& sheetPart,
                                                   const QSet<CellPlace>& cells, QHash<CellPlace, int>* styles = nullptr);
