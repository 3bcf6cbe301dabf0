/*
 * Finds what the office's .xls export will cut from a spreadsheet document, sheet by sheet in
 * index order. For each sheet, a cursor moved to the end of the used area gives the last used row
 * and column, and a loss is reported when they pass the .xls grid. findLongTexts then reports each
 * text cell longer than the cell limit. A component that is not a spreadsheet document gives an
 * empty list.
 */
#include "office/ExportLimits.h"

#include "office/UnoText.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>

#include <algorithm>
#include <map>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

// The text constants are found in one call; their values are then read in
// bands of rows, one block per band spanning the columns that hold text
// there, so a sheet full of text costs a few round trips, not one per range.
void findLongTexts(const Reference<sheet::XSpreadsheet>& sheet, const QString& name, QList<ContentLoss>& losses)
{
    // Bands of 4,096 rows keep a band's block small. A block of up to 1,048,576 cells is read in
    // one call.
    constexpr sal_Int32 TextLimit = 32767;
    constexpr sal_Int32 BandRows = 4096;
    constexpr qint64 MaxBlockCells = 1 << 20;
    Reference<sheet::XCellRangesQuery> query(sheet, UNO_QUERY);
    if (!query.is())
        return;
    Reference<sheet::XSheetCellRanges> texts = query->queryContentCells(sheet::CellFlags::STRING);
    if (!texts.is())
        return;
    const uno::Sequence<table::CellRangeAddress> ranges = texts->getRangeAddresses();
    // std::map keeps the bands ordered by number, so blocks are read from the top of the sheet
    // down.
    std::map<sal_Int32, table::CellRangeAddress> bands; // band number -> the block to read
    for (const table::CellRangeAddress& range : ranges)
        for (sal_Int32 band = range.StartRow / BandRows; band <= range.EndRow / BandRows; ++band) {
            const sal_Int32 top = std::max(range.StartRow, band * BandRows);
            const sal_Int32 bottom = std::min(range.EndRow, band * BandRows + BandRows - 1);
            // A new band copies the range's columns and takes only its rows clipped to the band.
            auto [it, fresh] = bands.try_emplace(band, range);
            table::CellRangeAddress& block = it->second;
            if (fresh) {
                block.StartRow = top;
                block.EndRow = bottom;
                continue;
            }
            // A band already present grows to the bounding box of all its ranges. The block may
            // then hold cells without text, which either give no string or a short one.
            block.StartRow = std::min(block.StartRow, top);
            block.EndRow = std::max(block.EndRow, bottom);
            block.StartColumn = std::min(block.StartColumn, range.StartColumn);
            block.EndColumn = std::max(block.EndColumn, range.EndColumn);
        }
    auto check = [&](const table::CellRangeAddress& block) {
        Reference<sheet::XCellRangeData> data(
            sheet->getCellRangeByPosition(block.StartColumn, block.StartRow, block.EndColumn, block.EndRow), UNO_QUERY);
        if (!data.is())
            return;
        // The array is indexed from the block's top-left cell, so r and c are added to its start
        // to name the cell.
        const uno::Sequence<uno::Sequence<uno::Any>> rows = data->getDataArray();
        for (sal_Int32 r = 0; r < rows.getLength(); ++r)
            for (sal_Int32 c = 0; c < rows[r].getLength(); ++c) {
                rtl::OUString text;
                // Each over-long cell gives its own loss, with its length in the message.
                if ((rows[r][c] >>= text) && text.getLength() > TextLimit)
                    losses << ContentLoss{QString(), name, cellName(block.StartColumn + c, block.StartRow + r),
                                          QStringLiteral("%1 characters of text; the .xls format holds 32,767 in a "
                                                         "cell, so the rest was cut.")
                                              .arg(text.getLength())};
            }
    };
    for (const auto& [band, block] : bands) {
        // The product is taken in qint64. For example, text at A1 and at column 1024, row 4096,
        // makes band 0 a 4,096 × 1,024 block of 4,194,304 cells, which is over the limit.
        const qint64 cells = qint64(block.EndRow - block.StartRow + 1) * (block.EndColumn - block.StartColumn + 1);
        if (cells <= MaxBlockCells) {
            check(block);
            continue;
        }
        // Text far apart in a wide band: read its ranges one by one.
        for (const table::CellRangeAddress& range : ranges)
            if (range.StartRow / BandRows <= band && range.EndRow / BandRows >= band) {
                table::CellRangeAddress part = range;
                part.StartRow = std::max(range.StartRow, band * BandRows);
                part.EndRow = std::min(range.EndRow, band * BandRows + BandRows - 1);
                check(part);
            }
    }
}

} // namespace

QList<ContentLoss> ExportLimitLosses(const Reference<lang::XComponent>& doc)
{
    QList<ContentLoss> losses;
    Reference<sheet::XSpreadsheetDocument> spreadsheet(doc, UNO_QUERY);
    if (!spreadsheet.is())
        return losses;
    Reference<container::XIndexAccess> sheets(spreadsheet->getSheets(), UNO_QUERY);
    if (!sheets.is())
        return losses;
    for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
        Reference<sheet::XSpreadsheet> sheet(sheets->getByIndex(i), UNO_QUERY);
        if (!sheet.is())
            continue;
        Reference<sheet::XSheetCellCursor> cursor = sheet->createCursor();
        Reference<sheet::XUsedAreaCursor> used(cursor, UNO_QUERY);
        Reference<sheet::XCellRangeAddressable> address(cursor, UNO_QUERY);
        if (!used.is() || !address.is())
            continue;
        // With false, the cursor collapses onto the last used cell, so EndRow and EndColumn are
        // the used area's last row and column, counted from 0.
        used->gotoEndOfUsedArea(false);
        const table::CellRangeAddress end = address->getRangeAddress();
        // A sheet without XNamed throws out of the whole function here rather than being skipped.
        const QString name = toQ(Reference<container::XNamed>(sheet, UNO_QUERY_THROW)->getName());
        // Rows count from 0: EndRow 65536 is the 65,537th row. The loss is placed at the first row
        // cut.
        if (end.EndRow >= 65536)
            losses << ContentLoss{QString(), name, cellName(0, 65536),
                                  QStringLiteral("%1 rows; the .xls format holds 65,536, so the rows below row "
                                                 "65,536 were cut.")
                                      .arg(end.EndRow + 1)};
        // Column index 256 is the 257th column, the first one past IV.
        if (end.EndColumn >= 256)
            losses << ContentLoss{QString(), name, cellName(256, 0),
                                  QStringLiteral("%1 columns; the .xls format holds 256, so the columns right of "
                                                 "column IV were cut.")
                                      .arg(end.EndColumn + 1)};
        // Long texts are looked for in the whole sheet, including cells past the grid.
        findLongTexts(sheet, name, losses);
    }
    return losses;
}
