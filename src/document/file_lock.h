// Keeps a document's file open for reading while the document uses it, with an advisory shared
// lock (flock) so that cooperating writers keep off, and notes its size, modification time and
// inode so that a change made from outside can be detected before a save replaces the file.
#pragma once

#include "platform/files/file_writer.h"

#include <QString>

#include <cstdint>

// What a file looked like when it was last noted: a rewrite changes the size or the time, a
// replacement (another program's save by rename) the inode.
class CPE_FileStamp {
public:
    // Notes the file's current state (a missing file notes "missing").
    void Note(const QString& path);
    // True when the file at `path` no longer matches the noted state, or is gone.
    bool ChangedSince(const QString& path) const;
    bool IsNoted() const { return m_size >= 0; }
    // The file (and its folder) the path reached when noted: a save writes only that one.
    const qx::platform::FileIdentity& Identity() const { return m_identity; }

private:
    std::int64_t m_size = -1;
    std::int64_t m_mtimeNs = -1;
    qx::platform::FileIdentity m_identity;
};

class CPE_FileLock {
public:
    CPE_FileLock() = default;
    ~CPE_FileLock();
    CPE_FileLock(const CPE_FileLock&) = delete;
    CPE_FileLock& operator=(const CPE_FileLock&) = delete;

    // Opens and locks `path`; false (and closed) when the file cannot be opened or another
    // process holds an exclusive lock on it.
    bool Open(const QString& path);
    void Close();
    // Opens the last path again (after Close); `noteState` false keeps the state noted before,
    // so that a change made meanwhile from outside is still seen.
    bool Reopen(bool noteState = true);
    bool IsOpen() const { return m_fd >= 0; }
    const QString& Path() const { return m_path; }

    // True when the file at the path no longer has the size, modification time and inode noted
    // when it was opened (or noted last), or is gone.
    bool ChangedOutside() const;
    // Notes the current state (after our own save replaced the file).
    void NoteCurrentState();
    // The file as opened (or noted last).
    const qx::platform::FileIdentity& Opened() const { return m_stamp.Identity(); }

private:
    QString m_path;
    int m_fd = -1;
    CPE_FileStamp m_stamp;
};
