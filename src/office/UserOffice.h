#pragma once

// Whether this user runs a LibreOffice of their own: a soffice.bin owned by
// us that is neither `ourPid` nor the office of another copy of this program.
bool UserOfficeRunning(long ourPid);
