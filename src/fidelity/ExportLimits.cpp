#include "fidelity/ExportLimits.h"

#include "fidelity/UnoConversions.h"
#include "xls/XlsGrid.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XScenario.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

constexpr sal_Int32 TextLimit = XlsGrid::CellText;
// Up to this many long texts are named one by one, each with its length.
constexpr int ListedOneByOne = 20;

LossText longTextLoss(qsizetype length)
{
    return LossText(QT_TRANSLATE_NOOP("Losses", "%1 characters of text; the .xls format holds 32,767 in a cell, so "
                                                "the rest was cut."))
        .arg(length);
}

// The sheet's last row and column with something in them (0-based) past
// the grid, one loss each.
void nameCutRowsAndColumns(const QString& name, qint64 lastRow, qint64 lastColumn, QList<ContentLoss>& losses)
{
    if (lastRow >= XlsGrid::Rows)
        losses << ContentLoss{QString(), name, cellName(0, XlsGrid::Rows),
                              LossText(QT_TRANSLATE_NOOP("Losses", "%1 rows; the .xls format holds 65,536, so the "
                                                                   "rows below row 65,536 were cut."))
                                  .arg(lastRow + 1),
                              LossKind::RowsCut};
    if (lastColumn >= XlsGrid::Columns)
        losses << ContentLoss{QString(), name, cellName(XlsGrid::Columns, 0),
                              LossText(QT_TRANSLATE_NOOP("Losses", "%1 columns; the .xls format holds 256, so the "
                                                                   "columns right of column IV were cut."))
                                  .arg(lastColumn + 1),
                              LossKind::ColumnsCut};
}

// Too many long texts to name one by one: one loss at the first.
ContentLoss manyLongTexts(const QString& name, qsizetype count, int column, int row)
{
    return ContentLoss{QString(),
                       name,
                       cellName(column, row),
                       LossText(QT_TRANSLATE_NOOP("Losses", "%1 cells hold more than 32,767 characters of text; the "
                                                            ".xls format holds 32,767 in a cell, so the rest of each "
                                                            "was cut."))
                           .arg(count),
                       LossKind::TextCut,
                       int(count)};
}

// The text constants longer than the format holds, found by the office's
// own search (a regular expression that matches a text's first 32,768
// characters): no text crosses to us, however long and however many. Only
// the cells found are read, one at a time, up to a few. False when the
// search cannot be made, so that the texts are read instead.
bool searchLongTexts(const Reference<sheet::XSpreadsheet>& sheet, const Reference<sheet::XSheetCellRanges>& texts,
                     const QString& name, QList<ContentLoss>& losses)
{
    std::vector<std::pair<sal_Int32, sal_Int32>> cells; // row, column
    try {
        Reference<util::XSearchable> searchable(texts, UNO_QUERY);
        if (!searchable.is())
            return false;
        Reference<util::XSearchDescriptor> search = searchable->createSearchDescriptor();
        search->setSearchString(toOU(QStringLiteral("^[\\s\\S]{%1}").arg(TextLimit + 1)));
        Reference<beans::XPropertySet> options(search, UNO_QUERY_THROW);
        options->setPropertyValue(rtl::OUString("SearchRegularExpression"), uno::Any(true));
        options->setPropertyValue(rtl::OUString("SearchType"), uno::Any(sal_Int16(1))); // values: the text itself
        options->setPropertyValue(rtl::OUString("SearchFormatted"), uno::Any(false));
        Reference<sheet::XSheetCellRanges> found(searchable->findAll(search), UNO_QUERY);
        if (found.is())
            for (const table::CellRangeAddress& r : found->getRangeAddresses())
                for (sal_Int32 row = r.StartRow; row <= r.EndRow; ++row)
                    for (sal_Int32 column = r.StartColumn; column <= r.EndColumn; ++column)
                        cells.emplace_back(row, column);
    } catch (const uno::RuntimeException&) {
        throw; // the office is gone: nothing else will work either
    } catch (const uno::Exception&) {
        return false;
    }
    std::sort(cells.begin(), cells.end());
    if (cells.size() > size_t(ListedOneByOne)) {
        losses << manyLongTexts(name, qsizetype(cells.size()), cells.front().second, cells.front().first);
        return true;
    }
    for (const auto& [row, column] : cells) {
        Reference<text::XTextRange> text(sheet->getCellByPosition(column, row), UNO_QUERY);
        const sal_Int32 length = text.is() ? text->getString().getLength() : 0;
        if (length > TextLimit)
            losses << ContentLoss{QString(), name, cellName(column, row), longTextLoss(length), LossKind::TextCut};
    }
    return true;
}

// The text constants are found in one call; their values are then read in
// bands of rows, one block per band spanning the columns that hold text
// there, so a sheet full of text costs a few round trips, not one per range.
void findLongTexts(const Reference<sheet::XSpreadsheet>& sheet, const QString& name, QList<ContentLoss>& losses)
{
    constexpr sal_Int32 BandRows = 4096;
    constexpr qint64 MaxBlockCells = 1 << 14;
    Reference<sheet::XCellRangesQuery> query(sheet, UNO_QUERY);
    if (!query.is())
        return;
    Reference<sheet::XSheetCellRanges> texts = query->queryContentCells(sheet::CellFlags::STRING);
    if (!texts.is())
        return;
    if (searchLongTexts(sheet, texts, name, losses))
        return;
    const uno::Sequence<table::CellRangeAddress> ranges = texts->getRangeAddresses();
    std::map<sal_Int32, table::CellRangeAddress> bands; // band number -> the block to read
    for (const table::CellRangeAddress& range : ranges)
        for (sal_Int32 band = range.StartRow / BandRows; band <= range.EndRow / BandRows; ++band) {
            const sal_Int32 top = std::max(range.StartRow, band * BandRows);
            const sal_Int32 bottom = std::min(range.EndRow, band * BandRows + BandRows - 1);
            auto [it, fresh] = bands.try_emplace(band, range);
            table::CellRangeAddress& block = it->second;
            if (fresh) {
                block.StartRow = top;
                block.EndRow = bottom;
                continue;
            }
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
        const uno::Sequence<uno::Sequence<uno::Any>> rows = data->getDataArray();
        for (sal_Int32 r = 0; r < rows.getLength(); ++r)
            for (sal_Int32 c = 0; c < rows[r].getLength(); ++c) {
                rtl::OUString text;
                if ((rows[r][c] >>= text) && text.getLength() > TextLimit)
                    losses << ContentLoss{QString(), name, cellName(block.StartColumn + c, block.StartRow + r),
                                          longTextLoss(text.getLength()), LossKind::TextCut};
            }
    };
    for (const auto& [band, block] : bands) {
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
        // The office's own sheet of a scenario is written as the scenario,
        // not as a sheet.
        if (Reference<sheet::XScenario> scenario(sheet, UNO_QUERY); scenario.is() && scenario->getIsScenario())
            continue;
        Reference<sheet::XSheetCellCursor> cursor = sheet->createCursor();
        Reference<sheet::XUsedAreaCursor> used(cursor, UNO_QUERY);
        Reference<sheet::XCellRangeAddressable> address(cursor, UNO_QUERY);
        if (!used.is() || !address.is())
            continue;
        used->gotoEndOfUsedArea(false);
        const table::CellRangeAddress end = address->getRangeAddress();
        const QString name = toQ(Reference<container::XNamed>(sheet, UNO_QUERY_THROW)->getName());
        nameCutRowsAndColumns(name, end.EndRow, end.EndColumn, losses);
        findLongTexts(sheet, name, losses);
    }
    return losses;
}

QList<ContentLoss> ExportLimitLosses(const SheetValues& values, const QString& sheetName)
{
    QList<ContentLoss> losses;
    nameCutRowsAndColumns(sheetName, values.lastRow, values.lastColumn, losses);
    // A part's cells come by row, then column: the order the lines want.
    if (values.longTexts.size() > ListedOneByOne) {
        const CellPlace first = values.longTexts.front().first;
        losses << manyLongTexts(sheetName, values.longTexts.size(), first.first, first.second);
        return losses;
    }
    for (const auto& [place, length] : values.longTexts)
        losses << ContentLoss{QString(), sheetName, cellName(place.first, place.second), longTextLoss(length), LossKind::TextCut};
    return losses;
}
