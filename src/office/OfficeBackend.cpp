#include "office/OfficeBackend.h"

#include "core/AppError.h"
#include "office/OfficeCore.h"
#include "office/OfficeSession.h"
#include "office/UserOffice.h"

// The backend's parts, each in a file of its own:
//   OfficeProcess            starts, signals and reaps the office process
//   OfficeProfiles           private profiles, and what dead copies left behind
//   OfficeSupervisor         one office: process, profile, UNO bridge, graceful end
//   OfficeWorker             an office with its thread: load / store / close
//   OfficeCore               time limits, and a fresh worker when one hangs
//   TargetLock               a lock file beside a target: stale or held
//   UnoRuntime               our side of the bridge
//   ExportLimits             what the binary format cannot hold, found before storing
//   QuietInteractionHandler  answers the office's questions without a user
//   OfficeSession            one instance: a document session on the shared office
//   UserOffice               finds a LibreOffice of the user's own

OfficeBackend::OfficeBackend(const OfficeOptions& options) : m_core(std::make_shared<OfficeCore>(options)) {}

OfficeBackend::~OfficeBackend() = default;

QString OfficeBackend::productName()
{
    return QStringLiteral("LibreOffice");
}

std::unique_ptr<SpreadsheetApp> OfficeBackend::createInstance()
{
    const int limit = m_core->options().startTimeoutMs * 2 + 5000;
    m_core->call(limit, QStringLiteral("starting"), [](OfficeWorker& w) { w.supervisor.ensureOffice(); });
    return std::make_unique<OfficeSession>(m_core);
}

std::unique_ptr<SpreadsheetApp> OfficeBackend::attachToRunning()
{
    if (!UserOfficeRunning(m_core->pid()))
        throw AppError(QStringLiteral("No running LibreOffice was found."));
    return std::make_unique<RunningOffice>();
}

void OfficeBackend::shutdown()
{
    m_core->shutdown();
}

void OfficeBackend::setCallTimeoutMs(int ms)
{
    m_core->setCallTimeoutMs(ms);
}

long OfficeBackend::officePid() const
{
    return m_core->pid();
}
