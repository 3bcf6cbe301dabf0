#pragma once

#include <QStringList>

// Sorts names the way a file manager lists them: ignoring case, and with
// runs of digits compared as numbers, so "Report 2" comes before
// "Report 10". Names equal but for case keep a fixed order among themselves.
void SortNamesForDisplay(QStringList& names);
