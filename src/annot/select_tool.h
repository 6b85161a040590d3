// CPDE_AnnotSelectToolHandler, the tool "Annot": annotations under the pointer go to the
// annotation framework's pointer handler; on empty page space the tool draws a marquee and
// selects every annotation it meets.
#pragma once

#include "host/tool.h"
#include "pdfcore/geometry.h"

class CPDE_AnnotHandlerMgr;
class IPDE_Annot;
class IPDE_App;

class CPDE_AnnotSelectToolHandler : public IPDE_Tool {
public:
    CPDE_AnnotSelectToolHandler(IPDE_App* app, CPDE_AnnotHandlerMgr* mgr, IPDE_Annot* annot)
        : m_app(app)
        , m_mgr(mgr)
        , m_annot(annot)
    {}

    void OnRegister(IPDE_App* app) override { (void)app; }
    void Release() override {}
    QByteArray GetName() override { return QByteArrayLiteral("Annot"); }
    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    BOOL KeepOnDocumentSwitch() override;
    BOOL IsTracking() override { return m_tracking; }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    IPDE_SelectionHandler* GetSelectionHandler() override;
    IReader_MousePtHandler* GetMousePtHandler() override;

    // Ends a running marquee at the pointer's position (the application was deactivated).
    void EndMarquee();
    // The marquee in device pixels of its page view (empty while idle).
    const qx::pdfcore::IntRect& MarqueeRect() const { return m_rect; }

private:
    void repaintAll();

    IPDE_App* m_app;
    CPDE_AnnotHandlerMgr* m_mgr;
    IPDE_Annot* m_annot;
    BOOL m_tracking = 0;
    QPoint m_start;
    IPDE_PageView* m_pageView = nullptr;
    qx::pdfcore::IntRect m_rect;
};
