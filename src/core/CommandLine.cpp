/*
 * Parses the program's command line and turns a --convert invocation into a ConvertRequest.
 * answerBeforeStart and wantsConvert read the raw argv and need no parser state. argumentsOf
 * strips Qt's window-system options out of the list that parse receives. parse must run before
 * files and convertRequest, which read the parser's results. convertRequest checks option
 * combinations and ranges, prints each problem on standard error and sets the exit status through
 * its out-parameter.
 */
#include "core/CommandLine.h"

#include "core/LossKinds.h"
#include "core/PathHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

// This is a raw string: its leading newline separates it from Qt's option list, and it is printed
// as written, with nothing substituted.
const QString Epilogue = QStringLiteral(R"(
Without --convert the window opens with the files and folders given in its
list; while a window of this user is open, they are handed to that window.

With --convert the workbooks are converted without a window, by the same
LibreOffice offices, in the same order and under the same rules as in the
window: a folder is searched through its whole tree as "Add All XLSX Files
In Folder" searches it, a file given twice is converted once, a result is
named after its source with the extension .xls, and an existing result is
replaced only by a complete new file. Progress goes to the standard error
output (on a terminal one line redrawn in place, otherwise one line per
workbook), with one line for each failure, telling its cause, and each loss
in the words of the window's reports, and a summary at the end. Ctrl-C or
SIGTERM stops at once: the offices end and no half-written file is left.

While a window of this user is open, --convert hands its job to that
window, whose offices run already; with --warm, when no window is open, to
the conversion service, which is started when it does not run, keeps its
offices running between commands, and ends after some minutes without a
job. Either way the command shows the same lines, writes the same report and
exits with the same status as if it had done the work itself, and Ctrl-C
stops its job alone. With --offices the command always works alone.

Exit status:
  0    with --convert: every workbook was converted (or, with --newer, was
       up to date), nothing lost; without it: the window was closed, or the
       files were handed to the open window
  1    all were converted, some with losses the .xls format forced (0 with
       --losses-ok)
  2    at least one workbook could not be converted, the report could not
       be written, or the window or service converting the job ended in
       the middle of it
  64   the command line was wrong
  66   nothing to convert: no workbook was given or found, or the list of
       --files-from could not be read
  69   LibreOffice Calc could not be started (Debian package
       libreoffice-calc-nogui or libreoffice-calc)
  130  stopped by Ctrl-C (SIGINT)
  143  stopped by SIGTERM (129 for SIGHUP)
)");

// The kinds of loss the report names (its kinds column, a JSON line's
// "kind"), from the catalogue.
QString LossKindsText()
{
    QString text = QStringLiteral("\nKinds of loss in the report (kind, severity as Excel's compatibility check "
                                  "gives it, what):\n");
    // Each catalogue entry becomes one line, with id and severity left-aligned in columns of 36
    // and 12 characters; a negative width in QString::arg pads on the right.
    for (const LossKindEntry& e : LossKinds::all())
        text += QStringLiteral("  %1 %2 %3\n")
                    .arg(QLatin1String(e.id), -36)
                    .arg(LossKinds::severity(e.kind), -12)
                    .arg(QLatin1String(e.title));
    return text;
}

// Options of Qt's window system that take a value, as QGuiApplication and
// QApplication read them (with one dash or two, the value after a space;
// -style and -stylesheet also after "=").
const QStringList QtOptionsWithValue = {
    QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),   QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"), QStringLiteral("session"),      QStringLiteral("display"),
    QStringLiteral("geometry"), QStringLiteral("name"),               QStringLiteral("title"),
    QStringLiteral("style"),    QStringLiteral("stylesheet"),         QStringLiteral("qmljsdebugger")};
// These are flags without a value; argumentsOf drops them whether they are given with one dash or
// two.
const QStringList QtOptionsAlone = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                    QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync")};

// The names of a list, ended by NUL characters or by line ends (an empty
// line names nothing; a CR before the line end is the line's end too).
QStringList namesOf(const QByteArray& list, bool nulSeparated)
{
    QStringList names;
    // Example: "a\r\n\nb\n" splits into "a\r", "", "b" and "". The CR is chopped and the empty
    // pieces are dropped, which leaves "a" and "b". In NUL mode a CR stays part of the name.
    for (QByteArray name : list.split(nulSeparated ? '\0' : '\n')) {
        if (!nulSeparated && name.endsWith('\r'))
            name.chop(1);
        // decodeName converts the bytes using the local file-name encoding.
        if (!name.isEmpty())
            names << QFile::decodeName(name);
    }
    return names;
}

} // namespace

// Only the options listed here are known to the parser; parse rejects any other option as unknown.
CommandLine::CommandLine()
{
    m_parser.setApplicationDescription(
        QStringLiteral("Pelorin Workbook Downgrade Tool: converts .xlsx workbooks to the .xls format, in batches."));
    for (const QCommandLineOption* option : {&m_help, &m_version, &m_convert, &m_to, &m_beside, &m_extension,
                                             &m_filesFrom, &m_null, &m_newer, &m_offices, &m_report,
                                             &m_reportFormat, &m_warm, &m_lossesOk, &m_dryRun, &m_keepTree,
                                             &m_timeout, &m_passwordFile, &m_quiet})
        m_parser.addOption(*option);
    m_parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral("Workbooks to add to the list, or to convert; a folder adds every file in its tree "
                       "(with --convert, every file of the extension)."),
        QStringLiteral("[files or folders...]"));
}

// Answers -h/--help and -v/--version from the raw argv, scanning only up to a "--". The first of
// the two that is met wins. It returns 0 after printing, or -1 when neither is present, so that
// startup continues.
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

// Uses the same raw scan for --convert; a "--convert" that comes after "--" is a file name, not
// the option.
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

// Builds the list for parse without Qt's window-system options, which the parser would otherwise
// reject as unknown. argv[0], arguments not starting with '-', a lone "-", and everything after
// "--" pass through unchanged.
QStringList CommandLine::argumentsOf(int argc, const char* const argv[])
{
    QStringList arguments;
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const QString a = QFile::decodeName(argv[i]);
        if (i == 0 || optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            arguments << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
            arguments << a;
            continue;
        }
        // Strips one or two dashes, so "-platform" and "--platform" both give "platform".
        const QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
        if (QtOptionsAlone.contains(name))
            continue;
        // The value is skipped together with its option. When the option is the last argument,
        // there is no value to skip, so it falls through and is kept for the parser to report.
        if (QtOptionsWithValue.contains(name) && i + 1 < argc) {
            ++i; // and its value
            continue;
        }
        // Only these two options take their value after '='; for example, "-style=fusion" is
        // dropped whole.
        if (name.startsWith(QLatin1String("style=")) || name.startsWith(QLatin1String("stylesheet=")))
            continue;
        arguments << a;
    }
    return arguments;
}

bool CommandLine::parse(const QStringList& arguments)
{
    // The parser fails on an unknown option or a missing option value; its error text is printed
    // as a usage error.
    if (!m_parser.parse(arguments))
        return usageError(m_parser.errorText());
    // Without --convert, each conversion-only option is a usage error, named by the last of its
    // names.
    if (!m_parser.isSet(m_convert)) {
        for (const QCommandLineOption* option : {&m_to, &m_beside, &m_extension, &m_filesFrom, &m_null, &m_newer,
                                                 &m_offices, &m_report, &m_reportFormat, &m_warm, &m_lossesOk,
                                                 &m_dryRun, &m_keepTree, &m_timeout, &m_passwordFile, &m_quiet})
            if (m_parser.isSet(*option))
                return usageError(
                    QStringLiteral("--%1 goes with --convert.").arg(option->names().constLast()));
    }
    return true;
}

// Always returns false, so that callers can return its result directly.
bool CommandLine::usageError(const QString& why) const
{
    // The reason and where help is, not the whole help: the reason would
    // scroll out of sight.
    std::fprintf(stderr, "pelorin-downgrade: %s\nTry 'pelorin-downgrade --help' for more information.\n",
                 qPrintable(why));
    return false;
}

QList<QUrl> CommandLine::files() const
{
    QList<QUrl> urls;
    // Relative names are resolved against the current directory before they become file URLs.
    for (const QString& p : m_parser.positionalArguments())
        urls << QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath());
    return urls;
}

std::optional<ConvertRequest> CommandLine::convertRequest(int* failure) const
{
    // Every usage rejection goes through here; *failure, when given, becomes the usage-error
    // status.
    auto fail = [this, failure](const QString& why) -> std::optional<ConvertRequest> {
        usageError(why);
        if (failure)
            *failure = ExitStatus::UsageError;
        return std::nullopt;
    };
    ConvertRequest request;
    QStringList given = m_parser.positionalArguments();
    if (m_parser.isSet(m_null) && !m_parser.isSet(m_filesFrom))
        return fail(QStringLiteral("--null goes with --files-from."));
    if (m_parser.isSet(m_filesFrom)) {
        const QString listName = m_parser.value(m_filesFrom);
        QFile list(listName);
        // A list name of "-" reads the standard input instead of a file.
        const bool opened = listName == QLatin1String("-") ? list.open(stdin, QIODevice::ReadOnly)
                                                           : list.open(QIODevice::ReadOnly);
        const QByteArray names = opened ? list.readAll() : QByteArray();
        // An open or read failure gives the NoInput status rather than a usage error, and the
        // message carries the file's own error text.
        if (!opened || list.error() != QFileDevice::NoError) {
            std::fprintf(stderr, "pelorin-downgrade: --files-from %s: %s\n", qPrintable(listName),
                         qPrintable(list.errorString()));
            if (failure)
                *failure = ExitStatus::NoInput;
            return std::nullopt;
        }
        // Names from the list follow the positional arguments, in the order the list gives them.
        given += namesOf(names, m_parser.isSet(m_null));
    }
    for (const QString& p : std::as_const(given))
        request.inputs << QFileInfo(p).absoluteFilePath();
    // An empty input is a usage error only without --files-from, so an empty list file is let
    // through here.
    if (request.inputs.isEmpty() && !m_parser.isSet(m_filesFrom))
        return fail(QStringLiteral("--convert needs workbooks or folders to convert."));
    if (m_parser.isSet(m_to) && m_parser.isSet(m_beside))
        return fail(QStringLiteral("--to and --beside exclude each other."));
    if (m_parser.isSet(m_to)) {
        // The folder must exist when the command is read; it is stored as an absolute path.
        request.toFolder = QFileInfo(m_parser.value(m_to)).absoluteFilePath();
        if (!IsFolder(request.toFolder))
            return fail(QStringLiteral("--to %1: Folder does not exist. Please select another folder.")
                            .arg(m_parser.value(m_to)));
    }
    request.extensions.clear();
    // A leading dot is optional. Duplicates that differ only in case are kept once, in the first
    // spelling given: ".XLSX" followed by "xlsx" gives just "XLSX".
    for (QString extension : m_parser.values(m_extension)) {
        if (extension.startsWith(QLatin1Char('.')))
            extension.remove(0, 1);
        if (extension.isEmpty())
            return fail(QStringLiteral("--extension needs an extension, or * for all files."));
        if (!request.extensions.contains(extension, Qt::CaseInsensitive))
            request.extensions << extension;
    }
    // A "*" among the extensions replaces all the others.
    if (request.extensions.contains(QStringLiteral("*")))
        request.extensions = QStringList{QStringLiteral("*")};
    if (m_parser.isSet(m_offices)) {
        bool ok = false;
        request.offices = m_parser.value(m_offices).toInt(&ok);
        // toInt leaves ok false for a non-number; 0, negative values and values above 16 are
        // refused as well.
        if (!ok || request.offices < 1 || request.offices > 16)
            return fail(QStringLiteral("--offices takes a number from 1 to 16."));
    }
    if (m_parser.isSet(m_report)) {
        const QString report = m_parser.value(m_report);
        if (report.isEmpty())
            return fail(QStringLiteral("--report needs a file, or - for the standard output."));
        // A "-" stays as written; any other name is made absolute.
        request.reportFile = report == QLatin1String("-") ? report : QFileInfo(report).absoluteFilePath();
    }
    // With the option unset, value() gives the option's default value, which must pass this check.
    // Only "jsonl" changes request.reportFormat.
    const QString format = m_parser.value(m_reportFormat);
    if (format == QLatin1String("jsonl"))
        request.reportFormat = ReportFormat::JsonLines;
    else if (format != QLatin1String("tsv"))
        return fail(QStringLiteral("--report-format takes tsv or jsonl."));
    if (m_parser.isSet(m_reportFormat) && !m_parser.isSet(m_report))
        return fail(QStringLiteral("--report-format goes with --report."));
    if (m_parser.isSet(m_warm) && m_parser.isSet(m_offices))
        return fail(QStringLiteral("--warm and --offices exclude each other: the service's offices are as many "
                                   "as it has."));
    request.warm = m_parser.isSet(m_warm);
    request.newerOnly = m_parser.isSet(m_newer);
    request.quiet = m_parser.isSet(m_quiet);
    request.lossesOk = m_parser.isSet(m_lossesOk);
    request.dryRun = m_parser.isSet(m_dryRun);
    request.keepTree = m_parser.isSet(m_keepTree);
    if (m_parser.isSet(m_timeout)) {
        bool ok = false;
        request.timeoutSeconds = m_parser.value(m_timeout).toInt(&ok);
        if (!ok || request.timeoutSeconds < 1 || request.timeoutSeconds > 86400)
            return fail(QStringLiteral("--timeout takes a number of seconds from 1 to 86400."));
    }
    if (m_parser.isSet(m_passwordFile))
        request.passwordFile = QFileInfo(m_parser.value(m_passwordFile)).absoluteFilePath();
    if (request.keepTree && request.toFolder.isEmpty())
        return fail(QStringLiteral("--keep-tree goes with --to."));
    return request;
}

QString CommandLine::helpText() const
{
    QString text = m_parser.helpText();
    // The usage line names the command as a user types it, however it was started.
    const QString usage = QStringLiteral("Usage: ");
    const qsizetype end = text.indexOf(QStringLiteral(" [options]"));
    // Example: "Usage: /opt/x/bin/prog [options] ..." becomes "Usage: pelorin-downgrade [options]
    // ...". A text that does not start with "Usage: ", or has no program name before " [options]",
    // is left as Qt made it.
    if (text.startsWith(usage) && end > usage.size())
        text.replace(usage.size(), end - usage.size(), QStringLiteral("pelorin-downgrade"));
    return text + Epilogue + LossKindsText();
}
