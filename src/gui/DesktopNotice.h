#pragma once

#include <QString>

// A notice on the desktop through the freedesktop notification service on
// the session bus, sent without waiting for an answer; nothing where there
// is no session bus or no such service.
class DesktopNotice {
public:
    // `appName` as the desktop shows the sender; `desktopEntry` the menu
    // entry's name (without ".desktop"), whose icon the notice takes.
    DesktopNotice(QString appName, QString desktopEntry);
    void send(const QString& title, const QString& body) const;

private:
    QString m_appName, m_desktopEntry;
};
