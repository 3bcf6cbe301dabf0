#pragma once

// What the benchmarks that compare files share: which boxes and list lines
// of a run name a workbook, the workbooks kept to one .xls name each, the
// folders the workbooks lie in (nothing may appear there), and one
// `soffice --convert-to xls` call over the same workbooks.

#include "BenchFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

// A workbook's file name, not part of a longer name.
inline QRegularExpression BenchNamePattern(const QString& source)
{
    return QRegularExpression(QStringLiteral("(^|[^\\w.-])") + QRegularExpression::escape(QFileInfo(source).fileName())
                              + QStringLiteral("($|[^\\w])"));
}

// Does a box or list line name this workbook? Its path, or its name not
// part of a longer name.
inline bool BenchMentions(const QString& text, const QString& source, const QRegularExpression& name)
{
    const QString bare = QFileInfo(source).fileName();
    return text.contains(bare) && (text.contains(source) || name.match(text).hasMatch());
}

// Workbooks whose .xls would have the name of an earlier one's are left
// out: the program would put both in one place.
inline QStringList BenchOneTargetEach(const QStringList& files, QStringList& left)
{
    QSet<QString> targets;
    QStringList kept;
    for (const QString& f : files) {
        const QString target = QFileInfo(f).completeBaseName() + QStringLiteral(".xls");
        if (targets.contains(target)) {
            left << f;
            continue;
        }
        targets.insert(target);
        kept << f;
    }
    return kept;
}

// The names in each folder that holds a workbook: nothing may appear there.
inline QMap<QString, QSet<QString>> BenchFolderContents(const QStringList& files)
{
    QMap<QString, QSet<QString>> contents;
    for (const QString& f : files) {
        const QString folder = QFileInfo(f).absolutePath();
        if (contents.contains(folder))
            continue;
        const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        contents.insert(folder, QSet<QString>(names.begin(), names.end()));
    }
    return contents;
}

// The folder of the workbooks that holds the current folder, if one does:
// a benchmark keeps its files under the current folder.
inline QString BenchInsideWorkbooks(const QMap<QString, QSet<QString>>& folders)
{
    const QString here = QDir::current().canonicalPath();
    for (auto it = folders.begin(); it != folders.end(); ++it)
        if (const QString there = QDir(it.key()).canonicalPath(); here == there || here.startsWith(there + QLatin1Char('/')))
            return it.key();
    return QString();
}

// `calls` soffice calls side by side, each with its own fresh profile under
// `scratch` and every calls-th workbook, writing into `outDir`; waits for
// all of them.
// The workbooks a benchmark is given: a folder or list file, then names of
// workbooks to leave out; one per .xls name (the others left out and
// kept in `leftOut`), and what their folders hold before the run. Nothing,
// with the reason printed, when there are none or the current folder (where
// the benchmark keeps its files) lies among their folders.
struct BenchSelection {
    QStringList files, leftOut;
    QMap<QString, QSet<QString>> before;
};
inline std::optional<BenchSelection> SelectBenchWorkbooks(const QStringList& args)
{
    BenchSelection s;
    QStringList files = BenchWorkbooks(args.first());
    for (const QString& skip : args.mid(1))
        files.removeIf([&](const QString& f) { return QFileInfo(f).fileName() == skip; });
    s.files = BenchOneTargetEach(files, s.leftOut);
    if (s.files.isEmpty()) {
        std::fprintf(stderr, "no workbooks in %s\n", qPrintable(args.first()));
        return std::nullopt;
    }
    s.before = BenchFolderContents(s.files);
    if (const QString inside = BenchInsideWorkbooks(s.before); !inside.isEmpty()) {
        std::fprintf(stderr, "run this from a folder outside %s: the benchmark keeps its files under the current folder\n",
                     qPrintable(inside));
        return std::nullopt;
    }
    return s;
}

inline void BenchRunSoffice(const QStringList& files, int calls, const QString& outDir, const QString& scratch)
{
    std::vector<std::unique_ptr<QTemporaryDir>> profiles;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int c = 0; c < calls; ++c) {
        QStringList share;
        for (qsizetype i = c; i < files.size(); i += calls)
            share << files.at(i);
        profiles.push_back(std::make_unique<QTemporaryDir>(scratch + QStringLiteral("/profile-XXXXXX")));
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        const QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profiles.back()->path()).toString(),
                               QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xls"),
                               QStringLiteral("--outdir"), outDir};
        p->start(QStringLiteral("soffice"), args + share);
        processes.push_back(std::move(p));
    }
    for (auto& p : processes)
        p->waitForFinished(-1);
}
