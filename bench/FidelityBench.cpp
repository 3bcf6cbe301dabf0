// Does every value survive, or is its loss named? Runs the program as
// built, as a user runs it (ProgramRun.h: the executable with the office
// plugin beside it, the workbooks on its command line, the run driver
// pressing Start and answering every box and window), then compares what
// the files themselves say: compare_values.py reads the .xlsx's cached
// values from the package and the .xls's with python3-xlrd, never through
// the office, which changes values on load (volatile functions, pivot
// tables, errors) and would hide exactly the losses looked for. A
// difference is named when a box or a line of the list of losses names
// both its workbook and its sheet (for a difference of the whole workbook:
// anything naming the workbook). Prints one table row per class of
// difference (files, cells; named or not) and one line per unnamed
// difference.
//
//   bench_fidelity <folder of .xlsx | list file> [name to skip...] [--program PATH]
#include "BenchFiles.h"
#include "BenchReports.h"
#include "ProgramRun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Converted {
    QString source;
    QString target;  // empty when nothing was written
    QStringList reports; // the boxes and list lines that name the workbook
};

// One class of difference on one sheet of one file.
struct Finding {
    QString kind;
    QString sheet;
    int cells = 0;
    QString first;
    QString what;
};

struct Row {
    QSet<int> files, unnamedFiles;
    qint64 cells = 0, namedCells = 0;
};

// A report names a difference when one box or list line names its sheet
// (or, for a difference of the whole workbook, when there is any report).
bool named(const Finding& f, const QStringList& reports)
{
    if (f.sheet.isEmpty())
        return !reports.isEmpty();
    const QString upper = QStringLiteral("Sheet \"%1\"").arg(f.sheet);
    const QString lower = QStringLiteral("sheet \"%1\"").arg(f.sheet);
    for (const QString& r : reports)
        if (r.contains(upper) || r.contains(lower))
            return true;
    return false;
}

// Runs the comparer over every converted pair: file index -> findings,
// and the reader it used; a pair it could not compare gets kind "X".
QMap<int, QList<Finding>> compareAll(const QList<Converted>& converted, const QString& scratch, QMap<int, QString>& readers)
{
    QFile pairs(QDir(scratch).filePath(QStringLiteral("pairs.txt")));
    QList<int> index;
    if (pairs.open(QIODevice::WriteOnly))
        for (int i = 0; i < converted.size(); ++i)
            if (!converted.at(i).target.isEmpty()) {
                index << i;
                pairs.write((converted.at(i).source + QLatin1Char('\t') + converted.at(i).target + QLatin1Char('\n')).toUtf8());
            }
    pairs.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("/usr/bin/python3"),
            {QCoreApplication::applicationDirPath() + QStringLiteral("/compare_values.py"), pairs.fileName()});
    p.waitForFinished(-1);
    QMap<int, QList<Finding>> findings;
    int current = -1;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.value(0) == QLatin1String("FILE")) {
            current = index.value(f.value(1).toInt(), -1);
            readers[current] = f.value(2);
            findings[current];
        } else if (f.value(0) == QLatin1String("C") && f.size() >= 6 && current >= 0) {
            findings[current].append({f.at(1), f.at(2), f.at(3).toInt(), f.at(4), f.mid(5).join(QLatin1Char(' '))});
        } else if (f.value(0) == QLatin1String("X") && current >= 0) {
            findings[current].append({QStringLiteral("X"), QString(), 0, QString(), f.mid(1).join(QLatin1Char(' '))});
        }
    }
    return findings;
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
    parser.addOption(programOption);
    parser.addHelpOption();
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        parser.showHelp(2);
    // The benchmark's folder (the program's home, its output) lies under
    // the current folder, which must not be one that holds the workbooks.
    const std::optional<BenchSelection> selection = SelectBenchWorkbooks(args);
    if (!selection)
        return 2;
    const QStringList& files = selection->files;
    const QStringList& leftOut = selection->leftOut;
    const QMap<QString, QSet<QString>>& before = selection->before;
    QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/bench-fidelity-XXXXXX"));
    const QString out = scratch.filePath(QStringLiteral("out"));
    QDir().mkpath(out);

    const ProgramSetup setup{parser.value(programOption), scratch.path(), QString(), 0};
    std::printf("Figures from the program as built: %s, started with %d workbooks on its command line and driven\n"
                "through its window (bench/RunDriver.cpp); values compared from the files (compare_values.py).\n",
                qPrintable(setup.program), int(files.size()));
    std::fflush(stdout);
    const ProgramRun run = RunProgram(files, setup, out, 4 * 3600 * 1000);
    std::printf("Run: %s, Start to \"Done.\" %.1f s, whole process %.1f s, %d offices seen; %d box(es), %d list window(s) of %d line(s)\n",
                run.done ? "finished" : "did NOT reach \"Done.\"", run.done ? run.ms / 1000.0 : 0.0, run.wholeMs / 1000.0,
                run.offices, int(run.boxes.size()), int(run.lists.size()), int(run.listLines.size()));
    if (run.listed != int(files.size()))
        std::printf("ODD: the window listed %d of the %d workbooks at Start\n", run.listed, int(files.size()));
    for (const QString& l : leftOut)
        std::printf("left out (its .xls would have the name of another's): %s\n", qPrintable(l));
    for (const QString& t : run.tmpLeftovers)
        std::printf("ODD: left in /tmp by the program: %s\n", qPrintable(t));
    const QMap<QString, QSet<QString>> after = BenchFolderContents(files);
    for (auto it = after.begin(); it != after.end(); ++it)
        for (const QString& name : it.value() - before.value(it.key()))
            std::printf("ODD: new beside the workbooks: %s/%s\n", qPrintable(it.key()), qPrintable(name));

    QList<Converted> converted;
    const QStringList reports = run.boxes + run.listLines;
    QSet<int> attributed;
    for (const QString& source : std::as_const(files)) {
        Converted c{source, QDir(out).filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".xls")), {}};
        if (!QFile::exists(c.target))
            c.target.clear();
        const QRegularExpression name = BenchNamePattern(source);
        for (int r = 0; r < reports.size(); ++r)
            if (BenchMentions(reports.at(r), source, name)) {
                c.reports << reports.at(r);
                attributed.insert(r);
            }
        converted << c;
    }
    for (int r = 0; r < reports.size(); ++r)
        if (!attributed.contains(r))
            std::printf("names no workbook: %s\n", qPrintable(reports.at(r).left(300)));

    QMap<int, QString> readers;
    const QMap<int, QList<Finding>> findings = compareAll(converted, scratch.path(), readers);

    QMap<QString, Row> table;
    QStringList unnamed, namedLines, notCompared;
    int notConverted = 0, equal = 0, allNamed = 0;
    QMap<QString, int> byReader;
    for (int i = 0; i < converted.size(); ++i) {
        const QString name = QFileInfo(converted.at(i).source).fileName();
        if (converted.at(i).target.isEmpty()) {
            ++notConverted;
            std::printf("%s: not converted: %s\n", qPrintable(name),
                        qPrintable(converted.at(i).reports.value(0, QStringLiteral("no .xls written, nothing said")).left(300)));
            continue;
        }
        if (!findings.contains(i)) {
            notCompared << name + QStringLiteral(": the comparer gave no answer");
            continue;
        }
        ++byReader[readers.value(i)];
        bool every = true;
        for (const Finding& f : findings.value(i)) {
            if (f.kind == QLatin1String("X")) {
                notCompared << name + QStringLiteral(": ") + f.what;
                every = false;
                continue;
            }
            const bool isNamed = named(f, converted.at(i).reports);
            Row& row = table[f.kind];
            row.files.insert(i);
            row.cells += f.cells;
            const QString line = QStringLiteral("%1 [%2] %3: %4 cell(s), first %5: %6")
                                     .arg(name, f.sheet, f.kind)
                                     .arg(f.cells)
                                     .arg(f.first, f.what);
            if (isNamed) {
                row.namedCells += f.cells;
                namedLines << line;
            } else {
                row.unnamedFiles.insert(i);
                every = false;
                unnamed << line;
            }
        }
        if (findings.value(i).isEmpty())
            ++equal;
        else if (every)
            ++allNamed;
    }
    const int compared = int(converted.size()) - notConverted - int(notCompared.size());
    std::printf("\n%d workbooks: %d converted, %d compared (", int(files.size()), int(converted.size()) - notConverted, compared);
    for (auto it = byReader.begin(); it != byReader.end(); ++it)
        std::printf("%s%d read by %s", it == byReader.begin() ? "" : ", ", it.value(), qPrintable(it.key()));
    std::printf("); %d with every value equal, %d with every difference named, %d with unnamed differences\n\n",
                equal, allNamed, compared - equal - allNamed);
    std::printf("%-30s %7s %9s %7s %9s %7s %9s\n", "class", "files", "cells", "named", "cells", "unnamed", "cells");
    std::printf("(a file counts as named in a class when every finding of it there is named; as unnamed when one is not)\n");
    for (auto it = table.begin(); it != table.end(); ++it) {
        const Row& r = it.value();
        std::printf("%-30s %7d %9lld %7d %9lld %7d %9lld\n", qPrintable(it.key()), int(r.files.size()), r.cells,
                    int((r.files - r.unnamedFiles).size()), r.namedCells, int(r.unnamedFiles.size()), r.cells - r.namedCells);
    }
    std::printf("\nnamed differences (%d):\n", int(namedLines.size()));
    for (int i = 0; i < std::min<int>(namedLines.size(), 100); ++i)
        std::printf("%s\n", qPrintable(namedLines.at(i)));
    std::printf("\nunnamed differences (%d):\n", int(unnamed.size()));
    for (int i = 0; i < std::min<int>(unnamed.size(), 300); ++i)
        std::printf("%s\n", qPrintable(unnamed.at(i)));
    if (unnamed.size() > 300)
        std::printf("... and %d more\n", int(unnamed.size()) - 300);
    for (const QString& n : std::as_const(notCompared))
        std::printf("not compared: %s\n", qPrintable(n));
    // What the user was told, for judging the rule above.
    const QStringList told = run.boxes + run.lists;
    std::printf("\nthe program's boxes and list windows (%d), and list lines (%d):\n", int(told.size()), int(run.listLines.size()));
    for (const QString& t : told)
        std::printf("%s\n", qPrintable(t.left(300)));
    for (int i = 0; i < std::min<int>(run.listLines.size(), 300); ++i)
        std::printf("  %s\n", qPrintable(run.listLines.at(i).left(300)));
    if (run.listLines.size() > 300)
        std::printf("  ... and %d more\n", int(run.listLines.size()) - 300);
    return 0;
}
