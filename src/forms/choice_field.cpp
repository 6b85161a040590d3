/*
 * Connects list and combo boxes to their live windows: a window is filled from the widget's stored
 * options and selection, the user changes it, and a commit writes the result back to the widget
 * with an undo item. The widget holds the stored state and the window a working copy, so
 * IsDataChanged is a comparison of the two. The base class's CommitData drives the write; it asks
 * IsDataChanged, lets the dispatcher object, and then calls SaveData, which must find the window
 * still alive. Both SaveData methods read the old state before they change the widget and end in
 * finishCommit.
 */
#include "forms/choice_field.h"

#include "editing/undo.h"
#include "forms/form_filler.h"
#include "forms/undo_items.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "widgets/combo_box.h"
#include "widgets/list_box.h"

namespace {

// Field flags read here.
constexpr int kFlagEdit = 0x40000;
constexpr int kFlagMultiSelect = 0x200000;
// With this flag OnKeyStroke commits at once; without it a change waits for the loss of focus or,
// in a combo box, for Enter.
constexpr int kFlagCommitOnSelChange = 0x4000000;

// Trigger numbers handed to GetActionData and SetActionData; a trigger that a switch below does
// not list leaves the action data as the caller filled it.
constexpr int kTriggerGetFocus = 4;
constexpr int kTriggerLoseFocus = 5;
constexpr int kTriggerKeystroke = 12;
constexpr int kTriggerValidate = 14;

// Null when the widget, its page or the page's document is missing, so each caller has to check
// the result.
IPDE_PEDocument* documentOf(CBF_Widget* widget)
{
    IPDE_PEPage* page = widget ? widget->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

// What every commit does after writing the value: the new appearance, the field's other widgets
// and the document's changed mark, then the undo item.
void finishCommit(IPDE_App* app, CBF_Widget* widget, IPDE_UndoItem* item)
{
    widget->ResetFieldAppearances(1);
    widget->InvalidateFieldWidgets();
    IPDE_PEDocument* doc = documentOf(widget);
    if (doc)
        doc->SetModified();
    // The item changes hands here: it goes to the undo stack or is released, so the caller must
    // not touch it afterwards. Without an undo interface or a document the value stays written and
    // just the undo step is lost.
    IPDE_Undo* undo = GetUndoInterface(app);
    if (undo && doc)
        undo->AddItem(doc, item, kUndoDocumentStack);
    else
        item->Release();
}

}  // namespace

// ---- CFFL_ListBox ----

CFFL_ListBox::CFFL_ListBox(IPDE_App* app, CBF_Widget* widget)
    : CFFL_FormFiller(app, widget)
    , m_initialSelection(10)
{}

CFFL_ListBox::~CFFL_ListBox()
{
    // The base destructor does this too, but by then the members of this class are gone and
    // virtual calls no longer reach its overrides. The second call finds an empty map and does
    // nothing.
    DestroyWindows();
}

// Even a plain lookup goes through GetPDFWindow, which can replace a window whose appearance age
// is out of date, so a pointer from an earlier call should not be kept across changes to the
// widget. The cast passes a null window on as null.
CPWL_ListBox* CFFL_ListBox::GetListBox(IPDE_PageView* pageView, bool create)
{
    return dynamic_cast<CPWL_ListBox*>(GetPDFWindow(pageView, create));
}

PWL_CREATEPARAM CFFL_ListBox::GetCreateParam()
{
    PWL_CREATEPARAM cp = CFFL_FormFiller::GetCreateParam();
    if (m_widget->GetFieldFlags() & kFlagMultiSelect)
        cp.dwFlags |= PLBS_MULTIPLESEL;
    cp.dwFlags |= PWL_STYLE_VSCROLL;
    if (FillerRightToLeft(m_app))
        cp.dwFlags |= PWL_STYLE_RTL;
    // The base flags a font size of 0 or less as automatic and leaves that size in fFontSize. The
    // list starts from 12 instead, with the flag still set.
    if (cp.dwFlags & PWL_STYLE_AUTOFONTSIZE)
        cp.fFontSize = 12.0f;
    return cp;
}

CPWL_Wnd* CFFL_ListBox::NewPDFWindow(const PWL_CREATEPARAM& cp, IPDE_PageView* pageView)
{
    (void)pageView;
    auto* list = new CPWL_ListBox;
    list->Create(cp);
    if (CFFL_IFormFiller* dispatcher = Dispatcher())
        list->SetFillerNotify(dispatcher);
    const int count = m_widget->CountOptions();
    for (int i = 0; i < count; ++i)
        list->AddString(m_widget->GetOptionLabel(i));
    if (m_widget->GetFieldFlags() & kFlagMultiSelect) {
        // This snapshot is what IsDataChanged compares a multiple selection with, so it has to be
        // taken together with the window's own selection. For stored options 1 and 3 it becomes
        // {1, 3}; the caret goes to 1, because the set is still empty just for the first hit.
        m_initialSelection.clear();
        for (int i = 0; i < count; ++i) {
            if (!m_widget->IsOptionSelected(i))
                continue;
            list->Select(i);
            if (m_initialSelection.empty())
                list->SetCaret(i);
            m_initialSelection.insert(i);
        }
    } else {
        // A single-selection list shows the first selected option and ignores the rest: with 2 and
        // 4 stored, row 2 is selected and the loop stops.
        for (int i = 0; i < count; ++i)
            if (m_widget->IsOptionSelected(i)) {
                list->Select(i);
                break;
            }
    }
    list->SetTopVisibleIndex(m_widget->GetTopVisibleIndex());
    return list;
}

// A multiple selection has no single value, so it reports an empty one. Otherwise the focus
// triggers report the option stored in the widget, while validation reports the one chosen in the
// window, which is not stored yet. With nothing selected the caller's value stays.
void CFFL_ListBox::GetActionData(IPDE_PageView* pageView, int trigger, PDE_FieldActionData& data)
{
    const bool multi = (m_widget->GetFieldFlags() & kFlagMultiSelect) != 0;
    switch (trigger) {
    case kTriggerGetFocus:
    case kTriggerLoseFocus:
        if (multi) {
            data.value.clear();
        } else if (const int index = m_widget->GetSelectedIndex(0); index >= 0) {
            data.value = m_widget->GetOptionLabel(index);
        }
        break;
    case kTriggerValidate:
        if (multi) {
            data.value.clear();
        } else if (CPWL_ListBox* list = GetListBox(pageView)) {
            if (const int index = list->GetCurSel(); index >= 0)
                data.value = m_widget->GetOptionLabel(index);
        }
        break;
    default:
        break;
    }
}

void CFFL_ListBox::SaveState(IPDE_PageView* pageView)
{
    CPWL_ListBox* list = GetListBox(pageView);
    if (!list)
        return;
    // Reached when there is a window; without one the selection saved earlier is left alone.
    m_savedSelection.clear();
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->IsItemSelected(i))
            m_savedSelection.push_back(i);
}

// The saved numbers are positions in the option list, so they fit a window filled with the same
// options in the same order. A missing window is created first.
void CFFL_ListBox::RestoreState(IPDE_PageView* pageView)
{
    if (CPWL_ListBox* list = GetListBox(pageView, true))
        for (int index : m_savedSelection)
            list->Select(index);
}

// Overrides the base, which hands back the window as it is. After a refused commit `keepValue` is
// false, and the new window shows the stored selection again.
CPWL_Wnd* CFFL_ListBox::ResetPDFWindow(IPDE_PageView* pageView, bool keepValue)
{
    return RecreatePDFWindow(pageView, keepValue);
}

BOOL CFFL_ListBox::IsDataChanged(IPDE_PageView* pageView)
{
    CPWL_ListBox* list = GetListBox(pageView);
    if (!list)
        return 0;
    if (m_widget->GetFieldFlags() & kFlagMultiSelect) {
        size_t selected = 0;
        for (int i = 0; i < list->GetCount(); ++i) {
            if (!list->IsItemSelected(i))
                continue;
            if (!m_initialSelection.count(i))
                return 1;
            ++selected;
        }
        // Each selected row was found in the snapshot, so equal counts mean equal sets. Against
        // {1, 3}, rows 1 and 4 return at 4 above, and row 1 alone gets here with 1 against 2, also
        // a change.
        return selected != m_initialSelection.size() ? 1 : 0;
    }
    // Unchanged means exactly one stored option and the same one in the window; a stored count of
    // 0 or 2 is a change whatever the window shows.
    return m_widget->CountSelectedOptions() != 1 ||
            m_widget->GetSelectedIndex(0) != list->GetCurSel()
        ? 1
        : 0;
}

void CFFL_ListBox::OnKeyStroke(bool& exit)
{
    (void)exit;
    // Unlike the combo box, the list keeps its window and leaves `exit` alone, so the user can go
    // on selecting. An inactive field does not commit.
    if ((m_widget->GetFieldFlags() & kFlagCommitOnSelChange) && m_valid)
        CommitData(GetCurPageView());
}

void CFFL_ListBox::SaveData(IPDE_PageView* pageView)
{
    CPWL_ListBox* list = GetListBox(pageView);
    if (!list)
        return;
    // The old selection has to be collected before ClearSelection below, or the undo item would
    // have nothing to return to.
    std::vector<int> oldSelection;
    for (int i = 0; i < m_widget->CountOptions(); ++i)
        if (m_widget->IsOptionSelected(i))
            oldSelection.push_back(i);
    const int oldTop = m_widget->GetTopVisibleIndex();
    const int newTop = list->GetTopVisibleIndex();
    m_widget->ClearSelection(false);
    std::vector<int> newSelection;
    if (m_widget->GetFieldFlags() & kFlagMultiSelect) {
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->IsItemSelected(i)) {
                m_widget->SetOptionSelection(i, true, false);
                newSelection.push_back(i);
            }
    } else if (const int index = list->GetCurSel(); index >= 0) {
        m_widget->SetOptionSelection(index, true, false);
        newSelection.push_back(index);
    }
    m_widget->SetTopVisibleIndex(newTop);
    finishCommit(m_app, m_widget,
        new CFFL_UndoItem_ListBox(m_app, m_widget->GetPage(), m_widget->GetAnnotDict(),
            std::move(oldSelection), oldTop, std::move(newSelection), newTop));
}

// ---- CFFL_ComboBox ----

CFFL_ComboBox::CFFL_ComboBox(IPDE_App* app, CBF_Widget* widget)
    : CFFL_FormFiller(app, widget)
    , m_focus(app, this, this)
{}

CFFL_ComboBox::~CFFL_ComboBox()
{
    // The windows go before the bridge and the undo context their edit refers to.
    DestroyWindows();
}

CPWL_ComboBox* CFFL_ComboBox::GetComboBox(IPDE_PageView* pageView, bool create)
{
    return dynamic_cast<CPWL_ComboBox*>(GetPDFWindow(pageView, create));
}

PWL_CREATEPARAM CFFL_ComboBox::GetCreateParam()
{
    PWL_CREATEPARAM cp = CFFL_FormFiller::GetCreateParam();
    if (m_widget->GetFieldFlags() & kFlagEdit)
        cp.dwFlags |= PCBS_ALLOWCUSTOMTEXT;
    if (FillerRightToLeft(m_app))
        cp.dwFlags |= PWL_STYLE_RTL;
    // Focus changes of the edit part come back to this object and go on to m_focus, so the window
    // must not outlive the filler.
    cp.pFocusHandler = this;
    return cp;
}

CPWL_Wnd* CFFL_ComboBox::NewPDFWindow(const PWL_CREATEPARAM& cp, IPDE_PageView* pageView)
{
    (void)pageView;
    auto* combo = new CPWL_ComboBox;
    combo->Create(cp);
    if (CFFL_IFormFiller* dispatcher = Dispatcher())
        combo->SetFillerNotify(dispatcher);
    for (int i = 0; i < m_widget->CountOptions(); ++i)
        combo->AddString(m_widget->GetOptionLabel(i));
    // A negative index means that no option is selected. The edit then shows the stored value,
    // which is how a custom text reappears; for a listed option it shows the label.
    const int index = m_widget->GetSelectedIndex(0);
    combo->SetSelect(index);
    combo->SetEditText(index >= 0 ? m_widget->GetOptionLabel(index) : m_widget->GetValue());
    return combo;
}

BOOL CFFL_ComboBox::OnChar(CPDE_Annot* annot, unsigned ch, unsigned flags)
{
    IPDE_PageView* pageView = GetCurPageView();
    if (ch == 13) {
        // Enter switches the field between active and idle. An active field is committed and loses
        // its window, in that order because SaveData reads the window. An idle one gets a window
        // with the focus, and the same Enter then goes on to the base handler, which now lets it
        // through.
        m_valid = !m_valid;
        InvalidateViewBox(pageView);
        if (!m_valid) {
            const BOOL committed = CommitData(pageView);
            DestroyPDFWindow(pageView);
            return committed ? 1 : 0;
        }
        if (CPWL_Wnd* wnd = GetPDFWindow(pageView, true))
            wnd->SetFocus();
    } else if (ch == 27) {
        // Escape closes the window without CommitData, so the next window starts from the stored
        // value.
        EscapeFiller(pageView, true);
        return 1;
    }
    return CFFL_FormFiller::OnChar(annot, ch, flags);
}

BOOL CFFL_ComboBox::OnSetFocus(CPDE_Annot* annot)
{
    // The base call comes first because it creates the window that the lookup below expects to
    // find. The text is selected when the input tracker reports a key down, so that typing after
    // keyboard focus replaces it.
    const BOOL answer = CFFL_FormFiller::OnSetFocus(annot);
    if (CPWL_ComboBox* combo = GetComboBox(GetCurPageView()); combo && CFFL_InputTracker::KeyDown())
        combo->SelectAll();
    return answer;
}

bool CFFL_ComboBox::IsPopupOpen(IPDE_PageView* pageView)
{
    CPWL_ComboBox* combo = GetComboBox(pageView);
    return combo && combo->IsPopup();
}

void CFFL_ComboBox::ClosePopup(IPDE_PageView* pageView)
{
    if (CPWL_ComboBox* combo = GetComboBox(pageView); combo && combo->IsPopup()) {
        // The box is worked out from the window's rectangle at the time of the call. One call
        // before and one after closing repaint both the area the open list covered and the area
        // that remains.
        InvalidateViewBox(pageView);
        combo->SetPopup(false);
        InvalidateViewBox(pageView);
    }
}

// ---- Edit commands ----

CPWL_Edit* CFFL_ComboBox::editForCommand()
{
    // Edit commands arrive without a page view, hence the detour through the document. No window
    // is created, so while the field has none, or the current page view is another one, each Can
    // query answers 0 and each command does nothing.
    IPDE_PEDocument* doc = documentOf(m_widget);
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    CPWL_ComboBox* combo = view ? GetComboBox(view->GetCurrentPageView()) : nullptr;
    return combo ? combo->GetEdit() : nullptr;
}

BOOL CFFL_ComboBox::CanSelectAll()
{
    CPWL_Edit* edit = editForCommand();
    return edit && edit->CanSelectAll();
}

BOOL CFFL_ComboBox::CanDelete()
{
    CPWL_Edit* edit = editForCommand();
    return edit && edit->CanClear();
}

BOOL CFFL_ComboBox::CanCopy()
{
    CPWL_Edit* edit = editForCommand();
    return edit && edit->CanCopy();
}

BOOL CFFL_ComboBox::CanCut()
{
    CPWL_Edit* edit = editForCommand();
    return edit && edit->CanCut();
}

BOOL CFFL_ComboBox::CanPaste()
{
    CPWL_Edit* edit = editForCommand();
    return edit && edit->CanPaste();
}

void CFFL_ComboBox::SelectAll()
{
    if (CPWL_Edit* edit = editForCommand())
        edit->SelectAll();
}

void CFFL_ComboBox::DeleteSelection()
{
    if (CPWL_Edit* edit = editForCommand())
        edit->Clear();
}

void CFFL_ComboBox::Copy()
{
    if (CPWL_Edit* edit = editForCommand())
        edit->CopyText();
}

void CFFL_ComboBox::Cut()
{
    if (CPWL_Edit* edit = editForCommand())
        edit->CutText();
}

void CFFL_ComboBox::Paste()
{
    if (CPWL_Edit* edit = editForCommand())
        edit->PasteText();
}

void CFFL_ComboBox::DeselectAll()
{
    if (CPWL_Edit* edit = editForCommand())
        edit->SetSel(-1, -1);
}

// ---- Action data and state ----

void CFFL_ComboBox::GetActionData(IPDE_PageView* pageView, int trigger, PDE_FieldActionData& data)
{
    switch (trigger) {
    case kTriggerGetFocus:
    case kTriggerLoseFocus:
        data.value = m_widget->GetValue();
        break;
    case kTriggerKeystroke: {
        CPWL_ComboBox* combo = GetComboBox(pageView);
        CPWL_Edit* edit = combo ? combo->GetEdit() : nullptr;
        if (!edit)
            break;
        // A full field reports an empty change and keeps the caller's value, since no more text
        // fits.
        data.fieldFull = edit->IsTextFull() ? 1 : 0;
        if (data.fieldFull) {
            data.change.clear();
            data.changeEx.clear();
            break;
        }
        // changeEx carries the option's value rather than its label, and is empty when no option
        // is selected.
        const int selected = combo->GetSelect();
        data.changeEx = selected >= 0 ? m_widget->GetOptionValue(selected) : QString();
        // The value is the item last chosen in the list, not the text typed so far.
        const int listed = combo->GetListSelect();
        data.value = listed >= 0 ? m_widget->GetOptionLabel(listed) : QString();
        break;
    }
    case kTriggerValidate:
        // Validation sees the window's text before it is stored; without a window the caller's
        // value stays.
        if (CPWL_ComboBox* combo = GetComboBox(pageView))
            data.value = combo->GetText();
        break;
    default:
        break;
    }
}

void CFFL_ComboBox::SetActionData(
    IPDE_PageView* pageView, int trigger, const PDE_FieldActionData& data)
{
    if (trigger != kTriggerKeystroke)
        return;
    CPWL_ComboBox* combo = GetComboBox(pageView);
    if (CPWL_Edit* edit = combo ? combo->GetEdit() : nullptr) {
        // ReplaceSel works on the current selection, so the range given by the action has to be
        // set first.
        edit->SetFocus();
        edit->SetSel(data.selStart, data.selEnd);
        edit->ReplaceSel(data.change);
    }
}

void CFFL_ComboBox::SaveState(IPDE_PageView* pageView)
{
    CPWL_ComboBox* combo = GetComboBox(pageView);
    if (!combo)
        return;
    m_savedIndex = combo->GetSelect();
    if (CPWL_Edit* edit = combo->GetEdit()) {
        edit->GetSel(m_savedStart, m_savedEnd);
        m_savedText = edit->GetText();
    }
}

void CFFL_ComboBox::RestoreState(IPDE_PageView* pageView)
{
    CPWL_ComboBox* combo = GetComboBox(pageView, true);
    if (!combo)
        return;
    // An index is enough to bring back a listed option. The saved text and its selected range
    // count just for a negative index: after saving 2, row 2 is chosen again; after saving -1 with
    // the text "abc", that text returns.
    if (m_savedIndex >= 0) {
        combo->SetSelect(m_savedIndex);
    } else if (CPWL_Edit* edit = combo->GetEdit()) {
        edit->SetText(m_savedText);
        edit->SetSel(m_savedStart, m_savedEnd);
    }
}

CPWL_Wnd* CFFL_ComboBox::ResetPDFWindow(IPDE_PageView* pageView, bool keepValue)
{
    return RecreatePDFWindow(pageView, keepValue);
}

BOOL CFFL_ComboBox::IsDataChanged(IPDE_PageView* pageView)
{
    CPWL_ComboBox* combo = GetComboBox(pageView);
    if (!combo)
        return 0;
    const int selected = combo->GetSelect();
    // Without the Edit flag the field cannot hold free text, so comparing the indices settles it.
    if (!(m_widget->GetFieldFlags() & kFlagEdit))
        return selected != m_widget->GetSelectedIndex(0) ? 1 : 0;
    // In an editable field another listed option is a change by itself. A negative index, as with
    // typed text, falls through to the comparison of the texts.
    if (selected >= 0 && selected != m_widget->GetSelectedIndex(0))
        return 1;
    return combo->GetText() != m_widget->GetValue() ? 1 : 0;
}

BOOL CFFL_ComboBox::IsFieldFull(IPDE_PageView* pageView)
{
    CPWL_ComboBox* combo = GetComboBox(pageView);
    return combo && combo->GetEdit() && combo->GetEdit()->IsTextFull() ? 1 : 0;
}

void CFFL_ComboBox::OnKeyStroke(bool& exit)
{
    if (!(m_widget->GetFieldFlags() & kFlagCommitOnSelChange) || !m_valid)
        return;
    // The commit has to come before EscapeFiller, which destroys the window that SaveData reads.
    // `exit` then tells the caller that the window it was working with is gone.
    IPDE_PageView* pageView = GetCurPageView();
    CommitData(pageView);
    EscapeFiller(pageView, true);
    exit = true;
}

void CFFL_ComboBox::SaveData(IPDE_PageView* pageView)
{
    CPWL_ComboBox* combo = GetComboBox(pageView);
    if (!combo)
        return;
    const QString text = combo->GetText();
    const int selected = combo->GetSelect();
    // Text that differs from the selected label outranks the index. With option 1 "Red" selected
    // and edited to "Reds", an editable field stores the text "Reds"; with "Red" untouched it
    // stores index 1.
    const bool custom = (m_widget->GetFieldFlags() & kFlagEdit) &&
        (selected < 0 || text != m_widget->GetOptionLabel(selected));
    IPDE_UndoItem* item = nullptr;
    if (custom) {
        const QString oldValue = m_widget->GetValue();
        m_widget->SetFieldValue(text, false);
        // A text item carries both texts and -1 for the indices; the item below carries both
        // indices and empty texts. The flag tells the two apart.
        item = new CFFL_UndoItem_ComboBox(
            m_app, m_widget->GetPage(), m_widget->GetAnnotDict(), true, oldValue, text, -1, -1);
    } else {
        const int oldIndex = m_widget->GetSelectedIndex(0);
        m_widget->SetOptionSelection(selected, true, false);
        item = new CFFL_UndoItem_ComboBox(m_app, m_widget->GetPage(), m_widget->GetAnnotDict(),
            false, QString(), QString(), oldIndex, selected);
    }
    finishCommit(m_app, m_widget, item);
}

// ---- Focus of the edit part ----

void CFFL_ComboBox::OnSetFocus(CPWL_Wnd* wnd)
{
    // This overload gets the window inside the combo, not the annotation, and leaves the work to
    // the helper that also keeps the undo context.
    m_focus.OnSetFocus(wnd);
}

void CFFL_ComboBox::OnKillFocus(CPWL_Wnd* wnd)
{
    m_focus.OnKillFocus(wnd);
}

void CFFL_ComboBox::OnAddUndo(CPWL_EditCtrl* edit)
{
    m_focus.OnAddUndo(edit);
}
