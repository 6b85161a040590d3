// The one writer of files that replace or create a file where a person chose: the new contents
// go to a new file with an unpredictable name in the target's folder (created exclusively, never
// through a link, readable by the owner only while written), take the mode, owner, group and
// extended attributes (ACLs included) of the file they replace, are flushed to disk and renamed
// over the target. The target is never opened through a link nor truncated before the new
// contents are whole; every failure removes what was written.
#pragma once

#include <QString>

#include <functional>

namespace qx::platform {

struct FileWriteOptions {
    // The mode a new target gets; negative: 0666 less the umask.
    int newMode = -1;
    // A symbolic link at the target: true replaces the file it names (the link stays); false
    // replaces the link itself (an intermediate file of the program's own), and a target with
    // more than one hard link is then replaced under this name only, never written in place.
    bool followLink = true;
    // fsync of the file (before the rename) and of the folder (after it).
    bool flush = true;
    // Set to true when the owner or group of the replaced file could not be given to the new
    // one (the process may not: it is neither root nor a member of that group).
    bool* ownerNotKept = nullptr;
};

// Writes `target` with `fill` (which writes the whole contents to the descriptor it is given,
// positioned at 0, and answers false with a description on failure). An existing target must
// be a regular file the process may write. A target with more than one hard link is written in
// place once the new contents are whole on disk, so that every name keeps them. On failure the
// target is as it was, `error` (if given) receives a description and errno holds the cause.
bool writeFileWhole(const QString& target, const std::function<bool(int fd, QString* err)>& fill,
    const FileWriteOptions& options = {}, QString* error = nullptr);

// `wanted` when no entry of that name exists (not even a link) and its name fits the file
// system; else a new unpredictable name beside it that begins like it. Nothing is created.
QString freeNameBeside(const QString& wanted);

// The system's text for an errno value ("No space left on device", "Read-only file system"...).
QString systemErrorText(int err);

// Writes all `n` bytes at `p` to `fd` (retrying short and interrupted writes).
bool writeAllTo(int fd, const char* p, qsizetype n);

// The mode a file created with 0666 gets under the process's umask.
unsigned defaultFileMode();

// Tests: each step of the writer ("create" of the intermediate, "fill", "owner", "mode",
// "fsync", "rename", "in-place", "fsync-folder", "remove") is reported with the file it
// concerns; answering false makes that step fail with ENOSPC. Empty: no tracing.
void setFileWriterTraceForTests(std::function<bool(const char* step, const QString& path)> trace);

}  // namespace qx::platform
