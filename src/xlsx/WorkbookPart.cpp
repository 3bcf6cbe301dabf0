/*
 * Reads the workbook part in one streaming pass. It collects the sheets in order, with their parts
 * from the relationships, along with the file version, the first view's active tab and the 1904
 * date setting. Until <calcPr> it also collects the lock, the defined names that refer to tables,
 * the sheets' print areas and the reference mode. Flags keep each once-only setting from its first
 * element. After <calcPr> only sheets are still listed. A part that cannot be opened gives an
 * empty WorkbookPart.
 */
#include "xlsx/WorkbookPart.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

namespace {

bool isTrue(QStringView v)
{
    return v == QLatin1String("1") || v == QLatin1String("true");
}

XlsxPackage::Sheet sheetOf(const QXmlStreamAttributes& attributes, const QList<XlsxPackage::Relationship>& rels)
{
    QString id;
    // The relationship id is found by local name and namespace, whatever prefix the part gives it.
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == QLatin1String("id") && a.namespaceUri().endsWith(QLatin1String("/relationships")))
            id = a.value().toString();
    XlsxPackage::Sheet sheet;
    sheet.name = DecodeXlsxString(attributes.value(QLatin1String("name")).toString());
    // The matching relationship supplies the part; a sheet with no match keeps an empty part.
    for (const XlsxPackage::Relationship& r : rels)
        if (r.id == id) {
            sheet.part = r.target;
            sheet.macroSheet = r.type == QLatin1String("xlMacrosheet") || r.type == QLatin1String("xlIntlMacrosheet");
        }
    return sheet;
}

void readLock(const QXmlStreamAttributes& a, XlsxWorkbookLock& lock)
{
    lock.structure = isTrue(a.value(QLatin1String("lockStructure")));
    lock.windows = isTrue(a.value(QLatin1String("lockWindows")));
    bool ok = false;
    const uint hash = a.value(QLatin1String("workbookPassword")).toUInt(&ok, 16);
    // The legacy hash must be hex that fits 16 bits: "1234" gives 0x1234, while "12345" or text
    // that does not parse gives 0.
    lock.legacyHash = ok && hash <= 0xFFFF ? quint16(hash) : 0;
    lock.modernHash = !a.value(QLatin1String("workbookHashValue")).isEmpty();
    // The hash and salt are always joined, so ":" results when neither is present; modernHash
    // tells whether a hash exists.
    lock.modernHashValue =
        a.value(QLatin1String("workbookHashValue")).toString() + QLatin1Char(':')
        + a.value(QLatin1String("workbookSaltValue")).toString();
    lock.modernAlgorithm = a.value(QLatin1String("workbookAlgorithmName")).toString();
}

} // namespace

WorkbookPart ReadWorkbookPart(const XlsxPackage& package)
{
    WorkbookPart out;
    const QString workbook = package.workbookPart();
    std::unique_ptr<QIODevice> device = package.openPart(workbook);
    if (!device)
        return out;
    const QList<XlsxPackage::Relationship> rels = package.relationships(workbook);
    QXmlStreamReader xml(device.get());
    // The window's view and the workbook's properties come before the
    // sheets; nothing of the facts comes after the calculation's
    // properties (<calcPr>), which follow the names.
    bool sheetsBegun = false, factsRead = false;
    bool viewSeen = false, propertiesSeen = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (IsSpreadsheetElement(xml, "sheet")) {
            out.sheets << sheetOf(a, rels);
            // The index is the sheet's position in out.sheets.
            if (!factsRead && a.value(QLatin1String("state")) == QLatin1String("veryHidden"))
                out.facts.veryHiddenSheets << int(out.sheets.size() - 1);
        } else if (IsSpreadsheetElement(xml, "sheets")) {
            sheetsBegun = true;
        } else if (!sheetsBegun && out.fileVersion.isEmpty() && IsSpreadsheetElement(xml, "fileVersion")) {
            // Only the first <fileVersion> before the sheets counts, as "lastEdited lowestEdited".
            out.fileVersion = a.value(QLatin1String("lastEdited")).toString() + QLatin1Char(' ')
                + a.value(QLatin1String("lowestEdited")).toString();
        } else if (!sheetsBegun && !viewSeen && IsSpreadsheetElement(xml, "workbookView")) {
            viewSeen = true;
            bool ok = false;
            const double tab = a.value(QLatin1String("activeTab")).toDouble(&ok);
            // Read as a double, "2.7" gives 2. Values that are non-finite or do not parse give 0,
            // and negative tabs become 0.
            out.activeTab = qMax(0, int(ok && std::isfinite(tab) ? tab : 0));
        } else if (!sheetsBegun && !propertiesSeen && IsSpreadsheetElement(xml, "workbookPr")) {
            propertiesSeen = true;
            out.dates1904 = isTrue(a.value(QLatin1String("date1904")));
        } else if (factsRead) {
            continue;
        } else if (IsSpreadsheetElement(xml, "workbookProtection")) {
            readLock(a, out.facts.lock);
        } else if (IsSpreadsheetElement(xml, "definedName")) {
            bool local = false;
            // Without localSheetId the name is kept as global, with -1.
            const int sheetIndex = a.value(QLatin1String("localSheetId")).toInt(&local);
            const QString name = a.value(QLatin1String("name")).toString();
            if (!name.startsWith(QLatin1String("_xlnm."), Qt::CaseInsensitive)) {
                // A table's part: its name, then "[" ("[1]Sheet1!A1" is
                // another workbook's, "'[Book.xlsx]S'!A1" too).
                static const QRegularExpression tablePart(QStringLiteral("(^|[^\\w.'\\]])[A-Za-z_\\\\][\\w.]*\\["));
                // readElementText consumes the element up to its end tag, so the loop goes on
                // after this name.
                const QString text = xml.readElementText().trimmed();
                if (tablePart.match(text).hasMatch())
                    out.facts.tableNames.append({name, text, local ? sheetIndex : -1});
            } else if (name.compare(QLatin1String("_xlnm.Print_Area"), Qt::CaseInsensitive) == 0 && local
                       && sheetIndex >= 0) {
                // A print area of a broken reference alone is of no cells:
                // there is nothing to keep.
                const QString text = xml.readElementText().trimmed();
                // "#REF!" or "Sheet1!#REF!" is dropped. "Sheet1!#REF!,Sheet1!A1:B2" is kept
                // because it has a comma.
                if (text != QLatin1String("#REF!") && !(text.endsWith(QLatin1String("!#REF!")) && !text.contains(QLatin1Char(','))))
                    out.facts.printAreas.insert(sheetIndex, text);
            }
        } else if (IsSpreadsheetElement(xml, "calcPr")) {
            // Only an exact "R1C1" sets R1C1; any other value means A1.
            out.facts.r1c1 = xml.attributes().value(QLatin1String("refMode")) == QLatin1String("R1C1");
            factsRead = true;
        }
    }
    return out;
}
