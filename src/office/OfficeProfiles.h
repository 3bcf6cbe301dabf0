#pragma once

#include <QString>
#include <QStringList>

// Where our offices keep their private profiles: a folder of this user's
// alone (mode 0700), in the session's runtime folder when there is one,
// otherwise in the user's cache. Each office gets "office-<our pid>-XXXXXX"
// there; its temporary files go inside it too, and the pipe sockets it opens
// in /tmp are noted in it, so that everything it leaves can be found again.
namespace OfficeProfiles {

// The folder of all profiles, made (0700) when missing; throws AppError
// when it cannot be made or is not ours alone.
QString baseFolder();

// A new profile folder of this process for the office in `programDir`;
// throws AppError. It starts as a copy of the seed kept for that office, or
// of the profile of an office of ours that started already, and is
// prepared so that its office starts at once (PreparedProfile).
QString create(const QString& programDir);

// Offers a profile whose office started, for create() to copy, and to keep
// as the seed of later runs when none is kept.
void offerAsSeed(const QString& profile, const QString& programDir);

// Removes a profile folder and the sockets noted in it. Never follows a
// symbolic link.
void remove(const QString& profile);

// Removes a socket file of this user's; anything else at that path stays.
void removeSocket(const QString& path);

// Notes sockets that the office of `profile` opened, for remove().
void noteSockets(const QString& profile, const QStringList& sockets);

// Removes what copies of the program that are gone left behind: their
// profile folders, the sockets noted there and unfinished seed copies.
void removeStale();

// The Unix socket paths that process `pid` has open (from /proc).
QStringList socketsOf(long pid);

} // namespace OfficeProfiles
