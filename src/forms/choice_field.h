// Choice field fillers. CFFL_ListBox fills list boxes with a scrolling list of the field's option
// labels, one or (MultiSelect) several selected; CFFL_ComboBox fills combo boxes with an edit
// part, a button and a drop-down list, editable when the field's Edit flag is set. Both commit
// through the dispatcher, optionally at every selection change, and record each commit for undo.
#pragma once

#include "forms/field_filler.h"
#include "forms/text_field.h"
#include "widgets/edit.h"

#include <QString>

#include <unordered_set>
#include <vector>

class CPWL_ComboBox;
class CPWL_ListBox;

class CFFL_ListBox : public CFFL_FormFiller {
public:
    CFFL_ListBox(IPDE_App* app, CBF_Widget* widget);
    ~CFFL_ListBox() override;

    PWL_CREATEPARAM GetCreateParam() override;
    CPWL_Wnd* NewPDFWindow(const PWL_CREATEPARAM& cp, IPDE_PageView* pageView) override;
    void GetActionData(IPDE_PageView* pageView, int trigger, PDE_FieldActionData& data) override;
    void SaveState(IPDE_PageView* pageView) override;
    void RestoreState(IPDE_PageView* pageView) override;
    CPWL_Wnd* ResetPDFWindow(IPDE_PageView* pageView, bool keepValue) override;
    BOOL IsDataChanged(IPDE_PageView* pageView) override;
    void OnKeyStroke(bool& exit) override;
    void SaveData(IPDE_PageView* pageView) override;

    CPWL_ListBox* GetListBox(IPDE_PageView* pageView, bool create = false);

private:
    std::unordered_set<int> m_initialSelection;
    std::vector<int> m_savedSelection;
};

class CFFL_ComboBox : public CFFL_FormFiller, public IPWL_FocusHandler, public IPWL_Edit_Notify {
public:
    CFFL_ComboBox(IPDE_App* app, CBF_Widget* widget);
    ~CFFL_ComboBox() override;

    PWL_CREATEPARAM GetCreateParam() override;
    CPWL_Wnd* NewPDFWindow(const PWL_CREATEPARAM& cp, IPDE_PageView* pageView) override;
    BOOL OnChar(CPDE_Annot* annot, unsigned ch, unsigned flags) override;
    BOOL OnSetFocus(CPDE_Annot* annot) override;
    bool IsPopupOpen(IPDE_PageView* pageView) override;
    void ClosePopup(IPDE_PageView* pageView) override;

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
    BOOL IsFieldFull(IPDE_PageView* pageView) override;
    void OnKeyStroke(bool& exit) override;
    void SaveData(IPDE_PageView* pageView) override;

    // ---- IPWL_FocusHandler ----
    void OnSetFocus(CPWL_Wnd* wnd) override;
    void OnKillFocus(CPWL_Wnd* wnd) override;

    // ---- IPWL_Edit_Notify ----
    void OnAddUndo(CPWL_EditCtrl* edit) override;

    CPWL_ComboBox* GetComboBox(IPDE_PageView* pageView, bool create = false);
    bool HasUndoContext() const { return m_focus.HasUndoContext(); }

private:
    // The edit part of the combo in the current page view of the document's current view.
    CPWL_Edit* editForCommand();

    int m_savedIndex = -1;
    int m_savedStart = 0;
    int m_savedEnd = 0;
    QString m_savedText;
    CFFL_EditFocus m_focus;
};
