// CFFL_FormFiller: the base of the per-field fillers. One filler serves one widget and owns, for
// every page view in which the widget is being filled, one live page widget window; it maps
// device points into the window, passes input to it, draws it in place of the appearance while
// the field is active, drives the commit through the dispatcher, shows the field's hint after
// the pointer rests and answers the window's provider questions.
#pragma once

#include "annot/annot_handler.h"
#include "forms/widget.h"
#include "widgets/wnd.h"

#include <map>

class CFFL_IFormFiller;
class IPDE_PageView;

// Attached to every window: names the widget and the page view, and the widget's ages when the
// window was made.
struct CFFL_PrivateData {
    CBF_Widget* widget = nullptr;
    IPDE_PageView* pageView = nullptr;
    int appearanceAge = 0;
    int valueAge = 0;
};

class CFFL_FormFiller : public IPDE_AnnotFiller, public IPWL_Provider, public CPWL_TimerHandler {
public:
    using Rect = qx::pdfcore::Rect;
    using Matrix = qx::pdfcore::Matrix;

    CFFL_FormFiller(IPDE_App* app, CBF_Widget* widget);
    ~CFFL_FormFiller() override;

    // ---- IPDE_AnnotFiller ----
    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void OnDraw(const PDE_AnnotDrawArgs& args) override;
    void OnCreate(CPDE_Annot* annot) override { (void)annot; }
    void OnLoad(CPDE_Annot* annot) override { (void)annot; }
    void OnRelease(CPDE_Annot* annot) override { (void)annot; }
    void OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot) override
    {
        (void)pageView;
        (void)annot;
    }
    void OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    BOOL OnLButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnLButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnLButtonDblClk(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnMouseMove(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnMouseWheel(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, short zDelta,
        const QPoint& point) override;
    BOOL OnRButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnRButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnRButtonDblClk(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    void OnDeselected(CPDE_Annot* annot) override { (void)annot; }
    void OnSelected(CPDE_Annot* annot) override { (void)annot; }
    BOOL OnSetFocus(CPDE_Annot* annot) override;
    BOOL OnKillFocus(CPDE_Annot* annot) override;

    // ---- What the field kinds supply ----
    virtual void OnDrawDeactive(const PDE_AnnotDrawArgs& args);
    virtual BOOL OnKeyDown(CPDE_Annot* annot, unsigned key, unsigned flags);
    virtual BOOL OnChar(CPDE_Annot* annot, unsigned ch, unsigned flags);
    virtual BOOL CanSelectAll() { return 0; }
    virtual BOOL CanDelete() { return 0; }
    virtual BOOL CanCopy() { return 0; }
    virtual BOOL CanCut() { return 0; }
    virtual BOOL CanPaste() { return 0; }
    virtual void SelectAll() {}
    virtual void DeleteSelection() {}
    virtual void Copy() {}
    virtual void Cut() {}
    virtual void Paste() {}
    virtual void DeselectAll() {}
    virtual void GetActionData(IPDE_PageView* pageView, int trigger, PDE_FieldActionData& data)
    {
        (void)pageView;
        (void)trigger;
        (void)data;
    }
    virtual void SetActionData(
        IPDE_PageView* pageView, int trigger, const PDE_FieldActionData& data)
    {
        (void)pageView;
        (void)trigger;
        (void)data;
    }
    virtual void SaveState(IPDE_PageView* pageView) { (void)pageView; }
    virtual void RestoreState(IPDE_PageView* pageView) { (void)pageView; }
    virtual CPWL_Wnd* ResetPDFWindow(IPDE_PageView* pageView, bool keepValue);
    virtual void OnKeyStroke(bool& exit) { (void)exit; }
    virtual BOOL IsDataChanged(IPDE_PageView* pageView)
    {
        (void)pageView;
        return 0;
    }
    virtual void SaveData(IPDE_PageView* pageView) { (void)pageView; }
    virtual BOOL IsFieldFull(IPDE_PageView* pageView)
    {
        (void)pageView;
        return 0;
    }
    // Whether the field's drop-down list is open in the page view; ClosePopup closes it.
    virtual bool IsPopupOpen(IPDE_PageView* pageView)
    {
        (void)pageView;
        return false;
    }
    virtual void ClosePopup(IPDE_PageView* pageView) { (void)pageView; }
    virtual PWL_CREATEPARAM GetCreateParam();
    virtual CPWL_Wnd* NewPDFWindow(const PWL_CREATEPARAM& cp, IPDE_PageView* pageView) = 0;
    virtual IntRect GetFocusBox(IPDE_PageView* pageView);

    // ---- IPWL_Provider ----
    PWL_Matrix GetWindowMatrix(void* attachedData) override;
    QString LoadPopupMenuString(CPWL_Wnd* edit, std::int32_t index) override;
    bool HasExtraMenuItems() override { return false; }
    bool CanUndo(CPWL_Wnd* edit) override;
    bool CanRedo(CPWL_Wnd* edit) override;
    void Undo(CPWL_Wnd* edit) override;
    void Redo(CPWL_Wnd* edit) override;

    // ---- CPWL_TimerHandler ----
    void TimerProc() override;
    IPDE_PlatformHandler* GetSystemHandler() const override;

    // ---- Windows ----
    CPWL_Wnd* GetPDFWindow(IPDE_PageView* pageView, bool create);
    void DestroyPDFWindow(IPDE_PageView* pageView);
    void DestroyWindows();
    void EscapeFiller(IPDE_PageView* pageView, bool destroy);
    BOOL CommitData(IPDE_PageView* pageView);
    BOOL IsValid() const { return m_valid; }
    void SetValid(bool valid) { m_valid = valid; }
    IPDE_PageView* GetCurPageView();
    CBF_Widget* GetWidget() const { return m_widget; }
    int CountWindows() const { return int(m_windows.size()); }

    // The window-to-page matrix of a widget rectangle turned by `rotation` degrees, and the
    // window's own rectangle.
    static Matrix GetCurMatrix(const Rect& rect, int rotation);
    static Rect GetPDFWindowRect(const Rect& rect, int rotation);
    Matrix GetCurMatrix();
    Rect GetPDFWindowRect();
    // Device (client) points into the window's space.
    PWL_FloatPoint WndToPWL(IPDE_PageView* pageView, const QPoint& point);
    Rect PWLToPage(const Rect& rect);
    void InvalidateViewBox(IPDE_PageView* pageView);
    // The last pointer position that started the hint timer.
    QPoint GetLastMousePoint() const { return m_lastMouse; }

protected:
    CFFL_IFormFiller* Dispatcher();
    // A new window for the page view, with the old one's state when `keepValue`; the field's
    // widgets are refreshed.
    CPWL_Wnd* RecreatePDFWindow(IPDE_PageView* pageView, bool keepValue);
    // Hands a mouse event at a device point to the page view's window; 0 without one.
    BOOL passToWindow(IPDE_PageView* pageView, const QPoint& point, bool create,
        bool (CPWL_Wnd::*op)(const PWL_FloatPoint&));

    IPDE_App* m_app;
    CBF_Widget* m_widget;
    bool m_valid = false;
    std::map<IPDE_PageView*, CPWL_Wnd*> m_windows;
    QPoint m_lastMouse;
};
