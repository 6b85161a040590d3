// Internal to src/pdfcore: password checks of the standard security handler (revisions 2-6),
// computed on their own so that testing a password never changes the document.
#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "pdfcore/document.h"

namespace qx::pdfcore::detail {

struct StandardSecurity {
    int revision = 0;
    int keyLength = 5;  // bytes, revisions 2-4
    QByteArray o, u;    // 32 bytes (R2-4) or 48 (R5-6)
    QByteArray id0;     // first element of the trailer /ID
    int32_t p = 0;
    bool encryptMetadata = true;
};

// SASLprep (RFC 4013: non-ASCII spaces to spaces, characters mapped to nothing dropped, NFKC)
// of a password, as UTF-8 of at most 127 bytes.
QByteArray saslPrep(const QString& password);
// The password bytes a new security of this revision stores: PDFDocEncoding for R2-4 (nullopt
// when a character has no code there), SASLprep'd UTF-8 for R5-6.
std::optional<QByteArray> storedPasswordBytes(int revision, const QString& password);
// The byte forms a typed password may have been stored in, in the order they are tried:
// R2-4: PDFDocEncoding (when every character has a code there), UTF-8, then Windows-1252 with
// '?' for every character it cannot hold (what LibreOffice writes); R5-6: SASLprep'd UTF-8, then
// UTF-8 as typed. Each form once.
QList<QByteArray> passwordForms(int revision, const QString& password);

// The first form of a password that opens the security, and as what.
struct PasswordMatch {
    PasswordKind kind = PasswordKind::None;
    QByteArray bytes;
};
PasswordMatch matchStandardPassword(const StandardSecurity& sec, const QString& password);
// Revisions 2-4: the file key a matched password gives (Algorithm 2).
QByteArray standardFileKey(const StandardSecurity& sec, const PasswordMatch& match);

// Owner when it is the owner password, User when it is the user password, else None.
PasswordKind checkStandardPassword(const StandardSecurity& sec, const QString& password);
// Whether the password is the user password (an owner password may be one as well).
bool isStandardUserPassword(const StandardSecurity& sec, const QString& password);
// Revisions 2-4: the user password that an owner password unlocks, without its padding.
QByteArray recoverStandardUserPassword(const StandardSecurity& sec, const QString& ownerPassword);
// Revisions 5-6: /U, /UE, /O, /OE and /Perms for new passwords over the same file key. An empty
// `userPassword` with `keepUser` keeps /U and /UE as they are, and
// `keepOwner` with it /O and /OE.
struct RekeyedEntries {
    QByteArray u, ue, o, oe, perms;
};
RekeyedEntries rekeyStandardR6(const StandardSecurity& sec, const QByteArray& fileKey,
    const QString& userPassword, bool keepUser, const QByteArray& oldUe,
    const QString& ownerPassword, bool keepOwner, const QByteArray& oldOe, int32_t permissions,
    bool encryptMetadata);

}  // namespace qx::pdfcore::detail
