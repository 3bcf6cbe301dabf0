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

namespace {

// A formula that gives exactly that error, and that the export writes with
// that error as its result; empty for errors the .xls format has not.
OUString errorFormula(const QString& error)
{
    if (error == QLatin1String("#N/A"))
        return OUString("=NA()");
    if (error == QLatin1String("#DIV/0!"))
        return OUString("=1/0");
    for (const char* e : {"#NULL!", "#VALUE!", "#REF!", "#NAME?", "#NUM!"})
        if (error == QLatin1String(e))
            return OUString("=") + toOU(error);
    return OUString();
}

// The first cell of a kind on a sheet, and how many there are.
struct Count {
    int count = 0;
    sal_Int32 column = 0, row = 0;
    void add(sal_Int32 c, sal_Int32 r)
    {
        if (count++ == 0 || r < row || (r == row && c < column)) {
            column = c;
            row = r;
        }
    }
};

class SheetResults {
public:
    SheetResults(const Reference<sheet::XSpreadsheet>& sheet, const Reference<util::XNumberFormatTypes>& formats)
        : m_sheet(sheet), m_formats(formats)
    {
    }

    // The sheet's formula cells with an error result not looked at before;
    // array cells apart.
    bool findErrors()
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
    // from them; `allowChanges` before the first change. Answers whether
    // any was put in.
    bool keep(const XlsxPackage& package, const QString& part, const std::function<void()>& allowChanges)
    {
        const int before = m_values.count + m_errors.count;
        const QHash<CellPlace, CachedCellValue> cached = ReadCachedValues(package, part, m_places);
        const QSet<CellPlace> freed = takeArraysApart(cached, allowChanges);
        std::map<CellPlace, Change> changes; // by column, then row
        QHash<QString, QSet<CellPlace>> showing; // error -> the cells found that show it
        for (const CachedCellValue& value : cached)
            if (value.kind == CachedCellValue::Kind::Error && !showing.contains(value.text))
                showing.insert(value.text, cellsShowing(value.text));
        for (auto it = cached.constBegin(); it != cached.constEnd(); ++it) {
            const auto [column, row] = it.key();
            const CachedCellValue& value = it.value();
            const bool error = value.kind == CachedCellValue::Kind::Error;
            const bool array = m_arrays.contains(it.key());
            if (error && !array && showing.value(value.text).contains(it.key()))
                continue; // the same error
            const OUString formula = error ? errorFormula(value.text) : OUString();
            if ((array && !freed.contains(it.key())) || (error && formula.isEmpty())) {
                m_lost.add(column, row);
                continue;
            }
            changes.emplace(it.key(), Change{value, formula});
            (error ? m_errors : m_values).add(column, row);
        }
        if (!changes.empty())
            allowChanges();
        // Runs down a column of one kind of change are put in by one call.
        for (auto first = changes.begin(); first != changes.end();) {
            auto last = first;
            for (auto next = std::next(last); next != changes.end() && next->first.first == first->first.first
                 && next->first.second == last->first.second + 1 && next->second.group() == first->second.group();
                 ++next)
                last = next;
            put(first, std::next(last));
            first = std::next(last);
        }
        return m_values.count + m_errors.count > before;
    }

    struct Change {
        CachedCellValue value;
        OUString formula; // for an error
        int group() const // 0: a number or a text, 1: a boolean, 2: an error
        {
            return value.kind == CachedCellValue::Kind::Error ? 2 : value.kind == CachedCellValue::Kind::Boolean ? 1 : 0;
        }
    };
    using Changes = std::map<CellPlace, Change>;

    // Puts a run of changes of one kind down a column in place: values as
    // data (text as text, never read as a formula), errors as formulas,
    // booleans with the boolean format. Cell by cell where the office will
    // not take the run whole.
    void put(Changes::const_iterator first, Changes::const_iterator end)
    {
        const sal_Int32 column = first->first.first, top = first->first.second;
        const sal_Int32 bottom = std::prev(end)->first.second;
        const int group = first->second.group();
        Reference<table::XCellRange> range = m_sheet->getCellRangeByPosition(column, top, column, bottom);
        try {
            if (group == 2) {
                uno::Sequence<uno::Sequence<OUString>> formulas(bottom - top + 1);
                for (auto it = first; it != end; ++it)
                    formulas.getArray()[it->first.second - top] = uno::Sequence<OUString>(&it->second.formula, 1);
                Reference<sheet::XCellRangeFormula>(range, UNO_QUERY_THROW)->setFormulaArray(formulas);
                m_errorRuns.push_back(range);
            } else {
                uno::Sequence<uno::Sequence<uno::Any>> data(bottom - top + 1);
                for (auto it = first; it != end; ++it) {
                    const CachedCellValue& v = it->second.value;
                    const uno::Any cell =
                        v.kind == CachedCellValue::Kind::Text ? uno::Any(toOU(v.text)) : uno::Any(v.number);
                    data.getArray()[it->first.second - top] = uno::Sequence<uno::Any>(&cell, 1);
                }
                Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
            }
        } catch (const lang::DisposedException&) {
            throw;
        } catch (const uno::RuntimeException&) {
            for (auto it = first; it != end; ++it) {
                Reference<table::XCell> cell = m_sheet->getCellByPosition(column, it->first.second);
                const CachedCellValue& v = it->second.value;
                if (group == 2)
                    cell->setFormula(it->second.formula);
                else if (v.kind == CachedCellValue::Kind::Text)
                    Reference<text::XTextRange>(cell, UNO_QUERY_THROW)->setString(toOU(v.text));
                else
                    cell->setValue(v.number);
            }
            if (group == 2)
                m_errorRuns.push_back(range);
        }
        if (group == 1 && m_formats.is())
            Reference<beans::XPropertySet>(range, UNO_QUERY_THROW)
                ->setPropertyValue(OUString("NumberFormat"),
                                   uno::Any(m_formats->getStandardFormat(util::NumberFormat::LOGICAL, lang::Locale())));
    }

    // The cells of the errors found last that show that error (as an .xlsx
    // writes it, which is how the office shows its own), found by the
    // office's search through what cells show: a few calls for any number
    // of cells. An error the office shows otherwise ("Err:502") is found in
    // none, and so replaced by one that gives the workbook's.
    QSet<CellPlace> cellsShowing(const QString& error)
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
    QSet<CellPlace> takeArraysApart(const QHash<CellPlace, CachedCellValue>& cached,
                                    const std::function<void()>& allowChanges)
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
                    whole = whole && m_arrays.contains(at) && value != cached.constEnd()
                        && (value->kind != CachedCellValue::Kind::Error || !errorFormula(value->text).isEmpty());
                }
            if (!whole)
                continue;
            allowChanges();
            Reference<sheet::XArrayFormulaRange>(
                m_sheet->getCellRangeByPosition(range.StartColumn, range.StartRow, range.EndColumn, range.EndRow),
                UNO_QUERY_THROW)
                ->setArrayFormula(OUString());
            freed.unite(QSet<CellPlace>(cells.begin(), cells.end()));
        }
        return freed;
    }

    bool hasErrorFormulas() const { return !m_errorRuns.empty(); }
    // The error formulas put in: calculated, so that the export writes
    // their results.
    void calculate()
    {
        for (const Reference<table::XCellRange>& run : m_errorRuns)
            Reference<sheet::XCellRangeData>(run, UNO_QUERY_THROW)->getDataArray();
    }

    QList<ContentLoss> report() const
    {
        QList<ContentLoss> losses;
        if (!(m_values.count || m_errors.count || m_lost.count))
            return losses;
        const QString sheet = toQ(Reference<container::XNamed>(m_sheet, UNO_QUERY_THROW)->getName());
        auto add = [&](const Count& count, const QString& what) {
            if (count.count)
                losses << ContentLoss{QString(), sheet, cellName(count.column, count.row), what.arg(count.count)};
        };
        add(m_values, QStringLiteral("%1 formula(s) LibreOffice cannot calculate as the workbook did; their results "
                                     "from the workbook were kept as values, without the formula."));
        add(m_errors, QStringLiteral("%1 formula(s) LibreOffice calculates into another error than the workbook did; "
                                     "the workbook's error was kept, without the formula."));
        add(m_lost, QStringLiteral("%1 formula(s) LibreOffice cannot calculate as the workbook did, whose results "
                                   "could not be kept (array formulas in error only in part, errors the .xls format "
                                   "has not); the .xls file holds LibreOffice's error there."));
        return losses;
    }

private:
    Reference<sheet::XSpreadsheet> m_sheet;
    Reference<util::XNumberFormatTypes> m_formats;
    Reference<sheet::XSheetCellRanges> m_errorRanges; // the errors found last
    QSet<CellPlace> m_places, m_arrays; // their cells, and the array cells among them
    QSet<CellPlace> m_seen;             // every error found
    std::vector<Reference<table::XCellRange>> m_errorRuns; // the error formulas put in
    Count m_values, m_errors, m_lost;
};

} // namespace

OUString ErrorFormula(const QString& error)
{
    return errorFormula(error);
}

QList<ContentLoss> KeepResultsOverErrors(const Reference<lang::XComponent>& doc, const QString& source)
{
    QList<ContentLoss> losses;
    Reference<sheet::XSpreadsheetDocument> spreadsheet(doc, UNO_QUERY);
    if (!spreadsheet.is() || source.isEmpty())
        return losses;
    Reference<container::XIndexAccess> sheets(spreadsheet->getSheets(), UNO_QUERY_THROW);
    Reference<util::XNumberFormatsSupplier> formats(doc, UNO_QUERY);
    Reference<util::XNumberFormatTypes> types(formats.is() ? formats->getNumberFormats() : nullptr, UNO_QUERY);
    // The package, opened when the first sheet with errors asks for it.
    std::optional<XlsxPackage> package;
    QList<XlsxPackage::Sheet> parts;
    bool changesAllowed = false;
    auto allowChanges = [&] {
        if (!changesAllowed)
            AllowDocumentChanges(doc);
        changesAllowed = true;
    };
    std::vector<SheetResults> all;
    for (sal_Int32 i = 0; i < sheets->getCount(); ++i)
        all.emplace_back(Reference<sheet::XSpreadsheet>(sheets->getByIndex(i), UNO_QUERY_THROW), types);
    // A value put in makes the formulas that depend on it calculate again,
    // and some of those give errors in their turn (a cube function that
    // read the error of another): they are looked for again, a few times
    // at most.
    for (int round = 0; round < 4; ++round) {
        bool changed = false;
        for (sal_Int32 i = 0; i < sal_Int32(all.size()); ++i) {
            if (!all[i].findErrors())
                continue;
            if (!package) {
                package.emplace(source);
                if (package->isOpen() && package->workbookPart().endsWith(QLatin1String(".xml")))
                    parts = package->sheets();
                if (parts.size() != qsizetype(all.size()))
                    return losses; // no .xlsx, or its sheets are not the document's
            }
            if (!parts.at(i).part.isEmpty() && all[i].keep(*package, parts.at(i).part, allowChanges))
                changed = true;
        }
        if (!changed)
            break;
    }
    // Formulas put in while automatic calculation is held off are
    // calculated here, with it on (otherwise the export calculates them).
    Reference<sheet::XCalculatable> calculation(doc, UNO_QUERY);
    if (calculation.is() && !calculation->isAutomaticCalculationEnabled()
        && std::any_of(all.begin(), all.end(), [](const SheetResults& r) { return r.hasErrorFormulas(); })) {
        calculation->enableAutomaticCalculation(true);
        for (SheetResults& results : all)
            results.calculate();
        calculation->enableAutomaticCalculation(false);
    }
    for (const SheetResults& results : all)
        losses += results.report();
    return losses;
}
