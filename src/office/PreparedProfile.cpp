/*
 * Keeps seed profiles, one per office installation and build, under a base folder, and records the
 * office version in a profile's settings. A seed is named seed- plus 16 hex digits of a SHA-256
 * over the program folder and its build id. keepAsSeed() fills a pid-tagged seed-copy folder and
 * renames it into place. removeStaleCopies() clears such copies left by ended processes. Build and
 * version strings are read from the installation once per folder, behind a mutex.
 */
#include "office/PreparedProfile.h"

#include "core/ProcessEnded.h"
#include "core/RuntimeFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace PreparedProfile {

namespace {

const QString SeedPrefix = QStringLiteral("seed-");
const QString CopyPrefix = QStringLiteral("seed-copy-");
const QString SettingsFile = QStringLiteral("/user/registrymodifications.xcu");
const QByteArray VersionProperty = "ooSetupLastVersion";

// The text between `<value>` and `</value>` that follows `key` in `text`.
QString valueAfter(const QByteArray& text, const QByteArray& key)
{
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return QString();
    const qsizetype open = text.indexOf("<value>", at);
    const qsizetype close = text.indexOf("</value>", open);
    // The value must open within 200 bytes of the key, so a later property's value is not taken.
    // For example, with the key at 1000, `<value>` at 1040 and `</value>` at 1050, the 3 bytes
    // from 1047 are taken, trimmed.
    if (open < 0 || close < 0 || open - at > 200)
        return QString();
    return QString::fromUtf8(text.mid(open + 7, close - open - 7)).trimmed();
}

QString readBuild(const QString& programDir)
{
    QFile versions(programDir + QStringLiteral("/versionrc"));
    if (versions.open(QIODevice::ReadOnly))
        for (const QByteArray& line : versions.readAll().split('\n'))
            if (line.startsWith("buildid="))
                return QString::fromUtf8(line.mid(8)).trimmed();
    return QString();
}

// The version is in the office's main settings, 2 MB: read only when a
// profile needs it.
QString readVersion(const QString& programDir)
{
    QFile registry(programDir + QStringLiteral("/../share/registry/main.xcd"));
    if (!registry.open(QIODevice::ReadOnly))
        return QString();
    return valueAfter(registry.readAll(), "<prop oor:name=\"ooSetupVersion\">");
}

// Read once per folder and kind.
QString known(const QString& programDir, bool version)
{
    static std::mutex mutex;
    static QHash<QString, QString> found;
    // The prefix keeps a folder's version and build apart in one cache; an empty result is cached
    // too and not read again.
    const QString key = (version ? QStringLiteral("v:") : QStringLiteral("b:")) + programDir;
    std::lock_guard lock(mutex);
    const auto it = found.constFind(key);
    if (it != found.cend())
        return *it;
    const QString value = version ? readVersion(programDir) : readBuild(programDir);
    found.insert(key, value);
    return value;
}

// The name of the seed of the office in `programDir`: its folder and build,
// so that another installation or an upgrade starts a seed of its own.
QString seedName(const QString& programDir)
{
    const QString build = known(programDir, false);
    if (build.isEmpty())
        return QString();
    // The path is cleaned first, so a trailing slash or dot segments do not change the seed name.
    const QByteArray key = QFile::encodeName(QDir::cleanPath(programDir)) + '\n' + build.toUtf8();
    return SeedPrefix + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
}

} // namespace

void noteVersion(const QString& profile, const QString& programDir)
{
    const QString path = profile + SettingsFile;
    QByteArray text;
    {
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly))
            text = existing.readAll();
    }
    // A copy of a seed has it already; the version is looked up only for
    // a profile that has not.
    if (text.contains(VersionProperty))
        return;
    const QString version = known(programDir, true);
    if (version.isEmpty())
        return;
    const QByteArray item = "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"" + VersionProperty
        + "\" oor:op=\"fuse\"><value>" + version.toHtmlEscaped().toUtf8() + "</value></prop></item>\n";
    // The item goes before the last closing tag; with no such tag, as for a missing file, a new
    // document holding only this item replaces the text.
    const qsizetype end = text.lastIndexOf("</oor:items>");
    if (end < 0)
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
            + item + "</oor:items>\n";
    else
        text.insert(end, item);
    // A fresh profile may lack its user folder; QSaveFile renames on commit, so a failed write
    // leaves the old settings in place.
    QDir().mkpath(profile + QStringLiteral("/user"));
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.commit();
    }
}

void copyProfile(const QString& from, const QString& to)
{
    const QString user = from + QStringLiteral("/user");
    // A user folder that is not this user's own is not copied, and `to` stays as it was.
    if (!RuntimeFolder::isOwnFolder(user))
        return;
    QDirIterator it(user, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // The relative path keeps its leading /user, so the same tree is rebuilt under `to`;
        // QFile::copy does not overwrite files already there.
        const QString relative = path.mid(from.size());
        if (info.isSymLink() || info.fileName() == QLatin1String(".lock")
            || relative.startsWith(QLatin1String("/user/temp")))
            continue;
        if (info.isDir())
            QDir().mkpath(to + relative);
        else if (info.isFile())
            QFile::copy(path, to + relative);
    }
}

QString seed(const QString& base, const QString& programDir)
{
    const QString name = seedName(programDir);
    if (name.isEmpty())
        return QString();
    const QString folder = base + QLatin1Char('/') + name;
    return RuntimeFolder::isOwnFolder(folder) && RuntimeFolder::isOwnFolder(folder + QStringLiteral("/user"))
        ? folder
        : QString();
}

void keepAsSeed(const QString& base, const QString& profile, const QString& programDir)
{
    const QString name = seedName(programDir);
    // An existing seed for this build is kept, and nothing is copied.
    if (name.isEmpty() || QFileInfo::exists(base + QLatin1Char('/') + name))
        return;
    // The pid in the name lets removeStaleCopies tell a live process's copy from a leftover.
    QTemporaryDir copy(base + QLatin1Char('/') + CopyPrefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    if (!copy.isValid())
        return;
    copyProfile(profile, copy.path());
    // Seeds of other builds are of no more use.
    for (const QString& other : QDir(base).entryList({SeedPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden))
        if (!other.startsWith(CopyPrefix) && other != name && RuntimeFolder::isOwnFolder(base + QLatin1Char('/') + other))
            QDir(base + QLatin1Char('/') + other).removeRecursively();
    // Another process may have kept one meanwhile: then the rename fails
    // and this copy goes with `copy`.
    if (std::rename(QFile::encodeName(copy.path()).constData(),
                    QFile::encodeName(base + QLatin1Char('/') + name).constData())
        == 0)
        copy.setAutoRemove(false);
}

void removeStaleCopies(const QString& base)
{
    for (const QString& name : QDir(base).entryList({CopyPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden)) {
        bool ok = false;
        // For seed-copy-1234-abc9Zq, the text before the next dash gives 1234; a name without a
        // number there is left alone.
        const long pid = name.mid(CopyPrefix.size()).section(QLatin1Char('-'), 0, 0).toLong(&ok);
        const QString folder = base + QLatin1Char('/') + name;
        // Copies of this process and of live ones are kept, since they may still be filling or
        // renaming.
        if (ok && pid != ::getpid() && ProcessEnded(pid) && RuntimeFolder::isOwnFolder(folder))
            QDir(folder).removeRecursively();
    }
}

} // namespace PreparedProfile
