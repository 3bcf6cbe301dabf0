#pragma once

#include "core/ContentLoss.h"
#include "xlsx/SheetValues.h"
#include "xlsx/SheetWindows.h"
#include "xlsx/XlsxPackage.h"

#include <QList>
#include <QString>

#include <functional>

class XlsWorkbook;
struct XlsCell;

// The written .xls read back with our own reader and every cell's value
// held against the values the .xlsx package holds (its formulas' cached
// results and its constants), within what the .xls format can hold:
//   - cells beyond 65,536 rows or 256 columns are not looked for (the
//     export cuts them, and that is said before the store);
//   - a text is equal when it is the same text, or the same once cut at
//     32,767 characters (said before the store), or the same once every
//     CR LF and lone CR of both is read as a line break (said before the
//     store); an empty text is equal to an empty cell;
//   - a number is equal when it is the same double, or differs by no more
//     than 2^-49 of its size (a few units in the last place: decimal text
//     read by two parsers); -0 equals 0; a date is a number like any other
//     (shifted by 1,462 days where the .xls counts from the other epoch);
//   - a boolean is equal only to a boolean of the same truth (not to 0 or
//     1 as a number), an error only to the same error; an error the
//     format has not (#GETTING_DATA, #SPILL!...) is not looked for (said
//     before the store where the office's result differs).
class WrittenXlsCheck {
public:
    struct Difference {
        int sheet = 0;          // the package's sheet, by index
        CellPlace place;        // column, row
        CachedCellValue expected;
        bool formula = false;   // the package's cell holds a formula
        bool inArray = false;   // ...of an array formula
        bool missing = false;   // the .xls holds no value there
    };

    // Whether written files are checked: always, unless the environment
    // variable PELORIN_NO_VERIFY is 1 (for benchmarks only).
    static bool enabled();

    // Reads `xls` and compares it with `values` (read with every value),
    // sheet by sheet in the order of `parts`. False when the file cannot
    // be read back (`error()` says why).
    bool run(const QString& xls, const PackageValues& values, const QList<XlsxPackage::Sheet>& parts);
    // The same on the file's bytes.
    bool run(const QByteArray& xls, const PackageValues& values, const QList<XlsxPackage::Sheet>& parts);
    // The same on a workbook already read.
    void compare(const XlsWorkbook& book, const PackageValues& values, const QList<XlsxPackage::Sheet>& parts);

    // The package's window settings, held against the sheets' windows of
    // each workbook read from now on (none by default).
    void setWindows(SheetWindows windows) { m_windows = std::move(windows); }
    // Called with each workbook that `run` reads, before its values are
    // compared: for the checks of what else the file should hold.
    void setOnRead(std::function<void(const XlsWorkbook&)> onRead) { m_onRead = std::move(onRead); }

    QString error() const { return m_error; }
    const QList<Difference>& differences() const { return m_differences; }
    // The window settings the last workbook read does not show, one line per sheet.
    const QList<ContentLoss>& lostWindowSettings() const { return m_lostWindows; }
    // One loss per sheet and kind (missing, or held otherwise), with the
    // first cell; then the window settings lost.
    QList<ContentLoss> losses(const QList<XlsxPackage::Sheet>& parts) const;

    // Whether the .xls cell's value is the package's, as above.
    static bool equal(const CachedCellValue& expected, const XlsCell* cell, bool dateShifted,
                      const XlsWorkbook& book);

private:
    bool check(const XlsWorkbook& book, const PackageValues& values, const QList<XlsxPackage::Sheet>& parts);

    QString m_error;
    QList<Difference> m_differences;
    SheetWindows m_windows;
    QList<ContentLoss> m_lostWindows;
    std::function<void(const XlsWorkbook&)> m_onRead;
};
