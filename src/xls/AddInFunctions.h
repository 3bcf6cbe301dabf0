#pragma once

#include <QString>

// Whether the .xls format calls a function by name, as an add-in's (an
// EXTERNNAME of the add-ins' SUPBOOK, called through tNameX), rather than
// by a number of its own: the functions of the Analysis ToolPak, which
// Excel 97-2003 knows only with that add-in. The name in capitals.
bool IsAddInFunction(const QString& name);
