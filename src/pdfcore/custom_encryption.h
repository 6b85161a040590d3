// Writing a document with an Encrypt dictionary the caller built and a file key the caller
// holds (security handlers other than the standard one, such as certificate encryption).
#pragma once

#include <QByteArray>

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/security.h"

namespace qx::pdfcore {

// The document saved in full with every string and stream encrypted with the object keys of
// `fileKey` (16 bytes; ISO 32000 algorithm 1: RC4, or AES-128 CBC with "sAlT" and a random
// initialisation vector), `encryptDictionary` (of `document`) as the trailer's /Encrypt and a
// new /ID, both stored plain. Metadata streams stay plain when `encryptMetadata` is false.
// The document itself is not changed. Throws PdfError (InvalidArgument for a key of another
// length, a cipher None or a dictionary that is not one of the document).
QByteArray saveWithEncryptDictionary(const Document& document, const Object& encryptDictionary,
    const QByteArray& fileKey, Cipher cipher, bool encryptMetadata);

}  // namespace qx::pdfcore
