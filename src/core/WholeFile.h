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
// that `path` is either as it was or the whole new file; with `sync`, the
// new file reaches the disk before it takes the name (a file of our own
// that is synced when it is put in the user's place needs it not). False
// with `error` set to reason() when it could not be written; `path` is
// then as it was and nothing is left beside it.
bool write(const QString& path, const QByteArray& data, QString* error, bool sync = true);

// Makes the file's data reach the disk; false with `error` set when it
// could not.
bool sync(const QString& path, QString* error = nullptr);

// Whether `bytes` more can be written in `folder`: writes and removes a
// file of that size there. Empty when they can, else reason() of why not.
QString roomFor(const QString& folder, qint64 bytes);

} // namespace WholeFile
