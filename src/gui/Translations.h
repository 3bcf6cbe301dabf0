#pragma once

#include <QLocale>
#include <QStringList>

// The program's texts in the user's language. The source texts are
// English; a catalogue `pelorin-downgrade_<language>.qm` adds a language.

// Installs the catalogue for `locale` from the first of `folders` that
// holds one (and Qt's own for its standard dialogs, when there is one).
// Answers whether a catalogue of ours was installed; English needs none.
bool InstallTranslations(const QLocale& locale, const QStringList& folders);
// Takes the catalogues installed by InstallTranslations out again.
void RemoveTranslations();
// Where the program looks for its catalogues: beside it in a build, in the
// shared data folder when installed.
QStringList TranslationFolders();

// A box's text, line by line in the catalogue's "Messages" context: a line
// the catalogue knows is shown in the user's language, any other (a path,
// a cause the office gave) as it is. Line ends are kept as they were.
QString TranslateLines(const QString& text);
