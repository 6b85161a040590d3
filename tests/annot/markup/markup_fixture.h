// Shared by the comment-model tests: a handler that makes markup annotation objects.
#pragma once

#include "../annot_fixture.h"

#include "annot/markup/markup_annot.h"

namespace qx::annot::test {

// Makes markup annotation objects for its subtype.
class MarkupHandler : public TestHandler {
public:
    using TestHandler::TestHandler;
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* core, IPDE_PEPage* page) override
    {
        ++created;
        return new CPDE_MarkupAnnot(core, page);
    }
};

}  // namespace qx::annot::test
