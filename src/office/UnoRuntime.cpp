/*
 * Starts the local UNO component context once per process and hands the same reference to every
 * later caller. Before bootstrapping, it points the bootstrap variables at the office's program
 * folder.
 */
#include "office/UnoRuntime.h"

#include "core/AppError.h"
#include "office/OfficeMessages.h"
#include "fidelity/UnoConversions.h"

#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <mutex>

using namespace com::sun::star;
using rtl::OUString;

namespace UnoRuntime {

uno::Reference<uno::XComponentContext> localContext(const QString& programDir)
{
    static std::mutex mutex;
    static uno::Reference<uno::XComponentContext> context;
    std::lock_guard lock(mutex);
    // Once a context exists, it is returned whatever programDir is given, so only the first
    // successful call's folder counts.
    if (context.is())
        return context;
    const QString program = QUrl::fromLocalFile(programDir).toString(QUrl::FullyEncoded);
    rtl::Bootstrap::set(OUString("URE_INTERNAL_LIB_DIR"), toOU(program));
    // UNO_TYPES takes two registry URLs separated by a space.
    rtl::Bootstrap::set(OUString("UNO_TYPES"),
                        toOU(program + QStringLiteral("/types.rdb ") + program + QStringLiteral("/types/offapi.rdb")));
    rtl::Bootstrap::set(OUString("UNO_SERVICES"), toOU(program + QStringLiteral("/services.rdb")));
    // When bootstrapping throws, context stays empty, so a later call tries again.
    try {
        context = cppu::defaultBootstrap_InitialComponentContext();
    } catch (const uno::Exception& e) {
        throw AppError(QStringLiteral("The UNO runtime of LibreOffice could not be started: %1")
                           .arg(OfficeMessages::clean(toQ(e.Message))));
    }
    return context;
}

} // namespace UnoRuntime
