#pragma once

#include "xls/XlsNoteRuns.h"

#include <QList>

class XlsxPackage;
struct PackageNote;
struct PackageSheets;

// The notes whose text states a look (its runs' fonts, sizes, bold…), as
// the .xls file is to be given them after the store: each sheet's notes
// from its comments part, their text as the office writes it (without
// carriage returns) and where each run begins in it.
void NoteRunsForXls(const XlsxPackage& package, const PackageSheets& sheets, XlsNoteRuns& runs);
// One note's text and runs.
QString NoteTextForXls(const PackageNote& note, QList<XlsNoteRuns::Run>* runs);
