#include "core/RuntimeFolder.h"

#include "core/AppError.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace RuntimeFolder {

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

QString path()
{
    QString root = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (root.isEmpty() || !ownFolder(root))
        root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (root.isEmpty())
        throw AppError(QStringLiteral("there is no folder for the program's files."));
    const QString base = root + QStringLiteral("/pelorin-downgrade");
    QDir().mkpath(base);
    ::chmod(QFile::encodeName(base).constData(), 0700);
    mode_t mode = 0;
    if (!ownFolder(base, &mode) || (mode & 077) != 0)
        throw AppError(QStringLiteral("the folder %1 is not this user's alone.").arg(base));
    return base;
}

} // namespace RuntimeFolder
