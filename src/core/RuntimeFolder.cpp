/*
 * Chooses and prepares a folder of this user's alone, preferring XDG_RUNTIME_DIR when it is a real
 * folder of this user, and checks the folder again after making it.
 */
#include "core/RuntimeFolder.h"

#include "core/AppError.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace RuntimeFolder {

bool isOwnFolder(const QString& folder, unsigned* mode)
{
    // lstat does not follow links, so a link standing where the folder should be fails the S_ISDIR
    // test.
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    if (mode)
        *mode = st.st_mode;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

QString path()
{
    QString root = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (root.isEmpty() || !isOwnFolder(root))
        root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (root.isEmpty())
        throw AppError(QStringLiteral("there is no folder for the program's files."));
    const QString base = root + QStringLiteral("/pelorin-downgrade");
    QDir().mkpath(base);
    ::chmod(QFile::encodeName(base).constData(), 0700);
    unsigned mode = 0;
    if (!isOwnFolder(base, &mode) || (mode & 077) != 0)
        throw AppError(QStringLiteral("the folder %1 is not this user's alone.").arg(base));
    return base;
}

} // namespace RuntimeFolder
