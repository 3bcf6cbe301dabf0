#include "fidelity/EastAsianFonts.h"

#include "fidelity/UnoConversions.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

// Looked for unit by unit, without a copy of the text: the ideographs
// beyond the first plane (U+20000 to U+3FFFF) begin with the high
// surrogates D840 to D8BF.
bool eastAsian(const QString& text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if ((c >= 0x2E80 && c <= 0x9FFF)     // radicals, kana, CJK symbols and ideographs
            || (c >= 0xAC00 && c <= 0xD7AF)  // Hangul syllables
            || (c >= 0xD840 && c <= 0xD8BF)  // ideographs beyond the first plane
            || (c >= 0xF900 && c <= 0xFAFF)  // compatibility ideographs
            || (c >= 0xFF00 && c <= 0xFFEF)) // half- and full-width forms
            return true;
    }
    return false;
}

// Gives the East Asian font the Western one's name where they differ.
void sameName(const Reference<beans::XPropertySet>& props)
{
    if (!props.is())
        return;
    rtl::OUString western, asian;
    props->getPropertyValue("CharFontName") >>= western;
    props->getPropertyValue("CharFontNameAsian") >>= asian;
    if (!western.isEmpty() && western != asian)
        props->setPropertyValue("CharFontNameAsian", uno::Any(western));
}

} // namespace

bool HasEastAsianText(const PackageValues& values)
{
    for (const QString& s : values.strings)
        if (eastAsian(s))
            return true;
    for (const SheetValues& sheet : values.sheets) {
        for (const QString& s : sheet.texts)
            if (eastAsian(s))
                return true;
        for (const SheetValues::Cell& c : sheet.cells)
            if (eastAsian(c.value.text))
                return true;
    }
    return false;
}

void KeepEastAsianFonts(const Reference<lang::XComponent>& doc, const DocumentSheets& sheets)
{
    AllowDocumentChanges(doc);
    Reference<container::XNameAccess> families =
        Reference<style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies();
    Reference<container::XNameAccess> cellStyles(families->getByName("CellStyles"), UNO_QUERY);
    if (cellStyles.is() && cellStyles->hasByName("Default"))
        sameName(Reference<beans::XPropertySet>(cellStyles->getByName("Default"), UNO_QUERY));
    for (const Reference<sheet::XSpreadsheet>& sheet : sheets) {
        Reference<sheet::XUniqueCellFormatRangesSupplier> formats(sheet, UNO_QUERY);
        if (!formats.is())
            continue;
        Reference<container::XIndexAccess> ranges = formats->getUniqueCellFormatRanges();
        for (sal_Int32 i = 0; ranges.is() && i < ranges->getCount(); ++i)
            sameName(Reference<beans::XPropertySet>(ranges->getByIndex(i), UNO_QUERY));
    }
}
