#pragma once

#include "core/ContentLoss.h"
#include "xls/XlsNoteAuthors.h"
#include "xls/XlsNoteRuns.h"

#include <QList>

class XlsxPackage;
struct PackageNote;
struct PackageSheets;

// The notes whose text states a look (its runs' fonts, sizes, bold…), as
// the .xls file is to be given them after the store: each sheet's notes
// from its comments part, their text as the office writes it (without
// carriage returns) and where each run begins in it.
// `authors`, when given, gets each note's author; the authors longer than
// an .xls holds are named, once per sheet.
QList<ContentLoss> NoteRunsForXls(const XlsxPackage& package, const PackageSheets& sheets, XlsNoteRuns& runs,
                                  XlsNoteAuthors* authors = nullptr);
// The notes that were not given their runs, one line per sheet, with the
// first one's cell; `sheetNames` in the workbook's order.
QList<ContentLoss> NoteRunsNotGiven(const XlsNoteRuns& runs, const QStringList& sheetNames);
// One note's text and runs.
QString NoteTextForXls(const PackageNote& note, QList<XlsNoteRuns::Run>* runs);
