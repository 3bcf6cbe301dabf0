#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Runs one numbered statement of the caller: through its trap, or directly.
using StepRunner = std::function<void(int step, const std::function<void()>& statement)>;

// The file half of the folder adders: for each folder of the collection
// (each ending in a separator), every file matching `pattern` whose name
// does not begin with "~", that exists, and whose attribute value is not
// exactly 34 (hidden and nothing else), normalised and handed to `add`.
// Answers the matching files that could not be added because their names
// are not valid UTF-8 (shown with replacement characters).
QStringList AddTreeFiles(const QStringList& folders, const QString& pattern,
                         const std::function<void(const QString&)>& add, const StepRunner& run);
// The same for the files that match any of `patterns`, each folder's in one
// order.
QStringList AddTreeFiles(const QStringList& folders, const QStringList& patterns,
                         const std::function<void(const QString&)>& add, const StepRunner& run);

// The one report after an add that had to leave files out for their names;
// empty when `paths` is.
QString UnaddableNamesMessage(const QStringList& paths);
