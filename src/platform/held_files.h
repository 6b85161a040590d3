// Files that a live process marks as its own by a shared lock (flock) on them, and the removal
// of those a process that no longer runs left behind.
#pragma once

#include <QString>

namespace qx::platform {

// Opens `path` (no link, a regular file of the user's own) and takes a shared lock on it; the
// descriptor (closed at exec), -1 when it cannot be had. The lock lasts until the descriptor
// is closed (releaseHeldFile) or the process ends.
int holdFile(const QString& path);
// Takes the shared lock on a descriptor already open; false when it cannot be had.
bool holdDescriptor(int fd);
// Closes a descriptor of holdFile (-1: nothing).
void releaseHeldFile(int fd);
// Removes the regular files of the user's own right inside `folder` whose names begin with
// `prefix` and end with `suffix` and that no process holds (an exclusive lock is had at once).
// An empty file made less than a minute ago is left: its maker may not hold it yet. The number
// of files removed.
int removeUnheldFiles(const QString& folder, const QString& prefix, const QString& suffix);

}  // namespace qx::platform
