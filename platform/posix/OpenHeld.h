// Files this program writes are held while they are open, so that another
// running copy cannot empty or overwrite them.
#pragma once

// open() with the flags (O_CLOEXEC added) that first takes an exclusive
// advisory lock (flock) on the file and only then truncates it when
// O_TRUNC is given. A file another holder has locked is left untouched:
// -1 with errno EBUSY. Where the file system has no locks, the file is
// opened without one.
int PlatOpenHeld(const char *path, int flags);
