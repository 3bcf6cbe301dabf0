#include "core/CommandLine.h"

#include "core/PathHelpers.h"

#include <QFileInfo>
#include <cstdio>

namespace {

const QString Epilogue = QStringLiteral(R"(
Without --convert the window opens with the files and folders given in its
list; while a window of this user is open, they are handed to that window.

With --convert the workbooks are converted without a window, by the same
LibreOffice offices, in the same order and under the same rules as in the
window: a folder is searched through its whole tree as "Add All XLSX Files
In Folder" searches it, a file given twice is converted once, a result is
named after its source with the extension .xls, and an existing result is
replaced only by a complete new file. Progress goes to the standard error
output (one line per workbook when that is no terminal), with one line for
each failure and each loss in the words of the window's reports, and a
summary at the end. Ctrl-C or SIGTERM stops at once: the offices end and
no half-written file is left.

Exit status with --convert:
  0   every workbook was converted, nothing lost
  1   all were converted, some with losses the .xls format forced
  2   at least one workbook could not be converted
  64  the command line was wrong
)");

} // namespace

CommandLine::CommandLine()
{
    m_parser.setApplicationDescription(
        QStringLiteral("Pelorin Workbook Downgrade Tool: converts .xlsx workbooks to the .xls format, in batches."));
    for (const QCommandLineOption* option : {&m_help, &m_version, &m_convert, &m_to, &m_beside, &m_extension,
                                             &m_offices, &m_report})
        m_parser.addOption(*option);
    m_parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral("Workbooks to add to the list, or to convert; a folder adds every file in its tree "
                       "(with --convert, every file of the extension)."),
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

bool CommandLine::wantsConvert(int argc, const char* const argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--")
            break;
        if (a == "--convert")
            return true;
    }
    return false;
}

bool CommandLine::parse(const QStringList& arguments)
{
    if (!m_parser.parse(arguments))
        return usageError(m_parser.errorText());
    if (!m_parser.isSet(m_convert)) {
        for (const QCommandLineOption* option : {&m_to, &m_beside, &m_extension, &m_offices, &m_report})
            if (m_parser.isSet(*option))
                return usageError(
                    QStringLiteral("--%1 goes with --convert.").arg(option->names().constFirst()));
    }
    return true;
}

bool CommandLine::usageError(const QString& why) const
{
    std::fprintf(stderr, "%s\n\n%s", qPrintable(why), qPrintable(helpText()));
    return false;
}

QList<QUrl> CommandLine::files() const
{
    QList<QUrl> urls;
    for (const QString& p : m_parser.positionalArguments())
        urls << QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath());
    return urls;
}

std::optional<ConvertRequest> CommandLine::convertRequest() const
{
    auto fail = [this](const QString& why) -> std::optional<ConvertRequest> {
        usageError(why);
        return std::nullopt;
    };
    ConvertRequest request;
    for (const QString& p : m_parser.positionalArguments())
        request.inputs << QFileInfo(p).absoluteFilePath();
    if (request.inputs.isEmpty())
        return fail(QStringLiteral("--convert needs workbooks or folders to convert."));
    if (m_parser.isSet(m_to) && m_parser.isSet(m_beside))
        return fail(QStringLiteral("--to and --beside exclude each other."));
    if (m_parser.isSet(m_to)) {
        request.toFolder = QFileInfo(m_parser.value(m_to)).absoluteFilePath();
        if (!IsFolder(request.toFolder))
            return fail(QStringLiteral("--to %1: Folder does not exist. Please select another folder.")
                            .arg(m_parser.value(m_to)));
    }
    request.extension = m_parser.value(m_extension);
    if (request.extension.isEmpty())
        return fail(QStringLiteral("--extension needs an extension, or * for all files."));
    if (m_parser.isSet(m_offices)) {
        bool ok = false;
        request.offices = m_parser.value(m_offices).toInt(&ok);
        if (!ok || request.offices < 1 || request.offices > 16)
            return fail(QStringLiteral("--offices takes a number from 1 to 16."));
    }
    request.reportFile = m_parser.isSet(m_report) ? QFileInfo(m_parser.value(m_report)).absoluteFilePath() : QString();
    return request;
}

QString CommandLine::helpText() const
{
    QString text = m_parser.helpText();
    // The usage line names the command as a user types it, however it was started.
    const QString usage = QStringLiteral("Usage: ");
    const qsizetype end = text.indexOf(QStringLiteral(" [options]"));
    if (text.startsWith(usage) && end > usage.size())
        text.replace(usage.size(), end - usage.size(), QStringLiteral("pelorin-downgrade"));
    return text + Epilogue;
}
