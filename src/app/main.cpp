#include "command/ConversionService.h"
#include "command/ConvertCommand.h"
#include "command/JobServer.h"
#include "convert/OfficePlugin.h"
#include "core/CommandLine.h"
#include "core/AppError.h"
#include "core/TemporaryJournal.h"
#include "core/TerminationSignals.h"
#include "gui/DesktopNotice.h"
#include "gui/Form1.h"
#include "gui/QtDialogService.h"
#include "gui/Translations.h"
#include "gui/WindowChannel.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QStandardPaths>
#include <QTime>
#include <QElapsedTimer>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

QString desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        throw AppError(QStringLiteral("The desktop folder could not be found."));
    return desktop.endsWith(QLatin1Char('/')) ? desktop : desktop + QLatin1Char('/');
}

// Whether the window can be shown: a display to connect to, or a platform
// asked for. Without one, Qt would end the program with its own message
// and an abort.
bool displayGiven(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("DISPLAY"))
        return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    // A write to an office that just died (its connection, while the run
    // stops) fails with an error the bridge reports, not with the end of
    // the whole program.
    std::signal(SIGPIPE, SIG_IGN);
    // The hidden mode a `--convert --warm` command starts.
    if (argc == 2 && std::strcmp(argv[1], ConversionService::Argument) == 0)
        return ConversionService::run(argc, argv);
    CommandLine commandLine;
    if (const int code = commandLine.answerBeforeStart(argc, argv, PELORIN_VERSION); code >= 0)
        return code;
    // The whole command line is read before anything of the window system
    // is made: a wrong one is told as such also where there is no display.
    if (!commandLine.parse(CommandLine::argumentsOf(argc, argv)))
        return CommandLine::UsageError;
    if (commandLine.convert())
        return RunConvertCommand(argc, argv, commandLine); // without a window, without a display
    if (!displayGiven(argc, argv)) {
        // Over ssh, in a script: the service the window needs is missing (69,
        // as when LibreOffice Calc cannot be started), and the way without
        // one is named.
        std::fputs("pelorin-downgrade: The window needs a display, and none is set (DISPLAY, WAYLAND_DISPLAY); "
                   "'pelorin-downgrade --convert FILES-OR-FOLDERS...' converts without one.\n",
                   stderr);
        return ExitStatus::Unavailable;
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(PELORIN_VERSION));
    // The window belongs to its menu entry (the launcher's icon and name).
    QGuiApplication::setDesktopFileName(QStringLiteral(PELORIN_APP_ID));
    InstallTranslations(QLocale(), TranslationFolders());
    // One window per user: a second start hands its files to the first.
    WindowChannel channel;
    if (!channel.listen() && channel.handOver(commandLine.files()))
        return 0;
    // What a copy of the program that died left beside the user's files
    // goes now; this copy's temporaries are noted from here on.
    TemporaryJournal::startInRuntimeFolder();
    std::unique_ptr<SpreadsheetAppFactory> spreadsheet = LoadOfficePlugin();
    // `--convert` commands of this user hand their jobs to the window's
    // offices while it is open.
    JobServer commandJobs(JobServer::windowSocketPath(), *spreadsheet);
    if (channel.listening())
        commandJobs.listen();
    QtDialogService dialogs;
    QRandomGenerator random(quint32(QTime::currentTime().msecsSinceStartOfDay() / 1000));

    Form1Services services;
    services.dialogs = &dialogs;
    services.spreadsheet = spreadsheet.get();
    services.random = [&random] { return random.generateDouble(); };
    services.desktopFolder = desktopFolder;
    services.endProgram = [&channel, &commandJobs] {
        // Closing the window ends the program at once, also in the middle
        // of a run or of a command's job; the window has ended our offices
        // already.
        commandJobs.close();
        channel.close();
        ::_exit(0);
    };
    const DesktopNotice notice(Form1::ProductTitle, QStringLiteral(PELORIN_APP_ID));
    services.notify = [&notice](const QString& title, const QString& body) { notice.send(title, body); };
    QElapsedTimer clock;
    clock.start();
    services.clockMs = [&clock] { return clock.elapsed(); };
    Form1 form(services);
    // A logout, `kill` or Ctrl+C ends the program as the close button does.
    TerminationSignals endSignals;
    QObject::connect(&endSignals, &TerminationSignals::received, &form, [&form] { form.close(); });
    dialogs.setOwner(&form);
    form.Form_Load();
    if (form.programEnded())
        return 0;
    if (QScreen* screen = form.screen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    form.show();
    // The other offices start in the background once the window is up, so
    // the first run does not wait for them and the window does not either.
    QTimer::singleShot(0, &form, [&spreadsheet] { spreadsheet->warmUp(); });
    if (const QList<QUrl> files = commandLine.files(); !files.isEmpty())
        QTimer::singleShot(0, &form, [&form, files] { form.AddDroppedFiles(files); });
    // Once, when something else holds the socket's place.
    if (const QString blocked = channel.blocked(); !blocked.isEmpty())
        QTimer::singleShot(0, &form, [&dialogs, blocked] { dialogs.message(blocked); });
    QObject::connect(&channel, &WindowChannel::filesArrived, &form, &Form1::AddHandedFiles);
    return app.exec();
}
