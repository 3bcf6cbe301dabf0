#include "office/OfficeMessages.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace OfficeMessages {

QString clean(const QString& raw)
{
    QString text = raw;
    // " at /build/.../sfx2/source/doc/sfxbasemodel.cxx:3211" and similar.
    // Also at the very start of a message, where nothing precedes it.
    static const QRegularExpression location(QStringLiteral(R"((?:^|\s+)at\s+\S*\.(?:cxx|hxx|cpp|h|c):\d+)"));
    text.remove(location);
    static const QRegularExpression url(QStringLiteral(R"(<?(?:file|vnd\.sun\.star\.\w+|private):[^\s>]*>?)"));
    text.remove(url);
    static const QRegularExpression spaces(QStringLiteral(R"(\s{2,})"));
    text.replace(spaces, QStringLiteral(" "));
    return text.trimmed();
}

namespace {

bool seen(const QStringList& types, const char* name)
{
    for (const QString& t : types)
        if (t.endsWith(QLatin1String(name)))
            return true;
    return false;
}

// "(Error Area:Io Class:Access Code:7)" names the kind of I/O failure.
QString ioReason(const QString& message)
{
    static const QRegularExpression cls(QStringLiteral(R"(Class:(\w+))"));
    const QString kind = cls.match(message).captured(1);
    if (kind == QLatin1String("Access"))
        return QStringLiteral("permission denied");
    if (kind == QLatin1String("Space"))
        return QStringLiteral("the disk is full");
    if (kind == QLatin1String("NotExists"))
        return QStringLiteral("the folder does not exist");
    if (kind == QLatin1String("Locking"))
        return QStringLiteral("the file is locked by another program");
    if (kind == QLatin1String("Write") || kind == QLatin1String("Read"))
        return QStringLiteral("a write error occurred");
    const QString cleaned = clean(message);
    return cleaned.isEmpty() ? QStringLiteral("LibreOffice gave no reason") : cleaned;
}

} // namespace

QString openFailure(const QString& path, const QString& officeMessage, const QStringList& requestTypes)
{
    const QString head = QStringLiteral("LibreOffice could not open \"%1\": ").arg(path);
    if (seen(requestTypes, "PasswordRequest") || seen(requestTypes, "PasswordRequest2"))
        return head + QStringLiteral("the workbook is protected by a password.");
    if (!QFileInfo::exists(path))
        return head + QStringLiteral("the file does not exist.");
    if (!QFileInfo(path).isReadable())
        return head + QStringLiteral("permission denied.");
    if (seen(requestTypes, "BrokenPackageRequest"))
        return head + QStringLiteral("the file is damaged.");
    if (seen(requestTypes, "NoSuchFilterRequest") || officeMessage.contains(QLatin1String("type detection")))
        return head + QStringLiteral("it is not a workbook that LibreOffice can read.");
    const QString cleaned = clean(officeMessage);
    return head + (cleaned.isEmpty() ? QStringLiteral("the file could not be read.") : cleaned);
}

QString saveFailure(const QString& target, const QString& officeMessage)
{
    return QStringLiteral("LibreOffice could not save \"%1\": %2.").arg(target, ioReason(officeMessage));
}

} // namespace OfficeMessages
