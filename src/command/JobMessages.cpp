/*
 * Serializes the messages of a handed-over job with QDataStream and frames them for the socket.
 * Each frame is a four-byte big-endian length that counts the kind byte and the data, then the
 * kind byte, then the data. Encoders and decoders come in pairs, and each decoder answers nullopt
 * when the stream runs short or fails. takeFrame consumes a frame only once all of it has arrived,
 * so a reader calls it in a loop after each readyRead.
 */
#include "command/JobMessages.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace JobMessages {

namespace {

// Written first in every job message; decodeJob rejects any data that does not start with it.
constexpr quint32 Magic = 0x50444a31; // "PDJ1"
// More than any list of workbooks a command line or list file can carry.
constexpr quint32 FrameLimit = 64 * 1024 * 1024;

} // namespace

// The length counts the kind byte too, so a message with no data has length 1; a Finished frame
// with its four status bytes has length 5 and takes 9 bytes in all.
QByteArray frame(char kind, const QByteArray& data)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(data.size() + 1), bytes.data());
    bytes += kind;
    bytes += data;
    return bytes;
}

QByteArray encodeJob(const JobRequest& job)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // decodeJob reads these fields back in exactly this order, so a new field can only be appended
    // at the end; value(0) sends an empty string when the request has no extension.
    const ConvertRequest& r = job.request;
    // The first extension where the first version sent its one; the
    // fields added since then at the end.
    out << Magic << r.inputs << r.toFolder << r.extensions.value(0) << qint32(r.offices) << r.reportFile
        << qint32(r.reportFormat == ReportFormat::JsonLines ? 1 : 0) << r.newerOnly << r.quiet << job.terminal
        << qint32(job.columns) << r.lossesOk << r.extensions << r.dryRun << r.keepTree;
    return data;
}

std::optional<JobRequest> decodeJob(const QByteArray& data)
{
    QDataStream in(data);
    JobRequest job;
    ConvertRequest& r = job.request;
    quint32 magic = 0;
    qint32 offices = 0;
    qint32 format = 0;
    qint32 columns = 0;
    QString extension;
    in >> magic >> r.inputs >> r.toFolder >> extension >> offices >> r.reportFile >> format >> r.newerOnly
        >> r.quiet >> job.terminal >> columns;
    // Data that is short or foreign fails here, before any of the later optional fields is read.
    if (in.status() != QDataStream::Ok || magic != Magic)
        return std::nullopt;
    // Added since the first version: a command of that version sends none.
    r.extensions = QStringList{extension};
    // Each later group is read only while bytes remain, so a job from an older command keeps the
    // values r starts with and the single extension.
    if (!in.atEnd())
        in >> r.lossesOk;
    if (!in.atEnd())
        in >> r.extensions;
    if (!in.atEnd())
        in >> r.dryRun >> r.keepTree;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    r.offices = offices;
    // Any value other than 1, unknown ones included, falls back to Tsv.
    r.reportFormat = format == 1 ? ReportFormat::JsonLines : ReportFormat::Tsv;
    job.columns = columns;
    return job;
}

QByteArray encodeWorkbooks(const QStringList& sources)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << sources;
    return data;
}

std::optional<QStringList> decodeWorkbooks(const QByteArray& data)
{
    QDataStream in(data);
    QStringList sources;
    in >> sources;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return sources;
}

QByteArray encodePlacement(const Placement& placement)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << placement.entry << placement.device << placement.inode;
    return data;
}

std::optional<Placement> decodePlacement(const QByteArray& data)
{
    QDataStream in(data);
    Placement placement;
    in >> placement.entry >> placement.device >> placement.inode;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return placement;
}

QByteArray encodeEntry(const ReportEntry& entry)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << entry;
    return data;
}

std::optional<ReportEntry> decodeEntry(const QByteArray& data)
{
    QDataStream in(data);
    ReportEntry entry;
    in >> entry;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return entry;
}

QByteArray encodeInt(int value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<qint32>(value, bytes.data());
    return bytes;
}

int decodeInt(const QByteArray& data)
{
    // Data that is not exactly four bytes long, such as a Stop or Columns frame with no data,
    // reads as 0.
    return data.size() == 4 ? qFromBigEndian<qint32>(data.constData()) : 0;
}

bool takeFrame(QIODevice& device, char& kind, QByteArray& data, bool& broken)
{
    broken = false;
    char head[4];
    // The peek leaves a partial header in the device, so a later call can read it once the rest
    // has arrived.
    if (device.peek(head, 4) != 4)
        return false;
    const quint32 size = qFromBigEndian<quint32>(head);
    // A size of 0 cannot hold the kind byte.
    if (size == 0 || size > FrameLimit) {
        broken = true;
        return false;
    }
    // Nothing is consumed until the whole frame is there: a frame of size 9 needs 13 bytes
    // available.
    if (device.bytesAvailable() < qint64(size) + 4)
        return false;
    device.skip(4);
    const QByteArray body = device.read(size);
    // The size is at least 1, so the body holds the kind byte.
    kind = body.at(0);
    data = body.mid(1);
    return true;
}

} // namespace JobMessages
