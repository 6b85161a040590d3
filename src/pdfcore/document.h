// A PDF document: open, authenticate, create. Copies share one document (shared handle).
#pragma once

#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QString>

#include "pdfcore/context.h"

namespace qx::pdfcore {

class ContextFamily;

namespace detail {
struct DocHandle;
struct DocumentAccess;
}  // namespace detail

// Access permission bits of the standard security handler (the /P entry).
// /P as a security of this revision means it (see Document::permissionBits).
uint32_t permissionsByRevision(int revision, uint32_t p);

enum class Permission : uint32_t {
    Print = 1u << 2,
    Modify = 1u << 3,
    Copy = 1u << 4,
    Annotate = 1u << 5,
    FillForms = 1u << 8,
    Accessibility = 1u << 9,
    Assemble = 1u << 10,
    PrintHighQuality = 1u << 11,
};

// Which password a document was unlocked with.
enum class PasswordKind { None, User, Owner };

struct OpenResult;

class Document {
public:
    Document();  // a null document
    ~Document();
    Document(const Document&);
    Document& operator=(const Document&);
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    // Opens a file or a buffer. With a password, unlocks with it; without one, only documents
    // whose user password is empty open unlocked. A locked document (NeedsPassword or
    // WrongPassword) is returned in the result so that authenticate() can be tried again.
    static OpenResult open(const QString& path, const QString& password = {});
    static OpenResult openMemory(const QByteArray& bytes, const QString& password = {});
    // A new document with a catalog and an empty page tree. Throws PdfError on failure.
    static Document createBlank();
    // This document as it was read, opened a second time in `family` from the same file or
    // bytes (unlocked with the same password), for drawing its pages on threads that share
    // nothing with this one's. Null when it changed since it was read or cannot be read so.
    // The copy is used, closed and dropped under a ContextScope of `family`.
    Document openUnchangedCopy(ContextFamily& family) const;

    bool isNull() const;
    bool isOpen() const;  // not null and not closed
    // Closes the document for every handle; objects and pages of it turn into errors.
    void close();

    QString path() const;  // empty for documents from memory or created blank
    bool isEncrypted() const;
    bool needsPassword() const;  // encrypted and not unlocked yet
    // Tests a password without changing the document.
    PasswordKind checkPassword(const QString& password) const;
    // Unlocks with a user or owner password; None (and no change) when it is neither.
    PasswordKind authenticate(const QString& password);
    // None while locked; Owner for unencrypted documents.
    PasswordKind authenticatedAs() const;

    // The /P value as the file's security revision reads it (all bits set when not encrypted):
    // before revision 3, bits 9-12 follow bits 6, 5, 4 and 3 (forms with annotations,
    // accessibility with copying, assembly with changes, high-quality printing with printing).
    // Every permission gate reads this.
    uint32_t permissionBits() const;
    // True when the bit is granted or the document was unlocked with the owner password.
    bool hasPermission(Permission permission) const;

    bool wasRepaired() const;  // MuPDF had to rebuild the cross-reference table
    // The file was read with at least one cross-reference stream.
    bool hasXrefStreams() const;
    int pageCount() const;  // throws PdfError when closed or locked

    // The same underlying document.
    bool operator==(const Document& other) const { return d_ == other.d_; }
    bool operator!=(const Document& other) const { return d_ != other.d_; }

private:
    friend struct detail::DocumentAccess;
    explicit Document(std::shared_ptr<detail::DocHandle> d);
    std::shared_ptr<detail::DocHandle> d_;
};

struct OpenResult {
    Status status = Status::Failed;
    Document document;  // open (Ok), or locked (NeedsPassword / WrongPassword), else null
    QString message;    // MuPDF's message when the file did not open
    // UnsupportedSecurity of certificate security none of whose recipient entries the user's
    // keys open: the file is meant for someone else.
    bool forAnotherCertificate = false;
    bool ok() const { return status == Status::Ok; }
    explicit operator bool() const { return ok(); }
};

}  // namespace qx::pdfcore
