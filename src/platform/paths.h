// Paths and files: the program's folder, the user's application-data folder, temporary files,
// atomic file replacement and canonical paths for comparing files.
#pragma once

#include "platform/files/file_writer.h"

#include <QByteArray>
#include <QString>

namespace qx::platform {

// Folder of the running executable (from /proc/self/exe; no QCoreApplication needed), without a
// trailing "/".
QString programFolder();

// Full path of the running executable.
QString programPath();

// The user's data folder: $XDG_DATA_HOME (an absolute path) or ~/.local/share, without a
// trailing "/". Never created by this call.
QString userDataFolder();

// "$XDG_DATA_HOME/QuorixSoft/QuorixPDF" ($XDG_DATA_HOME defaulting to ~/.local/share).
// The folder is never created by this call.
QString appDataFolder();

// Creates every missing level of `folder` with mode 0700 (existing levels keep their mode); true
// when the folder exists afterwards.
bool makePrivateFolder(const QString& folder);

// The temporary folder ($TMPDIR or /tmp), without a trailing "/".
QString tempFolder();

// Creates a unique empty file whose name begins with `prefix` (followed by six random characters
// and `suffix`) and returns its absolute path; empty on failure. A prefix without "/" puts the
// file in tempFolder(); a prefix with "/" is a path prefix (absolute, or relative to the current
// folder) whose folder must exist. The file is created with mode 0600 and left in place.
QString makeTempFile(const QString& prefix, const QString& suffix = {});

// This process's private folder for temporary results (converted files, Create PDFs and Combine
// results): "QuorixPDF-<uid>-<pid>-XXXXXX" made by mkdtemp (mode 0700) in $XDG_RUNTIME_DIR when
// that is a folder of the user's own that nobody else may enter, else in tempFolder(); made on
// first use and checked (a real folder of this user's, mode 0700) at every call; empty when none
// can be had. The first use also removes the folders of this kind that processes of the user
// which no longer run left behind (a crash).
QString privateResultsFolder();
// A new unpredictable path in privateResultsFolder() (32 random hexadecimal digits + suffix),
// not created; the writer creates it exclusively. Empty without the folder.
QString privateResultName(const QString& suffix);
// Whether `path` names an entry right inside a private results folder of this user's (the
// program's, for the printer's driver): its folder's name is "QuorixPDF-<uid>-...", the folder
// is no link, belongs to the user and has mode 0700.
bool isInPrivateResultsFolder(const QString& path);
// Removes this process's results folder with everything in it (at the program's end).
void removePrivateResultsFolder();
// Removes the results folders of this user's processes that no longer run (at the start), in
// the runtime, temporary and (for the printer's jobs) cache folders, and the temporary files
// their incremental saves left ("qx-incremental-<pid>-*.pdf").
void removeLeftPrivateResults();

// Replaces `target` with `data` atomically through writeFileWhole: the data goes to a new file
// in the target's folder, takes the mode, owner, group and extended attributes of the existing
// target (or what a creation there gets: the folder's default ACL, else 0666 & ~umask), is
// flushed to disk (fsync) and renamed over the target; the folder
// is synced afterwards. Readers see either the old or the new contents, never a mixture. When
// the target is a symbolic link, the file it points to is replaced and the link is kept. On
// failure the target is untouched, the temporary file removed, `error` (if given) receives a
// description and errno holds the cause.
bool replaceFileAtomically(const QString& target, const QByteArray& data, QString* error = nullptr);

// The same, with the mode a new target gets when none exists yet (umask not applied); the data
// is never readable with a wider mode meanwhile. An existing target keeps its mode.
bool replaceFileAtomically(
    const QString& target, const QByteArray& data, unsigned newFileMode, QString* error = nullptr);

// The same with the writer's options.
bool replaceFileAtomically(const QString& target, const QByteArray& data,
    const FileWriteOptions& options, QString* error = nullptr);

// The same with the contents of `sourceFile` (which is left in place; a pipe or device there is
// refused without waiting).
bool replaceFileAtomically(
    const QString& target, const QString& sourceFile, QString* error = nullptr);
bool replaceFileAtomically(const QString& target, const QString& sourceFile,
    const FileWriteOptions& options, QString* error = nullptr);

// A canonical form of `path` for comparing files: absolute (relative to the current folder),
// "." and ".." resolved, duplicate "/" removed, symbolic links of the existing leading part
// resolved; the part that does not exist yet is appended cleaned. Works for files that do not
// exist. Empty for an empty path. Case is kept (Linux file names are case-sensitive).
QString canonicalPath(const QString& path);

// True when both paths name the same file (canonicalPath compared).
bool samePath(const QString& a, const QString& b);

}  // namespace qx::platform
