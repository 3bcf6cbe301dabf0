#pragma once

#include <QString>

class XlsxPackage;

// What the office's type detection reads of an .xlsx package to tell what
// kind of document it is, as one key: the file's extension, the type of
// the package's relationship to its main part (transitional or strict),
// that part's content type in [Content_Types].xml (its own, and its
// extension's), and the versions the workbook part says wrote it. Two
// packages of one signature are detected alike, so the office need be
// asked once per signature. Empty when the file is no package with a main
// part: such a file is always detected.
QString PackageSignature(const XlsxPackage& package, const QString& fileName);
