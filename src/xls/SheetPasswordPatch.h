#pragma once

#include <QList>
#include <QString>

// Gives protected sheets of a written .xls file a password no one knows,
// changing the file in place: a sheet whose password the workbook kept only
// as a hash the .xls format cannot hold (SHA-512 and the like) is written
// protected with an empty password hash, which lets anyone unprotect it.
// The empty hash of each such sheet's PASSWORD record becomes a random
// one, the same two bytes, so nothing else of the file moves.
//
// `sheets` are 0-based sheet numbers in the workbook's order. Answers how
// many sheets were given a password; -1 with `error` set when the file
// could not be read or written.
int LockWithUnknownPassword(const QString& path, const QList<int>& sheets, QString* error = nullptr);
