#pragma once

#include <QString>

// What makes a new office profile start in a tenth of a second rather than
// in over one. Two things slow an office's start:
//   - at every start of a profile that has not noted the office's version,
//     the office runs its graphics self-tests (about 0.9 s); only a start
//     with windows ever notes it, so a headless office runs them each time;
//   - the first start of an empty profile sets up its extensions and
//     restarts the office (about 0.2 s more).
// So every profile of ours gets the version noted before its office
// starts, and starts as a copy of a seed: a profile of ours whose office
// started once, kept in the program's private folder for later runs (one
// seed per installed office build; a seed of another build is removed).
namespace PreparedProfile {

// Notes the version of the office in `programDir` ("7.4", read once per
// folder) as the last version that ran with `profile`, in its settings
// file (made when missing); a version noted already stays.
void noteVersion(const QString& profile, const QString& programDir);

// The seed kept for the office in `programDir` inside `base`; empty when
// none is kept or it is not a folder of this user's alone.
QString seed(const QString& base, const QString& programDir);

// Keeps a copy of `profile`, whose office has started, as the seed for
// later runs, unless one is kept already. A copy is made under a name of
// this process and renamed into place, so a seed is always whole.
void keepAsSeed(const QString& base, const QString& profile, const QString& programDir);

// Copies the settings of the profile `from` into the new profile `to`,
// without its lock, its temporary files or its notes about sockets. Links
// are not followed.
void copyProfile(const QString& from, const QString& to);

// Removes seed copies that processes which are gone left unfinished.
void removeStaleCopies(const QString& base);

} // namespace PreparedProfile
