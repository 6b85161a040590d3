// Reading a page's text again after its content changed. Kept apart from the page-object
// headers: the reader text page and the page-object list name different character records
// alike.
#pragma once

class IReader_TextPage;

namespace qx::contentedit {

void ReparseTextPage(IReader_TextPage* textPage);

}  // namespace qx::contentedit
