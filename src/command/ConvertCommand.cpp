#include "command/ConvertCommand.h"

#include "command/CommandWorkbooks.h"
#include "command/ProgressLines.h"
#include "convert/ContentLoss.h"
#include "convert/ConversionRun.h"
#include "convert/ExcelChecks.h"
#include "convert/OfficePlugin.h"
#include "convert/SpreadsheetApp.h"
#include "core/TemporaryJournal.h"
#include "core/TerminationSignals.h"
#include "scan/TreeFiles.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

const QString Prefix = QStringLiteral("pelorin-downgrade: ");

// One field of a tab-separated line: no tab or line break inside.
QString field(QString text)
{
    for (QChar c : {QLatin1Char('\t'), QLatin1Char('\r'), QLatin1Char('\n')})
        text.replace(c, QLatin1Char(' '));
    return text;
}

} // namespace

ConvertCommand::ConvertCommand(ConvertRequest request, SpreadsheetAppFactory& factory, ProgressLines& progress,
                               QObject* parent)
    : QObject(parent),
      m_request(std::move(request)),
      m_factory(factory),
      m_progress(progress),
      m_dialogs([this](const QString& text, bool errorReport) { told(text, errorReport); })
{
}

ConvertCommand::~ConvertCommand() = default;

void ConvertCommand::start()
{
    const CommandWorkbooks found = CollectWorkbooks(m_request.inputs, m_request.extension, m_dialogs);
    if (!found.unaddable.isEmpty()) {
        m_progress.line(Prefix + UnaddableNamesMessage(found.unaddable).simplified());
        for (const QString& path : found.unaddable)
            m_results.append({path, QString(), QStringLiteral("failed"),
                              QStringLiteral("The name is not valid UTF-8.")});
        m_failed += int(found.unaddable.size());
    }
    for (const QString& line : std::as_const(m_told)) // what the scan said
        m_progress.line(Prefix + line);
    m_told.clear();
    m_workbooks = found.paths;
    if (m_workbooks.isEmpty()) {
        m_progress.line(QStringLiteral("No files added."));
        runFinished();
        return;
    }
    bool installed = true;
    CheckExcelInstalled(m_factory, m_dialogs, [&installed] { installed = false; });
    if (!installed) {
        failAll(takeTold());
        return;
    }
    m_told.clear();

    RunEnvironment env;
    env.dialogs = &m_dialogs;
    env.factory = &m_factory;
    env.listLock = &m_listLock;
    env.itemCount = [this] { return int(m_workbooks.size()); };
    env.itemText = [this](int position) { return m_workbooks.at(position - 1); };
    env.readOutputChoice = [this] {
        OutputChoice choice;
        choice.toFolder = !m_request.toFolder.isEmpty();
        choice.folderText = m_request.toFolder;
        choice.besideSource = m_request.toFolder.isEmpty();
        return choice;
    };
    env.setPointer = [](int) {};
    env.setProgressMaximum = [this](int total) { m_progress.setTotal(total); };
    env.setProgressValue = [](int) {};
    env.setProgressText = [](const QString&) {};
    env.itemFinished = [this](int position, const ConversionOutcome& outcome) {
        workbookFinished(position, outcome);
    };
    m_run = std::make_unique<ConversionRun>(std::move(env));
    connect(m_run.get(), &ConversionRun::finished, this, &ConvertCommand::runFinished);
    m_run->start();
}

void ConvertCommand::told(const QString& text, bool errorReport)
{
    if (!errorReport && text == QLatin1String("Done."))
        return; // the summary says more
    m_told << text;
}

QString ConvertCommand::takeTold()
{
    QStringList lines;
    for (const QString& text : std::as_const(m_told)) {
        m_progress.line(Prefix + text);
        lines << text.simplified(); // a report's paragraphs on one line
    }
    m_told.clear();
    return lines.join(QLatin1Char(' '));
}

void ConvertCommand::workbookFinished(int position, const ConversionOutcome& outcome)
{
    QString result = QStringLiteral("converted");
    if (!outcome.failures.isEmpty() || !outcome.placed) {
        result = QStringLiteral("failed");
        ++m_failed;
    } else if (!outcome.losses.isEmpty()) {
        result = QStringLiteral("lossy");
        ++m_lossy;
        // Each loss as the window's list words it, right with its workbook.
        for (const ContentLoss& loss : outcome.losses)
            told(LossLine(loss), false);
    } else {
        ++m_converted;
    }
    m_progress.workbookDone(position, outcome.source, result);
    m_results.append({outcome.source, outcome.target, result, takeTold()});
}

void ConvertCommand::failAll(const QString& why)
{
    for (const QString& path : std::as_const(m_workbooks))
        m_results.append({path, QString(), QStringLiteral("failed"), why});
    m_failed += int(m_workbooks.size());
    runFinished();
}

void ConvertCommand::runFinished()
{
    if (m_ended)
        return;
    takeTold();
    m_progress.finish();
    const int total = m_converted + m_lossy + m_failed;
    m_progress.line(QStringLiteral("%1 workbook(s): %2 converted, %3 with losses, %4 failed.")
                        .arg(total)
                        .arg(m_converted)
                        .arg(m_lossy)
                        .arg(m_failed));
    const bool reported = writeReport();
    end(m_failed > 0 || !reported ? SomeFailed : m_lossy > 0 ? SomeWithLosses : AllConverted);
}

void ConvertCommand::stop(int signalNumber)
{
    if (m_ended)
        return;
    if (m_run)
        m_run->abort(); // the copies being written go now
    m_factory.shutdown();
    m_progress.finish();
    m_progress.line(QStringLiteral("Stopped: %1 of %2 workbook(s) done.")
                        .arg(m_results.size())
                        .arg(m_workbooks.size()));
    writeReport();
    end(128 + signalNumber);
}

bool ConvertCommand::writeReport()
{
    if (m_request.reportFile.isEmpty())
        return true;
    QSaveFile report(m_request.reportFile);
    if (report.open(QIODevice::WriteOnly)) {
        for (const Result& r : std::as_const(m_results))
            report.write(QStringList{field(r.source), field(r.target), r.result, field(r.message)}
                             .join(QLatin1Char('\t'))
                             .append(QLatin1Char('\n'))
                             .toUtf8());
        if (report.commit())
            return true;
    }
    m_progress.line(Prefix
                    + QStringLiteral("The report \"%1\" could not be written: %2")
                          .arg(m_request.reportFile, report.errorString()));
    return false;
}

void ConvertCommand::end(int status)
{
    m_ended = true;
    Q_EMIT finished(status);
}

int RunConvertCommand(int argc, char* argv[], CommandLine& commandLine)
{
    QCoreApplication app(argc, argv);
    if (!commandLine.parse(QCoreApplication::arguments()))
        return CommandLine::UsageError;
    const std::optional<ConvertRequest> request = commandLine.convertRequest();
    if (!request)
        return CommandLine::UsageError;
    if (request->offices > 0)
        qputenv("PELORIN_OFFICES", QByteArray::number(request->offices));
    ProgressLines progress(
        [](const QByteArray& text) {
            std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
            std::fflush(stderr);
        },
        ::isatty(STDERR_FILENO) == 1);
    TerminationSignals stopSignals;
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
        QTimer::singleShot(0, &command, &ConvertCommand::start);
        app.exec();
        factory->shutdown(); // before the run waits for the conversions still out
    }
    factory->shutdown();
    return status;
}
