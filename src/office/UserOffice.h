#pragma once

// Whether the process `pid` is a LibreOffice of this user's own: a
// soffice.bin owned by us that is no office of this or another copy of
// this program (known by its profile folder).
bool IsUserOffice(long pid);

// Whether this user runs a LibreOffice of their own: a process other than
// `ourPid` for which IsUserOffice holds.
bool UserOfficeRunning(long ourPid);
