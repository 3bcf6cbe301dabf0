#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QUrl>
#include <optional>

// How `--convert` writes its report: tab-separated values with a header
// line and backslash escapes, or one JSON object per line.
enum class ReportFormat { Tsv, JsonLines };

// What `--convert` asks for: the workbooks and folders to convert, where
// the results go, the extension the folders are walked for, how many
// offices work at once (0: the default) and where the report goes (none
// when empty, the standard output for "-").
struct ConvertRequest {
    QStringList inputs;   // absolute paths, in the order given
    QString toFolder;     // empty: beside each source
    QStringList extensions{QStringLiteral("xlsx")}; // each without its dot; "*" for every file
    int offices = 0;
    QString reportFile;
    ReportFormat reportFormat = ReportFormat::Tsv;
    bool newerOnly = false; // a target at least as new as its source is left as it is
    bool quiet = false;     // only failures on the error output
    bool warm = false;      // through the conversion service when no window runs
    bool lossesOk = false;  // converted with losses counts as converted in the exit status
    bool dryRun = false;    // nothing converted: what would be written, and what collides, is listed
    bool keepTree = false;  // under --to, each workbook in its folder relative to the folder given
    int timeoutSeconds = 0; // one workbook's load and store together; 0: no limit of its own
    QString passwordFile;   // holds the password of encrypted workbooks on its first line
};

// Exit statuses of the program, after sysexits.h where one fits.
namespace ExitStatus {
constexpr int UsageError = 64;  // EX_USAGE: the command line was wrong
constexpr int NoInput = 66;     // EX_NOINPUT: nothing to convert, or a list of files that cannot be read
constexpr int Unavailable = 69; // EX_UNAVAILABLE: LibreOffice Calc could not be started
} // namespace ExitStatus

// The command line: --help, --version, --convert with its options, and
// files or folders to add to the window's list as if they had been dropped
// on it (what a file manager's "Open With" passes).
class CommandLine {
public:
    static constexpr int UsageError = ExitStatus::UsageError;

    CommandLine();

    // --help and --version answer before the window system is reached, so
    // they work without a display. Answers the exit code, or -1 to go on.
    int answerBeforeStart(int argc, const char* const argv[], const char* version) const;
    // True when the arguments ask for a conversion without a window.
    static bool wantsConvert(int argc, const char* const argv[]);
    // The program's arguments as text, without the options Qt's window
    // system takes for itself (-platform NAME, -style=NAME, ...), so that
    // they can be read before anything of the window system is made.
    static QStringList argumentsOf(int argc, const char* const argv[]);

    // The arguments, the program's name first. Answers false, having said
    // why on the error output (and where help is), for an option we do not
    // know or options that do not go together.
    bool parse(const QStringList& arguments);
    bool convert() const { return m_parser.isSet(m_convert); }

    // The files and folders given, as absolute local file URLs.
    QList<QUrl> files() const;
    // What --convert asks for; empty, having said why on the error output,
    // when the request cannot be carried out as given: `failure` is then
    // the exit status (a usage error, or a list of files that cannot be read).
    std::optional<ConvertRequest> convertRequest(int* failure = nullptr) const;

    QString helpText() const;

private:
    bool usageError(const QString& why) const;

    QCommandLineParser m_parser;
    const QCommandLineOption m_help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help.")};
    const QCommandLineOption m_version{{QStringLiteral("v"), QStringLiteral("version")},
                                       QStringLiteral("Shows the version.")};
    const QCommandLineOption m_convert{
        QStringLiteral("convert"),
        QStringLiteral("Converts the workbooks given, and those of the folders given, without a window.")};
    const QCommandLineOption m_to{QStringLiteral("to"),
                                  QStringLiteral("With --convert: saves the results in FOLDER, which must exist."),
                                  QStringLiteral("FOLDER")};
    const QCommandLineOption m_beside{
        QStringLiteral("beside"),
        QStringLiteral("With --convert: saves each result in the folder of its source (the default).")};
    const QCommandLineOption m_extension{
        QStringLiteral("extension"),
        QStringLiteral("With --convert: the files a folder's tree is searched for, by extension (a leading dot "
                       "is left out), or * for all files (default: xlsx); given more than once, the files of "
                       "each."),
        QStringLiteral("EXT"), QStringLiteral("xlsx")};
    const QCommandLineOption m_filesFrom{
        QStringLiteral("files-from"),
        QStringLiteral("With --convert: also converts the files and folders listed in FILE, one per line "
                       "(- reads the standard input)."),
        QStringLiteral("FILE")};
    const QCommandLineOption m_null{{QStringLiteral("0"), QStringLiteral("null")},
                                    QStringLiteral("With --files-from: the names are ended by NUL characters, "
                                                   "not by line ends (as find -print0 writes them).")};
    const QCommandLineOption m_newer{
        QStringLiteral("newer"),
        QStringLiteral("With --convert: leaves out a workbook whose result exists and is at least as new as "
                       "the workbook (reported as skipped).")};
    const QCommandLineOption m_offices{
        QStringLiteral("offices"),
        QStringLiteral("With --convert: how many LibreOffice processes work at once, 1 to 16 (default: one per "
                       "core, as far as free memory allows)."),
        QStringLiteral("N")};
    const QCommandLineOption m_report{
        QStringLiteral("report"),
        QStringLiteral("With --convert: writes one line per workbook to FILE (- for the standard output): "
                       "source, target, result (converted, lossy, failed or skipped) and message."),
        QStringLiteral("FILE")};
    const QCommandLineOption m_reportFormat{
        QStringLiteral("report-format"),
        QStringLiteral("With --report: tsv (default; tab-separated with a header line, a backslash, tab, "
                       "line feed or carriage return in a field written as \\\\, \\t, \\n or \\r) or jsonl "
                       "(one JSON object per line)."),
        QStringLiteral("FORMAT"), QStringLiteral("tsv")};
    const QCommandLineOption m_warm{
        QStringLiteral("warm"),
        QStringLiteral("With --convert: when no window of this user is open, hands the job to the conversion "
                       "service, which keeps LibreOffice running between commands, and starts it when it does "
                       "not run; it ends after some minutes without a job.")};
    const QCommandLineOption m_lossesOk{
        QStringLiteral("losses-ok"),
        QStringLiteral("With --convert: exits 0 when every workbook was converted, also when some lost what the "
                       "format cannot hold (they are still listed); without it such a run exits 1.")};
    const QCommandLineOption m_timeout{
        QStringLiteral("timeout"),
        QStringLiteral("With --convert: the seconds one workbook may take; LibreOffice is stopped when it takes "
                       "longer, the workbook fails with words, and the next one runs on a fresh office."),
        QStringLiteral("SECONDS")};
    const QCommandLineOption m_passwordFile{
        QStringLiteral("password-file"),
        QStringLiteral("With --convert: the password of encrypted workbooks, read from the first line of FILE (the "
                       "environment's PELORIN_PASSWORD does the same; never give it on the command line). "
                       "LibreOffice decrypts them; the .xls files are written without a password."),
        QStringLiteral("FILE")};
    const QCommandLineOption m_keepTree{
        QStringLiteral("keep-tree"),
        QStringLiteral("With --convert and --to: each workbook found in a folder given goes into the same "
                       "folders under FOLDER as it lies in under that folder (made as needed), so that equal names "
                       "in two folders do not replace each other.")};
    const QCommandLineOption m_dryRun{
        QStringLiteral("dry-run"),
        QStringLiteral("With --convert: converts nothing, starts no office; lists each workbook with the .xls it "
                       "would write, which of those replace a file, which two workbooks would write one, and "
                       "which workbook would be its own target (--report gets a line each: planned or failed).")};
    const QCommandLineOption m_quiet{{QStringLiteral("q"), QStringLiteral("quiet")},
                                     QStringLiteral("With --convert: writes only failures on the error output, "
                                                    "no progress, losses or summary.")};
};
