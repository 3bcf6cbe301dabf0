/*
 * Replaces formulas on one sheet whose text results, according to the loss texts, the .xls format
 * stores as 0, putting their results in as constants. Callers first note array cells and
 * text-formatted ranges, then call keep, which handles the text-formatted cells before the arrays;
 * report then turns the counts into loss lines. m_allowChanges is called before changes are made.
 * m_notes decides whether an array's results can go in as one block or must go in cell by cell.
 * Arrays with an error among their results stay as formulas and are counted separately.
 */
#include "fidelity/TextResultsAsValues.h"

#include "fidelity/UnoConversions.h"

#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/text/XTextRange.hpp>

#include <algorithm>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

bool contains(const table::CellRangeAddress& r, sal_Int32 column, sal_Int32 row)
{
    // Inclusive at both ends, like the End fields of a CellRangeAddress.
    return column >= r.StartColumn && column <= r.EndColumn && row >= r.StartRow && row <= r.EndRow;
}

using Data = uno::Sequence<uno::Sequence<uno::Any>>;

bool holdsError(const Data& data)
{
    // Any entry without a value counts as an error result.
    return std::any_of(data.begin(), data.end(), [](const uno::Sequence<uno::Any>& row) {
        return std::any_of(row.begin(), row.end(), [](const uno::Any& v) { return !v.hasValue(); });
    });
}

} // namespace

TextResultsAsValues::TextResultsAsValues(const Reference<sheet::XSpreadsheet>& sheet, std::function<void()> allowChanges)
    : m_sheet(sheet), m_allowChanges(std::move(allowChanges)), m_notes(sheet)
{
}

void TextResultsAsValues::noteArrayCell(sal_Int32 column, sal_Int32 row)
{
    table::CellAddress at;
    at.Column = column;
    at.Row = row;
    m_arrayCells << at;
}

void TextResultsAsValues::noteTextFormatted(const table::CellRangeAddress& range)
{
    m_textFormatted << range;
}

void TextResultsAsValues::keep()
{
    keepTextFormatted(); // first: array cells among them are left to keepArrays
    keepArrays();
}

void TextResultsAsValues::keepArrays()
{
    QList<table::CellRangeAddress> done;
    // Several noted cells can lie in one array. `done` holds the range of each array handled, so
    // each array is handled once, at its first noted cell.
    for (const table::CellAddress& cell : std::as_const(m_arrayCells)) {
        if (std::any_of(done.cbegin(), done.cend(),
                        [&](const table::CellRangeAddress& r) { return contains(r, cell.Column, cell.Row); }))
            continue;
        Reference<sheet::XSheetCellCursor> cursor = m_sheet->createCursorByRange(Reference<sheet::XSheetCellRange>(
            m_sheet->getCellRangeByPosition(cell.Column, cell.Row, cell.Column, cell.Row), UNO_QUERY_THROW));
        // Grows the one-cell cursor to the whole array formula that holds the cell.
        cursor->collapseToCurrentArray();
        const table::CellRangeAddress r = Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        done << r;
        Reference<table::XCellRange> range = m_sheet->getCellRangeByPosition(r.StartColumn, r.StartRow, r.EndColumn, r.EndRow);
        // Results are read before anything is cleared, because clearing the formula removes them.
        const Data results = Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->getDataArray();
        if (holdsError(results)) { // an error has no value to put in
            // An array left as a formula is counted at the noted cell, not at the array's corner.
            m_arraysLeft.add(cell.Column, cell.Row);
            continue;
        }
        m_allowChanges();
        // Contents only: notes and formats stay.
        Reference<sheet::XSheetOperation>(range, UNO_QUERY_THROW)
            ->clearContents(sheet::CellFlags::VALUE | sheet::CellFlags::DATETIME | sheet::CellFlags::STRING
                            | sheet::CellFlags::FORMULA);
        // setDataArray writes the whole block in one call; when a note lies in the block, the
        // values go in one cell at a time instead.
        if (!m_notes.anyIn(r.StartColumn, r.StartRow, r.EndColumn, r.EndRow)) {
            Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(results);
        } else { // cell by cell, which keeps their notes
            for (sal_Int32 row = 0; row < results.getLength(); ++row)
                for (sal_Int32 c = 0; c < results[row].getLength(); ++c) {
                    Reference<table::XCell> target = m_sheet->getCellByPosition(r.StartColumn + c, r.StartRow + row);
                    rtl::OUString text;
                    // A string result goes in as cell text; any other result is taken as a number.
                    if (results[row][c] >>= text)
                        Reference<text::XTextRange>(target, UNO_QUERY_THROW)->setString(text);
                    else
                        target->setValue(results[row][c].get<double>());
                }
        }
        // Counted once per array, at its top-left cell.
        m_arraysKept.add(r.StartColumn, r.StartRow);
    }
}

void TextResultsAsValues::keepTextFormatted()
{
    for (const table::CellRangeAddress& r : std::as_const(m_textFormatted)) {
        Reference<table::XCellRange> range = m_sheet->getCellRangeByPosition(r.StartColumn, r.StartRow, r.EndColumn, r.EndRow);
        const Data results = Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->getDataArray();
        const auto formulas = Reference<sheet::XCellRangeFormula>(range, UNO_QUERY_THROW)->getFormulaArray();
        m_allowChanges();
        // Walks up to the shorter of the two arrays in each dimension.
        for (sal_Int32 row = 0; row < results.getLength() && row < formulas.getLength(); ++row)
            for (sal_Int32 c = 0; c < results[row].getLength() && c < formulas[row].getLength(); ++c) {
                rtl::OUString text;
                // A formula text starting with { belongs to an array formula and is left to
                // keepArrays. A result that does not extract as a string leaves the cell as it is.
                if (formulas[row][c].startsWith("{") || !(results[row][c] >>= text))
                    continue; // an array's, or no text
                Reference<text::XTextRange>(m_sheet->getCellByPosition(r.StartColumn + c, r.StartRow + row),
                                            UNO_QUERY_THROW)
                    ->setString(text);
                // Counted per cell, so the number in the loss line is of cells, not of ranges.
                m_textFormattedKept.add(r.StartColumn + c, r.StartRow + row);
            }
    }
}

QList<ContentLoss> TextResultsAsValues::report(const QString& sheetName) const
{
    // Joins the three groups' lines for the sheet. Kept arrays and kept text-formatted cells are
    // reported as formulas kept as values; arrays left as formulas are reported as text results
    // lost.
    return m_arraysKept.said(sheetName,
                             LossText(QT_TRANSLATE_NOOP("Losses", "%1 array formula(s) with a text "
                                                                  "result, which the .xls format stores "
                                                                  "as 0; their results were kept as "
                                                                  "values, without the formula.")),
                             LossKind::FormulaAsValue)
           + m_textFormattedKept.said(
               sheetName,
               LossText(QT_TRANSLATE_NOOP("Losses", "%1 formula(s) with a text result in cells formatted as Text, "
                                                    "which the .xls format stores as 0; their results were kept as "
                                                    "values, without the formula.")),
               LossKind::FormulaAsValue)
           + m_arraysLeft.said(sheetName,
                               LossText(QT_TRANSLATE_NOOP("Losses", "%1 array formula(s) with a text result "
                                                                    "and an error among their results, which "
                                                                    "could not be kept as values; the .xls "
                                                                    "file shows 0 for their texts.")),
                               LossKind::ArrayTextResult);
}
