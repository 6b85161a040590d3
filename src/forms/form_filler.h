// The form filler "FormFiller": the run-time side of widgets outside design mode. The module
// carries one dispatcher, CFFL_IFormFiller, which keeps a field filler per widget, runs the
// field's actions around the filler's own handling, keeps the document's focus and selection in
// step with the focused field, and answers the page widgets' keystroke and pop-up questions, the
// undo service's notifications and page closes.
#pragma once

#include "editing/undo.h"
#include "forms/widget.h"
#include "host/handlers.h"
#include "host/module.h"
#include "widgets/edit.h"

#include <QObject>

#include <map>
#include <memory>

class CFFL_AutoComplete;
class CFFL_FormFiller;
class IPDE_DocView;

// Where a drop-down list opens: 0 below, 1 above, with its height.
struct PopupPlacement {
    int side = 0;
    float height = 0;
};
PopupPlacement PlacePopup(float below, float above, float minHeight, float maxHeight);

// The last keyboard or mouse input of the program while a field has the focus: what tells how a
// value was committed (0 other, 1 mouse, 2 Enter, 3 Tab) and whether it came from the keyboard.
class CFFL_InputTracker : public QObject {
public:
    static void Install();
    static void Remove();
    static bool IsInstalled();
    static int CommitKey();
    static bool KeyDown();
    static Qt::KeyboardModifiers Modifiers();
    // Records one input as the event filter does (the filter's own step, also for tests).
    static void Record(int eventType, int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class CFFL_IFormFiller : public IPDE_AnnotFiller,
                         public IPWL_Filler_Notify,
                         public IPDE_UndoEventHandler,
                         public IReader_PageEventHandler,
                         public IPDE_SelectionHandler {
public:
    explicit CFFL_IFormFiller(IPDE_App* app);
    virtual ~CFFL_IFormFiller();
    CFFL_IFormFiller(const CFFL_IFormFiller&) = delete;
    CFFL_IFormFiller& operator=(const CFFL_IFormFiller&) = delete;

    IPDE_App* GetApp() const { return m_app; }

    // ---- IPDE_AnnotFiller ----
    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void OnDraw(const PDE_AnnotDrawArgs& args) override;
    void OnCreate(CPDE_Annot* annot) override;
    void OnLoad(CPDE_Annot* annot) override;
    void OnRelease(CPDE_Annot* annot) override;
    void OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot) override;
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
    void OnDeselected(CPDE_Annot* annot) override;
    void OnSelected(CPDE_Annot* annot) override;
    BOOL OnSetFocus(CPDE_Annot* annot) override;
    BOOL OnKillFocus(CPDE_Annot* annot) override;

    // ---- IPWL_Filler_Notify ----
    void QueryWherePopup(void* attachedData, float minHeight, float maxHeight, std::int32_t& where,
        float& height) override;
    void OnBeforeKeyStroke(bool edit, void* attachedData, std::int32_t keyCode, QString& change,
        QString& changeEx, std::int32_t selStart, std::int32_t selEnd, bool keyDown, bool& accept,
        bool& exit) override;
    void OnAfterKeyStroke(bool edit, void* attachedData, bool& exit) override;
    void OnPopupPreOpen(void* attachedData, bool& exit) override;
    void OnPopupPostOpen(void* attachedData, bool& exit) override;

    // ---- IPDE_UndoEventHandler ----
    void OnBeforeUndo(IPDE_PEDocument* doc) override;
    void OnBeforeRedo(IPDE_PEDocument* doc) override;
    void OnAfterUndo(IPDE_PEDocument* doc) override { (void)doc; }
    void OnAfterRedo(IPDE_PEDocument* doc) override { (void)doc; }

    // ---- IReader_PageEventHandler ----
    void OnPageClose(IPDE_PageView* pv) override;

    // ---- IPDE_SelectionHandler ----
    QByteArray GetName() override { return QByteArrayLiteral("FormFiller"); }
    BOOL CanCopy(IPDE_PEDocument* doc, void* obj) override;
    void DoCopy(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanDelete(IPDE_PEDocument* doc, void* obj) override;
    void DoDelete(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanCut(IPDE_PEDocument* doc, void* obj) override;
    void DoCut(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanPaste(IPDE_PEDocument* doc) override;
    void DoPaste(IPDE_PEDocument* doc) override;
    BOOL RefusePaste(IPDE_PEDocument* doc) override
    {
        (void)doc;
        return 0;
    }
    void DoDeselectAll(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanSelectAll(IPDE_PEDocument* doc, void* obj) override;
    void DoSelectAll(IPDE_PEDocument* doc, void* obj) override;
    void OnDeselect(IPDE_PEDocument* doc, void* obj, BOOL flag) override;
    BOOL OnKeyDown(IPDE_PEDocument* doc, void* obj, unsigned key, unsigned flags) override;
    BOOL OnChar(IPDE_PEDocument* doc, void* obj, unsigned ch, unsigned flags) override;

    // ---- Fillers ----
    CFFL_FormFiller* GetFormFiller(CPDE_Annot* annot, bool create);
    void RemoveFormFiller(CPDE_Annot* annot);
    int CountFillers() const { return int(m_fillers.size()); }
    // Whether the field's drop-down list is open in the page view; CloseDropDown closes it.
    bool HasOpenDropDown(IPDE_PageView* pageView, CPDE_Annot* annot);
    void CloseDropDown(IPDE_PageView* pageView, CPDE_Annot* annot);

    // ---- Field actions (each answers through its out flags) ----
    void OnValidate(CBF_Widget* widget, IPDE_PageView* pageView, bool& result, bool& exit);
    void OnCalculate(CBF_Widget* widget, IPDE_PageView* pageView, bool& exit);
    void OnFormat(CBF_Widget* widget, IPDE_PageView* pageView, bool& exit);
    void OnButtonUp(CBF_Widget* widget, IPDE_PageView* pageView, bool& reset, bool& exit);
    // The keystroke that commits the value: the action's answer in `result`.
    void OnKeyStrokeCommit(CBF_Widget* widget, IPDE_PageView* pageView, bool& result, bool& exit);
    bool IsNotifying() const { return m_notifying; }

    // The still-valid check of an entry point after an action ran.
    bool IsValidAnnot(IPDE_PageView* pageView, CPDE_Annot* annot);

private:
    // The pattern shared by the entry points: steps 1 to 6; false when the action did not run.
    struct ActionRun {
        int appearanceAge = 0;
        int valueAge = 0;
        void* focus = nullptr;
        PDE_FieldActionData data;
    };
    bool beginAction(CBF_Widget* widget, int trigger, ActionRun& run);
    bool runAction(CBF_Widget* widget, IPDE_PageView* pageView, int trigger, ActionRun& run,
        CFFL_FormFiller* filler, bool saveState);
    void rebuildIfChanged(CBF_Widget* widget, IPDE_PageView* pageView, const ActionRun& run);
    CFFL_FormFiller* focusedFiller(IPDE_PEDocument* doc, void* obj);
    IPDE_PageView* currentPageView(CPDE_Annot* annot);

    IPDE_App* m_app;
    std::map<CPDE_Annot*, std::unique_ptr<CFFL_FormFiller>> m_fillers;
    bool m_notifying = false;
};

class CFFL_Module : public IPDE_Module {
public:
    CFFL_Module(PDE_HINSTANCE instance, IPDE_App* app);
    ~CFFL_Module() override;
    CFFL_Module(const CFFL_Module&) = delete;
    CFFL_Module& operator=(const CFFL_Module&) = delete;

    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override
    {
        (void)instance;
        (void)app;
        return 0;
    }
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArrayLiteral("FormFiller"); }
    BOOL LoadFrameUI() override { return 0; }
    BOOL LoadToolbarUI() override { return 0; }
    void Reserved() override {}

    CFFL_IFormFiller* GetFormFiller() const { return m_filler.get(); }
    CFFL_AutoComplete* GetAutoComplete() const { return m_autoComplete.get(); }

private:
    PDE_HINSTANCE m_instance;
    IPDE_App* m_app;
    std::unique_ptr<CFFL_AutoComplete> m_autoComplete;
    std::unique_ptr<CFFL_IFormFiller> m_filler;
};

IPDE_Module* CreateFormFillerModule(PDE_HINSTANCE instance, IPDE_App* app);
// The dispatcher of the loaded "FormFiller" module, or null.
CFFL_IFormFiller* GetFormFillerInterface(IPDE_App* app);
