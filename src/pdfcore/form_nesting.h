// Internal to src/pdfcore: bounds on forms and patterns nested inside each other.
#pragma once

struct fz_context;
struct pdf_obj;

namespace qx::pdfcore::detail {

// Forms run inside each other at most this deep; a deeper one is left out and the page counts
// as read in part. Well below what MuPDF's own error frames (a few per level) leave room for.
constexpr int kMaxFormNesting = 32;

// Answers, without recursion, MuPDF's questions of a page's resources (whether they blend or
// overprint, asked by recursing once per nested form or pattern as the page loads) where more
// resource dictionaries than the bound hang below them; remembered on the objects, where MuPDF
// looks first. May fz_throw.
void answerResourceQuestions(fz_context* ctx, pdf_obj* pageResources);

}  // namespace qx::pdfcore::detail
