// The program as users run it against what they would pick instead. Each
// round starts the executable as built (or the one named by --program),
// with the office plugin beside it and the workbooks on its command line;
// the run driver (RunDriver.cpp, a Qt plugin loaded into the program)
// presses Start once the offices run and answers the boxes. Against it:
// one `soffice --headless --convert-to xls` call over the same files with
// a fresh profile, and one such call per core, each with its own fresh
// profile and its share of the files, side by side. Rounds alternate the
// order; the best round of each counts.
//
//   bench_run <folder of .xlsx | list file> [--rounds N] [--offices N]
//             [--copies N] [--versus-one-office] [--versus-no-verify]
//             [--versus-program PATH] [--program PATH] [--timing FILE]
//
// --copies N works on N copies of every workbook under other names.
// --versus-one-office compares the program on its offices with the program
// on one office (PELORIN_OFFICES=1) instead of with soffice;
// --versus-no-verify with the program that does not read back what it
// wrote (PELORIN_NO_VERIFY=1);
// --versus-program PATH with another build of the program (one built
// before a change, say), run the same way in alternating rounds.
// --timing FILE keeps the program's per-workbook timing lines of its last
// round (logging category pelorin.timing).
#include "BenchFiles.h"
#include "BenchReports.h"
#include "ProgramRun.h"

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
#include <limits>
#include <unistd.h>

namespace {

struct Round {
    qint64 ms = std::numeric_limits<qint64>::max(); // Start to "Done.", or the whole call
    qint64 wholeMs = 0;                              // the program: start of the process to its end
    qint64 readyMs = 0;                              // the program: start of the process to Start pressed
    qint64 gap = 0;
    int offices = 0;
    int written = 0;
    QStringList boxes;
};

using Setup = ProgramSetup;

int countWritten(const QString& outDir)
{
    return int(QDir(outDir).entryList({QStringLiteral("*.xls")}, QDir::Files).size());
}

Round runProgram(const QStringList& files, const Setup& setup, const QString& outDir)
{
    const ProgramRun run = RunProgram(files, setup, outDir);
    Round round;
    round.ms = run.ms;
    round.wholeMs = run.wholeMs;
    round.readyMs = run.readyMs;
    round.gap = run.gap;
    round.offices = run.offices;
    round.boxes = run.boxes;
    for (const QString& list : run.lists)
        round.boxes << list;
    round.written = countWritten(outDir);
    return round;
}

// `calls` soffice calls side by side, each with its own fresh profile and
// every calls-th workbook.
Round runSoffice(const QStringList& files, int calls, const QString& outDir, const QString& scratch)
{
    QElapsedTimer timer;
    timer.start();
    BenchRunSoffice(files, calls, outDir, scratch);
    Round round;
    round.ms = timer.elapsed();
    round.wholeMs = round.ms;
    round.written = countWritten(outDir);
    return round;
}

double perSecond(qsizetype count, qint64 ms)
{
    return ms > 0 ? double(count) * 1000.0 / double(ms) : 0.0;
}

// The workbooks, or `copies` copies of each under other names (links
// where the file system allows).
QStringList copiesOf(const QStringList& files, int copies, const QString& scratch)
{
    if (copies <= 1)
        return files;
    const QString folder = scratch + QStringLiteral("/copies");
    QDir().mkpath(folder);
    QStringList out;
    for (int c = 1; c <= copies; ++c)
        for (const QString& f : files) {
            const QString target = QStringLiteral("%1/c%2-%3").arg(folder).arg(c).arg(QFileInfo(f).fileName());
            if (::link(QFile::encodeName(f).constData(), QFile::encodeName(target).constData()) != 0)
                QFile::copy(f, target);
            out << target;
        }
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("workbooks"), QStringLiteral("folder of .xlsx or list file"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("rounds"), QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption officesOption(QStringLiteral("offices"), QStringLiteral("offices"), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption copiesOption(QStringLiteral("copies"), QStringLiteral("copies"), QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption oneOfficeOption(QStringLiteral("versus-one-office"), QStringLiteral("against one office"));
    const QCommandLineOption programOption(QStringLiteral("program"), QStringLiteral("program"), QStringLiteral("PATH"),
                                           QCoreApplication::applicationDirPath() + QStringLiteral("/pelorin-downgrade"));
    const QCommandLineOption timingOption(QStringLiteral("timing"), QStringLiteral("timing lines"), QStringLiteral("FILE"));
    const QCommandLineOption noVerifyOption(QStringLiteral("versus-no-verify"),
                                            QStringLiteral("against the program without the read-back"));
    const QCommandLineOption versusProgramOption(QStringLiteral("versus-program"),
                                                 QStringLiteral("against another build of the program"),
                                                 QStringLiteral("PATH"));
    parser.addOptions({roundsOption, officesOption, copiesOption, oneOfficeOption, noVerifyOption, versusProgramOption,
                       programOption, timingOption});
    parser.addHelpOption();
    parser.process(app);
    if (parser.positionalArguments().isEmpty())
        parser.showHelp(2);

    // Everything of the benchmark stays in one folder of its own.
    QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/bench-run-XXXXXX"));
    const QStringList files = copiesOf(BenchWorkbooks(parser.positionalArguments().first()),
                                       std::max(1, parser.value(copiesOption).toInt()), scratch.path());
    if (files.isEmpty()) {
        std::fprintf(stderr, "no workbooks in %s\n", qPrintable(parser.positionalArguments().first()));
        return 2;
    }
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    Setup ours{parser.value(programOption), scratch.path(), QString(), parser.value(officesOption).toInt()};
    if (parser.isSet(timingOption))
        ours.timingFile = QFileInfo(parser.value(timingOption)).absoluteFilePath();
    const int cores = std::max(1, QThread::idealThreadCount());
    const bool versusOne = parser.isSet(oneOfficeOption);
    const bool versusNoVerify = parser.isSet(noVerifyOption);
    const bool versusProgram = parser.isSet(versusProgramOption);

    struct Contender {
        QString name;
        std::function<Round(const QString&)> run;
        Round best;
        qint64 longestGap = 0;
    };
    std::vector<Contender> contenders;
    contenders.push_back({QStringLiteral("program"), [&](const QString& out) { return runProgram(files, ours, out); }, {}, 0});
    if (versusOne) {
        Setup one = ours;
        one.offices = 1;
        one.timingFile.clear();
        contenders.push_back({QStringLiteral("program, 1 office"), [=](const QString& out) { return runProgram(files, one, out); }, {}, 0});
    } else if (versusNoVerify) {
        Setup unverified = ours;
        unverified.noVerify = true;
        unverified.timingFile.clear();
        contenders.push_back({QStringLiteral("program, no verify"),
                              [=](const QString& out) { return runProgram(files, unverified, out); }, {}, 0});
    } else if (versusProgram) {
        Setup other = ours;
        other.program = QFileInfo(parser.value(versusProgramOption)).absoluteFilePath();
        other.timingFile.clear();
        contenders.push_back({QStringLiteral("program, other"),
                              [=](const QString& out) { return runProgram(files, other, out); }, {}, 0});
    } else {
        contenders.push_back({QStringLiteral("soffice, 1 call"),
                              [&](const QString& out) { return runSoffice(files, 1, out, scratch.path()); }, {}, 0});
        contenders.push_back({QStringLiteral("soffice, %1 calls").arg(cores),
                              [&](const QString& out) { return runSoffice(files, cores, out, scratch.path()); }, {}, 0});
    }
    std::printf("%d workbooks; program %s, offices %s; best of %d alternating rounds\n", int(files.size()),
                qPrintable(ours.program), ours.offices > 0 ? qPrintable(QString::number(ours.offices)) : "default",
                rounds);
    for (int r = 0; r < rounds; ++r) {
        for (size_t k = 0; k < contenders.size(); ++k) {
            Contender& c = contenders[(k + size_t(r)) % contenders.size()];
            QTemporaryDir out(scratch.filePath(QStringLiteral("out-XXXXXX")));
            const Round round = c.run(out.path());
            const bool program = c.name.startsWith(QLatin1String("program"));
            std::printf("round %d  %-18s %7.2f s  %d of %d written", r + 1, qPrintable(c.name), round.ms / 1000.0,
                        round.written, int(files.size()));
            if (program)
                std::printf("  (process %.2f s, Start pressed at %.2f s, %d offices seen, event-loop gap %lld ms, %d boxes)",
                            round.wholeMs / 1000.0, round.readyMs / 1000.0, round.offices,
                            static_cast<long long>(round.gap), int(round.boxes.size()));
            std::printf("\n");
            for (const QString& b : round.boxes.mid(0, 5))
                std::printf("    box: %s\n", qPrintable(b.left(200)));
            std::fflush(stdout);
            if (round.ms < c.best.ms)
                c.best = round;
            c.longestGap = std::max(c.longestGap, round.gap);
        }
    }
    const Contender& program = contenders.front();
    std::printf(versusOne || versusNoVerify || versusProgram ? "\nbest, Start to \"Done.\":\n"
                          : "\nbest, Start to \"Done.\" for the program, the whole call for soffice:\n");
    for (const Contender& c : contenders)
        std::printf("  %-18s %7.2f s  %6.1f workbooks/s  program %.2fx as fast\n", qPrintable(c.name),
                    c.best.ms / 1000.0, perSecond(files.size(), c.best.ms),
                    double(c.best.ms) / double(std::max<qint64>(1, program.best.ms)));
    std::printf("program: whole process of its best round %.2f s; longest event-loop gap %lld ms\n",
                program.best.wholeMs / 1000.0, static_cast<long long>(program.longestGap));
    return 0;
}
