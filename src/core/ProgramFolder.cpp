/*
 * Returns the executable's folder unless a non-empty override, kept in a function-local static,
 * takes its place.
 */
#include "core/ProgramFolder.h"

#include <QCoreApplication>

namespace {
QString& overrideFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString ProgramFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolderOverride(const QString& folder)
{
    overrideFolder() = folder;
}

QString ProgramFile(const QString& relative)
{
    QString folder = ProgramFolder();
    // The check keeps the root "/" from becoming "//".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + relative;
}
