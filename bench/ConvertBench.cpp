// The bare limit against the program's own conversion, on the same number
// of warm offices. The bare limit is a minimal UNO loop (load through the
// desktop, store, close; nothing else) on offices driven directly, a rig
// that no user runs; the conversion is the office from the plugin beside
// the executable, loaded as the program loads it, converting each workbook
// as a run does (temporary copy beside the target with its checks, put in
// place). Workbooks go to whichever office is free. Rounds alternate; the
// best counts.
//
//   bench_convert <folder of .xlsx | list file> [rounds] [offices]
#include "convert/ConversionJob.h"
#include "convert/InFlightFiles.h"
#include "convert/OfficePlugin.h"
#include "office/OfficeBackend.h"
#include "office/OfficeCore.h"
#include "fidelity/UnoConversions.h"
#include "BenchFiles.h"
#include "ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <thread>

#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

using namespace com::sun::star;

namespace {

double perSecond(qsizetype count, qint64 ms)
{
    return ms > 0 ? double(count) * 1000.0 / double(ms) : 0.0;
}

// Load through the desktop, store, close: the least any UNO client does.
void minimalConversion(OfficeWorker& w, const QString& source, const QString& target)
{
    w.supervisor.ensureOffice();
    uno::Reference<lang::XComponent> doc = w.supervisor.loader()->loadComponentFromURL(
        fileUrl(source), rtl::OUString("_blank"), 0,
        props({prop("Hidden", uno::Any(true)), prop("ReadOnly", uno::Any(true))}));
    uno::Reference<frame::XStorable>(doc, uno::UNO_QUERY_THROW)
        ->storeToURL(fileUrl(target), props({prop("FilterName", uno::Any(rtl::OUString("MS Excel 97")))}));
    uno::Reference<util::XCloseable>(doc, uno::UNO_QUERY_THROW)->close(true);
}

// Every workbook once, `lanes` at a time, each lane taking the next one.
qint64 onLanes(int lanes, const QStringList& files, const std::function<void(int lane, int index)>& convert)
{
    std::atomic<int> next{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (int lane = 0; lane < lanes; ++lane)
        threads.emplace_back([&, lane] {
            for (int i = next++; i < files.size(); i = next++)
                convert(lane, i);
        });
    for (std::thread& t : threads)
        t.join();
    return timer.elapsed();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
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
    QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/bench-convert-XXXXXX"));
    QDir().mkpath(scratch.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(scratch.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("runtime"))));

    // The bare limit's offices, driven directly.
    OfficeOptions options;
    options.offices = 1;
    options.recycleAfter = std::numeric_limits<int>::max(); // a restart would land in one side's rounds only
    std::vector<std::unique_ptr<OfficeCore>> bare;
    for (int i = 0; i < offices; ++i)
        bare.push_back(std::make_unique<OfficeCore>(options));
    // The program's office, from the plugin.
    qputenv("PELORIN_OFFICES", QByteArray::number(offices));
    std::unique_ptr<SpreadsheetAppFactory> program = LoadOfficePlugin();
    program->warmUp();
    ScriptedDialogs dialogs;

    auto runBare = [&] {
        QTemporaryDir out(scratch.filePath(QStringLiteral("out-XXXXXX")));
        return onLanes(offices, files, [&](int lane, int i) {
            const QString target = out.filePath(QStringLiteral("%1.xls").arg(i));
            bare[size_t(lane)]->call(600000, QStringLiteral("converting"), [&](OfficeWorker& w) {
                minimalConversion(w, files.at(i), target);
            });
        });
    };
    auto runProgram = [&] {
        QTemporaryDir out(scratch.filePath(QStringLiteral("out-XXXXXX")));
        InFlightFiles inFlight;
        std::mutex reportMutex;
        return onLanes(offices, files, [&](int, int i) {
            ConversionOutcome outcome =
                ConvertWorkbook(files.at(i), out.filePath(QStringLiteral("%1.xls").arg(i)), *program, inFlight);
            std::lock_guard lock(reportMutex);
            FinishConversion(outcome, dialogs, inFlight);
        });
    };
    runBare(); // warm-up, untimed: every office starts and fills its caches
    runProgram();
    dialogs.reports = 0;
    qint64 best[2] = {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()};
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            best[0] = std::min(best[0], runBare());
            best[1] = std::min(best[1], runProgram());
        } else {
            best[1] = std::min(best[1], runProgram());
            best[0] = std::min(best[0], runBare());
        }
    }
    std::printf("%d workbooks on %d warm office(s), best of %d alternating rounds\n", int(files.size()), offices, rounds);
    std::printf("bare limit (minimal UNO loop, a rig) : %6.2f s  %6.1f workbooks/s\n", best[0] / 1000.0,
                perSecond(files.size(), best[0]));
    std::printf("conversion (office from the plugin)  : %6.2f s  %6.1f workbooks/s  (%.2fx the bare limit's time)\n",
                best[1] / 1000.0, perSecond(files.size(), best[1]), double(best[1]) / double(best[0]));
    std::printf("reports during the conversion rounds: %d\n", dialogs.reports);
    program->shutdown();
    return 0;
}
