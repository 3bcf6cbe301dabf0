/*
 * Implements the path helpers on plain text for the separator of the chosen style; the two
 * existence checks instead ask the file system through QFileInfo.
 */
#include "core/PathHelpers.h"

#include <QDateTime>
#include <QFileInfo>

QChar PathSeparator(PathStyle style)
{
    return style == PathStyle::Windows ? QLatin1Char('\\') : QLatin1Char('/');
}

namespace {

QString collapsePairs(const QString& text, QChar sep)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.append(text.at(i));
        // Only the character after a kept separator is skipped, so "/a///b" becomes "/a//b".
        if (text.at(i) == sep && i + 1 < text.size() && text.at(i + 1) == sep)
            ++i; // the pair becomes one; scanning goes on after it
    }
    return out;
}

} // namespace

QString NormalizePath(const QString& path, PathStyle style)
{
    const QChar sep = PathSeparator(style);
    if (path.isEmpty())
        return path;
    if (style == PathStyle::Posix || path.front() != sep)
        return collapsePairs(path, sep);
    qsizetype k = 1;
    while (k < path.size() && path.at(k) == sep)
        ++k;
    // The leading run is dropped whole and replaced by two separators, so a single leading
    // backslash also becomes two: "\x" gives "\\x", and "\\\srv\\x" gives "\\srv\x".
    return QString(2, sep) + collapsePairs(path.mid(k), sep);
}

bool IsFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(path).isDir();
}

bool PathExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.lastModified().isValid();
}

QString GetFileName(const QString& path, PathStyle style)
{
    const qsizetype at = path.lastIndexOf(PathSeparator(style));
    return at < 0 ? path : path.mid(at + 1);
}

QString GetFolderPath(const QString& path, PathStyle style)
{
    const qsizetype at = path.lastIndexOf(PathSeparator(style));
    return at < 0 ? QString() : path.left(at + 1);
}
