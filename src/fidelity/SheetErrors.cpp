#include "fidelity/SheetErrors.h"

#include "fidelity/UnoConversions.h"
#include "fidelity/XlsPreparation.h"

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

SheetErrors::SheetErrors(SheetResultsPutBack& kept, const SheetValues& values, const QSet<CellPlace>* formulasAsValues)
    : m_kept(kept), m_values(values), m_only(formulasAsValues), m_sheet(kept.sheet())
{
}

// The sheet's formula cells with an error result not looked at before;
// array cells apart.
bool SheetErrors::findErrors()
{
    m_places.clear();
    m_arrays.clear();
    if (!m_values.formulas || (m_only && m_only->isEmpty()))
        return false; // a sheet whose part has no formula has no formula errors

    m_errorRanges = Reference<sheet::XCellRangesQuery>(m_sheet, UNO_QUERY_THROW)
                        ->queryFormulaCells(sheet::FormulaResult::ERROR);
    const uno::Sequence<table::CellRangeAddress> ranges = m_errorRanges->getRangeAddresses();
    for (const table::CellRangeAddress& whole : ranges)
        for (const table::CellRangeAddress& range : RowBands(whole)) {
            const auto formulas = formulasOf(m_sheet, range);
            for (sal_Int32 r = 0; r < formulas.getLength(); ++r)
                for (sal_Int32 c = 0; c < formulas[r].getLength(); ++c) {
                    const CellPlace place(range.StartColumn + c, range.StartRow + r);
                    if (m_seen.contains(place) || (m_only && !m_only->contains(place)))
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
bool SheetErrors::keep()
{
    // The array formulas among the errors, whole: each is kept whole or not at all.
    const QList<table::CellRangeAddress> arrays = arraysOfErrors();
    QSet<CellPlace> wanted = m_places;
    for (const table::CellRangeAddress& r : arrays)
        for (sal_Int32 row = r.StartRow; row <= r.EndRow; ++row)
            for (sal_Int32 column = r.StartColumn; column <= r.EndColumn; ++column)
                wanted.insert({column, row});
    if (m_index.isEmpty())
        for (int i = 0; i < m_values.cells.size(); ++i)
            if (m_values.cells.at(i).origin == SheetValues::Origin::Formula)
                m_index.insert(m_values.cells.at(i).place, i);
    QHash<CellPlace, CachedCellValue> cached; // the workbook's results there
    for (const CellPlace& place : std::as_const(wanted)) {
        const auto i = m_index.constFind(place);
        if (i != m_index.constEnd())
            cached.insert(place, m_values.cells.at(*i).value);
    }
    QHash<QString, QSet<CellPlace>> showing; // error -> the cells found that show it
    for (const CellPlace& place : std::as_const(m_places)) {
        const auto value = cached.constFind(place);
        if (value != cached.constEnd() && value->kind == CachedCellValue::Kind::Error && !showing.contains(value->text))
            showing.insert(value->text, cellsShowing(value->text));
    }
    // An error the office gives as the workbook did stays.
    auto differs = [&](const CellPlace& place) {
        const auto value = cached.constFind(place);
        return value != cached.constEnd()
            && !(value->kind == CachedCellValue::Kind::Error && showing.value(value->text).contains(place));
    };
    std::map<CellPlace, CachedCellValue> results;
    for (const CellPlace& place : std::as_const(m_places))
        if (!m_arrays.contains(place) && differs(place))
            results.emplace(place, cached.value(place));
    for (const table::CellRangeAddress& r : arrays) {
        QList<CellPlace> cells, different;
        bool whole = true;
        for (sal_Int32 row = r.StartRow; row <= r.EndRow; ++row)
            for (sal_Int32 column = r.StartColumn; column <= r.EndColumn; ++column) {
                const CellPlace at(column, row);
                cells << at;
                if (m_places.contains(at) && differs(at))
                    different << at;
                whole = whole && cached.contains(at) && SheetResultsPutBack::keepable(cached.value(at));
            }
        if (different.isEmpty())
            continue;
        if (whole && m_kept.takeArrayApart(r)) {
            for (const CellPlace& at : std::as_const(cells))
                results.emplace(at, cached.value(at));
        } else {
            for (const CellPlace& at : std::as_const(different))
                m_kept.lost(at);
        }
    }
    m_kept.put(results, SheetResultsPutBack::OfficeHad::Errors);
    return !results.empty();
}

// The ranges of the array formulas that have cells among the errors found.
QList<table::CellRangeAddress> SheetErrors::arraysOfErrors() const
{
    QList<table::CellRangeAddress> ranges;
    auto covered = [&](const CellPlace& p) {
        return std::any_of(ranges.cbegin(), ranges.cend(), [&](const table::CellRangeAddress& r) {
            return p.first >= r.StartColumn && p.first <= r.EndColumn && p.second >= r.StartRow && p.second <= r.EndRow;
        });
    };
    for (const CellPlace& place : std::as_const(m_arrays)) {
        if (covered(place))
            continue;
        Reference<sheet::XSheetCellCursor> cursor = m_sheet->createCursorByRange(Reference<sheet::XSheetCellRange>(
            m_sheet->getCellRangeByPosition(place.first, place.second, place.first, place.second), UNO_QUERY_THROW));
        cursor->collapseToCurrentArray();
        ranges << Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
    }
    return ranges;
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
