#include "xls/SheetPasswordPatch.h"

#include "xls/CompoundFile.h"

#include <QFile>
#include <QRandomGenerator>

namespace {

constexpr quint16 Bof = 0x0809, Eof = 0x000A, Protect = 0x0012, Password = 0x0013;

quint16 u16At(const QByteArray& d, qsizetype at)
{
    return quint16(quint8(d.at(at)) | (quint8(d.at(at + 1)) << 8));
}

} // namespace

int LockWithUnknownPassword(const QString& path, const QList<int>& sheets, QString* error)
{
    auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        return -1;
    };
    if (sheets.isEmpty())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return failed(file.errorString());
    CompoundFile container;
    if (!container.open(file.readAll()))
        return failed(container.error());
    std::optional<QByteArray> stream = container.stream(QStringLiteral("Workbook"));
    const std::optional<CompoundFile::Places> inFile = container.places(QStringLiteral("Workbook"));
    if (!stream || !inFile)
        return failed(container.error().isEmpty() ? QStringLiteral("no workbook stream") : container.error());

    // Where each chosen sheet's empty password hash lies in the stream.
    QList<qsizetype> places;
    int depth = 0, sheet = -2; // the first substream is the workbook's globals
    bool isProtected = false;
    qsizetype emptyHash = -1;
    const QByteArray& s = *stream;
    for (qsizetype at = 0; at + 4 <= s.size();) {
        const quint16 type = u16At(s, at), length = u16At(s, at + 2);
        if (at + 4 + length > s.size())
            break;
        if (type == Bof) {
            if (depth++ == 0) {
                ++sheet;
                isProtected = false;
                emptyHash = -1;
            }
        } else if (type == Eof && depth > 0) {
            if (--depth == 0 && sheets.contains(sheet) && isProtected && emptyHash >= 0)
                places << emptyHash;
        } else if (depth == 1 && sheet >= 0 && type == Protect && length == 2) {
            isProtected = u16At(s, at + 4) != 0;
        } else if (depth == 1 && sheet >= 0 && type == Password && length == 2 && u16At(s, at + 4) == 0) {
            emptyHash = at + 4;
        }
        at += 4 + length;
    }
    for (qsizetype place : std::as_const(places)) {
        const quint16 hash = quint16(QRandomGenerator::system()->bounded(1, 0x10000));
        for (int i = 0; i < 2; ++i) {
            const char byte = char(i == 0 ? hash & 0xFF : hash >> 8);
            if (!file.seek(inFile->offset(place + i)) || file.write(&byte, 1) != 1)
                return failed(file.errorString());
        }
    }
    if (!file.flush())
        return failed(file.errorString());
    return int(places.size());
}
