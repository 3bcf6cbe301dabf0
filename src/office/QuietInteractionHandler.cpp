/*
 * Records each interaction request's type name and, when it carries a UNO exception, the cleaned
 * message, then answers by selecting one continuation itself. handle appends to both lists under
 * the mutex, and types() and messages() return copies taken under that same lock.
 */
#include "office/QuietInteractionHandler.h"

#include "office/OfficeMessages.h"
#include "fidelity/UnoConversions.h"

#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionDisapprove.hpp>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;

void SAL_CALL QuietInteractionHandler::handle(const Reference<task::XInteractionRequest>& request)
{
    const uno::Any what = request->getRequest();
    const QString type = toQ(what.getValueTypeName());
    QString message;
    uno::Exception e;
    // The extraction succeeds only for exceptions derived from uno::Exception; for other requests
    // the message stays empty, so both lists still get one entry per request and stay aligned by
    // index.
    if (what >>= e)
        message = OfficeMessages::clean(toQ(e.Message));
    {
        std::lock_guard lock(m_mutex);
        m_types << type;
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
    // Approval needs PassWarnings mode, an approve continuation and a type name without "Lock".
    // Otherwise abort is preferred over disapprove, and when neither is offered nothing is
    // selected.
    if (m_approve && approve.is() && !type.contains(QLatin1String("Lock")))
        approve->select();
    else if (abort.is())
        abort->select();
    else if (disapprove.is())
        disapprove->select();
}

QStringList QuietInteractionHandler::types() const
{
    std::lock_guard lock(m_mutex);
    return m_types;
}

QStringList QuietInteractionHandler::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}
