#include "scan/TreeFiles.h"

#include "core/PathHelpers.h"
#include "scan/FileProbes.h"

QStringList AddTreeFiles(const QStringList& folders, const QString& pattern,
                         const std::function<void(const QString&)>& add, const StepRunner& run)
{
    return AddTreeFiles(folders, QStringList{pattern}, add, run);
}

QStringList AddTreeFiles(const QStringList& folders, const QStringList& patterns,
                         const std::function<void(const QString&)>& add, const StepRunner& run)
{
    QStringList unaddable;
    constexpr int HiddenArchiveOnly = FileAttribute::Hidden | FileAttribute::Archive;
    for (QString folder : folders) { // 118
        run(120, [&] { folder.chop(1); });
        NameArray names;
        run(122, [&] { names = ListFolderFiles(folder, patterns); });
        for (const QString& name : names.undecodable)
            if (!name.startsWith(QLatin1Char('~')) && !name.startsWith(QLatin1Char('.')))
                unaddable << folder + PathSeparator() + name; // the adder would skip the others anyway
        for (int i = 1; i <= names.upperBound; ++i) { // 124
            const QString& name = names.at(i);
            if (name.startsWith(QLatin1Char('~'))) // 126
                continue;
            QString path;
            run(128, [&] { path = folder + PathSeparator() + name; });
            run(132, [&] {
                if (ProbeFileExists(path) && FileAttributes(path) != HiddenArchiveOnly)
                    add(NormalizePath(path));
            });
        } // 134
    }
    return unaddable;
}

QString UnaddableNamesMessage(const QStringList& paths)
{
    if (paths.isEmpty())
        return QString();
    return QStringLiteral("These files were not added: their names are not valid UTF-8 text, so they cannot be "
                          "handed on for conversion. Rename them and add them again.\r\r")
        + paths.join(QLatin1Char('\r'));
}
