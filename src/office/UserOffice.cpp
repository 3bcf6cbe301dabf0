/*
 * Tells the user's own office processes from those started by this program by looking for
 * profile-folder markers in their command lines.
 */
#include "office/UserOffice.h"

#include "core/RunningOffices.h"

namespace {

// Not an office of this or another copy of this program.
bool usersOwn(const RunningOffice& office)
{
    // A process whose command line could not be read gives an empty line, so it counts as the
    // user's own.
    const QByteArray line = office.commandLine.value_or(QByteArray());
    return !line.contains("/pelorin-downgrade/office-") && !line.contains("pelorin-office-");
}

} // namespace

bool IsUserOffice(long pid)
{
    const std::optional<RunningOffice> office = RunningOfficeAt(pid);
    return office && usersOwn(*office);
}

bool UserOfficeRunning(long ours)
{
    for (const RunningOffice& office : RunningOffices())
        if (office.pid != ours && usersOwn(office))
            return true;
    return false;
}
