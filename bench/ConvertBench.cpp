// Converts a folder of workbooks three ways and prints workbooks per second:
// one `soffice --headless --convert-to xls` process per file, the warm
// backend driven directly, and the same backend through DoItByFile.
//
//   bench_convert <folder of .xlsx> [repeat]
#include "convert/WorkbookConversion.h"
#include "office/OfficeBackend.h"
#include "ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

double perSecond(int count, qint64 ms)
{
    return ms > 0 ? count * 1000.0 / ms : 0.0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder of .xlsx> [repeat]\n", argv[0]);
        return 2;
    }
    const int repeat = argc > 2 ? std::atoi(argv[2]) : 1;
    QStringList files;
    for (const QString& n : QDir(QString::fromLocal8Bit(argv[1])).entryList({QStringLiteral("*.xlsx")}, QDir::Files))
        for (int i = 0; i < repeat; ++i)
            files << QDir(QString::fromLocal8Bit(argv[1])).filePath(n);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no .xlsx files in %s\n", argv[1]);
        return 2;
    }

    // A process per file, each with its own fresh profile folder reused across files.
    QTemporaryDir outCli, profile;
    QElapsedTimer t;
    t.start();
    for (const QString& f : files) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(QStringLiteral("soffice"), {QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                            QStringLiteral("xls"), QStringLiteral("--outdir"), outCli.path(), f});
        p.waitForFinished(-1);
    }
    const qint64 cliMs = t.elapsed();

    OfficeBackend office;
    QTemporaryDir outBackend;
    int n = 0;
    auto bare = [&] {
        for (const QString& f : files) {
            auto a = office.createInstance();
            a->openWorkbook(f);
            a->setDisplayAlerts(false);
            a->saveActiveWorkbookAs(outBackend.filePath(QStringLiteral("%1.xls").arg(n++)),
                                    SpreadsheetApp::BinaryWorkbookFormat);
            a->quit();
        }
    };
    QTemporaryDir outDoIt;
    ScriptedDialogs dialogs;
    ConversionContext context{dialogs, office, [&] { return OutputChoice{true, outDoIt.path(), false}; }};
    auto doIt = [&] {
        for (const QString& f : files)
            DoItByFile(f, context);
    };
    bare(); // warm-up, untimed: the office starts and fills its caches, as after the first few workbooks of a run
    // Alternate rounds and keep the best of each, so drift on a busy machine hits both alike.
    qint64 backendMs = -1, doItMs = -1;
    for (int round = 0; round < 3; ++round) {
        t.restart();
        bare();
        backendMs = backendMs < 0 ? t.elapsed() : std::min(backendMs, t.elapsed());
        t.restart();
        doIt();
        doItMs = doItMs < 0 ? t.elapsed() : std::min(doItMs, t.elapsed());
    }

    const double cli = perSecond(int(files.size()), cliMs);
    const double backend = perSecond(int(files.size()), backendMs);
    const double doItRate = perSecond(int(files.size()), doItMs);
    std::printf("workbooks: %lld\n", static_cast<long long>(files.size()));
    std::printf("soffice per file : %7.2f workbooks/s\n", cli);
    std::printf("warm backend     : %7.2f workbooks/s  (%.1fx a process per file)\n", backend, backend / cli);
    std::printf("DoItByFile       : %7.2f workbooks/s  (%.2f of the bare backend)\n", doItRate, doItRate / backend);
    std::printf("reports during DoItByFile: %d\n", dialogs.reports);
    return 0;
}
