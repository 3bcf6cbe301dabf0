#include "fidelity/AutomaticCalculation.h"
#include "fidelity/PivotOutput.h"

#include "xlsx/PivotTableParts.h"
#include "xlsx/XlsxPackage.h"
#include "fidelity/SheetResultsPutBack.h"
#include "fidelity/UnoConversions.h"
#include "fidelity/WorkbookResultsCheck.h"
#include "fidelity/XlsPreparation.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XDataPilotTable.hpp>
#include <com/sun/star/sheet/XDataPilotTables.hpp>
#include <com/sun/star/sheet/XDataPilotTablesSupplier.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

using Values = uno::Sequence<uno::Sequence<uno::Any>>;

// Whether what the office holds in a cell (a number, a text, empty for an
// empty cell, nothing for #N/A) is what the workbook shows there (null:
// nothing).
bool shows(const uno::Any& office, const CachedCellValue* workbook)
{
    if (!office.hasValue())
        return workbook && workbook->kind == CachedCellValue::Kind::Error && workbook->text == QLatin1String("#N/A");
    double number = 0;
    if (office.getValueTypeClass() == uno::TypeClass_DOUBLE && (office >>= number))
        return workbook && workbook->kind != CachedCellValue::Kind::Text
            && workbook->kind != CachedCellValue::Kind::Error && SameNumber(number, workbook->number);
    OUString text;
    office >>= text;
    if (!workbook)
        return text.isEmpty();
    return (workbook->kind == CachedCellValue::Kind::Text || workbook->kind == CachedCellValue::Kind::Error)
        && toQ(text) == workbook->text;
}

// A cell as the range's data array gives it: a number, or the text it shows.
uno::Any cellData(const Reference<table::XCell>& cell)
{
    switch (cell->getType()) {
    case table::CellContentType_EMPTY:
        return uno::Any(OUString());
    case table::CellContentType_VALUE:
        return uno::Any(cell->getValue());
    case table::CellContentType_FORMULA: {
        sal_Int32 result = 0;
        Reference<beans::XPropertySet>(cell, UNO_QUERY_THROW)->getPropertyValue(OUString("FormulaResultType2")) >>= result;
        if (result == sheet::FormulaResult::VALUE)
            return uno::Any(cell->getValue());
        break;
    }
    default:
        break;
    }
    return uno::Any(Reference<text::XTextRange>(cell, UNO_QUERY_THROW)->getString());
}

// The document's key of a number format code as the workbook writes it
// (in English), added when the document has none; -1 when the office
// cannot read the code. Each code is looked up once.
class NumberFormatKeys {
public:
    explicit NumberFormatKeys(const Reference<lang::XComponent>& doc) : m_doc(doc) {}

    sal_Int32 key(const QString& code)
    {
        if (const auto found = m_keys.constFind(code); found != m_keys.constEnd())
            return *found;
        if (!m_formats.is())
            m_formats = Reference<util::XNumberFormatsSupplier>(m_doc, UNO_QUERY_THROW)->getNumberFormats();
        const lang::Locale english; // the document's own language, which reads English codes here
        sal_Int32 key = -1;
        try {
            key = m_formats->queryKey(toOU(code), english, false);
            if (key < 0)
                key = m_formats->addNew(toOU(code), english);
        } catch (const lang::DisposedException&) {
            throw;
        } catch (const uno::Exception&) {
            key = -1; // a code the office does not read: the cell stays General
        }
        m_keys.insert(code, key);
        return key;
    }

private:
    Reference<lang::XComponent> m_doc;
    Reference<util::XNumberFormats> m_formats;
    QHash<QString, sal_Int32> m_keys;
};

class SheetPivots {
public:
    SheetPivots(const Reference<sheet::XSpreadsheet>& sheet, std::function<void()> allowChanges, NumberFormatKeys& keys)
        : m_sheet(sheet), m_allowChanges(std::move(allowChanges)), m_keys(keys)
    {
    }

    // Whether the office shows the pivot table's output as the workbook
    // does: the same values in its cells, and nothing beyond them.
    bool shown(const PivotTableOutput& pivot)
    {
        QRect bounds;
        for (const QRect& b : pivot.blocks)
            bounds = bounds.united(b);
        for (const QRect& range : officeOutputs())
            if (bounds.intersects(range) && !bounds.contains(range))
                return false;
        for (const QRect& b : pivot.blocks) {
            const Values data = read(b);
            for (int r = 0; r < b.height(); ++r)
                for (int c = 0; c < b.width(); ++c) {
                    if (r >= data.getLength() || c >= data[r].getLength())
                        return false;
                    const auto v = pivot.values.constFind({b.left() + c, b.top() + r});
                    if (!shows(data[r][c], v == pivot.values.constEnd() ? nullptr : &v.value()))
                        return false;
                }
        }
        return true;
    }

    // Where the office shows its pivot tables.
    QList<QRect> officeOutputs() const
    {
        QList<QRect> ranges;
        Reference<sheet::XDataPilotTables> tables =
            Reference<sheet::XDataPilotTablesSupplier>(m_sheet, UNO_QUERY_THROW)->getDataPilotTables();
        for (const OUString& name : tables->getElementNames()) {
            Reference<sheet::XDataPilotTable> table(tables->getByName(name), UNO_QUERY);
            if (!table.is())
                continue;
            const table::CellRangeAddress out = table->getOutputRange();
            ranges << QRect(QPoint(out.StartColumn, out.StartRow), QPoint(out.EndColumn, out.EndRow));
        }
        return ranges;
    }

    // Removes the office's pivot tables over that output, and puts the
    // workbook's values in its place.
    void keepAsCells(const PivotTableOutput& pivot)
    {
        m_allowChanges();
        Reference<sheet::XDataPilotTables> tables =
            Reference<sheet::XDataPilotTablesSupplier>(m_sheet, UNO_QUERY_THROW)->getDataPilotTables();
        const uno::Sequence<OUString> names = tables->getElementNames();
        for (const OUString& name : names) {
            Reference<sheet::XDataPilotTable> table(tables->getByName(name), UNO_QUERY);
            if (!table.is())
                continue;
            const table::CellRangeAddress out = table->getOutputRange();
            const QRect range(QPoint(out.StartColumn, out.StartRow), QPoint(out.EndColumn, out.EndRow));
            if (std::any_of(pivot.blocks.begin(), pivot.blocks.end(), [&](const QRect& b) { return b.intersects(range); }))
                tables->removeByName(name);
        }
        for (const QRect& b : pivot.blocks) {
            write(b, pivot.values);
            formatNumbers(b, pivot.numberFormats);
        }
    }

    // A pivot table that stays one: its output's cells get the workbook's
    // number formats.
    void formatNumbers(const PivotTableOutput& pivot)
    {
        if (pivot.numberFormats.isEmpty())
            return;
        m_allowChanges();
        for (const QRect& b : pivot.blocks)
            formatNumbers(b, pivot.numberFormats);
    }

    // The cells whose error was put in as a formula that gives it.
    const std::vector<Reference<table::XCell>>& errorCells() const { return m_errorCells; }

private:
    Reference<table::XCellRange> range(const QRect& b) const
    {
        return m_sheet->getCellRangeByPosition(b.left(), b.top(), b.right(), b.bottom());
    }

    // The block's data in one call, or cell by cell where the office will
    // not give it whole.
    Values read(const QRect& b)
    {
        try {
            return Reference<sheet::XCellRangeData>(range(b), UNO_QUERY_THROW)->getDataArray();
        } catch (const lang::DisposedException&) {
            throw;
        } catch (const uno::RuntimeException&) {
        }
        Values data(b.height());
        for (int r = 0; r < b.height(); ++r) {
            uno::Sequence<uno::Any> row(b.width());
            for (int c = 0; c < b.width(); ++c)
                row.getArray()[c] = cellData(m_sheet->getCellByPosition(b.left() + c, b.top() + r));
            data.getArray()[r] = row;
        }
        return data;
    }

    // Cells left General (by the removed table, or the office's layout of
    // one) get the workbook's number formats: each run of a row's cells
    // with one format in one call.
    void formatNumbers(const QRect& b, const QHash<CellPlace, QString>& formats)
    {
        if (formats.isEmpty())
            return;
        for (int row = b.top(); row <= b.bottom(); ++row)
            for (int column = b.left(); column <= b.right();) {
                const QString code = formats.value({column, row});
                int end = column + 1;
                while (end <= b.right() && formats.value({end, row}) == code)
                    ++end;
                const sal_Int32 key = code.isEmpty() ? -1 : m_keys.key(code);
                if (key >= 0)
                    Reference<beans::XPropertySet>(m_sheet->getCellRangeByPosition(column, row, end - 1, row),
                                                   UNO_QUERY_THROW)
                        ->setPropertyValue(OUString("NumberFormat"), uno::Any(key));
                column = end;
            }
    }

    void write(const QRect& b, const QHash<CellPlace, CachedCellValue>& values)
    {
        Values data(b.height());
        QList<QPair<CellPlace, OUString>> errors;
        for (int r = 0; r < b.height(); ++r) {
            uno::Sequence<uno::Any> row(b.width());
            for (int c = 0; c < b.width(); ++c) {
                const CellPlace at(b.left() + c, b.top() + r);
                const auto v = values.constFind(at);
                uno::Any& cell = row.getArray()[c];
                const OUString formula =
                    v != values.constEnd() && v->kind == CachedCellValue::Kind::Error ? SheetResultsPutBack::errorFormula(v->text) : OUString();
                if (!formula.isEmpty())
                    errors << qMakePair(at, formula); // put in after the data, which leaves the cell empty
                if (v == values.constEnd() || !formula.isEmpty())
                    cell <<= OUString();
                else if (v->kind == CachedCellValue::Kind::Text || v->kind == CachedCellValue::Kind::Error)
                    cell <<= toOU(v->text); // an error the .xls format has not is shown as it was
                else
                    cell <<= v->number;
            }
            data.getArray()[r] = row;
        }
        Reference<sheet::XCellRangeData>(range(b), UNO_QUERY_THROW)->setDataArray(data);
        for (const auto& [at, formula] : std::as_const(errors)) {
            Reference<table::XCell> cell = m_sheet->getCellByPosition(at.first, at.second);
            cell->setFormula(formula);
            m_errorCells.push_back(cell);
        }
    }

    Reference<sheet::XSpreadsheet> m_sheet;
    std::function<void()> m_allowChanges;
    NumberFormatKeys& m_keys;
    std::vector<Reference<table::XCell>> m_errorCells;
};

} // namespace

QList<ContentLoss> KeepPivotTableOutput(const Reference<lang::XComponent>& doc, const XlsxPackage& package,
                                        const PackageSheets& sheets)
{
    QList<ContentLoss> losses;
    if (!sheets.matched())
        return losses; // no .xlsx, or its sheets are not the document's
    const QHash<int, QList<PivotTableOutput>> pivots = ReadPivotTableOutputs(package);
    if (pivots.isEmpty())
        return losses;
    const std::function<void()> allowChanges = AllowChangesOnce(doc);
    NumberFormatKeys keys(doc);
    std::vector<Reference<table::XCell>> errorCells;
    for (int i = 0; i < int(sheets.sheets.size()); ++i) {
        const auto found = pivots.constFind(i);
        if (found == pivots.constEnd())
            continue;
        const Reference<sheet::XSpreadsheet>& sheet = sheets.sheets[size_t(i)];
        SheetPivots office(sheet, allowChanges, keys);
        for (const PivotTableOutput& pivot : *found) {
            if (office.shown(pivot)) {
                // It stays a pivot table: its cells get the number formats
                // the workbook shows them with, which the office's own
                // layout of the output does not give.
                office.formatNumbers(pivot);
                continue;
            }
            office.keepAsCells(pivot);
            const CellPlace first = pivot.firstCell();
            losses << ContentLoss{
                QString(), toQ(Reference<container::XNamed>(sheet, UNO_QUERY_THROW)->getName()),
                cellName(first.first, first.second),
                LossText(QT_TRANSLATE_NOOP("Losses", "pivot table \"%1\": LibreOffice lays out its output otherwise "
                                                     "than the workbook shows it; it was kept as plain cells with "
                                                     "the values the workbook showed."))
                    .arg(pivot.name),
                LossKind::PivotTableAsCells};
        }
        errorCells.insert(errorCells.end(), office.errorCells().begin(), office.errorCells().end());
    }
    // Error formulas put in while automatic calculation is held off are
    // calculated here, with it on.
    if (!errorCells.empty())
        AutomaticCalculation(doc).whileOn([&](bool held) {
            if (held)
                for (const Reference<table::XCell>& cell : errorCells)
                    cell->getError();
        });
    return losses;
}
