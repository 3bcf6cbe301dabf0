#pragma once

#include <QString>

// Path helpers shared by every subsystem. They are written against a path
// style so the Windows rules can be exercised verbatim while the program
// itself uses the native style.
enum class PathStyle { Windows, Posix };

constexpr PathStyle NativePathStyle = PathStyle::Posix;

QChar PathSeparator(PathStyle style = NativePathStyle);

// Collapses doubled separators in one left-to-right pass (a run of three
// becomes two, of four becomes two). In the Windows style a leading run of
// backslashes becomes exactly two (network prefix); POSIX has no such
// prefix, so a leading pair collapses like any other. Empty stays empty.
QString NormalizePath(const QString& path, PathStyle style = NativePathStyle);

// True when the path names an existing folder; any failure answers false.
bool IsFolder(const QString& path);

// True when the path names an existing file or folder whose modification
// time can be read; any failure answers false.
bool PathExists(const QString& path);

// The text after the last separator, or the whole text when there is none.
QString GetFileName(const QString& path, PathStyle style = NativePathStyle);

// The text up to and including the last separator, or empty text.
QString GetFolderPath(const QString& path, PathStyle style = NativePathStyle);
