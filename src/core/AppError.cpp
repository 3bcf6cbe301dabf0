/*
 * Rethrows the exception currently being handled and names it by its type; it may be called only
 * inside a catch handler.
 */
#include "core/AppError.h"

#include <exception>

QString DescribeCurrentException()
{
    try {
        throw;
    } catch (const AppError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
