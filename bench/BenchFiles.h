#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

// The workbooks a benchmark works on: the .xlsx and .xlsm files of a folder,
// or the names in a list file, one a line, relative to the list's folder
// (as ../shared/corpus/speed-100.txt names them).
inline QStringList BenchWorkbooks(const QString& where)
{
    QStringList files;
    const QFileInfo info(where);
    if (info.isDir()) {
        const QDir dir(where);
        for (const QString& n : dir.entryList({QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")}, QDir::Files))
            files << dir.absoluteFilePath(n);
        return files;
    }
    QFile list(where);
    if (list.open(QIODevice::ReadOnly))
        for (const QByteArray& line : list.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                files << info.absoluteDir().absoluteFilePath(QString::fromUtf8(line.trimmed()));
    return files;
}
