#pragma once

// Whether this user runs a LibreOffice of their own: a soffice.bin owned by
// us that is neither `ourPid` nor an office of this or another copy of this
// program (known by its profile folder).
bool UserOfficeRunning(long ourPid);
