// CFFL_TextField: the filler of text fields. Its window is an edit made from the field's flags
// (password, spell check, multi-line, comb, rich text, alignment and direction), with the text
// area inset like the field's appearance, comb cells or a character limit, and the field's plain
// or rich value. Enter in a single-line field commits and reopens, Escape discards, and a commit
// writes the value and appearance and marks the document changed.
#pragma once

#include "annot/spell_check.h"
#include "forms/field_filler.h"
#include "widgets/edit.h"

#include <QString>

#include <memory>

class CFFL_AutoComplete;
class IPDE_InputMethodHandler;
class QPainter;

// The text area of a multi-line field's edit: the inner box of a window `width` x `height` with
// border inset `border`, moved in for the font size; false when the edit keeps its own.
bool TextFieldPlateRect(
    float width, float height, float border, float fontSize, qx::pdfcore::Rect* out);

// Whether a multi-line, scrolling field's normal appearance has text below its box: the
// marker that tells an inactive field holds more than it shows.
bool TextFieldOverflows(CBF_Widget* widget);
// Draws that marker into the bottom-right corner of a device rectangle.
void DrawOverflowMarker(QPainter* painter, const qx::pdfcore::IntRect& device);

// Whether fillers lay out right to left: the "MPDirection" setting, else the program's language.
bool FillerRightToLeft(IPDE_App* app);

// What a filler's edit holds while it has the focus: the input method's bridge, the nested undo
// context of its typing runs and the filler as the edit's notification target.
class CFFL_EditFocus {
public:
    CFFL_EditFocus(IPDE_App* app, CFFL_FormFiller* filler, IPWL_Edit_Notify* notify);
    ~CFFL_EditFocus();
    CFFL_EditFocus(const CFFL_EditFocus&) = delete;
    CFFL_EditFocus& operator=(const CFFL_EditFocus&) = delete;

    // Only the edit (class "CPWL_Edit") counts; other windows pass by.
    void OnSetFocus(CPWL_Wnd* wnd);
    void OnKillFocus(CPWL_Wnd* wnd);
    // One closed typing run: an "Input Data" item on the nested context's stack.
    void OnAddUndo(CPWL_EditCtrl* edit);
    bool HasUndoContext() const { return m_undoContext != nullptr; }

private:
    static void undoContextEnded(std::uintptr_t value);
    IPDE_PEDocument* document() const;

    IPDE_App* m_app;
    CFFL_FormFiller* m_filler;
    IPWL_Edit_Notify* m_notify;
    IPDE_PEDocument* m_undoContext = nullptr;
    std::unique_ptr<IPDE_InputMethodHandler> m_inputBridge;
};

class CFFL_TextField : public CFFL_FormFiller, public IPWL_FocusHandler, public IPWL_Edit_Notify {
public:
    CFFL_TextField(IPDE_App* app, CBF_Widget* widget);
    ~CFFL_TextField() override;

    PWL_CREATEPARAM GetCreateParam() override;
    CPWL_Wnd* NewPDFWindow(const PWL_CREATEPARAM& cp, IPDE_PageView* pageView) override;
    BOOL OnChar(CPDE_Annot* annot, unsigned ch, unsigned flags) override;
    BOOL OnSetFocus(CPDE_Annot* annot) override;
    BOOL OnKillFocus(CPDE_Annot* annot) override;
    BOOL OnLButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;

    BOOL CanSelectAll() override;
    BOOL CanDelete() override;
    BOOL CanCopy() override;
    BOOL CanCut() override;
    BOOL CanPaste() override;
    void SelectAll() override;
    void DeleteSelection() override;
    void Copy() override;
    void Cut() override;
    void Paste() override;
    void DeselectAll() override;

    void GetActionData(IPDE_PageView* pageView, int trigger, PDE_FieldActionData& data) override;
    void SetActionData(
        IPDE_PageView* pageView, int trigger, const PDE_FieldActionData& data) override;
    void SaveState(IPDE_PageView* pageView) override;
    void RestoreState(IPDE_PageView* pageView) override;
    CPWL_Wnd* ResetPDFWindow(IPDE_PageView* pageView, bool keepValue) override;
    BOOL IsDataChanged(IPDE_PageView* pageView) override;
    void SaveData(IPDE_PageView* pageView) override;
    BOOL IsFieldFull(IPDE_PageView* pageView) override;

    // ---- IPWL_FocusHandler ----
    void OnSetFocus(CPWL_Wnd* wnd) override;
    void OnKillFocus(CPWL_Wnd* wnd) override;

    // ---- IPWL_Edit_Notify ----
    void OnAddUndo(CPWL_EditCtrl* edit) override;

    // The edit of the page view that shows the focused field (else the current page view).
    CPWL_Edit* GetEdit(IPDE_PageView* pageView, bool create = false);
    bool HasUndoContext() const { return m_focus.HasUndoContext(); }

private:
    CPWL_Edit* editForCommand();

    int m_savedStart = 0;
    int m_savedEnd = 0;
    QString m_savedText;
    CFFL_EditFocus m_focus;
    CFFL_AutoComplete* m_autoComplete = nullptr;
    std::unique_ptr<CPDE_AnnotSpellCheck> m_spellCheck;
};
