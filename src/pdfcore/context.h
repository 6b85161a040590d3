// Process-wide MuPDF context, one clone per thread, and the error type of the PDF core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <QString>
#include <QStringList>

struct fz_context;

namespace qx::pdfcore {

// Outcome of a PDF-core operation.
enum class Status {
    Ok,
    NeedsPassword,        // encrypted, no password given (and the empty one does not open it)
    WrongPassword,        // a password was given but is neither the user nor the owner password
    Damaged,              // not a PDF, or damaged beyond repair
    FileError,            // the file cannot be read or written
    UnsupportedSecurity,  // a security handler other than the standard one (e.g. Adobe.PubSec)
    InvalidArgument,      // bad index, wrong object kind, malformed value
    DocumentClosed,       // the handle's document has been closed
    NotFound,
    OutOfMemory,
    Aborted,
    Failed  // any other failure inside MuPDF or qpdf
};

// Short English name of a status, for messages and logs.
QString statusName(Status status);

// Raised by the PDF core; MuPDF errors never leave the layer in any other form.
class PdfError : public std::runtime_error {
public:
    PdfError(Status code, const std::string& message);
    PdfError(Status code, const QString& message);
    Status code() const noexcept { return code_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    Status code_;
};

// Access to MuPDF. The base context is created once, with locks installed; every thread gets
// its own clone on first use. Warnings and error messages MuPDF prints are collected per thread
// instead of going to stderr.
class Context {
public:
    // This thread's context. For use inside src/pdfcore only.
    static fz_context* ctx();

    // Messages MuPDF reported on this thread since the last call (oldest first, at most 200).
    static QStringList takeMessages();
    // Drop collected messages of this thread.
    static void clearMessages();
    // The newest message collected on this thread (kept), empty when none.
    static QString newestMessage();
    // Gives back what the documents closed so far left behind: MuPDF's cached glyphs, its
    // whole store of decoded resources when `emptyStore` (no document is open), and the heap's
    // free memory, to the system.
    static void releaseMemory(bool emptyStore);
};

// MuPDF contexts that share no lock, cache or store with any other: documents opened and pages
// drawn in a family never wait for threads working in another. What is made in a family is
// used and dropped only under a ContextScope of that family; the family goes last.
class ContextFamily {
public:
    explicit ContextFamily(std::size_t storeLimit);
    ~ContextFamily();
    ContextFamily(const ContextFamily&) = delete;
    ContextFamily& operator=(const ContextFamily&) = delete;

private:
    friend class ContextScope;
    struct Base;
    std::unique_ptr<Base> d;
};

// While it lives, Context::ctx() on this thread is a context of `family` (scopes nest).
class ContextScope {
public:
    explicit ContextScope(ContextFamily& family);
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    fz_context* m_outer;
};

// The memory one page's reading or drawing may take through MuPDF's allocator.
inline constexpr std::size_t kPageMemoryLimit = std::size_t(768) << 20;

// While it lives, what MuPDF allocates on this thread counts against `limit` bytes (what it
// frees meanwhile counts back, down to nothing); an allocation past the limit fails, so MuPDF
// ends the work with its out-of-memory error after giving back what its caches hold. Bounds
// nest: an allocation counts in every bound alive on the thread and must fit them all.
class MemoryBound {
public:
    explicit MemoryBound(std::size_t limit = kPageMemoryLimit);
    ~MemoryBound();
    MemoryBound(const MemoryBound&) = delete;
    MemoryBound& operator=(const MemoryBound&) = delete;
    // An allocation was refused.
    bool exceeded() const { return exceeded_; }
    // Whether `bytes` more fit this bound and every bound it lies in.
    bool admits(std::size_t bytes) const;
    // The most counted at once.
    std::size_t peak() const { return peak_; }

private:
    friend struct MemoryBoundAccess;
    std::size_t limit_;
    std::size_t used_ = 0;
    std::size_t peak_ = 0;
    bool exceeded_ = false;
    MemoryBound* outer_;
};

}  // namespace qx::pdfcore
