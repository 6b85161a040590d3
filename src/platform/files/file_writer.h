// The one writer of files that replace or create a file where a person chose: the new contents
// go to a new file with an unpredictable name in the target's folder (created exclusively, never
// through a link, readable by the owner only while written, used only through its descriptor),
// take the mode, owner, group and extended attributes (ACLs included) of the file they replace
// (a new file: what a creation there gets, the folder's default ACL included), are flushed to
// disk and renamed over the target while that name is still theirs. A file written in place (more
// than one hard link, or an owner this process cannot give a new file) gets the whole new
// contents only after they and a whole private copy of its earlier ones are on disk beside it.
// The target is never opened through a link nor truncated before the new contents are whole;
// every failure removes what was written.
#pragma once

#include <QString>

#include <functional>

namespace qx::platform {

// Which file (and which folder holding it) a name reached when it was noted: device and inode.
struct FileIdentity {
    unsigned long long device = 0, inode = 0;
    unsigned long long folderDevice = 0, folderInode = 0;
    bool known() const { return inode != 0; }
};

// The identity of the file `path` reaches now (a link is followed) and of its folder; unknown
// when there is none.
FileIdentity fileIdentityOf(const QString& path);

struct FileWriteOptions {
    // The mode a new target gets; negative: 0666 less the umask. A default ACL of the folder
    // decides as it does for any creation: its entries masked by this mode (0666 when negative).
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
    // An existing target whose owner or group this process cannot give a new file is written
    // in place (it keeps them) rather than replaced.
    bool keepOwnerInPlace = false;
    // The file the person opened: when known, a target that is no longer it is never written
    // through. A link that leads elsewhere now, a replaced folder, or another file with more
    // than one name (or one to write in place) is refused (errno ESTALE, the error says what
    // was found); another plain file at the name is replaced by name only with `replaceOther`
    // (the person said so). Checked again before the rename, which is made only while the name
    // still holds what was checked.
    FileIdentity opened;
    bool replaceOther = false;
    // A target that must not exist yet (errno EEXIST when it does, or when it comes to exist
    // before the new file takes its name).
    bool mustBeNew = false;
};

// Writes `target` with `fill` (which writes the whole contents to the descriptor it is given,
// positioned at 0, and answers false with a description on failure). An existing target must
// be a regular file the process may write. A target with more than one hard link is written in
// place once the new contents are whole on disk, so that every name keeps them. On failure the
// target is as it was, `error` (if given) receives a description and errno holds the cause.
bool writeFileWhole(const QString& target, const std::function<bool(int fd, QString* err)>& fill,
    const FileWriteOptions& options = {}, QString* error = nullptr);

// Writes `target` with the whole contents of `source` (an open descriptor, read from 0; it is
// never reopened by name) as writeFileWhole does.
bool writeFileFrom(int source, const QString& target, const FileWriteOptions& options = {},
    QString* error = nullptr);

// Creates `path` for this process alone: O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600, never blocking
// (no pipe, socket or device is opened), locked (flock) while open so that it is known to be in
// use. The descriptor (read and write), or -1 with errno.
int createPrivateFile(const QString& path);

// Creates `wanted` as createPrivateFile does; when that name is taken (by anything), a new
// unpredictable name beside it that begins like it. `made` receives the name created. The
// descriptor, or -1 with errno.
int createPrivateFileBeside(const QString& wanted, QString* made);

// Removes `path` when it still names the file open at `fd` (never what was put in its place).
void removeIfSame(const QString& path, int fd);

// True when replacing the existing `target` with a new file would change its owner or group:
// this process can give a new file neither (not root, not its owner, or not in its group).
bool replacingChangesOwner(const QString& target);

// The files a write in place of `target` left when it was interrupted: the whole new contents
// (`newer`) and the copy of the earlier ones (`older`, empty when none was made), made by this
// user. Empty `newer` when there are none.
struct InterruptedWrite {
    QString newer;
    QString older;
};
InterruptedWrite interruptedWriteOf(const QString& target);

// Removes what saves of `target` that were killed left beside it: "~$<name>" and the names
// made beside it when that was taken (private ones only: mode 0600), the writer's
// ".<name>.<random>.tmp" and ".cpy" files;
// only regular files of this user that no running process holds (every such file is locked
// while it is written). The files of an interrupted write in place (interruptedWriteOf) stay to
// be offered, unless the file holds the new contents whole. The number of files removed.
int removeLeftoversOf(const QString& target);

// `wanted` when no entry of that name exists (not even a link) and its name fits the file
// system; else a new unpredictable name beside it that begins like it. Nothing is created.
QString freeNameBeside(const QString& wanted);

// The system's text for an errno value ("No space left on device", "Read-only file system"...).
QString systemErrorText(int err);

// Writes all `n` bytes at `p` to `fd` (retrying short and interrupted writes).
bool writeAllTo(int fd, const char* p, qsizetype n);

// The mode a file created with 0666 gets under the process's umask.
unsigned defaultFileMode();

// Tests: each step of the writer ("identity", between the first look at the target and its
// opening for attributes, "create" of the intermediate, "fill", "owner", "mode",
// "fsync", "old-copy", "rename", "in-place", "fsync-folder", "remove") is reported with the file it
// concerns; answering false makes that step fail with ENOSPC. Empty: no tracing.
void setFileWriterTraceForTests(std::function<bool(const char* step, const QString& path)> trace);

}  // namespace qx::platform
