/*
 * Keeps the results that an imported workbook held for formulas with volatile calls from being
 * silently replaced when the office calculates. noteFormula() records whether any formula text
 * calls one of the listed functions, and noteFormulas() records each formula range per sheet. Only
 * when such a call was seen does hold() switch automatic calculation off and snapshot every
 * range's values. After that, calculateMissing() has the office calculate just the cells the
 * import left empty, turning calculation on briefly through calculating(). report() then compares
 * the sheet with the snapshot. The note calls must come before hold(); both later calls do nothing
 * unless hold() took its snapshot.
 */
#include "office/CachedResults.h"

#include "office/UnoText.h"

#include <QRegularExpression>

#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

// Reads the range's data array; calculateMissing() also calls it and drops the result, so that
// only the read itself takes place, with calculation on.
uno::Sequence<uno::Sequence<uno::Any>> valuesOf(const CachedResults::Sheet& sheet, sal_Int32 column, sal_Int32 row,
                                                sal_Int32 endColumn, sal_Int32 endRow)
{
    return Reference<sheet::XCellRangeData>(sheet->getCellRangeByPosition(column, row, endColumn, endRow),
                                            UNO_QUERY_THROW)
        ->getDataArray();
}

// A result the import kept: any but 0 (what a text or error result, or
// none, reads as until calculated).
bool kept(const uno::Any& value)
{
    // For example, 3.5 or "abc" count as kept, while 0.0, "" or an empty Any do not; a real result
    // of 0 therefore also reads as missing.
    double d = 0;
    rtl::OUString s;
    return ((value >>= d) && d != 0) || ((value >>= s) && !s.isEmpty());
}

} // namespace

// allowChanges is called before each change of the automatic calculation setting.
CachedResults::CachedResults(const Reference<lang::XComponent>& doc, std::function<void()> allowChanges)
    : m_doc(doc), m_allowChanges(std::move(allowChanges))
{
}

void CachedResults::noteFormulas(const Sheet& sheet, const table::CellRangeAddress& range)
{
    // operator[] creates the entry for a sheet seen for the first time; a range noted twice is
    // snapshotted twice.
    SheetFormulas& s = m_sheets[range.Sheet];
    s.sheet = sheet;
    s.ranges.push_back({range, {}});
}

void CachedResults::noteFormula(const QString& formula)
{
    // The lookbehind rejects names that only end in one of these, so "MYNOW(" or "X.NOW(" do not
    // match, while "now (" does.
    static const QRegularExpression call(
        QStringLiteral("(?<![A-Za-z0-9_.])(?:NOW|TODAY|RAND|RANDBETWEEN|OFFSET|INDIRECT|CELL|INFO)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    // Once a call has been found, later formulas are not matched again; a formula without any '('
    // cannot call anything and skips the match.
    if (!m_volatile && formula.contains(QLatin1Char('(')))
        m_volatile = call.match(formula).hasMatch();
}

void CachedResults::enable(bool on)
{
    // A document without XCalculatable, or already at the wanted setting, is left untouched and
    // allowChanges is not called.
    Reference<sheet::XCalculatable> calculation(m_doc, UNO_QUERY);
    if (!calculation.is() || calculation->isAutomaticCalculationEnabled() == on)
        return;
    m_allowChanges();
    calculation->enableAutomaticCalculation(on);
}

void CachedResults::hold()
{
    if (!m_volatile)
        return;
    // Calculation goes off before the snapshot, so the values read are the ones the import left
    // rather than results calculated anew.
    enable(false);
    m_holding = true;
    for (auto& [index, s] : m_sheets)
        for (Snapshot& snapshot : s.ranges) {
            const table::CellRangeAddress& r = snapshot.range;
            snapshot.values = valuesOf(s.sheet, r.StartColumn, r.StartRow, r.EndColumn, r.EndRow);
        }
}

// Reads the missing results of each range: the whole range when none was
// kept, otherwise each run of missing cells, along rows or columns,
// whichever makes fewer runs.
void CachedResults::calculateMissing(sal_Int32 sheet)
{
    auto found = m_sheets.find(sheet);
    if (!m_holding || found == m_sheets.end())
        return;
    SheetFormulas& s = found->second;
    calculating([&] {
        for (const Snapshot& snapshot : s.ranges) {
            const table::CellRangeAddress& r = snapshot.range;
            const Values& v = snapshot.values;
            const sal_Int32 rows = v.getLength();
            // An empty snapshot has no columns and so no runs.
            const sal_Int32 columns = rows ? v[0].getLength() : 0;
            auto missing = [&](sal_Int32 row, sal_Int32 column) { return !kept(v[row][column]); };
            // Counts the longest unbroken runs of missing cells in each row (or column), calling
            // f(line, first, last) for each when f is given. For example, the row kept, missing,
            // missing, kept, missing gives the runs (1,2) and (4,4), a count of 2.
            auto runs = [&](bool alongRows, const std::function<void(sal_Int32, sal_Int32, sal_Int32)>& f) {
                int count = 0;
                const sal_Int32 lines = alongRows ? rows : columns, length = alongRows ? columns : rows;
                for (sal_Int32 line = 0; line < lines; ++line)
                    for (sal_Int32 i = 0; i < length;) {
                        auto isMissing = [&](sal_Int32 at) { return alongRows ? missing(line, at) : missing(at, line); };
                        if (!isMissing(i)) {
                            ++i;
                            continue;
                        }
                        sal_Int32 end = i;
                        while (end + 1 < length && isMissing(end + 1))
                            ++end;
                        ++count;
                        if (f)
                            f(line, i, end);
                        i = end + 1;
                    }
                return count;
            };
            // No runs means every result was kept, so there is nothing to read.
            const int alongRows = runs(true, nullptr);
            if (alongRows == 0)
                continue;
            bool anyKept = false;
            for (sal_Int32 row = 0; row < rows && !anyKept; ++row)
                for (sal_Int32 column = 0; column < columns && !anyKept; ++column)
                    anyKept = !missing(row, column);
            // With nothing kept, one read of the whole range replaces many small ones.
            if (!anyKept) {
                valuesOf(s.sheet, r.StartColumn, r.StartRow, r.EndColumn, r.EndRow);
                continue;
            }
            // For example, in a 3×2 range whose first column is all missing and whose second is
            // kept, rows give 3 runs and columns give 1, so it reads by columns; a tie reads by
            // rows.
            if (alongRows <= runs(false, nullptr))
                runs(true, [&](sal_Int32 row, sal_Int32 first, sal_Int32 last) {
                    valuesOf(s.sheet, r.StartColumn + first, r.StartRow + row, r.StartColumn + last, r.StartRow + row);
                });
            else
                runs(false, [&](sal_Int32 column, sal_Int32 first, sal_Int32 last) {
                    valuesOf(s.sheet, r.StartColumn + column, r.StartRow + first, r.StartColumn + column,
                             r.StartRow + last);
                });
        }
    });
}

void CachedResults::calculating(const std::function<void()>& f)
{
    // When nothing is held, the calculation setting is never touched.
    if (!m_holding) {
        f();
        return;
    }
    enable(true);
    try {
        f();
    } catch (...) {
        // Calculation is turned off again even when f throws, so the hold outlasts a failed read.
        enable(false);
        throw;
    }
    enable(false);
}

QStringList CachedResults::report(sal_Int32 sheet, const QString& sheetText)
{
    auto found = m_sheets.find(sheet);
    if (!m_holding || found == m_sheets.end())
        return {};
    SheetFormulas& s = found->second;
    int changed = 0;
    sal_Int32 firstRow = 0, firstColumn = 0;
    for (const Snapshot& snapshot : s.ranges) {
        const table::CellRangeAddress& r = snapshot.range;
        const Values now = valuesOf(s.sheet, r.StartColumn, r.StartRow, r.EndColumn, r.EndRow);
        // Only the overlap of the snapshot and the present values is compared, in case their sizes
        // differ.
        for (sal_Int32 row = 0; row < snapshot.values.getLength() && row < now.getLength(); ++row)
            for (sal_Int32 c = 0; c < snapshot.values[row].getLength() && c < now[row].getLength(); ++c) {
                const uno::Any& before = snapshot.values[row][c];
                // A value missing from the snapshot came from the office's own calculation, not
                // the workbook, so its change is not reported; comparing the two Any values checks
                // type as well as value.
                if (!kept(before) || before == now[row][c])
                    continue;
                const sal_Int32 atRow = r.StartRow + row, atColumn = r.StartColumn + c;
                // The first change sets the position unconditionally; later ones replace it only
                // if they lie higher up, or further left in the same row.
                if (changed++ == 0 || atRow < firstRow || (atRow == firstRow && atColumn < firstColumn)) {
                    firstRow = atRow;
                    firstColumn = atColumn;
                }
            }
    }
    if (!changed)
        return {};
    return {QStringLiteral("%1 has %2 formula(s) with volatile functions, or depending on them, that LibreOffice "
                           "calculated anew (first in %3); the .xls file holds LibreOffice's results there, not "
                           "the workbook's.")
                .arg(sheetText)
                .arg(changed)
                .arg(cellName(firstColumn, firstRow))};
}
