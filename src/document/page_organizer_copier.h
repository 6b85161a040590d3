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

// Carries the source's optional content into the copier's target for the groups (layers) that
// copied objects use and the target's /OCProperties does not list yet: the groups join /OCGs, and
// the source's default configuration gives their /ON, /OFF, /Locked and radio-button states and
// their place in /Order (groups nobody copied left out). Called again after more pages are copied,
// it adds only the groups those brought. What cannot be read is left out.
void carryOptionalContent(const pdfcore::Document& source, ObjectCopier& copier);

}  // namespace qx::document
