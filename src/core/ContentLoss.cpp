#include "core/ContentLoss.h"

#include <QHash>

QList<ContentLoss> LossTally::said(const QString& sheet, const QString& what, LossKind kind) const
{
    if (count == 0)
        return {};
    return {ContentLoss{QString(), sheet, CellName(column, row), what.arg(count), kind, count}};
}

QString LossLine(const ContentLoss& loss)
{
    QStringList where;
    if (!loss.file.isEmpty())
        where << loss.file;
    if (!loss.sheet.isEmpty())
        where << QStringLiteral("sheet \"%1\"").arg(loss.sheet);
    if (!loss.cell.isEmpty())
        where << loss.cell;
    return where.isEmpty() ? loss.what : where.join(QStringLiteral(", ")) + QStringLiteral(": ") + loss.what;
}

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
            ContentLoss unfiled = *loss;
            unfiled.file.clear();
            lines << (file.isEmpty() ? QString() : QStringLiteral("    ")) + LossLine(unfiled);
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
    return QStringLiteral("%1 workbook(s) were saved, but the .xls format could not keep all of their content:")
        .arg(files);
}
