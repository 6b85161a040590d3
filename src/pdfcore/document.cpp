/*
 * Opens, unlocks and closes PDF documents and answers questions about their encryption,
 * permissions and page count. Copies of a Document share one handle, whose core holds the MuPDF
 * document, its mutex and the password state; DocLock takes that mutex and throws once the
 * document is closed. Files and buffers both go through openStream, which has MuPDF parse them,
 * and then finishOpen, which settles the password, looks for the catalog and keeps clear metadata
 * readable. A document refused for its security handler gets a second attempt through
 * openPublicKey, which rejoins finishOpen. The flag `locked`, set there, later decides whether
 * authenticate must give MuPDF a key or only match the password.
 */
#include "pdfcore/document.h"

#include "platform/files/native_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_set>
#include <vector>

#include <QFile>

#include "pdfcore/context.h"
#include "pdfcore/document_internal.h"
#include "pdfcore/standard_security.h"

namespace qx::pdfcore {

using detail::DocCore;
using detail::DocHandle;
using detail::DocLock;
using detail::guarded;

namespace detail {

DocCore::~DocCore()
{
    close();
}

// The cache owns a reference to each object, so these are dropped before the map is emptied.
void DocCore::forgetNamedDestinations(fz_context* ctx)
{
    for (auto& [name, obj] : destNames)
        pdf_drop_obj(ctx, obj);
    destNames.clear();
    destNamesAt.reset();
}

// A second call finds `doc` null and does nothing, so the handle, the core's destructor and
// Document::close may all call it.
void DocCore::close()
{
    if (!doc)
        return;
    pdf_document* d = doc;
    // Cleared before anything is torn down, so that a reader of the flag does not take a
    // half-closed document for an open one.
    open.store(false, std::memory_order_release);
    doc = nullptr;
    if (fz_context* ctx = Context::ctx()) {
        // The cached objects belong to the document, so they go before it does.
        pageTree.forget(ctx);
        forgetNamedDestinations(ctx);
        pdf_drop_document(ctx, d);  // never throws
    }
    // MuPDF reads from this buffer as long as the document exists, so it is released last.
    memory = QByteArray();
}

// The last handle closes the document even if the core is still held elsewhere; a DocLock on such
// a core then throws DocumentClosed.
DocHandle::~DocHandle()
{
    if (core) {
        std::lock_guard<std::recursive_mutex> g(core->mutex);
        core->close();
    }
}

DocLock::DocLock(const std::shared_ptr<DocCore>& core)
    : core_(core)
{
    if (!core_)
        throw PdfError(Status::DocumentClosed, std::string("no document"));
    // The document is checked only after the mutex is held, since another thread may close it
    // during the wait. The mutex is recursive because methods nest, as when authenticate calls
    // needsPassword.
    lock_ = std::unique_lock<std::recursive_mutex>(core_->mutex);
    if (!core_->doc)
        throw PdfError(Status::DocumentClosed, std::string("the document has been closed"));
}

std::shared_ptr<DocCore> DocumentAccess::core(const Document& d)
{
    return d.d_ ? d.d_->core : nullptr;
}

// The core refers to its handle only weakly, or the two would keep each other alive. When the last
// handle is gone the result is a null Document.
Document DocumentAccess::fromCore(const std::shared_ptr<DocCore>& core)
{
    if (!core)
        return {};
    return Document(core->handle.lock());
}

// Takes ownership of `doc`, which the handle closes from now on.
Document DocumentAccess::adopt(pdf_document* doc, QString path, QByteArray memory)
{
    auto handle = std::make_shared<DocHandle>();
    handle->core = std::make_shared<DocCore>();
    handle->core->doc = doc;
    handle->core->open.store(doc != nullptr, std::memory_order_release);
    handle->core->path = std::move(path);
    // Moved rather than copied, because MuPDF may already be reading from this buffer and a move
    // keeps its address.
    handle->core->memory = std::move(memory);
    handle->core->handle = handle;
    return Document(handle);
}

// Hands the stored, still filtered bytes of a stream to `change` and puts the result in their
// place.
void replaceRawStream(fz_context* ctx, pdf_document* doc, int num, int gen,
    const std::function<QByteArray(const QByteArray&)>& change)
{
    fz_buffer* raw = pdf_load_raw_stream_number(ctx, doc, num);
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(ctx, raw, &data);
    QByteArray changed;
    try {
        changed = change(QByteArray(reinterpret_cast<const char*>(data), qsizetype(len)));
    } catch (...) {
        // MuPDF's buffer is not released by C++ unwinding, so it is dropped by hand before the
        // exception goes on.
        fz_drop_buffer(ctx, raw);
        throw;
    }
    fz_drop_buffer(ctx, raw);
    fz_buffer* buf = fz_new_buffer_from_copied_data(
        ctx, reinterpret_cast<const unsigned char*>(changed.constData()), size_t(changed.size()));
    pdf_obj* ref = pdf_new_indirect(ctx, doc, num, gen);
    fz_try(ctx)
    {
        // The final 1 says the bytes are already in the form /Filter describes; with 0 MuPDF would
        // remove the filter entries.
        pdf_update_stream(ctx, doc, ref, buf, 1);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, ref);
        fz_drop_buffer(ctx, buf);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

bool metadataInTheClear(fz_context* ctx, pdf_crypt* crypt)
{
    // The setting to leave metadata unencrypted exists from encryption version 4 on, so older
    // versions count as encrypting it.
    return crypt && pdf_crypt_version(ctx, crypt) >= 4 && !pdf_crypt_encrypt_metadata(ctx, crypt);
}

// The object number of the catalog's metadata stream, or 0 when it has none that can be held. With
// a cross-reference length of 50, numbers 1 to 49 qualify.
int metadataStreamNumber(fz_context* ctx, pdf_document* doc)
{
    pdf_obj* ref = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Metadata");
    const int num = pdf_is_indirect(ctx, ref) ? pdf_to_num(ctx, ref) : 0;
    if (num <= 0 || num >= pdf_xref_len(ctx, doc) || !pdf_obj_num_is_stream(ctx, doc, num))
        return 0;
    // A stream naming its own Crypt filter is left to that filter. /Filter may be a name or an
    // array; for a name the array length is 0 and the loop does not run.
    pdf_obj* filter = pdf_dict_get(ctx, ref, PDF_NAME(Filter));
    if (pdf_name_eq(ctx, filter, PDF_NAME(Crypt)))
        return 0;
    for (int i = 0; i < pdf_array_len(ctx, filter); ++i)
        if (pdf_name_eq(ctx, pdf_array_get(ctx, filter, i), PDF_NAME(Crypt)))
            return 0;
    return num;
}

// MuPDF would decrypt this stream on reading although it is stored plain. Its bytes are therefore
// read once with decryption off and attached to the cross-reference entry, from which later reads
// take them.
void holdClearMetadata(fz_context* ctx, pdf_document* doc)
{
    if (!metadataInTheClear(ctx, doc->crypt))
        return;
    const int num = metadataStreamNumber(ctx, doc);
    if (!num)
        return;
    // Cached first, with the strings of its dictionary decrypted as they are stored.
    pdf_xref_entry* entry = pdf_cache_object(ctx, doc, num);
    // A buffer already attached is kept, and without a stream offset there is nothing to read from
    // the file.
    if (entry->stm_buf || !entry->stm_ofs)
        return;
    pdf_crypt* crypt = doc->crypt;
    fz_buffer* stored = nullptr;
    doc->crypt = nullptr;
    fz_try(ctx)
    {
        stored = pdf_load_raw_stream_number(ctx, doc, num);
    }
    fz_always(ctx)
    {
        // Restored whether or not the read worked; otherwise the rest of the document would be
        // read undecrypted and isEncrypted would answer false.
        doc->crypt = crypt;
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    // The entry takes over the reference to the buffer.
    pdf_get_xref_entry(ctx, doc, num)->stm_buf = stored;
}

// Takes over the caller's reference to `stm` and drops it on success and failure alike; an opened
// document keeps one of its own.
pdf_document* openWithStream(fz_context* ctx, fz_stream* stm)
{
    pdf_document* d = nullptr;
    fz_try(ctx)
    {
        d = pdf_open_document_with_stream(ctx, stm);
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, stm);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return d;
}

// Matches the password first, then unlocks `doc` by one of two routes: from revision 5 on MuPDF
// gets the password bytes, below that it gets the finished file key. An empty result means the
// document stays locked.
Unlocked unlockWithPassword(pdf_document* doc, const QString& password)
{
    fz_context* ctx = Context::ctx();
    if (!doc->crypt)
        return {PasswordKind::Owner, {}};
    const StandardSecurity s = standardSecurityOf(ctx, doc);
    const PasswordMatch m = matchStandardPassword(s, password);
    if (m.kind == PasswordKind::None)
        return {};
    // Only a form known to be right reaches MuPDF: a failed attempt there would leave the
    // document unable to decrypt.
    if (s.revision >= 5) {
        // MuPDF hashes the bytes it is given as they stand.
        if (m.bytes.contains('\0'))
            return {};
        int ok = 0;
        tryGuarded(
            [&](fz_context* c) { ok = pdf_authenticate_password(c, doc, m.bytes.constData()); });
        if (!ok)
            return {};
        return {m.kind, m.bytes};
    }
    // MuPDF would take the password through PDFDocEncoding, dropping what has no code there:
    // the file key is computed here and handed over.
    const QByteArray key = standardFileKey(s, m);
    // The room for the key in bytes: 128 bits give 16 and 40 bits give 5. A key of any other
    // length is refused rather than copied in part.
    const int room = std::clamp(pdf_crypt_length(ctx, doc->crypt) / 8, 0, 16);
    if (key.size() != room)
        return {};
    std::memcpy(pdf_crypt_key(ctx, doc->crypt), key.constData(), static_cast<size_t>(room));
    return {m.kind, m.bytes};
}

// The mutex is released on return, so the caller has to keep the document from being closed while
// it uses the pointer.
pdf_document* pdfDocument(const Document& d)
{
    auto core = coreOf(d);
    if (!core)
        throw PdfError(Status::DocumentClosed, std::string("the document has been closed"));
    std::lock_guard<std::recursive_mutex> g(core->mutex);
    if (!core->doc)
        throw PdfError(Status::DocumentClosed, std::string("the document has been closed"));
    return core->doc;
}

}  // namespace detail

namespace {

// The callers in this file check that `doc->crypt` is set before they come here.
detail::StandardSecurity securityOf(fz_context* ctx, pdf_document* doc)
{
    detail::StandardSecurity s;
    pdf_crypt* c = doc->crypt;
    s.revision = pdf_crypt_revision(ctx, c);
    s.keyLength = pdf_crypt_length(ctx, c) / 8;
    // From revision 5 on these entries are 48 bytes, a 32-byte hash and two 8-byte salts; before
    // that they are 32.
    const int n = s.revision >= 5 ? 48 : 32;
    s.o = QByteArray(reinterpret_cast<const char*>(pdf_crypt_owner_password(ctx, c)), n);
    s.u = QByteArray(reinterpret_cast<const char*>(pdf_crypt_user_password(ctx, c)), n);
    s.p = pdf_crypt_permissions(ctx, c);
    s.encryptMetadata = pdf_crypt_encrypt_metadata(ctx, c) != 0;
    // Only the first half of /ID enters the key. If it is missing, `id0` stays empty.
    pdf_obj* id = pdf_array_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(ID)), 0);
    if (pdf_is_string(ctx, id))
        s.id0 =
            QByteArray(pdf_to_str_buf(ctx, id), static_cast<qsizetype>(pdf_to_str_len(ctx, id)));
    return s;
}

}  // namespace

detail::StandardSecurity detail::standardSecurityOf(fz_context* ctx, pdf_document* doc)
{
    return securityOf(ctx, doc);
}

namespace {

// The leaves of the page tree, walked without recursion; nodes met twice count once.
int countPageLeaves(pdf_document* doc)
{
    std::vector<pdf_obj*> stack;
    std::unordered_set<int> seen;
    int leaves = 0;
    pdf_obj* root = guarded(
        [&](fz_context* ctx) { return pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages"); });
    if (root)
        stack.push_back(root);
    while (!stack.empty()) {
        pdf_obj* node = stack.back();
        stack.pop_back();
        const int num = guarded([&](fz_context* ctx) { return pdf_to_num(ctx, node); });
        // This also ends loops in which a kid names one of its ancestors. Direct objects have
        // number 0 and are not checked for repeats.
        if (num > 0 && !seen.insert(num).second)
            continue;
        pdf_obj* kids = nullptr;
        const bool isPage = guarded([&](fz_context* ctx) {
            kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
            pdf_obj* type = pdf_dict_get(ctx, node, PDF_NAME(Type));
            // A node of neither type is judged by its /Kids: with an array it is walked, without
            // one it counts as a page. A /Pages node without kids adds nothing.
            return pdf_name_eq(ctx, type, PDF_NAME(Page)) ||
                (!pdf_name_eq(ctx, type, PDF_NAME(Pages)) && !pdf_is_array(ctx, kids));
        });
        if (isPage) {
            if (leaves < std::numeric_limits<int>::max())
                ++leaves;
            continue;
        }
        const int n = guarded([&](fz_context* ctx) { return pdf_array_len(ctx, kids); });
        // Pushed from last to first, so that the stack yields the kids in page order.
        for (int i = n; i-- > 0;) {
            pdf_obj* kid = guarded([&](fz_context* ctx) {
                pdf_obj* k = pdf_array_get(ctx, kids, i);
                return pdf_is_dict(ctx, k) ? k : nullptr;
            });
            if (kid)
                stack.push_back(kid);
        }
    }
    return leaves;
}

}  // namespace

// Takes MuPDF's count when it is plausible, otherwise counts the leaves and writes the result to
// the root's /Count. With 120 cross-reference entries, a /Count of 5000 is rejected; if the tree
// holds 37 pages, 37 is stored and returned, and later calls accept it at once.
int detail::pageCountOf(pdf_document* doc)
{
    int count = -1;  // also when MuPDF refuses the value
    // A first look at a damaged tree may fail on an object that the reading it set off then
    // finds (in an object stream read in part, or by the repair of the cross-reference): the
    // second look counts what every later one will, so that the count never changes under the
    // document's readers, its saves among them.
    for (int look = 0; look < 2 && count <= 0; ++look)
        detail::tryGuarded([&](fz_context* ctx) { count = pdf_count_pages(ctx, doc); });
    const int objects = guarded([&](fz_context* ctx) { return pdf_xref_len(ctx, doc); });
    // Every page is an object of its own: a /Count beyond that cannot be what the tree holds.
    if (count >= 0 && count <= objects)
        return count;
    // MuPDF finds pages by /Count: the root gets the tree's own count, as a repair would.
    const int leaves = countPageLeaves(doc);
    // This changes the document in memory. A failure here is ignored, and the counted value is
    // returned all the same.
    detail::tryGuarded([&](fz_context* ctx) {
        pdf_obj* pages = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
        if (pdf_is_dict(ctx, pages))
            pdf_dict_put_int(ctx, pages, PDF_NAME(Count), leaves);
    });
    return leaves;
}

namespace {

// Goes by the wording of MuPDF's message, in any letter case, so it depends on those texts. A
// message with none of these phrases counts as damage.
Status classifyOpenError(const QString& message)
{
    static const char* const unsupported[] = {"encryption handler", "encryption version",
        "crypt revision", "encryption method", "Crypt Filter not"};
    for (const char* u : unsupported)
        if (message.contains(QLatin1String(u), Qt::CaseInsensitive))
            return Status::UnsupportedSecurity;
    return Status::Damaged;
}

// Takes over `pdoc` whatever the outcome. With NeedsPassword or WrongPassword the returned
// document is still open, so the caller can go on to authenticate; a missing catalog or a PdfError
// closes it.
OpenResult finishOpen(pdf_document* pdoc, QString path, QByteArray memory, const QString& password)
{
    OpenResult result;
    result.document = detail::DocumentAccess::adopt(pdoc, std::move(path), std::move(memory));
    Document& d = result.document;
    auto core = detail::coreOf(d);
    try {
        // MuPDF tries the empty password here, so an encrypted document that is not locked has
        // been opened by it.
        core->locked = guarded([&](fz_context* ctx) { return pdf_needs_password(ctx, pdoc) != 0; });
        const bool locked = core->locked;
        if (!d.isEncrypted())
            core->auth = PasswordKind::Owner;
        else if (!locked) {
            // The empty password may be the user's or the owner's, and the permissions depend on
            // which.
            core->auth = d.checkPassword(QString());
            core->password = QString();
        }
        // A password that does not match is an error only for a locked document. One that the
        // empty password opened stays open with the rights it has; a matching owner password
        // raises them.
        if (!password.isEmpty() && d.isEncrypted() &&
            d.authenticate(password) == PasswordKind::None && locked) {
            result.status = Status::WrongPassword;
            return result;
        }
        if (d.needsPassword()) {
            result.status = Status::NeedsPassword;
            return result;
        }
        auto rootRead = [&] {
            return guarded([&](fz_context* ctx) {
                return pdf_is_dict(
                           ctx, pdf_dict_get(ctx, pdf_trailer(ctx, pdoc), PDF_NAME(Root))) != 0;
            });
        };
        bool hasRoot = rootRead();
        // Skipped when MuPDF has already tried a repair while opening.
        if (!hasRoot && !pdoc->repair_attempted) {
            // The sections read hold no catalog, as when a /Prev names its own or a later
            // section and the loop cut leaves the older ones unread: the objects are found
            // again by a repair, as MuPDF does when the cross-reference cannot be read.
            detail::tryGuarded([&](fz_context* ctx) {
                // This index remembers the cross-reference section in which an object was found.
                // The repair replaces the sections, so the index is cleared before it and again
                // after it, when lookups may have filled it.
                if (pdoc->xref_index)
                    std::memset(pdoc->xref_index, 0, sizeof(int) * size_t(pdoc->max_xref_len));
                pdf_repair_xref(ctx, pdoc);
                if (pdoc->xref_index)
                    std::memset(pdoc->xref_index, 0, sizeof(int) * size_t(pdoc->max_xref_len));
                pdf_repair_trailer(ctx, pdoc);
            });
            // Looked at again even when the repair failed, since only the presence of a catalog
            // decides.
            hasRoot = rootRead();
        }
        if (!hasRoot) {
            d.close();
            return {Status::Damaged, Document(), QStringLiteral("no document catalog")};
        }
        // A metadata stream that cannot be read stays as MuPDF reads it.
        detail::tryGuarded([&](fz_context* ctx) { detail::holdClearMetadata(ctx, pdoc); });
        result.status = Status::Ok;
        return result;
    } catch (const PdfError& e) {
        d.close();
        return {Status::Damaged, Document(), e.message()};
    }
}

// A document of the public-key security handler, decrypted for a key of the user; nothing when
// it is no such document. It reads from its changed bytes and is always saved in full.
std::optional<OpenResult> openPublicKey(
    const QString& path, const QByteArray& memory, const QString& password)
{
    // An empty buffer means the document came from a file, which is then read whole.
    QByteArray bytes = memory;
    if (bytes.isEmpty()) {
        QFile file;
        // With no result the caller reports the error it already has.
        if (!qx::platform::openForReading(file, path))
            return std::nullopt;
        bytes = file.readAll();
    }
    if (!bytes.contains("Adobe.PubSec"))
        return std::nullopt;
    // Gives `bytes` a buffer of its own, so that changes made to it cannot reach the caller's
    // `memory`.
    bytes.detach();
    PublicKeyState state;
    QString error;
    pdf_document* doc = detail::openPublicKeyDocument(bytes, &state, &error);
    // The handler was recognised but no key of the user fits, which callers can tell from other
    // refusals by the flag.
    if (!doc && error == QLatin1String(detail::kNoRecipientKey)) {
        OpenResult r {Status::UnsupportedSecurity, Document(), error};
        r.forAnotherCertificate = true;
        return r;
    }
    if (!doc)
        return std::nullopt;  // the handler's own refusal stands
    // Passing `bytes` shares its buffer, so the core keeps alive the very memory the document
    // reads from.
    OpenResult r = finishOpen(doc, path, bytes, password);
    if (r.ok()) {
        auto core = detail::coreOf(r.document);
        core->publicKey = state;
        core->appendable = false;
    }
    return r;
}

// A file read through one window of its bytes. Reading a document's objects seeks to each of
// them for a few hundred bytes; a seek inside the window moves in it, so opening and walking a
// document takes a system call per window rather than two per object.
struct FileWindow {
    // Owned by the window and closed in dropWindow.
    int fd = -1;
    std::int64_t start = 0;  // the file offset of the window's first byte
    // The valid bytes in the window; 0 until something has been read, so no seek can land in an
    // empty window.
    size_t length = 0;
    unsigned char bytes[64 * 1024];
};

// Fills the window from `stm->pos`, which stands for the file offset just past the buffered bytes.
// Reading 65536 bytes at offset 100000 makes the window cover 100000 to 165535 and moves `pos` to
// 165536.
int nextWindow(fz_context* ctx, fz_stream* stm, size_t)
{
    auto* w = static_cast<FileWindow*>(stm->state);
    ssize_t n = 0;
    do {
        // pread leaves the descriptor's own offset alone. That matters because openUnchangedCopy
        // duplicates the descriptor, and duplicates share one offset. A read interrupted by a
        // signal is repeated.
        n = ::pread(w->fd, w->bytes, sizeof w->bytes, off_t(stm->pos));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", std::strerror(errno));
    w->start = stm->pos;
    w->length = size_t(n);
    stm->rp = w->bytes;
    stm->wp = w->bytes + n;
    stm->pos += n;
    if (n == 0)
        return EOF;
    // MuPDF expects the first new byte as the result, already consumed.
    return *stm->rp++;
}

void seekWindow(fz_context* ctx, fz_stream* stm, std::int64_t offset, int whence)
{
    auto* w = static_cast<FileWindow*>(stm->state);
    if (whence == SEEK_CUR) {
        // The reading position is the window's end less the bytes not yet read: 165536 with 36
        // left is 165500.
        offset += stm->pos - (stm->wp - stm->rp);
    } else if (whence == SEEK_END) {
        // Only the file size is wanted. That the shared offset moves does no harm, since reads
        // give their own.
        const off_t end = ::lseek(w->fd, 0, SEEK_END);
        if (end < 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek: %s", std::strerror(errno));
        offset += end;
    }
    if (offset < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek: %s", std::strerror(EINVAL));
    // Inside the window only the pointers move. With a window at 100000 of 65536 bytes, offset
    // 120000 puts `rp` 20000 bytes in, and `pos` is the window's end again.
    if (offset >= w->start && offset < w->start + std::int64_t(w->length)) {
        stm->rp = w->bytes + (offset - w->start);
        stm->wp = w->bytes + w->length;
        stm->pos = w->start + std::int64_t(w->length);
    } else {
        // Equal pointers make the next read call nextWindow at the new offset. The old window's
        // bounds stay, so a seek back before that read can still use it.
        stm->rp = stm->wp = w->bytes;
        stm->pos = offset;
    }
}

void dropWindow(fz_context* ctx, void* state)
{
    auto* w = static_cast<FileWindow*>(state);
    ::close(w->fd);
    fz_free(ctx, w);
}

// A window on `fd`, which the stream closes (on failure too).
fz_stream* openFdWindow(fz_context* ctx, int fd)
{
    FileWindow* w = nullptr;
    fz_try(ctx)
    {
        w = static_cast<FileWindow*>(fz_malloc(ctx, sizeof(FileWindow)));
    }
    fz_catch(ctx)
    {
        ::close(fd);
        fz_rethrow(ctx);
    }
    w->fd = fd;
    w->start = 0;
    w->length = 0;
    fz_stream* stm = fz_new_stream(ctx, w, nextWindow, dropWindow);  // drops `w` on failure
    // A new stream has no seek function, and MuPDF needs one to reach objects by their offsets.
    stm->seek = seekWindow;
    return stm;
}

fz_stream* openFileWindow(fz_context* ctx, const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot open file '%s': %s", path, std::strerror(errno));
    return openFdWindow(ctx, fd);
}

// An empty path selects the buffer, otherwise the file is read.
OpenResult openStream(QString path, QByteArray memory, const QString& password)
{
    pdf_document* doc = nullptr;
    try {
        const QByteArray fsPath = qx::platform::nativePath(path);
        const bool fromMemory = path.isEmpty();
        // Taken before `memory` is moved into finishOpen below; the move hands on the same buffer,
        // so the pointer stays valid for the document.
        const unsigned char* data = reinterpret_cast<const unsigned char*>(memory.constData());
        const size_t len = static_cast<size_t>(memory.size());
        doc = guarded([&](fz_context* ctx) {
            return detail::openWithStream(ctx,
                fromMemory ? fz_open_memory(ctx, data, len)
                           : openFileWindow(ctx, fsPath.constData()));
        });
    } catch (const PdfError& e) {
        // Kept apart from the classification, which would report a lack of memory as damage.
        if (e.code() == Status::OutOfMemory)
            return {Status::OutOfMemory, Document(), e.message()};
        const Status status = classifyOpenError(e.message());
        if (status == Status::UnsupportedSecurity)
            if (std::optional<OpenResult> r = openPublicKey(path, memory, password))
                return std::move(*r);
        return {status, Document(), e.message()};
    }
    return finishOpen(doc, std::move(path), std::move(memory), password);
}

}  // namespace

Document::Document() = default;
Document::~Document() = default;
Document::Document(const Document&) = default;
Document& Document::operator=(const Document&) = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::Document(std::shared_ptr<detail::DocHandle> d)
    : d_(std::move(d))
{}

// The file is checked before MuPDF sees it, so that a missing, unreadable or non-regular file
// gives FileError rather than Damaged.
OpenResult Document::open(const QString& path, const QString& password)
{
    struct stat st {};
    if (!qx::platform::statPath(path, &st))
        return {Status::FileError, Document(),
            QStringLiteral("file not found: %1").arg(qx::platform::displayPath(path))};
    const QByteArray native = qx::platform::nativePath(path);
    if (!S_ISREG(st.st_mode) || ::access(native.constData(), R_OK) != 0)
        return {Status::FileError, Document(),
            QStringLiteral("cannot read file: %1").arg(qx::platform::displayPath(path))};
    // The absolute path is stored, so a later change of working directory does not alter which
    // file it names.
    OpenResult r = openStream(qx::platform::absolutePath(path), QByteArray(), password);
    // The file may have become unreadable after the first check; the failure is then the file's
    // and not the content's.
    if (r.status == Status::Damaged && ::access(native.constData(), R_OK) != 0)
        r.status = Status::FileError;
    return r;
}

// The document gets an empty path, which is also how openStream knows to read the buffer.
OpenResult Document::openMemory(const QByteArray& bytes, const QString& password)
{
    if (bytes.isEmpty())
        return {Status::Damaged, Document(), QStringLiteral("empty buffer")};
    // Keep a private, stable copy: MuPDF reads from it lazily.
    QByteArray copy(bytes.constData(), bytes.size());
    return openStream(QString(), std::move(copy), password);
}

// Collects the source, path and password under the lock, then opens the copy in `family` after
// releasing it, so other users of this document do not wait for the parsing. A null Document is
// returned whenever no such copy can be made.
Document Document::openUnchangedCopy(ContextFamily& family) const
{
    if (!d_)
        return Document();
    // What the document reads from: its file, through a second descriptor of the one it reads
    // (the same bytes even when the name now leads elsewhere), or its buffer.
    int fd = -1;
    QByteArray memory;
    QString path;
    QString password;
    {
        detail::DocLock lock(d_->core);
        const detail::DocCore& core = lock.core();
        pdf_document* doc = lock.doc();
        // The copy is read from the stored bytes, so it would not match a document with unsaved
        // edits or pending security. Locked and public-key documents are excluded too.
        if (!core.isOpen() || !doc || !doc->file || core.locked || core.publicKey ||
            core.pendingSecurity || pdf_has_unsaved_changes(Context::ctx(), doc))
            return Document();
        // The stream's state is a FileWindow only if it uses nextWindow, so this test has to come
        // before the cast.
        if (doc->file->next == nextWindow) {
            fd = ::fcntl(static_cast<FileWindow*>(doc->file->state)->fd, F_DUPFD_CLOEXEC, 0);
            if (fd < 0)
                return Document();
            path = core.path;
        } else if (!core.memory.isEmpty()) {
            // Shares the buffer, which therefore outlives a close of this document.
            memory = core.memory;
        } else {
            return Document();
        }
        password = core.password.value_or(QString());
    }
    // Declared outside the try block, so that finishOpen and a close after failure also run in the
    // family's context.
    std::optional<ContextScope> scope;
    pdf_document* doc = nullptr;
    try {
        scope.emplace(family);
        doc = guarded([&](fz_context* ctx) {
            fz_stream* stm = nullptr;
            if (fd >= 0) {
                const int owned = fd;
                // From here on openFdWindow closes the descriptor on failure, and the handler
                // below must not close it a second time.
                fd = -1;  // the stream closes it from here on
                stm = openFdWindow(ctx, owned);
            } else {
                stm =
                    fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(memory.constData()),
                        size_t(memory.size()));
            }
            return detail::openWithStream(ctx, stm);
        });
    } catch (const PdfError&) {
        if (fd >= 0)
            ::close(fd);
        return Document();
    }
    OpenResult r = finishOpen(doc, std::move(path), std::move(memory), password);
    if (!r.ok()) {
        // A result that still wants a password holds an open document, which must be closed while
        // the scope is in force.
        r.document.close();
        return Document();
    }
    return r.document;
}

Document Document::createBlank()
{
    pdf_document* doc = guarded([](fz_context* ctx) { return pdf_create_document(ctx); });
    Document d = detail::DocumentAccess::adopt(doc);
    // With no encryption there is nothing to restrict, so the creator has owner rights.
    detail::coreOf(d)->auth = PasswordKind::Owner;
    return d;
}

bool Document::isNull() const
{
    return !d_;
}
// Takes no DocLock, so a null or closed document answers false where most other queries throw.
bool Document::isOpen() const
{
    return d_ && d_->core->isOpen();
}

// Closes the document for every copy that shares the handle; those copies are then closed but not
// null.
void Document::close()
{
    if (!d_)
        return;
    std::lock_guard<std::recursive_mutex> g(d_->core->mutex);
    d_->core->close();
}

// Still answers after the document has been closed.
QString Document::path() const
{
    return d_ ? d_->core->path : QString();
}

bool Document::isEncrypted() const
{
    DocLock l(detail::coreOf(*this));
    return l.doc()->crypt != nullptr;
}

bool Document::needsPassword() const
{
    DocLock l(detail::coreOf(*this));
    return l.core().locked;
}

// Only compares; neither the lock state nor the stored password changes.
PasswordKind Document::checkPassword(const QString& password) const
{
    DocLock l(detail::coreOf(*this));
    if (!l.doc()->crypt)
        return PasswordKind::Owner;
    // The accessors used there do not throw (indirect objects resolve to null on error).
    return detail::checkStandardPassword(securityOf(Context::ctx(), l.doc()), password);
}

// A locked document is unlocked in MuPDF, while for one already open the password is only matched.
// The result is the kind of this password, which may differ from authenticatedAs afterwards.
PasswordKind Document::authenticate(const QString& password)
{
    DocLock l(detail::coreOf(*this));
    pdf_document* doc = l.doc();
    if (!doc->crypt)
        return PasswordKind::Owner;
    QByteArray bytes;
    PasswordKind kind;
    if (needsPassword()) {
        const detail::Unlocked u = detail::unlockWithPassword(doc, password);
        if (u.kind == PasswordKind::None)
            return u.kind;
        kind = u.kind;
        bytes = u.bytes;
        l.core().locked = false;
        // finishOpen returned before this step when the document was locked, so it is made up for
        // here. A failure leaves the metadata as MuPDF reads it.
        detail::tryGuarded([&](fz_context* ctx) { detail::holdClearMetadata(ctx, doc); });
    } else {
        const detail::PasswordMatch m =
            detail::matchStandardPassword(securityOf(Context::ctx(), doc), password);
        kind = m.kind;
        bytes = m.bytes;
        if (kind == PasswordKind::None)
            return kind;
    }
    // Rights are not lowered: after an owner password, a matching user password returns User but
    // leaves `auth` and the stored password as they were.
    if (kind == PasswordKind::Owner || l.core().auth == PasswordKind::None) {
        l.core().auth = kind;
        l.core().password = password;
        l.core().passwordBytes = bytes;
    }
    return kind;
}

PasswordKind Document::authenticatedAs() const
{
    DocLock l(detail::coreOf(*this));
    return l.core().auth;
}

// Before revision 3 the bits 0x100 to 0x800 carried no meaning, so they are cleared and derived
// from the older, broader rights. A `p` of 0xF14 becomes 0x014, then copying (0x10) adds 0x200 and
// printing (0x4) adds 0x800, giving 0xA14.
uint32_t permissionsByRevision(int revision, uint32_t p)
{
    if (revision >= 3)
        return p;
    p &= ~0xF00u;
    if (p & 0x20u)
        p |= 0x100u;
    if (p & 0x10u)
        p |= 0x200u;
    if (p & 0x8u)
        p |= 0x400u;
    if (p & 0x4u)
        p |= 0x800u;
    return p;
}

// An unencrypted document grants everything, hence all bits set.
uint32_t Document::permissionBits() const
{
    DocLock l(detail::coreOf(*this));
    if (!l.doc()->crypt)
        return 0xFFFFFFFFu;
    fz_context* ctx = Context::ctx();
    return permissionsByRevision(pdf_crypt_revision(ctx, l.doc()->crypt),
        static_cast<uint32_t>(pdf_crypt_permissions(ctx, l.doc()->crypt)));
}

// The owner is not bound by the permission bits, so they are read only for others.
bool Document::hasPermission(Permission permission) const
{
    if (authenticatedAs() == PasswordKind::Owner)
        return true;
    return (permissionBits() & static_cast<uint32_t>(permission)) != 0;
}

bool Document::wasRepaired() const
{
    DocLock l(detail::coreOf(*this));
    return pdf_was_repaired(Context::ctx(), l.doc()) != 0;
}

bool Document::hasXrefStreams() const
{
    DocLock l(detail::coreOf(*this));
    return l.doc()->has_xref_streams != 0;
}

// Throws for a locked document, whose page tree cannot be relied on before decryption. Although
// const, the call may correct the root's /Count through pageCountOf.
int Document::pageCount() const
{
    DocLock l(detail::coreOf(*this));
    if (needsPassword())
        throw PdfError(Status::NeedsPassword, std::string("the document is locked"));
    return detail::pageCountOf(l.doc());
}

}  // namespace qx::pdfcore
