#pragma once

#include <QString>

#include <com/sun/star/uno/XComponentContext.hpp>

// The UNO runtime on our side of the bridge, started once for the process
// from the office's own type registries. Thread-safe; throws AppError when
// the runtime cannot be started.
namespace UnoRuntime {
com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> localContext(const QString& programDir);
}
