// The whole conversion run through the window's own code (offscreen, with
// scripted dialogs and the real offices) against the command a user would
// try first: one `soffice --headless --convert-to xls --outdir` call over
// the same files with a fresh profile. Rounds alternate; the best round of
// each counts. Prints workbooks per second for both, their ratio, the
// number of offices, and the longest the window's event loop went without
// running (a timer ticks every 10 ms during the run).
//
//   bench_run <folder of .xlsx | list file> [rounds] [offices]
//
// A list file names one workbook a line, relative to the list's folder.
#include "convert/ConversionRun.h"
#include "core/ProgramFolder.h"
#include "gui/FileList.h"
#include "gui/Form1.h"
#include "office/OfficeBackend.h"
#include "BenchFiles.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

struct Round {
    qint64 ms = 0;
    qint64 longestGap = 0;
    int written = 0;
};

// One run through the window: Start pressed, timed until "Done.".
Round runThroughWindow(const QStringList& files, int offices, const QString& outDir)
{
    OfficeOptions options;
    options.offices = offices;
    OfficeBackend office(options);
    ScriptedDialogs dialogs;
    Form1Services services;
    services.dialogs = &dialogs;
    services.spreadsheet = &office;
    services.random = [] { return 0.5; };
    services.desktopFolder = [] { return QDir::homePath() + QLatin1Char('/'); };
    services.endProgram = [] {};
    Form1 form(services);
    form.Form_Load(); // starts the first office, as the program does before the window shows
    form.Text1->setText(outDir);
    for (const QString& f : files)
        form.fileList().AddFileToList(f);

    Round round;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        round.longestGap = std::max(round.longestGap, sinceTick.restart());
    });
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    ticker.start();
    // The application's own event loop, as in the program, until the run ends.
    QEventLoop loop;
    QObject::connect(&form.conversionRun(), &ConversionRun::finished, &loop, &QEventLoop::quit);
    form.PushButton2_Click();
    if (form.converting())
        loop.exec();
    round.ms = timer.elapsed();
    ticker.stop();
    round.written = QDir(outDir).entryList({QStringLiteral("*.xls")}, QDir::Files).size();
    office.shutdown();
    return round;
}

// One call of the office's own converter, with a fresh profile.
Round runSoffice(const QStringList& files, const QString& outDir, const QString& scratch)
{
    QTemporaryDir profile(scratch + QStringLiteral("/profile-XXXXXX"));
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xls"),
                     QStringLiteral("--outdir"), outDir};
    args += files;
    QElapsedTimer timer;
    timer.start();
    p.start(QStringLiteral("soffice"), args);
    p.waitForFinished(-1);
    Round round;
    round.ms = timer.elapsed();
    round.written = QDir(outDir).entryList({QStringLiteral("*.xls")}, QDir::Files).size();
    return round;
}

double perSecond(int count, qint64 ms)
{
    return ms > 0 ? count * 1000.0 / double(ms) : 0.0;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder of .xlsx | list file> [rounds] [offices]\n", argv[0]);
        return 2;
    }
    const QStringList files = BenchWorkbooks(QString::fromLocal8Bit(argv[1]));
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int offices = argc > 3 ? std::max(1, std::atoi(argv[3])) : DefaultOfficeCount();
    if (files.isEmpty()) {
        std::fprintf(stderr, "no workbooks in %s\n", argv[1]);
        return 2;
    }
    // Everything of the benchmark stays in one folder of its own: settings,
    // profiles, outputs.
    QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/bench-run-XXXXXX"));
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch.path());
    QDir().mkpath(scratch.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(scratch.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("runtime"))));
    SetProgramFolderOverride(QCoreApplication::applicationDirPath());

    Round bestOurs{std::numeric_limits<qint64>::max(), 0, 0};
    Round bestPeer{std::numeric_limits<qint64>::max(), 0, 0};
    qint64 longestGap = 0;
    for (int r = 0; r < rounds; ++r) {
        for (int side = 0; side < 2; ++side) {
            const bool oursFirst = r % 2 == 0;
            const bool ours = (side == 0) == oursFirst;
            QTemporaryDir out(scratch.filePath(QStringLiteral("out-XXXXXX")));
            const Round round = ours ? runThroughWindow(files, offices, out.path())
                                     : runSoffice(files, out.path(), scratch.path());
            std::printf("round %d %-8s %6.2f s  %d of %d written%s\n", r + 1, ours ? "ours" : "soffice",
                        round.ms / 1000.0, round.written, int(files.size()),
                        ours ? qPrintable(QStringLiteral(", longest event-loop gap %1 ms").arg(round.longestGap))
                             : "");
            std::fflush(stdout);
            Round& best = ours ? bestOurs : bestPeer;
            if (round.ms < best.ms)
                best = round;
            if (ours)
                longestGap = std::max(longestGap, round.longestGap);
        }
    }
    const double ours = perSecond(int(files.size()), bestOurs.ms);
    const double peer = perSecond(int(files.size()), bestPeer.ms);
    std::printf("%d workbooks, %d office(s): ours %.1f workbooks/s, soffice --convert-to %.1f workbooks/s, "
                "ratio %.2f; longest event-loop gap %lld ms\n",
                int(files.size()), offices, ours, peer, peer > 0 ? ours / peer : 0.0,
                static_cast<long long>(longestGap));
    return 0;
}
