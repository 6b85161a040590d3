// The annotation layer's pointer handlers: "Annotation" makes annotations the objects under the
// pointer, "Annotation&GuidesLine" joins it with the host's guide-line handler, and the capture
// handler "BaseAnnotCapture" receives the mouse while a press on an annotation lasts.
#pragma once

#include "host/handlers.h"

#include <QPoint>

class CPDE_AnnotHandlerMgr;
class CPDE_Annot;
class IPDE_App;

// The annotation an object of the pointer handlers stands for, or null (page views and other
// objects).
CPDE_Annot* AnnotOfPointerObject(void* object);

class CPDE_AnnotMousePointHandler : public IReader_MousePtHandler {
public:
    explicit CPDE_AnnotMousePointHandler(CPDE_AnnotHandlerMgr* mgr)
        : m_mgr(mgr)
    {}
    QByteArray GetName() override { return QByteArrayLiteral("Annotation"); }
    // Null while the view scrolls by itself.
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
    CPDE_AnnotHandlerMgr* m_mgr;
};

class CPDE_AnnotMousePointHandlerMgr : public IReader_MousePtHandler {
public:
    explicit CPDE_AnnotMousePointHandlerMgr(IPDE_App* app)
        : m_app(app)
    {}
    QByteArray GetName() override { return QByteArrayLiteral("Annotation&GuidesLine"); }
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

    // "Annotation" for an annotation, "GuidesLine" for anything else; null when not registered.
    IReader_MousePtHandler* TargetFor(void* obj);

private:
    IPDE_App* m_app;
};

class CPDE_AnnotCaptureHandler : public IReader_CaptureHandler {
public:
    CPDE_AnnotCaptureHandler(IPDE_App* app, CPDE_AnnotHandlerMgr* mgr)
        : m_app(app)
        , m_mgr(mgr)
    {}
    QByteArray GetName() override { return QByteArrayLiteral("BaseAnnotCapture"); }
    BOOL OnLButtonDown(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonUp(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDblClk(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;

    // Ends a press whose release never came, at the pointer's present position; used before a
    // new press and when the application loses the activation.
    void FinishInterruptedDrag();

private:
    // The press goes on only while the captured annotation and page view still exist.
    bool stillValid(IPDE_PageView* pv, void* obj);

    IPDE_App* m_app;
    CPDE_AnnotHandlerMgr* m_mgr;
};
