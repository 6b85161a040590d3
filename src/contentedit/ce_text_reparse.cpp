/*
 * Forwards a reparse request to a text page and ignores null.
 */
#include "contentedit/ce_text_reparse.h"

#include "viewer/text_page.h"

namespace qx::contentedit {

void ReparseTextPage(IReader_TextPage* textPage)
{
    if (textPage)
        textPage->Reparse();
}

}  // namespace qx::contentedit
