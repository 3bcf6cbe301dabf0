// Does every feature a person sees survive, or is its loss named? Runs the
// program as built, as a user runs it (ProgramRun.h: the executable with
// the office plugin beside it, the workbooks on its command line, the run
// driver pressing Start and answering every box and window), then compares
// what the files themselves hold: compare_features.py reads the features
// of the .xlsx from its package and those of the .xls with python3-xlrd
// and its own walk of the BIFF8 records, never through the office. With
// --versus-soffice the same workbooks go through one
// `soffice --headless --convert-to xls` call (a fresh profile of its own,
// the output in the benchmark's folder) and are compared alike.
//
// Prints one table: per feature class, the workbooks with it, and for the
// program and for soffice the workbooks where it was kept, changed, lost
// (a workbook counts as kept when every finding of the class is, as lost
// when every one is lost) and, for the program, named: every change or
// loss of the class in the workbook named by a box or list line that names
// the workbook and the sheet and holds one of the class's words. Then one
// line per unnamed change or loss of the program.
//
//   bench_features <folder of .xlsx | list file> [name to skip...] [--program PATH] [--versus-soffice]
#include "BenchFiles.h"
#include "BenchReports.h"
#include "ProgramRun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// One finding of the comparer: a feature of one sheet (or of the workbook).
struct Finding {
    QString kind;
    QString sheet;
    QString status; // kept, changed, lost
    bool named = false;
    QString where;
    QString what;
};

// What the comparer said of one side's conversions: file index -> findings;
// the pairs it could not compare, with why.
struct Compared {
    QSet<QString> cannot; // the classes the .xls format cannot hold
    QMap<int, QList<Finding>> findings;
    QMap<int, QString> failed;
    int written = 0;
};

// Runs compare_features.py over the pairs of `sources` and their .xls in
// `outDir`; `lines` (per file, the boxes and list lines naming it) let it
// tell which losses were named.
Compared compareAll(const QStringList& sources, const QString& outDir, const QList<QStringList>& lines, const QString& scratch,
                    const QString& tag)
{
    Compared result;
    QFile pairs(QDir(scratch).filePath(tag + QStringLiteral("-pairs.txt")));
    QList<int> index;
    if (!pairs.open(QIODevice::WriteOnly))
        return result;
    for (int i = 0; i < sources.size(); ++i) {
        const QString target = QDir(outDir).filePath(QFileInfo(sources.at(i)).completeBaseName() + QStringLiteral(".xls"));
        if (!QFile::exists(target))
            continue;
        QString linesFile;
        if (!lines.value(i).isEmpty()) {
            linesFile = QDir(scratch).filePath(QStringLiteral("%1-lines-%2.txt").arg(tag).arg(i));
            QFile out(linesFile);
            if (out.open(QIODevice::WriteOnly))
                out.write((lines.at(i).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        }
        index << i;
        pairs.write((sources.at(i) + QLatin1Char('\t') + target + QLatin1Char('\t') + linesFile + QLatin1Char('\n')).toUtf8());
    }
    pairs.close();
    result.written = int(index.size());
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("/usr/bin/python3"),
            {QCoreApplication::applicationDirPath() + QStringLiteral("/compare_features.py"), pairs.fileName()});
    p.waitForFinished(-1);
    int current = -1;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.value(0) == QLatin1String("CLASS")) {
            if (f.value(2) == QLatin1String("cannot"))
                result.cannot.insert(f.value(1));
        } else if (f.value(0) == QLatin1String("FILE")) {
            current = index.value(f.value(1).toInt(), -1);
            if (current >= 0)
                result.findings[current];
        } else if (f.value(0) == QLatin1String("F") && f.size() >= 7 && current >= 0) {
            result.findings[current].append({f.at(1), f.at(2), f.at(3), f.at(4) == QLatin1String("1"), f.at(5), f.mid(6).join(QLatin1Char(' '))});
        } else if (f.value(0) == QLatin1String("X") && current >= 0) {
            result.failed[current] = f.mid(1).join(QLatin1Char(' '));
        }
    }
    for (int i : std::as_const(index))
        if (!result.findings.contains(i))
            result.failed[i] = QStringLiteral("the comparer gave no answer");
    return result;
}

// Per class, the workbooks in each state, for one side.
struct Side {
    QSet<int> kept, changed, lost, named;
};

struct Row {
    QSet<int> files;
    Side ours, soffice;
};

// Sorts one side's findings into the table, per class and workbook: kept
// when every finding is kept, lost when every one is lost, else changed;
// named when every finding not kept is named.
void tally(const Compared& compared, QMap<QString, Row>& table, bool ours)
{
    for (auto it = compared.findings.begin(); it != compared.findings.end(); ++it) {
        QMap<QString, QList<Finding>> byClass;
        for (const Finding& f : it.value())
            byClass[f.kind] << f;
        for (auto c = byClass.begin(); c != byClass.end(); ++c) {
            Row& row = table[c.key()];
            row.files.insert(it.key());
            Side& side = ours ? row.ours : row.soffice;
            int kept = 0, lost = 0;
            bool named = true;
            for (const Finding& f : c.value()) {
                kept += f.status == QLatin1String("kept");
                lost += f.status == QLatin1String("lost");
                if (f.status != QLatin1String("kept"))
                    named = named && f.named;
            }
            if (kept == c.value().size())
                side.kept.insert(it.key());
            else if (lost == c.value().size())
                side.lost.insert(it.key());
            else
                side.changed.insert(it.key());
            if (kept != c.value().size() && named)
                side.named.insert(it.key());
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("workbooks"), QStringLiteral("folder of .xlsx or list file"));
    parser.addPositionalArgument(QStringLiteral("skip"), QStringLiteral("names of workbooks to leave out"), QStringLiteral("[name...]"));
    const QCommandLineOption programOption(QStringLiteral("program"), QStringLiteral("the program to run"), QStringLiteral("PATH"),
                                           QCoreApplication::applicationDirPath() + QStringLiteral("/pelorin-downgrade"));
    const QCommandLineOption sofficeOption(QStringLiteral("versus-soffice"),
                                           QStringLiteral("also convert with one soffice --convert-to xls call"));
    parser.addOption(programOption);
    parser.addOption(sofficeOption);
    parser.addHelpOption();
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        parser.showHelp(2);
    const std::optional<BenchSelection> selection = SelectBenchWorkbooks(args);
    if (!selection)
        return 2;
    const QStringList& files = selection->files;
    const QStringList& leftOut = selection->leftOut;
    const QMap<QString, QSet<QString>>& before = selection->before;
    QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/bench-features-XXXXXX"));
    const QString out = scratch.filePath(QStringLiteral("out"));
    const QString sofficeOut = scratch.filePath(QStringLiteral("soffice"));
    QDir().mkpath(out);
    QDir().mkpath(sofficeOut);
    const bool versus = parser.isSet(sofficeOption);

    const ProgramSetup setup{parser.value(programOption), scratch.path(), QString(), 0};
    std::printf("Figures from the program as built: %s, started with %d workbooks on its command line and driven\n"
                "through its window (bench/RunDriver.cpp); features compared from the files (compare_features.py:\n"
                "the .xlsx package, the .xls through python3-xlrd and its BIFF8 records)%s.\n",
                qPrintable(setup.program), int(files.size()),
                versus ? "; against one `soffice --headless --convert-to xls` call with a fresh profile" : "");
    std::fflush(stdout);
    const ProgramRun run = RunProgram(files, setup, out, 4 * 3600 * 1000);
    std::printf("Run: %s, Start to \"Done.\" %.1f s, whole process %.1f s; %d box(es), %d list window(s) of %d line(s)\n",
                run.done ? "finished" : "did NOT reach \"Done.\"", run.done ? run.ms / 1000.0 : 0.0, run.wholeMs / 1000.0,
                int(run.boxes.size()), int(run.lists.size()), int(run.listLines.size()));
    for (const QString& l : leftOut)
        std::printf("left out (its .xls would have the name of another's): %s\n", qPrintable(l));
    if (versus) {
        // One call; should it end before the last workbook (a long call may
        // crash), another takes the workbooks it left, as long as each call
        // writes something.
        QElapsedTimer timer;
        timer.start();
        QStringList left = files;
        int calls = 0;
        while (!left.isEmpty()) {
            BenchRunSoffice(left, 1, sofficeOut, scratch.path());
            ++calls;
            const QStringList before = left;
            left.removeIf([&](const QString& f) {
                return QFile::exists(QDir(sofficeOut).filePath(QFileInfo(f).completeBaseName() + QStringLiteral(".xls")));
            });
            if (left.size() == before.size())
                break;
        }
        std::printf("soffice: %.1f s, %d call(s)%s\n", timer.elapsed() / 1000.0, calls,
                    calls > 1 ? " (a call ended before its last workbook; the next took the rest)" : "");
    }
    const QMap<QString, QSet<QString>> after = BenchFolderContents(files);
    for (auto it = after.begin(); it != after.end(); ++it)
        for (const QString& name : it.value() - before.value(it.key()))
            std::printf("ODD: new beside the workbooks: %s/%s\n", qPrintable(it.key()), qPrintable(name));

    // The boxes and list lines that name each workbook.
    const QStringList reports = run.boxes + run.listLines;
    QList<QStringList> lines;
    for (const QString& source : std::as_const(files)) {
        const QRegularExpression name = BenchNamePattern(source);
        QStringList mine;
        for (const QString& r : reports)
            if (BenchMentions(r, source, name))
                mine << r;
        lines << mine;
    }
    const Compared ours = compareAll(files, out, lines, scratch.path(), QStringLiteral("ours"));
    Compared theirs;
    if (versus)
        theirs = compareAll(files, sofficeOut, {}, scratch.path(), QStringLiteral("soffice"));

    QMap<QString, Row> table;
    tally(ours, table, true);
    if (versus)
        tally(theirs, table, false);

    std::printf("\n%d workbooks: the program wrote %d .xls, %d compared", int(files.size()), ours.written,
                ours.written - int(ours.failed.size()));
    if (versus)
        std::printf("; soffice wrote %d, %d compared", theirs.written, theirs.written - int(theirs.failed.size()));
    std::printf("\n(a workbook counts once per class: kept when every finding there is kept, lost when every one is lost,\n"
                "else changed; named when every change or loss there is named by a box or list line)\n\n");
    std::printf("(* a feature the .xls format cannot hold: only whether it is named counts)\n\n");
    std::printf("%-38s %5s | %5s %7s %5s %5s", "class", "files", "kept", "changed", "lost", "named");
    if (versus)
        std::printf(" | %5s %7s %5s  (soffice)", "kept", "changed", "lost");
    std::printf("\n");
    for (auto it = table.begin(); it != table.end(); ++it) {
        const Row& r = it.value();
        const QString label = (ours.cannot.contains(it.key()) ? QStringLiteral("* ") : QString()) + it.key();
        std::printf("%-38s %5d | %5d %7d %5d %5d", qPrintable(label), int(r.files.size()), int(r.ours.kept.size()),
                    int(r.ours.changed.size()), int(r.ours.lost.size()), int(r.ours.named.size()));
        if (versus)
            std::printf(" | %5d %7d %5d", int(r.soffice.kept.size()), int(r.soffice.changed.size()), int(r.soffice.lost.size()));
        std::printf("\n");
    }

    QStringList unnamed;
    for (auto it = ours.findings.begin(); it != ours.findings.end(); ++it)
        for (const Finding& f : it.value())
            if (f.status != QLatin1String("kept") && !f.named)
                unnamed << QStringLiteral("%1 [%2] %3: %4 at %5: %6")
                               .arg(QFileInfo(files.at(it.key())).fileName(), f.sheet, f.kind, f.status, f.where.isEmpty() ? QStringLiteral("-") : f.where,
                                    f.what.left(200));
    std::printf("\nunnamed changes and losses of the program (%d):\n", int(unnamed.size()));
    for (int i = 0; i < std::min<int>(unnamed.size(), 40); ++i)
        std::printf("%s\n", qPrintable(unnamed.at(i)));
    if (unnamed.size() > 40)
        std::printf("... and %d more\n", int(unnamed.size()) - 40);
    for (int i = 0; i < files.size(); ++i) {
        const QString name = QFileInfo(files.at(i)).fileName();
        if (!QFile::exists(QDir(out).filePath(QFileInfo(files.at(i)).completeBaseName() + QStringLiteral(".xls"))))
            std::printf("not converted by the program: %s: %s\n", qPrintable(name),
                        qPrintable(lines.value(i).value(0, QStringLiteral("nothing said")).left(200)));
        if (ours.failed.contains(i))
            std::printf("not compared (the program's): %s: %s\n", qPrintable(name), qPrintable(ours.failed.value(i)));
        if (versus && theirs.failed.contains(i))
            std::printf("not compared (soffice's): %s: %s\n", qPrintable(name), qPrintable(theirs.failed.value(i)));
    }
    return 0;
}
