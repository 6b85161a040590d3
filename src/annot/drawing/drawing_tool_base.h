// CPDE_DrawingAnnotToolBase: what every drawing tool shares: Ctrl+Z and Ctrl+Shift+Z on the
// active document, staying current on a document switch only where comments may be changed, the
// "Annotation" selection and pointer handlers, and clearing the selection and focus of every
// document (repainting the tool's subtype) when the tool comes and goes.
#pragma once

#include "host/tool.h"

class IPDE_App;

class CPDE_DrawingAnnotToolBase : public IPDE_Tool {
public:
    explicit CPDE_DrawingAnnotToolBase(IPDE_App* app)
        : m_app(app)
    {}

    BOOL OnChar(unsigned key, unsigned flags) override;
    BOOL KeepOnDocumentSwitch() override;
    IPDE_SelectionHandler* GetSelectionHandler() override;
    IReader_MousePtHandler* GetMousePtHandler() override;

protected:
    // Every open document: no selection, no focus, its annotations of `subtype` repainted.
    void resetDocuments(const QByteArray& subtype);

    IPDE_App* m_app;
};
