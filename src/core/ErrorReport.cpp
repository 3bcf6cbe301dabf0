/*
 * Builds the text of the application error box from a description, the fixed name of the reporting
 * procedure and a step number, and shows that text as a warning box through the dialog service.
 */
#include "core/ErrorReport.h"

#include "core/DialogService.h"

QString ErrorReportText(const QString& description, const QString& location, int step)
{
    return description + QStringLiteral("\r\n") + QStringLiteral("in ") + location + QLatin1Char(' ')
        + QStringLiteral("at line ") + QString::number(step) + QStringLiteral("\r\r")
        + QStringLiteral("Please email screenshot of this message to ") + SupportEmail;
}

void ErrorReport(DialogService& dialogs, const QString& description, const QString& location, int step)
{
    dialogs.message(ErrorReportText(description, location, step), ErrorReportTitle, MessageIcon::Warning);
}
