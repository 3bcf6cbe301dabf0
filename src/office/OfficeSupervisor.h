#pragma once

#include "office/OfficeBackend.h"
#include "office/OfficeProcess.h"

#include <QString>

#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <atomic>
#include <memory>
#include <mutex>

class QTemporaryDir;

// Keeps one office process of ours connected: the private profile, the
// process, the UNO bridge to it, restarts after a death and recycling after
// its share of workbooks.
//
// Threads: everything below "office thread only" runs on the backend's one
// UNO thread. kill(), shutdown(), pid() and bridgeAlive() may be called from
// any thread: the process is killed through OfficeProcess (thread-safe), the
// profile path is guarded by its mutex and the alive flag is atomic.
class OfficeSupervisor {
public:
    explicit OfficeSupervisor(const OfficeOptions& options);
    ~OfficeSupervisor();

    const OfficeOptions& options() const { return m_options; }

    // ---- any thread ----
    void kill();
    // Before the program ends at once: the office and its profile go.
    void shutdown();
    long pid() const { return m_process.pid(); }
    bool bridgeAlive() const { return m_alive->load(); }

    // ---- office thread only ----
    // Makes sure a connected office is there, starting or recycling one.
    void ensureOffice();
    // One round trip to the office. A process that was just killed cannot
    // answer, so this also catches a death the bridge has not reported yet.
    bool answers();
    // Ends the process and drops the bridge and every reference into it.
    void stopOffice();
    // stopOffice() and the local UNO runtime too.
    void release();

    const com::sun::star::uno::Reference<com::sun::star::frame::XComponentLoader>& loader() const { return m_loader; }
    int generation() const { return m_generation; }
    void loadStarted() { ++m_loadsSinceStart; }
    void documentOpened() { ++m_openDocuments; }
    void documentReleased()
    {
        if (m_openDocuments > 0)
            --m_openDocuments;
    }

private:
    void bootstrapLocal();
    void startOffice();
    void connectBridge(const com::sun::star::uno::Reference<com::sun::star::connection::XConnection>& conn);
    static void removeStaleProfiles();

    OfficeOptions m_options;
    OfficeProcess m_process;
    std::unique_ptr<QTemporaryDir> m_profile;
    std::mutex m_profileMutex;
    QString m_profilePath; // for shutdown from another thread
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(false);
    com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> m_local;
    com::sun::star::uno::Reference<com::sun::star::bridge::XBridge> m_bridge;
    com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> m_remote;
    com::sun::star::uno::Reference<com::sun::star::frame::XComponentLoader> m_loader;
    int m_generation = 0;
    int m_loadsSinceStart = 0;
    int m_openDocuments = 0;
};
