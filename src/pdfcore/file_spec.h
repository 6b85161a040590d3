// File specifications: the path a specification names and new specifications for a path or a URL.
#pragma once

#include "pdfcore/document.h"
#include "pdfcore/object.h"

#include <QString>

namespace qx::pdfcore {

// A string, or a dictionary's "UF", else its "F", else the "F" of its "Win" dictionary;
// empty for anything else.
QString fileSpecPath(const Object& spec);
// A new direct dictionary {Type Filespec, F path, UF path} (PDF text strings).
Object newFileSpec(const Document& document, const QString& path);
// A new direct dictionary {FS URL, F url} (the URL as a byte string of 7-bit characters).
Object newUrlFileSpec(const Document& document, const QString& url);

}  // namespace qx::pdfcore
