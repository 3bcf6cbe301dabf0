#include "convert/WorkbookConversion.h"

#include "convert/SpreadsheetApp.h"
#include "core/AppError.h"
#include "core/StepTrap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <sys/stat.h>

QString TargetStem(const QString& source)
{
    const qsizetype lastDot = source.lastIndexOf(QLatin1Char('.'));
    return (lastDot < 0 ? QString() : source.left(lastDot + 1)) + QStringLiteral("xls");
}

QString PlaceInFolder(const QString& folder, const QString& target, PathStyle style)
{
    return NormalizePath(folder + PathSeparator(style) + GetFileName(target, style), style);
}

QString TargetPathFor(const QString& source, const OutputChoice& choice, PathStyle style)
{
    const QString stem = TargetStem(source);
    if (choice.toFolder)
        return PlaceInFolder(choice.folderText, stem, style);
    if (choice.besideSource)
        return PlaceInFolder(GetFolderPath(source, style), stem, style);
    return stem;
}

std::unique_ptr<SpreadsheetApp> OpenInExcel(SpreadsheetAppFactory& factory, const QString& path)
{
    std::unique_ptr<SpreadsheetApp> app = factory.createInstance();
    if (path.endsWith(QLatin1String("xlt"), Qt::CaseSensitive))
        app->openWorkbookEditable(path);
    else
        app->openWorkbook(path);
    return app;
}

void ForceDeleteFile(const QString& path, const std::function<void()>& yield)
{
    if (yield)
        yield();
    try {
        if (path.isEmpty() || QFileInfo(path).isDir())
            return;
        if (QFile::remove(path))
            return;
        // A read-only file: make it writable, then delete it.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
        QFile::remove(path);
    } catch (...) {
    }
}

bool SameFile(const QString& a, const QString& b)
{
    struct stat sa {};
    struct stat sb {};
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// Saves over the source itself without ever risking it: the result is
// written to a temporary file beside the source and replaces it only when
// the save succeeded.
QStringList SaveOverSource(SpreadsheetApp& app, const QString& target,
                           const std::function<void(const std::function<void()>&)>& call)
{
    const QFileInfo info(target);
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.completeBaseName()
                        + QStringLiteral(".XXXXXX.xls"));
    if (!temp.open())
        throw AppError(QStringLiteral("\"%1\" could not be replaced: no temporary file could be made beside it (%2).")
                           .arg(target, temp.errorString()));
    temp.close();
    QStringList warnings;
    call([&] { warnings = app.saveActiveWorkbookAs(temp.fileName(), SpreadsheetApp::BinaryWorkbookFormat); });
    // The file keeps its access rights. The "user" flags describe what we may
    // do, not the file's mode, so only owner, group and others are copied.
    const QFileDevice::Permissions userFlags = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    QFile::setPermissions(temp.fileName(), QFile::permissions(target) & ~userFlags);
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        throw AppError(QStringLiteral("\"%1\" could not be replaced by its converted copy.").arg(target));
    temp.setAutoRemove(false);
    return warnings;
}

} // namespace

void DoItByFile(const QString& source, ConversionContext& context)
{
    StepTrap trap(context.dialogs, ErrorLocation::DoItByFile);
    std::unique_ptr<SpreadsheetApp> app;
    QString targetPath;
    bool overSource = false;
    auto requireApp = [&]() -> SpreadsheetApp& {
        if (!app)
            throw AppError(QStringLiteral("Object variable not set: no spreadsheet application instance."));
        return *app;
    };

    trap.run(100, [&] {
        std::unique_ptr<SpreadsheetApp> opened;
        context.call([&] { opened = OpenInExcel(context.factory, source); });
        app = std::move(opened);
    });
    trap.run(112, [&] { targetPath = TargetStem(source); }); // 102 .. 112

    OutputChoice choice;
    if (trap.test(114, [&] {
            choice = context.readOutputChoice();
            return choice.toFolder;
        })) {
        trap.run(116, [&] { targetPath = PlaceInFolder(choice.folderText, targetPath); });
    } else if (trap.test(118, [&] { return choice.besideSource; })) {
        trap.run(120, [&] { targetPath = PlaceInFolder(GetFolderPath(source), targetPath); });
    }
    // Saving over the source itself must never lose it: the old file stays
    // until its converted copy is complete.
    trap.run(122, [&] {
        overSource = SameFile(source, targetPath);
        if (!overSource)
            ForceDeleteFile(targetPath, context.yield);
        else if (context.yield)
            context.yield();
    });
    trap.run(124, [&] {
        SpreadsheetApp& a = requireApp();
        context.call([&] { a.setDisplayAlerts(false); });
    });
    trap.run(126, [&] {
        SpreadsheetApp& a = requireApp();
        QStringList warnings;
        if (overSource)
            warnings = SaveOverSource(a, targetPath, context.call);
        else
            context.call([&] { warnings = a.saveActiveWorkbookAs(targetPath, SpreadsheetApp::BinaryWorkbookFormat); });
        if (!warnings.isEmpty())
            throw AppError(QStringLiteral("\"%1\" was saved, but not everything fit into the .xls format: %2")
                               .arg(targetPath, warnings.join(QLatin1Char(' '))));
    });
    trap.run(128, [&] {
        SpreadsheetApp& a = requireApp();
        context.call([&] { a.quit(); });
    });
    // Releasing may talk to the office too.
    if (app)
        context.call([&] { app.reset(); });
}
