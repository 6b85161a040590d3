// The annotations of each page by the dictionary their "IRT" names: an index kept as markup
// annotations are made, relinked and released, so that the replies, group members and review
// states of a comment are found without a pass over the page's annotations.
#pragma once

#include "pdfcore/object.h"

#include <vector>

class CPDE_Annot;
class IPDE_PEPage;

namespace qx::annot {

// Files `annot` under its page and the dictionary its "IRT" names now, or takes it out when it
// names none. A markup annotation files itself when it is made; code that sets or removes the
// "IRT" of a markup annotation on a page calls this after.
void FileReplyLink(CPDE_Annot* annot);
// Takes `annot` out of the index (it goes).
void ForgetReplyLink(CPDE_Annot* annot);

// The filed annotations of `page`, other than the one of `dict`, whose "IRT" names `dict`
// (equal as Object::operator== has it), in the page's order.
std::vector<CPDE_Annot*> IndexedReplies(IPDE_PEPage* page, const qx::pdfcore::Object& dict);
// The page's annotation objects, other than the one of `dict`, whose "IRT" names `dict`, found
// by a pass over all of them: on a page of markup annotations, what IndexedReplies answers.
std::vector<CPDE_Annot*> ScannedReplies(IPDE_PEPage* page, const qx::pdfcore::Object& dict);

}  // namespace qx::annot
