#include "core/RuntimeFolder.h"

#include "core/AppError.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A real folder (not a link to one) owned by this user.
bool ownFolder(const QString& path, mode_t* mode = nullptr)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if (mode)
        *mode = st.st_mode;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

} // namespace

QString UserRuntimeFolder()
{
    QString root = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (root.isEmpty() || !ownFolder(root))
        root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (root.isEmpty())
        throw AppError(QStringLiteral("There is no folder for the program's runtime files."));
    const QString folder = root + QStringLiteral("/pelorin-downgrade");
    QDir().mkpath(folder);
    mode_t mode = 0;
    if (ownFolder(folder, &mode) && (mode & 077) != 0)
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    if (!ownFolder(folder, &mode) || (mode & 077) != 0)
        throw AppError(QStringLiteral("The folder %1 is not this user's alone.").arg(folder));
    return folder;
}
