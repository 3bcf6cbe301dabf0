/*
 * Paints a table style into a sheet's cell formats through the office's UNO property API. paint
 * first saves the cells' own formats that show over a style, then walks the style's areas in
 * order. It merges runs of line-less areas that have the same fill, bold and text colour into one
 * SheetCellRanges set, so each run takes one round of property calls. It sets fill, weight, text
 * colour and a TableBorder2 on each target, and at the end writes the saved own formats back over
 * what it painted. borderLine turns the look's kinds of line into the office's BorderLine2.
 */
#include "fidelity/TableLookPainter.h"

#include "fidelity/UnoConversions.h"

#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellRangeContainer.hpp>
#include <com/sun/star/sheet/XCellFormatRangesSupplier.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/table/TableBorder2.hpp>

#include <map>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

// Widths as the office gives the lines of a workbook's own cells, so that
// its export writes them as the same kinds of line.
table::BorderLine2 borderLine(const TablePartLook::Border& b)
{
    // A BorderLine2 left as constructed has zero widths, so Line::None gives a line that hasLine
    // treats as absent. The colour keeps only its low 24 bits; the top byte is dropped.
    table::BorderLine2 l;
    l.Color = sal_Int32(b.colour & 0xffffff);
    switch (b.line) {
    case TablePartLook::Line::None:
        break;
    case TablePartLook::Line::Thin:
        l.LineStyle = table::BorderLineStyle::SOLID;
        l.LineWidth = l.OuterLineWidth = 26;
        break;
    case TablePartLook::Line::Medium:
        l.LineStyle = table::BorderLineStyle::SOLID;
        l.LineWidth = l.OuterLineWidth = 53;
        break;
    case TablePartLook::Line::Thick:
        l.LineStyle = table::BorderLineStyle::SOLID;
        l.LineWidth = l.OuterLineWidth = 88;
        break;
    case TablePartLook::Line::Double:
        // The export writes only this kind of the office's double lines
        // as a double line.
        l.LineStyle = table::BorderLineStyle::DOUBLE_THIN;
        // Only LineWidth is set for a double line; OuterLineWidth stays zero, unlike the solid
        // kinds.
        l.LineWidth = 53;
        break;
    }
    return l;
}

bool hasLines(const TablePartLook& look)
{
    // True when any of the six edges is set. An area with lines is painted on its own range and is
    // never merged into a set of stripes.
    return look.top.isSet() || look.bottom.isSet() || look.left.isSet() || look.right.isSet() || look.vertical.isSet()
        || look.horizontal.isSet();
}

bool hasLine(const table::BorderLine2& l)
{
    // Any non-zero width counts as a line; all three widths at zero mean no line.
    return l.OuterLineWidth > 0 || l.InnerLineWidth > 0 || l.LineWidth > 0;
}

// The cells' own formats that show over a table style, taken before it is
// painted and put back after.
struct OwnFormat {
    Reference<beans::XPropertySet> range;
    std::vector<std::pair<OUString, uno::Any>> values;
};

// Reads the format ranges of the table's cells (blocks of cells sharing one format). For each
// block it keeps the fill when it is not transparent, a text colour other than automatic or black,
// and each of the four sides that has a line. Blocks with none of these are dropped, so the
// restore in paint touches only cells that have something of their own.
std::vector<OwnFormat> ownFormats(const Reference<table::XCellRange>& cells)
{
    std::vector<OwnFormat> own;
    Reference<sheet::XCellFormatRangesSupplier> supplier(cells, UNO_QUERY);
    // A range that offers no format ranges yields an empty list, and paint then puts nothing back.
    Reference<container::XIndexAccess> ranges(supplier.is() ? supplier->getCellFormatRanges() : nullptr);
    if (!ranges.is())
        return own;
    for (sal_Int32 i = 0; i < ranges->getCount(); ++i) {
        Reference<beans::XPropertySet> range(ranges->getByIndex(i), UNO_QUERY);
        if (!range.is())
            continue;
        OwnFormat f{range, {}};
        // Starts true, so a value that fails to extract counts as no fill of its own.
        bool transparent = true;
        range->getPropertyValue(OUString("IsCellBackgroundTransparent")) >>= transparent;
        if (!transparent)
            f.values.emplace_back(OUString("CellBackColor"), range->getPropertyValue(OUString("CellBackColor")));
        // -1 is the automatic colour, and it also stays -1 when extraction fails, so such a colour
        // is skipped.
        sal_Int32 colour = -1;
        range->getPropertyValue(OUString("CharColor")) >>= colour;
        // Automatic and black are the default text's colour, which a table
        // style's text colour shows over.
        if (colour != -1 && (colour & 0xffffff) != 0)
            f.values.emplace_back(OUString("CharColor"), uno::Any(colour));
        for (const char* side : {"TopBorder", "BottomBorder", "LeftBorder", "RightBorder"}) {
            const OUString name = OUString::createFromAscii(side);
            table::BorderLine2 l;
            if ((range->getPropertyValue(name) >>= l) && hasLine(l))
                f.values.emplace_back(name, uno::Any(l));
        }
        if (!f.values.empty())
            own.push_back(std::move(f));
    }
    return own;
}

} // namespace

TableLookPainter::TableLookPainter(const Reference<lang::XComponent>& doc, const Reference<sheet::XSpreadsheet>& sheet,
                                   sal_Int16 sheetIndex)
    : m_doc(doc), m_sheet(sheet), m_sheetIndex(sheetIndex)
{
}

// An empty area list returns before any format is read or written. Areas are painted in list
// order, so later ones lie over earlier ones. The own formats go back last, so they win over every
// area.
void TableLookPainter::paint(const QRect& table, const QList<TableLookArea>& areas)
{
    if (areas.isEmpty())
        return;
    const Reference<table::XCellRange> tableCells
        = m_sheet->getCellRangeByPosition(table.left(), table.top(), table.right(), table.bottom());
    // Taken before any painting; afterwards the cells would read back the style's values instead
    // of their own.
    const std::vector<OwnFormat> own = ownFormats(tableCells);
    Reference<lang::XMultiServiceFactory> factory(m_doc, UNO_QUERY_THROW);
    // Maps a QRect of zero-based columns and rows to an address on this painter's sheet. QRect's
    // right() and bottom() are inclusive, like the End fields.
    auto address = [this](const QRect& r) {
        table::CellRangeAddress a;
        a.Sheet = m_sheetIndex;
        a.StartColumn = r.left();
        a.StartRow = r.top();
        a.EndColumn = r.right();
        a.EndRow = r.bottom();
        return a;
    };
    for (qsizetype i = 0; i < areas.size();) {
        // Stripes, one area per row or column with one look, are painted
        // as one set of ranges in one call.
        qsizetype end = i + 1;
        const TablePartLook& look = areas.at(i).look;
        const bool lines = hasLines(look);
        // A run grows only when its first area has no lines, and it stops at the first area that
        // has lines or differs in fill, bold or text colour. Example: A (red fill), B (red fill),
        // C (red fill, top line), D (red fill) are painted as A+B as one set, then C alone, then D
        // alone.
        while (!lines && end < areas.size() && !hasLines(areas.at(end).look) && areas.at(end).look.fill == look.fill
               && areas.at(end).look.bold == look.bold && areas.at(end).look.fontColour == look.fontColour)
            ++end;
        Reference<beans::XPropertySet> target;
        // More than one range needs the document's SheetCellRanges service. Passing false to
        // addRangeAddresses keeps the ranges as given instead of merging them.
        if (end - i > 1) {
            Reference<sheet::XSheetCellRangeContainer> set(
                factory->createInstance(OUString("com.sun.star.sheet.SheetCellRanges")), UNO_QUERY_THROW);
            uno::Sequence<table::CellRangeAddress> addresses(sal_Int32(end - i));
            for (qsizetype k = i; k < end; ++k)
                addresses.getArray()[k - i] = address(areas.at(k).cells);
            set->addRangeAddresses(addresses, false);
            target.set(set, UNO_QUERY_THROW);
        } else {
            const QRect& r = areas.at(i).cells;
            target.set(m_sheet->getCellRangeByPosition(r.left(), r.top(), r.right(), r.bottom()), UNO_QUERY_THROW);
        }
        // Each part sets only what it gives. An unset optional leaves the cells' current value,
        // including anything an earlier area painted.
        if (look.fill) {
            // Transparency must be switched off, or the back colour does not show.
            target->setPropertyValue(OUString("IsCellBackgroundTransparent"), uno::Any(false));
            target->setPropertyValue(OUString("CellBackColor"), uno::Any(sal_Int32(*look.fill & 0xffffff)));
        }
        if (look.bold)
            target->setPropertyValue(OUString("CharWeight"), uno::Any(float(awt::FontWeight::BOLD)));
        if (look.fontColour)
            target->setPropertyValue(OUString("CharColor"), uno::Any(sal_Int32(*look.fontColour & 0xffffff)));
        if (lines) {
            table::TableBorder2 border;
            // Sides that are not set are marked invalid, so the range keeps whatever line it
            // already has there. The vertical and horizontal lines are the ones between cells
            // inside the range.
            border.IsTopLineValid = look.top.isSet();
            border.TopLine = borderLine(look.top);
            border.IsBottomLineValid = look.bottom.isSet();
            border.BottomLine = borderLine(look.bottom);
            border.IsLeftLineValid = look.left.isSet();
            border.LeftLine = borderLine(look.left);
            border.IsRightLineValid = look.right.isSet();
            border.RightLine = borderLine(look.right);
            border.IsVerticalLineValid = look.vertical.isSet();
            border.VerticalLine = borderLine(look.vertical);
            border.IsHorizontalLineValid = look.horizontal.isSet();
            border.HorizontalLine = borderLine(look.horizontal);
            target->setPropertyValue(OUString("TableBorder2"), uno::Any(border));
        }
        i = end;
    }
    // Each saved value goes back onto the block it was read from, over whatever the style put
    // there.
    for (const OwnFormat& f : own)
        for (const auto& [name, value] : f.values)
            f.range->setPropertyValue(name, value);
}
