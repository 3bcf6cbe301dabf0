#include "core/DialogService.h"

#include <QDir>

QString OpenFilesAnswer(const QStringList& files)
{
    if (files.isEmpty())
        return QString();
    if (files.size() == 1)
        return QDir::toNativeSeparators(files.front());
    // The folders of the first file, from the root down; cut to the part
    // every other file shares.
    const QChar slash(u'/');
    QStringList common = QDir::cleanPath(files.front()).split(slash);
    common.removeLast(); // the file's own name
    for (const QString& f : files) {
        QStringList parts = QDir::cleanPath(f).split(slash);
        parts.removeLast();
        qsizetype shared = 0;
        while (shared < common.size() && shared < parts.size() && common.at(shared) == parts.at(shared))
            ++shared;
        common = common.mid(0, shared);
    }
    const QString folder = common.join(slash).isEmpty() ? QString(slash) : common.join(slash);
    const QDir base(folder);
    QStringList answer{QDir::toNativeSeparators(folder)};
    for (const QString& f : files)
        answer << QDir::toNativeSeparators(base.relativeFilePath(QDir::cleanPath(f)));
    return answer.join(QChar(0));
}
