#pragma once

#include <QString>

// What of a formula, as a workbook's package writes it, Excel 97-2003 does
// not have or does not allow: a function added since (IFERROR, SUMIFS…, and
// every function the package marks "_xlfn."), more than 30 arguments to a
// function, function calls nested deeper than 7 levels, more than 1,024
// characters, a reference to a cell beyond row 65,536 or column IV. Read
// from the formula's text alone: strings, quoted sheet names, table
// references in brackets and array constants are passed over.
struct FormulaCompatibility {
    static constexpr int MostArguments = 30, DeepestNesting = 7, LongestText = 1024;

    QString newerFunction; // the first, by its name in Excel ("IFERROR", "STDEV.S")
    int arguments = 0;     // the most any function call is given
    int nesting = 0;       // the deepest function call
    bool tooLong = false;
    bool beyondGrid = false;

    bool manyArguments() const { return arguments > MostArguments; }
    bool deepNesting() const { return nesting > DeepestNesting; }

    // `formula`: without its "=", as a package writes it.
    static FormulaCompatibility of(const QString& formula);
};
