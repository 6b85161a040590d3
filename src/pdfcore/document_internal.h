// Internal to src/pdfcore: the state behind a Document and access to its pdf_document.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QByteArray>

#include "pdfcore/document.h"
#include "pdfcore/mupdf_internal.h"
#include "pdfcore/page_tree.h"
#include "pdfcore/security.h"

namespace qx::pdfcore::detail {

struct FontSubset;

// Shared by the document handles and by every object, page or other handle made from it (the
// "alive" token): after close() the pdf_document is gone and every use is a DocumentClosed error.
struct DocCore {
    std::recursive_mutex mutex;  // one thread at a time inside one document
    pdf_document* doc = nullptr;
    QByteArray memory;  // backing bytes of a document opened from memory
    QString path;
    PasswordKind auth = PasswordKind::None;
    // pdf_needs_password tries the empty password, which undoes an earlier unlock: it is asked
    // once at open and the answer kept here.
    bool locked = false;
    // The password that unlocked the document: qpdf needs it to keep the encryption.
    std::optional<QString> password;
    // That password in the form the document's security stores it.
    QByteArray passwordBytes;
    std::weak_ptr<DocHandle> handle;  // to hand out Document handles again
    // MuPDF reads the bytes an incremental save appends to: false after a save whose file
    // MuPDF did not write itself (object streams), so an append would not match the file.
    bool appendable = true;
    // Security the next save writes (setPendingSecurity).
    std::optional<PendingSecurity> pendingSecurity;
    // A public-key encrypted document, decrypted as it was opened: what its security was.
    std::optional<PublicKeyState> publicKey;
    // Where the pages are in the page tree, as far as look-ups have learnt it.
    PageTree pageTree;
    // The page tree was checked and repaired since it was read or changed from outside the page
    // operations (which keep it sound): the next operation need not walk it again.
    bool pageTreeChecked = false;
    // The object numbers of the simple base-14 font dictionaries editing fonts made, by their
    // BaseFont: a later font of the same face draws with the same dictionary.
    std::map<std::string, int> base14Fonts;
    // The CID fonts editing fonts made, whose embedded programs are cut to the glyphs drawn.
    std::vector<std::shared_ptr<FontSubset>> fontSubsets;
    // Changes made through objects (their setters count them), for what is read once per state.
    std::uint64_t changes = 0;
    // Of those, changes of a dictionary's /T or /Parent (what form fields' full names are made
    // of), and saves that read the objects again.
    std::uint64_t nameChanges = 0;
    // The named destinations by name (kept objects), as read at `destNamesAt` changes.
    std::map<QByteArray, pdf_obj*> destNames;
    std::optional<std::uint64_t> destNamesAt;
    void forgetNamedDestinations(fz_context* ctx);  // never throws
    // Set by open() and by every save under the lock; read without it by isOpen().
    std::atomic<bool> open {false};

    ~DocCore();
    bool isOpen() const { return open.load(std::memory_order_acquire); }
    void close();  // caller holds mutex
};

// The object Document handles share; closes the document when the last handle goes.
struct DocHandle {
    std::shared_ptr<DocCore> core;
    ~DocHandle();
};

// A locked, open document. Throws PdfError(DocumentClosed) when the document is null or closed.
class DocLock {
public:
    explicit DocLock(const std::shared_ptr<DocCore>& core);
    pdf_document* doc() const { return core_->doc; }
    DocCore& core() const { return *core_; }

private:
    std::shared_ptr<DocCore> core_;
    std::unique_lock<std::recursive_mutex> lock_;
};

struct DocumentAccess {
    static std::shared_ptr<DocCore> core(const Document& d);         // null for a null document
    static Document fromCore(const std::shared_ptr<DocCore>& core);  // null when all handles went
    static Document adopt(pdf_document* doc, QString path = {}, QByteArray memory = {});
};

// Opens a document encrypted for certificates from its bytes: `bytes` is changed to what the
// document then reads from (kept alive by the caller). Null, with `error` set, when it is no
// public-key document or no recipient entry opens.
pdf_document* openPublicKeyDocument(QByteArray& bytes, PublicKeyState* state, QString* error);
// The error of openPublicKeyDocument when none of the user's keys opens a recipient entry.
inline constexpr char kNoRecipientKey[] =
    "unknown encryption handler: no certificate of the user opens the document";

// Opens a document over `stm` and drops the stream (the document keeps its own reference);
// for use inside guarded().
pdf_document* openWithStream(fz_context* ctx, fz_stream* stm);

// Whether security leaves the document's metadata stream in the clear (crypt filters, with
// /EncryptMetadata false).
bool metadataInTheClear(fz_context* ctx, pdf_crypt* crypt);
// The catalog's /Metadata stream when it has no crypt filter of its own: its object number,
// else 0. For use inside guarded().
int metadataStreamNumber(fz_context* ctx, pdf_document* doc);
// MuPDF decrypts a metadata stream stored in the clear all the same: when the document's
// security leaves it so, its bytes as stored are kept in memory, where every later read and
// MuPDF's writer take them from. The document must be unlocked; for use inside guarded().
void holdClearMetadata(fz_context* ctx, pdf_document* doc);

// Unlocks an encrypted document with a password tried in every form its security may store it
// in (passwordForms): what it opened as and the form that did, or None with the document left as
// it was. Never throws for a refused password (caller holds the lock, if any).
struct Unlocked {
    PasswordKind kind = PasswordKind::None;
    QByteArray bytes;
};
Unlocked unlockWithPassword(pdf_document* doc, const QString& password);

struct StandardSecurity;
// The standard security values of an encrypted document (caller holds the lock).
StandardSecurity standardSecurityOf(fz_context* ctx, pdf_document* doc);

// Replaces the raw (still filtered) bytes of stream object `num` by what `change` makes of them;
// for use inside guarded() or fz_try.
void replaceRawStream(fz_context* ctx, pdf_document* doc, int num, int gen,
    const std::function<QByteArray(const QByteArray&)>& change);

// The page look-ups of page_tree.h through the document's own index (caller holds the lock).
inline pdf_obj* lookupPageObject(fz_context* ctx, DocCore& core, int index)
{
    return lookupPageObject(ctx, core.pageTree, core.doc, index);
}
inline int lookupPageNumber(fz_context* ctx, DocCore& core, pdf_obj* page)
{
    return lookupPageNumber(ctx, core.pageTree, core.doc, page);
}
inline pdf_page* loadPage(fz_context* ctx, DocCore& core, int index)
{
    return loadPage(ctx, core.pageTree, core.doc, index);
}
// After any change to the page tree (never throws).
inline void forgetPageTree(DocCore& core)
{
    core.pageTree.forget(Context::ctx());
}

// Cuts the embedded program of every CID font editing fonts made to the glyphs drawn with it so
// far, before a save (caller holds the lock; never throws but out of memory).
void cutFontSubsets(DocCore& core);

// The number of pages of an unlocked document, as Document::pageCount() gives it.
int pageCountOf(pdf_document* doc);

// Shorthands for other pdfcore files.
inline std::shared_ptr<DocCore> coreOf(const Document& d)
{
    return DocumentAccess::core(d);
}
// The pdf_document of an open document; throws PdfError(DocumentClosed) otherwise.
// Lock the document (DocLock) around any use from more than one thread.
pdf_document* pdfDocument(const Document& d);

}  // namespace qx::pdfcore::detail
