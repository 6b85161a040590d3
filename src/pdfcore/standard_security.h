// Internal to src/pdfcore: password checks of the standard security handler (revisions 2-6),
// computed on their own so that testing a password never changes the document.
#pragma once

#include <cstdint>

#include <QByteArray>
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

// The password bytes the handler hashes: PDFDocEncoding for R2-4, UTF-8 (NFKC) for R5-6.
QByteArray passwordBytes(int revision, const QString& password);

// Owner when it is the owner password, User when it is the user password, else None.
PasswordKind checkStandardPassword(const StandardSecurity& sec, const QString& password);

}  // namespace qx::pdfcore::detail
