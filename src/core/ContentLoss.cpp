/*
 * Turns content losses into text: a tally becomes at most one loss whose sentence carries its
 * count, and each loss becomes one line of its known places followed by its sentence, in English
 * for reports or translated for the window's list, which groups the losses under their workbook.
 */
#include "core/ContentLoss.h"

#include <QCoreApplication>
#include <QHash>

// A tally with nothing counted gives no loss; otherwise the loss names the first cell, fills the
// count into the sentence and keeps the count itself, and leaves the file empty.
QList<ContentLoss> LossTally::said(const QString& sheet, const LossText& what, LossKind kind) const
{
    if (count == 0)
        return {};
    return {ContentLoss{QString(), sheet, CellName(column, row), LossText(what).arg(count), kind, count}};
}

namespace {

// Only the places that are set are named, joined by commas before a colon; a loss with none of
// them is its sentence alone.
QString lineOf(const ContentLoss& loss, bool translated)
{
    QStringList where;
    if (!loss.file.isEmpty())
        where << loss.file;
    if (!loss.sheet.isEmpty())
        where << LossText(QT_TRANSLATE_NOOP("Losses", "sheet \"%1\"")).arg(loss.sheet).said(translated);
    if (!loss.cell.isEmpty())
        where << loss.cell;
    const QString what = loss.what.said(translated);
    return where.isEmpty() ? what : where.join(QStringLiteral(", ")) + QStringLiteral(": ") + what;
}

} // namespace

QString LossLine(const ContentLoss& loss) { return lineOf(loss, false); }

QStringList LossLines(const QList<ContentLoss>& losses)
{
    QStringList lines;
    lines.reserve(losses.size());
    for (const ContentLoss& loss : losses)
        lines << LossLine(loss);
    return lines;
}

QStringList LossListLines(const QList<ContentLoss>& losses)
{
    QStringList files;
    QHash<QString, QList<const ContentLoss*>> byFile;
    // The hash keeps no order, so the files list keeps each workbook in the order of its first
    // loss.
    for (const ContentLoss& loss : losses) {
        if (!byFile.contains(loss.file))
            files << loss.file;
        byFile[loss.file] << &loss;
    }
    QStringList lines;
    for (const QString& file : std::as_const(files)) {
        if (!file.isEmpty())
            lines << file;
        for (const ContentLoss* loss : byFile.value(file)) {
            // The path is already the heading, so the copy drops it from the line.
            ContentLoss unfiled = *loss;
            unfiled.file.clear();
            lines << (file.isEmpty() ? QString() : QStringLiteral("    ")) + lineOf(unfiled, true);
        }
    }
    return lines;
}

QString LossListTitle()
{
    return QStringLiteral("Not everything fit into the .xls format");
}

QString LossListIntro(int files)
{
    return LossText(QT_TRANSLATE_NOOP("Losses", "%1 workbook(s) were saved, but the .xls format could not keep all "
                                                "of their content:"))
        .arg(files)
        .translated();
}
