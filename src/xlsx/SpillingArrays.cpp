#include "xlsx/SpillingArrays.h"

#include "xlsx/CellRanges.h"
#include "xlsx/XlsxPackage.h"

#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

#include <memory>

namespace {

// The 1-based "cm" values that mark a dynamic array, from the metadata part.
QSet<int> dynamicArrayMetadata(const XlsxPackage& package, const QString& workbook)
{
    QSet<int> dynamic;
    const QString part = package.relationship(workbook, QStringLiteral("sheetMetadata")).target;
    std::unique_ptr<QIODevice> device = part.isEmpty() ? nullptr : package.openPart(part);
    if (!device)
        return dynamic;
    QStringList typeNames;              // metadataTypes, 1-based in "t"
    QList<bool> dynamicBlocks;          // the XLDAPR future-metadata blocks, 0-based in "v"
    QList<QPair<int, int>> cellRecords; // each cellMetadata block's first record: (t, v)
    enum class In { None, Future, Cell } in = In::None;
    bool inBlock = false;
    bool recordTaken = false;
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            if (IsSpreadsheetElement(xml, "futureMetadata") || IsSpreadsheetElement(xml, "cellMetadata"))
                in = In::None;
            if (IsSpreadsheetElement(xml, "bk"))
                inBlock = false;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (IsSpreadsheetElement(xml, "metadataType")) {
            typeNames << a.value(QLatin1String("name")).toString();
        } else if (IsSpreadsheetElement(xml, "futureMetadata")) {
            in = a.value(QLatin1String("name")) == QLatin1String("XLDAPR") ? In::Future : In::None;
        } else if (IsSpreadsheetElement(xml, "cellMetadata")) {
            in = In::Cell;
        } else if (IsSpreadsheetElement(xml, "bk") && in != In::None) {
            inBlock = true;
            recordTaken = false;
            if (in == In::Future)
                dynamicBlocks << false;
            else
                cellRecords << qMakePair(0, -1);
        } else if (inBlock && in == In::Future && xml.name() == QLatin1String("dynamicArrayProperties")) {
            const QStringView f = a.value(QLatin1String("fDynamic"));
            dynamicBlocks.last() = f == QLatin1String("1") || f == QLatin1String("true");
        } else if (inBlock && in == In::Cell && IsSpreadsheetElement(xml, "rc") && !recordTaken) {
            recordTaken = true;
            cellRecords.last() = qMakePair(a.value(QLatin1String("t")).toInt(), a.value(QLatin1String("v")).toInt());
        }
    }
    for (qsizetype i = 0; i < cellRecords.size(); ++i) {
        const auto [t, v] = cellRecords.at(i);
        if (t >= 1 && t <= typeNames.size() && typeNames.at(t - 1) == QLatin1String("XLDAPR") && v >= 0
            && v < dynamicBlocks.size() && dynamicBlocks.at(v))
            dynamic.insert(int(i + 1));
    }
    return dynamic;
}

// Whether "B2:C9" (or "B2") covers more than one cell.
bool spansCells(QStringView ref)
{
    QRect range;
    return ParseCellRange(ref, range) && (range.width() > 1 || range.height() > 1);
}

SpillingArrays sheetArrays(const XlsxPackage& package, const XlsxPackage::Sheet& sheet, const QSet<int>& dynamic)
{
    SpillingArrays found;
    found.sheet = sheet.name;
    std::unique_ptr<QIODevice> device = package.openPart(sheet.part);
    if (!device)
        return found;
    QString cell;      // the cell being read, when it is a dynamic one
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (IsSpreadsheetElement(xml, "c")) {
            const QXmlStreamAttributes a = xml.attributes();
            cell = dynamic.contains(a.value(QLatin1String("cm")).toInt()) ? a.value(QLatin1String("r")).toString()
                                                                             : QString();
        } else if (!cell.isEmpty() && IsSpreadsheetElement(xml, "f")) {
            if (spansCells(xml.attributes().value(QLatin1String("ref"))) && found.count++ == 0)
                found.firstCell = cell;
            cell.clear();
        }
    }
    return found;
}

} // namespace

QList<SpillingArrays> ReadSpillingArrays(const XlsxPackage& package)
{
    QList<SpillingArrays> sheets;
    const QString workbook = package.workbookPart();
    if (workbook.isEmpty())
        return sheets;
    const QSet<int> dynamic = dynamicArrayMetadata(package, workbook);
    if (dynamic.isEmpty())
        return sheets;
    for (const XlsxPackage::Sheet& sheet : package.sheets()) {
        SpillingArrays found = sheetArrays(package, sheet, dynamic);
        if (found.count > 0)
            sheets << found;
    }
    return sheets;
}
