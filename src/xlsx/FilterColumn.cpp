#include "xlsx/FilterColumn.h"

#include "xlsx/XlsxPackage.h"

#include <QXmlStreamReader>

// Builds one column's criterion by walking every descendant of <filterColumn>. The kind comes from
// the last kind-setting child met, and values or comparisons are collected along the way.
FilterColumn FilterColumn::Read(QXmlStreamReader& xml)
{
    FilterColumn c;
    c.column = xml.attributes().value(QLatin1String("colId")).toInt();
    bool dates = false;
    // The reader starts on <filterColumn> itself, hence depth 1. The loop stops on that element's
    // end tag and leaves the reader there.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QXmlStreamAttributes a = xml.attributes();
        if (IsSpreadsheetElement(xml, "filters")) {
            c.kind = Kind::Values;
            c.blank = IsXmlTrue(a.value(QLatin1String("blank")));
        } else if (IsSpreadsheetElement(xml, "filter")) {
            c.values << DecodeXlsxString(a.value(QLatin1String("val")).toString());
        } else if (IsSpreadsheetElement(xml, "dateGroupItem")) {
            dates = true;
        } else if (IsSpreadsheetElement(xml, "customFilters")) {
            c.kind = Kind::Custom;
            c.all = IsXmlTrue(a.value(QLatin1String("and")));
        } else if (IsSpreadsheetElement(xml, "customFilter")) {
            Comparison comparison;
            // Without an operator, the comparison keeps its default, equal.
            if (a.hasAttribute(QLatin1String("operator")))
                comparison.op = a.value(QLatin1String("operator")).toString();
            comparison.value = DecodeXlsxString(a.value(QLatin1String("val")).toString());
            c.comparisons << comparison;
        } else if (IsSpreadsheetElement(xml, "top10")) {
            c.kind = Kind::Top10;
            // top stays true unless stated, and count stays 10 unless val reads as a number.
            if (a.hasAttribute(QLatin1String("top")))
                c.top = IsXmlTrue(a.value(QLatin1String("top")));
            c.percent = IsXmlTrue(a.value(QLatin1String("percent")));
            bool ok = false;
            const double count = a.value(QLatin1String("val")).toDouble(&ok);
            if (ok)
                c.count = count;
        } else if (IsSpreadsheetElement(xml, "colorFilter")) {
            c.kind = Kind::Colour;
        } else if (IsSpreadsheetElement(xml, "iconFilter")) {
            c.kind = Kind::Icon;
        } else if (IsSpreadsheetElement(xml, "dynamicFilter")) {
            c.kind = Kind::Dynamic;
            c.dynamicType = a.value(QLatin1String("type")).toString();
        }
    }
    // Date group items inside <filters> make it a date filter; any <filter> values met are still
    // kept. A <dateGroupItem> under another kind leaves that kind as it is.
    if (dates && c.kind == Kind::Values)
        c.kind = Kind::Dates;
    return c;
}
