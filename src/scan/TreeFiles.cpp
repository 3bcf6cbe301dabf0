#include "scan/TreeFiles.h"

#include "core/PathHelpers.h"
#include "scan/FileProbes.h"

void AddTreeFiles(const QStringList& folders, const QString& pattern,
                  const std::function<void(const QString&)>& add, const StepRunner& run)
{
    constexpr int HiddenArchiveOnly = FileAttribute::Hidden | FileAttribute::Archive;
    for (QString folder : folders) { // 118
        run(120, [&] { folder.chop(1); });
        NameArray names;
        run(122, [&] { names = ListFolderFiles(folder, pattern); });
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
}
