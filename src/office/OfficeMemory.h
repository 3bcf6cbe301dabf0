#pragma once

#include <QString>
#include <QtGlobal>

// How much memory our offices may take on this machine, and what they
// take. One workbook can make an office grow without end (an array formula
// over a whole sheet makes it allocate the whole grid); each office
// therefore gets its share of the memory that is free when the program
// starts, enforced twice: by the kernel (a data-size limit set on the
// process before it runs) and by the call that waits on it, which stops an
// office that reaches its share before the kernel has to refuse it
// anything.
//
// How many offices run is chosen from what offices were seen to need: the
// highest resident size an office of ours reached, kept in the runtime
// folder from one start to the next.
namespace OfficeMemory {

struct Plan {
    int offices = 1;
    qint64 limitPerOffice = 0; // bytes of data an office may have; 0: no limit
};

// What an office needs before any was measured: a 70,000-row workbook
// takes about this much.
constexpr qint64 DefaultNeed = 800LL << 20;
// No office is limited below this: LibreOffice itself needs some.
constexpr qint64 SmallestLimit = 512LL << 20;

// The plan for `available` bytes of free memory and `cores` cores.
// `wanted` offices (0: one per core and one more) are run while each
// fits with `need` bytes; the offices share three quarters of the free
// memory, the rest stays for the user's other programs. `limitOverride`
// (bytes, 0 none) sets the limit itself.
Plan plan(qint64 available, int cores, qint64 need, int wanted, qint64 limitOverride = 0);

// The plan for this machine now: MemAvailable, the cores, the need
// measured before, PELORIN_OFFICES for the count and PELORIN_OFFICE_MEMORY_MB
// for the limit.
Plan planHere(int wanted = 0);

// What the kernel counts against an office's data limit, and what it holds
// in memory, from /proc; 0 when the process is gone.
struct Usage {
    qint64 data = 0;
    qint64 resident = 0;
};
Usage usageOf(long pid);

// The highest resident size an office reached, noted for the next start's
// plan (which reads it back; DefaultNeed when nothing was noted).
void notePeak(qint64 resident);

// The failure of a workbook that made its office reach its limit.
QString tooLargeMessage(const QString& what, qint64 limit);

} // namespace OfficeMemory
