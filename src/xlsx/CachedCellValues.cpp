/*
 * Reads the cached results of chosen cells from one sheet part without holding the sheet whole.
 * ReadCachedValues streams the part once. For each wanted cell it records the style and decodes
 * the cell's <is> or <v> through DecodeCellValue, but it only sets aside shared-string indices.
 * After the sheet is read, SharedStrings makes one pass over the shared-strings part and keeps
 * just those indices. SameNumber compares a cached number with one read elsewhere.
 */
#include "xlsx/CachedCellValues.h"

#include "xlsx/XlsxPackage.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <memory>

bool DecodeCellValue(const QString& type, const QString& v, CachedCellValue& value)
{
    bool ok = true;
    // Numbers, booleans and errors are read from the trimmed text, but a text goes to
    // DecodeXlsxString untrimmed, so its spaces stay.
    const QStringView trimmed = QStringView(v).trimmed();
    if (type.isEmpty() || type == QLatin1String("n")) {
        value = {CachedCellValue::Kind::Number, trimmed.toDouble(&ok), QString()};
    } else if (type == QLatin1String("b")) {
        value = {CachedCellValue::Kind::Boolean,
                 trimmed == QLatin1String("1") || trimmed == QLatin1String("true") ? 1.0 : 0.0, QString()};
    } else if (type == QLatin1String("e")) {
        value = {CachedCellValue::Kind::Error, 0, trimmed.toString()};
    } else if (type == QLatin1String("str") || type == QLatin1String("inlineStr")) {
        value = {CachedCellValue::Kind::Text, 0, DecodeXlsxString(v)};
    } else {
        // A shared string ("s") lands here too, because its <v> is an index that the caller
        // resolves.
        ok = false;
    }
    return ok;
}

bool SameNumber(double a, double b)
{
    // The tolerance grows with a, with a floor of 1. For a = 3e6, numbers within 3e-5 count as
    // one; near zero the gap allowed is 1e-11.
    return a == b || std::abs(a - b) <= 1e-11 * std::max(1.0, std::abs(a));
}

QHash<int, QString> SharedStrings(const XlsxPackage& package, const QSet<int>& wanted)
{
    QHash<int, QString> texts;
    const QString part = package.relationship(package.workbookPart(), QStringLiteral("sharedStrings")).target;
    std::unique_ptr<QIODevice> device = part.isEmpty() || wanted.isEmpty() ? nullptr : package.openPart(part);
    ForEachStringItem(device.get(), [&](int index, QXmlStreamReader& xml) {
        if (wanted.contains(index))
            texts.insert(index, StringItemText(xml));
        else
            xml.skipCurrentElement();
        // Once every wanted index has its text, the pass ends. An index beyond the part's items
        // simply stays absent from the result.
        return texts.size() < wanted.size();
    });
    return texts;
}

QHash<CellPlace, CachedCellValue> ReadCachedValues(const XlsxPackage& package, const QString& sheetPart,
                                                   const QSet<CellPlace>& cells, QHash<CellPlace, int>* styles)
{
    QHash<CellPlace, CachedCellValue> values;
    std::unique_ptr<QIODevice> device = cells.isEmpty() ? nullptr : package.openPart(sheetPart);
    if (!device)
        return values;
    QHash<CellPlace, int> shared; // cells holding a shared string: its index
    QXmlStreamReader xml(device.get());
    CellPosition at;
    bool wanted = false;
    int found = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const bool cellStart = IsSpreadsheetElement(xml, "c");
        // A later <c> or <row> start, after every wanted cell was counted, means the last wanted
        // cell's <v> or <is> is already behind. For cells {A1}, reading stops at the next cell's
        // start.
        if ((cellStart || IsSpreadsheetElement(xml, "row")) && found >= cells.size())
            break; // the last wanted cell was read whole
        if (at.step(xml)) {
            // When at.step takes the element as a cell's start, wanted is set for that cell and
            // carries over to the <is> or <v> inside it.
            wanted = cells.contains({at.column(), at.row()});
            found += wanted ? 1 : 0;
            // Only style indices above 0 are recorded.
            if (wanted && styles && at.style() > 0)
                styles->insert({at.column(), at.row()}, at.style());
        } else if (wanted && IsSpreadsheetElement(xml, "is")) {
            values.insert({at.column(), at.row()}, {CachedCellValue::Kind::Text, 0, StringItemText(xml)});
        } else if (wanted && IsSpreadsheetElement(xml, "v")) {
            const QString v = xml.readElementText();
            const QString& type = at.type();
            if (type == QLatin1String("s")) {
                // A shared string's index is kept rather than resolved, since the shared-strings
                // part is read only once all wanted indices are known.
                shared.insert({at.column(), at.row()}, v.trimmed().toInt());
                continue;
            }
            CachedCellValue value;
            if (DecodeCellValue(type, v, value))
                values.insert({at.column(), at.row()}, value);
        }
    }
    if (shared.isEmpty())
        return values;
    const QList<int> indices = shared.values();
    // Duplicate indices collapse in the set, so two cells with the same string ask for it once and
    // both get it below.
    const QHash<int, QString> texts = SharedStrings(package, QSet<int>(indices.begin(), indices.end()));
    for (auto it = shared.constBegin(); it != shared.constEnd(); ++it)
        if (texts.contains(it.value()))
            values.insert(it.key(), {CachedCellValue::Kind::Text, 0, texts.value(it.value())});
    return values;
}
