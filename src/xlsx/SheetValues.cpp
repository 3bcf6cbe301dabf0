#include "xlsx/SheetValues.h"

#include "xlsx/CellRanges.h"
#include "xlsx/LoneSurrogates.h"
#include "xlsx/WorkbookPart.h"
#include "xlsx/XlsxPackage.h"
#include "xls/XlsGrid.h"

#include <QDate>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

namespace {

// A text the office may hold otherwise than written.
bool marked(const QString& text, bool escaped)
{
    return escaped || text.contains(QLatin1Char('\r'));
}

// The ranges of array formulas or data tables met so far that may still
// hold cells to come, each with its number: cells come by row, so a range
// is dropped once the rows are past it.
class OpenRanges {
public:
    void add(const QRect& r, int number) { m_open.append({r, number}); }
    // The number of the range that holds the cell; -1 when none does.
    int find(int column, int row)
    {
        int found = -1;
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            if (m_open.at(i).first.bottom() < row)
                m_open.remove(i);
            else if (m_open.at(i).first.contains(column, row))
                found = m_open.at(i).second;
        }
        return found;
    }

private:
    QList<QPair<QRect, int>> m_open;
};

// One <c> element, read to its end. One is kept for a whole part, so that
// the text of <v> goes into the same buffer cell after cell.
struct RawCell {
    bool formula = false;
    QString formulaText; // <f> as written; empty for a shared formula's other cells
    bool valueGiven = false; // a <v>, read or not
    bool hasValue = false;
    QString value;      // <v> as written
    bool hasInline = false;
    bool inlineEscaped = false;
    bool inlinePhonetic = false;
    QString inlineText; // <is>, decoded
};

// The element's text, as readElementText() gives it, into a buffer whose
// memory is kept.
void readTextInto(QXmlStreamReader& xml, QString& text)
{
    text.resize(0);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters())
            text.append(xml.text());
        else if (xml.isEndElement())
            break;
        else if (xml.isStartElement())
            xml.skipCurrentElement(); // none in <v>
    }
}

// `needsValue` tells, once the cell's formula is known or not, whether its
// value is wanted: the text of others is skipped, not copied.
template <class NeedsValue>
void readCell(QXmlStreamReader& xml, QList<QRect>& arrays, OpenRanges& openArrays, OpenRanges& tables,
              NeedsValue needsValue, RawCell& cell)
{
    cell.formula = cell.valueGiven = cell.hasValue = cell.hasInline = cell.inlineEscaped = cell.inlinePhonetic = false;
    cell.inlineText = QString();
    cell.formulaText.resize(0);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement())
            break; // </c>: every child is read to its own end below
        if (!xml.isStartElement())
            continue;
        if (IsSpreadsheetElement(xml, "f")) {
            cell.formula = true;
            const QXmlStreamAttributes a = xml.attributes();
            const QStringView type = a.value(QLatin1String("t"));
            QRect range;
            if ((type == QLatin1String("array") || type == QLatin1String("dataTable"))
                && ParseCellRange(a.value(QLatin1String("ref")), range)) {
                if (type == QLatin1String("array")) {
                    openArrays.add(range, int(arrays.size()));
                    arrays << range;
                } else {
                    tables.add(range, 0);
                }
            }
            readTextInto(xml, cell.formulaText);
        } else if (IsSpreadsheetElement(xml, "v")) {
            cell.valueGiven = true;
            if (needsValue(cell.formula)) { // <f> comes first
                readTextInto(xml, cell.value);
                cell.hasValue = true;
            } else {
                xml.skipCurrentElement();
            }
        } else if (IsSpreadsheetElement(xml, "is")) {
            cell.inlineText = StringItemText(xml, &cell.inlineEscaped, &cell.inlinePhonetic);
            cell.hasInline = true;
        } else {
            xml.skipCurrentElement();
        }
    }
}

// A formula's result as written; false when there is none to compare.
bool formulaResult(const RawCell& raw, const QString& type, bool dates1904, CachedCellValue& value)
{
    if (type == QLatin1String("inlineStr")) {
        if (!raw.hasInline)
            return false;
        value = {CachedCellValue::Kind::Text, 0, raw.inlineText};
        return true;
    }
    if (!raw.hasValue)
        return false;
    if (type == QLatin1String("d")) {
        value.kind = CachedCellValue::Kind::Number;
        return IsoDateSerial(raw.value.trimmed(), dates1904, value.number);
    }
    // false for a shared string, whose text is looked up after the pass, or no type known
    return DecodeCellValue(type, raw.value, value);
}

// A plain cell's value as written, kept compact; false when it has none.
bool plainValue(const RawCell& raw, const QString& type, qsizetype sharedCount, QStringList& texts,
                SheetValues::Plain& cell)
{
    using Kind = CachedCellValue::Kind;
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = raw.hasValue ? QStringView(raw.value).trimmed().toInt(&ok) : -1;
        if (!ok || index < 0 || index >= sharedCount)
            return false;
        cell.kind = Kind::Text;
        cell.text = index;
        cell.shared = true;
        return true;
    }
    QString text;
    if (type == QLatin1String("inlineStr")) {
        if (!raw.hasInline)
            return false;
        cell.kind = Kind::Text;
        text = WithoutLoneSurrogates(raw.inlineText);
    } else {
        CachedCellValue value;
        if (!raw.hasValue || !DecodeCellValue(type, raw.value, value))
            return false; // a date (not plain), or no type known
        cell.kind = value.kind;
        if (value.kind == Kind::Number || value.kind == Kind::Boolean) {
            cell.number = value.number;
            return true;
        }
        text = value.kind == Kind::Text ? WithoutLoneSurrogates(value.text) : value.text;
    }
    cell.text = int(texts.size());
    texts << text;
    return true;
}

// A text longer than an .xls cell holds, noted with its length: a shared
// string's by its index, an inline one's or a formula's text result as
// written.
void noteLongText(SheetValues& out, CellPlace place, const RawCell& raw, const QString& type,
                  const QHash<int, qsizetype>& longStrings)
{
    qsizetype length = 0;
    if (type == QLatin1String("s") && raw.hasValue && !longStrings.isEmpty())
        length = longStrings.value(QStringView(raw.value).trimmed().toInt(), 0);
    else if (type == QLatin1String("inlineStr") && raw.hasInline)
        length = raw.inlineText.size();
    else if (type == QLatin1String("str") && raw.hasValue && raw.value.size() > XlsGrid::CellText)
        length = DecodeXlsxString(raw.value).size();
    if (length > XlsGrid::CellText)
        out.longTexts.append({place, length});
}

} // namespace

QHash<int, QString> MarkedSharedStrings(const XlsxPackage& package, QStringList* all,
                                        QHash<int, qsizetype>* longLengths, QSet<int>* phonetic)
{
    QHash<int, QString> texts;
    const QString part = package.relationship(package.workbookPart(), QStringLiteral("sharedStrings")).target;
    std::unique_ptr<QIODevice> device = part.isEmpty() ? nullptr : package.openPart(part);
    ForEachStringItem(device.get(), [&](int index, QXmlStreamReader& xml) {
        bool escaped = false, readings = false;
        const QString text = StringItemText(xml, &escaped, &readings);
        if (phonetic && readings)
            phonetic->insert(index);
        if (marked(text, escaped))
            texts.insert(index, text);
        if (longLengths && text.size() > XlsGrid::CellText)
            longLengths->insert(index, text.size());
        if (all)
            *all << text;
        return true;
    });
    return texts;
}

SheetValues ReadSheetValues(const XlsxPackage& package, const QString& sheetPart,
                            const QHash<int, QString>& markedStrings, bool dates1904, const std::atomic<bool>* stop,
                            const QStringList* allStrings, const PackageStyles& styles,
                            const QHash<int, qsizetype>& longStrings, const QSet<int>& phoneticStrings)
{
    SheetValues out;
    std::unique_ptr<QIODevice> device = package.openPart(sheetPart);
    if (!device)
        return out;
    OpenRanges arrays, tables;
    QList<QPair<SheetValues::Cell, int>> sharedResults; // formulas' results that are shared strings: their index
    QXmlStreamReader xml(device.get());
    CellPosition at;
    RawCell raw;
    bool cellsBegun = false, cellsRead = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && IsSpreadsheetElement(xml, "sheetData")) {
            cellsRead = true;
            break;
        }
        if (!xml.isStartElement())
            continue;
        if (!cellsBegun) {
            cellsBegun = IsSpreadsheetElement(xml, "sheetData");
            if (!cellsBegun)
                out.features.see(xml, styles);
            continue;
        }
        if (!at.step(xml))
            continue;
        if (stop && stop->load(std::memory_order_relaxed))
            break;
        out.features.seeCell(at.column(), at.row(), at.richValue(), at.style(), styles);
        const QString& type = at.type();
        const int column = at.column(), row = at.row();
        auto addPlain = [&](const RawCell& raw) {
            SheetValues::Plain plain;
            plain.column = column;
            plain.row = row;
            if (plainValue(raw, type, allStrings->size(), out.texts, plain))
                out.plain << plain;
        };
        SheetValues::Cell cell;
        cell.place = {column, row};
        // Whether the cell is part of an array formula or a data table met
        // before it (whose first cell comes before any other).
        const bool inArray = arrays.find(column, row) >= 0;
        const bool inTable = tables.find(column, row) >= 0;
        const bool textOrDate = type == QLatin1String("str") || type == QLatin1String("d")
            || (type == QLatin1String("s")
                && (!markedStrings.isEmpty() || !longStrings.isEmpty() || !phoneticStrings.isEmpty()));
        // What lies beyond the .xls grid is cut (and said) by the export's
        // limits: nothing of it is kept here.
        const bool beyond = row >= XlsGrid::Rows || column >= XlsGrid::Columns;
        readCell(
            xml, out.arrays, arrays, tables,
            [&](bool formula) { return !beyond && (allStrings || formula || inArray || inTable || textOrDate); }, raw);
        out.formulas = out.formulas || raw.formula;
        if (raw.formula || raw.valueGiven || raw.hasInline || styles.shownEmpty.contains(at.style())) {
            out.lastRow = std::max(out.lastRow, row);
            out.lastColumn = std::max(out.lastColumn, column);
        }
        if (beyond)
            continue;
        noteLongText(out, {column, row}, raw, type, longStrings);
        if ((type == QLatin1String("s") && raw.hasValue && phoneticStrings.contains(raw.value.trimmed().toInt()))
            || (type == QLatin1String("inlineStr") && raw.inlinePhonetic))
            out.features.phoneticCells.add(column, row);
        if (raw.formula && !raw.formulaText.isEmpty())
            out.formulaTexts.append({{column, row}, raw.formulaText});
        cell.array = arrays.find(column, row); // an array's first cell too, now its formula was read
        if (raw.formula || cell.array >= 0 || inTable) {
            if (type == QLatin1String("s") && raw.hasValue) { // a result that is a shared string
                cell.value.kind = CachedCellValue::Kind::Text;
                sharedResults.append({cell, raw.value.trimmed().toInt()});
                continue;
            }
            if (formulaResult(raw, type, dates1904, cell.value)) {
                cell.value.text = WithoutLoneSurrogates(cell.value.text); // as the office holds such text
                out.cells << cell;
            }
            continue;
        }
        cell.origin = SheetValues::Origin::Text;
        cell.value.kind = CachedCellValue::Kind::Text;
        if (type == QLatin1String("s") && raw.hasValue) {
            const auto text = markedStrings.constFind(raw.value.trimmed().toInt());
            if (text == markedStrings.constEnd()) {
                if (allStrings)
                    addPlain(raw);
                continue;
            }
            cell.value.text = *text;
        } else if (type == QLatin1String("inlineStr") && raw.hasInline && marked(raw.inlineText, raw.inlineEscaped)) {
            cell.value.text = raw.inlineText;
        } else if (type == QLatin1String("str") && raw.hasValue
                   && marked(raw.value, raw.value.contains(QLatin1String("_x")))) {
            cell.value.text = DecodeXlsxString(raw.value);
        } else if (type == QLatin1String("d") && raw.hasValue) {
            cell.origin = SheetValues::Origin::Date;
            cell.value.kind = CachedCellValue::Kind::Number;
            if (!IsoDateSerial(raw.value.trimmed(), dates1904, cell.value.number))
                continue;
        } else {
            if (allStrings)
                addPlain(raw);
            continue;
        }
        cell.value.text = WithoutLoneSurrogates(cell.value.text);
        out.cells << cell;
    }
    if (cellsRead)
        out.features.readTail(xml, styles);
    out.features.resolveLinks(package, sheetPart);
    out.features.readRelatedParts(package, sheetPart);
    if (!sharedResults.isEmpty()) {
        QSet<int> indices;
        for (const auto& [cell, index] : std::as_const(sharedResults))
            indices.insert(index);
        const QHash<int, QString> texts = SharedStrings(package, indices);
        for (auto [cell, index] : std::as_const(sharedResults))
            if (texts.contains(index)) {
                cell.value.text = WithoutLoneSurrogates(texts.value(index));
                out.cells << cell;
            }
    }
    return out;
}

PackageValues ReadPackageValues(const XlsxPackage& package, const std::atomic<bool>* stop, bool everyValue)
{
    PackageValues values;
    if (!package.isOpen() || !package.workbookPart().endsWith(QLatin1String(".xml")))
        return values;
    QStringList& all = values.strings;
    QHash<int, qsizetype> longStrings;
    QSet<int> phonetic;
    const QHash<int, QString> marked =
        MarkedSharedStrings(package, everyValue ? &all : nullptr, &longStrings, &phonetic);
    for (QString& text : all)
        text = WithoutLoneSurrogates(std::move(text)); // as the office holds such text
    const bool dates1904 = package.workbook().dates1904;
    const PackageStyles styles = ReadPackageStyles(package);
    values.everyValue = everyValue;
    values.dates1904 = dates1904;
    values.fontNames = styles.fontNames;
    values.colours = styles.colours;
    values.cellFormats = int(styles.cellNumberFormats.size());
    for (const XlsxPackage::Sheet& sheet : package.sheets())
        if (!sheet.part.isEmpty() && !values.sheets.contains(sheet.part))
            values.sheets.insert(sheet.part, ReadSheetValues(package, sheet.part, marked, dates1904, stop,
                                                             everyValue ? &all : nullptr, styles, longStrings,
                                                             phonetic));
    values.read = !(stop && stop->load());
    return values;
}

CachedCellValue SheetValues::value(const Plain& cell, const QStringList& sharedStrings) const
{
    CachedCellValue v{cell.kind, cell.number, QString()};
    if (cell.text >= 0)
        v.text = (cell.shared ? sharedStrings : texts).value(cell.text);
    return v;
}

// An ISO 8601 duration of days, hours, minutes and seconds ("PT24H0M0.000S",
// "P1DT12H", "-PT30M") as days; false for another text, and for years or
// months, which have no one length.
static bool isoDurationDays(const QString& text, double& days)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(-)?P(?:(\d+(?:\.\d+)?)D)?(?:T(?:(\d+(?:\.\d+)?)H)?(?:(\d+(?:\.\d+)?)M)?(?:(\d+(?:\.\d+)?)S)?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch() || text.endsWith(QLatin1Char('T')) || text.endsWith(QLatin1Char('P'))
        || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0 && m.capturedLength(4) == 0 && m.capturedLength(5) == 0))
        return false;
    days = m.captured(2).toDouble() + (m.captured(3).toDouble() * 3600.0 + m.captured(4).toDouble() * 60.0
                                       + m.captured(5).toDouble()) / 86400.0;
    if (m.capturedLength(1))
        days = -days;
    return true;
}

bool IsoDateSerial(const QString& text, bool dates1904, double& serial)
{
    if (text.startsWith(QLatin1Char('P')) || text.startsWith(QLatin1String("-P")))
        return isoDurationDays(text, serial);
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(?:(\d{4})-(\d{2})-(\d{2}))?(?:T?(\d{2}):(\d{2})(?::(\d{2})(\.\d+)?)?)?Z?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(4) == 0))
        return false;
    double days = 0;
    if (m.capturedLength(1)) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!date.isValid())
            return false;
        // Day 1 is 1900-01-01, and 1900 counted as a leap year (day 60 is a
        // 29 February that never was): before March 1900 a day less than
        // counted from 1899-12-30. Or day 0 is 1904-01-01.
        const QDate zero = dates1904 ? QDate(1904, 1, 1)
            : date < QDate(1900, 3, 1) ? QDate(1899, 12, 31)
                                       : QDate(1899, 12, 30);
        days = double(zero.daysTo(date));
    }
    const int hours = m.captured(4).toInt(), minutes = m.captured(5).toInt(), seconds = m.captured(6).toInt();
    if (hours > 24 || minutes > 59 || seconds > 60)
        return false;
    const double fraction = m.capturedLength(7) ? m.captured(7).toDouble() : 0.0;
    serial = days + ((hours * 60.0 + minutes) * 60.0 + seconds + fraction) / 86400.0;
    return true;
}
