#include "xlsx/NoteRuns.h"

#include "xlsx/CellRanges.h"
#include "xlsx/StatedColour.h"
#include "xlsx/WorkbookTheme.h"
#include "xlsx/XlsxPackage.h"

#include <QXmlStreamReader>

namespace {

// A run property's "val", where a missing one means on (<b/>).
bool switchedOn(const QXmlStreamAttributes& a)
{
    const QStringView v = a.value(QLatin1String("val"));
    return v.isEmpty() || v == QLatin1String("1") || v == QLatin1String("true");
}

} // namespace

bool PackageNote::styled() const
{
    for (const NoteRun& r : runs)
        if (!r.font.isEmpty() || r.size > 0 || r.bold || r.italic || r.underline || r.strike || r.colour)
            return true;
    return false;
}

QString PackageNote::text() const
{
    QString out;
    for (const NoteRun& r : runs)
        out += r.text;
    return out;
}

QList<PackageNote> ReadNoteRuns(const XlsxPackage& package, const QString& sheetPart)
{
    QList<PackageNote> notes;
    const QString part = package.relationship(sheetPart, QStringLiteral("comments")).target;
    std::unique_ptr<QIODevice> device = part.isEmpty() ? nullptr : package.openPart(part);
    if (!device)
        return notes;
    std::optional<WorkbookTheme> theme; // read when a run names a theme colour
    QXmlStreamReader xml(device.get());
    std::optional<PackageNote> note;
    NoteRun run;
    bool inText = false, inRun = false, inProperties = false;
    int phonetic = 0;
    QStringList authors;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (!note && IsSpreadsheetElement(xml, "author")) {
                authors << xml.readElementText();
            } else if (IsSpreadsheetElement(xml, "comment")) {
                note.emplace();
                bool known = false;
                const int author = xml.attributes().value(QLatin1String("authorId")).toInt(&known);
                if (known && author >= 0 && author < authors.size())
                    note->author = authors.at(author);
                if (!ParseCellReference(xml.attributes().value(QLatin1String("ref")), note->column, note->row))
                    note.reset();
            } else if (!note) {
                continue;
            } else if (IsSpreadsheetElement(xml, "text")) {
                inText = true;
            } else if (inText && IsSpreadsheetElement(xml, "rPh")) {
                ++phonetic;
            } else if (inText && phonetic == 0 && IsSpreadsheetElement(xml, "r")) {
                inRun = true;
                run = NoteRun();
            } else if (inRun && IsSpreadsheetElement(xml, "rPr")) {
                inProperties = true;
            } else if (inProperties) {
                const QXmlStreamAttributes a = xml.attributes();
                if (IsSpreadsheetElement(xml, "rFont"))
                    run.font = a.value(QLatin1String("val")).toString();
                else if (IsSpreadsheetElement(xml, "sz"))
                    run.size = qBound(0.0, a.value(QLatin1String("val")).toDouble(), 409.0);
                else if (IsSpreadsheetElement(xml, "b"))
                    run.bold = switchedOn(a);
                else if (IsSpreadsheetElement(xml, "i"))
                    run.italic = switchedOn(a);
                else if (IsSpreadsheetElement(xml, "strike"))
                    run.strike = switchedOn(a);
                else if (IsSpreadsheetElement(xml, "u"))
                    run.underline = a.value(QLatin1String("val")) != QLatin1String("none");
                else if (IsSpreadsheetElement(xml, "color")) {
                    const StatedColour stated = ReadStatedColour(a);
                    if (stated.theme >= 0 && !theme)
                        theme = WorkbookTheme::read(package);
                    run.colour = ResolvedColour(stated, {}, theme ? *theme : WorkbookTheme());
                }
            } else if (inText && phonetic == 0 && IsSpreadsheetElement(xml, "t")) {
                const QString text = DecodeXlsxString(xml.readElementText());
                if (inRun)
                    run.text += text;
                else
                    note->runs.append(NoteRun{text});
            }
        } else if (xml.isEndElement()) {
            if (!note)
                continue;
            if (IsSpreadsheetElement(xml, "rPr"))
                inProperties = false;
            else if (IsSpreadsheetElement(xml, "rPh"))
                --phonetic;
            else if (inRun && IsSpreadsheetElement(xml, "r")) {
                note->runs.append(run);
                inRun = false;
            } else if (IsSpreadsheetElement(xml, "text"))
                inText = false;
            else if (IsSpreadsheetElement(xml, "comment")) {
                notes.append(*note);
                note.reset();
            }
        }
    }
    return notes;
}
