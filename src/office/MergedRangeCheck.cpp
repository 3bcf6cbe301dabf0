#include "office/MergedRangeCheck.h"

#include "convert/MergedRanges.h"
#include "convert/XlsxPackage.h"
#include "office/UnoText.h"
#include "office/WorkbookResults.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/util/XMergeable.hpp>

#include <algorithm>
#include <optional>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

constexpr int XlsRows = 65536;
constexpr int XlsColumns = 256;

bool before(const MergedRange& a, const MergedRange& b)
{
    return a.firstRow != b.firstRow ? a.firstRow < b.firstRow : a.firstColumn < b.firstColumn;
}

// The losses of one sheet: its merges against the document and the export.
std::optional<ContentLoss> sheetLoss(const Reference<sheet::XSpreadsheet>& sheet, const QList<MergedRange>& ranges)
{
    Reference<sheet::XSheetCellCursor> cursor = sheet->createCursor();
    Reference<sheet::XUsedAreaCursor> used(cursor, UNO_QUERY);
    Reference<sheet::XCellRangeAddressable> address(cursor, UNO_QUERY);
    if (!used.is() || !address.is())
        return std::nullopt;
    used->gotoEndOfUsedArea(false);
    const sal_Int32 lastContentRow = address->getRangeAddress().EndRow;

    int listed = 0;
    int lost = 0;
    std::optional<MergedRange> first;
    auto lose = [&](const MergedRange& r) {
        ++lost;
        if (!first || before(r, *first))
            first = r;
    };
    QList<MergedRange> inDocument; // kept by the export, if the document has them
    for (const MergedRange& r : ranges) {
        if (r.firstRow >= XlsRows || r.firstColumn >= XlsColumns)
            continue; // gone with the rows or columns the format has not
        ++listed;
        if (r.firstRow > lastContentRow + XlsExportRowsPastContent)
            lose(r);
        else
            inDocument << r;
    }
    const qsizetype looked = std::min<qsizetype>(inDocument.size(), SampledMerges);
    const bool sampled = looked < inDocument.size();
    bool sampledLost = false; // then more may be lost than were seen
    for (qsizetype k = 0; k < looked; ++k) {
        const MergedRange& r = inDocument.at(sampled ? k * inDocument.size() / looked : k);
        Reference<util::XMergeable> cell(sheet->getCellRangeByPosition(r.firstColumn, r.firstRow, r.firstColumn, r.firstRow),
                                         UNO_QUERY);
        if (cell.is() && !cell->getIsMerged()) {
            lose(r);
            sampledLost = sampled;
        }
    }
    if (!first)
        return std::nullopt;
    const QString count = sampledLost ? QStringLiteral("At least %1").arg(lost) : QString::number(lost);
    return ContentLoss{QString(), toQ(Reference<container::XNamed>(sheet, UNO_QUERY_THROW)->getName()),
                       cellName(first->firstColumn, first->firstRow),
                       QStringLiteral("%1 of %2 merged ranges could not be kept; the .xls file holds those cells "
                                      "unmerged.")
                           .arg(count)
                           .arg(listed)};
}

} // namespace

QList<ContentLoss> MergedRangeLosses(const Reference<lang::XComponent>& doc, const XlsxPackage& package)
{
    QList<ContentLoss> losses;
    if (!HoldsPackageSheets(doc, package))
        return losses;
    Reference<sheet::XSpreadsheetDocument> spreadsheet(doc, UNO_QUERY_THROW);
    const QList<XlsxPackage::Sheet> parts = package.sheets();
    Reference<container::XIndexAccess> sheets(spreadsheet->getSheets(), UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
        if (parts.at(i).part.isEmpty())
            continue;
        const QList<MergedRange> ranges = ReadMergedRanges(package, parts.at(i).part);
        if (ranges.isEmpty())
            continue;
        Reference<sheet::XSpreadsheet> sheet(sheets->getByIndex(i), UNO_QUERY_THROW);
        if (std::optional<ContentLoss> loss = sheetLoss(sheet, ranges))
            losses << *loss;
    }
    return losses;
}
