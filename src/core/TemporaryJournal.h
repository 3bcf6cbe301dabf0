#pragma once

#include <QString>
#include <QStringList>

// The temporary files this copy of the program makes beside the user's
// files (a folder each, ".pelorin-…", which also takes the office's own
// half-written copy while it stores into it), noted in a file of its runtime folder ("temporaries-<pid>") from
// just before each is created until it is renamed or removed. A copy that
// dies at once (killed, the machine switched off) leaves its note behind,
// and the next start removes exactly the files named there: regular files
// of this user's named like our temporaries, never a link, never a
// pattern. Until start() is called nothing is noted. Thread-safe.
namespace TemporaryJournal {

// Removes what copies that are gone left in `folder`, then notes this
// process's temporaries there.
void start(const QString& folder);
// start() in the program's runtime folder; when there is none, nothing is
// noted and a warning says so.
void startInRuntimeFolder();
void add(const QString& path);
void remove(const QString& path);
// Removes one temporary of ours: a regular file of this user's named like
// our temporaries, or such a folder with the regular files in it; never a
// link, never anything a link points to. True when it is gone.
bool removeTemporary(const QString& path);
// At this process's end, once nothing writes its temporaries any more:
// those still there are removed, and the note goes when nothing it names
// is left (else it stays for the next start).
void finish();
// The files that copies gone before left, removed by start(); for tests.
QStringList removeLeftovers(const QString& folder);
// This process's note, empty before start(); for tests.
QString file();

} // namespace TemporaryJournal
