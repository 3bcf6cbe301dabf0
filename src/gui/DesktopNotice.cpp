/*
 * Sends one desktop notification per call, as a Notify method call on the session bus built from
 * the stored sender name and desktop entry plus the given title and body.
 */
#include "gui/DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

DesktopNotice::DesktopNotice(QString appName, QString desktopEntry)
    : m_appName(std::move(appName)), m_desktopEntry(std::move(desktopEntry))
{
}

void DesktopNotice::send(const QString& title, const QString& body) const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is nowhere to send, so the notice is dropped silently.
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), m_desktopEntry);
    // Sender, no notice to replace, the entry's icon, title, body, no
    // actions, hints, the server's own time to show it.
    call << m_appName << quint32(0) << m_desktopEntry << title << body << QStringList() << hints << qint32(-1);
    // NoBlock sends without waiting for the reply, so a slow or absent server never holds up the
    // caller.
    bus.call(call, QDBus::NoBlock);
}
