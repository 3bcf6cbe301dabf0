// Scans a tree of 20,000 files in 2,000 folders and compares the program's
// scan with a bare walk of the same tree, in one run:
//
//   bench_scan [folders] [files per folder]
#include "gui/FileList.h"
#include "gui/Form1.h"
#include "scan/FolderScan.h"
#include "scan/TreeFiles.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QStandardPaths>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>

// Returns 0 only when both the scan and the button find exactly as many .xlsx files as the bare
// walk.
int main(int argc, char* argv[])
{
    // Set before QApplication is built, so the window can be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Qt's test mode points standard locations at test folders, so the run leaves the user's own
    // settings alone.
    QStandardPaths::setTestModeEnabled(true);
    // atoi gives 0 for an argument that is not a number, and then no folders are made.
    const int folders = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int perFolder = argc > 2 ? std::atoi(argv[2]) : 10;
    QTemporaryDir root;
    // 2,000 folders: 20 at the top, each holding 99 more below it.
    int made = 0;
    // Each top folder adds itself plus up to 99 below it. With 2000 folders that is 20 tops of
    // 100. With 150 folders it is top0 with 100, then top1 with 1 + 49.
    for (int top = 0; made < folders; ++top) {
        const QString t = root.filePath(QStringLiteral("top%1").arg(top));
        QDir().mkpath(t);
        ++made;
        for (int sub = 0; sub < 99 && made < folders; ++sub, ++made)
            QDir().mkpath(t + QStringLiteral("/sub%1").arg(sub));
    }
    int files = 0;
    // The iterator yields every folder but not the root, so the root holds no books: 2000 folders
    // × 10 gives 20,000 files.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path().toStdString()))
        if (entry.is_directory())
            for (int i = 0; i < perFolder; ++i, ++files)
                QFile(QString::fromStdString(entry.path().string()) + QStringLiteral("/book%1.xlsx").arg(i))
                    .open(QIODevice::WriteOnly);

    // The baseline: every folder listed and every file stat'ed once.
    QElapsedTimer t;
    t.start();
    qsizetype bare = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path().toStdString()))
        if (entry.is_regular_file() && entry.path().extension() == ".xlsx")
            ++bare;
    const qint64 bareMs = t.elapsed();

    ScriptedDialogs dialogs;
    // The callback runs pending events whenever the scan calls it.
    ScanEnvironment env(dialogs, [] { QCoreApplication::processEvents(); });
    QStringList found;
    t.restart();
    // Starts from the root with a trailing slash; its size is printed afterwards as the folder
    // count.
    QStringList collection{root.path() + QLatin1Char('/')};
    GetSubDirectories2016(collection, true, env);
    // The last lambda runs each step it is handed at once.
    AddTreeFiles(collection, QStringLiteral("*.xlsx"), [&](const QString& p) { found << p; },
                 [](int, const std::function<void()>& s) { s(); });
    const qint64 scanMs = t.elapsed();

    // The whole button, into the window's list, with the window shown.
    ScriptedDialogs formDialogs;
    // Preset answers let PushButton4_Click run without waiting, aimed at the tree's root.
    formDialogs.inputAnswer = QStringLiteral("xlsx");
    formDialogs.browseAnswer = root.path();
    Form1Services services;
    services.dialogs = &formDialogs;
    Form1 form(services);
    form.show();
    QCoreApplication::processEvents();
    t.restart();
    form.PushButton4_Click();
    // Handles pending events before the clock stops, so the time includes what the click queued.
    QCoreApplication::processEvents();
    const qint64 buttonMs = t.elapsed();

    std::printf("tree: %d folders, %d files\n", made, files);
    std::printf("bare walk : %6lld ms, %lld files\n", static_cast<long long>(bareMs), static_cast<long long>(bare));
    std::printf("our scan  : %6lld ms, %lld files, %lld folders  (%.1fx the bare walk)\n",
                static_cast<long long>(scanMs), static_cast<long long>(found.size()),
                static_cast<long long>(collection.size()), bareMs ? double(scanMs) / bareMs : 0.0);
    std::printf("the button: %6lld ms, %d items in the list  (%.1fx the bare walk)\n",
                static_cast<long long>(buttonMs), form.fileList().count(), bareMs ? double(buttonMs) / bareMs : 0.0);
    return found.size() == bare && form.fileList().count() == bare ? 0 : 1;
}
