#pragma once

#include <QCryptographicHash>
#include <QString>
#include <QtEndian>

// The 16-bit password hash of a lock whose password the workbook kept only
// as a newer hash (SHA-512 and the like), which the .xls format cannot
// hold: one made from that hash, so that no one knows a password for it
// beforehand and the same workbook is written the same way each time.
// Never 0, which would be no password.
inline quint16 UnknownPasswordHash(const QString& keptHash)
{
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayLiteral("unknown password:") + keptHash.toUtf8(), QCryptographicHash::Sha256);
    const quint16 hash = qFromLittleEndian<quint16>(digest.constData());
    return hash != 0 ? hash : quint16(0x5A5A);
}
