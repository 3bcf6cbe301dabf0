#pragma once

#include <QString>
#include <QVariant>

// The per-user key/value store of text values, addressed by application
// name, section and key. Keys compare without regard to case. Nothing is
// kept in memory: every read asks the store and every write lands at once.
class SettingsStore {
public:
    static inline const QString AppName = QStringLiteral("Varnholt");
    static inline const QString Section = QStringLiteral("Pelorin Workbook Downgrade Tool");

    // The stored text, or the default in its text form when the
    // application, section or key is missing. Never creates anything.
    static QString GetSetting(const QString& app, const QString& section, const QString& key,
                              const QVariant& defaultValue = QVariant());
    // Stores the text, creating what is needed; throws AppError when the
    // store cannot be written.
    static void SaveSetting(const QString& app, const QString& section, const QString& key,
                            const QString& value);

    // The same, addressed to this program's own section.
    static QString Get(const QString& key, const QVariant& defaultValue = QVariant());
    static void Save(const QString& key, const QString& value);
};

// The text form a default takes in the store: 1 as "1", false as "False".
QString SettingText(const QVariant& value);

// "True"/"False" in any case, or numeric text (zero is false); anything
// else throws AppError.
bool SettingToBool(const QString& text);
// Numeric text; anything else throws AppError.
int SettingToInt(const QString& text);

// The text form of a Boolean as the store keeps it.
inline QString BoolSettingText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}
