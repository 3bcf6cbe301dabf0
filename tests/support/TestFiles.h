#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

// Small file helpers shared by the tests.
namespace TestFiles {

// Writes a file (and its folders); optional permissions afterwards.
inline bool write(const QString& path, const QByteArray& data = QByteArray("x"),
                  QFileDevice::Permissions perms = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return false;
    f.close();
    return !perms || QFile::setPermissions(path, perms);
}

inline QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace TestFiles
