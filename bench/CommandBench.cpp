// The command as scripts run it, launch to exit, against what they would
// call instead. Each round starts the executable as built (or the one named
// by --program) as `pelorin-downgrade --convert --to OUT <workbooks>` and
// waits for it to end; against it, in alternating order, one
// `soffice --headless --convert-to xls` call over the same workbooks with a
// fresh profile, and one such call per core, each with its own fresh
// profile and its share of the workbooks, side by side (more than 200
// workbooks go to soffice in calls of 200 one after the other, with the
// same profile: one call converts no more than a few hundred). The median round of
// each counts, and the CPU seconds of each (the process and everything it
// started and reaped).
//
// The program keeps one home folder (settings, private runtime folder)
// for all its rounds, as a user's login does: what it prepares once on a
// machine is there for the next call. Its first call, which prepares it,
// is shown on its own and not counted.
//
// With --warm, the command is also given WARM-OPTION (the option that
// hands the job to warm offices kept by a service of the user's); then it
// measures one workbook launch to exit, and a loop of one-file calls over
// the workbooks against the same loop of soffice calls (one profile kept
// for the whole loop, as a user's own).
//
//   bench_command <folder of .xlsx | list file> [--sizes 1,10,100,1000]
//                 [--rounds N] [--program PATH] [--warm WARM-OPTION]
//                 [--loop N] [--versus-program PATH]
//
// Sizes larger than the list repeat it in copies under other names.
#include "BenchFiles.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>
#include <sys/times.h>
#include <unistd.h>

namespace {

struct Round {
    double seconds = 0;
    double cpu = 0;
    int written = 0;
    int exitCode = 0;
};

double childCpuSeconds()
{
    tms t {};
    ::times(&t);
    return double(t.tms_cutime + t.tms_cstime) / double(::sysconf(_SC_CLK_TCK));
}

int countWritten(const QString& outDir)
{
    return int(QDir(outDir).entryList({QStringLiteral("*.xls")}, QDir::Files).size());
}

using Call = std::pair<QString, QStringList>;

// Runs the lanes side by side, the calls of each one after the other, and
// waits for every one; the time and CPU of the whole.
Round runLanes(const std::vector<std::vector<Call>>& lanes, const QProcessEnvironment& env, const QString& outDir)
{
    const double cpuBefore = childCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    std::vector<int> exitCodes(lanes.size(), 0);
    std::vector<std::thread> threads;
    for (size_t l = 0; l < lanes.size(); ++l)
        threads.emplace_back([&, l] {
            for (const auto& [program, args] : lanes[l]) {
                QProcess p;
                p.setProcessEnvironment(env);
                p.setStandardOutputFile(QProcess::nullDevice());
                p.setStandardErrorFile(QProcess::nullDevice());
                p.start(program, args);
                p.waitForFinished(-1);
                exitCodes[l] = std::max(exitCodes[l], p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 255);
            }
        });
    for (std::thread& t : threads)
        t.join();
    Round round;
    round.exitCode = *std::max_element(exitCodes.begin(), exitCodes.end());
    round.seconds = double(timer.nsecsElapsed()) / 1e9;
    round.cpu = childCpuSeconds() - cpuBefore;
    round.written = countWritten(outDir);
    return round;
}

// Each call alone, all at once.
Round runTogether(const std::vector<Call>& calls, const QProcessEnvironment& env, const QString& outDir)
{
    std::vector<std::vector<Call>> lanes;
    for (const Call& c : calls)
        lanes.push_back({c});
    return runLanes(lanes, env, outDir);
}

// One soffice call converts at most a few hundred workbooks (here it ends
// without a word after 247 of 1,000): a script gives it the workbooks in
// chunks, one call after the other, each lane keeping its profile.
constexpr qsizetype SofficeChunk = 200;

QStringList sofficeArgs(const QString& profile, const QString& outDir, const QStringList& files)
{
    return QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                       QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xls"),
                       QStringLiteral("--outdir"), outDir}
        + files;
}

// The first `count` workbooks, the list repeated under other names when
// it is shorter.
QStringList firstWorkbooks(const QStringList& files, int count, const QString& scratch)
{
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const QString& f = files.at(i % files.size());
        const int copy = i / int(files.size());
        if (copy == 0) {
            out << f;
            continue;
        }
        const QString folder = scratch + QStringLiteral("/copies");
        QDir().mkpath(folder);
        const QString target = QStringLiteral("%1/c%2-%3").arg(folder).arg(copy).arg(QFileInfo(f).fileName());
        // Copies, not links: the program lists a file given twice once.
        if (!QFileInfo::exists(target))
            QFile::copy(f, target);
        out << target;
    }
    return out;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Contender {
    QString name;
    std::function<Round(const QString& outDir)> run;
    std::vector<double> seconds;
    std::vector<double> cpu;
};

void compare(const QString& title, std::vector<Contender>& contenders, int rounds, int expected,
             const QString& scratch)
{
    std::printf("\n== %s: median of %d alternating rounds\n", qPrintable(title), rounds);
    for (int r = 0; r < rounds; ++r)
        for (size_t k = 0; k < contenders.size(); ++k) {
            Contender& c = contenders[(k + size_t(r)) % contenders.size()];
            QTemporaryDir out(scratch + QStringLiteral("/out-XXXXXX"));
            const Round round = c.run(out.path());
            c.seconds.push_back(round.seconds);
            c.cpu.push_back(round.cpu);
            std::printf("  round %d  %-28s %7.3f s  cpu %6.2f s  %d of %d written  exit %d\n", r + 1,
                        qPrintable(c.name), round.seconds, round.cpu, round.written, expected, round.exitCode);
            std::fflush(stdout);
        }
    const double ours = median(contenders.front().seconds);
    for (const Contender& c : contenders)
        std::printf("  %-28s %7.3f s  cpu %6.2f s (%.3f s a workbook)  program's time / this: %.2f\n",
                    qPrintable(c.name), median(c.seconds), median(c.cpu), median(c.cpu) / std::max(1, expected),
                    ours / std::max(1e-9, median(c.seconds)));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("workbooks"), QStringLiteral("folder of .xlsx or list file"));
    const QCommandLineOption sizesOption(QStringLiteral("sizes"), QStringLiteral("batch sizes"), QStringLiteral("LIST"),
                                         QStringLiteral("1,10,100"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("rounds"), QStringLiteral("N"),
                                          QStringLiteral("5"));
    const QCommandLineOption programOption(QStringLiteral("program"), QStringLiteral("program"), QStringLiteral("PATH"),
                                           QCoreApplication::applicationDirPath() + QStringLiteral("/pelorin-downgrade"));
    const QCommandLineOption versusOption(QStringLiteral("versus-program"),
                                          QStringLiteral("another build of the program, instead of soffice"),
                                          QStringLiteral("PATH"));
    const QCommandLineOption warmOption(QStringLiteral("warm"), QStringLiteral("the option that asks for warm offices"),
                                        QStringLiteral("OPTION"));
    const QCommandLineOption loopOption(QStringLiteral("loop"), QStringLiteral("one-file calls in the warm loop"),
                                        QStringLiteral("N"), QStringLiteral("100"));
    parser.addOptions({sizesOption, roundsOption, programOption, versusOption, warmOption, loopOption});
    parser.addHelpOption();
    parser.process(app);
    if (parser.positionalArguments().isEmpty())
        parser.showHelp(2);

    QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/bench-command-XXXXXX"));
    const QStringList all = BenchWorkbooks(parser.positionalArguments().first());
    if (all.isEmpty()) {
        std::fprintf(stderr, "no workbooks in %s\n", qPrintable(parser.positionalArguments().first()));
        return 2;
    }
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const int cores = std::max(1, QThread::idealThreadCount());
    const QString program = QFileInfo(parser.value(programOption)).absoluteFilePath();

    // One home for each build of the program, kept over its rounds.
    auto homeFor = [&](const QString& name) {
        const QString home = scratch.path() + QStringLiteral("/home-") + name;
        QDir().mkpath(home + QStringLiteral("/runtime"));
        QFile::setPermissions(home + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        env.remove(QStringLiteral("PELORIN_OFFICES"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    };
    QProcessEnvironment ourEnv = homeFor(QStringLiteral("program"));
    // A service started for the warm rounds ends soon after them.
    constexpr int ServiceIdleSeconds = 15;
    ourEnv.insert(QStringLiteral("PELORIN_SERVICE_IDLE_SECONDS"), QString::number(ServiceIdleSeconds));
    const QProcessEnvironment otherEnv = homeFor(QStringLiteral("other"));
    const QProcessEnvironment plainEnv = QProcessEnvironment::systemEnvironment();
    const QString warm = parser.value(warmOption);

    auto command = [&](const QString& exe, const QStringList& files, const QString& out, const QString& extra) {
        QStringList args{QStringLiteral("--convert"), QStringLiteral("--to"), out};
        if (!extra.isEmpty())
            args << extra;
        return std::make_pair(exe, args + files);
    };

    std::printf("program %s; %d cores; workbooks from %s\n", qPrintable(program), cores,
                qPrintable(parser.positionalArguments().first()));
    {
        // The first call on this "machine" prepares what later calls reuse.
        QTemporaryDir out(scratch.path() + QStringLiteral("/out-XXXXXX"));
        const Round first = runTogether({command(program, all.mid(0, 1), out.path(), QString())}, ourEnv, out.path());
        std::printf("first call of the program (prepares its office profile): %.3f s, not counted\n", first.seconds);
        if (parser.isSet(versusOption)) {
            QTemporaryDir out2(scratch.path() + QStringLiteral("/out-XXXXXX"));
            runTogether({command(QFileInfo(parser.value(versusOption)).absoluteFilePath(), all.mid(0, 1), out2.path(),
                                 QString())},
                        otherEnv, out2.path());
        }
    }

    for (const QString& sizeText : parser.value(sizesOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int size = std::max(1, sizeText.toInt());
        const QStringList files = firstWorkbooks(all, size, scratch.path());
        std::vector<Contender> contenders;
        contenders.push_back({QStringLiteral("program --convert"), [&](const QString& out) {
                                  return runTogether({command(program, files, out, QString())}, ourEnv, out);
                              }});
        if (parser.isSet(versusOption)) {
            const QString other = QFileInfo(parser.value(versusOption)).absoluteFilePath();
            contenders.push_back({QStringLiteral("other program --convert"), [&, other](const QString& out) {
                                      return runTogether({command(other, files, out, QString())}, otherEnv, out);
                                  }});
        } else {
            // `lanes` soffice lanes, each with its own fresh profile and
            // its share of the workbooks, in chunks.
            auto sofficeLanes = [&](int lanes, const QString& out) {
                std::vector<std::unique_ptr<QTemporaryDir>> profiles;
                std::vector<std::vector<Call>> calls;
                for (int c = 0; c < std::min<qsizetype>(lanes, files.size()); ++c) {
                    QStringList share;
                    for (qsizetype i = c; i < files.size(); i += lanes)
                        share << files.at(i);
                    profiles.push_back(std::make_unique<QTemporaryDir>(scratch.path() + QStringLiteral("/profile-XXXXXX")));
                    std::vector<Call> lane;
                    for (qsizetype from = 0; from < share.size(); from += SofficeChunk)
                        lane.push_back({QStringLiteral("soffice"),
                                        sofficeArgs(profiles.back()->path(), out, share.mid(from, SofficeChunk))});
                    calls.push_back(lane);
                }
                return runLanes(calls, plainEnv, out);
            };
            contenders.push_back({QStringLiteral("soffice, 1 call"),
                                  [&, sofficeLanes](const QString& out) { return sofficeLanes(1, out); }});
            contenders.push_back({QStringLiteral("soffice, 1 call per core"),
                                  [&, sofficeLanes](const QString& out) { return sofficeLanes(cores, out); }});
        }
        compare(QStringLiteral("cold, %1 workbook(s), launch to exit").arg(size), contenders, rounds, size,
                scratch.path());
    }

    if (!warm.isEmpty()) {
        // The first warm call starts what keeps the offices warm; not counted.
        {
            QTemporaryDir out(scratch.path() + QStringLiteral("/out-XXXXXX"));
            const Round first = runTogether({command(program, all.mid(0, 1), out.path(), warm)}, ourEnv, out.path());
            std::printf("\nfirst warm call (starts the offices that stay): %.3f s, not counted\n", first.seconds);
        }
        std::vector<Contender> one;
        one.push_back({QStringLiteral("program ") + warm + QStringLiteral(", 1 workbook"), [&](const QString& out) {
                           return runTogether({command(program, all.mid(0, 1), out, warm)}, ourEnv, out);
                       }});
        compare(QStringLiteral("warm, 1 workbook, launch to exit"), one, rounds, 1, scratch.path());

        const QStringList loopFiles = firstWorkbooks(all, std::max(1, parser.value(loopOption).toInt()), scratch.path());
        QTemporaryDir loopProfile(scratch.path() + QStringLiteral("/profile-XXXXXX"));
        std::vector<Contender> loops;
        loops.push_back({QStringLiteral("loop of program ") + warm, [&](const QString& out) {
                             Round total;
                             for (const QString& f : loopFiles) {
                                 const Round r = runTogether({command(program, {f}, out, warm)}, ourEnv, out);
                                 total.seconds += r.seconds;
                                 total.cpu += r.cpu;
                                 total.exitCode = std::max(total.exitCode, r.exitCode);
                             }
                             total.written = countWritten(out);
                             return total;
                         }});
        loops.push_back({QStringLiteral("loop of soffice calls"), [&](const QString& out) {
                             Round total;
                             for (const QString& f : loopFiles) {
                                 const Round r = runTogether({{QStringLiteral("soffice"),
                                                               sofficeArgs(loopProfile.path(), out, {f})}},
                                                             plainEnv, out);
                                 total.seconds += r.seconds;
                                 total.cpu += r.cpu;
                             }
                             total.written = countWritten(out);
                             return total;
                         }});
        compare(QStringLiteral("warm, a shell loop of %1 one-file calls").arg(loopFiles.size()), loops,
                std::max(1, rounds / 2), int(loopFiles.size()), scratch.path());
        // The service goes by itself once idle; its socket goes with it.
        const QString socket = ourEnv.value(QStringLiteral("XDG_RUNTIME_DIR"))
            + QStringLiteral("/pelorin-downgrade/convert-service");
        QElapsedTimer waited;
        waited.start();
        while (QFileInfo::exists(socket) && waited.elapsed() < (ServiceIdleSeconds + 30) * 1000)
            QThread::msleep(200);
        std::printf("\nthe service ended %s\n", QFileInfo::exists(socket) ? "NOT in time" : "by itself");
    }
    return 0;
}
