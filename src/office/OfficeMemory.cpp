#include "office/OfficeMemory.h"

#include "core/AppError.h"
#include "core/RuntimeFolder.h"

#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <unistd.h>

namespace OfficeMemory {

namespace {

constexpr char NoteName[] = "/peak-memory";

QString noteFile()
{
    try {
        return RuntimeFolder::path() + QLatin1String(NoteName);
    } catch (const AppError&) {
        return QString();
    }
}

std::mutex noteMutex;

QString megabytes(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg((bytes + (1 << 19)) >> 20);
}

// Free memory (MemAvailable), in bytes; 0 when unknown.
qint64 availableBytes()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : meminfo.readAll().split('\n'))
        if (line.startsWith("MemAvailable:"))
            return line.mid(13).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// The peak noted in `file`; 0 when there is none.
qint64 notedPeak(const QString& file)
{
    QFile in(file);
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly))
        return 0;
    return std::max<qint64>(0, in.read(32).trimmed().toLongLong());
}

// What an office was seen to need, or DefaultNeed.
qint64 measuredNeed()
{
    const qint64 noted = notedPeak(noteFile());
    return noted > 0 ? noted : DefaultNeed;
}

} // namespace

Plan plan(qint64 available, int cores, qint64 need, int wanted, qint64 limitOverride)
{
    Plan p;
    const int count = wanted > 0 ? std::min(wanted, 16) : std::max(1, cores) + 1;
    need = std::max(need, SmallestLimit);
    if (available <= 0) {
        // Nothing known: the count as asked, the limit only when given.
        p.offices = std::clamp(count, 1, wanted > 0 ? 16 : 8);
        p.limitPerOffice = limitOverride;
        return p;
    }
    const qint64 budget = available / 4 * 3;
    // An explicit count stands; otherwise only as many as fit.
    p.offices = wanted > 0 ? count : int(std::clamp<qint64>(std::min<qint64>(count, budget / need), 1, 8));
    p.limitPerOffice = limitOverride > 0 ? limitOverride : std::max(SmallestLimit, budget / p.offices);
    return p;
}

Plan planHere(int wanted)
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("PELORIN_OFFICES", &ok);
    if (wanted <= 0 && ok && fromEnvironment > 0)
        wanted = fromEnvironment;
    const qint64 limitMb = qEnvironmentVariableIntValue("PELORIN_OFFICE_MEMORY_MB", &ok);
    return plan(availableBytes(), QThread::idealThreadCount(), measuredNeed(), wanted,
                ok && limitMb > 0 ? limitMb << 20 : 0);
}

Usage usageOf(long pid)
{
    Usage usage;
    if (pid <= 0)
        return usage;
    // "size resident shared text lib data dt", in pages: one short read.
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return usage;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    if (fields.size() < 6)
        return usage;
    static const qint64 page = ::sysconf(_SC_PAGESIZE);
    usage.resident = fields.at(1).toLongLong() * page;
    usage.data = fields.at(5).toLongLong() * page;
    return usage;
}

void notePeak(qint64 resident)
{
    if (resident <= 0)
        return;
    const QString file = noteFile();
    if (file.isEmpty())
        return;
    std::lock_guard lock(noteMutex);
    // The need follows what offices take now: a new peak replaces the old
    // one when higher, and moves it a quarter of the way down when lower,
    // so that one huge workbook long ago does not hold the count down.
    const qint64 noted = notedPeak(file);
    const qint64 next = noted <= 0 || resident >= noted ? resident : noted - (noted - resident) / 4;
    if (next == noted)
        return;
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) && out.write(QByteArray::number(next) + '\n') > 0)
        out.commit();
}

QString tooLargeMessage(const QString& what, qint64 limit)
{
    return QStringLiteral("LibreOffice was stopped while %1: the workbook needs more memory than the %2 that one "
                          "office may use on this machine.")
        .arg(what, megabytes(limit));
}

} // namespace OfficeMemory
