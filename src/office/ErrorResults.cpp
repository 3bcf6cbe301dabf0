#include "office/ErrorResults.h"

#include "convert/CachedCellValues.h"
#include "convert/XlsxPackage.h"
#include "office/UnoText.h"
#include "office/XlsPreparation.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XArrayFormulaRange.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <QSet>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

SheetErrors::SheetErrors(KeptResults& kept) : m_kept(kept), m_sheet(kept.sheet()) {}

// The sheet's formula cells with an error result not looked at before;
// array cells apart.
bool SheetErrors::findErrors()
{
    m_places.clear();
    m_arrays.clear();
    m_errorRanges = Reference<sheet::XCellRangesQuery>(m_sheet, UNO_QUERY_THROW)
                        ->queryFormulaCells(sheet::FormulaResult::ERROR);
    const uno::Sequence<table::CellRangeAddress> ranges = m_errorRanges->getRangeAddresses();
    for (const table::CellRangeAddress& range : ranges) {
        const auto formulas = Reference<sheet::XCellRangeFormula>(
                                  m_sheet->getCellRangeByPosition(range.StartColumn, range.StartRow,
                                                                  range.EndColumn, range.EndRow),
                                  UNO_QUERY_THROW)
                                  ->getFormulaArray();
        for (sal_Int32 r = 0; r < formulas.getLength(); ++r)
            for (sal_Int32 c = 0; c < formulas[r].getLength(); ++c) {
                const CellPlace place(range.StartColumn + c, range.StartRow + r);
                if (m_seen.contains(place))
                    continue;
                m_places.insert(place);
                if (formulas[r][c].startsWith("{"))
                    m_arrays.insert(place);
            }
    }
    m_seen.unite(m_places);
    return !m_places.isEmpty();
}

// Puts the workbook's results in place of the errors found that differ
// from them. Answers whether any was put in.
bool SheetErrors::keep(const XlsxPackage& package, const QString& part)
{
    const QHash<CellPlace, CachedCellValue> cached = ReadCachedValues(package, part, m_places);
    const QSet<CellPlace> freed = takeArraysApart(cached);
    std::map<CellPlace, CachedCellValue> results;
    QHash<QString, QSet<CellPlace>> showing; // error -> the cells found that show it
    for (const CachedCellValue& value : cached)
        if (value.kind == CachedCellValue::Kind::Error && !showing.contains(value.text))
            showing.insert(value.text, cellsShowing(value.text));
    for (auto it = cached.constBegin(); it != cached.constEnd(); ++it) {
        const CachedCellValue& value = it.value();
        const bool error = value.kind == CachedCellValue::Kind::Error;
        const bool array = m_arrays.contains(it.key());
        if (error && !array && showing.value(value.text).contains(it.key()))
            continue; // the same error
        if (array && !freed.contains(it.key()))
            m_kept.lost(it.key());
        else
            results.emplace(it.key(), value);
    }
    m_kept.put(results);
    return !results.empty();
}

// The cells of the errors found last that show that error (as an .xlsx
// writes it, which is how the office shows its own), found by the
// office's search through what cells show: a few calls for any number
// of cells. An error the office shows otherwise ("Err:502") is found in
// none, and so replaced by one that gives the workbook's.
QSet<CellPlace> SheetErrors::cellsShowing(const QString& error)
{
    QSet<CellPlace> cells;
    Reference<util::XSearchable> searchable(m_errorRanges, UNO_QUERY);
    if (!searchable.is())
        return cells;
    Reference<util::XSearchDescriptor> search = searchable->createSearchDescriptor();
    search->setSearchString(toOU(error));
    Reference<beans::XPropertySet> options(search, UNO_QUERY_THROW);
    options->setPropertyValue(OUString("SearchType"), uno::Any(sal_Int16(1))); // values, not formulas
    options->setPropertyValue(OUString("SearchFormatted"), uno::Any(true));    // as shown: errors too
    options->setPropertyValue(OUString("SearchWords"), uno::Any(true));         // the whole of it
    options->setPropertyValue(OUString("SearchCaseSensitive"), uno::Any(true));
    Reference<sheet::XSheetCellRanges> found(searchable->findAll(search), UNO_QUERY);
    if (!found.is())
        return cells;
    for (const table::CellRangeAddress& r : found->getRangeAddresses())
        for (sal_Int32 row = r.StartRow; row <= r.EndRow; ++row)
            for (sal_Int32 column = r.StartColumn; column <= r.EndColumn; ++column)
                cells.insert({column, row});
    return cells;
}

// An array formula whose every cell was found with an error, and has a
// result in the workbook that can be kept, is removed, so that its cells
// can take their results one by one; answers those cells.
QSet<CellPlace> SheetErrors::takeArraysApart(const QHash<CellPlace, CachedCellValue>& cached)
{
    QSet<CellPlace> freed, looked;
    for (const CellPlace& place : std::as_const(m_arrays)) {
        if (looked.contains(place))
            continue;
        Reference<sheet::XSheetCellCursor> cursor = m_sheet->createCursorByRange(Reference<sheet::XSheetCellRange>(
            m_sheet->getCellRangeByPosition(place.first, place.second, place.first, place.second), UNO_QUERY_THROW));
        cursor->collapseToCurrentArray();
        const table::CellRangeAddress range =
            Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        QList<CellPlace> cells;
        bool whole = true;
        for (sal_Int32 r = range.StartRow; r <= range.EndRow; ++r)
            for (sal_Int32 c = range.StartColumn; c <= range.EndColumn; ++c) {
                const CellPlace at(c, r);
                looked.insert(at);
                cells << at;
                const auto value = cached.constFind(at);
                whole = whole && m_arrays.contains(at) && value != cached.constEnd() && KeptResults::keepable(*value);
            }
        if (whole && m_kept.takeArrayApart(range))
            freed.unite(QSet<CellPlace>(cells.begin(), cells.end()));
    }
    return freed;
}
