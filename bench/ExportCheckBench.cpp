// How much the check for what the .xls format cannot hold adds to a store,
// on a sheet of 60,000 rows with text in every third cell: stores with and
// without the check, alternating rounds, best of each.
//
//   bench_exportcheck [rounds]
#include "office/OfficeBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Times only the save to .xls: the workbook is opened before the timer starts and the instance
// quits after it stops, so loading and shutdown stay out of the returned milliseconds.
qint64 storeOnce(OfficeBackend& backend, const QString& source, const QString& target)
{
    auto app = backend.createInstance();
    app->openWorkbook(source);
    QElapsedTimer timer;
    timer.start();
    app->saveActiveWorkbookAs(target, SpreadsheetApp::BinaryWorkbookFormat);
    const qint64 ms = timer.elapsed();
    app->quit();
    return ms;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // An argument that parses to zero or less, or not at all, gives one round; no argument gives
    // three.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir work(QDir::currentPath() + QStringLiteral("/bench-exportcheck-XXXXXX"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(work.path()));
    QDir().mkpath(work.filePath(QStringLiteral("profile")));
    QFile csv(work.filePath(QStringLiteral("texts.csv")));
    csv.open(QIODevice::WriteOnly);
    // Rows divisible by three start with text: row 3 becomes "some text in the cell,3,1" and row 4
    // becomes "4,8,2", so 20,000 of the 60,000 rows carry text.
    for (int r = 1; r <= 60000; ++r)
        csv.write(r % 3 == 0 ? QByteArray("some text in the cell,") + QByteArray::number(r) + ",1\n"
                             : QByteArray::number(r) + "," + QByteArray::number(r * 2) + ",2\n");
    csv.close();
    QProcess convert;
    // soffice turns the CSV into texts.xlsx in the scratch folder with its own profile, waiting at
    // most five minutes; a failure shows only as the missing file checked below.
    convert.start(QStringLiteral("soffice"),
                  {QStringLiteral("-env:UserInstallation=file://") + work.filePath(QStringLiteral("profile")),
                   QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                   QStringLiteral("--outdir"), work.path(), csv.fileName()});
    convert.waitForFinished(300000);
    const QString source = work.filePath(QStringLiteral("texts.xlsx"));
    if (!QFile::exists(source)) {
        std::fprintf(stderr, "could not make the workbook\n");
        return 1;
    }
    OfficeOptions withCheck;
    OfficeOptions without;
    // The two backends differ only in checkExportLimits, which is turned off for the plain one.
    without.checkExportLimits = false;
    OfficeBackend checked(withCheck);
    OfficeBackend plain(without);
    // One untimed store on each backend first, so its startup cost lands in neither side's best.
    storeOnce(checked, source, work.filePath(QStringLiteral("warm1.xls")));
    storeOnce(plain, source, work.filePath(QStringLiteral("warm2.xls")));
    qint64 bestChecked = std::numeric_limits<qint64>::max();
    qint64 bestPlain = bestChecked;
    // The smallest time of each side counts; in every round the plain store runs before the
    // checked one.
    for (int i = 0; i < rounds; ++i) {
        bestPlain = std::min(bestPlain, storeOnce(plain, source, work.filePath(QStringLiteral("p.xls"))));
        bestChecked = std::min(bestChecked, storeOnce(checked, source, work.filePath(QStringLiteral("c.xls"))));
    }
    // A ratio above 1 is time the check adds: 400 ms plain and 440 ms checked prints 1.10; a plain
    // time of zero prints 0.
    std::printf("store of 60,000 rows, text in every third: plain %lld ms, with the export check %lld ms, "
                "ratio %.2f\n",
                static_cast<long long>(bestPlain), static_cast<long long>(bestChecked),
                bestPlain > 0 ? double(bestChecked) / double(bestPlain) : 0.0);
    return 0;
}
