/*
 * Keeps a mutex-guarded set of temporary paths in step with the temporaries journal. A path is
 * journaled before it joins the set, and it leaves the set before the journal forgets it.
 */
#include "convert/InFlightFiles.h"

#include "core/TemporaryJournal.h"

#include <QFileInfo>

void InFlightFiles::add(const QString& path)
{
    TemporaryJournal::add(path); // before the file exists
    std::lock_guard lock(m_mutex);
    m_paths.insert(path);
}

void InFlightFiles::remove(const QString& path)
{
    {
        std::lock_guard lock(m_mutex);
        m_paths.remove(path);
    }
    // The journal entry goes last, outside the lock, so a path never sits in the set without its
    // journal entry.
    TemporaryJournal::remove(path);
}

void InFlightFiles::removeAll()
{
    std::lock_guard lock(m_mutex);
    for (const QString& path : std::as_const(m_paths))
        TemporaryJournal::removeTemporary(path);
}

InFlightFiles::~InFlightFiles()
{
    for (const QString& path : std::as_const(m_paths))
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            TemporaryJournal::remove(path);
}
