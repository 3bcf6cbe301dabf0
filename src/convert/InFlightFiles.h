#pragma once

#include <QSet>
#include <QString>
#include <mutex>

// The temporaries (folders, each holding one converted copy) that conversions are writing, or have written and
// are waiting to put in place, beside the user's targets; each is also noted
// in the program's journal of temporaries (a copy that dies leaves that
// for the next start). Closing the window mid-run ends the program at once;
// these go first, so that nothing half-written stays in the user's folders.
// Thread-safe.
class InFlightFiles {
public:
    InFlightFiles() = default;
    InFlightFiles(const InFlightFiles&) = delete;
    InFlightFiles& operator=(const InFlightFiles&) = delete;
    // Those of its files that are gone leave the journal; any still there
    // stay noted for the process's end or the next start.
    ~InFlightFiles();

    // Registers a path before its file is made.
    void add(const QString& path);
    void remove(const QString& path); // forgets it; the file stays
    // Deletes every file still registered. They stay registered: an office
    // that was storing one when this ran may bring it back before it is
    // stopped, and a second call removes it again.
    void removeAll();

private:
    std::mutex m_mutex;
    QSet<QString> m_paths;
};
