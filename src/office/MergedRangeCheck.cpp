/*
 * Compares each sheet's merged ranges, as the package's sheet part lists them, with how far down
 * the office's export writes. Sheets and package parts are paired by position. Merges starting
 * outside the .xls grid are dropped first. Among the rest, a merge whose first row lies more than
 * XlsExportRowsPastContent below the sheet's last content row counts as lost. Each sheet gives at
 * most one loss, at its topmost, then leftmost lost merge.
 */
#include "office/MergedRangeCheck.h"

#include "convert/MergedRanges.h"
#include "convert/XlsxPackage.h"
#include "office/UnoText.h"
#include "office/WorkbookResults.h"

#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>

#include <algorithm>
#include <optional>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

constexpr int XlsRows = 65536;
constexpr int XlsColumns = 256;

// Row-major order: (row 3, column 10) comes before (row 5, column 0).
bool before(const MergedRange& a, const MergedRange& b)
{
    return a.firstRow != b.firstRow ? a.firstRow < b.firstRow : a.firstColumn < b.firstColumn;
}

// The losses of one sheet: its merges against what the export writes.
std::optional<ContentLoss> sheetLoss(const Reference<sheet::XSpreadsheet>& sheet, const QList<MergedRange>& ranges)
{
    QList<MergedRange> listed;
    for (const MergedRange& r : ranges)
        if (r.firstRow < XlsRows && r.firstColumn < XlsColumns) // else gone with the rows or columns the format has not
            listed << r;
    // The last content row is at least 0, so a merge starting at row 1000 or above is always kept.
    // The cursor round trip is skipped then.
    if (std::none_of(listed.cbegin(), listed.cend(),
                     [](const MergedRange& r) { return r.firstRow > XlsExportRowsPastContent; }))
        return std::nullopt; // within reach of the export whatever the content
    Reference<sheet::XSheetCellCursor> cursor = sheet->createCursor();
    Reference<sheet::XUsedAreaCursor> used(cursor, UNO_QUERY);
    Reference<sheet::XCellRangeAddressable> address(cursor, UNO_QUERY);
    if (!used.is() || !address.is())
        return std::nullopt;
    used->gotoEndOfUsedArea(false);
    const sal_Int32 lastContentRow = address->getRangeAddress().EndRow;
    int lost = 0;
    std::optional<MergedRange> first;
    for (const MergedRange& r : std::as_const(listed)) {
        // Example: a last content row of 49 keeps merges starting up to row 1049; one starting at
        // row 1050 is lost.
        if (r.firstRow <= lastContentRow + XlsExportRowsPastContent)
            continue;
        ++lost;
        if (!first || before(r, *first))
            first = r;
    }
    if (!first)
        return std::nullopt;
    // Both counts leave out merges outside the grid, as in "3 of 40".
    return ContentLoss{QString(), toQ(Reference<container::XNamed>(sheet, UNO_QUERY_THROW)->getName()),
                       cellName(first->firstColumn, first->firstRow),
                       QStringLiteral("%1 of %2 merged ranges could not be kept; the .xls file holds those cells "
                                      "unmerged.")
                           .arg(lost)
                           .arg(listed.size())};
}

} // namespace

QList<ContentLoss> MergedRangeLosses(const XlsxPackage& package, const PackageSheets& sheets)
{
    QList<ContentLoss> losses;
    // Without a match, no package part is read.
    if (!sheets.matched())
        return losses;
    for (size_t i = 0; i < sheets.sheets.size(); ++i) {
        const QString& part = sheets.parts.at(qsizetype(i)).part;
        // A sheet with no part name is skipped.
        const QList<MergedRange> ranges = part.isEmpty() ? QList<MergedRange>() : ReadMergedRanges(package, part);
        if (ranges.isEmpty())
            continue;
        if (std::optional<ContentLoss> loss = sheetLoss(sheets.sheets[i], ranges))
            losses << *loss;
    }
    return losses;
}
