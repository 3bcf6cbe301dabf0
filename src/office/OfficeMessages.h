#pragma once

#include <QString>
#include <QStringList>

// Turns what LibreOffice raises into descriptions a user can act on: what
// failed, for which file, and the office's reason in a few words. The raw
// messages carry source locations and URLs, which mean nothing to a user.
namespace OfficeMessages {

// The office's message without source-file locations and URL noise.
QString clean(const QString& raw);

// Why a workbook could not be opened. `requestTypes` are the type names of
// the questions the office asked while loading (all answered with abort);
// `officeMessage` is the exception's text, empty when the office just gave
// no document back.
QString openFailure(const QString& path, const QString& officeMessage, const QStringList& requestTypes,
                    bool passwordGiven = false);

// Why `path` cannot be opened, found without the office: the path is too
// long, its name is no valid text here, there is no such file, it is a
// folder, unreadable or empty. Empty text when nothing is wrong with it.
QString unopenableReason(const QString& path);

// Why a workbook could not be stored at `target`.
QString saveFailure(const QString& target, const QString& officeMessage);

} // namespace OfficeMessages
