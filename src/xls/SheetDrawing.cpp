#include "xls/SheetDrawing.h"

#include "xls/BiffIds.h"
#include "xls/LittleEndian.h"
#include "xls/OfficeArtIds.h"

#include <QtEndian>

#include <functional>
#include <optional>

namespace {

using namespace OfficeArt;

struct ArtHeader {
    int version = 0, instance = 0;
    quint16 type = 0;
    qsizetype at = 0, end = 0; // of the whole record, header and body
};

// The records from `start` to `end`, each given to `each`; false, with
// `why` set, when one does not fit where it stands.
bool walk(const QByteArray& data, qsizetype start, qsizetype end, QString& why,
          const std::function<bool(const ArtHeader&)>& each)
{
    while (start < end) {
        if (end - start < HeaderSize) {
            why = QStringLiteral("a drawing record cut short at the end of its container");
            return false;
        }
        const quint16 head = u16At(data, start);
        const quint32 length = u32At(data, start + 4);
        if (qint64(length) > qint64(end - start - HeaderSize)) {
            why = QStringLiteral("a drawing record that reaches past its container");
            return false;
        }
        const ArtHeader h{head & 0xF, head >> 4, u16At(data, start + 2), start, start + HeaderSize + qsizetype(length)};
        if (!each(h))
            return false;
        if (h.version == ContainerVersion && !walk(data, start + HeaderSize, h.end, why, each))
            return false;
        start = h.end;
    }
    return true;
}

bool hasProperty(const QByteArray& data, const ArtHeader& options, quint16 id)
{
    const qsizetype body = options.at + HeaderSize;
    for (int i = 0; i < options.instance && body + 6 * (i + 1) <= options.end; ++i)
        if ((u16At(data, body + 6 * i) & PropertyId) == id)
            return true;
    return false;
}

} // namespace

void SheetDrawing::take(const BiffRecord& record)
{
    if (record.type == Biff::Continue) {
        if (m_last == Biff::Txo && m_textLeft > 0) {
            // A byte telling whether the characters are two bytes wide, then characters.
            const bool wide = record.size > 0 && (record.data[0] & 0x01);
            m_textLeft -= (record.size - 1) / (wide ? 2 : 1);
            return;
        }
        if (m_last == Biff::Txo && m_runsLeft > 0) {
            m_runsLeft -= record.size;
            return;
        }
        if (m_last != Biff::MsoDrawing && m_last != Biff::Obj && m_last != Biff::Txo)
            return;
    } else {
        m_last = record.type;
        if (record.type == Biff::Txo) {
            const bool whole = record.size >= 14;
            m_textLeft = whole ? qFromLittleEndian<quint16>(record.data + 10) : 0; // characters of its text
            m_runsLeft = whole ? qFromLittleEndian<quint16>(record.data + 12) : 0; // bytes of its formatting runs
        }
        if (record.type != Biff::MsoDrawing)
            return;
    }
    m_parts.append({m_data.size(), record.offset + 4});
    m_data.append(reinterpret_cast<const char*>(record.data), record.size);
}

QString SheetDrawing::fault() const
{
    if (m_data.size() < HeaderSize || u16At(m_data, 2) != DgContainer || (u16At(m_data, 0) & 0xF) != ContainerVersion)
        return QStringLiteral("a drawing that does not begin with its container");
    if (qint64(u32At(m_data, 4)) != qint64(m_data.size() - HeaderSize))
        return QStringLiteral("a drawing whose container's length is not that of its records");
    QString why;
    walk(m_data, 0, m_data.size(), why, [](const ArtHeader&) { return true; });
    return why;
}

QList<qsizetype> SheetDrawing::untypedShapesWithGeometry() const
{
    QList<qsizetype> found;
    QString why;
    walk(m_data, 0, m_data.size(), why, [&](const ArtHeader& h) {
        if (h.type != SpContainer)
            return true;
        std::optional<qsizetype> untyped;
        bool geometry = false;
        QString inner;
        walk(m_data, h.at + HeaderSize, h.end, inner, [&](const ArtHeader& child) {
            if (child.type == Fsp && child.instance == NoShapeType)
                untyped = child.at;
            else if (child.type == Fopt && hasProperty(m_data, child, Vertices))
                geometry = true;
            return true;
        });
        if (untyped && geometry)
            found.append(*untyped);
        return true;
    });
    return found;
}

qsizetype SheetDrawing::streamOffset(qsizetype at) const
{
    qsizetype i = m_parts.size() - 1;
    while (i > 0 && m_parts.at(i).start > at)
        --i;
    return m_parts.at(i).streamData + (at - m_parts.at(i).start);
}
