// The markup annotations of each page by the dictionary their "IRT" names: an index kept as
// annotations are made, relinked and released, so that the replies, group members and review
// states of a comment are found without a pass over the page's annotations.
#pragma once

#include "pdfcore/object.h"

#include <vector>

class CPDE_MarkupAnnot;
class IPDE_PEPage;

namespace qx::annot {

// Files `annot` under its page and the dictionary its "IRT" names now, or takes it out when it
// names none. A markup annotation files itself when it is made; code that sets or removes the
// "IRT" of an annotation on a page calls this after.
void FileReplyLink(CPDE_MarkupAnnot* annot);
// Takes `annot` out of the index (it goes).
void ForgetReplyLink(CPDE_MarkupAnnot* annot);

// The markup annotations of `page`, other than the one of `dict`, whose "IRT" names `dict`
// (equal as Object::operator== has it), in the page's order.
std::vector<CPDE_MarkupAnnot*> IndexedReplies(IPDE_PEPage* page, const qx::pdfcore::Object& dict);
// The same found by a pass over all of the page's annotations.
std::vector<CPDE_MarkupAnnot*> ScannedReplies(IPDE_PEPage* page, const qx::pdfcore::Object& dict);

}  // namespace qx::annot
