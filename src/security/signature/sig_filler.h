// CSG_Filler: what a signature field does on the page outside form design: its tint and focus
// rectangle, its additional actions on pointer and focus events, its hint after the pointer
// rests, validation on click and its context menu. CSG_FieldCommands: the field commands the
// filler and the signature dialogs run (validate, properties, context menu, status icons).
#pragma once

#include "annot/annot_handler.h"
#include "widgets/timer.h"

#include <QPoint>

class CPDE_Annot;
class CSG_AnnotHandler;
class CSG_Module;
class CSG_SignatureF;
class IPDE_App;
class ISG_SignatureModule;
class QWidget;

namespace qx::pdfcore {
class Bitmap;
}

// Triggers of the field's additional actions.
inline constexpr int kSigTriggerEnter = 0;
inline constexpr int kSigTriggerExit = 1;
inline constexpr int kSigTriggerDown = 2;
inline constexpr int kSigTriggerUp = 3;
inline constexpr int kSigTriggerFocus = 4;
inline constexpr int kSigTriggerBlur = 5;
inline constexpr int kSigHintDelayMs = 800;

// Field menu commands.
inline constexpr int kSigMenuSigned = 20111;
inline constexpr int kSigMenuUnsigned = 20112;
inline constexpr int kCmdGoToSigField = 20313;
inline constexpr int kCmdValidateSignature = 20314;
inline constexpr int kCmdShowSigProperties = 20315;
inline constexpr int kCmdSignThisField = 20316;
inline constexpr int kCmdCertifyThisField = 20321;
inline constexpr int kCmdClearSignature = 20322;

class CSG_FieldCommands {
public:
    // Verifies the field's signature (wait cursor meanwhile) and shows its status: the status
    // dialog for results 0, 1, 2, 4, 5 and 6, the missing-handler message for 3. The result.
    static int ValidateSignature(CSG_Module* module, CSG_SignatureF* field);
    // The Signature Properties dialog over the main window.
    static void ShowSignatureProperties(CSG_Module* module, CSG_SignatureF* field);
    // The field's menu at the screen point, the chosen command run; the command, 0 for none.
    static int ShowFieldContextMenu(CSG_Module* module, CSG_SignatureF* field, const QPoint& screen,
        QWidget* owner, bool withGoTo);
    // The status icon of a kind (0..7) from the first or the second set; null when none.
    static const qx::pdfcore::Bitmap* GetIcon(CSG_Module* module, int kind, bool secondSet);
    // While a field menu is open.
    static bool IsContextMenuOpen();
};

class CSG_Filler : public IPDE_AnnotFiller, public CPWL_TimerHandler {
public:
    // The field's signature is known to be broken or invalid: a value without a /ByteRange
    // array or a /Contents string, or a verification that found it so.
    static bool ShowsBroken(CSG_SignatureF* field);
    CSG_Filler(CSG_AnnotHandler* handler, ISG_SignatureModule* module);
    ~CSG_Filler() override;

    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void OnDraw(const PDE_AnnotDrawArgs& args) override;
    void OnCreate(CPDE_Annot* annot) override { (void)annot; }
    void OnLoad(CPDE_Annot* annot) override { (void)annot; }
    void OnRelease(CPDE_Annot* annot) override;
    void OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    BOOL OnLButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnLButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnLButtonDblClk(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override
    {
        return 0;
    }
    BOOL OnMouseMove(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnMouseWheel(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, short zDelta,
        const QPoint& point) override;
    BOOL OnRButtonDown(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnRButtonDblClk(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override
    {
        return 0;
    }
    void OnDeselected(CPDE_Annot* annot) override { (void)annot; }
    void OnSelected(CPDE_Annot* annot) override { (void)annot; }
    BOOL OnSetFocus(CPDE_Annot* annot) override;
    BOOL OnKillFocus(CPDE_Annot* annot) override;

    // CPWL_TimerHandler: the hint of the hover annotation at the pointer.
    void TimerProc() override;
    IPDE_PlatformHandler* GetSystemHandler() const override;

    BOOL IsPressed() const { return m_pressed; }
    BOOL IsActionRunning() const { return m_actionRunning; }
    CPDE_Annot* GetHoverAnnot() const { return m_hoverAnnot; }

    // Runs the widget's action of the trigger when it has one; 1 when one ran.
    BOOL RunTrigger(IPDE_PageView* pageView, CPDE_Annot* annot, int trigger);

private:
    IPDE_App* app() const;
    CSG_Module* signatureModule() const;
    void repaint(IPDE_PageView* pageView, CPDE_Annot* annot);
    IPDE_PageView* currentPageView(CPDE_Annot* annot) const;

    CSG_AnnotHandler* m_handler;
    ISG_SignatureModule* m_module;
    BOOL m_pressed = 0;
    BOOL m_actionRunning = 0;
    QPoint m_hoverPoint;
    CPDE_Annot* m_hoverAnnot = nullptr;
    IPDE_PageView* m_hoverView = nullptr;
};
