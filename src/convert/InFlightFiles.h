#pragma once

#include <QSet>
#include <QString>
#include <mutex>

// The temporary files that conversions are writing at this moment, beside
// the user's targets. Closing the window mid-run ends the program at once;
// these go first, so that nothing half-written stays in the user's folders.
// Thread-safe.
class InFlightFiles {
public:
    void add(const QString& path);
    void remove(const QString& path); // forgets it; the file stays
    // Deletes every file still registered.
    void removeAll();

private:
    std::mutex m_mutex;
    QSet<QString> m_paths;
};
