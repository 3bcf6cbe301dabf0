#pragma once

#include <QByteArray>
#include <QtEndian>

// The little-endian numbers of the .xls format's records and container, at
// a place in a buffer that the caller has checked holds them.
inline quint16 u16At(const QByteArray& d, qsizetype at)
{
    return qFromLittleEndian<quint16>(d.constData() + at);
}

inline quint32 u32At(const QByteArray& d, qsizetype at)
{
    return qFromLittleEndian<quint32>(d.constData() + at);
}

inline void put16(QByteArray& d, qsizetype at, quint16 v)
{
    qToLittleEndian<quint16>(v, d.data() + at);
}

inline void put32(QByteArray& d, qsizetype at, quint32 v)
{
    qToLittleEndian<quint32>(v, d.data() + at);
}
