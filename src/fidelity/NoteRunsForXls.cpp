#include "fidelity/NoteRunsForXls.h"

#include "fidelity/PackageSheets.h"
#include "xlsx/NoteRuns.h"

#include <algorithm>

QString NoteTextForXls(const PackageNote& note, QList<XlsNoteRuns::Run>* runs)
{
    QString text;
    for (const NoteRun& run : note.runs) {
        QString part = run.text;
        part.remove(QLatin1Char('\r'));
        if (part.isEmpty())
            continue;
        if (runs)
            runs->append({int(text.size()), {run.font, run.size, run.bold, run.italic, run.underline, run.strike, run.colour}});
        text += part;
    }
    return text;
}

QList<ContentLoss> NoteRunsForXls(const XlsxPackage& package, const PackageSheets& sheets, XlsNoteRuns& runs,
                                  XlsNoteAuthors* authors)
{
    QList<ContentLoss> losses;
    if (!sheets.matched())
        return losses;
    for (qsizetype i = 0; i < sheets.parts.size(); ++i) {
        LossTally longAuthors;
        for (const PackageNote& note : ReadNoteRuns(package, sheets.parts.at(i).part)) {
            if (authors) {
                authors->give(int(i), note.row, note.column, note.author);
                if (note.author.size() > XlsNoteAuthors::LongestAuthor)
                    longAuthors.add(note.column, note.row);
            }
            if (!note.styled())
                continue;
            QList<XlsNoteRuns::Run> looks;
            const QString text = NoteTextForXls(note, &looks);
            runs.give(int(i), note.row, note.column, text, looks);
        }
        losses += longAuthors.said(sheets.parts.at(i).name,
                                   LossText(QT_TRANSLATE_NOOP("Losses", "%1 note(s) have an author's name longer "
                                                                        "than the 54 characters the .xls format "
                                                                        "holds; it is cut there.")),
                                   LossKind::NoteAuthorCut);
    }
    return losses;
}

QList<ContentLoss> NoteRunsNotGiven(const XlsNoteRuns& runs, const QStringList& sheetNames)
{
    QList<ContentLoss> out;
    QList<int> sheets = runs.sheets();
    std::sort(sheets.begin(), sheets.end());
    for (int sheet : sheets)
        if (const QList<QPoint> cells = runs.notGiven(sheet); !cells.isEmpty())
            out << ContentLoss{QString(),
                               sheetNames.value(sheet),
                               CellName(cells.first().x(), cells.first().y()),
                               LossText(QT_TRANSLATE_NOOP("Losses", "%1 note(s) are written in LibreOffice's default "
                                                                    "font: the fonts of their text could not be "
                                                                    "written to the .xls file."))
                                   .arg(cells.size()),
                               LossKind::NoteLook,
                               int(cells.size())};
    return out;
}
