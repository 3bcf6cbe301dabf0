#pragma once

#include <QString>

// The office's lock file beside a file (".~lock.<name>#"), as the user's own
// LibreOffice or an office of ours leaves it while the file is open or when
// it died. Our offices never write one; before a converted copy is saved
// and again before it replaces the user's file, a lock beside the user's
// target is checked: a lock whose office is gone is removed, and a lock that
// a running office holds stops that at once with a clear reason.
namespace TargetLock {

QString lockFileOf(const QString& file);

// Throws AppError when a living office holds `target`, naming who holds it
// and since when, or when its lock cannot be read or understood, naming the
// lock file's owner; removes a stale lock. The target itself is not touched.
void clearOrRefuse(const QString& target);

// Whether the office that wrote the lock file is gone: a lock naming this
// user on this machine, written by one of ours whose process ended, or by
// an office whose profile no running office of this user uses. A lock from
// another machine, from another user of this one, or one that cannot be
// read or holds no office's entry, is never taken as stale.
bool isStale(const QString& lockFile);

} // namespace TargetLock
