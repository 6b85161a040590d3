// CPDE_TextAnnotSelectionHandler ("NoteSel"): the selection face of sticky notes. It offers
// copy, cut, delete and select-all without acting on them itself, drops the annotation focus
// on deselection and consumes the keys while it owns the selection.
#pragma once

#include "host/handlers.h"
#include "host/pe_document.h"

class IPDE_App;

class CPDE_TextAnnotSelectionHandler : public IPDE_SelectionHandler {
public:
    explicit CPDE_TextAnnotSelectionHandler(IPDE_App* app)
        : m_app(app)
    {}

    QByteArray GetName() override { return QByteArrayLiteral("NoteSel"); }
    void OnDeselect(IPDE_PEDocument* doc, void*, BOOL) override
    {
        if (doc)
            doc->KillFocusAnnot();
    }
    BOOL OnChar(IPDE_PEDocument*, void*, unsigned, unsigned) override { return 1; }
    BOOL OnKeyDown(IPDE_PEDocument*, void*, unsigned, unsigned) override { return 1; }
    BOOL OnKeyUp(IPDE_PEDocument*, void*, unsigned, unsigned) override { return 1; }
    BOOL CanDelete(IPDE_PEDocument*, void*) override { return 1; }
    void DoDelete(IPDE_PEDocument*, void*) override {}
    BOOL CanCopy(IPDE_PEDocument*, void*) override { return 1; }
    void DoCopy(IPDE_PEDocument*, void*) override {}
    BOOL CanCut(IPDE_PEDocument*, void*) override { return 1; }
    void DoCut(IPDE_PEDocument*, void*) override {}
    BOOL RefusePaste(IPDE_PEDocument*) override { return 0; }
    BOOL CanSelectAll(IPDE_PEDocument*, void*) override { return 1; }
    void DoSelectAll(IPDE_PEDocument*, void*) override {}

    IPDE_App* GetApp() const { return m_app; }

private:
    IPDE_App* m_app;
};
