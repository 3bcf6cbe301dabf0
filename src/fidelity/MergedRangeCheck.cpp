#include "fidelity/MergedRangeCheck.h"

#include "xlsx/MergedRanges.h"
#include "xlsx/XlsxPackage.h"
#include "fidelity/UnoConversions.h"
#include "fidelity/WorkbookResultsCheck.h"
#include "xls/XlsGrid.h"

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

// The losses of one sheet: its merges against what the export writes.
QList<ContentLoss> sheetLosses(const Reference<sheet::XSpreadsheet>& sheet, const QList<MergedRange>& ranges)
{
    QList<MergedRange> listed;
    LossTally cut; // reaching past the grid: written cut at its edge
    for (const MergedRange& r : ranges) {
        if (r.firstRow >= XlsGrid::Rows || r.firstColumn >= XlsGrid::Columns)
            continue; // gone with the rows or columns the format has not
        listed << r;
        if (r.lastRow >= XlsGrid::Rows || r.lastColumn >= XlsGrid::Columns)
            cut.add(r.firstColumn, r.firstRow);
    }
    LossTally lost;
    if (std::any_of(listed.cbegin(), listed.cend(),
                    [](const MergedRange& r) { return r.firstRow > XlsExportRowsPastContent; })) {
        // Only then can one be beyond the export's reach: the used area is asked.
        Reference<sheet::XSheetCellCursor> cursor = sheet->createCursor();
        Reference<sheet::XUsedAreaCursor> used(cursor, UNO_QUERY);
        Reference<sheet::XCellRangeAddressable> address(cursor, UNO_QUERY);
        if (used.is() && address.is()) {
            used->gotoEndOfUsedArea(false);
            const sal_Int32 lastContentRow = address->getRangeAddress().EndRow;
            for (const MergedRange& r : std::as_const(listed))
                if (r.firstRow > lastContentRow + XlsExportRowsPastContent)
                    lost.add(r.firstColumn, r.firstRow);
        }
    }
    if (!lost.count && !cut.count)
        return {};
    const QString name = toQ(Reference<container::XNamed>(sheet, UNO_QUERY_THROW)->getName());
    // "%2", the count, is filled in by the tally.
    return lost.said(name,
                     LossText(QT_TRANSLATE_NOOP("Losses", "%2 of %1 merged ranges could not be kept; the .xls "
                                                          "file holds those cells unmerged."))
                         .arg(listed.size()),
                     LossKind::MergedRangeCut)
           + cut.said(name,
                      LossText(QT_TRANSLATE_NOOP("Losses", "%1 merged range(s) reach past row 65,536 or column "
                                                           "IV; the .xls file holds them cut at its edge.")),
                      LossKind::MergedRangeCut);
}

} // namespace

QList<ContentLoss> MergedRangeLosses(const XlsxPackage& package, const PackageSheets& sheets)
{
    QList<ContentLoss> losses;
    if (!sheets.matched())
        return losses;
    for (size_t i = 0; i < sheets.sheets.size(); ++i) {
        const QString& part = sheets.parts.at(qsizetype(i)).part;
        const QList<MergedRange> ranges = part.isEmpty() ? QList<MergedRange>() : ReadMergedRanges(package, part);
        if (ranges.isEmpty())
            continue;
        losses += sheetLosses(sheets.sheets[i], ranges);
    }
    return losses;
}
