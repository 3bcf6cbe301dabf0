#include "office/OfficeSession.h"

#include "convert/XlsxPackage.h"
#include "core/AppError.h"
#include "office/OfficeBackend.h"
#include "office/OfficeCore.h"

OfficeSession::OfficeSession(std::shared_ptr<OfficeCore> core) : m_core(std::move(core)) {}

OfficeSession::~OfficeSession()
{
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

QList<ContentLoss> OfficeSession::saveActiveWorkbookAs(const QString& fileName, qint16 fileFormat)
{
    if (fileFormat != BinaryWorkbookFormat)
        throw AppError(QStringLiteral("File format %1 is not supported.").arg(fileFormat));
    if (!m_doc.is())
        throw AppError(QStringLiteral("No workbook is open."));
    checkSameOffice();
    // Text the office could not pass back is found in the source itself.
    const TextMends mends = FindLoneSurrogates(XlsxPackage(m_source));
    PackageValues values = m_values.valid() ? m_values.get() : PackageValues();
    return m_core->call(m_core->callTimeoutMs(), QStringLiteral("saving \"%1\"").arg(fileName),
                        [doc = m_doc, fileName, mends, source = m_source, values = std::move(values)](OfficeWorker& w) {
                            return w.store(doc, fileName, mends, source, values);
                        });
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
    // What the package holds is read meanwhile: the load keeps this thread
    // waiting on the office. (A load that fails waits for the read, which
    // ends by itself.)
    m_values = std::async(std::launch::async, [path] { return ReadPackageValues(path); });
    m_doc = m_core->call(m_core->callTimeoutMs(), QStringLiteral("opening \"%1\"").arg(path),
                         [path, editable](OfficeWorker& w) { return w.load(path, editable); });
    m_source = path;
    m_generation = m_core->generation();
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
