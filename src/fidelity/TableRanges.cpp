/*
 * Keeps what the .xls export can hold of a workbook's tables, and names what it cannot. keep runs
 * per sheet before the store. It cuts each table to the .xls grid, paints a known built-in style
 * into its cells, makes the first table with filter buttons the sheet's unnamed database range
 * with its autofilter on, adds the table's name as a range name, and builds loss lines from
 * whatever failed. What it kept is recorded in m_kept, which filterOf and checkWritten read, so
 * both answer only after keep. m_theme is read lazily within one keep call and shared by every
 * table painted in it.
 */
#include "fidelity/TableRanges.h"

#include "fidelity/TableLookPainter.h"
#include "fidelity/UnoConversions.h"
#include "fidelity/XlsPreparation.h"
#include "xlsx/XlsxPackage.h"
#include "xls/XlsWorkbook.h"
#include "xls/XlsGrid.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/sheet/TableFilterField3.hpp>
#include <com/sun/star/sheet/XDatabaseRange.hpp>
#include <com/sun/star/sheet/XNamedRanges.hpp>
#include <com/sun/star/sheet/XSheetFilterDescriptor3.hpp>
#include <com/sun/star/sheet/XUnnamedDatabaseRanges.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/util/XProtectable.hpp>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

QString rangeText(const XlsxTable& t)
{
    // The table's first and last cell names, joined by a colon, for the loss lines.
    return CellName(t.firstColumn, t.firstRow) + QLatin1Char(':') + CellName(t.lastColumn, t.lastRow);
}

// "$'Sheet'.$A$1:$C$5", as the office's named ranges take a reference.
QString absoluteReference(const QString& sheet, const XlsxTable& t)
{
    // Counts the characters before the first digit (the column letters) and puts a $ before them
    // and before the row, so a cell name C5 becomes $C$5.
    auto cell = [](int column, int row) {
        const QString name = CellName(column, row);
        qsizetype digits = 0;
        while (!name.at(digits).isDigit())
            ++digits;
        return QLatin1Char('$') + name.left(digits) + QLatin1Char('$') + name.mid(digits);
    };
    QString quoted = sheet;
    // Single quotes inside the sheet name are doubled, as quoted sheet names need: a sheet named
    // Q1's data gives $'Q1''s data'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("$'%1'.%2:%3").arg(quoted, cell(t.firstColumn, t.firstRow), cell(t.lastColumn, t.lastRow));
}

// The office's objects of the document that hold database ranges and names.
struct DocumentRanges {
    Reference<sheet::XUnnamedDatabaseRanges> unnamed;
    Reference<container::XNameAccess> databaseRanges;
    Reference<sheet::XNamedRanges> names;

    // A property that fails to extract leaves its reference empty; each use tests is() first, or
    // its caller does.
    explicit DocumentRanges(const Reference<lang::XComponent>& doc)
    {
        Reference<beans::XPropertySet> props(doc, UNO_QUERY_THROW);
        props->getPropertyValue(OUString("UnnamedDatabaseRanges")) >>= unnamed;
        props->getPropertyValue(OUString("DatabaseRanges")) >>= databaseRanges;
        props->getPropertyValue(OUString("NamedRanges")) >>= names;
    }

    // Whether the sheet has an autofilter of its own (its unnamed database range's).
    bool sheetHasAutoFilter(sal_Int32 sheet) const
    {
        if (!unnamed.is() || !unnamed->hasByTable(sheet))
            return false;
        Reference<beans::XPropertySet> range(unnamed->getByTable(sheet), UNO_QUERY);
        bool on = false;
        // False when the range is missing, the AutoFilter value does not extract as a bool, or it
        // is off.
        return range.is() && (range->getPropertyValue(OUString("AutoFilter")) >>= on) && on;
    }

    // The table's range made the sheet's unnamed database range, with its
    // autofilter on and the criteria of the table's own filter.
    void makeSheetAutoFilter(sal_Int32 sheet, const XlsxTable& t) const
    {
        table::CellRangeAddress address;
        address.Sheet = sal_Int16(sheet);
        address.StartColumn = t.firstColumn;
        address.StartRow = t.firstRow;
        address.EndColumn = t.lastColumn;
        address.EndRow = t.lastRow;
        // Replaces whatever unnamed range the sheet had. keep calls this only when the sheet had
        // no autofilter of its own and no earlier table took the filter.
        unnamed->setByTable(address);
        // The range is read back after setByTable, so the object changed below is the one just
        // set.
        Reference<beans::XPropertySet> range(unnamed->getByTable(sheet), UNO_QUERY_THROW);
        range->setPropertyValue(OUString("AutoFilter"), uno::Any(true));
        // Criteria are copied only for a table marked as filtered whose name was imported as a
        // database range. Otherwise the autofilter gets buttons and no criteria.
        if (!t.filtered || !databaseRanges.is() || !databaseRanges->hasByName(toOU(t.name)))
            return;
        Reference<sheet::XDatabaseRange> from(databaseRanges->getByName(toOU(t.name)), UNO_QUERY);
        Reference<sheet::XSheetFilterDescriptor3> criteria(from.is() ? from->getFilterDescriptor() : nullptr,
                                                           UNO_QUERY);
        Reference<sheet::XSheetFilterDescriptor3> to(
            Reference<sheet::XDatabaseRange>(range, UNO_QUERY_THROW)->getFilterDescriptor(), UNO_QUERY_THROW);
        // Only the filter fields are copied from the imported range; the descriptor's other
        // settings stay as the new range has them.
        if (criteria.is())
            to->setFilterFields3(criteria->getFilterFields3());
    }

    // The table's name as a range name over its cells; false when a name of
    // that spelling exists or the office refuses it.
    bool addName(const QString& sheetName, const XlsxTable& t) const
    {
        if (!names.is() || names->hasByName(toOU(t.name)))
            return false;
        table::CellAddress base;
        // The reference is absolute, so the default base address has no effect. Type 0 makes a
        // plain range name.
        names->addNewByName(toOU(t.name), toOU(absoluteReference(sheetName, t)), base, 0);
        // addNewByName returns nothing, so success is judged by whether the name exists
        // afterwards.
        return names->hasByName(toOU(t.name));
    }
};

// `unstyled`: the tables whose style could not be written into their cells.
LossText tablesLine(const QList<XlsxTable>& tables, bool everyNameKept, const QList<XlsxTable>& unstyled)
{
    // Always called with at least one table, because keep skips a sheet whose cut-down list is
    // empty.
    const XlsxTable& first = tables.first();
    if (tables.size() == 1)
        return LossText(QT_TRANSLATE_NOOP("Losses", "Table \"%1\" (%2) is written as a plain range%3: the .xls "
                                                    "format has no tables%4."))
            .arg(first.name, rangeText(first),
                 everyNameKept ? LossText(QT_TRANSLATE_NOOP("Losses", " with its name")) : LossText(),
                 unstyled.isEmpty() ? LossText()
                                    : LossText(QT_TRANSLATE_NOOP("Losses", ", so its table style \"%1\" is not kept"))
                                          .arg(first.style));
    LossText styles;
    // With several tables there are three cases: every style lost, some lost (counted, naming the
    // first one and its style), or none, which adds nothing.
    if (unstyled.size() == tables.size())
        styles = LossText(QT_TRANSLATE_NOOP("Losses", ", so their table styles are not kept"));
    else if (!unstyled.isEmpty())
        styles = LossText(QT_TRANSLATE_NOOP("Losses", ", so the table styles of %1 of them (first: \"%2\", style "
                                                      "\"%3\") are not kept"))
                     .arg(unstyled.size())
                     .arg(unstyled.first().name, unstyled.first().style);
    return LossText(QT_TRANSLATE_NOOP("Losses", "%1 tables (first: \"%2\", %3) are written as plain ranges%4: the "
                                                ".xls format has no tables%5."))
        .arg(tables.size())
        .arg(first.name, rangeText(first),
             everyNameKept ? LossText(QT_TRANSLATE_NOOP("Losses", " with their names")) : LossText(), styles);
}

LossText namesLine(const QList<XlsxTable>& tables)
{
    if (tables.size() == 1)
        return LossText(QT_TRANSLATE_NOOP("Losses", "The name of table \"%1\" (%2) could not be kept as a range name "
                                                    "in the .xls file; a name of that spelling exists, or "
                                                    "LibreOffice refused it."))
            .arg(tables.first().name, rangeText(tables.first()));
    return LossText(QT_TRANSLATE_NOOP("Losses", "The names of %1 tables (first: \"%2\", %3) could not be kept as "
                                                "range names in the .xls file; names of that spelling exist, or "
                                                "LibreOffice refused them."))
        .arg(tables.size())
        .arg(tables.first().name, rangeText(tables.first()));
}

LossText filtersLine(const QList<XlsxTable>& tables, bool sheetFilter)
{
    // The reason depends on whether the sheet had an autofilter before keep, not on which table
    // took the filter.
    const LossText why = sheetFilter ? LossText(QT_TRANSLATE_NOOP("Losses", "the sheet's own autofilter takes the "
                                                                            "one the .xls format holds"))
                                     : LossText(QT_TRANSLATE_NOOP("Losses", "the .xls format holds one autofilter per "
                                                                            "sheet"));
    if (tables.size() == 1)
        return LossText(QT_TRANSLATE_NOOP("Losses", "The filter buttons of table \"%1\" (%2) cannot be kept: %3."))
            .arg(tables.first().name, rangeText(tables.first()), why);
    return LossText(QT_TRANSLATE_NOOP("Losses", "The filter buttons of %1 tables (first: \"%2\", %3) cannot be kept: "
                                                "%4."))
        .arg(tables.size())
        .arg(tables.first().name, rangeText(tables.first()), why);
}

} // namespace

// The table's style written into its cells' formats; false when the
// style is not one of those known, or the workbook has no theme to
// colour it with.
bool TableRanges::paintLook(const Reference<lang::XComponent>& doc, const Reference<sheet::XSpreadsheet>& sheet,
                            sal_Int32 index, const XlsxPackage& package, const XlsxTable& t)
{
    // Read once per keep call, at the first table with a style, and reused for the sheet's later
    // tables and other sheets.
    if (!m_theme) {
        m_theme = WorkbookTheme::read(package);
    }
    const std::optional<TableStyleLook> look = TableStyleLook::builtIn(t.style, *m_theme);
    if (!look)
        return false;
    // The cells of a protected sheet take no format through the office's
    // API, and it says nothing of it.
    Reference<util::XProtectable> protectable(sheet, UNO_QUERY);
    // A protected sheet is reported as unstyled instead of being painted with no effect.
    if (protectable.is() && protectable->isProtected())
        return false;
    try {
        TableLookPainter(doc, sheet, sal_Int16(index))
            .paint(QRect(QPoint(t.firstColumn, t.firstRow), QPoint(t.lastColumn, t.lastRow)), look->areas(t));
    } catch (const uno::RuntimeException&) {
        throw;
    } catch (const uno::Exception& e) {
        qWarning("LibreOffice would not take the look of table %s into its cells: %s", qPrintable(t.name),
                 qPrintable(toQ(e.Message)));
        return false;
    }
    return true;
}

// First clears what an earlier call kept, so filterOf and checkWritten describe only this call.
// When the package's sheets do not match the document's, it returns with nothing changed or kept.
QList<ContentLoss> TableRanges::keep(const Reference<lang::XComponent>& doc, const XlsxPackage& package,
                                     const PackageSheets& sheets, const QList<QList<XlsxTable>>& read)
{
    QList<ContentLoss> losses;
    m_kept.clear();
    m_theme.reset();
    if (!sheets.matched())
        return losses;
    // The document's range objects are fetched only once a sheet has a table to keep.
    std::optional<DocumentRanges> ranges;
    const std::function<void()> allowChanges = AllowChangesOnce(doc);
    for (qsizetype i = 0; i < sheets.parts.size(); ++i) {
        const QString& part = sheets.parts.at(i).part;
        // A sheet with no part in the package has no tables to keep.
        if (part.isEmpty())
            continue;
        // value() gives an empty list when `read` has fewer entries than there are sheets.
        QList<XlsxTable> tables = read.value(i);
        // What lies beyond the .xls grid is cut by the export (and said by
        // the limits' check); a table is kept within the grid.
        tables.removeIf([](const XlsxTable& t) { return t.firstRow >= XlsGrid::Rows || t.firstColumn >= XlsGrid::Columns; });
        if (tables.isEmpty())
            continue;
        for (XlsxTable& t : tables) {
            // A table that starts inside the grid but runs past its edge is cut at the last row
            // and column. For example, one ending below the last row ends at XlsGrid::Rows - 1.
            t.lastRow = std::min(t.lastRow, XlsGrid::Rows - 1);
            t.lastColumn = std::min(t.lastColumn, XlsGrid::Columns - 1);
        }
        if (!ranges)
            ranges.emplace(doc);
        // Called for each sheet that has tables, before anything on it changes.
        allowChanges();
        const sal_Int32 index = sal_Int32(i);
        const QString sheetName = toQ(Reference<container::XNamed>(sheets.sheets[size_t(i)], UNO_QUERY_THROW)->getName());
        // Read once, before any table takes the autofilter, so it reflects only the sheet's own
        // filter; it chooses the reason in the filters line.
        const bool sheetFilter = ranges->sheetHasAutoFilter(index);
        // Once true, no later table of the sheet takes the autofilter. A table whose attempt
        // throws leaves it false, so the next table with buttons tries.
        bool filterTaken = sheetFilter;
        QList<XlsxTable> filtersLost, namesLost, unstyled;
        for (const XlsxTable& t : std::as_const(tables)) {
            Kept kept{int(i), sheetName, t};
            // A table with no style is neither painted nor counted as unstyled.
            if (!t.style.isEmpty() && !paintLook(doc, sheets.sheets[size_t(i)], index, package, t))
                unstyled << t;
            // Without the unnamed-ranges object no filter can be made, and the table's buttons are
            // named as lost.
            if (t.autoFilter && !filterTaken && ranges->unnamed.is()) {
                try {
                    ranges->makeSheetAutoFilter(index, t);
                    kept.filter = filterTaken = true;
                } catch (const uno::RuntimeException&) {
                    throw; // the office is gone, or will not work either way
                } catch (const uno::Exception& e) {
                    qWarning("LibreOffice would not make table %s an autofilter: %s", qPrintable(t.name),
                             qPrintable(toQ(e.Message)));
                }
            }
            if (t.autoFilter && !kept.filter)
                filtersLost << t;
            try {
                // Every table tries for its name, whatever happened to its filter.
                kept.name = ranges->addName(sheetName, t);
            } catch (const lang::DisposedException&) {
                throw; // the office is gone
            } catch (const uno::Exception& e) {
                // A name the office refuses (one that reads as a cell, as
                // other writers than Excel allow) is no reason to fail the
                // workbook: it is named as not kept.
                qWarning("LibreOffice would not name the range of table %s: %s", qPrintable(t.name),
                         qPrintable(toQ(e.Message)));
            }
            if (!kept.name)
                namesLost << t;
            // Each table is recorded, kept or not, with its cut-down range; checkWritten acts only
            // on the flags that are true.
            m_kept << kept;
        }
        const QString cell = CellName(tables.first().firstColumn, tables.first().firstRow);
        // One line per sheet names all its tables. Lost names and lost filters get a line each
        // only when there are any, placed at the first such table's first cell.
        losses << ContentLoss{QString(), sheetName, cell, tablesLine(tables, namesLost.isEmpty(), unstyled), LossKind::TableNotKept};
        if (!namesLost.isEmpty())
            losses << ContentLoss{QString(), sheetName, CellName(namesLost.first().firstColumn, namesLost.first().firstRow),
                                  namesLine(namesLost), LossKind::TableNotKept};
        if (!filtersLost.isEmpty())
            losses << ContentLoss{QString(), sheetName,
                                  CellName(filtersLost.first().firstColumn, filtersLost.first().firstRow),
                                  filtersLine(filtersLost, sheetFilter), LossKind::TableNotKept};
    }
    return losses;
}

// The first kept table of that sheet that took the filter; there is at most one per sheet, because
// filterTaken stops later ones. The pointer points into m_kept.
const XlsxTable* TableRanges::filterOf(int sheet) const
{
    for (const Kept& k : m_kept)
        if (k.sheet == sheet && k.filter)
            return &k.table;
    return nullptr;
}

QList<ContentLoss> TableRanges::checkWritten(const XlsWorkbook& book) const
{
    QList<ContentLoss> losses;
    for (const Kept& k : m_kept) {
        const XlsxTable& t = k.table;
        if (k.filter) {
            const XlsName* range = book.builtInName(k.sheet, XlsName::FilterDatabase);
            const QRect cells(QPoint(t.firstColumn, t.firstRow), QPoint(t.lastColumn, t.lastRow));
            // The filter counts as written only when the sheet exists in the read-back book, its
            // autofilter has one button per table column, and the sheet's built-in filter-database
            // name has its first area exactly on the table's cells. For example, columns 2 to 5
            // need 4 buttons.
            const bool written = k.sheet < book.sheets.size()
                && book.sheets.at(k.sheet).autoFilter.buttons == t.lastColumn - t.firstColumn + 1 && range
                && !range->areas.isEmpty() && range->areas.first().cells == cells;
            if (!written)
                losses << ContentLoss{QString(), k.sheetName, CellName(t.firstColumn, t.firstRow),
                                      LossText(QT_TRANSLATE_NOOP("Losses", "The filter buttons of table \"%1\" (%2) "
                                                                           "were not written to the .xls file."))
                                          .arg(t.name, rangeText(t)),
                                      LossKind::TableNotKept};
        }
        if (k.name) {
            // Names match without regard to case, and built-in names are skipped. The name's range
            // is not compared.
            const bool written = std::any_of(book.names.begin(), book.names.end(), [&](const XlsName& n) {
                return n.builtIn == XlsName::NotBuiltIn && n.name.compare(t.name, Qt::CaseInsensitive) == 0;
            });
            if (!written)
                losses << ContentLoss{QString(), k.sheetName, CellName(t.firstColumn, t.firstRow),
                                      LossText(QT_TRANSLATE_NOOP("Losses", "The name of table \"%1\" (%2) was not "
                                                                           "written to the .xls file."))
                                          .arg(t.name, rangeText(t)),
                                      LossKind::TableNotKept};
        }
    }
    return losses;
}
