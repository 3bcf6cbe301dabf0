/*
 * Derives where a converted workbook goes, and drives the conversion of one workbook. DoItByFile
 * gets the target from DeriveTarget, which records each failing numbered step instead of stopping.
 * It then hands source and target to ConvertWorkbook, merges both lists of step failures into step
 * order, and finishes the conversion. Temporary copies are registered in the caller's
 * InFlightFiles, or in a local one that lasts only this call. Losses are either gathered for the
 * caller or shown at once.
 */
#include "convert/WorkbookConversion.h"

#include "convert/SpreadsheetApp.h"
#include "core/AppError.h"
#include "convert/ConversionJob.h"
#include "convert/InFlightFiles.h"
#include "core/DialogService.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <sys/stat.h>

QString TargetStem(const QString& source)
{
    // Example: "/a/b.c.xlsx" gives "/a/b.c.xls", and "book" gives "xls", since only the text up to
    // and including the last dot is kept.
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
    // The check is case-sensitive, so "x.XLT" is opened the plain way.
    if (path.endsWith(QLatin1String("xlt"), Qt::CaseSensitive))
        app->openWorkbookEditable(path);
    else
        app->openWorkbook(path);
    return app;
}

bool SameFile(const QString& a, const QString& b)
{
    struct stat sa {};
    struct stat sb {};
    if (a.isEmpty() || b.isEmpty())
        return false;
    // A path that does not exist or cannot be stat'ed makes the answer false; it never causes an
    // error.
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool SamePlace(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return SameFile(a, b) || QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

QString DeriveTarget(const QString& source, const std::function<OutputChoice()>& readOutputChoice,
                     QList<StepFailure>& failures)
{
    // Runs one numbered step and turns any exception into a StepFailure carrying that number, so
    // the following steps still run.
    auto step = [&](int number, const auto& statement) {
        try {
            statement();
            return true;
        } catch (...) {
            failures.append({number, DescribeCurrentException()});
            return false;
        }
    };
    QString target;
    step(112, [&] { target = TargetStem(source); }); // 102 .. 112
    OutputChoice choice;
    bool toFolder = true; // a failed test enters its block
    step(114, [&] {
        choice = readOutputChoice();
        toFolder = choice.toFolder;
    });
    // When reading the choice failed, toFolder stays true, and step 116 runs with a
    // default-constructed OutputChoice.
    if (toFolder) {
        step(116, [&] { target = PlaceInFolder(choice.folderText, target); });
    } else {
        bool beside = true;
        step(118, [&] { beside = choice.besideSource; });
        if (beside)
            step(120, [&] { target = PlaceInFolder(GetFolderPath(source), target); });
    }
    return target;
}

void DoItByFile(const QString& source, ConversionContext& context)
{
    InFlightFiles own;
    InFlightFiles& inFlight = context.inFlight ? *context.inFlight : own;
    QList<StepFailure> derived;
    const QString target = DeriveTarget(source, context.readOutputChoice, derived);
    ConversionOutcome outcome = ConvertWorkbook(source, target, context.factory, inFlight);
    outcome.failures += derived;
    // The sort is stable, so failures with the same step number keep ConvertWorkbook's entries
    // ahead of the derived ones appended after them.
    std::stable_sort(outcome.failures.begin(), outcome.failures.end(),
                     [](const StepFailure& a, const StepFailure& b) { return a.step < b.step; });
    FinishConversion(outcome, context.dialogs, inFlight);
    if (context.losses)
        *context.losses += outcome.losses;
    else
        ShowLosses(context.dialogs, outcome.losses);
}

void ShowLosses(DialogService& dialogs, const QList<ContentLoss>& losses)
{
    if (losses.isEmpty())
        return;
    // Counts distinct files, so the intro gives the number of workbooks that lost something, not
    // the number of losses.
    QSet<QString> files;
    for (const ContentLoss& loss : losses)
        files.insert(loss.file);
    dialogs.listBox(LossListIntro(int(files.size())), LossListLines(losses), LossListTitle());
}
