#pragma once

#include <QString>

// The program's own folder for what lives only while it runs (office
// profiles, the list of temporary files it made): a folder of this user's
// alone (mode 0700), in the session's runtime folder when there is one,
// otherwise in the user's cache.
namespace RuntimeFolder {

// The folder, made when missing; throws AppError when it cannot be made or
// is not this user's alone.
QString path();

// A real folder (not a link to one) owned by this user; its mode in `mode`.
bool isOwnFolder(const QString& folder, unsigned* mode = nullptr);

} // namespace RuntimeFolder
