/*
 * Builds the failure texts users see from what the office reports, reading only the given strings
 * and the path itself. clean strips source locations and URLs from a raw message. unopenableReason
 * inspects the path with stat and access. openFailure checks in this order: password requests,
 * path problems, damaged package, and finally a generic reason, logging the office's own text.
 * saveFailure turns the I/O class named in the message into a short reason.
 */
#include "office/OfficeMessages.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace OfficeMessages {

QString clean(const QString& raw)
{
    QString text = raw;
    // " at /build/.../sfx2/source/doc/sfxbasemodel.cxx:3211" and similar.
    // Also at the very start of a message, where nothing precedes it.
    static const QRegularExpression location(QStringLiteral(R"((?:^|\s+)at\s+\S*\.(?:cxx|hxx|cpp|h|c):\d+)"));
    // The whitespace before "at" goes with the location, so "failed at x.cxx:12" becomes "failed"
    // and leaves no trailing gap.
    text.remove(location);
    static const QRegularExpression url(QStringLiteral(R"(<?(?:file|vnd\.sun\.star\.\w+|private):[^\s>]*>?)"));
    text.remove(url);
    // Removals can leave runs of spaces in the middle of the text; each run becomes one space, and
    // trimming clears the ends.
    static const QRegularExpression spaces(QStringLiteral(R"(\s{2,})"));
    text.replace(spaces, QStringLiteral(" "));
    return text.trimmed();
}

namespace {

// Matches by suffix, so a fully qualified type name counts. "PasswordRequest2" does not end with
// "PasswordRequest", so callers check both names.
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
    // Empty when the message names no class; that case falls through to the cleaned message below.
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

QString unopenableReason(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // PATH_MAX counts the terminating null, so the longest path accepted is PATH_MAX - 1 bytes,
    // which is the figure the message gives.
    if (native.size() >= PATH_MAX)
        return QStringLiteral("the path is too long (%1 bytes; at most %2).").arg(native.size()).arg(PATH_MAX - 1);
    // Components are checked one by one; the empty part left by a leading or doubled slash has
    // size 0 and passes.
    for (const QByteArray& part : native.split('/'))
        if (part.size() > NAME_MAX)
            return QStringLiteral("a name in the path is too long (%1 bytes; at most %2).").arg(part.size()).arg(NAME_MAX);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        // A name in bytes that are no text here reaches us with U+FFFD in
        // their place, and that name is not on disk.
        if (errno == ENOENT && path.contains(QChar::ReplacementCharacter))
            return QStringLiteral("its name is not valid text in this locale, so it cannot be named to open it.");
        if (errno == ENAMETOOLONG)
            return QStringLiteral("the path is too long.");
        if (errno == EACCES)
            return QStringLiteral("permission denied.");
        // Every other stat failure, such as ENOTDIR or ENOENT on a readable name, is reported as a
        // missing file.
        return QStringLiteral("the file does not exist.");
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("it is a folder, not a file.");
    if (::access(native.constData(), R_OK) != 0)
        return QStringLiteral("permission denied.");
    // The office opens an empty file as a new, empty workbook.
    if (S_ISREG(st.st_mode) && st.st_size == 0)
        return QStringLiteral("the file is empty (0 bytes), not a workbook.");
    return QString();
}

QString openFailure(const QString& path, const QString& officeMessage, const QStringList& requestTypes,
                    bool passwordGiven)
{
    const QString head = QStringLiteral("LibreOffice could not open \"%1\": ").arg(path);
    // Checked before the path: a protected file is fine on disk, so the password is the reason to
    // report.
    if (seen(requestTypes, "PasswordRequest") || seen(requestTypes, "PasswordRequest2"))
        return head + (passwordGiven ? QStringLiteral("the workbook is protected by a password, and the password given "
                                                      "does not open it.")
                                     : QStringLiteral("the workbook is protected by a password (give it with "
                                                      "--password-file to convert it)."));
    if (const QString reason = unopenableReason(path); !reason.isEmpty())
        return head + reason;
    // Reached only when the path itself shows nothing wrong.
    if (seen(requestTypes, "BrokenPackageRequest"))
        return head + QStringLiteral("the file is damaged.");
    // Whatever else the office says while loading is a code of its own
    // ("SfxBaseModel::handleLoadError: 0x0x11b"), which tells a user nothing.
    if (!officeMessage.isEmpty())
        qWarning("LibreOffice could not open %s: %s", qPrintable(path), qPrintable(clean(officeMessage)));
    // The office's message has only been logged, never shown, so every remaining case gets this
    // one sentence.
    return head + QStringLiteral("it is not a workbook that LibreOffice can read.");
}

QString saveFailure(const QString& target, const QString& officeMessage)
{
    return QStringLiteral("LibreOffice could not save \"%1\": %2.").arg(target, ioReason(officeMessage));
}

} // namespace OfficeMessages
