// The hand tool and the pointer handlers of the document view: what the host's built-in tool
// and handler objects do over the page display window. The hand tool drags the pages, deselects
// on a click, turns pages in full screen and, while the pointer rests over page text, acts as
// the text selector. The pointer handlers decide what lies under the pointer before any tool
// sees the mouse: annotations, text links and guide lines.
#pragma once

#include "host/builtin_tools.h"
#include "host/host_factories.h"
#include "view/view_cursors.h"

#include <QPoint>

class IPE_PageWndInputHost;

namespace qx::view {

// The main frame's hover setting (its copy of the HandToolSelection preference, on by default).
void SetHandToolHoverSelection(bool on);
bool HandToolHoverSelection();

// The page window of a page view, null when it has none.
IPE_PageWndInputHost* PageWindowOf(IPDE_PageView* pv);

// Makes the view's hand tool and pointer handlers the host's own: the program installs it
// (CPE_AppImpl::SetBuiltinToolFactory) before the host registers its tools.
qx::host::BuiltinToolFactory ViewToolFactory();

}  // namespace qx::view

class CPE_HandTool : public CReader_HandToolHandler {
public:
    void OnRegister(IPDE_App* app) override { m_app = app; }
    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    BOOL OnQueryAction(int, std::intptr_t, std::intptr_t) override { return 1; }
    BOOL IsTracking() override { return m_dragging || m_textDrag; }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseWheel(IPDE_PageView* pv, unsigned flags, short delta, const QPoint& pt) override;
    BOOL OnHover(IPDE_PageView* pv, const QPoint& pt) override;
    IPDE_SelectionHandler* GetSelectionHandler() override;
    IReader_MousePtHandler* GetMousePtHandler() override;

    // IReader_DocEventHandler
    void OnDocumentDeactivated(IPDE_PEDocument* doc) override;

    bool IsDragging() const { return m_dragging; }
    bool IsTextMode() const { return m_textMode; }
    bool IsTextDrag() const { return m_textDrag; }

private:
    bool fullScreen() const;
    void setCursor(IPE_PageWndInputHost* wnd, bool closed);

    IPDE_App* m_app = nullptr;
    QPoint m_pressPoint;
    QPoint m_lastDragPoint;
    bool m_dragging = false;
    bool m_textMode = false;
    bool m_textDrag = false;
};

class CPE_LinkAndAnnotMousePtHandler : public CLinkAndAnnotMousePtHandler {
public:
    explicit CPE_LinkAndAnnotMousePtHandler(IPDE_App* app)
        : m_app(app)
    {}
    void* HitTest(IPDE_PageView* pv, const QPoint& pt) override;
    BOOL OnLButtonDown(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonUp(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDblClk(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseWheel(
        IPDE_PageView* pv, void* obj, unsigned flags, short delta, const QPoint& pt) override;
    void OnMouseEnter(IPDE_PageView* pv, void* obj) override;
    void OnMouseLeave(IPDE_PageView* pv, void* obj) override;

private:
    // The handler for the object's kind: the one that reported it at the last hit test, else
    // "GuidesLine".
    IReader_MousePtHandler* handlerFor(IPDE_PageView* pv, void* obj);

    IPDE_App* m_app;
    void* m_lastObject = nullptr;
    QByteArray m_lastKind;
    // The object the pointer is over and the handler it entered: its leave goes there, whatever
    // was hit since.
    void* m_enteredObject = nullptr;
    QByteArray m_enteredKind;
};

class CPE_TextLinkMousePtHandler : public CTextLinkMousePtHandler {
public:
    void* HitTest(IPDE_PageView* pv, const QPoint& pt) override;
    BOOL OnLButtonDown(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
};

class CPE_GuidesLinkMousePtHandler : public CGuidesLinkMousePtHandler {
public:
    // The page view itself: the last resort of the combined handler.
    void* HitTest(IPDE_PageView* pv, const QPoint& pt) override;
    BOOL OnLButtonDown(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
};
