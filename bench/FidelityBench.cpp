// Does every value survive, or is its loss named? Converts each workbook
// as a run does (the office from the plugin beside the executable, loaded
// as the program loads it; ConvertWorkbook and FinishConversion, each
// file's reports kept), then compares what the files themselves say:
// compare_values.py reads the .xlsx's cached values from the package and
// the .xls's with python3-xlrd, never through the office, which changes
// values on load (volatile functions, pivot tables, errors) and would hide
// exactly the losses looked for. Prints one table row per class of
// difference (files, cells; named by the file's reports or not) and one
// line per unnamed difference.
//
//   bench_fidelity <folder of .xlsx | list file> [name to skip...]
#include "convert/ContentLoss.h"
#include "convert/ConversionJob.h"
#include "convert/InFlightFiles.h"
#include "convert/OfficePlugin.h"
#include "convert/SpreadsheetApp.h"
#include "BenchFiles.h"
#include "ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Keeps the reports of one conversion.
class CapturingDialogs : public ScriptedDialogs {
public:
    QStringList texts;

protected:
    void showMessage(const QString& text, const QString&, MessageIcon) override { texts << text; }
};

struct Converted {
    QString source;
    QString target; // empty when nothing was written
    QString reports;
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

// A report names a difference when it names its sheet, as a box or as a
// line of the list of losses (or, for a difference of the whole workbook,
// when there is any report).
bool named(const Finding& f, const QString& reports)
{
    if (f.sheet.isEmpty())
        return !reports.isEmpty();
    return reports.contains(QStringLiteral("Sheet \"%1\"").arg(f.sheet))
        || reports.contains(QStringLiteral("sheet \"%1\"").arg(f.sheet));
}

QList<Converted> convertAll(const QStringList& files, const QString& out)
{
    std::unique_ptr<SpreadsheetAppFactory> office = LoadOfficePlugin();
    office->warmUp();
    QList<Converted> results(files.size());
    InFlightFiles inFlight;
    std::mutex finishing;
    int done = 0; // under the mutex
    std::atomic<int> next{0};
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < std::max(1, office->capacity()); ++lane)
        lanes.emplace_back([&] {
            for (int i = next++; i < files.size(); i = next++) {
                const QString target = QDir(out).filePath(QStringLiteral("%1.xls").arg(i));
                ConversionOutcome outcome = ConvertWorkbook(files.at(i), target, *office, inFlight);
                std::lock_guard lock(finishing);
                CapturingDialogs dialogs;
                FinishConversion(outcome, dialogs, inFlight);
                const QStringList reports = dialogs.texts + LossLines(outcome.losses);
                results[i] = {files.at(i), QFile::exists(target) ? target : QString(), reports.join(QLatin1Char('\n'))};
                std::fprintf(stderr, "\r%d/%d converted", ++done, int(files.size()));
            }
        });
    for (std::thread& t : lanes)
        t.join();
    std::fprintf(stderr, "\n");
    office->shutdown();
    return results;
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
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder of .xlsx | list file> [name to skip...]\n", argv[0]);
        return 2;
    }
    QStringList files = BenchWorkbooks(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i)
        files.removeIf([&](const QString& f) { return QFileInfo(f).fileName() == QString::fromLocal8Bit(argv[i]); });
    QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/bench-fidelity-XXXXXX"));
    QDir().mkpath(scratch.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(scratch.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("runtime"))));
    const QString out = scratch.filePath(QStringLiteral("out"));
    QDir().mkpath(out);

    const QList<Converted> converted = convertAll(files, out);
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
                        qPrintable(converted.at(i).reports.section(QLatin1Char('\n'), 0, 0).left(200)));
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
    return 0;
}
