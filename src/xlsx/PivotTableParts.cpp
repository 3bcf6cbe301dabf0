#include "xlsx/PivotTableParts.h"

#include "xlsx/CellRanges.h"
#include "xlsx/SheetFeatures.h"
#include "xlsx/XlsxPackage.h"

#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// The largest pivot output read whole; beyond it, a pivot table is left
// as the office lays it out (its cells would cost more than the sheet).
constexpr qint64 MaxPivotCells = 1'000'000;

// A pivot table part: its name, and the blocks of its output. Page fields
// stand above the table, one row each (rowPageCount), ending one row above
// it; side by side (colPageCount) they take a caption and a value cell
// each, with an empty column between.
bool readPivotTable(const XlsxPackage& package, const QString& part, PivotTableOutput& pivot)
{
    std::unique_ptr<QIODevice> device = package.openPart(part);
    if (!device)
        return false;
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (IsSpreadsheetElement(xml, "pivotTableDefinition")) {
            pivot.name = xml.attributes().value(QLatin1String("name")).toString();
        } else if (IsSpreadsheetElement(xml, "location")) {
            const QXmlStreamAttributes a = xml.attributes();
            QRect table;
            if (!ParseCellRange(a.value(QLatin1String("ref")), table))
                return false;
            pivot.blocks << table;
            const int rows = a.value(QLatin1String("rowPageCount")).toInt();
            const int columns = a.value(QLatin1String("colPageCount")).toInt();
            const int top = std::max(0, table.top() - 1 - rows), bottom = table.top() - 2;
            if (rows > 0 && bottom >= top)
                pivot.blocks << QRect(QPoint(table.left(), top), QPoint(table.left() + 3 * std::max(columns, 1) - 2, bottom));
            return true;
        }
    }
    return false;
}

} // namespace

CellPlace PivotTableOutput::firstCell() const
{
    CellPlace first(-1, -1);
    for (const QRect& b : blocks)
        if (first.second < 0 || b.top() < first.second || (b.top() == first.second && b.left() < first.first))
            first = {b.left(), b.top()};
    return first;
}

QHash<int, QList<PivotTableOutput>> ReadPivotTableOutputs(const XlsxPackage& package)
{
    QHash<int, QList<PivotTableOutput>> pivots;
    const QString workbook = package.workbookPart();
    if (workbook.isEmpty() || package.relationship(workbook, QStringLiteral("pivotCacheDefinition")).target.isEmpty())
        return pivots;
    const QList<XlsxPackage::Sheet> sheets = package.sheets();
    std::optional<PackageStyles> styles; // read when a pivot table's cell names a style
    for (int i = 0; i < sheets.size(); ++i) {
        if (sheets.at(i).part.isEmpty())
            continue;
        QList<PivotTableOutput> found;
        QSet<CellPlace> cells;
        for (const XlsxPackage::Relationship& r : package.relationships(sheets.at(i).part)) {
            PivotTableOutput pivot;
            if (r.type != QLatin1String("pivotTable") || r.target.isEmpty() || !readPivotTable(package, r.target, pivot))
                continue;
            qint64 size = 0;
            for (const QRect& b : std::as_const(pivot.blocks))
                size += qint64(b.width()) * b.height();
            if (size > MaxPivotCells)
                continue;
            for (const QRect& b : std::as_const(pivot.blocks))
                for (int row = b.top(); row <= b.bottom(); ++row)
                    for (int column = b.left(); column <= b.right(); ++column)
                        cells.insert({column, row});
            found << pivot;
        }
        if (found.isEmpty())
            continue;
        QHash<CellPlace, int> cellStyles;
        const QHash<CellPlace, CachedCellValue> values = ReadCachedValues(package, sheets.at(i).part, cells, &cellStyles);
        if (!cellStyles.isEmpty() && !styles)
            styles = ReadPackageStyles(package);
        for (PivotTableOutput& pivot : found)
            for (const QRect& b : std::as_const(pivot.blocks))
                for (int row = b.top(); row <= b.bottom(); ++row)
                    for (int column = b.left(); column <= b.right(); ++column)
                    {
                        if (const auto v = values.constFind({column, row}); v != values.constEnd())
                            pivot.values.insert(v.key(), v.value());
                        if (const auto s = cellStyles.constFind({column, row}); s != cellStyles.constEnd())
                            if (const QString code = styles->numberFormat(*s); !code.isEmpty())
                                pivot.numberFormats.insert(s.key(), code);
                    }
        pivots.insert(i, found);
    }
    return pivots;
}
