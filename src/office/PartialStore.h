#pragma once

#include <QString>
#include <QStringList>

#include <ctime>

// The office's half-written copy of one store. The office writes a store
// into a file of its own beside the target ("lu" + its process id + a
// random part + ".tmp") and renames that at the end; a store cut short
// leaves it behind. Its exact name is taken from the office's open files
// while the office still lives (note(), just before we end it); when the
// office died by itself, only a file of that form made during this store
// that no process has open is taken as its copy. Another office whose id
// begins with the same digits is never mistaken for this one.
class PartialStore {
public:
    PartialStore() = default;
    PartialStore(const QString& target, long officePid);

    bool active() const { return m_officePid > 0; }
    // The office's files of this store, by their exact names, from /proc.
    void note();
    // Removes the copy: the names noted, or when none were, what is
    // certainly the dead office's copy. Returns what it removed.
    QStringList remove();

private:
    bool ofThisOffice(const QString& name) const;

    QString m_folder;
    QString m_canonicalFolder; // as the office's open files name it
    long m_officePid = 0;
    timespec m_started{};
    QStringList m_noted;
};
