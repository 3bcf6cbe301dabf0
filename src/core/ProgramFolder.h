#pragma once

#include <QString>

// The folder that holds the program's executable, without a trailing
// separator except at the root. Tests point it somewhere else.
QString ProgramFolder();
void SetProgramFolderOverride(const QString& folder); // empty text restores the real one

// The program folder joined with a relative name such as "HAND-M.CUR".
QString ProgramFile(const QString& relative);
