#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// A soffice.bin process of this user, seen in /proc.
struct RunningOffice {
    long pid = 0;
    std::optional<QByteArray> commandLine; // its arguments, NUL-separated; none when it cannot be read
};

// The process `pid`, when it is a soffice.bin of this user.
std::optional<RunningOffice> RunningOfficeAt(long pid);
// Every soffice.bin of this user that runs now (ours among them).
QList<RunningOffice> RunningOffices();
