#include "office/OfficeCore.h"

#include "office/ExportLimits.h"
#include "office/OfficeMessages.h"
#include "office/QuietInteractionHandler.h"
#include "office/UnoText.h"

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

OfficeCore::OfficeCore(const OfficeOptions& options)
    : m_supervisor(options), m_callTimeoutMs(options.callTimeoutMs)
{
}

OfficeCore::~OfficeCore()
{
    auto done = m_thread.post([this] { m_supervisor.release(); });
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        m_supervisor.kill();
    m_supervisor.kill();
    // m_thread joins when it is destroyed, before the members it used.
}

AppError OfficeCore::officeGone(const QString& what)
{
    m_supervisor.kill();
    return AppError(QStringLiteral("LibreOffice ended unexpectedly while %1.").arg(what));
}

Reference<lang::XComponent> OfficeCore::load(const QString& path, bool editable)
{
    m_supervisor.ensureOffice();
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
    m_supervisor.loadStarted();
    Reference<lang::XComponent> doc;
    QString officeMessage;
    try {
        doc = m_supervisor.loader()->loadComponentFromURL(fileUrl(path), OUString("_blank"), 0, props(args));
    } catch (const lang::DisposedException&) {
        throw officeGone(QStringLiteral("opening \"%1\"").arg(path));
    } catch (const uno::RuntimeException& e) {
        if (!m_supervisor.bridgeAlive())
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
    m_supervisor.documentOpened();
    return doc;
}

QStringList OfficeCore::store(const Reference<lang::XComponent>& doc, const QString& target)
{
    QStringList warnings = ExportLimitWarnings(doc);
    auto* handler = new QuietInteractionHandler(true);
    Reference<task::XInteractionHandler> handlerRef(handler);
    const std::vector<beans::PropertyValue> args{
        prop("FilterName", uno::Any(OUString("MS Excel 97"))),
        prop("Overwrite", uno::Any(true)),
        prop("InteractionHandler", uno::Any(handlerRef)),
    };
    try {
        Reference<frame::XStorable> storable(doc, UNO_QUERY_THROW);
        storable->storeToURL(fileUrl(target), props(args));
    } catch (const lang::DisposedException&) {
        throw officeGone(QStringLiteral("saving \"%1\"").arg(target));
    } catch (const uno::RuntimeException& e) {
        if (!m_supervisor.bridgeAlive())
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

void OfficeCore::close(const Reference<lang::XComponent>& doc)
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
