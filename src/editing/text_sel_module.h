// The "Select Text" module: the tool that routes the page window's mouse and keys to the
// document's text selection engine, the selection handler "Text" behind Copy, Select All and
// Deselect All, the painting of the selection after each repaint and the tool-pane button.
#pragma once

#include "host/handlers.h"
#include "host/module.h"
#include "host/tool.h"

class IPDE_App;
class IPDE_DocView;
class IPDE_PEDocument;
class IReader_TextSelectTool;

class CPDE_TextSelDocEventHandler : public IReader_DocEventHandler {
public:
    void OnEndDraw(IPDE_DocView* view, QPainter* dc) override;
    // Deletes the object itself, so it has to come from new and no pointer to it may be used after
    // this call.
    void Release() override { delete this; }
};

// A selection that can be copied, extended to all or dropped, but not edited: the cut and delete
// members are fixed to refuse.
class CPDE_TextSelSelectionHandler : public IPDE_SelectionHandler {
public:
    explicit CPDE_TextSelSelectionHandler(IPDE_App* app);
    ~CPDE_TextSelSelectionHandler() override;

    QByteArray GetName() override { return QByteArrayLiteral("Text"); }
    BOOL CanCopy(IPDE_PEDocument* doc, void* obj) override;
    void DoCopy(IPDE_PEDocument* doc, void* obj) override;
    // DoDelete is empty as well, so a caller that skips this check still changes nothing. CanCut
    // and DoCut pair up the same way.
    BOOL CanDelete(IPDE_PEDocument*, void*) override { return 0; }
    void DoDelete(IPDE_PEDocument*, void*) override {}
    BOOL CanCut(IPDE_PEDocument*, void*) override { return 0; }
    void DoCut(IPDE_PEDocument*, void*) override {}
    // The sense is the reverse of the Can queries: 0 here means that paste is not refused.
    BOOL RefusePaste(IPDE_PEDocument*) override { return 0; }
    BOOL CanDeselectAll(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanSelectAll(IPDE_PEDocument* doc, void* obj) override;
    void DoDeselectAll(IPDE_PEDocument* doc, void* obj) override;
    void DoSelectAll(IPDE_PEDocument* doc, void* obj) override;
    void OnDeselect(IPDE_PEDocument* doc, void* obj, BOOL flag) override;
    void OnRefreshSelection(IPDE_PEDocument* doc, void* obj) override;

private:
    IPDE_App* m_app;
    CPDE_TextSelDocEventHandler* m_docEvents;
};

// Tool and module both answer to the name "Select Text", while the selection handler answers to
// "Text"; keep the two apart when looking one up by name.
class CPDE_TextSelToolHandler : public IPDE_Tool {
public:
    // Stores the host pointer and nothing else. GetSelectionHandler returns null until one of the
    // class's own methods has set m_selection.
    explicit CPDE_TextSelToolHandler(IPDE_App* app)
        : m_app(app)
    {}
    ~CPDE_TextSelToolHandler() override;

    void OnRegister(IPDE_App* app) override;
    void Release() override;
    QByteArray GetName() override { return QByteArrayLiteral("Select Text"); }
    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    BOOL OnKeyDown(unsigned key, unsigned flags) override;
    BOOL KeepOnDocumentSwitch() override;
    BOOL IsTracking() override { return m_tracking; }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    // The press is answered with 1 and has no other effect; work for the right button belongs in
    // OnRButtonUp.
    BOOL OnRButtonDown(IPDE_PageView*, unsigned, const QPoint&) override { return 1; }
    BOOL OnRButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseWheel(IPDE_PageView* pv, unsigned flags, short delta, const QPoint& pt) override;
    BOOL OnHover(IPDE_PageView*, const QPoint&) override { return 1; }
    IPDE_SelectionHandler* GetSelectionHandler() override { return m_selection; }
    IPDE_App* App() const { return m_app; }

private:
    IPDE_App* m_app;
    CPDE_TextSelSelectionHandler* m_selection = nullptr;
    // Reported unchanged by IsTracking. There is no setter, so the tool's own methods have to keep
    // it in step with the mouse.
    BOOL m_tracking = 0;
};

class CPDE_TextSelAppEventHandler : public IReader_AppEventHandler {
public:
    explicit CPDE_TextSelAppEventHandler(IPDE_App* app)
        : m_app(app)
    {}
    void OnUpdateUIText() override;
    // As with the document event handler, the object ends here and must have been created with
    // new.
    void Release() override { delete this; }

private:
    IPDE_App* m_app;
};

class CPDE_TextSelModule : public IPDE_Module {
public:
    ~CPDE_TextSelModule() override;
    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    void Release() override;
    QByteArray GetName() override { return QByteArrayLiteral("Select Text"); }
    BOOL LoadFrameUI() override;
    BOOL LoadToolbarUI() override;
    void Reserved() override {}

    // Stores the pointer without releasing one set earlier. GetToolHandler returns null until this
    // has been called with a tool.
    void SetToolHandler(CPDE_TextSelToolHandler* tool) { m_tool = tool; }
    CPDE_TextSelToolHandler* GetToolHandler() const { return m_tool; }

private:
    CPDE_TextSelToolHandler* m_tool = nullptr;
    IPDE_App* m_app = nullptr;
};

// The module factory of the module table (row "Select Text").
IPDE_Module* CreateTextSelModule(PDE_HINSTANCE instance, IPDE_App* app);
