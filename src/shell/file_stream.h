// A read/write stream over a file on disk, as the PDF core reads and writes documents.
//
// Every operation on a stream whose file did not open answers 0 (size 0, reads and writes
// fail), so the core sees an empty, unreadable file. Errors of the file layer never leave the
// stream. One stream is used by one thread at a time.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

class CPE_FileStream {
public:
    // Open mode flags (combine one access mode with the others).
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,      // create the file, emptying an existing one ...
        modeNoTruncate = 0x2000,  // ... unless this is given too
        typeBinary = 0x8000,      // accepted; files are always binary
    };

    // Opens `path` with `openMode`; a failure leaves the stream closed. `source` is the document
    // source that created the stream (may be null), kept for the document model.
    CPE_FileStream(void* source, const QString& path, unsigned openMode);
    ~CPE_FileStream();  // closes the file
    CPE_FileStream(const CPE_FileStream&) = delete;
    CPE_FileStream& operator=(const CPE_FileStream&) = delete;

    // Reading.
    void Release() {}  // the owner deletes the stream
    int IsEOF() { return 0; }
    std::int64_t GetPosition() { return 0; }
    std::size_t ReadBlock(void* buffer, std::size_t size);  // sequential reads: not supported, 0
    std::int64_t GetSize();                                 // the file's length when open, else 0
    int SetRange(std::int64_t offset, std::int64_t size);   // not supported, 0
    void ClearRange() {}
    // Reads `size` bytes at `offset`: 1 when open and the read did not fail, a short read at the
    // end of the file included (the bytes past the end are zeroed), else 0.
    int ReadBlock(void* buffer, std::int64_t offset, std::size_t size);

    // Writing.
    int WriteBlock(const void* data, std::size_t size);  // appends at the end of the file
    int Flush();                                         // 1 when the data reached the disk
    int WriteBlock(const void* data, std::int64_t offset, std::size_t size);

    bool isOpen() const { return m_bOpened; }
    unsigned openMode() const { return m_nOpenMode; }
    void* source() const { return m_pSource; }

private:
    int m_fd = -1;
    bool m_bOpened = false;
    unsigned m_nOpenMode = 0;
    void* m_pSource = nullptr;
};
