/*
 * Puts the workbook's cached results into one sheet's cells where the office calculates the
 * formulas otherwise, and counts them for the loss report. put sorts each result into a tally and
 * hands the keepable ones to write. write cuts them into runs down one column, of one group and
 * stopping at noted cells, and putRun writes each run either whole or cell by cell. Error runs are
 * kept so that calculateErrorFormulas can later read them once. Each write or clear calls
 * m_allowChanges first, and report turns the four tallies into messages.
 */
#include "fidelity/AutomaticCalculation.h"
#include "fidelity/SheetResultsPutBack.h"

#include "fidelity/UnoConversions.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/text/XTextRange.hpp>

#include <algorithm>
#include <iterator>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

// What is cleared to take an array apart: notes and formats stay.
constexpr sal_Int32 CellContents =
    sheet::CellFlags::VALUE | sheet::CellFlags::DATETIME | sheet::CellFlags::STRING | sheet::CellFlags::FORMULA;

// 0: a number or a text, 1: a boolean, 2: an error.
int groupOf(const CachedCellValue& v)
{
    // Groups decide where runs split: numbers and texts can share one data array, booleans also
    // get a number format, and errors are written as formulas.
    return v.kind == CachedCellValue::Kind::Error ? 2 : v.kind == CachedCellValue::Kind::Boolean ? 1 : 0;
}

} // namespace

SheetResultsPutBack::SheetResultsPutBack(const Sheet& sheet, std::function<sal_Int32()> booleanFormat, std::function<void()> allowChanges)
    : m_sheet(sheet), m_booleanFormat(std::move(booleanFormat)), m_allowChanges(std::move(allowChanges)),
      m_notes(sheet)
{
}

OUString SheetResultsPutBack::errorFormula(const QString& error)
{
    // #N/A and #DIV/0! are produced by a call and a division; the five below are written as the
    // error itself, e.g. "#REF!" becomes "=#REF!". Any other text yields an empty string, which
    // keepable reads as not keepable.
    if (error == QLatin1String("#N/A"))
        return OUString("=NA()");
    if (error == QLatin1String("#DIV/0!"))
        return OUString("=1/0");
    for (const char* e : {"#NULL!", "#VALUE!", "#REF!", "#NAME?", "#NUM!"})
        if (error == QLatin1String(e))
            return OUString("=") + toOU(error);
    return OUString();
}

bool SheetResultsPutBack::keepable(const CachedCellValue& value)
{
    // Texts, numbers and booleans are always keepable; an error only when errorFormula has a
    // formula for it.
    return value.kind != CachedCellValue::Kind::Error || !errorFormula(value.text).isEmpty();
}

void SheetResultsPutBack::lost(const CellPlace& place)
{
    m_lost.add(place.first, place.second);
}

void SheetResultsPutBack::put(const std::map<CellPlace, CachedCellValue>& all, OfficeHad officeHad)
{
    // The map orders places as (column, row), so iteration runs down each column in turn, which
    // write relies on to find adjacent cells.
    std::map<CellPlace, CachedCellValue> results; // by column, then row
    for (const auto& [place, value] : all) {
        if (!keepable(value)) {
            lost(place);
            continue;
        }
        results.emplace(place, value);
        // A place put in by an earlier call is still written again, but is not added to any tally
        // a second time.
        if (m_counted.contains(place))
            continue; // put in again: counted once
        m_counted.insert(place);
        // A non-error goes to m_values; an error goes to m_errors when the office also had errors
        // there, otherwise to m_errorsForValues.
        LossTally& tally = value.kind != CachedCellValue::Kind::Error ? m_values
            : officeHad == OfficeHad::Errors                       ? m_errors
                                                                   : m_errorsForValues;
        tally.add(place.first, place.second);
    }
    write(results);
}

void SheetResultsPutBack::putValues(const std::map<CellPlace, CachedCellValue>& values)
{
    // No keepable check and no tally: these cells are written as given.
    write(values);
}

void SheetResultsPutBack::write(const std::map<CellPlace, CachedCellValue>& results)
{
    // With nothing to write, changes are not allowed either, so the document is left untouched.
    if (results.empty())
        return;
    m_allowChanges();
    const QSet<CellPlace>& notes = m_notes.places();
    // Example: numbers at column 1, rows 4 to 6, and a boolean at row 7 give two runs, rows 4–6
    // and row 7; a note at row 5 would split the first into rows 4, 5 and 6 alone.
    for (auto first = results.begin(); first != results.end();) {
        auto last = first;
        const int group = groupOf(first->second);
        // A cell with a note is a run of its own: a run written whole loses
        // the notes in it, a cell written alone keeps its note.
        if (!notes.contains(first->first))
            for (auto next = std::next(last); next != results.end() && next->first.first == first->first.first
                 && next->first.second == last->first.second + 1 && groupOf(next->second) == group
                 && !notes.contains(next->first);
                 ++next)
                last = next;
        putRun(first, std::next(last), group);
        first = std::next(last);
    }
}

void SheetResultsPutBack::putRun(std::map<CellPlace, CachedCellValue>::const_iterator first,
                         std::map<CellPlace, CachedCellValue>::const_iterator end, int group)
{
    // All cells of a run share one column and have consecutive rows, so the first and last entries
    // fix the range.
    const sal_Int32 column = first->first.first, top = first->first.second;
    const sal_Int32 bottom = std::prev(end)->first.second;
    Reference<table::XCellRange> range = m_sheet->getCellRangeByPosition(column, top, column, bottom);
    // Cell by cell: for one cell, which keeps its note so, and where the
    // office will not take the run whole.
    auto oneByOne = [&] {
        for (auto it = first; it != end; ++it) {
            Reference<table::XCell> cell = m_sheet->getCellByPosition(column, it->first.second);
            const CachedCellValue& v = it->second;
            // A boolean is written through setValue as its number; its look comes from the number
            // format set after the run.
            if (group == 2)
                cell->setFormula(errorFormula(v.text));
            else if (v.kind == CachedCellValue::Kind::Text)
                Reference<text::XTextRange>(cell, UNO_QUERY_THROW)->setString(toOU(v.text));
            else
                cell->setValue(v.number);
        }
    };
    // A single cell is always written alone, which is also the only way a noted cell is written.
    if (bottom == top) {
        oneByOne();
    } else {
        try {
            if (group == 2) {
                // One row per cell, each holding one column; a cell at row 6 in a run with top 4
                // goes to index 2. Every slot gets filled because the rows are consecutive.
                uno::Sequence<uno::Sequence<OUString>> formulas(bottom - top + 1);
                for (auto it = first; it != end; ++it) {
                    const OUString formula = errorFormula(it->second.text);
                    formulas.getArray()[it->first.second - top] = uno::Sequence<OUString>(&formula, 1);
                }
                Reference<sheet::XCellRangeFormula>(range, UNO_QUERY_THROW)->setFormulaArray(formulas);
            } else {
                uno::Sequence<uno::Sequence<uno::Any>> data(bottom - top + 1);
                for (auto it = first; it != end; ++it) {
                    const CachedCellValue& v = it->second;
                    const uno::Any cell =
                        v.kind == CachedCellValue::Kind::Text ? uno::Any(toOU(v.text)) : uno::Any(v.number);
                    data.getArray()[it->first.second - top] = uno::Sequence<uno::Any>(&cell, 1);
                }
                Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
            }
        } catch (const lang::DisposedException&) {
            throw;
        } catch (const uno::RuntimeException&) {
            oneByOne();
        }
    }
    // Every error run is kept, including those written cell by cell, so that
    // calculateErrorFormulas can read it.
    if (group == 2)
        m_errorRuns.push_back(range);
    if (group == 1) {
        // The format key is asked for each boolean run; a negative key leaves the cells' format as
        // it was.
        const sal_Int32 format = m_booleanFormat();
        if (format >= 0)
            Reference<beans::XPropertySet>(range, UNO_QUERY_THROW)->setPropertyValue(OUString("NumberFormat"), uno::Any(format));
    }
}

bool SheetResultsPutBack::takeArrayApart(const table::CellRangeAddress& range)
{
    // Changes are allowed before the clear, even if the office then refuses it.
    m_allowChanges();
    Reference<table::XCellRange> cells =
        m_sheet->getCellRangeByPosition(range.StartColumn, range.StartRow, range.EndColumn, range.EndRow);
    try {
        // The cells' contents, not their notes or formats; the office clears
        // nothing of a range that cuts an array.
        Reference<sheet::XSheetOperation>(cells, UNO_QUERY_THROW)->clearContents(CellContents);
    } catch (const lang::DisposedException&) {
        throw;
    } catch (const uno::RuntimeException&) {
        // A refused clear gives false. After a clear that did not throw, the result is true only
        // when no formula cell remains in the range.
        return false;
    }
    // A range that cuts an array is left as it was, without a word.
    return !Reference<sheet::XCellRangesQuery>(cells, UNO_QUERY_THROW)
                ->queryContentCells(sheet::CellFlags::FORMULA)
                ->getRangeAddresses()
                .hasElements();
}

void CalculateErrorFormulas(const Reference<lang::XComponent>& doc, std::deque<SheetResultsPutBack>& kept)
{
    if (std::none_of(kept.begin(), kept.end(), [](const SheetResultsPutBack& k) { return k.hasUncalculatedErrors(); }))
        return;
    // The flag whileOn hands over is passed to each sheet as `now`: true makes it read its new
    // error runs, false only marks them calculated.
    AutomaticCalculation(doc).whileOn([&](bool held) {
        for (SheetResultsPutBack& k : kept)
            k.calculateErrorFormulas(held);
    });
}

void SheetResultsPutBack::calculateErrorFormulas(bool now)
{
    // Reading a run's data array makes the office calculate it; starting at m_calculatedRuns skips
    // runs already read by an earlier call.
    for (; now && m_calculatedRuns < m_errorRuns.size(); ++m_calculatedRuns)
        Reference<sheet::XCellRangeData>(m_errorRuns[m_calculatedRuns], UNO_QUERY_THROW)->getDataArray();
    // With `now` false the loop does nothing, and every run counts as calculated.
    m_calculatedRuns = m_errorRuns.size();
}

QList<ContentLoss> SheetResultsPutBack::report() const
{
    // The sheet's name is only asked for when something was counted.
    if (!(m_values.count || m_errors.count || m_errorsForValues.count || m_lost.count))
        return {};
    const QString sheet = toQ(Reference<container::XNamed>(m_sheet, UNO_QUERY_THROW)->getName());
    // Kept results are reported as FormulaAsValue; results that could not be kept are reported as
    // CalculatedOtherwise.
    return m_values.said(sheet,
                         LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula(s) LibreOffice cannot calculate as "
                                                              "the workbook did; their results from the "
                                                              "workbook were kept as values, without the "
                                                              "formula.")),
                         LossKind::FormulaAsValue)
           + m_errors.said(sheet,
                           LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula(s) LibreOffice calculates into "
                                                                "another error than the workbook did; the "
                                                                "workbook's error was kept, without the formula.")),
                           LossKind::FormulaAsValue)
           + m_errorsForValues.said(sheet,
                                    LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula(s) LibreOffice calculates "
                                                                         "into a value where the workbook holds "
                                                                         "an error; the workbook's error was "
                                                                         "kept, without the formula.")),
                                    LossKind::FormulaAsValue)
           + m_lost.said(sheet,
                         LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula(s) LibreOffice cannot calculate as the "
                                                              "workbook did, whose results could not be kept "
                                                              "(array formulas that differ only in part, errors "
                                                              "the .xls format has not); the .xls file holds "
                                                              "LibreOffice's results there.")),
                         LossKind::CalculatedOtherwise);
}
