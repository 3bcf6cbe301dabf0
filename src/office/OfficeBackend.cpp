#include "office/OfficeBackend.h"

#include "core/AppError.h"
#include "office/OfficeMessages.h"
#include "office/OfficeProcess.h"
#include "office/TaskThread.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionDisapprove.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <rtl/bootstrap.hxx>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using rtl::OUString;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

OUString toOU(const QString& s)
{
    return OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), static_cast<sal_Int32>(s.size()));
}

QString toQ(const OUString& s)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s.getStr()), s.getLength());
}

OUString fileUrl(const QString& path)
{
    return toOU(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
}

beans::PropertyValue prop(const char* name, const uno::Any& value)
{
    beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// Answers every question of the office without showing anything, and keeps
// what was asked. While loading it aborts everything, so a password or a
// repair prompt fails the load instead of waiting for a user. While storing
// it lets warnings pass (the caller hears of them) and aborts the rest.
class QuietInteractionHandler : public cppu::WeakImplHelper1<task::XInteractionHandler> {
public:
    explicit QuietInteractionHandler(bool approveWarnings) : m_approve(approveWarnings) {}

    void SAL_CALL handle(const Reference<task::XInteractionRequest>& request) override
    {
        const uno::Any what = request->getRequest();
        QString message;
        uno::Exception e;
        if (what >>= e)
            message = OfficeMessages::clean(toQ(e.Message));
        {
            std::lock_guard lock(m_mutex);
            m_types << toQ(what.getValueTypeName());
            m_messages << message;
        }
        const auto continuations = request->getContinuations();
        Reference<task::XInteractionContinuation> abort, approve, disapprove;
        for (const auto& c : continuations) {
            if (Reference<task::XInteractionAbort>(c, UNO_QUERY).is())
                abort = c;
            else if (Reference<task::XInteractionApprove>(c, UNO_QUERY).is())
                approve = c;
            else if (Reference<task::XInteractionDisapprove>(c, UNO_QUERY).is())
                disapprove = c;
        }
        if (m_approve && approve.is())
            approve->select();
        else if (abort.is())
            abort->select();
        else if (disapprove.is())
            disapprove->select();
    }

    QStringList types() const
    {
        std::lock_guard lock(m_mutex);
        return m_types;
    }
    QStringList messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

private:
    const bool m_approve;
    mutable std::mutex m_mutex;
    QStringList m_types;
    QStringList m_messages;
};

// Hears the bridge go down when the office dies.
class BridgeListener : public cppu::WeakImplHelper1<lang::XEventListener> {
public:
    explicit BridgeListener(std::shared_ptr<std::atomic<bool>> alive) : m_alive(std::move(alive)) {}
    void SAL_CALL disposing(const lang::EventObject&) override { m_alive->store(false); }

private:
    std::shared_ptr<std::atomic<bool>> m_alive;
};

} // namespace

// Everything that touches UNO runs on `m_thread`; callers wait with a time
// limit and kill the office when it is exceeded, which makes the pending
// call fail at once.
class OfficeCore {
public:
    explicit OfficeCore(const OfficeOptions& options) : m_options(options) {}

    ~OfficeCore()
    {
        auto done = m_thread.post([this] { releaseUno(); });
        if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
            m_process.kill();
        m_process.kill();
        // m_thread joins when it is destroyed, before the members it used.
    }

    template <class F>
    auto call(int timeoutMs, const QString& what, F&& f) -> decltype(f())
    {
        auto future = m_thread.post(std::forward<F>(f));
        if (future.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::timeout) {
            killOffice();
            if (future.wait_for(std::chrono::seconds(30)) == std::future_status::timeout)
                throw AppError(QStringLiteral("LibreOffice stopped answering while %1 and could not be ended.")
                                   .arg(what));
            try {
                future.get();
            } catch (...) {
            }
            throw AppError(QStringLiteral("LibreOffice did not finish %1 within %2 seconds and was stopped.")
                               .arg(what)
                               .arg(timeoutMs / 1000.0));
        }
        return future.get();
    }

    const OfficeOptions& options() const { return m_options; }
    int callTimeoutMs() const { return m_callTimeoutMs.load(); }
    void setCallTimeoutMs(int ms) { m_callTimeoutMs.store(ms); }

    void killOffice()
    {
        m_alive->store(false);
        m_process.kill();
    }

    // Before the program ends at once: the office and its profile go.
    void shutdown()
    {
        killOffice();
        std::lock_guard lock(m_profileMutex);
        if (!m_profilePath.isEmpty())
            QDir(m_profilePath).removeRecursively();
    }

    long pid() const { return m_process.pid(); }

    // ---- below: on the UNO thread only ----

    // Makes sure a connected office is there, starting or recycling one.
    void ensureOffice()
    {
        if (m_alive->load() && m_openDocuments == 0 && m_loadsSinceStart >= m_options.recycleAfter)
            stopOffice();
        if (m_alive->load() && !m_process.exited(nullptr) && answers())
            return;
        stopOffice();
        startOffice();
    }

    Reference<lang::XComponent> load(const QString& path, bool editable)
    {
        ensureOffice();
        auto* handler = new QuietInteractionHandler(false);
        Reference<task::XInteractionHandler> handlerRef(handler);
        std::vector<beans::PropertyValue> args{
            prop("Hidden", uno::Any(true)),
            prop("ReadOnly", uno::Any(true)),
            prop("MacroExecutionMode", uno::Any(document::MacroExecMode::NEVER_EXECUTE)),
            prop("UpdateDocMode", uno::Any(document::UpdateDocMode::NO_UPDATE)),
            prop("InteractionHandler", uno::Any(handlerRef)),
        };
        if (editable)
            args.push_back(prop("AsTemplate", uno::Any(false)));
        ++m_loadsSinceStart;
        Reference<lang::XComponent> doc;
        QString officeMessage;
        try {
            doc = m_loader->loadComponentFromURL(fileUrl(path), OUString("_blank"), 0,
                                                 uno::Sequence<beans::PropertyValue>(args.data(),
                                                                                    static_cast<sal_Int32>(args.size())));
        } catch (const lang::DisposedException&) {
            throw officeGone(QStringLiteral("opening \"%1\"").arg(path));
        } catch (const uno::RuntimeException& e) {
            if (!bridgeAlive())
                throw officeGone(QStringLiteral("opening \"%1\"").arg(path));
            officeMessage = toQ(e.Message);
        } catch (const uno::Exception& e) {
            officeMessage = toQ(e.Message);
        }
        if (!doc.is())
            throw AppError(OfficeMessages::openFailure(path, officeMessage, handler->types()));
        if (!Reference<sheet::XSpreadsheetDocument>(doc, UNO_QUERY).is()) {
            close(doc);
            throw AppError(QStringLiteral("LibreOffice could not open \"%1\": it is not a workbook.").arg(path));
        }
        ++m_openDocuments;
        return doc;
    }

    QStringList store(const Reference<lang::XComponent>& doc, const QString& target)
    {
        QStringList warnings = limitWarnings(doc);
        auto* handler = new QuietInteractionHandler(true);
        Reference<task::XInteractionHandler> handlerRef(handler);
        const std::vector<beans::PropertyValue> args{
            prop("FilterName", uno::Any(OUString("MS Excel 97"))),
            prop("Overwrite", uno::Any(true)),
            prop("InteractionHandler", uno::Any(handlerRef)),
        };
        try {
            Reference<frame::XStorable> storable(doc, UNO_QUERY_THROW);
            storable->storeToURL(fileUrl(target), uno::Sequence<beans::PropertyValue>(
                                                      args.data(), static_cast<sal_Int32>(args.size())));
        } catch (const lang::DisposedException&) {
            throw officeGone(QStringLiteral("saving \"%1\"").arg(target));
        } catch (const uno::RuntimeException& e) {
            if (!bridgeAlive())
                throw officeGone(QStringLiteral("saving \"%1\"").arg(target));
            throw AppError(OfficeMessages::saveFailure(target, toQ(e.Message)));
        } catch (const uno::Exception& e) {
            throw AppError(OfficeMessages::saveFailure(target, toQ(e.Message)));
        }
        for (const QString& m : handler->messages())
            if (!m.isEmpty())
                warnings << m;
        return warnings;
    }

    void close(const Reference<lang::XComponent>& doc)
    {
        if (!doc.is())
            return;
        try {
            Reference<util::XCloseable> closeable(doc, UNO_QUERY);
            if (closeable.is())
                closeable->close(true);
            else
                doc->dispose();
        } catch (const uno::Exception&) {
            try {
                doc->dispose();
            } catch (const uno::Exception&) {
            }
        }
    }

    void documentReleased()
    {
        if (m_openDocuments > 0)
            --m_openDocuments;
    }

    bool bridgeAlive() const { return m_alive->load(); }

    // One round trip to the office. A process that was just killed cannot
    // answer, so this also catches a death the bridge has not reported yet.
    bool answers()
    {
        try {
            return m_remote.is() && m_remote->getServiceManager().is();
        } catch (const uno::Exception&) {
            m_alive->store(false);
            return false;
        }
    }
    int generation() const { return m_generation; }

private:
    AppError officeGone(const QString& what)
    {
        killOffice();
        return AppError(QStringLiteral("LibreOffice ended unexpectedly while %1.").arg(what));
    }

    // Sheets that hold more than the binary format can: rows past 65,536,
    // columns past 256, text cells longer than 32,767 characters. The
    // export cuts them without a word.
    QStringList limitWarnings(const Reference<lang::XComponent>& doc)
    {
        QStringList warnings;
        Reference<sheet::XSpreadsheetDocument> spreadsheet(doc, UNO_QUERY);
        if (!spreadsheet.is())
            return warnings;
        Reference<container::XIndexAccess> sheets(spreadsheet->getSheets(), UNO_QUERY);
        if (!sheets.is())
            return warnings;
        for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
            Reference<sheet::XSpreadsheet> sheet(sheets->getByIndex(i), UNO_QUERY);
            if (!sheet.is())
                continue;
            Reference<sheet::XSheetCellCursor> cursor = sheet->createCursor();
            Reference<sheet::XUsedAreaCursor> used(cursor, UNO_QUERY);
            Reference<sheet::XCellRangeAddressable> address(cursor, UNO_QUERY);
            if (!used.is() || !address.is())
                continue;
            used->gotoEndOfUsedArea(false);
            const table::CellRangeAddress end = address->getRangeAddress();
            const QString name = toQ(Reference<container::XNamed>(sheet, UNO_QUERY_THROW)->getName());
            if (end.EndRow >= 65536)
                warnings << QStringLiteral("Sheet \"%1\" has %2 rows; the .xls format holds 65,536, so the rows "
                                           "below row 65,536 were cut.")
                                .arg(name)
                                .arg(end.EndRow + 1);
            if (end.EndColumn >= 256)
                warnings << QStringLiteral("Sheet \"%1\" has %2 columns; the .xls format holds 256, so the "
                                           "columns right of column IV were cut.")
                                .arg(name)
                                .arg(end.EndColumn + 1);
            warnings += longTextWarnings(sheet, name);
        }
        return warnings;
    }

    static QString cellName(sal_Int32 column, sal_Int32 row)
    {
        QString letters;
        for (sal_Int32 c = column + 1; c > 0; c = (c - 1) / 26)
            letters.prepend(QChar(u'A' + (c - 1) % 26));
        return letters + QString::number(row + 1);
    }

    // Only the text constants are fetched, range by range, so a sheet of
    // numbers costs nothing here.
    QStringList longTextWarnings(const Reference<sheet::XSpreadsheet>& sheet, const QString& name)
    {
        constexpr sal_Int32 TextLimit = 32767;
        QStringList warnings;
        Reference<sheet::XCellRangesQuery> query(sheet, UNO_QUERY);
        if (!query.is())
            return warnings;
        Reference<sheet::XSheetCellRanges> texts = query->queryContentCells(sheet::CellFlags::STRING);
        if (!texts.is())
            return warnings;
        for (const table::CellRangeAddress& range : texts->getRangeAddresses()) {
            Reference<sheet::XCellRangeData> data(
                sheet->getCellRangeByPosition(range.StartColumn, range.StartRow, range.EndColumn, range.EndRow),
                UNO_QUERY);
            if (!data.is())
                continue;
            const uno::Sequence<uno::Sequence<uno::Any>> rows = data->getDataArray();
            for (sal_Int32 r = 0; r < rows.getLength(); ++r)
                for (sal_Int32 c = 0; c < rows[r].getLength(); ++c) {
                    OUString text;
                    if ((rows[r][c] >>= text) && text.getLength() > TextLimit)
                        warnings << QStringLiteral("Sheet \"%1\", cell %2 holds %3 characters of text; the .xls "
                                                   "format holds 32,767 in a cell, so the rest was cut.")
                                        .arg(name, cellName(range.StartColumn + c, range.StartRow + r))
                                        .arg(text.getLength());
                }
        }
        return warnings;
    }

    void bootstrapLocal()
    {
        if (m_local.is())
            return;
        const QString program = QUrl::fromLocalFile(m_options.programDir).toString(QUrl::FullyEncoded);
        rtl::Bootstrap::set(OUString("URE_INTERNAL_LIB_DIR"), toOU(program));
        rtl::Bootstrap::set(OUString("UNO_TYPES"),
                            toOU(program + QStringLiteral("/types.rdb ") + program
                                 + QStringLiteral("/types/offapi.rdb")));
        rtl::Bootstrap::set(OUString("UNO_SERVICES"), toOU(program + QStringLiteral("/services.rdb")));
        try {
            m_local = cppu::defaultBootstrap_InitialComponentContext();
        } catch (const uno::Exception& e) {
            throw AppError(QStringLiteral("The UNO runtime of LibreOffice could not be started: %1")
                               .arg(OfficeMessages::clean(toQ(e.Message))));
        }
    }

    void startOffice()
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
            QStringLiteral("-env:UserInstallation=")
                + QUrl::fromLocalFile(m_profile->path()).toString(QUrl::FullyEncoded),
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
                throw AppError(QStringLiteral("LibreOffice did not start within %1 seconds.")
                                   .arg(m_options.startTimeoutMs / 1000));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Profiles left behind by a copy of the program that was killed: each
    // folder's name carries the process id that made it.
    static void removeStaleProfiles()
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

    void connectBridge(const Reference<connection::XConnection>& conn)
    {
        Reference<bridge::XBridgeFactory2> factory = bridge::BridgeFactory::create(m_local);
        m_bridge = factory->createBridge(OUString(), OUString("urp"), conn, nullptr);
        m_alive = std::make_shared<std::atomic<bool>>(true);
        Reference<lang::XComponent>(m_bridge, UNO_QUERY_THROW)
            ->addEventListener(Reference<lang::XEventListener>(new BridgeListener(m_alive)));
        m_remote.set(m_bridge->getInstance(OUString("StarOffice.ComponentContext")), UNO_QUERY_THROW);
        m_loader.set(frame::Desktop::create(m_remote), UNO_QUERY_THROW);
    }

    void stopOffice()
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

    void releaseUno()
    {
        stopOffice();
        m_local.clear();
    }

    OfficeOptions m_options;
    std::atomic<int> m_callTimeoutMs{m_options.callTimeoutMs};
    OfficeProcess m_process;
    std::unique_ptr<QTemporaryDir> m_profile;
    std::mutex m_profileMutex;
    QString m_profilePath; // for shutdown from another thread
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(false);
    Reference<uno::XComponentContext> m_local;
    Reference<bridge::XBridge> m_bridge;
    Reference<uno::XComponentContext> m_remote;
    Reference<frame::XComponentLoader> m_loader;
    int m_generation = 0;
    int m_loadsSinceStart = 0;
    int m_openDocuments = 0;
    TaskThread m_thread; // last: joined first, while the members above still exist
};

namespace {

// One instance: a document session on the shared office.
class OfficeSession : public SpreadsheetApp {
public:
    explicit OfficeSession(std::shared_ptr<OfficeCore> core) : m_core(std::move(core)) {}

    ~OfficeSession() override
    {
        if (!m_doc.is())
            return;
        try {
            closeDocument();
        } catch (...) {
        }
    }

    QString name() override { return OfficeBackend::productName(); }

    void openWorkbook(const QString& path) override { open(path, false); }
    void openWorkbookEditable(const QString& fileName) override { open(fileName, true); }

    void setDisplayAlerts(bool) override {} // no dialog is ever shown, alerts or not

    QStringList saveActiveWorkbookAs(const QString& fileName, qint16 fileFormat) override
    {
        if (fileFormat != BinaryWorkbookFormat)
            throw AppError(QStringLiteral("File format %1 is not supported.").arg(fileFormat));
        if (!m_doc.is())
            throw AppError(QStringLiteral("No workbook is open."));
        checkSameOffice();
        return m_core->call(m_core->callTimeoutMs(), QStringLiteral("saving \"%1\"").arg(fileName),
                            [&] { return m_core->store(m_doc, fileName); });
    }

    void quit() override
    {
        if (m_doc.is())
            closeDocument();
    }

private:
    void open(const QString& path, bool editable)
    {
        if (m_doc.is())
            closeDocument();
        m_doc = m_core->call(m_core->callTimeoutMs(), QStringLiteral("opening \"%1\"").arg(path),
                             [&] { return m_core->load(path, editable); });
        m_generation = m_core->generation();
    }

    void checkSameOffice()
    {
        if (m_generation != m_core->generation() || !m_core->bridgeAlive()) {
            m_core->call(m_core->callTimeoutMs(), QStringLiteral("releasing a workbook"),
                         [doc = std::move(m_doc)]() mutable { doc.clear(); });
            throw AppError(QStringLiteral("LibreOffice ended unexpectedly; the workbook is no longer open."));
        }
    }

    void closeDocument()
    {
        auto doc = std::move(m_doc);
        const bool same = m_generation == m_core->generation() && m_core->bridgeAlive();
        m_core->call(m_core->callTimeoutMs(), QStringLiteral("closing a workbook"), [&] {
            if (same) {
                m_core->close(doc);
                m_core->documentReleased();
            }
            doc.clear();
        });
    }

    std::shared_ptr<OfficeCore> m_core;
    Reference<lang::XComponent> m_doc; // created and released on the UNO thread
    int m_generation = 0;
};

// What attaching finds: the user's own office, which we never drive.
class RunningOffice : public SpreadsheetApp {
public:
    QString name() override { return OfficeBackend::productName(); }
    void openWorkbook(const QString&) override { refuse(); }
    void openWorkbookEditable(const QString&) override { refuse(); }
    void setDisplayAlerts(bool) override { refuse(); }
    QStringList saveActiveWorkbookAs(const QString&, qint16) override { refuse(); }
    void quit() override { refuse(); }

private:
    [[noreturn]] static void refuse()
    {
        throw AppError(QStringLiteral("The user's own LibreOffice is never driven by this program."));
    }
};

// Another soffice.bin of this user that is not ours.
bool userOfficeRunning(long ours)
{
    DIR* proc = opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    const uid_t me = getuid();
    while (dirent* entry = readdir(proc)) {
        const long pid = strtol(entry->d_name, nullptr, 10);
        if (pid <= 0 || pid == ours)
            continue;
        const QString base = QStringLiteral("/proc/%1").arg(pid);
        QFileInfo info(base);
        if (info.ownerId() != me)
            continue;
        QFile comm(base + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        if (comm.readAll().trimmed() != "soffice.bin")
            continue;
        QFile cmd(base + QStringLiteral("/cmdline"));
        if (cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains("pelorin-office-"))
            continue; // an office of another copy of this program, not the user's
        found = true;
        break;
    }
    closedir(proc);
    return found;
}

} // namespace

OfficeBackend::OfficeBackend(const OfficeOptions& options) : m_core(std::make_shared<OfficeCore>(options)) {}

OfficeBackend::~OfficeBackend() = default;

QString OfficeBackend::productName()
{
    return QStringLiteral("LibreOffice");
}

std::unique_ptr<SpreadsheetApp> OfficeBackend::createInstance()
{
    const int limit = m_core->options().startTimeoutMs * 2 + 5000;
    m_core->call(limit, QStringLiteral("starting"), [core = m_core.get()] { core->ensureOffice(); });
    return std::make_unique<OfficeSession>(m_core);
}

std::unique_ptr<SpreadsheetApp> OfficeBackend::attachToRunning()
{
    if (!userOfficeRunning(m_core->pid()))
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
