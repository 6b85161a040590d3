#include "pdfcore/context.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include <malloc.h>

#include "pdfcore/mupdf_internal.h"
#include "pdfcore/render.h"

namespace qx::pdfcore {

QString statusName(Status status)
{
    switch (status) {
    case Status::Ok:
        return QStringLiteral("ok");
    case Status::NeedsPassword:
        return QStringLiteral("needs a password");
    case Status::WrongPassword:
        return QStringLiteral("wrong password");
    case Status::Damaged:
        return QStringLiteral("damaged beyond repair");
    case Status::FileError:
        return QStringLiteral("file error");
    case Status::UnsupportedSecurity:
        return QStringLiteral("unsupported security handler");
    case Status::InvalidArgument:
        return QStringLiteral("invalid argument");
    case Status::DocumentClosed:
        return QStringLiteral("document closed");
    case Status::NotFound:
        return QStringLiteral("not found");
    case Status::OutOfMemory:
        return QStringLiteral("out of memory");
    case Status::Aborted:
        return QStringLiteral("aborted");
    case Status::Failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("failed");
}

PdfError::PdfError(Status code, const std::string& message)
    : std::runtime_error(message)
    , code_(code)
{}
PdfError::PdfError(Status code, const QString& message)
    : std::runtime_error(message.toStdString())
    , code_(code)
{}

namespace locking {

// MuPDF's other locks (the glyph cache's, FreeType's, the store's) are mostly held briefly too,
// now and then for long (a glyph drawn into the cache): a thread that finds one held spins a
// little before it sleeps, rather than sleeping and being woken for each glyph.
class SpinThenSleepLock {
public:
    void lock()
    {
        for (int spins = 0; spins < 256; ++spins) {
            if (mutex_.try_lock())
                return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        mutex_.lock();
    }
    void unlock()
    {
        mutex_.unlock();
    }

private:
    std::mutex mutex_;
};

// MuPDF takes its allocation lock around every block it allocates or frees and every reference
// it counts, each held for a few instructions: a lock whose release is a plain store costs half
// a mutex's two atomic operations. A thread that finds it held spins briefly, then yields.
class AllocLock {
public:
    void lock()
    {
        int spins = 0;
        while (held_.exchange(true, std::memory_order_acquire)) {
            while (held_.load(std::memory_order_relaxed)) {
                if (++spins < 100)
                    pause();
                else
                    std::this_thread::yield();
            }
        }
    }
    void unlock() { held_.store(false, std::memory_order_release); }

private:
    static void pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    std::atomic<bool> held_ {false};
};

// The locks of one family of contexts.
struct FamilyLocks {
    AllocLock alloc;
    SpinThenSleepLock others[FZ_LOCK_MAX];
};

}  // namespace locking

namespace {

using locking::AllocLock;
using locking::FamilyLocks;
using locking::SpinThenSleepLock;

// The process-wide family's locks.
SpinThenSleepLock g_locks[FZ_LOCK_MAX];
AllocLock g_allocLock;

void lockFn(void* user, int lock)
{
    auto* own = static_cast<FamilyLocks*>(user);
    if (lock == FZ_LOCK_ALLOC)
        (own ? own->alloc : g_allocLock).lock();
    else
        (own ? own->others : g_locks)[lock].lock();
}
void unlockFn(void* user, int lock)
{
    auto* own = static_cast<FamilyLocks*>(user);
    if (lock == FZ_LOCK_ALLOC)
        (own ? own->alloc : g_allocLock).unlock();
    else
        (own ? own->others : g_locks)[lock].unlock();
}

constexpr size_t kMaxMessages = 200;

struct ThreadMessages {
    std::deque<std::string> list;
};

thread_local ThreadMessages t_messages;

void collect(void*, const char* message)
{
    // Called from inside MuPDF: must not throw.
    try {
        auto& list = t_messages.list;
        if (list.size() >= kMaxMessages)
            list.pop_front();
        list.emplace_back(message ? message : "");
    } catch (...) {}
}

void installCallbacks(fz_context* ctx)
{
    fz_set_warning_callback(ctx, collect, nullptr);
    fz_set_error_callback(ctx, collect, nullptr);
}

// MuPDF builds and frees a page's worth of structures (decoded content, text, display lists)
// for every page it reads. By default glibc gives the top of its heap back to the system as soon
// as 128 KB lie free there, and the next page takes it again at a page fault per 4 KB; it raises
// that limit only after freeing a large mapped block. Fixed limits keep up to 16 MB at the top
// and serve blocks below 32 MB from the heap (glibc's own ceiling for that raise): a page's
// transparency group at print resolutions (8.4 MB for a letter page at 150 dpi) is then reused
// from page to page instead of being mapped afresh each time.
void keepHeapTop()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
}

}  // namespace

thread_local MemoryBound* t_bound = nullptr;

struct MemoryBoundAccess {
    // Whether `grow` more bytes fit every bound from `b` out; marks the first one they do not
    // fit exceeded.
    static bool fits(MemoryBound* b, std::size_t grow)
    {
        for (; b; b = b->outer_) {
            if (!roomFor(b, grow)) {
                b->exceeded_ = true;
                return false;
            }
        }
        return true;
    }
    static bool roomFor(const MemoryBound* b, std::size_t grow)
    {
        return grow <= b->limit_ && b->used_ <= b->limit_ - grow;
    }
    static void add(MemoryBound* b, std::size_t bytes)
    {
        for (; b; b = b->outer_) {
            b->used_ += bytes;  // fits() held: at most the limit
            if (b->used_ > b->peak_)
                b->peak_ = b->used_;
        }
    }
    // Blocks from before a bound began count back down to nothing, not below.
    static void remove(MemoryBound* b, std::size_t bytes)
    {
        for (; b; b = b->outer_)
            b->used_ -= std::min(bytes, b->used_);
    }
};

MemoryBound::MemoryBound(std::size_t limit)
    : limit_(limit)
    , outer_(t_bound)
{
    t_bound = this;
}

bool MemoryBound::admits(std::size_t bytes) const
{
    for (const MemoryBound* b = this; b; b = b->outer_)
        if (!MemoryBoundAccess::roomFor(b, bytes))
            return false;
    return true;
}

MemoryBound::~MemoryBound()
{
    t_bound = outer_;
}

namespace {

void* allocate(void*, size_t size)
{
    MemoryBound* bound = t_bound;
    if (!bound)
        return std::malloc(size);
    if (!MemoryBoundAccess::fits(bound, size))
        return nullptr;
    void* block = std::malloc(size);
    if (block)
        MemoryBoundAccess::add(bound, malloc_usable_size(block));
    return block;
}

// MuPDF grows some blocks a little at a time: a document's cross-reference table by one entry
// for every object made, copied whole each time it cannot grow in place. A block of 4 KB or more
// that outgrows its room is given half as much again, so that the next steps fit; a block is
// shrunk only when it would keep less than half its room.
void* reallocateUnbound(void* old, size_t size);

void* reallocate(void*, void* old, size_t size)
{
    MemoryBound* bound = t_bound;
    if (!bound)
        return reallocateUnbound(old, size);
    const size_t before = old ? malloc_usable_size(old) : 0;
    if (size > before && !MemoryBoundAccess::fits(bound, size - before))
        return nullptr;
    void* block = reallocateUnbound(old, size);
    if (block) {
        const size_t after = malloc_usable_size(block);
        if (after >= before)
            MemoryBoundAccess::add(bound, after - before);
        else
            MemoryBoundAccess::remove(bound, before - after);
    } else if (size == 0) {
        MemoryBoundAccess::remove(bound, before);
    }
    return block;
}

void* reallocateUnbound(void* old, size_t size)
{
    if (!old || size < 4096)
        return std::realloc(old, size);
    const size_t room = malloc_usable_size(old);
    if (size <= room)
        return size < room / 2 ? std::realloc(old, size) : old;
    if (void* grown = std::realloc(old, size + size / 2))
        return grown;
    return std::realloc(old, size);
}

void release(void*, void* block)
{
    if (MemoryBound* bound = t_bound; bound && block)
        MemoryBoundAccess::remove(bound, malloc_usable_size(block));
    std::free(block);
}

// Never dropped: documents and objects may outlive static destructors.
fz_context* baseContext()
{
    static fz_context* base = [] {
        keepHeapTop();
        static fz_locks_context locks {nullptr, lockFn, unlockFn};
        static fz_alloc_context memory {nullptr, allocate, reallocate, release};
        fz_context* ctx = fz_new_context(&memory, &locks, kImageCacheLimit);
        if (!ctx)
            return static_cast<fz_context*>(nullptr);
        installCallbacks(ctx);
        fz_try(ctx)
        {
            fz_register_document_handlers(ctx);
        }
        fz_catch(ctx) {}
        return ctx;
    }();
    return base;
}

struct ThreadContext {
    fz_context* ctx = nullptr;
    ~ThreadContext()
    {
        if (ctx)
            fz_drop_context(ctx);
    }
};

thread_local ThreadContext t_context;

}  // namespace

struct ContextFamily::Base {
    FamilyLocks locks;
    fz_locks_context lockContext {&locks, lockFn, unlockFn};
    fz_alloc_context memory {nullptr, allocate, reallocate, release};
    fz_context* ctx = nullptr;
};

ContextFamily::ContextFamily(std::size_t storeLimit)
    : d(std::make_unique<Base>())
{
    d->ctx = fz_new_context(&d->memory, &d->lockContext, storeLimit);
    if (!d->ctx)
        throw PdfError(Status::OutOfMemory, std::string("cannot create a MuPDF context"));
    installCallbacks(d->ctx);
    fz_try(d->ctx)
    {
        fz_register_document_handlers(d->ctx);
    }
    fz_catch(d->ctx) {}
}

ContextFamily::~ContextFamily()
{
    fz_drop_context(d->ctx);
}

ContextScope::ContextScope(ContextFamily& family)
    : m_outer(t_context.ctx)
{
    fz_context* ctx = fz_clone_context(family.d->ctx);
    if (!ctx)
        throw PdfError(Status::OutOfMemory, std::string("cannot clone the MuPDF context"));
    installCallbacks(ctx);
    t_context.ctx = ctx;
}

ContextScope::~ContextScope()
{
    fz_drop_context(t_context.ctx);
    t_context.ctx = m_outer;
}

fz_context* Context::ctx()
{
    if (!t_context.ctx) {
        fz_context* base = baseContext();
        if (!base)
            throw PdfError(Status::OutOfMemory, std::string("cannot create the MuPDF context"));
        t_context.ctx = fz_clone_context(base);
        if (!t_context.ctx)
            throw PdfError(Status::OutOfMemory, std::string("cannot clone the MuPDF context"));
        installCallbacks(t_context.ctx);
    }
    return t_context.ctx;
}

QStringList Context::takeMessages()
{
    if (t_context.ctx)
        fz_flush_warnings(t_context.ctx);
    QStringList out;
    for (const auto& m : t_messages.list)
        out << QString::fromUtf8(m.c_str());
    t_messages.list.clear();
    return out;
}

void Context::releaseMemory(bool emptyStore)
{
    fz_context* c = ctx();
    fz_purge_glyph_cache(c);
    if (emptyStore)
        fz_empty_store(c);
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

QString Context::newestMessage()
{
    if (t_context.ctx)
        fz_flush_warnings(t_context.ctx);
    return t_messages.list.empty() ? QString() : QString::fromUtf8(t_messages.list.back().c_str());
}

void Context::clearMessages()
{
    if (t_context.ctx)
        fz_flush_warnings(t_context.ctx);
    t_messages.list.clear();
}

namespace detail {

void throwCaught(fz_context* ctx, Status fallback)
{
    const int code = fz_caught(ctx);
    const char* msg = fz_caught_message(ctx);
    std::string text = msg ? msg : "MuPDF error";
    switch (code) {
    case FZ_ERROR_MEMORY:
        throw PdfError(Status::OutOfMemory, text);
    case FZ_ERROR_ABORT:
        throw PdfError(Status::Aborted, text);
    default:
        throw PdfError(fallback, text);
    }
}

}  // namespace detail
}  // namespace qx::pdfcore
