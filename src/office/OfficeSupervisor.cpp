#include "office/OfficeSupervisor.h"

#include "core/AppError.h"
#include "core/Timing.h"
#include "office/FormulaNameTable.h"
#include "office/OfficeMessages.h"
#include "office/OfficeProfiles.h"
#include "office/UnoRuntime.h"
#include "fidelity/UnoConversions.h"

#include <QFileInfo>

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <cppuhelper/implbase1.hxx>

#include <chrono>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

constexpr int GracefulEndMs = 2000;

// Hears the bridge of one generation go down when its office dies.
template <class State>
class BridgeListener : public cppu::WeakImplHelper1<lang::XEventListener> {
public:
    BridgeListener(std::shared_ptr<State> state, int generation) : m_state(std::move(state)), m_generation(generation)
    {
    }
    void SAL_CALL disposing(const lang::EventObject&) override
    {
        if (m_state->generation.load() == m_generation)
            m_state->alive.store(false);
    }

private:
    std::shared_ptr<State> m_state;
    const int m_generation;
};

} // namespace

OfficeSupervisor::OfficeSupervisor(const OfficeOptions& options) : m_options(options) {}

OfficeSupervisor::~OfficeSupervisor()
{
    shutdown();
}

void OfficeSupervisor::kill()
{
    noteLiveSockets();
    m_bridgeState->alive.store(false);
    if (m_process.kill()) {
        End asked = End::Asked;
        if (!m_lastEnd.compare_exchange_strong(asked, End::KilledAfterAsking))
            m_lastEnd.store(End::Killed);
    }
    removeSockets();
}

void OfficeSupervisor::shutdown()
{
    m_closed.store(true);
    kill();
    std::lock_guard lock(m_mutex);
    OfficeProfiles::remove(m_profile);
    m_profile.clear();
}

// The sockets the office has open at this moment join those noted when it
// started: an office killed while it starts has opened pipes already.
void OfficeSupervisor::noteLiveSockets()
{
    const long pid = m_process.pid();
    if (pid <= 0)
        return;
    const QStringList live = OfficeProfiles::socketsOf(pid);
    std::lock_guard lock(m_mutex);
    for (const QString& s : live)
        if (!m_sockets.contains(s))
            m_sockets << s;
}

void OfficeSupervisor::removeSockets()
{
    std::lock_guard lock(m_mutex);
    for (const QString& s : m_sockets)
        OfficeProfiles::removeSocket(s);
    m_sockets.clear();
}

QString OfficeSupervisor::tempFolder() const
{
    std::lock_guard lock(m_mutex);
    return m_profile + QStringLiteral("/tmp");
}

void OfficeSupervisor::ensureOffice()
{
    // A process that died is reaped here at once; a bridge that went down
    // has said so already. Neither needs a round trip to the office.
    if (bridgeAlive() && !m_process.exited(nullptr))
        return;
    stopOffice();
    startOffice();
}

void OfficeSupervisor::refuseClosed()
{
    throw AppError(QStringLiteral("LibreOffice was stopped: the program is ending."));
}

// shutdown() may come at any moment, from another thread, and never waits
// for a start: the profile is made and copied without holding m_mutex, and
// whatever this start made after shutdown() looked is ended here.
void OfficeSupervisor::startOffice()
{
    if (m_closed.load())
        refuseClosed();
    QString profile;
    {
        std::lock_guard lock(m_mutex);
        profile = m_profile;
    }
    if (profile.isEmpty()) {
        StageTimer timer("profile", QString());
        OfficeProfiles::removeStale();
        const QString made = OfficeProfiles::create(m_options.programDir);
        std::lock_guard lock(m_mutex);
        if (m_closed.load()) {
            OfficeProfiles::remove(made);
            refuseClosed();
        }
        m_profile = made;
        profile = made;
    }
    const int generation = ++m_generation;
    const QString pipe = QStringLiteral("pelorin_%1_%2_%3")
                             .arg(getpid())
                             .arg(reinterpret_cast<quintptr>(this), 0, 16)
                             .arg(generation);
    const QString binary = m_options.programDir + QStringLiteral("/soffice.bin");
    if (!QFileInfo(binary).isExecutable())
        throw AppError(QStringLiteral("LibreOffice is not installed: %1 was not found.").arg(binary));
    const QStringList args{
        QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--nocrashreport"),
        QStringLiteral("--nodefault"), QStringLiteral("--nologo"), QStringLiteral("--nofirststartwizard"),
        QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
        QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe),
    };
    // The office's temporary files stay inside its profile.
    const QStringList env{QStringLiteral("TMPDIR=") + profile + QStringLiteral("/tmp")};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.startTimeoutMs);
    startProcess(binary, args, env);
    // Our side of the bridge is made (the first time, this takes a while)
    // while the office starts.
    Reference<connection::XConnector> connector;
    try {
        connector = connection::Connector::create(UnoRuntime::localContext(m_options.programDir));
    } catch (...) {
        kill();
        throw;
    }
    int restarts = 0;
    for (;;) {
        try {
            Reference<connection::XConnection> conn = connector->connect(toOU(QStringLiteral("pipe,name=") + pipe));
            m_bridgeState->generation.store(generation);
            connectBridge(conn);
            turnOffDocumentLocking();
            m_formulaNamesKept = FormulaNameTable::keepInOffice(m_remote);
            m_loadsSinceStart = 0;
            m_openDocuments = 0;
            // The pipe sockets it made in /tmp, to remove when it ends.
            const QStringList sockets = OfficeProfiles::socketsOf(m_process.pid());
            {
                std::lock_guard lock(m_mutex);
                if (m_closed.load()) {
                    for (const QString& s : sockets)
                        OfficeProfiles::removeSocket(s);
                    refuseClosed(); // shutdown() ended the process already
                }
                for (const QString& s : sockets)
                    if (!m_sockets.contains(s))
                        m_sockets << s;
                OfficeProfiles::noteSockets(m_profile, sockets);
            }
            OfficeProfiles::offerAsSeed(profile, m_options.programDir);
            return;
        } catch (const connection::NoConnectException&) {
        } catch (const uno::Exception& e) {
            kill();
            throw AppError(QStringLiteral("LibreOffice started but could not be reached: %1")
                               .arg(OfficeMessages::clean(toQ(e.Message))));
        }
        int code = 0;
        if (m_process.exited(&code)) {
            // A fresh profile makes the first start ask for a restart.
            if (code == 81 && restarts++ < 3) {
                startProcess(binary, args, env);
                continue;
            }
            throw AppError(QStringLiteral("LibreOffice ended while starting (exit code %1).").arg(code));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill();
            throw AppError(
                QStringLiteral("LibreOffice did not start within %1 seconds.").arg(m_options.startTimeoutMs / 1000));
        }
        // A prepared profile's office listens within about 0.1 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The process starts, unless shutdown() came first; when shutdown() comes
// while it forks, one of the two sees the other and the process is ended:
// shutdown() sets the flag before it takes the process id, this stores
// the id before it reads the flag.
void OfficeSupervisor::startProcess(const QString& binary, const QStringList& args, const QStringList& env)
{
    if (m_closed.load())
        refuseClosed();
    m_process.start(binary, args, env, m_options.memoryLimit);
    if (m_closed.load()) {
        m_process.kill();
        refuseClosed();
    }
}

void OfficeSupervisor::connectBridge(const Reference<connection::XConnection>& conn)
{
    Reference<bridge::XBridgeFactory2> factory = bridge::BridgeFactory::create(UnoRuntime::localContext(m_options.programDir));
    m_bridge = factory->createBridge(OUString(), OUString("urp"), conn, nullptr);
    m_bridgeState->alive.store(true);
    Reference<lang::XComponent>(m_bridge, UNO_QUERY_THROW)
        ->addEventListener(Reference<lang::XEventListener>(
            new BridgeListener<BridgeState>(m_bridgeState, m_bridgeState->generation.load())));
    m_remote.set(m_bridge->getInstance(OUString("StarOffice.ComponentContext")), UNO_QUERY_THROW);
    m_loader.set(frame::Desktop::create(m_remote), UNO_QUERY_THROW);
}

// Our office writes no lock files: a lock of its own cannot be left beside
// a user's file when it dies, and a lock left by another office does not
// make a store ask, again and again, whether to go on. The program checks a
// target's lock itself before storing.
void OfficeSupervisor::turnOffDocumentLocking()
{
    try {
        Reference<lang::XMultiServiceFactory> provider = configuration::theDefaultProvider::get(m_remote);
        beans::NamedValue path;
        path.Name = OUString("nodepath");
        path.Value <<= OUString("/org.openoffice.Office.Common/Misc");
        uno::Sequence<uno::Any> args(1);
        args[0] <<= path;
        Reference<beans::XPropertySet> misc(
            provider->createInstanceWithArguments(OUString("com.sun.star.configuration.ConfigurationUpdateAccess"), args),
            UNO_QUERY_THROW);
        misc->setPropertyValue(OUString("UseLocking"), uno::Any(false));
        misc->setPropertyValue(OUString("UseDocumentOOoLockFile"), uno::Any(false));
        misc->setPropertyValue(OUString("UseDocumentSystemFileLocking"), uno::Any(false));
        Reference<util::XChangesBatch>(misc, UNO_QUERY_THROW)->commitChanges();
    } catch (const uno::Exception& e) {
        qWarning("LibreOffice: document locking could not be turned off: %s",
                 qPrintable(OfficeMessages::clean(toQ(e.Message))));
    }
}

void OfficeSupervisor::dropBridge()
{
    m_bridgeState->alive.store(false);
    m_loader.clear();
    m_remote.clear();
    if (m_bridge.is()) {
        try {
            Reference<lang::XComponent>(m_bridge, UNO_QUERY_THROW)->dispose();
        } catch (const uno::Exception&) {
        }
        m_bridge.clear();
    }
    m_openDocuments = 0;
}

void OfficeSupervisor::stopOffice()
{
    if (m_process.running() && bridgeAlive() && m_remote.is()) {
        m_lastEnd.store(End::Asked);
        try {
            Reference<frame::XDesktop>(m_loader, UNO_QUERY_THROW)->terminate();
        } catch (const uno::Exception&) {
            // The bridge goes down while the office ends: expected.
        }
        End asked = End::Asked; // unless killed meanwhile
        if (m_process.waitForExit(GracefulEndMs))
            m_lastEnd.compare_exchange_strong(asked, End::Graceful);
    }
    kill();
    dropBridge();
}

void OfficeSupervisor::release()
{
    stopOffice();
    shutdown();
}
