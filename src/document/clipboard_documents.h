// The PDF documents on the clipboard: its "application/pdf" data, else the PDF files its URL
// list names (a file manager's copy).
#pragma once

#include "pdfcore/document.h"

#include <vector>

namespace qx::document {

// True when the clipboard holds PDF data or names a local file ending in ".pdf".
bool ClipboardHoldsDocuments();
// The documents the clipboard holds that open without a password, in its order.
std::vector<qx::pdfcore::Document> ClipboardDocuments();

}  // namespace qx::document
