#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QUrl>

// The command line: --help, --version, and files or folders to add to the
// list as if they had been dropped on it (what a file manager's "Open With"
// passes).
class CommandLine {
public:
    CommandLine();

    // --help and --version answer before the window system is reached, so
    // they work without a display. Answers the exit code, or -1 to go on.
    int answerBeforeStart(int argc, const char* const argv[], const char* version) const;

    // The application's arguments, Qt's own options already taken out.
    // Answers false, having said why on the error output, for an option
    // we do not know.
    bool parse(const QStringList& arguments);

    // The files and folders given, as absolute local file URLs.
    QList<QUrl> files() const;

    QString helpText() const;

private:
    QCommandLineParser m_parser;
    const QCommandLineOption m_help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help.")};
    const QCommandLineOption m_version{{QStringLiteral("v"), QStringLiteral("version")},
                                       QStringLiteral("Shows the version.")};
};
