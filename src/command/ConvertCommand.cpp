/*
 * Drives one --convert command without a window. start() collects the workbooks and, when asked,
 * leaves out those whose result is newer. It then either prints a dry run, or checks that an
 * office can start and hands the list to a ConversionRun, which calls back into this object.
 * Messages the run would show in boxes reach told() through CommandDialogs and wait in m_told
 * until takeTold() prints them with their workbook. Every outcome becomes a report entry, also
 * passed to a listener when one is set, and every path ends in end(), which emits finished with
 * the exit status.
 */
#include "command/ConvertCommand.h"

#include "command/CommandWorkbooks.h"
#include "command/DryRun.h"
#include "command/JobHandOver.h"
#include "command/JobProgressListener.h"
#include "command/ProgressLines.h"
#include "core/ContentLoss.h"
#include "convert/ConversionJob.h"
#include "convert/ConversionRun.h"
#include "convert/OfficePlugin.h"
#include "convert/SpreadsheetApp.h"
#include "convert/WorkbookConversion.h"
#include "core/AppError.h"
#include "core/RuntimeFolder.h"
#include "core/TemporaryJournal.h"
#include "core/TerminationSignals.h"
#include "scan/TreeFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Prefix = QStringLiteral("pelorin-downgrade: ");

// A workbook's result in the report's words, once its copy is placed or not.
QString resultOf(const ConversionOutcome& outcome, bool placed)
{
    // A failed step or a copy not put in place makes the workbook failed even if it also lost
    // content; otherwise any loss makes it lossy.
    if (!outcome.failures.isEmpty() || !placed)
        return QStringLiteral("failed");
    return outcome.losses.isEmpty() ? QStringLiteral("converted") : QStringLiteral("lossy");
}

// The modification time of `path`; false when it cannot be read.
bool modified(const QString& path, timespec& time)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // st_mtim keeps nanoseconds, so two writes within one second still compare in order.
    time = st.st_mtim;
    return true;
}

} // namespace

ConvertCommand::ConvertCommand(ConvertRequest request, SpreadsheetAppFactory& factory, ProgressLines& progress,
                               QObject* parent)
    : QObject(parent),
      m_request(std::move(request)),
      m_factory(factory),
      m_progress(progress),
      m_dialogs([this](const QString& text, bool errorReport) { told(text, errorReport); }),
      m_report(m_request.reportFormat)
{
}

ConvertCommand::~ConvertCommand() = default;

void ConvertCommand::start()
{
    // Scan failures reach m_told through m_dialogs and are printed by takeTold below, before
    // anything is converted.
    const CommandWorkbooks found = CollectWorkbooks(m_request.inputs, m_request.extensions, m_dialogs);
    if (!found.unaddable.isEmpty()) {
        // Each file whose name is not valid UTF-8 counts as failed and gets its own report line.
        m_progress.line(Prefix + UnaddableNamesMessage(found.unaddable).simplified());
        for (const QString& path : found.unaddable)
            report({path, QString(), QStringLiteral("failed"), QStringLiteral("The name is not valid UTF-8.")});
        m_counts.failed += int(found.unaddable.size());
    }
    takeTold(false); // what the scan said
    m_workbooks = found.paths;
    m_roots = found.roots;
    // Inputs that yield only unaddable files are not "nothing to convert": the command goes on
    // with an empty list and ends as failed in runFinished.
    if (m_workbooks.isEmpty() && found.unaddable.isEmpty()) {
        // Not a success: a script that converts an empty folder by mistake
        // should hear of it.
        QStringList endings;
        for (const QString& extension : std::as_const(m_request.extensions))
            endings << QLatin1Char('.') + extension;
        // Example: extensions xlsx and xlsm give "no file ending in .xlsx or .xlsm"; a "*" among
        // them gives "no file".
        const QString what = m_request.extensions.contains(QStringLiteral("*"))
            ? QStringLiteral("no file")
            : QStringLiteral("no file ending in %1").arg(endings.join(QStringLiteral(" or ")));
        m_progress.line(Prefix + QStringLiteral("Nothing to convert: %1 was given or found in the folders given.")
                                     .arg(what));
        writeReport();
        end(ExitStatus::NoInput);
        return;
    }
    // Skipping happens before the listener gets the list, so that list holds only the workbooks
    // the run will convert.
    leaveOutUpToDate();
    if (m_listener)
        m_listener->workbooks(m_workbooks);
    // When every workbook is up to date, the summary and report are written without starting an
    // office.
    if (m_workbooks.isEmpty()) {
        runFinished();
        return;
    }
    if (m_request.dryRun) {
        dryRun();
        return;
    }
    // On failure, officeStarts has already reported and ended the command.
    if (!officeStarts())
        return;

    RunEnvironment env;
    env.dialogs = &m_dialogs;
    env.factory = &m_factory;
    env.listLock = &m_listLock;
    env.itemCount = [this] { return int(m_workbooks.size()); };
    // The run counts positions from 1.
    env.itemText = [this](int position) { return m_workbooks.at(position - 1); };
    env.readOutputChoice = [this] { return outputChoice(); };
    // Only with keepTree does the run get targetFor, which creates the subfolder a target needs
    // before returning it.
    if (m_request.keepTree)
        env.targetFor = [this](const QString& source) {
            const QString target = targetOf(source);
            QDir().mkpath(QFileInfo(target).absolutePath()); // a folder it fails in is told by its store
            return target;
        };
    env.observer = this;
    m_run = std::make_unique<ConversionRun>(std::move(env));
    m_run->start();
}

void ConvertCommand::runStarted(int total)
{
    // In quiet mode no total is set and no working line is drawn.
    if (m_request.quiet)
        return;
    m_progress.setTotal(total);
    workingOn(1);
}

void ConvertCommand::runEnded(const RunCounts& counts)
{
    // These counts add to the failures start() set for unaddable names, so those stay in the
    // summary.
    m_counts.converted += counts.converted;
    m_counts.withLosses += counts.withLosses;
    m_counts.failed += counts.failed;
    runFinished();
}

bool ConvertCommand::officeStarts()
{
    // The program's own private folder comes first: when it is not the
    // user's alone, no office can start, and installing one would not help.
    try {
        // Called only for its check; the path is not used here.
        RuntimeFolder::path();
    } catch (const AppError& e) {
        const QString message = QStringLiteral("The program's private folder cannot be used: %1").arg(e.description());
        m_progress.line(Prefix + message);
        for (const QString& path : std::as_const(m_workbooks))
            report({path, QString(), QStringLiteral("failed"), message});
        writeReport();
        end(ExitStatus::Unavailable);
        return false;
    }
    QString why;
    try {
        if (m_factory.createInstance()) // released at once
            return true;
        // A factory that answers null without throwing also counts as not started.
        why = QStringLiteral("no instance was made.");
    } catch (...) {
        why = DescribeCurrentException();
    }
    const QString message = QStringLiteral("LibreOffice Calc, which does the conversion, could not be started: %1")
                                .arg(why.simplified());
    m_progress.line(Prefix + message);
    m_progress.line(Prefix
                    + QStringLiteral("Install it with the Debian package libreoffice-calc-nogui (or "
                                     "libreoffice-calc, with its windows), then run the command again."));
    // Every workbook gets a failed line, so the report lists every input even when nothing ran.
    for (const QString& path : std::as_const(m_workbooks))
        report({path, QString(), QStringLiteral("failed"), message});
    writeReport();
    end(ExitStatus::Unavailable);
    return false;
}

void ConvertCommand::leaveOutUpToDate()
{
    if (!m_request.newerOnly)
        return;
    QStringList left;
    for (const QString& source : std::as_const(m_workbooks)) {
        const QString target = targetOf(source);
        timespec sourceTime {};
        timespec targetTime {};
        // A workbook that is its own target is never up to date: it fails.
        const bool upToDate = !SamePlace(source, target) && modified(source, sourceTime) && modified(target, targetTime)
            && (targetTime.tv_sec > sourceTime.tv_sec
                || (targetTime.tv_sec == sourceTime.tv_sec && targetTime.tv_nsec >= sourceTime.tv_nsec));
        if (!upToDate) {
            left << source;
            continue;
        }
        report({source, target, QStringLiteral("skipped"), QStringLiteral("The result is at least as new as the workbook.")});
        ++m_skipped;
    }
    m_workbooks = left;
}

OutputChoice ConvertCommand::outputChoice() const
{
    OutputChoice choice;
    // The two choices exclude each other: an empty toFolder puts each copy beside its source.
    choice.toFolder = !m_request.toFolder.isEmpty();
    choice.folderText = m_request.toFolder;
    choice.besideSource = m_request.toFolder.isEmpty();
    return choice;
}

QString ConvertCommand::targetOf(const QString& source) const
{
    const QString plain = TargetPathFor(source, outputChoice());
    const QString root = m_roots.value(source);
    // The plain target is kept unless keepTree and an output folder are both asked for and the
    // source was found under a folder given.
    if (!m_request.keepTree || m_request.toFolder.isEmpty() || root.isEmpty())
        return plain;
    // Example: root /in and source /in/a/b/x.xlsx give "a/b", so the copy goes under toFolder/a/b;
    // a source directly in /in gives "." and the plain target.
    const QString relative = QDir(root).relativeFilePath(QFileInfo(source).absolutePath());
    // A ".." result means the source lies outside its root, which also falls back to the plain
    // target.
    if (relative == QLatin1String(".") || relative.startsWith(QLatin1String("..")))
        return plain;
    return PlaceInFolder(m_request.toFolder + QLatin1Char('/') + relative, TargetStem(source));
}

// Lists what a run would do; nothing is converted, no office started.
void ConvertCommand::dryRun()
{
    const DryRun plan(m_workbooks, [this](const QString& source) { return targetOf(source); });
    int position = 0;
    for (const DryRun::Plan& p : plan.plans()) {
        ++position;
        const QString line = p.fails ? QStringLiteral("would fail: %1").arg(p.source)
                                     : QStringLiteral("%1 -> %2").arg(p.source, p.target);
        info(QStringLiteral("[%1/%2] %3").arg(position).arg(plan.plans().size()).arg(line));
        // A failing plan or a collision goes to the progress output even with --quiet; other notes
        // appear only when not quiet.
        if (!p.message.isEmpty() && (p.fails || !p.collidesWith.isEmpty()))
            m_progress.line(Prefix + p.message);
        else if (!p.message.isEmpty())
            info(Prefix + p.message);
        report(plan.entry(p));
    }
    const int total = int(plan.plans().size());
    info(QStringLiteral("%1 workbook(s) would be converted, %2 of them into a name another one takes, %3 would "
                        "fail; nothing was converted.")
             .arg(total - plan.failing())
             .arg(plan.colliding())
             .arg(plan.failing()));
    const bool reported = writeReport();
    // A report that could not be written makes even a clean dry run end as SomeFailed.
    end(plan.failing() > 0 || !reported ? SomeFailed : AllConverted);
}

void ConvertCommand::told(const QString& text, bool errorReport)
{
    m_told.append({errorReport ? Told::Failure : Told::Other, text});
}

QString ConvertCommand::takeTold(bool failed)
{
    QStringList lines;
    bool causeTold = false;
    for (const auto& [kind, text] : std::as_const(m_told)) {
        if (kind == Told::Failure) {
            // The window reports every step after a failed open, each
            // finding no instance; here the open's own failure is the one
            // cause, told once.
            if (causeTold && text == NoInstanceDescription())
                continue;
            causeTold = true;
        }
        // When the workbook failed, every message is printed whatever its kind; otherwise only
        // failures are printed, and the rest is information that --quiet hides.
        if (kind == Told::Failure || failed)
            m_progress.line(Prefix + text.simplified());
        else
            info(Prefix + text.simplified());
        lines << text.simplified(); // a report's paragraphs on one line
    }
    m_told.clear();
    // The joined lines become the report entry's message, one line per message.
    return lines.join(QLatin1Char('\n'));
}

void ConvertCommand::info(const QString& text)
{
    if (!m_request.quiet)
        m_progress.line(text);
}

void ConvertCommand::workingOn(int position)
{
    // A position past the end, as after the last workbook, draws nothing.
    if (!m_request.quiet && position >= 1 && position <= m_workbooks.size())
        m_progress.working(m_workbooks.at(position - 1));
}

void ConvertCommand::workbookFinished(int position, const ConversionOutcome& outcome)
{
    const QString result = resultOf(outcome, outcome.placed);
    const bool failed = result == QLatin1String("failed");
    // Loss lines join m_told as plain messages, so takeTold prints them with this workbook and
    // puts them into its report message.
    if (result == QLatin1String("lossy")) {
        // Each loss as the window's list words it, right with its workbook.
        for (const ContentLoss& loss : outcome.losses)
            told(LossLine(loss), false);
    }
    if (!m_request.quiet)
        m_progress.workbookDone(position, outcome.source, result);
    // Losses go into the entry only for a lossy result; a failed workbook's entry carries none.
    report({outcome.source, outcome.target, result, takeTold(failed),
            result == QLatin1String("lossy") ? outcome.losses : QList<ContentLoss>()});
    // Moves the progress line on to the workbook after this one.
    workingOn(position + 1);
}

// What the workbook's line will say once its copy is in place, told before
// it is put there: a process that dies in between leaves the command the
// means to tell whether it was.
void ConvertCommand::placing(int, const ConversionOutcome& outcome, const QString& temporary)
{
    // Without a listener nothing is told and nothing is stat'ed.
    if (!m_listener)
        return;
    struct stat st {};
    // A temporary that cannot be stat'ed is not announced.
    if (::stat(QFile::encodeName(temporary).constData(), &st) != 0)
        return;
    QStringList lines;
    for (const StepFailure& failure : outcome.failures)
        lines << failure.description.simplified();
    for (const ContentLoss& loss : outcome.losses)
        lines << LossLine(loss).simplified();
    // The temporary's device and inode let the listener later tell whether the file at the target
    // is this copy; the result is worded as if placing succeeds.
    m_listener->placing({outcome.source, outcome.target, resultOf(outcome, true), lines.join(QLatin1Char('\n')),
                         outcome.losses},
                        quint64(st.st_dev), quint64(st.st_ino));
}

void ConvertCommand::report(const ReportEntry& entry)
{
    m_report.append(entry);
    if (m_listener)
        m_listener->reported(entry);
}

void ConvertCommand::runFinished()
{
    // Once ended or stopping, a late end of the run prints no second summary and emits finished no
    // second time.
    if (m_ended || m_stopping)
        return;
    takeTold(false);
    m_progress.finish();
    // Example: 3 converted, 1 with losses, 0 failed and 2 skipped give "6 workbook(s): 3
    // converted, 1 with losses, 0 failed, 2 up to date."
    const int total = m_counts.converted + m_counts.withLosses + m_counts.failed + m_skipped;
    QString summary = QStringLiteral("%1 workbook(s): %2 converted, %3 with losses, %4 failed")
                          .arg(total)
                          .arg(m_counts.converted)
                          .arg(m_counts.withLosses)
                          .arg(m_counts.failed);
    if (m_skipped > 0)
        summary += QStringLiteral(", %1 up to date").arg(m_skipped);
    info(summary + QLatin1Char('.'));
    const bool reported = writeReport();
    // Losses make the status SomeWithLosses unless lossesOk was asked for; any failure or an
    // unwritten report outranks them.
    const bool lossy = m_counts.withLosses > 0 && !m_request.lossesOk;
    end(m_counts.failed > 0 || !reported ? SomeFailed : lossy ? SomeWithLosses : AllConverted);
}

void ConvertCommand::stop(int signalNumber)
{
    if (m_ended || m_stopping)
        return;
    // Set before the abort, so run callbacks that arrive while aborting do not finish the command
    // the normal way.
    m_stopping = true;
    if (m_run)
        m_run->abort(); // the copies being written go now
    // Offices that are not kept are shut down and the command stops at once; with kept offices but
    // no run there is nothing to wait for.
    if (!m_keepOffices || !m_run) {
        if (!m_keepOffices)
            m_factory.shutdown();
        stopped(signalNumber);
        return;
    }
    // The offices go on serving others: the conversions still out end on
    // their own, and the copies they wrote go with the run once they have.
    auto* wait = new QTimer(this);
    // Polls every 20 ms until no conversion is out, then drops the run so its copies go, and only
    // then reports the stop.
    connect(wait, &QTimer::timeout, this, [this, wait, signalNumber] {
        if (m_run && m_run->conversionsOut())
            return;
        wait->deleteLater();
        m_run.reset();
        stopped(signalNumber);
    });
    wait->start(20);
}

void ConvertCommand::stopped(int signalNumber)
{
    m_progress.finish();
    // Done counts report entries, skipped ones included; for example, 8 to convert plus 2 skipped,
    // with 5 entries so far, gives "5 of 10".
    m_progress.line(QStringLiteral("Stopped: %1 of %2 workbook(s) done.")
                        .arg(m_report.entries().size())
                        .arg(m_workbooks.size() + m_skipped));
    writeReport();
    // 128 plus the signal number is the status shells show for a process ended by that signal;
    // SIGINT (2) gives 130.
    end(128 + signalNumber);
}

bool ConvertCommand::writeReport()
{
    // With no --report file there is nothing that can fail.
    if (m_request.reportFile.isEmpty())
        return true;
    QString error;
    if (m_report.write(m_request.reportFile, m_standardOutput, &error))
        return true;
    m_progress.line(Prefix + QStringLiteral("The report \"%1\" could not be written: %2")
                                 .arg(m_request.reportFile == QLatin1String("-")
                                          ? QStringLiteral("(standard output)")
                                          : m_request.reportFile,
                                      error));
    return false;
}

void ConvertCommand::end(int status)
{
    // m_ended is set before the signal, so a stop or late run end after it does nothing.
    m_ended = true;
    Q_EMIT finished(status);
}

std::optional<QByteArray> PasswordOnFirstLine(const QString& path, QString* why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("the password file \"%1\" cannot be read: %2.").arg(path, file.errorString());
        return std::nullopt;
    }
    QByteArray line = file.readLine(4096);
    // Both LF and CRLF endings are removed; a first line holding only a line end counts as empty.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        *why = QStringLiteral("the password file \"%1\" holds no password on its first line.").arg(path);
        return std::nullopt;
    }
    return line;
}

int RunConvertCommand(int argc, char* argv[], CommandLine& commandLine)
{
    int failure = 0;
    const std::optional<ConvertRequest> request = commandLine.convertRequest(&failure);
    // convertRequest has already reported the problem; its failure code is the exit status.
    if (!request)
        return failure;
    QCoreApplication app(argc, argv);
    // The limits reach the plugin through the environment, set before it is loaded.
    if (request->offices > 0)
        qputenv("PELORIN_OFFICES", QByteArray::number(request->offices));
    if (request->timeoutSeconds > 0)
        qputenv("PELORIN_WORKBOOK_SECONDS", QByteArray::number(request->timeoutSeconds));
    // The password goes to the offices' plugin as PELORIN_PASSWORD would,
    // which takes it out of the environment before any office starts.
    if (!request->passwordFile.isEmpty()) {
        QString why;
        const std::optional<QByteArray> password = PasswordOnFirstLine(request->passwordFile, &why);
        if (!password) {
            std::fprintf(stderr, "pelorin-downgrade: %s\n", qPrintable(why));
            // An unreadable password file is a usage error and ends the command before anything
            // runs.
            return ExitStatus::UsageError;
        }
        qputenv("PELORIN_PASSWORD", *password);
    }
    const bool terminal = ProgressLines::drawsInPlace(STDERR_FILENO);
    // All progress goes to stderr, which keeps stdout free for a report written to "-".
    ProgressLines progress(
        [](const QByteArray& text) {
            std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
            std::fflush(stderr);
        },
        terminal, [] { return ProgressLines::terminalColumns(STDERR_FILENO); });
    TerminationSignals stopSignals;
    // A non-negative answer ends the command with that status; a negative one means the conversion
    // happens in this process.
    if (const int handed = HandOverJob(*request, stopSignals); handed >= 0)
        return handed;
    // As the window does: what a copy that died left goes, and this copy's
    // temporaries are noted from here on.
    TemporaryJournal::startInRuntimeFolder();
    std::unique_ptr<SpreadsheetAppFactory> factory = LoadOfficePlugin();
    int status = 0;
    {
        ConvertCommand command(*request, *factory, progress);
        QObject::connect(&command, &ConvertCommand::finished, &app, [&status](int s) {
            status = s;
            QCoreApplication::exit(s);
        });
        QObject::connect(&stopSignals, &TerminationSignals::received, &command, &ConvertCommand::stop);
        // start runs from the event loop, so a finished signal emitted during it reaches the
        // connection above and exits the loop.
        QTimer::singleShot(0, &command, &ConvertCommand::start);
        app.exec();
        factory->shutdown(); // before the run waits for the conversions still out
    }
    // The command's scope has ended, so the run it owned is gone before this final shutdown and
    // the journal's finish.
    factory->shutdown();
    TemporaryJournal::finish();
    return status;
}
