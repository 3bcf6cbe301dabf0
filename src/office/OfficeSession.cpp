#include "office/OfficeSession.h"

#include "fidelity/SpillingArrayLosses.h"
#include "fidelity/WrittenXlsCheck.h"
#include "xlsx/PackageSignature.h"
#include "xlsx/XlsxPackage.h"
#include "core/AppError.h"
#include "office/OfficeBackend.h"
#include "office/OfficeCore.h"

#include <algorithm>

OfficeSession::OfficeSession(std::shared_ptr<OfficeCore> core) : m_core(std::move(core)) {}

OfficeSession::~OfficeSession()
{
    stopReading();
    if (m_doc.is()) {
        try {
            closeDocument();
        } catch (...) {
        }
    }
    m_core->endLease();
}

QString OfficeSession::name()
{
    return OfficeBackend::productName();
}

int OfficeSession::callLimitMs() const
{
    if (m_workbookDeadline.isForever())
        return m_core->callTimeoutMs();
    return int(std::clamp<qint64>(m_workbookDeadline.remainingTime(), 1, m_core->callTimeoutMs()));
}

template <class F>
auto OfficeSession::timedCall(const QString& what, F&& task)
{
    try {
        return m_core->call(callLimitMs(), what, std::forward<F>(task));
    } catch (const AppError&) {
        if (m_workbookDeadline.isForever() || !m_workbookDeadline.hasExpired())
            throw;
        throw AppError(QStringLiteral("The workbook took longer than the %1 seconds it may take (--timeout); "
                                      "LibreOffice was stopped while %2.")
                           .arg(m_core->options().workbookTimeoutMs / 1000)
                           .arg(what));
    }
}

QList<ContentLoss> OfficeSession::saveActiveWorkbookAs(const QString& fileName, qint16 fileFormat)
{
    if (fileFormat != BinaryWorkbookFormat)
        throw AppError(QStringLiteral("File format %1 is not supported.").arg(fileFormat));
    if (!m_doc.is())
        throw AppError(QStringLiteral("No workbook is open."));
    checkSameOffice();
    // What the source itself says (text the office could not pass back, the
    // values to check), read while the office loaded it.
    PackageReading read = m_reading.valid()
        ? m_reading.get()
        : readPackage(std::make_shared<const XlsxPackage>(m_source), std::atomic<bool>(false));
    QList<ContentLoss> losses =
        timedCall(QStringLiteral("saving \"%1\"").arg(fileName),
                  [doc = m_doc, fileName, package = read.package, mends = std::move(read.mends),
                   values = std::move(read.values), source = m_source](OfficeWorker& w) mutable {
                      return w.store(doc, fileName, mends, source, std::move(values), package.get());
                  });
    return losses + read.spilling;
}

OfficeSession::PackageReading OfficeSession::readPackage(std::shared_ptr<const XlsxPackage> package,
                                                        const std::atomic<bool>& stop)
{
    PackageReading read;
    read.package = package;
    read.mends = FindLoneSurrogates(*package);
    read.values = ReadPackageValues(*package, &stop, WrittenXlsCheck::enabled());
    // A file that is no package has no dynamic arrays either.
    if (package->isOpen())
        read.spilling = SpillingArrayLosses(*package);
    return read;
}

void OfficeSession::quit()
{
    if (m_doc.is())
        closeDocument();
}

void OfficeSession::open(const QString& path, bool editable)
{
    if (m_doc.is())
        closeDocument();
    stopReading();
    // The package is opened here, for what the office's type detection
    // would read of it, then read on while the load keeps this thread
    // waiting on the office.
    auto package = std::make_shared<const XlsxPackage>(path);
    // Two parts of one name: which one holds the workbook's content is not
    // certain (readers differ), so nothing of it is written.
    if (const QString twice = package->twiceHeldPart(); !twice.isEmpty())
        throw AppError(QStringLiteral("\"%1\" holds two parts named \"%2\", as a damaged or crafted workbook does; "
                                      "which one it shows cannot be told, so it was not converted.")
                           .arg(path, twice));
    const QString signature = PackageSignature(*package, path);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stopReading = stop;
    m_reading = std::async(std::launch::async, [package, stop] { return readPackage(package, *stop); });
    const int workbookMs = m_core->options().workbookTimeoutMs;
    m_workbookDeadline = workbookMs > 0 ? QDeadlineTimer(workbookMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    try {
        m_doc = timedCall(QStringLiteral("opening \"%1\"").arg(path),
                          [path, editable, signature](OfficeWorker& w) { return w.load(path, editable, signature); });
    } catch (...) {
        stopReading(); // nothing will use it
        throw;
    }
    m_source = path;
    m_generation = m_core->generation();
}

// A read nothing will use ends at its next cell, and is waited for.
void OfficeSession::stopReading()
{
    if (m_stopReading)
        m_stopReading->store(true);
    if (m_reading.valid())
        m_reading.wait();
    m_reading = {};
    m_stopReading.reset();
}

void OfficeSession::checkSameOffice()
{
    if (m_generation != m_core->generation() || !m_core->bridgeAlive()) {
        auto doc = m_doc;
        m_doc.clear(); // UNO references copy when moved
        m_core->call(m_core->callTimeoutMs(), QStringLiteral("releasing a workbook"),
                     [doc = std::move(doc)](OfficeWorker&) mutable { doc.clear(); });
        throw AppError(QStringLiteral("LibreOffice ended unexpectedly; the workbook is no longer open."));
    }
}

void OfficeSession::closeDocument()
{
    auto doc = m_doc;
    m_doc.clear(); // UNO references copy when moved: the destructor must not close it again
    const bool same = m_generation == m_core->generation() && m_core->bridgeAlive();
    m_core->call(m_core->callTimeoutMs(), QStringLiteral("closing a workbook"),
                 [doc = std::move(doc), same](OfficeWorker& w) mutable {
                     if (same) {
                         w.close(doc);
                         w.supervisor.documentReleased();
                     }
                     doc.clear();
                 });
}

QString RunningOffice::name()
{
    return OfficeBackend::productName();
}

void RunningOffice::refuse()
{
    throw AppError(QStringLiteral("The user's own LibreOffice is never driven by this program."));
}
