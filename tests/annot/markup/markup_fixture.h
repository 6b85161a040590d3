// Shared by the comment-model tests: a handler that makes markup annotation objects.
#pragma once

#include "../annot_fixture.h"

#include "annot/markup/markup_annot.h"
#include "host/tool.h"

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

// A tool known by its name only.
class NamedTool : public IPDE_Tool {
public:
    explicit NamedTool(QByteArray name)
        : name(std::move(name))
    {}
    QByteArray GetName() override { return name; }
    QByteArray name;
};

}  // namespace qx::annot::test
