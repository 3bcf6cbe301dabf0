#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QUrl>
#include <optional>

// What `--convert` asks for: the workbooks and folders to convert, where
// the results go, the extension the folders are walked for, how many
// offices work at once (0: the default) and where the report goes (none
// when empty).
struct ConvertRequest {
    QStringList inputs;   // absolute paths, in the order given
    QString toFolder;     // empty: beside each source
    QString extension;
    int offices = 0;
    QString reportFile;
};

// The command line: --help, --version, --convert with its options, and
// files or folders to add to the window's list as if they had been dropped
// on it (what a file manager's "Open With" passes).
class CommandLine {
public:
    // Exit statuses of the program.
    static constexpr int UsageError = 64;

    CommandLine();

    // --help and --version answer before the window system is reached, so
    // they work without a display. Answers the exit code, or -1 to go on.
    int answerBeforeStart(int argc, const char* const argv[], const char* version) const;
    // True when the arguments ask for a conversion without a window.
    static bool wantsConvert(int argc, const char* const argv[]);

    // The application's arguments, Qt's own options already taken out.
    // Answers false, having said why on the error output, for an option
    // we do not know or options that do not go together.
    bool parse(const QStringList& arguments);

    // The files and folders given, as absolute local file URLs.
    QList<QUrl> files() const;
    // What --convert asks for; empty, having said why on the error output,
    // when the request cannot be carried out as given.
    std::optional<ConvertRequest> convertRequest() const;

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
        QStringLiteral("With --convert: the files a folder's tree is searched for, by extension without dot, "
                       "or * for all files (default: xlsx)."),
        QStringLiteral("EXT"), QStringLiteral("xlsx")};
    const QCommandLineOption m_offices{
        QStringLiteral("offices"),
        QStringLiteral("With --convert: how many LibreOffice processes work at once, 1 to 16 (default: one per "
                       "core, as far as free memory allows)."),
        QStringLiteral("N")};
    const QCommandLineOption m_report{
        QStringLiteral("report"),
        QStringLiteral("With --convert: writes one tab-separated line per workbook to FILE: source, target, "
                       "result (converted, lossy or failed) and message."),
        QStringLiteral("FILE")};
};
