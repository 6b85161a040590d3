// An interactive tool: at most one is current at a time (hand, zoom, text selection, or one of
// the modules' creation and editing tools).
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QPoint>

#include <cstdint>

class IPDE_App;
class IPDE_PageView;
class IPDE_SelectionHandler;
class IReader_MousePtHandler;
class QPainter;

class IPDE_Tool {
public:
    virtual ~IPDE_Tool() = default;

    virtual void OnRegister(IPDE_App* app) { (void)app; }
    // Told once at teardown; the registering module decides what it frees.
    virtual void Release() {}
    virtual QByteArray GetName() { return {}; }
    virtual void OnActivate(int parameter) { (void)parameter; }
    virtual void OnDeactivate() {}
    virtual BOOL OnKeyDown(unsigned key, unsigned flags)
    {
        (void)key;
        (void)flags;
        return 0;
    }
    virtual BOOL OnKeyUp(unsigned key, unsigned flags)
    {
        (void)key;
        (void)flags;
        return 0;
    }
    virtual BOOL OnChar(unsigned key, unsigned flags)
    {
        (void)key;
        (void)flags;
        return 0;
    }
    virtual void OnMouseLeave(IPDE_PageView* pageView) { (void)pageView; }
    virtual BOOL OnQueryAction(int action, std::intptr_t value1, std::intptr_t value2)
    {
        (void)action;
        (void)value1;
        (void)value2;
        return 0;
    }
    // Whether the tool stays current when another document becomes active.
    virtual BOOL KeepOnDocumentSwitch() { return 0; }
    virtual BOOL IsTracking() { return 0; }
    virtual BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
    {
        return ignore(pv, flags, pt);
    }
    virtual BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
    {
        return ignore(pv, flags, pt);
    }
    virtual BOOL OnLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
    {
        return ignore(pv, flags, pt);
    }
    virtual BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
    {
        return ignore(pv, flags, pt);
    }
    virtual BOOL OnRButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
    {
        return ignore(pv, flags, pt);
    }
    virtual BOOL OnRButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
    {
        return ignore(pv, flags, pt);
    }
    virtual BOOL OnRButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
    {
        return ignore(pv, flags, pt);
    }
    virtual BOOL OnMouseWheel(IPDE_PageView* pv, unsigned flags, short delta, const QPoint& pt)
    {
        (void)delta;
        return ignore(pv, flags, pt);
    }
    virtual BOOL OnHover(IPDE_PageView* pv, const QPoint& pt) { return ignore(pv, 0, pt); }
    // Paints the tool's feedback over a page; `device` is the page's render target.
    virtual void Draw(IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved)
    {
        (void)pv;
        (void)dc;
        (void)device;
        (void)reserved;
    }
    virtual IPDE_SelectionHandler* GetSelectionHandler() { return nullptr; }
    virtual IReader_MousePtHandler* GetMousePtHandler() { return nullptr; }
    virtual BOOL KeepsMouseCapture() { return 0; }

private:
    static BOOL ignore(IPDE_PageView*, unsigned, const QPoint&) { return 0; }
};
