/*
 * Finds the text of an .xlsx that holds a lone surrogate, parsing as few parts as it can.
 * mayHoldSurrogate scans a part's raw bytes for a surrogate escape, and a part is parsed only when
 * that scan hits or the sheet may reference a mended shared string. Shared strings are mended
 * first, by index, so findCells can turn a cell's shared-string index into mended text. Sheet
 * names and notes are checked separately.
 */
#include "xlsx/LoneSurrogateFinds.h"

#include "xlsx/CellRanges.h"
#include "xlsx/LoneSurrogates.h"
#include "xlsx/XlsxPackage.h"

#include <QHash>
#include <QXmlStreamReader>

#include <memory>

namespace {

bool hasLone(const QString& text)
{
    return HasLoneSurrogate(text.utf16(), text.size());
}

// Whether the part's bytes hold "_xD800_" .. "_xDFFF_" in any case: the
// only way an .xlsx writes a surrogate. A cheap look before any parsing.
bool mayHoldSurrogate(const XlsxPackage& package, const QString& part)
{
    std::unique_ptr<QIODevice> device = package.openPart(part);
    if (!device)
        return false;
    QByteArray tail; // the end of the previous block, so an escape across blocks is seen
    while (true) {
        QByteArray block = device->read(1 << 20);
        if (block.isEmpty())
            return false;
        const QByteArray data = tail + block;
        // An escape here is "_x", then D and a digit 8 to F in either case, two more characters,
        // then "_". "_xD83D_" matches and "_x0041_" does not. The middle two characters are not
        // checked; hasLone confirms afterwards.
        for (qsizetype at = data.indexOf("_x"); at >= 0 && at + 6 < data.size(); at = data.indexOf("_x", at + 1)) {
            const char d = data.at(at + 2);
            const char h = data.at(at + 3);
            if ((d == 'D' || d == 'd') && ((h >= '8' && h <= '9') || (h >= 'A' && h <= 'F') || (h >= 'a' && h <= 'f'))
                && data.at(at + 6) == '_')
                return true;
        }
        // The last six bytes are kept because an escape starting there was not checked: the loop
        // needs its closing underscore inside the data.
        tail = data.right(6);
    }
}

// Shared strings with a lone surrogate: their index and their mended text.
QHash<int, QString> sharedStringsToMend(const XlsxPackage& package, const QString& workbook)
{
    QHash<int, QString> mends;
    const QString part = package.relationship(workbook, QStringLiteral("sharedStrings")).target;
    // With no shared-strings part, or no escape in its bytes, no shared string is mended. Sheets
    // are then parsed only when their own bytes hold an escape.
    if (part.isEmpty() || !mayHoldSurrogate(package, part))
        return mends;
    std::unique_ptr<QIODevice> device = package.openPart(part);
    ForEachStringItem(device.get(), [&](int index, QXmlStreamReader& xml) {
        const QString text = StringItemText(xml);
        if (hasLone(text))
            mends.insert(index, WithoutLoneSurrogates(text));
        // Every item is read, since mended strings can be at any index.
        return true;
    });
    return mends;
}

void findCells(const XlsxPackage& package, const QString& part, int sheet, const QHash<int, QString>& shared,
               QList<TextMend>& mends)
{
    std::unique_ptr<QIODevice> device = package.openPart(part);
    if (!device)
        return;
    QXmlStreamReader xml(device.get());
    CellPosition at;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (at.step(xml))
            continue;
        if (IsSpreadsheetElement(xml, "v") && at.type() == QLatin1String("s")) {
            // A cell holding a shared string takes the mended text of its index; other shared
            // strings add nothing.
            const auto found = shared.constFind(xml.readElementText().toInt());
            if (found != shared.constEnd())
                mends << TextMend{TextMend::Kind::Cell, sheet, at.column(), at.row(), found.value()};
        } else if (IsSpreadsheetElement(xml, "is")) {
            const QString text = StringItemText(xml);
            if (hasLone(text))
                mends << TextMend{TextMend::Kind::Cell, sheet, at.column(), at.row(), WithoutLoneSurrogates(text)};
        }
    }
}

void findNotes(const XlsxPackage& package, const QString& sheetPart, int sheet, QList<TextMend>& mends)
{
    const QString part = package.relationship(sheetPart, QStringLiteral("comments")).target;
    if (part.isEmpty() || !mayHoldSurrogate(package, part))
        return;
    std::unique_ptr<QIODevice> device = package.openPart(part);
    QXmlStreamReader xml(device.get());
    QString ref;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (IsSpreadsheetElement(xml, "comment")) {
            // A note's ref is kept from its <comment> start for the <text> inside it. A ref that
            // does not parse drops the note.
            ref = xml.attributes().value(QLatin1String("ref")).toString();
        } else if (IsSpreadsheetElement(xml, "text")) {
            const QString text = StringItemText(xml);
            int column = 0, row = 0;
            if (hasLone(text) && ParseCellReference(ref, column, row))
                mends << TextMend{TextMend::Kind::Note, sheet, column, row, WithoutLoneSurrogates(text)};
        }
    }
}

} // namespace

LoneSurrogateFinds FindLoneSurrogates(const XlsxPackage& package)
{
    LoneSurrogateFinds found;
    QList<TextMend>& mends = found.places;
    const QString workbook = package.workbookPart();
    if (workbook.isEmpty())
        return found;
    const QHash<int, QString> shared = sharedStringsToMend(package, workbook);
    const QList<XlsxPackage::Sheet> sheets = package.sheets();
    found.sheetCount = int(sheets.size());
    for (int i = 0; i < sheets.size(); ++i) {
        const XlsxPackage::Sheet& sheet = sheets.at(i);
        // A sheet name is checked even when the sheet has no part; its place carries -1 for column
        // and row.
        if (hasLone(sheet.name))
            mends << TextMend{TextMend::Kind::SheetName, i, -1, -1, WithoutLoneSurrogates(sheet.name)};
        if (sheet.part.isEmpty())
            continue;
        // When any shared string is mended, every sheet is parsed, since the escape then sits in
        // the shared-strings part and not in the sheet's bytes.
        if (!shared.isEmpty() || mayHoldSurrogate(package, sheet.part))
            findCells(package, sheet.part, i, shared, mends);
        // Notes are checked whatever the cells hold, and findNotes makes its own byte check of the
        // comments part.
        findNotes(package, sheet.part, i, mends);
    }
    return found;
}
