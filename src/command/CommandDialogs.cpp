#include "command/CommandDialogs.h"

#include "core/ErrorReport.h"

void CommandDialogs::showMessage(const QString& text, const QString& title, MessageIcon)
{
    if (title != ErrorReportTitle) {
        m_sink(text, false);
        return;
    }
    // The report's description stands before its "in <location> at line"
    // line; the request for a screenshot is for the window only.
    const qsizetype where = text.lastIndexOf(QStringLiteral("\r\nin "));
    m_sink(where < 0 ? text : text.left(where), true);
}
