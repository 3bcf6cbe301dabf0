#include "office/OfficeWorker.h"

#include "core/AppError.h"
#include "office/ExportLimits.h"
#include "office/OfficeMessages.h"
#include "office/QuietInteractionHandler.h"
#include "office/TargetLock.h"
#include "office/UnoText.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

void OfficeWorker::officeGone(const QString& what)
{
    supervisor.kill();
    throw AppError(QStringLiteral("LibreOffice ended unexpectedly while %1.").arg(what));
}

Reference<lang::XComponent> OfficeWorker::load(const QString& path, bool editable)
{
    // The office opens an empty file as a new, empty workbook.
    const QFileInfo info(path);
    if (info.isFile() && info.size() == 0)
        throw AppError(
            QStringLiteral("LibreOffice could not open \"%1\": the file is empty (0 bytes), not a workbook.").arg(path));
    supervisor.ensureOffice();
    auto* handler = new QuietInteractionHandler(QuietInteractionHandler::AbortAll);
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
    supervisor.loadStarted();
    Reference<lang::XComponent> doc;
    QString officeMessage;
    try {
        doc = supervisor.loader()->loadComponentFromURL(fileUrl(path), OUString("_blank"), 0, props(args));
    } catch (const lang::DisposedException&) {
        officeGone(QStringLiteral("opening \"%1\"").arg(path));
    } catch (const uno::RuntimeException& e) {
        if (!supervisor.bridgeAlive())
            officeGone(QStringLiteral("opening \"%1\"").arg(path));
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
    supervisor.documentOpened();
    return doc;
}

QStringList OfficeWorker::store(const Reference<lang::XComponent>& doc, const QString& target)
{
    TargetLock::clearOrRefuse(target);
    const long officePid = supervisor.pid();
    {
        std::lock_guard lock(m_storeMutex);
        m_storeTarget = target;
        m_storePid = officePid;
    }
    struct StoreEnd {
        OfficeWorker& w;
        ~StoreEnd()
        {
            std::lock_guard lock(w.m_storeMutex);
            w.m_storeTarget.clear();
        }
    } storeEnd{*this};
    auto* handler = new QuietInteractionHandler(QuietInteractionHandler::PassWarnings);
    Reference<task::XInteractionHandler> handlerRef(handler);
    const std::vector<beans::PropertyValue> args{
        prop("FilterName", uno::Any(OUString("MS Excel 97"))),
        prop("Overwrite", uno::Any(true)),
        prop("InteractionHandler", uno::Any(handlerRef)),
    };
    QStringList warnings;
    try {
        if (supervisor.options().checkExportLimits)
            warnings = ExportLimitWarnings(doc);
        Reference<frame::XStorable> storable(doc, UNO_QUERY_THROW);
        storable->storeToURL(fileUrl(target), props(args));
    } catch (const lang::DisposedException&) {
        removePartialFiles(target, officePid);
        officeGone(QStringLiteral("saving \"%1\"").arg(target));
    } catch (const uno::RuntimeException& e) {
        removePartialFiles(target, officePid);
        if (!supervisor.bridgeAlive())
            officeGone(QStringLiteral("saving \"%1\"").arg(target));
        throw AppError(describeSaveFailure(target, toQ(e.Message)));
    } catch (const uno::Exception& e) {
        removePartialFiles(target, officePid);
        throw AppError(describeSaveFailure(target, toQ(e.Message)));
    }
    // What the office asked during the store was answered; a question is
    // no finding of content that did not fit, so it is only logged.
    for (const QString& m : handler->messages())
        if (!m.isEmpty())
            qWarning("LibreOffice asked while saving %s: %s", qPrintable(target), qPrintable(m));
    return warnings;
}

// The office reports a folder it may not write to as a plain write error;
// the folder itself tells the real reason.
QString OfficeWorker::describeSaveFailure(const QString& target, const QString& officeMessage)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    if (::access(folder.constData(), W_OK) != 0 && errno == EACCES)
        return QStringLiteral("LibreOffice could not save \"%1\": permission denied.").arg(target);
    return OfficeMessages::saveFailure(target, officeMessage);
}

// A store cut short leaves the office's half-written copy beside the
// target ("lu" + the office's process id + a random part + ".tmp").
void OfficeWorker::removePartialFiles(const QString& target, long officePid)
{
    if (officePid <= 0)
        return;
    const QFileInfo info(target);
    QDir folder(info.absolutePath());
    const QStringList partial =
        folder.entryList({QStringLiteral("lu%1*.tmp").arg(officePid)}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : partial)
        folder.remove(name);
}

void OfficeWorker::removePartialStore()
{
    std::lock_guard lock(m_storeMutex);
    if (!m_storeTarget.isEmpty())
        removePartialFiles(m_storeTarget, m_storePid);
}

void OfficeWorker::close(const Reference<lang::XComponent>& doc)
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
