#include "xlsx/SheetFeatures.h"

#include "xls/XlsGrid.h"
#include "xlsx/CellRanges.h"
#include "xlsx/StatedColour.h"
#include "xlsx/WorkbookTheme.h"
#include "xlsx/XlsxPackage.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

// The .xls format's limits of a validation list's text and of a
// hyperlink's address, the most levels of indent a cell format holds and
// the most keys of a sort.
constexpr int XlsValidationListCharacters = 255;
constexpr int XlsHyperlinkCharacters = 255;
constexpr int XlsMostIndent = 15, XlsMostSortKeys = 3;
// The most characters of a chart's title or data label.
constexpr qsizetype XlsMostChartText = 255;
// The most series a chart of the .xls format holds.
constexpr int XlsMostChartSeries = 255;

// A place in the workbook ("'My Data'!B2", or a name) on a sheet, or of a
// name, with a character the office writes escaped into the link (a
// space, '#', '%'), so that the link no longer names it.
bool toEscapedSheet(QStringView location)
{
    const qsizetype bang = location.lastIndexOf(QLatin1Char('!'));
    const QStringView sheet = bang > 0 ? location.left(bang) : location;
    return sheet.contains(QLatin1Char(' ')) || sheet.contains(QLatin1Char('#')) || sheet.contains(QLatin1Char('%'));
}

// Whether a hyperlink's target is a file (a path, or a file: URL) rather
// than a web address or mail.
bool isFileTarget(const QString& target)
{
    if (target.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return true;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return !target.isEmpty() && !target.startsWith(QLatin1Char('#')) && !scheme.match(target).hasMatch();
}

// The first cell of an sqref list, to be said; false when there is none.
bool firstCell(QStringView sqref, int& column, int& row)
{
    const QList<QRect> ranges = ParseRangeList(sqref);
    if (ranges.isEmpty())
        return false;
    column = ranges.first().left();
    row = ranges.first().top();
    for (const QRect& r : ranges)
        if (r.top() < row || (r.top() == row && r.left() < column)) {
            column = r.left();
            row = r.top();
        }
    return true;
}

void addAt(CellTally& tally, QStringView sqref)
{
    int column = 0, row = 0;
    if (firstCell(sqref, column, row))
        tally.add(column, row);
    else
        tally.add(0, 0);
}

// The text of the element the reader stands on, with its children's.
QString elementText(QXmlStreamReader& xml)
{
    return xml.readElementText(QXmlStreamReader::IncludeChildElements);
}

// <extLst> of a worksheet: its sparklines (the office reads the
// validations kept there, and the conditional formats). Elements there are
// of other namespaces; their local names tell them.
void readExtensions(QXmlStreamReader& xml, SheetFeatures& features)
{
    int depth = 1;
    bool inSparkline = false;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            --depth;
            if (xml.name() == QLatin1String("sparkline"))
                inSparkline = false;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        ++depth;
        const QStringView name = xml.name();
        if (name == QLatin1String("sparkline")) {
            inSparkline = true;
        } else if (name == QLatin1String("slicer")) {
            features.slicers.add(0, 0); // listed by relationship: no cell of its own
        } else if (name == QLatin1String("conditionalFormatting")) {
            features.conditionalFormats = true;
        } else if (name == QLatin1String("sqref") && inSparkline) {
            addAt(features.sparklines, elementText(xml));
            --depth; // read to its end
        }
    }
}

// A sort state an .xls SORT record cannot hold: more than three keys, a
// custom list, or one by colour or icon.
void readSortState(QXmlStreamReader& xml, SheetFeatures& features)
{
    const QList<QRect> at = ParseRangeList(xml.attributes().value(QLatin1String("ref")));
    int keys = 0;
    bool unkept = false;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            --depth;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        ++depth;
        if (IsSpreadsheetElement(xml, "sortCondition")) {
            ++keys;
            const QXmlStreamAttributes a = xml.attributes();
            const QStringView by = a.value(QLatin1String("sortBy"));
            if (!a.value(QLatin1String("customList")).isEmpty() || (!by.isEmpty() && by != QLatin1String("value")))
                unkept = true;
        }
    }
    if ((unkept || keys > XlsMostSortKeys) && !at.isEmpty())
        features.unkeptSort = at.first().topLeft();
}

void readConditionalFormatting(QXmlStreamReader& xml, SheetFeatures& features, const PackageStyles& styles)
{
    const QString sqref = xml.attributes().value(QLatin1String("sqref")).toString();
    SheetFeatures::TimePeriods periods;
    QSet<int> priorities;
    QList<std::pair<int, bool>> formatting; // the rules that give a format: priority, stop if true
    std::optional<QString> text; // of the text rule being read
    bool cellText = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && IsSpreadsheetElement(xml, "conditionalFormatting"))
            break;
        if (xml.isEndElement() && IsSpreadsheetElement(xml, "cfRule"))
            text.reset();
        if (text && xml.isStartElement() && IsSpreadsheetElement(xml, "formula")) {
            // Excel's formula of a text rule holds its text quoted; one of a
            // cell's text holds the cell's reference instead.
            QString quoted = *text;
            quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
            cellText = cellText || !elementText(xml).contains(QLatin1Char('"') + quoted + QLatin1Char('"'));
            text.reset();
            continue;
        }
        if (!xml.isStartElement() || !IsSpreadsheetElement(xml, "cfRule"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QStringView kind = a.value(QLatin1String("type"));
        if (kind == QLatin1String("containsText") || kind == QLatin1String("notContainsText")
            || kind == QLatin1String("beginsWith") || kind == QLatin1String("endsWith"))
            text = a.value(QLatin1String("text")).toString();
        // The office keeps one rule of a range per priority, the first.
        bool stated = false;
        const int priority = a.value(QLatin1String("priority")).toInt(&stated);
        if (stated && priorities.contains(priority)) {
            addAt(features.sharedPriorityRules, sqref);
            continue;
        }
        if (stated)
            priorities.insert(priority);
        if (a.value(QLatin1String("type")) == QLatin1String("timePeriod"))
            periods.periods << a.value(QLatin1String("timePeriod")).toString();
        bool ok = false;
        const int dxf = a.value(QLatin1String("dxfId")).toInt(&ok);
        if (ok && styles.numberFormatDxfs.contains(dxf))
            addAt(features.numberFormatRules, sqref);
        const QStringView type = a.value(QLatin1String("type"));
        if (type != QLatin1String("dataBar") && type != QLatin1String("colorScale") && type != QLatin1String("iconSet"))
            formatting.append({stated ? priority : int(formatting.size()), IsXmlTrue(a.value(QLatin1String("stopIfTrue")))});
    }
    // The .xls format applies the first true rule alone: a rule that lets
    // the later ones apply too cannot be kept so.
    std::sort(formatting.begin(), formatting.end());
    for (qsizetype i = 0; i + 1 < formatting.size(); ++i)
        if (!formatting.at(i).second)
            addAt(features.stopIfTrueCleared, sqref);
    if (!periods.periods.isEmpty()) {
        periods.ranges = ParseRangeList(sqref);
        features.timePeriods << periods;
    }
    if (cellText)
        features.cellTextRules << ParseRangeList(sqref);
}

// Validation rules of more areas than this are kept with their cells.
constexpr int ManyValidationAreas = 256;

void readValidations(QXmlStreamReader& xml, SheetFeatures& features)
{
    QString sqref;
    bool list = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && IsSpreadsheetElement(xml, "dataValidations"))
            break;
        if (!xml.isStartElement())
            continue;
        if (IsSpreadsheetElement(xml, "dataValidation")) {
            const QXmlStreamAttributes a = xml.attributes();
            sqref = a.value(QLatin1String("sqref")).toString();
            list = a.value(QLatin1String("type")) == QLatin1String("list");
            if (sqref.count(QLatin1Char(' ')) >= ManyValidationAreas)
                features.manyAreaValidations << ParseRangeList(sqref);
        } else if (list && IsSpreadsheetElement(xml, "formula1")) {
            const QString formula = elementText(xml);
            // A list written out ("a,b,c", quoted), not a range's cells.
            if (formula.startsWith(QLatin1Char('"')) && formula.size() - 2 > XlsValidationListCharacters)
                addAt(features.longValidationLists, sqref);
        }
    }
}

} // namespace

PackageStyles ReadPackageStyles(const XlsxPackage& package)
{
    PackageStyles styles;
    const QString workbook = package.workbookPart();
    if (workbook.isEmpty())
        return styles;
    const QString part = package.relationship(workbook, QStringLiteral("styles")).target;
    std::unique_ptr<QIODevice> device = part.isEmpty() ? nullptr : package.openPart(part);
    if (!device)
        return styles;
    // Checkboxes are cell formats with a complement in a feature property
    // bag of checkboxes: only looked for when the package has such a bag.
    bool checkboxes = false;
    for (const XlsxPackage::Relationship& r : package.relationships(workbook))
        if (r.type == QLatin1String("FeaturePropertyBag") || r.target.contains(QLatin1String("featurePropertyBag"))) {
            if (std::unique_ptr<QIODevice> bag = package.openPart(r.target))
                checkboxes = bag->readAll().contains("\"Checkbox\"");
        }
    QXmlStreamReader xml(device.get());
    enum class In { Nothing, Fonts, Fills, Borders, CellFormats, Dxfs } in = In::Nothing;
    int fill = -1, border = -1, xf = -1, dxf = -1, font = -1;
    QSet<int> accountingFonts; // underlined as accounting: the line under the whole cell
    QSet<int> gradientFills, patternFills;
    QSet<int> shownFills, shownBorders; // those that show on an empty cell
    struct StatedFill {
        QString pattern;
        StatedColour fore, back;
    };
    QHash<int, StatedFill> fills; // the pattern fills
    QList<int> cellFills;         // each cell format's fill
    QList<quint32> indexedColours; // the workbook's own, when it lists them
    bool inIndexed = false;
    // The colours each font, solid fill and border states, and each cell
    // format's font, fill and border: the colours the cells are shown in.
    QHash<int, QList<StatedColour>> fontColours, fillColours, borderColours;
    QHash<int, QString> fillPatterns;
    QList<std::array<int, 3>> cellParts;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            if (IsSpreadsheetElement(xml, "fonts") || IsSpreadsheetElement(xml, "fills") || IsSpreadsheetElement(xml, "borders")
                || IsSpreadsheetElement(xml, "cellXfs") || IsSpreadsheetElement(xml, "dxfs"))
                in = In::Nothing;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (in == In::Nothing && IsSpreadsheetElement(xml, "fonts")) {
            in = In::Fonts;
        } else if (in == In::Fonts && IsSpreadsheetElement(xml, "font")) {
            ++font;
        } else if (in == In::Fonts && IsSpreadsheetElement(xml, "color")) {
            fontColours[font] << ReadStatedColour(xml.attributes());
        } else if (in == In::Fonts && IsSpreadsheetElement(xml, "u")) {
            if (xml.attributes().value(QLatin1String("val")).endsWith(QLatin1String("Accounting")))
                accountingFonts.insert(font);
        } else if (in == In::Fonts && IsSpreadsheetElement(xml, "name")) {
            const QString name = DecodeXlsxString(xml.attributes().value(QLatin1String("val")).toString());
            if (!name.isEmpty() && !styles.fontNames.contains(name))
                styles.fontNames << name;
        } else if (IsSpreadsheetElement(xml, "fills")) {
            in = In::Fills;
        } else if (in == In::Nothing && IsSpreadsheetElement(xml, "borders")) {
            in = In::Borders;
        } else if (in == In::Borders && IsSpreadsheetElement(xml, "border")) {
            ++border;
        } else if (in == In::Borders && IsSpreadsheetElement(xml, "color") && shownBorders.contains(border)) {
            borderColours[border] << ReadStatedColour(xml.attributes());
        } else if (in == In::Borders && xml.attributes().hasAttribute(QLatin1String("style"))) {
            // A side (left, start, top, …, diagonal) drawn in some style.
            const QStringView style = xml.attributes().value(QLatin1String("style"));
            if (!style.isEmpty() && style != QLatin1String("none"))
                shownBorders.insert(border);
        } else if (IsSpreadsheetElement(xml, "cellXfs")) {
            in = In::CellFormats;
        } else if (IsSpreadsheetElement(xml, "dxfs")) {
            in = In::Dxfs;
        } else if (in == In::Fills && IsSpreadsheetElement(xml, "fill")) {
            ++fill;
        } else if (in == In::Fills && IsSpreadsheetElement(xml, "gradientFill")) {
            gradientFills.insert(fill);
            shownFills.insert(fill);
        } else if (in == In::Fills && IsSpreadsheetElement(xml, "patternFill")) {
            const QStringView pattern = xml.attributes().value(QLatin1String("patternType"));
            if (!pattern.isEmpty() && pattern != QLatin1String("none"))
                shownFills.insert(fill);
            fillPatterns.insert(fill, pattern.toString());
            // The second fill (gray125) is one every workbook lists and no cell uses.
            if (fill > 1 && !pattern.isEmpty() && pattern != QLatin1String("none") && pattern != QLatin1String("solid")) {
                patternFills.insert(fill);
                fills[fill].pattern = pattern.toString();
            }
        } else if (in == In::Fills && (IsSpreadsheetElement(xml, "fgColor") || IsSpreadsheetElement(xml, "bgColor"))) {
            const QString pattern = fillPatterns.value(fill);
            const bool fore = xml.name() == QLatin1String("fgColor");
            // (A pattern's colours are the cell looks' to give, and to name.)
            if (fore && pattern == QLatin1String("solid"))
                fillColours[fill] << ReadStatedColour(xml.attributes());
            if (patternFills.contains(fill))
                (fore ? fills[fill].fore : fills[fill].back) = ReadStatedColour(xml.attributes());
        } else if (in == In::Nothing && IsSpreadsheetElement(xml, "indexedColors")) {
            inIndexed = true;
        } else if (in == In::Nothing && inIndexed && IsSpreadsheetElement(xml, "rgbColor")) {
            indexedColours << (xml.attributes().value(QLatin1String("rgb")).toUInt(nullptr, 16) & 0xFFFFFF);
        } else if (in == In::Nothing && IsSpreadsheetElement(xml, "mruColors")) {
            inIndexed = false;
        } else if (in == In::Nothing && IsSpreadsheetElement(xml, "numFmt")) {
            const QXmlStreamAttributes a = xml.attributes();
            styles.numberFormatCodes.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                            a.value(QLatin1String("formatCode")).toString());
        } else if (in == In::CellFormats && IsSpreadsheetElement(xml, "xf")) {
            ++xf;
            const QXmlStreamAttributes a = xml.attributes();
            bool ok = false;
            const int id = a.value(QLatin1String("fillId")).toInt(&ok);
            if (ok && gradientFills.contains(id))
                styles.gradientCells.insert(xf);
            if (ok && patternFills.contains(id) && a.value(QLatin1String("applyFill")) != QLatin1String("0"))
                styles.patternCells.insert(xf);
            cellFills << (ok ? id : -1);
            if ((ok && shownFills.contains(id) && a.value(QLatin1String("applyFill")) != QLatin1String("0"))
                || (shownBorders.contains(a.value(QLatin1String("borderId")).toInt(&ok)) && ok
                    && a.value(QLatin1String("applyBorder")) != QLatin1String("0")))
                styles.shownEmpty.insert(xf);
            styles.cellNumberFormats << a.value(QLatin1String("numFmtId")).toInt();
            cellParts.append({a.value(QLatin1String("fontId")).toInt(), cellFills.last(),
                              a.value(QLatin1String("applyBorder")) != QLatin1String("0")
                                  ? a.value(QLatin1String("borderId")).toInt()
                                  : -1});
            if (accountingFonts.contains(a.value(QLatin1String("fontId")).toInt(&ok)) && ok)
                styles.accountingUnderlined.insert(xf);
        } else if (in == In::CellFormats && IsSpreadsheetElement(xml, "alignment")) {
            if (xml.attributes().value(QLatin1String("horizontal")) == QLatin1String("centerContinuous"))
                styles.centredAcross.insert(xf);
            if (xml.attributes().value(QLatin1String("indent")).toInt() > XlsMostIndent)
                styles.deepIndents.insert(xf);
        } else if (in == In::CellFormats && checkboxes && xml.name() == QLatin1String("xfComplement")) {
            styles.checkboxCells.insert(xf);
        } else if (in == In::Dxfs && IsSpreadsheetElement(xml, "dxf")) {
            ++dxf;
        } else if (in == In::Dxfs && IsSpreadsheetElement(xml, "numFmt")) {
            styles.numberFormatDxfs.insert(dxf);
        }
    }
    // The colours the cell formats show, as RGB.
    std::optional<WorkbookTheme> theme;
    const auto resolved = [&](const StatedColour& c) -> std::optional<quint32> {
        if (!c.present || c.automatic)
            return std::nullopt;
        if (c.theme >= 0 && !theme)
            theme = WorkbookTheme::read(package);
        return ResolvedColour(c, indexedColours, theme ? *theme : WorkbookTheme());
    };
    for (const auto& [fontId, fillId, borderId] : std::as_const(cellParts))
        for (const QList<StatedColour>* stated :
             {&fontColours[fontId], &fillColours[fillId], &borderColours[borderId]})
            for (const StatedColour& c : *stated)
                if (const std::optional<quint32> rgb = resolved(c))
                    styles.colours.insert(*rgb & 0xFFFFFF);
    if (!styles.patternCells.isEmpty() || !styles.centredAcross.isEmpty()) {
        if (!styles.patternCells.isEmpty() && !theme)
            theme = WorkbookTheme::read(package);
        for (int cellFormat : std::as_const(styles.patternCells)) {
            const StatedFill f = fills.value(cellFills.value(cellFormat, -1));
            CellLook& look = styles.looks[cellFormat];
            look.pattern = f.pattern;
            look.fore = ResolvedColour(f.fore, indexedColours, theme ? *theme : WorkbookTheme());
            look.back = ResolvedColour(f.back, indexedColours, theme ? *theme : WorkbookTheme());
        }
        for (int cellFormat : std::as_const(styles.centredAcross))
            styles.looks[cellFormat].centreAcross = true;
    }
    // The built-in formats that Excel shows in the user's own way (the
    // order of a date, the currency): an id the workbook does not define
    // itself.
    for (int cellFormat = 0; cellFormat < styles.cellNumberFormats.size(); ++cellFormat) {
        const int id = styles.cellNumberFormats.at(cellFormat);
        if (((id >= 5 && id <= 8) || id == 14 || id == 22 || (id >= 37 && id <= 44))
            && !styles.numberFormatCodes.contains(id))
            styles.looks[cellFormat].localeFormat = id;
    }
    for (int cellFormat = 0; cellFormat < styles.cellNumberFormats.size(); ++cellFormat)
        if (InOtherCalendar(styles.numberFormatCodes.value(styles.cellNumberFormats.at(cellFormat))))
            styles.otherCalendars.insert(cellFormat);
    return styles;
}

bool InOtherCalendar(const QString& code)
{
    // "B2" among a date's parts asks for the Hijri calendar ("B1" for the
    // Gregorian); a locale tag of five to eight hex digits, [$-1060000],
    // names a calendar in the byte above its four-digit locale (00, 01, 02
    // and 09 to 0C are Gregorian ones).
    static const QRegularExpression literal(QStringLiteral("\"[^\"]*\"|\\\\.|\\[[^\\]]*\\]"));
    static const QRegularExpression hijri(QStringLiteral("B2"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("\\[\\$[^\\]-]*-([0-9A-Fa-f]{5,8})\\]"));
    if (code.isEmpty())
        return false;
    for (QRegularExpressionMatchIterator it = tag.globalMatch(code); it.hasNext();) {
        const int calendar = int((it.next().captured(1).toUInt(nullptr, 16) >> 16) & 0xFF);
        if (calendar != 0 && calendar != 1 && calendar != 2 && !(calendar >= 9 && calendar <= 12))
            return true;
    }
    return hijri.match(QString(code).remove(literal)).hasMatch(); // not in a text, an escape or a tag
}

QString PackageStyles::numberFormat(int cellFormat) const
{
    const int id = cellNumberFormats.value(cellFormat, 0);
    if (const auto own = numberFormatCodes.constFind(id); own != numberFormatCodes.constEnd())
        return *own;
    // The built-in formats a workbook names by id alone.
    static const QHash<int, QString> builtIn{
        {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},
        {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")},
        {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},
        {11, QStringLiteral("0.00E+00")},
        {12, QStringLiteral("# ?/?")},
        {13, QStringLiteral("# ??/??")},
        {14, QStringLiteral("m/d/yyyy")},
        {15, QStringLiteral("d-mmm-yy")},
        {16, QStringLiteral("d-mmm")},
        {17, QStringLiteral("mmm-yy")},
        {18, QStringLiteral("h:mm AM/PM")},
        {19, QStringLiteral("h:mm:ss AM/PM")},
        {20, QStringLiteral("h:mm")},
        {21, QStringLiteral("h:mm:ss")},
        {22, QStringLiteral("m/d/yyyy h:mm")},
        {37, QStringLiteral("#,##0 ;(#,##0)")},
        {38, QStringLiteral("#,##0 ;[Red](#,##0)")},
        {39, QStringLiteral("#,##0.00;(#,##0.00)")},
        {40, QStringLiteral("#,##0.00;[Red](#,##0.00)")},
        {45, QStringLiteral("mm:ss")},
        {46, QStringLiteral("[h]:mm:ss")},
        {47, QStringLiteral("mm:ss.0")},
        {48, QStringLiteral("##0.0E+0")},
        {49, QStringLiteral("@")},
    };
    const QString code = builtIn.value(id);
    return code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 ? QString() : code;
}

void SheetFeatures::see(QXmlStreamReader& xml, const PackageStyles& styles)
{
    if (IsSpreadsheetElement(xml, "chartsheet")) {
        chartSheet = true;
    } else if (IsSpreadsheetElement(xml, "pageSetup")) {
        pageSetup = true;
        const QXmlStreamAttributes a = xml.attributes();
        bool ok = false;
        const int id = a.value(QLatin1String("paperSize")).toInt(&ok);
        if (ok && id > 0)
            paperSize = id;
        else if (a.hasAttribute(QLatin1String("paperHeight")))
            paperSize = 0;
    } else if (IsSpreadsheetElement(xml, "pageMargins")) {
        const QXmlStreamAttributes a = xml.attributes();
        Margins m;
        auto read = [&](const char* name, double& value) {
            bool ok = false;
            const double v = a.value(QLatin1String(name)).toDouble(&ok);
            if (ok && v >= 0 && v < 50)
                value = v;
        };
        read("left", m.left);
        read("right", m.right);
        read("top", m.top);
        read("bottom", m.bottom);
        read("header", m.header);
        read("footer", m.footer);
        margins = m;
    } else if (IsSpreadsheetElement(xml, "legacyDrawingHF")) {
        headerFooterPictures = true;
        for (const QXmlStreamAttribute& attribute : xml.attributes())
            if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty())
                headerFooterDrawing = attribute.value().toString();
    } else if (IsSpreadsheetElement(xml, "headerFooter")) {
        const QXmlStreamAttributes a = xml.attributes();
        const auto flag = [&](const char* name, bool otherwise) {
            const QStringView v = a.value(QLatin1String(name));
            return v.isEmpty() ? otherwise : IsXmlTrue(v);
        };
        otherPages.differentOddEven = flag("differentOddEven", false);
        otherPages.differentFirst = flag("differentFirst", false);
        otherPages.scaleWithDoc = flag("scaleWithDoc", true);
        otherPages.alignWithMargins = flag("alignWithMargins", true);
    } else if (IsSpreadsheetElement(xml, "evenHeader")) {
        otherPages.evenHeader = DecodeXlsxString(xml.readElementText());
    } else if (IsSpreadsheetElement(xml, "evenFooter")) {
        otherPages.evenFooter = DecodeXlsxString(xml.readElementText());
    } else if (IsSpreadsheetElement(xml, "firstHeader")) {
        otherPages.firstHeader = DecodeXlsxString(xml.readElementText());
    } else if (IsSpreadsheetElement(xml, "firstFooter")) {
        otherPages.firstFooter = DecodeXlsxString(xml.readElementText());
    } else if (IsSpreadsheetElement(xml, "oddHeader")) {
        oddHeader = DecodeXlsxString(xml.readElementText());
    } else if (IsSpreadsheetElement(xml, "oddFooter")) {
        oddFooter = DecodeXlsxString(xml.readElementText());
    } else if (IsSpreadsheetElement(xml, "hyperlink")) {
        const QXmlStreamAttributes a = xml.attributes();
        int column = 0, row = 0;
        const QList<QRect> at = ParseRangeList(a.value(QLatin1String("ref")));
        if (!at.isEmpty()) {
            column = at.first().left();
            row = at.first().top();
        }
        const QString location = DecodeXlsxString(a.value(QLatin1String("location")).toString());
        if (!at.isEmpty() && !location.isEmpty())
            linkPlaces.append({at.first(), location, toEscapedSheet(location), false});
        const QString tooltip = DecodeXlsxString(a.value(QLatin1String("tooltip")).toString());
        if (!at.isEmpty() && !tooltip.isEmpty())
            linkTooltips.append({at.first(), tooltip});
        for (const QXmlStreamAttribute& attribute : a)
            if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty())
                linkTargets.append({QPoint(column, row), attribute.value().toString()});
    } else if (IsSpreadsheetElement(xml, "sheetView")) {
        if (xml.attributes().value(QLatin1String("view")) == QLatin1String("pageLayout"))
            pageLayoutView = true;
    } else if (IsSpreadsheetElement(xml, "autoFilter") && !autoFilter && !customViewsSeen) {
        const QList<QRect> at = ParseRangeList(xml.attributes().value(QLatin1String("ref")));
        if (!at.isEmpty())
            autoFilter = at.first();
    } else if (IsSpreadsheetElement(xml, "filterColumn") && autoFilter && !customViewsSeen) {
        filterColumns << FilterColumn::Read(xml);
    } else if (IsSpreadsheetElement(xml, "scenario")) {
        scenario = DecodeXlsxString(xml.attributes().value(QLatin1String("name")).toString());
    } else if (IsSpreadsheetElement(xml, "inputCells")) {
        const QString cell = xml.attributes().value(QLatin1String("r")).toString();
        const QList<QRect> at = ParseRangeList(cell);
        if (!at.isEmpty() && (at.first().bottom() >= XlsGrid::Rows || at.first().right() >= XlsGrid::Columns)
            && (scenariosBeyondTheGrid.isEmpty() || scenariosBeyondTheGrid.last().first != scenario))
            scenariosBeyondTheGrid.append({scenario, cell});
    } else if (IsSpreadsheetElement(xml, "customSheetViews")) {
        customViewsSeen = true; // their autofilters are the views' own
    } else if (IsSpreadsheetElement(xml, "customSheetView")) {
        ++customViews;
    } else if (IsSpreadsheetElement(xml, "sortState") && !customViewsSeen) {
        readSortState(xml, *this);
    } else if (IsSpreadsheetElement(xml, "sheetProtection")) {
        const QXmlStreamAttributes a = xml.attributes();
        protectionWithoutLegacyHash = IsXmlTrue(a.value(QLatin1String("sheet")))
            && !a.value(QLatin1String("hashValue")).isEmpty() && a.value(QLatin1String("password")).isEmpty();
        if (protectionWithoutLegacyHash)
            protectionHash = a.value(QLatin1String("hashValue")).toString() + QLatin1Char(':')
                + a.value(QLatin1String("saltValue")).toString();
    } else if (IsSpreadsheetElement(xml, "conditionalFormatting")) {
        conditionalFormats = true;
        readConditionalFormatting(xml, *this, styles);
    } else if (IsSpreadsheetElement(xml, "dataValidations")) {
        readValidations(xml, *this);
    } else if (IsSpreadsheetElement(xml, "extLst")) {
        readExtensions(xml, *this);
    }
}

void SheetFeatures::seeCell(int column, int row, bool richValue, int style, const PackageStyles& styles)
{
    if (richValue)
        richValues.add(column, row);
    if (style >= 0 && styles.marksCells()) {
        if (styles.gradientCells.contains(style))
            gradientCells.add(column, row);
        if (styles.checkboxCells.contains(style))
            checkboxCells.add(column, row);
        if (styles.patternCells.contains(style))
            patternCells.add(column, row);
        if (styles.centredAcross.contains(style))
            centredAcross.add(column, row);
        if (styles.accountingUnderlined.contains(style))
            accountingUnderlined.add(column, row);
        if (styles.deepIndents.contains(style))
            deepIndents.add(column, row);
        if (styles.otherCalendars.contains(style))
            otherCalendarCells.add(column, row);
        if (const auto look = styles.looks.constFind(style); look != styles.looks.constEnd())
            looks.append({QPoint(column, row), *look});
    }
}

void SheetFeatures::readTail(QXmlStreamReader& xml, const PackageStyles& styles)
{
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement())
            see(xml, styles);
    }
}

void SheetFeatures::readDrawing(const XlsxPackage& package, const QString& part)
{
    std::unique_ptr<QIODevice> device = package.openPart(part);
    if (!device)
        return;
    QXmlStreamReader xml(device.get());
    bool effect = false; // of the shape being read
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const QStringView name = xml.name();
        if (token == QXmlStreamReader::EndElement && name == QLatin1String("sp")) {
            shapeEffects += effect;
            effect = false;
        } else if (token == QXmlStreamReader::StartElement) {
            if (name == QLatin1String("glow") || name == QLatin1String("softEdge") || name == QLatin1String("bevelT")
                || name == QLatin1String("bevelB"))
                effect = true;
            else if (name == QLatin1String("bodyPr") && xml.attributes().value(QLatin1String("numCol")).toInt() > 1)
                ++textColumns;
        }
    }
}

void SheetFeatures::readChart(const XlsxPackage& package, const QString& part)
{
    std::unique_ptr<QIODevice> device = package.openPart(part);
    if (!device)
        return;
    QXmlStreamReader xml(device.get());
    // The text of each title and data label, of its runs together; the
    // series, and the name of each (<tx> right within <ser>).
    int depth = 0, within = 0, series = 0, inSeries = 0, inName = 0;
    qsizetype length = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const QStringView name = xml.name();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (name == QLatin1String("ser") && !inSeries) {
                ++series;
                inSeries = depth;
            } else if (inSeries && depth == inSeries + 1 && name == QLatin1String("tx")) {
                inName = depth;
            } else if (inName && depth == inName + 1 && name == QLatin1String("v")) {
                ++typedSeriesNames;
            }
            if (!within && (name == QLatin1String("title") || name == QLatin1String("dLbl"))) {
                within = depth;
                length = 0;
            } else if (within && name == QLatin1String("t")) {
                length += xml.readElementText().size();
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (within == depth) {
                longChartTexts += length > XlsMostChartText;
                within = 0;
            }
            if (inName == depth)
                inName = 0;
            if (inSeries == depth)
                inSeries = 0;
            --depth;
        }
    }
    manySeriesCharts += series > XlsMostChartSeries;
}

void SheetFeatures::readRelatedParts(const XlsxPackage& package, const QString& part)
{
    for (const XlsxPackage::Relationship& r : package.relationships(part)) {
        if (r.type == QLatin1String("comments"))
            legacyComments = true;
        if (r.type == QLatin1String("threadedComment") && !r.target.isEmpty()) {
            std::unique_ptr<QIODevice> device = package.openPart(r.target);
            if (!device)
                continue;
            QXmlStreamReader xml(device.get());
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("threadedComment")
                    && xml.attributes().value(QLatin1String("parentId")).isEmpty())
                    ++threadedComments;
        } else if (r.type == QLatin1String("drawing") && !r.target.isEmpty()) {
            readDrawing(package, r.target);
            for (const XlsxPackage::Relationship& d : package.relationships(r.target)) {
                if (d.type == QLatin1String("chartEx"))
                    ++newerCharts;
                else if (d.type == QLatin1String("chart") && !d.target.isEmpty())
                    readChart(package, d.target);
            }
        }
    }
}

void SheetFeatures::resolveLinks(const XlsxPackage& package, const QString& part)
{
    if (linkTargets.isEmpty())
        return;
    QHash<QString, QString> targets;
    for (const XlsxPackage::Relationship& r : package.relationships(part))
        if (r.type == QLatin1String("hyperlink"))
            targets.insert(r.id, r.external);
    for (const auto& [at, id] : std::as_const(linkTargets)) {
        const QString target = targets.value(id);
        if (isFileTarget(target))
            for (LinkPlace& place : linkPlaces)
                if (place.cells.topLeft() == at)
                    place.inFile = true;
        if (target.size() > XlsHyperlinkCharacters)
            longLinks.add(at.x(), at.y());
        else if (target.startsWith(QLatin1Char('#')) && toEscapedSheet(QStringView(target).mid(1)))
            escapedLinks.add(at.x(), at.y());
    }
    linkTargets.clear();
}
