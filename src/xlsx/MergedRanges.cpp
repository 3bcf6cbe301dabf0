#include "xlsx/MergedRanges.h"

#include "xlsx/CellRanges.h"
#include "xlsx/XlsxPackage.h"

#include <QByteArrayMatcher>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

namespace {

bool isNameByte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == '.';
}

// Where a start tag of the list begins in `text` ("<mergeCells" or
// "<prefix:mergeCells"), from `from` on; -1 when there is none. A '<' in
// XML text is always markup, so the name inside a cell's text is no match.
qsizetype listStart(const QByteArray& text, qsizetype from)
{
    static const QByteArrayMatcher matcher(QByteArrayLiteral("mergeCells"));
    for (qsizetype at = matcher.indexIn(text, from); at >= 0; at = matcher.indexIn(text, at + 1)) {
        qsizetype i = at - 1;
        if (i >= 0 && text.at(i) == ':') {
            --i;
            while (i >= 0 && isNameByte(text.at(i)))
                --i;
        }
        if (i >= 0 && text.at(i) == '<')
            return i;
    }
    return -1;
}

// The part's text from the start tag of its list of merges to its end, and
// the namespaces its root element declares; empty when it has no such list.
// The cell data before the list is only searched, as bytes: many times
// faster than reading it as XML, and a sheet without merges costs no more.
QByteArray listTail(QIODevice& device, QXmlStreamNamespaceDeclarations& namespaces)
{
    constexpr qint64 Chunk = 1 << 20;
    constexpr qsizetype Overlap = 64; // more than a tag's name with its prefix
    QByteArray window;
    bool first = true;
    while (true) {
        const QByteArray more = device.read(Chunk);
        if (more.isEmpty())
            return {};
        if (first) {
            QXmlStreamReader head(more);
            while (!head.atEnd() && !head.isStartElement())
                head.readNext();
            namespaces = head.namespaceDeclarations();
            first = false;
        }
        const qsizetype kept = std::min<qsizetype>(window.size(), Overlap);
        window = window.right(kept) + more;
        const qsizetype at = listStart(window, 0);
        if (at >= 0)
            return window.mid(at) + device.readAll();
    }
}

// Reads the merges of the list the reader is about to come to; false when
// the XML is not well formed before the list ends.
bool readList(QXmlStreamReader& xml, QList<MergedRange>& ranges)
{
    bool inList = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && inList && IsSpreadsheetElement(xml, "mergeCells"))
            return true;
        if (!xml.isStartElement())
            continue;
        if (IsSpreadsheetElement(xml, "sheetData")) {
            xml.skipCurrentElement();
            continue;
        }
        if (IsSpreadsheetElement(xml, "mergeCells")) {
            inList = true;
            continue;
        }
        if (!IsSpreadsheetElement(xml, "mergeCell"))
            continue;
        QRect range;
        if (!ParseCellRange(xml.attributes().value(QLatin1String("ref")), range))
            continue;
        MergedRange r;
        r.firstColumn = range.left();
        r.firstRow = range.top();
        r.lastColumn = range.right();
        r.lastRow = range.bottom();
        if (r.firstColumn != r.lastColumn || r.firstRow != r.lastRow)
            ranges << r;
    }
    return !xml.hasError();
}

} // namespace

QList<MergedRange> ReadMergedRanges(const XlsxPackage& package, const QString& sheetPart)
{
    QList<MergedRange> ranges;
    std::unique_ptr<QIODevice> device = package.openPart(sheetPart);
    if (!device)
        return ranges;
    QXmlStreamNamespaceDeclarations namespaces;
    const QByteArray tail = listTail(*device, namespaces);
    if (tail.isEmpty())
        return ranges;
    // The list is read alone, with the root element's namespaces; what
    // follows it in the fragment is not read.
    QXmlStreamReader xml(tail);
    xml.addExtraNamespaceDeclarations(namespaces);
    if (readList(xml, ranges))
        return ranges;
    // Not what it seemed: the whole part is read.
    ranges.clear();
    device = package.openPart(sheetPart);
    if (!device)
        return ranges;
    QXmlStreamReader whole(device.get());
    readList(whole, ranges);
    return ranges;
}
