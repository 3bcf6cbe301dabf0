#include "fidelity/AutomaticCalculation.h"
#include "fidelity/VolatileFormulaResults.h"

#include "fidelity/UnoConversions.h"

#include <QRegularExpression>

#include <algorithm>

#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

uno::Sequence<uno::Sequence<uno::Any>> valuesOf(const VolatileFormulaResults::Sheet& sheet, sal_Int32 column, sal_Int32 row,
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
    double d = 0;
    rtl::OUString s;
    return ((value >>= d) && d != 0) || ((value >>= s) && !s.isEmpty());
}

// A run of cells without a kept result in one row (or column) of a range:
// its row (column) and its first and last column (row), from the range's
// start.
struct Run {
    sal_Int32 line, first, last;
};

std::vector<Run> missingRuns(const uno::Sequence<uno::Sequence<uno::Any>>& values, bool alongRows)
{
    std::vector<Run> runs;
    const sal_Int32 rows = values.getLength();
    const sal_Int32 columns = rows ? values[0].getLength() : 0;
    const sal_Int32 lines = alongRows ? rows : columns, length = alongRows ? columns : rows;
    auto missing = [&](sal_Int32 line, sal_Int32 at) {
        return alongRows ? !kept(values[line][at]) : !kept(values[at][line]);
    };
    for (sal_Int32 line = 0; line < lines; ++line)
        for (sal_Int32 at = 0; at < length; ++at) {
            if (!missing(line, at))
                continue;
            if (!runs.empty() && runs.back().line == line && runs.back().last == at - 1)
                runs.back().last = at;
            else
                runs.push_back({line, at, at});
        }
    return runs;
}

} // namespace

VolatileFormulaResults::VolatileFormulaResults(const Reference<lang::XComponent>& doc, std::function<void()> allowChanges)
    : m_doc(doc), m_allowChanges(std::move(allowChanges))
{
}

void VolatileFormulaResults::noteFormulas(const Sheet& sheet, const table::CellRangeAddress& range)
{
    SheetFormulas& s = m_sheets[range.Sheet];
    s.sheet = sheet;
    s.ranges.push_back({range, {}});
}

void VolatileFormulaResults::noteFormula(sal_Int32 sheet, sal_Int32 column, sal_Int32 row, const QString& formula)
{
    static const QRegularExpression call(
        QStringLiteral("(?<![A-Za-z0-9_.])(?:NOW|TODAY|RAND|RANDBETWEEN|OFFSET|INDIRECT|CELL|INFO)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    if (formula.contains(QLatin1Char('(')) && call.match(formula).hasMatch())
        m_sheets[sheet].volatileCells.insert({row, column});
}

void VolatileFormulaResults::enable(bool on)
{
    AutomaticCalculation(m_doc).set(on, m_allowChanges);
}

void VolatileFormulaResults::hold()
{
    bool any = false;
    for (const auto& [index, s] : m_sheets)
        any = any || !s.volatileCells.empty();
    if (!any)
        return;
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
// whichever makes fewer calls.
void VolatileFormulaResults::calculateMissing(sal_Int32 sheet)
{
    auto found = m_sheets.find(sheet);
    if (!m_holding || found == m_sheets.end())
        return;
    SheetFormulas& s = found->second;
    calculating([&] {
        for (const Snapshot& snapshot : s.ranges) {
            const table::CellRangeAddress& r = snapshot.range;
            const std::vector<Run> rows = missingRuns(snapshot.values, true);
            const bool nothingKept = rows.size() == size_t(r.EndRow - r.StartRow + 1)
                && std::all_of(rows.begin(), rows.end(),
                               [&](const Run& run) { return run.first == 0 && run.last == r.EndColumn - r.StartColumn; });
            if (nothingKept) {
                valuesOf(s.sheet, r.StartColumn, r.StartRow, r.EndColumn, r.EndRow);
                continue;
            }
            const std::vector<Run> columns = missingRuns(snapshot.values, false);
            if (rows.size() <= columns.size())
                for (const Run& run : rows)
                    valuesOf(s.sheet, r.StartColumn + run.first, r.StartRow + run.line, r.StartColumn + run.last,
                             r.StartRow + run.line);
            else
                for (const Run& run : columns)
                    valuesOf(s.sheet, r.StartColumn + run.line, r.StartRow + run.first, r.StartColumn + run.line,
                             r.StartRow + run.last);
        }
    });
}

void VolatileFormulaResults::calculating(const std::function<void()>& f)
{
    if (!m_holding) {
        f();
        return;
    }
    enable(true);
    try {
        f();
    } catch (...) {
        enable(false);
        throw;
    }
    enable(false);
}

QList<ContentLoss> VolatileFormulaResults::report(sal_Int32 sheet, const QString& sheetName)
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
        for (sal_Int32 row = 0; row < snapshot.values.getLength() && row < now.getLength(); ++row)
            for (sal_Int32 c = 0; c < snapshot.values[row].getLength() && c < now[row].getLength(); ++c) {
                const uno::Any& before = snapshot.values[row][c];
                const sal_Int32 atRow = r.StartRow + row, atColumn = r.StartColumn + c;
                const bool anew = kept(before) ? before != now[row][c]
                                               : kept(now[row][c]) && s.volatileCells.count({atRow, atColumn});
                if (!anew)
                    continue;
                if (changed++ == 0 || atRow < firstRow || (atRow == firstRow && atColumn < firstColumn)) {
                    firstRow = atRow;
                    firstColumn = atColumn;
                }
            }
    }
    if (!changed)
        return {};
    return {ContentLoss{QString(), sheetName, cellName(firstColumn, firstRow),
                        LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula(s) with volatile functions, or depending on "
                                                             "them, that LibreOffice calculated anew; the .xls file "
                                                             "holds LibreOffice's results there, not the workbook's."))
                            .arg(changed),
                        LossKind::CalculatedOtherwise}};
}
