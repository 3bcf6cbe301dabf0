#include "office/OfficeBackend.h"

#include "core/AppError.h"
#include "core/Timing.h"
#include "office/OfficeCore.h"
#include "office/OfficeMemory.h"
#include "office/OfficeSession.h"
#include "office/UserOffice.h"

#include <QThread>

#include <algorithm>
#include <thread>

// The backend's parts in this folder, each in a file of its own:
//   OfficeProcess            starts, signals and reaps the office process
//   OfficeProfiles           private profiles, and what dead copies left behind
//   PreparedProfile          the profile prepared once and copied for each office
//   OfficeSupervisor         one office: process, profile, UNO bridge, restart, graceful end
//   OfficeWorker             an office with its thread: load / store / close
//   PartialStore             the half-written copy of a store cut short, removed
//   TaskThread               the thread that runs an office's calls
//   OfficeCore               time and memory limits, recycling, a fresh worker when one hangs
//   OfficeMemory             how many offices fit, and each one's share of memory
//   OfficeMessages           the office's failures in the user's words
//   UnoRuntime               our side of the bridge
//   QuietInteractionHandler  answers the office's questions without a user
//   OfficeSession            one instance: a document session on the shared office
//   UserOffice               finds a LibreOffice of the user's own
// What readies a loaded document for the .xls format and checks it is in
// src/fidelity (XlsStorePipeline, which OfficeWorker::store calls).

int DefaultOfficeCount()
{
    // One more than the cores: every workbook spends part of its time in
    // round trips between us and its office, when that office's core would
    // idle; a further office fills those gaps (on 2 cores, 3 offices
    // converted the speed set about 15 % faster than 2; 4 no faster than 3).
    return OfficeMemory::planHere().offices;
}

OfficeBackend::OfficeBackend(const OfficeOptions& options)
{
    const OfficeMemory::Plan plan = OfficeMemory::planHere(options.offices);
    OfficeOptions bounded = options;
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("PELORIN_WORKBOOK_SECONDS", &ok);
    if (bounded.workbookTimeoutMs == 0 && ok && seconds > 0)
        bounded.workbookTimeoutMs = seconds * 1000;
    if (bounded.password.isEmpty())
        bounded.password = qEnvironmentVariable("PELORIN_PASSWORD");
    qunsetenv("PELORIN_PASSWORD");
    if (bounded.memoryLimit == 0)
        bounded.memoryLimit = plan.limitPerOffice;
    for (int i = 0; i < plan.offices; ++i)
        m_cores.push_back(std::make_shared<OfficeCore>(bounded));
}

OfficeBackend::~OfficeBackend()
{
    // The offices end together, each with its own short grace.
    std::vector<std::thread> enders;
    for (auto& core : m_cores)
        enders.emplace_back([core = std::move(core)]() mutable { core.reset(); });
    for (std::thread& t : enders)
        t.join();
}

QString OfficeBackend::productName()
{
    return QStringLiteral("LibreOffice");
}

std::unique_ptr<SpreadsheetApp> OfficeBackend::createInstance()
{
    // An idle office that is up, the first one first; else an idle one
    // (started or waited for); when all are busy, the least busy.
    std::shared_ptr<OfficeCore> core;
    for (const bool upOnly : {true, false}) {
        for (const auto& c : m_cores)
            if ((!upOnly || c->bridgeAlive()) && c->tryLease()) {
                core = c;
                break;
            }
        if (core)
            break;
    }
    if (!core) {
        core = *std::min_element(m_cores.begin(), m_cores.end(),
                                 [](const auto& a, const auto& b) { return a->sessions() < b->sessions(); });
        core->lease();
    }
    auto session = std::make_unique<OfficeSession>(core); // ends the lease when it goes
    if (core->sessions() == 1)
        core->beforeSession();
    // An office that is up needs no call; one that is not is started (or
    // waited for) here, so that an instance is only had with an office.
    if (!core->bridgeAlive()) {
        StageTimer timer("ready", QString());
        const int limit = core->options().startTimeoutMs * 2 + 5000;
        core->call(limit, QStringLiteral("starting"), [](OfficeWorker& w) { w.supervisor.ensureOffice(); });
    }
    return session;
}

std::unique_ptr<SpreadsheetApp> OfficeBackend::attachToRunning()
{
    // Our own offices are known by their profiles and never count.
    if (!UserOfficeRunning(m_cores.front()->pid()))
        throw AppError(QStringLiteral("No running LibreOffice was found."));
    return std::make_unique<RunningOffice>();
}

void OfficeBackend::shutdown()
{
    // The program ends: the offices hold no document of ours worth their
    // grace (a store under way is given up all the same), and their
    // profiles and sockets go with them.
    std::vector<std::thread> enders;
    for (const auto& core : m_cores)
        enders.emplace_back([core] { core->shutdown(false); });
    for (std::thread& t : enders)
        t.join();
}

int OfficeBackend::capacity() const
{
    return int(m_cores.size());
}

void OfficeBackend::warmUp()
{
    for (const auto& core : m_cores)
        if (core->pid() == 0)
            core->startInBackground();
}

int OfficeBackend::workingCapacity() const
{
    int up = 0;
    for (const auto& core : m_cores)
        if (core->bridgeAlive())
            ++up;
    return std::max(1, up);
}

void OfficeBackend::workLeft(int workbooks)
{
    // An office with a prepared profile starts in about 0.15 s of one core,
    // the time of two or three small workbooks; one more office pays when
    // every office would still have this many workbooks left.
    constexpr int WorkbooksPerOffice = 4;
    const int wanted = std::clamp(workbooks / WorkbooksPerOffice, 1, int(m_cores.size()));
    for (int i = 0; i < wanted; ++i)
        if (!m_cores[size_t(i)]->bridgeAlive())
            m_cores[size_t(i)]->startInBackground();
}

void OfficeBackend::setCallTimeoutMs(int ms)
{
    for (const auto& core : m_cores)
        core->setCallTimeoutMs(ms);
}

long OfficeBackend::officePid() const
{
    return m_cores.front()->pid();
}
