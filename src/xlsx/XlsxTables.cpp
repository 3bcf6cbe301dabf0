#include "xlsx/XlsxTables.h"

#include "xlsx/CellRanges.h"

#include <QXmlStreamReader>

namespace {

bool parseRange(QStringView ref, XlsxTable& table)
{
    QRect range;
    if (!ParseCellRange(ref, range))
        return false;
    table.firstColumn = range.left();
    table.lastColumn = range.right();
    table.firstRow = range.top();
    table.lastRow = range.bottom();
    return true;
}

bool readTable(QIODevice* device, XlsxTable& table)
{
    QXmlStreamReader xml(device);
    bool inAutoFilter = false, ranged = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && IsSpreadsheetElement(xml, "autoFilter"))
            inAutoFilter = false;
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (IsSpreadsheetElement(xml, "table")) {
            table.name = a.value(QLatin1String("displayName")).toString();
            if (table.name.isEmpty())
                table.name = a.value(QLatin1String("name")).toString();
            ranged = parseRange(a.value(QLatin1String("ref")), table);
            if (a.hasAttribute(QLatin1String("headerRowCount")))
                table.headerRows = a.value(QLatin1String("headerRowCount")).toInt();
            table.totalRows = a.value(QLatin1String("totalsRowCount")).toInt();
        } else if (IsSpreadsheetElement(xml, "autoFilter")) {
            table.autoFilter = true;
            inAutoFilter = true;
        } else if (inAutoFilter && IsSpreadsheetElement(xml, "filterColumn")) {
            // A column that only hides its button filters nothing.
            table.filterColumns << FilterColumn::Read(xml);
            table.filtered = table.filtered || table.filterColumns.last().kind != FilterColumn::Kind::None;
        } else if (IsSpreadsheetElement(xml, "tableColumn")) {
            table.columns << a.value(QLatin1String("name")).toString();
        } else if (IsSpreadsheetElement(xml, "tableStyleInfo")) {
            table.style = a.value(QLatin1String("name")).toString();
            auto shows = [&a](const char* name) {
                const QStringView v = a.value(QLatin1String(name));
                return v == QLatin1String("1") || v == QLatin1String("true");
            };
            table.showFirstColumn = shows("showFirstColumn");
            table.showLastColumn = shows("showLastColumn");
            table.showRowStripes = shows("showRowStripes");
            table.showColumnStripes = shows("showColumnStripes");
        }
    }
    return ranged && !xml.hasError() && !table.name.isEmpty();
}

} // namespace

QList<XlsxTable> ReadSheetTables(const XlsxPackage& package, const QString& sheetPart)
{
    QList<XlsxTable> tables;
    for (const XlsxPackage::Relationship& r : package.relationships(sheetPart)) {
        if (r.type != QLatin1String("table") || r.target.isEmpty())
            continue;
        std::unique_ptr<QIODevice> device = package.openPart(r.target);
        XlsxTable table;
        if (device && readTable(device.get(), table))
            tables << table;
    }
    return tables;
}
