#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// A written .xls file's workbook stream changed and its container written
// anew, replacing the file only when complete; a change that leaves the
// stream as it was writes nothing. `change` gives the new stream, or
// nothing with its reason set. False with `error` set when the file could
// not be read or written, or the change failed; the file is as it was.
bool RewriteWorkbookStream(const QString& path,
                           const std::function<std::optional<QByteArray>(const QByteArray& stream, QString* error)>& change,
                           QString* error);

// The same for a patch of the stream: an object whose `applyTo(stream)`
// gives the new stream, or nothing with its `error()` set.
template <typename Patch>
bool RewriteWorkbookStreamWith(const QString& path, Patch& patch, QString* error)
{
    return RewriteWorkbookStream(
        path,
        [&patch](const QByteArray& stream, QString* why) {
            std::optional<QByteArray> out = patch.applyTo(stream);
            if (!out && why)
                *why = patch.error();
            return out;
        },
        error);
}
