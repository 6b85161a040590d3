// The document model's use of the core's object copier, and outline helpers of the page
// operations and the merge.
#pragma once

#include "pdfcore/object_copier.h"

namespace qx::document {

using pdfcore::cloneDirect;
using pdfcore::ObjectCopier;

// Appends an outline item (indirect) as the last top-level item of the document's outline,
// creating the outline root when missing; the root's /Count grows by one.
void appendTopLevelOutline(const pdfcore::Document& document, pdfcore::Object item);

}  // namespace qx::document
