#include "core/CommandLine.h"

#include <QFileInfo>
#include <cstdio>

CommandLine::CommandLine()
{
    m_parser.setApplicationDescription(
        QStringLiteral("Pelorin Workbook Downgrade Tool: converts .xlsx workbooks to the .xls format, in batches."));
    m_parser.addOption(m_help);
    m_parser.addOption(m_version);
    m_parser.addPositionalArgument(
        QStringLiteral("files"), QStringLiteral("Workbooks to add to the list; a folder adds every file in its tree."),
        QStringLiteral("[files or folders...]"));
}

int CommandLine::answerBeforeStart(int argc, const char* const argv[], const char* version) const
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--")
            break;
        if (a == "-h" || a == "--help") {
            std::fputs(qPrintable(helpText()), stdout);
            return 0;
        }
        if (a == "-v" || a == "--version") {
            std::printf("pelorin-downgrade %s\n", version);
            return 0;
        }
    }
    return -1;
}

bool CommandLine::parse(const QStringList& arguments)
{
    if (m_parser.parse(arguments))
        return true;
    std::fprintf(stderr, "%s\n\n%s", qPrintable(m_parser.errorText()), qPrintable(helpText()));
    return false;
}

QList<QUrl> CommandLine::files() const
{
    QList<QUrl> urls;
    for (const QString& p : m_parser.positionalArguments())
        urls << QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath());
    return urls;
}

QString CommandLine::helpText() const
{
    QString text = m_parser.helpText();
    // The usage line names the command as a user types it, however it was started.
    const QString usage = QStringLiteral("Usage: ");
    const qsizetype end = text.indexOf(QStringLiteral(" [options]"));
    if (text.startsWith(usage) && end > usage.size())
        text.replace(usage.size(), end - usage.size(), QStringLiteral("pelorin-downgrade"));
    return text;
}
