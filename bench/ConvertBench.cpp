// Where the time of one conversion goes, on a warm office: a minimal UNO
// loop (load, store, close; nothing else), the backend as the conversion
// drives it (an instance per workbook, open, alerts, save with its checks,
// quit), and the whole conversion of one workbook (DoItByFile: temporary
// copy beside the target, put in place). Rounds alternate; the best counts.
//
//   bench_convert <folder of .xlsx | list file> [rounds]
#include "convert/WorkbookConversion.h"
#include "office/OfficeBackend.h"
#include "office/OfficeCore.h"
#include "office/UnoText.h"
#include "BenchFiles.h"
#include "ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <limits>

#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

using namespace com::sun::star;

namespace {

double perSecond(int count, qint64 ms)
{
    return ms > 0 ? count * 1000.0 / double(ms) : 0.0;
}

// Load through the desktop, store, close: the least any UNO client does.
void minimalLoop(OfficeWorker& w, const QStringList& files, const QString& outDir)
{
    w.supervisor.ensureOffice();
    int n = 0;
    for (const QString& f : files) {
        uno::Reference<lang::XComponent> doc = w.supervisor.loader()->loadComponentFromURL(
            fileUrl(f), rtl::OUString("_blank"), 0, props({prop("Hidden", uno::Any(true)), prop("ReadOnly", uno::Any(true))}));
        uno::Reference<frame::XStorable>(doc, uno::UNO_QUERY_THROW)
            ->storeToURL(fileUrl(outDir + QStringLiteral("/%1.xls").arg(n++)),
                         props({prop("FilterName", uno::Any(rtl::OUString("MS Excel 97")))}));
        uno::Reference<util::XCloseable>(doc, uno::UNO_QUERY_THROW)->close(true);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder of .xlsx | list file> [rounds]\n", argv[0]);
        return 2;
    }
    const QStringList files = BenchWorkbooks(QString::fromLocal8Bit(argv[1]));
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (files.isEmpty()) {
        std::fprintf(stderr, "no workbooks in %s\n", argv[1]);
        return 2;
    }
    QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/bench-convert-XXXXXX"));
    QDir().mkpath(scratch.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(scratch.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("runtime"))));

    OfficeOptions options;
    options.offices = 1;
    options.recycleAfter = std::numeric_limits<int>::max(); // a restart would land in one side's rounds only
    OfficeCore minimal(options);
    OfficeBackend office(options);
    ScriptedDialogs dialogs;
    auto timed = [](const std::function<void()>& f) {
        QElapsedTimer t;
        t.start();
        f();
        return t.elapsed();
    };
    auto runMinimal = [&] {
        QTemporaryDir out(scratch.filePath(QStringLiteral("out-XXXXXX")));
        return timed([&] {
            minimal.call(600000, QStringLiteral("converting"), [&](OfficeWorker& w) { minimalLoop(w, files, out.path()); });
        });
    };
    auto runBackend = [&] {
        QTemporaryDir out(scratch.filePath(QStringLiteral("out-XXXXXX")));
        int n = 0;
        return timed([&] {
            for (const QString& f : files) {
                auto a = office.createInstance();
                a->openWorkbook(f);
                a->setDisplayAlerts(false);
                a->saveActiveWorkbookAs(out.filePath(QStringLiteral("%1.xls").arg(n++)), SpreadsheetApp::BinaryWorkbookFormat);
                a->quit();
            }
        });
    };
    auto runDoIt = [&] {
        QTemporaryDir out(scratch.filePath(QStringLiteral("out-XXXXXX")));
        ConversionContext context{dialogs, office, [&] { return OutputChoice{true, out.path(), false}; }};
        return timed([&] {
            for (const QString& f : files)
                DoItByFile(f, context);
        });
    };
    runMinimal(); // warm-up, untimed: both offices start and fill their caches
    runBackend();
    qint64 best[3] = {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(),
                      std::numeric_limits<qint64>::max()};
    for (int r = 0; r < rounds; ++r) {
        best[0] = std::min(best[0], runMinimal());
        best[1] = std::min(best[1], runBackend());
        best[2] = std::min(best[2], runDoIt());
    }
    const int n = int(files.size());
    std::printf("%d workbooks, one warm office each, best of %d rounds\n", n, rounds);
    std::printf("minimal UNO loop : %6.1f workbooks/s\n", perSecond(n, best[0]));
    std::printf("backend          : %6.1f workbooks/s  (%.2f of the minimal loop)\n", perSecond(n, best[1]),
                double(best[0]) / double(best[1]));
    std::printf("DoItByFile       : %6.1f workbooks/s  (%.2f of the minimal loop)\n", perSecond(n, best[2]),
                double(best[0]) / double(best[2]));
    std::printf("reports during DoItByFile: %d\n", dialogs.reports);
    office.shutdown();
    return 0;
}
