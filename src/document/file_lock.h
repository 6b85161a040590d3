// Keeps a document's file open for reading while the document uses it, with an advisory shared
// lock (flock) so that cooperating writers keep off, and notes its size and modification time so
// that a change made from outside can be detected before a save replaces the file.
#pragma once

#include <QString>

#include <cstdint>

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
    // Opens the last path again (after Close).
    bool Reopen();
    bool IsOpen() const { return m_fd >= 0; }
    const QString& Path() const { return m_path; }

    // True when the file at the path no longer has the size and modification time noted when it
    // was opened (or noted last), or is gone.
    bool ChangedOutside() const;
    // Notes the current size and modification time (after our own save replaced the file).
    void NoteCurrentState();

private:
    QString m_path;
    int m_fd = -1;
    std::int64_t m_size = -1;
    std::int64_t m_mtimeNs = -1;
};
