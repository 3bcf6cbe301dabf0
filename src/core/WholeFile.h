#pragma once

#include <QByteArray>
#include <QString>

// Files written whole, and the system's reasons why they could not be, in
// words a user knows ("the disk is full"), not a code.
namespace WholeFile {

// The words for a system error number: "the disk is full", "no
// permission", ..., else the system's own message.
QString reason(int error);

// Writes `data` to a new file beside `path` and renames it over `path`, so
// that `path` is either as it was or the whole new file; the new file
// reaches the disk before it takes the name. False with `error` set to
// reason() when it could not be written; `path` is then as it was and
// nothing is left beside it.
bool write(const QString& path, const QByteArray& data, QString* error);

// Whether `bytes` more can be written in `folder`: writes and removes a
// file of that size there. Empty when they can, else reason() of why not.
QString roomFor(const QString& folder, qint64 bytes);

} // namespace WholeFile
