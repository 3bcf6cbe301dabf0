#include "convert/ConversionRun.h"

#include "convert/ExcelChecks.h"
#include "convert/SpreadsheetApp.h"
#include "core/DialogService.h"
#include "core/ListLock.h"
#include "core/PathHelpers.h"
#include "core/StepTrap.h"
#include "core/Timing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>

ConversionRun::ConversionRun(RunEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment))
{
}

ConversionRun::~ConversionRun()
{
    m_aborted = true;
    m_pool.waitForDone();
    m_inFlight.removeAll();
}

void ConversionRun::start()
{
    DialogService& dialogs = *m_env.dialogs;
    StepTrap trap(dialogs, ErrorLocation::ConversionRun);
    if (trap.lineTest(100, [&] { return m_converting; }))
        return;
    trap.run(102, [&] { m_converting = true; });
    m_counts = RunCounts();
    enum class Exit { Run, NoFiles, NoFolder, Declined } exit = Exit::Run;
    if (trap.lineTest(104, [&] { return m_env.itemCount() == 0; })) {
        exit = Exit::NoFiles;
    } else if (trap.lineTest(106, [&] {
                   const OutputChoice choice = m_env.readOutputChoice();
                   return !IsFolder(choice.folderText) && !choice.besideSource;
               })) {
        exit = Exit::NoFolder;
    } else if (trap.lineTest(108, [&] { return CancelForOpenExcel(*m_env.factory, dialogs); })) {
        exit = Exit::Declined;
    }
    if (exit == Exit::Run) {
        m_env.listLock->acquire();
        trap.run(110, [&] { m_env.observer->working(true); });
        m_count = 0;
        trap.run(112, [&] {
            m_count = m_env.itemCount(); // 114: items added from now on wait for the next run
            m_env.observer->runStarted(m_count);
        });
        m_items.clear();
        m_losses.clear();
        m_placed.clear();
        m_nextToSend = 1;
        m_nextToTake = 1;
        m_inFlightCount = 0;
        m_running = true;
        m_pool.setMaxThreadCount(std::max(1, m_env.factory->capacity()));
        sendMore();
        takeResults();
        return;
    }
    if (exit == Exit::NoFolder)
        trap.run(136, [&] { dialogs.message(QStringLiteral("Folder does not exist. Please select another folder.")); });
    else if (exit == Exit::NoFiles)
        trap.run(138, [&] { dialogs.message(QStringLiteral("No files added.")); });
    end();
}

// Sends items off in list order while there is capacity, up to the first
// one that must wait for an earlier item to be taken.
void ConversionRun::sendMore()
{
    // More processes start while the work left pays for them; those that
    // are up take workbooks, and one that comes up later gets them from
    // the next result on.
    if (m_running && !m_aborted)
        m_env.factory->workLeft(m_count - m_nextToTake + 1);
    const int capacity = std::clamp(m_env.factory->workingCapacity(), 1, std::max(1, m_env.factory->capacity()));
    while (m_running && !m_aborted && m_nextToSend <= m_count && m_inFlightCount < capacity) {
        const int position = m_nextToSend;
        Item& item = m_items[position];
        if (!item.sent) {
            StepTrap trap(*m_env.dialogs, ErrorLocation::ConversionRun);
            trap.run(120, [&] { item.source = m_env.itemText(position); });
            item.sent = true;
            if (item.source.isEmpty()) {
                item.skipped = true;
                item.done = true;
                ++m_nextToSend;
                continue;
            }
            item.target = m_env.targetFor ? m_env.targetFor(item.source)
                                          : DeriveTarget(item.source, m_env.readOutputChoice, item.failures);
        }
        if (conflictsWithPending(position))
            return; // sent as soon as the earlier item is taken
        ++m_nextToSend;
        ++m_inFlightCount;
        const QString source = item.source;
        const QString target = item.target;
        SpreadsheetAppFactory* factory = m_env.factory;
        InFlightFiles* inFlight = &m_inFlight;
        m_pool.start([this, position, source, target, factory, inFlight] {
            ConversionOutcome outcome;
            {
                StageTimer timer("convert", source);
                outcome = ConvertWorkbook(source, target, *factory, *inFlight);
            }
            // How long the result waits for the window's thread.
            auto queued = std::make_shared<StageTimer>("queued", source);
            QMetaObject::invokeMethod(
                this,
                [this, position, outcome = std::move(outcome), queued]() mutable {
                    queued.reset();
                    converted(position, std::move(outcome));
                },
                Qt::QueuedConnection);
        });
    }
}

bool ConversionRun::conflictsWithPending(int position) const
{
    const Item& item = m_items.value(position);
    for (int earlier = m_nextToTake; earlier < position; ++earlier) {
        const Item& other = m_items.value(earlier);
        if (other.skipped)
            continue;
        for (const QString& mine : {item.source, item.target})
            for (const QString& theirs : {other.source, other.target})
                if (SamePlace(mine, theirs))
                    return true;
    }
    return false;
}

void ConversionRun::converted(int position, ConversionOutcome outcome)
{
    --m_inFlightCount;
    if (m_aborted)
        return;
    Item& item = m_items[position];
    item.outcome = std::move(outcome);
    item.outcome.failures += item.failures;
    std::stable_sort(item.outcome.failures.begin(), item.outcome.failures.end(),
                     [](const StepFailure& a, const StepFailure& b) { return a.step < b.step; });
    item.done = true;
    sendMore();
    takeResults();
}

// Takes the results that are ready, in list order. A report box lets other
// results arrive meanwhile; they wait for this loop.
void ConversionRun::takeResults()
{
    if (m_taking || !m_running)
        return;
    m_taking = true;
    StepTrap trap(*m_env.dialogs, ErrorLocation::ConversionRun);
    while (!m_aborted && m_nextToTake <= m_count && m_items.value(m_nextToTake).done) {
        const int position = m_nextToTake;
        trap.run(116, [] {}); // the window's events ran before this item was taken
        trap.run(118, [&] { m_env.observer->working(true); });
        // The item stays pending until it is finished: a report box may
        // let later items be sent meanwhile, and they must still see it.
        Item& item = m_items[position];
        if (!item.skipped)
            trap.run(122, [&] {
                StageTimer timer("place", item.source);
                FinishConversion(item.outcome, *m_env.dialogs, m_inFlight, [&](const QString& temporary) {
                    m_env.observer->placing(position, item.outcome, temporary);
                });
                if (item.outcome.placed)
                    notePlaced(item.outcome);
                m_losses += item.outcome.losses;
            });
        if (!item.skipped) {
            count(item.outcome);
            m_env.observer->workbookFinished(position, item.outcome);
        }
        if (m_aborted)
            break;
        trap.run(124, [&] { m_env.observer->progressed(position); });
        m_items.remove(position);
        ++m_nextToTake;
        sendMore(); // an item that waited for this one may go now
        if (!m_aborted && m_nextToTake <= m_count && m_items.value(m_nextToTake).done) {
            // The next result is ready too: the window's events run first
            // (its step 116), so that many results at once never hold it up.
            QMetaObject::invokeMethod(this, [this] { takeResults(); }, Qt::QueuedConnection);
            m_taking = false;
            return;
        }
    }
    m_taking = false;
    if (!m_aborted && m_nextToTake > m_count)
        finishRun();
}

// Two sources with one target (the same name, one output folder): the last
// in the list wins, as it always did, but the user hears of it once, with
// both sources, and the losses listed are those of the file that stays.
void ConversionRun::notePlaced(ConversionOutcome& outcome)
{
    const QString key = QFileInfo(outcome.target).absoluteFilePath();
    const auto earlier = m_placed.constFind(key);
    if (earlier != m_placed.cend() && !SamePlace(earlier->source, outcome.source)) {
        for (const ContentLoss& gone : earlier->losses)
            m_losses.removeOne(gone);
        outcome.losses.prepend(ContentLoss{
            outcome.source, QString(), QString(),
            LossText(QT_TRANSLATE_NOOP("Losses", "replaced \"%1\", converted earlier in this run from \"%2\": both "
                                                 "workbooks give that name, and the later one in the list is kept."))
                .arg(QDir::toNativeSeparators(outcome.target))
                .arg(QDir::toNativeSeparators(earlier->source)),
            LossKind::TargetReplaced});
    }
    m_placed.insert(key, Placed{outcome.source, outcome.losses});
}

void ConversionRun::finishRun()
{
    m_running = false;
    StepTrap trap(*m_env.dialogs, ErrorLocation::ConversionRun);
    m_env.listLock->release();
    trap.run(128, [&] { m_env.observer->working(false); });
    trap.run(130, [&] { m_env.observer->progressed(0); });
    trap.run(132, [&] { m_env.observer->progressCleared(); });
    // What did not fit, once for the whole run: a loss is no failure, and a
    // box per workbook would hold up a long run until someone answers it.
    if (!m_losses.isEmpty())
        trap.run(134, [&] { ShowLosses(*m_env.dialogs, m_losses); });
    trap.run(134, [&] { m_env.observer->allDone(m_counts); });
    end();
}

void ConversionRun::end()
{
    StepTrap trap(*m_env.dialogs, ErrorLocation::ConversionRun);
    trap.run(140, [&] { m_converting = false; });
    m_env.observer->runEnded(m_counts);
}

void ConversionRun::count(const ConversionOutcome& outcome)
{
    if (!outcome.failures.isEmpty() || !outcome.placed)
        ++m_counts.failed;
    else if (!outcome.losses.isEmpty())
        ++m_counts.withLosses;
    else
        ++m_counts.converted;
}

void ConversionRun::stop()
{
    if (!m_running || m_aborted)
        return;
    // Only what was sent off is still taken.
    const int sent = m_nextToSend - 1;
    m_counts.stopped += m_count - sent;
    m_count = sent;
    if (!m_taking)
        takeResults();
}

void ConversionRun::abort()
{
    m_aborted = true;
    m_running = false;
    m_inFlight.removeAll();
}
