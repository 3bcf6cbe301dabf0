#pragma once

#include "office/OfficeBackend.h"
#include "office/OfficeProcess.h"

#include <QString>
#include <QStringList>

#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <atomic>
#include <memory>
#include <mutex>

// Keeps one office process of ours connected: its private profile, the
// process, the UNO bridge to it, and a restart after a death; it counts
// the workbooks loaded, and OfficeCore recycles the office after its share
// of them. An office is ended gracefully when it can be
// (asked to terminate, with a short deadline) and killed otherwise; either
// way its pipe sockets and, at the end, its profile are removed.
//
// Threads: the members under "office thread only" run on the one thread
// that drives this office. kill(), shutdown(), pid() and bridgeAlive() may
// be called from any thread: the process is signalled only through
// OfficeProcess (thread-safe), the profile path and the socket list are
// guarded by m_mutex, and the bridge state is atomic.
class OfficeSupervisor {
public:
    explicit OfficeSupervisor(const OfficeOptions& options);
    ~OfficeSupervisor();

    const OfficeOptions& options() const { return m_options; }

    // ---- any thread ----
    // Kills the office at once and removes its sockets; the profile stays
    // for the next start.
    void kill();
    // Kills the office and removes its sockets and profile. For good: no
    // office starts here afterwards.
    void shutdown();
    long pid() const { return m_process.pid(); }
    bool bridgeAlive() const { return m_bridgeState->alive.load(); }
    // Workbooks loaded since the office started; its owner recycles it
    // after its share.
    int loadsSinceStart() const { return m_loadsSinceStart.load(); }
    int generation() const { return m_generation.load(); }
    // Whether the office keeps its table of formula names from its start
    // (see FormulaNameTable): every workbook loads faster then.
    bool formulaNamesKept() const { return m_formulaNamesKept.load(); }
    // How the last office of this supervisor ended: it ended when asked,
    // or was killed after it was asked and did not end in time, or was
    // killed without being asked (busy, dead or stuck).
    enum class End { None, Asked, Graceful, KilledAfterAsking, Killed };
    End lastEnd() const { return m_lastEnd.load(); }

    // ---- office thread only ----
    // Makes sure a connected office is there, starting one when needed.
    void ensureOffice();
    // Ends the office: asked to terminate first, killed when it does not
    // end within about two seconds; then drops the bridge.
    void stopOffice();
    // stopOffice(), then the profile goes too.
    void release();
    // The office's own folder for temporary files, inside the profile.
    QString tempFolder() const;

    const com::sun::star::uno::Reference<com::sun::star::frame::XComponentLoader>& loader() const { return m_loader; }
    const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& remote() const { return m_remote; }
    void loadStarted() { ++m_loadsSinceStart; }
    void documentOpened() { ++m_openDocuments; }
    void documentReleased()
    {
        if (m_openDocuments > 0)
            --m_openDocuments;
    }

private:
    struct BridgeState {
        std::atomic<bool> alive{false};
        std::atomic<int> generation{0};
    };

    void startOffice();
    void startProcess(const QString& binary, const QStringList& args, const QStringList& env);
    void connectBridge(const com::sun::star::uno::Reference<com::sun::star::connection::XConnection>& conn);
    void turnOffDocumentLocking();
    void dropBridge();
    void noteLiveSockets();
    void removeSockets();
    [[noreturn]] void refuseClosed();

    OfficeOptions m_options;
    OfficeProcess m_process;
    mutable std::mutex m_mutex;
    QString m_profile;       // guarded by m_mutex
    QStringList m_sockets;   // guarded by m_mutex
    std::shared_ptr<BridgeState> m_bridgeState = std::make_shared<BridgeState>();
    std::atomic<int> m_generation{0};
    std::atomic<bool> m_closed{false};
    std::atomic<End> m_lastEnd{End::None};
    com::sun::star::uno::Reference<com::sun::star::bridge::XBridge> m_bridge;
    com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> m_remote;
    com::sun::star::uno::Reference<com::sun::star::frame::XComponentLoader> m_loader;
    std::atomic<int> m_loadsSinceStart{0};
    int m_openDocuments = 0;
    std::atomic<bool> m_formulaNamesKept{false};
};
