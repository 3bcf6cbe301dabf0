#include "office/OfficeSupervisor.h"

#include "core/AppError.h"
#include "office/OfficeMessages.h"
#include "office/UnoText.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <rtl/bootstrap.hxx>

#include <chrono>
#include <thread>
#include <unistd.h>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

// Hears the bridge go down when the office dies.
class BridgeListener : public cppu::WeakImplHelper1<lang::XEventListener> {
public:
    explicit BridgeListener(std::shared_ptr<std::atomic<bool>> alive) : m_alive(std::move(alive)) {}
    void SAL_CALL disposing(const lang::EventObject&) override { m_alive->store(false); }

private:
    std::shared_ptr<std::atomic<bool>> m_alive;
};

} // namespace

OfficeSupervisor::OfficeSupervisor(const OfficeOptions& options) : m_options(options) {}

OfficeSupervisor::~OfficeSupervisor() = default;

void OfficeSupervisor::kill()
{
    m_alive->store(false);
    m_process.kill();
}

void OfficeSupervisor::shutdown()
{
    kill();
    std::lock_guard lock(m_profileMutex);
    if (!m_profilePath.isEmpty())
        QDir(m_profilePath).removeRecursively();
}

void OfficeSupervisor::ensureOffice()
{
    if (m_alive->load() && m_openDocuments == 0 && m_loadsSinceStart >= m_options.recycleAfter)
        stopOffice();
    if (m_alive->load() && !m_process.exited(nullptr) && answers())
        return;
    stopOffice();
    startOffice();
}

bool OfficeSupervisor::answers()
{
    try {
        return m_remote.is() && m_remote->getServiceManager().is();
    } catch (const uno::Exception&) {
        m_alive->store(false);
        return false;
    }
}

void OfficeSupervisor::bootstrapLocal()
{
    if (m_local.is())
        return;
    const QString program = QUrl::fromLocalFile(m_options.programDir).toString(QUrl::FullyEncoded);
    rtl::Bootstrap::set(OUString("URE_INTERNAL_LIB_DIR"), toOU(program));
    rtl::Bootstrap::set(OUString("UNO_TYPES"),
                        toOU(program + QStringLiteral("/types.rdb ") + program + QStringLiteral("/types/offapi.rdb")));
    rtl::Bootstrap::set(OUString("UNO_SERVICES"), toOU(program + QStringLiteral("/services.rdb")));
    try {
        m_local = cppu::defaultBootstrap_InitialComponentContext();
    } catch (const uno::Exception& e) {
        throw AppError(QStringLiteral("The UNO runtime of LibreOffice could not be started: %1")
                           .arg(OfficeMessages::clean(toQ(e.Message))));
    }
}

void OfficeSupervisor::startOffice()
{
    bootstrapLocal();
    if (!m_profile) {
        removeStaleProfiles();
        m_profile = std::make_unique<QTemporaryDir>(
            QDir::tempPath() + QStringLiteral("/pelorin-office-%1-XXXXXX").arg(getpid()));
        if (!m_profile->isValid())
            throw AppError(QStringLiteral("LibreOffice could not be started: no temporary profile folder (%1).")
                               .arg(m_profile->errorString()));
        std::lock_guard lock(m_profileMutex);
        m_profilePath = m_profile->path();
    }
    const QString pipe = QStringLiteral("pelorin_%1_%2_%3")
                             .arg(getpid())
                             .arg(reinterpret_cast<quintptr>(this), 0, 16)
                             .arg(++m_generation);
    const QString binary = m_options.programDir + QStringLiteral("/soffice.bin");
    if (!QFileInfo(binary).isExecutable())
        throw AppError(QStringLiteral("LibreOffice is not installed: %1 was not found.").arg(binary));
    const QStringList args{
        QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--nocrashreport"),
        QStringLiteral("--nodefault"), QStringLiteral("--nologo"), QStringLiteral("--nofirststartwizard"),
        QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(m_profile->path()).toString(QUrl::FullyEncoded),
        QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe),
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.startTimeoutMs);
    m_process.start(binary, args);
    Reference<connection::XConnector> connector = connection::Connector::create(m_local);
    int restarts = 0;
    for (;;) {
        try {
            Reference<connection::XConnection> conn = connector->connect(toOU(QStringLiteral("pipe,name=") + pipe));
            connectBridge(conn);
            m_loadsSinceStart = 0;
            m_openDocuments = 0;
            return;
        } catch (const connection::NoConnectException&) {
        } catch (const uno::Exception& e) {
            m_process.kill();
            throw AppError(QStringLiteral("LibreOffice started but could not be reached: %1")
                               .arg(OfficeMessages::clean(toQ(e.Message))));
        }
        int code = 0;
        if (m_process.exited(&code)) {
            // A fresh profile makes the first start ask for a restart.
            if (code == 81 && restarts++ < 3) {
                m_process.start(binary, args);
                continue;
            }
            throw AppError(QStringLiteral("LibreOffice ended while starting (exit code %1).").arg(code));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            m_process.kill();
            throw AppError(
                QStringLiteral("LibreOffice did not start within %1 seconds.").arg(m_options.startTimeoutMs / 1000));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Profiles left behind by a copy of the program that was killed: each
// folder's name carries the process id that made it.
void OfficeSupervisor::removeStaleProfiles()
{
    const QDir temp(QDir::tempPath());
    const QStringList names = temp.entryList({QStringLiteral("pelorin-office-*-*")}, QDir::Dirs | QDir::Hidden);
    for (const QString& name : names) {
        bool ok = false;
        const long pid = name.section(QLatin1Char('-'), 2, 2).toLong(&ok);
        const QFileInfo info(temp.filePath(name));
        if (ok && pid > 0 && info.ownerId() == getuid() && !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
            QDir(info.filePath()).removeRecursively();
    }
}

void OfficeSupervisor::connectBridge(const Reference<connection::XConnection>& conn)
{
    Reference<bridge::XBridgeFactory2> factory = bridge::BridgeFactory::create(m_local);
    m_bridge = factory->createBridge(OUString(), OUString("urp"), conn, nullptr);
    m_alive = std::make_shared<std::atomic<bool>>(true);
    Reference<lang::XComponent>(m_bridge, UNO_QUERY_THROW)
        ->addEventListener(Reference<lang::XEventListener>(new BridgeListener(m_alive)));
    m_remote.set(m_bridge->getInstance(OUString("StarOffice.ComponentContext")), UNO_QUERY_THROW);
    m_loader.set(frame::Desktop::create(m_remote), UNO_QUERY_THROW);
}

void OfficeSupervisor::stopOffice()
{
    m_alive->store(false);
    m_process.kill();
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

void OfficeSupervisor::release()
{
    stopOffice();
    m_local.clear();
}
