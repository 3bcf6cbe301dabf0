#pragma once

// The conversion service: the program started by `--convert --warm` in a
// hidden mode, detached into a session of its own, without a terminal or
// the command's standard files. It keeps offices warm and converts the jobs
// commands hand it over a socket of the user's alone in the runtime folder
// (see JobServer); after a time with no job it ends its offices and exits.
// One per user: a lock in the runtime folder keeps a second one, started
// by a second command at the same moment, from serving.
namespace ConversionService {

// The argument that starts the program as the service.
inline constexpr const char* Argument = "--conversion-service";

// The service's whole life; answers its exit status.
int run(int argc, char* argv[]);
// Starts `program` as the service, detached; false when it could not be
// started at all.
bool startDetached(const char* program);
// How long the service waits for another job before it ends: the setting
// "ServiceIdleSeconds" (default 300), or PELORIN_SERVICE_IDLE_SECONDS.
int idleSeconds();

} // namespace ConversionService
