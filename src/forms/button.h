// Button fillers: push buttons react visually and run their button-up action, check boxes toggle
// and radio buttons turn on. The base follows the pointer over the widget and the press on it and
// draws the rollover and down appearances; no live window is drawn for buttons.
#pragma once

#include "forms/field_filler.h"

class CFFL_Button : public CFFL_FormFiller {
public:
    using CFFL_FormFiller::CFFL_FormFiller;

    void OnDraw(const PDE_AnnotDrawArgs& args) override;
    void OnDrawDeactive(const PDE_AnnotDrawArgs& args) override { CFFL_Button::OnDraw(args); }
    void OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    BOOL OnLButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnLButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnMouseMove(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;

    bool IsMouseIn() const { return m_mouseIn; }
    bool IsMouseDown() const { return m_mouseDown; }
    // The appearance mode drawn now: 2 down, 1 rollover, 0 normal.
    int AppearanceMode();

protected:
    // The button-up action of the dispatcher; true when it reset the window or asked to stop
    // (that alone in `exit`).
    bool runButtonUp(bool* exit = nullptr);

    bool m_mouseIn = false;
    bool m_mouseDown = false;
};

class CFFL_PushButton : public CFFL_Button {
public:
    using CFFL_Button::CFFL_Button;

    CPWL_Wnd* NewPDFWindow(const PWL_CREATEPARAM& cp, IPDE_PageView* pageView) override;
    BOOL OnChar(CPDE_Annot* annot, unsigned ch, unsigned flags) override;
    void OnDraw(const PDE_AnnotDrawArgs& args) override;
};

// Press feedback of a push button on the page window's device: mode 1 inverts the rectangle
// with the colour 0x8ECCFF, mode 2 inverts the ring of width `border` inside it.
void DrawPushFeedback(QPainter* painter, const qx::pdfcore::IntRect& device, int mode, int border);

// Check boxes and radio buttons: the window's check is committed as the control's state.
class CFFL_CheckBox : public CFFL_Button {
public:
    using CFFL_Button::CFFL_Button;

    CPWL_Wnd* NewPDFWindow(const PWL_CREATEPARAM& cp, IPDE_PageView* pageView) override;
    BOOL OnKeyDown(CPDE_Annot* annot, unsigned key, unsigned flags) override;
    BOOL OnChar(CPDE_Annot* annot, unsigned ch, unsigned flags) override;
    BOOL OnLButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL IsDataChanged(IPDE_PageView* pageView) override;
    void SaveData(IPDE_PageView* pageView) override;

    // The live window's check (false without one).
    bool WindowChecked(IPDE_PageView* pageView);

protected:
    virtual bool pressNeedsDown() const { return true; }
    static bool windowCheck(CPWL_Wnd* wnd);
};

class CFFL_RadioButton : public CFFL_CheckBox {
public:
    using CFFL_CheckBox::CFFL_CheckBox;

    CPWL_Wnd* NewPDFWindow(const PWL_CREATEPARAM& cp, IPDE_PageView* pageView) override;

protected:
    bool pressNeedsDown() const override { return false; }
};
