#pragma once

#include "core/CommandLine.h"

class TerminationSignals;

// A `--convert` command's job handed to a process that keeps its offices
// running: the open window of this user, or, with --warm, the conversion
// service (started when none runs). What the command prints, its report
// and its exit status are those the job had there. Answers the exit
// status, or -1 when nobody took the job and the command does it itself.
// A QCoreApplication must exist.
int HandOverJob(const ConvertRequest& request, TerminationSignals& stopSignals);
