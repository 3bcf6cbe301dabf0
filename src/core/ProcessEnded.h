#pragma once

// True when the process `pid` has ended: there is no such process, or it
// has ended and only waits for its parent to reap it (it writes nothing any
// more). False for a live process, also one of another user, and for
// pid <= 0.
bool ProcessEnded(long pid);
