/*
 * Reads and writes per-user text settings through QSettings in INI form, opening the store afresh
 * for each call so nothing is cached. Keys are matched without regard to case by scanning the
 * section's keys, and the conversion helpers turn stored text into Booleans and integers, throwing
 * AppError on text that is neither.
 */
#include "core/SettingsStore.h"

#include "core/AppError.h"

#include <QSettings>
#include <cmath>

namespace {

// One file per application name, one group per section.
QSettings openStore(const QString& app)
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, app, QString());
}

// The key as it is spelled in the store, found without regard to case.
QString storedKey(QSettings& settings, const QString& key)
{
    // A linear scan; when several stored keys differ only by case, the first one QSettings lists
    // wins.
    const QStringList keys = settings.childKeys();
    for (const QString& k : keys)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return k;
    return QString();
}

} // namespace

QString SettingText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::Bool)
        return BoolSettingText(value.toBool());
    return value.toString();
}

QString SettingsStore::GetSetting(const QString& app, const QString& section, const QString& key,
                                  const QVariant& defaultValue)
{
    QSettings settings = openStore(app);
    settings.beginGroup(section);
    const QString found = storedKey(settings, key);
    if (found.isEmpty())
        return SettingText(defaultValue);
    return settings.value(found).toString();
}

void SettingsStore::SaveSetting(const QString& app, const QString& section, const QString& key,
                                const QString& value)
{
    QSettings settings = openStore(app);
    settings.beginGroup(section);
    const QString found = storedKey(settings, key);
    // An existing key keeps its stored spelling, so saving "lastfolder" over "LastFolder" replaces
    // the value instead of adding a second key.
    settings.setValue(found.isEmpty() ? key : found, value);
    settings.endGroup();
    settings.sync();
    // The status is read only after sync, because a failure to write shows only once the file is
    // written.
    if (settings.status() != QSettings::NoError)
        throw AppError(QStringLiteral("The setting \"%1\" could not be saved to %2.")
                           .arg(key, settings.fileName()));
}

QString SettingsStore::Get(const QString& key, const QVariant& defaultValue)
{
    return GetSetting(AppName, Section, key, defaultValue);
}

void SettingsStore::Save(const QString& key, const QString& value)
{
    SaveSetting(AppName, Section, key, value);
}

bool SettingToBool(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = t.toDouble(&ok);
    // Any finite number counts: "0" and "0.0" are false, "-1" and "2.5" are true; infinite and NaN
    // values fall through to the error.
    if (ok && std::isfinite(number))
        return number != 0.0;
    throw AppError(QStringLiteral("Type mismatch: \"%1\" is not a Boolean value.").arg(text));
}

int SettingToInt(const QString& text)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < -2147483648.0 || number > 2147483647.0)
        throw AppError(QStringLiteral("Type mismatch: \"%1\" is not a number.").arg(text));
    // lround rounds halves away from zero, so "2.5" gives 3 and "-2.5" gives -3; the range test
    // above keeps the rounded value inside int.
    return static_cast<int>(std::lround(number));
}
