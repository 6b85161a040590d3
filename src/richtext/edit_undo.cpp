// The undo stack, group items, the items of the edit's operations and the edit's undo entry.
#include "richtext/edit.h"

#include <new>

// ---- the stack

CFX_Edit_Undo::CFX_Edit_Undo(int capacity)
    : m_nBufSize(capacity)
{}

CFX_Edit_Undo::~CFX_Edit_Undo()
{
    Reset();
}

// m_nCurUndoPos counts the applied steps: items below it can be undone, items from it on redone.
// With 5 items and position 3, adding one releases the two undone steps, stores the new item as
// the fourth and leaves the position at 4. The stack takes the item over.
void CFX_Edit_Undo::AddItem(IFX_Edit_UndoItem* item)
{
    if (!item)
        return;
    if (m_nCurUndoPos < int(m_UndoItemStack.size()))
        RemoveTails();
    // The undone steps are already gone here, so the oldest step is dropped only when the applied
    // ones alone fill the capacity.
    if (int(m_UndoItemStack.size()) >= m_nBufSize) {
        RemoveHeads();
        // With a step lost, undoing everything no longer leads back to the starting state, so
        // position 0 must stop counting as unmodified.
        m_bVirgin = false;
    }
    try {
        m_UndoItemStack.push_back(item);
    } catch (const std::bad_alloc&) {
        // Not stored: the stack would never release it.
        item->Release();
    }
    m_nCurUndoPos = int(m_UndoItemStack.size());
    m_bModified = !m_UndoItemStack.empty();
}

void CFX_Edit_Undo::Undo()
{
    if (m_nCurUndoPos <= 0)
        return;
    // The newest applied step sits just below the position. At position 3 this undoes index 2, and
    // the position then becomes 2, the index Redo takes next.
    m_UndoItemStack[std::size_t(m_nCurUndoPos - 1)]->Undo();
    --m_nCurUndoPos;
    m_bModified = m_nCurUndoPos != 0;
}

void CFX_Edit_Undo::Redo()
{
    if (m_nCurUndoPos >= int(m_UndoItemStack.size()))
        return;
    m_UndoItemStack[std::size_t(m_nCurUndoPos)]->Redo();
    ++m_nCurUndoPos;
    m_bModified = true;
}

void CFX_Edit_Undo::Reset()
{
    for (IFX_Edit_UndoItem* item : m_UndoItemStack)
        item->Release();
    m_UndoItemStack.clear();
    m_nCurUndoPos = 0;
    m_bModified = false;
}

// Leaves the position alone: AddItem sets it from the size after the push.
void CFX_Edit_Undo::RemoveHeads()
{
    if (m_UndoItemStack.empty())
        return;
    m_UndoItemStack.front()->Release();
    m_UndoItemStack.erase(m_UndoItemStack.begin());
}

void CFX_Edit_Undo::RemoveTails()
{
    while (int(m_UndoItemStack.size()) > m_nCurUndoPos) {
        m_UndoItemStack.back()->Release();
        m_UndoItemStack.pop_back();
    }
}

// ---- groups

CFX_Edit_GroupUndoItem::~CFX_Edit_GroupUndoItem()
{
    for (IFX_Edit_UndoItem* item : m_Items)
        item->Release();
}

// A lone item starts out marked both first and last. The marks are cleared here because inside a
// group only the items UpdateItems picks may carry them.
void CFX_Edit_GroupUndoItem::AddUndoItem(IFX_Edit_UndoItem* item)
{
    item->SetFirst(false);
    item->SetLast(false);
    m_Items.push_back(item);
    if (m_sTitle.isEmpty())
        m_sTitle = item->GetUndoTitle();
}

// The marks let one item do what is needed once per group: items test IsFirst at the end of Undo
// and IsLast in Redo. For a split section, a text insertion and a delete, the insertion becomes
// first and the delete last, since a split section refuses both marks. A single willing item gets
// both. Call this after the last AddUndoItem, which clears the marks of the item it adds.
void CFX_Edit_GroupUndoItem::UpdateItems()
{
    for (IFX_Edit_UndoItem* item : m_Items) {
        if (item->CanBeFirstOrLast()) {
            item->SetFirst(true);
            break;
        }
    }
    for (auto it = m_Items.rbegin(); it != m_Items.rend(); ++it) {
        if ((*it)->CanBeFirstOrLast()) {
            (*it)->SetLast(true);
            break;
        }
    }
}

// Each step was made on the result of the ones before it, so its recorded places fit only when the
// later steps are undone first.
void CFX_Edit_GroupUndoItem::Undo()
{
    for (auto it = m_Items.rbegin(); it != m_Items.rend(); ++it)
        (*it)->Undo();
}

void CFX_Edit_GroupUndoItem::Redo()
{
    for (IFX_Edit_UndoItem* item : m_Items)
        item->Redo();
}

// One item repaints for the whole group; a nested group passes the call on to its own first item.
void CFX_Edit_GroupUndoItem::Repaint()
{
    for (IFX_Edit_UndoItem* item : m_Items) {
        if (item->IsFirst()) {
            item->Repaint();
            return;
        }
    }
}

// ---- the edit's undo

bool CFX_Edit::Undo()
{
    if (!CanUndo())
        return false;
    m_Undo.Undo();
    return true;
}

bool CFX_Edit::Redo()
{
    if (!CanRedo())
        return false;
    m_Undo.Redo();
    return true;
}

void CFX_Edit::AddEditUndoItem(IFX_Edit_UndoItem* item)
{
    if (!item)
        return;
    // Once a subgroup is open, m_pSubGroupUndoItem stays set until the outer group ends, so no
    // further item goes straight into the group. That keeps the steps in order when EndGroupUndo
    // appends the subgroups behind the group's direct items.
    if (m_pSubGroupUndoItem) {
        m_pSubGroupUndoItem->AddUndoItem(item);
        return;
    }
    if (m_pGroupUndoItem) {
        m_pGroupUndoItem->AddUndoItem(item);
        return;
    }
    m_Undo.AddItem(item);
    if (CanOprNotify() && !m_bInCombination)
        m_pOprNotify->OnAddUndo(item);
}

// Groups nest by counting: an inner call keeps the open group and its title and only raises the
// depth, and only the outermost EndGroupUndo closes it.
void CFX_Edit::BeginGroupUndo(const QString& title)
{
    if (!m_bEnableUndo)
        return;
    if (!m_pGroupUndoItem)
        m_pGroupUndoItem = new CFX_Edit_GroupUndoItem(title);
    ++m_nGroupDepth;
}

void CFX_Edit::BeginSubGroupUndo(const QString& title)
{
    if (!m_bEnableUndo || !m_pGroupUndoItem)
        return;
    m_pSubGroupUndoItem = new CFX_Edit_GroupUndoItem(title);
    m_SubGroups.push_back(m_pSubGroupUndoItem);
}

void CFX_Edit::EndGroupUndo()
{
    if (!m_pGroupUndoItem)
        return;
    if (--m_nGroupDepth > 0)
        return;
    for (CFX_Edit_GroupUndoItem* sub : m_SubGroups) {
        if (sub->GetItemCount() > 0) {
            // Adding clears the subgroup's own marks but not those of its items, which are set
            // next. The group's UpdateItems below then marks among the subgroups themselves.
            m_pGroupUndoItem->AddUndoItem(sub);
            sub->UpdateItems();
        } else {
            delete sub;
        }
    }
    m_SubGroups.clear();
    m_pSubGroupUndoItem = nullptr;
    CFX_Edit_GroupUndoItem* group = m_pGroupUndoItem;
    // Cleared before the group goes on the stack, so that later items cannot be added to a closed
    // group.
    m_pGroupUndoItem = nullptr;
    m_nGroupDepth = 0;
    group->UpdateItems();
    m_Undo.AddItem(group);
    if (CanOprNotify() && !m_bInCombination)
        m_pOprNotify->OnAddUndo(group);
}

void CFX_Edit::SetInCombination()
{
    m_bInCombination = 1;
    m_pVT->SetInCombination();
}

// ---- the items

namespace {

// The items keep their properties by value, so the caller's pointer is needed only while the
// constructor runs; null gives default properties.
CFVT_WordProps wordPropsOrDefaults(const CFVT_WordProps* props)
{
    return props ? *props : CFVT_WordProps();
}

CFVT_SectionProps sectionPropsOrDefaults(const CFVT_SectionProps* props)
{
    return props ? *props : CFVT_SectionProps();
}

}  // namespace

CFXEU_InsertWord::CFXEU_InsertWord(CFX_Edit* edit, const CFVT_WordPlace& oldPlace,
    const CFVT_WordPlace& newPlace, char16_t word, int charset, const CFVT_WordProps* wordProps)
    : m_pEdit(edit)
    , m_wpOld(oldPlace)
    , m_wpNew(newPlace)
    , m_Word(word)
    , m_nCharset(charset)
    , m_WordProps(wordPropsOrDefaults(wordProps))
{}

// m_wpNew is the caret place after the insertion, so one backspace from there removes the word;
// Redo starts from m_wpOld, the place before it. SelectNone comes first so that the replay works
// from the recorded place.
void CFXEU_InsertWord::Undo()
{
    if (!m_pEdit)
        return;
    m_pEdit->SelectNone();
    m_pEdit->SetCaretPlace(m_wpNew);
    m_pEdit->Backspace(false, true);
}

void CFXEU_InsertWord::Redo()
{
    if (!m_pEdit)
        return;
    m_pEdit->SelectNone();
    m_pEdit->SetCaretPlace(m_wpOld);
    m_pEdit->InsertWord(m_Word, m_nCharset, &m_WordProps, false, true, 1, 0);
}

CFXEU_InsertReturn::CFXEU_InsertReturn(CFX_Edit* edit, const CFVT_WordPlace& oldPlace,
    const CFVT_WordPlace& newPlace, const CFVT_SectionProps* secProps,
    const CFVT_WordProps* wordProps)
    : m_pEdit(edit)
    , m_wpOld(oldPlace)
    , m_wpNew(newPlace)
    , m_SecProps(sectionPropsOrDefaults(secProps))
    , m_WordProps(wordPropsOrDefaults(wordProps))
{}

void CFXEU_InsertReturn::Undo()
{
    if (!m_pEdit)
        return;
    // A return recorded at word index -1 is undone with the edge-return flag set. The flag belongs
    // to the edit and outlives this call, so its earlier value is read first and put back after
    // the backspace.
    const bool edge = m_wpOld.nWordIndex == -1;
    const bool wasEdge = m_pEdit->IsSectionEdgeReturn();
    if (edge)
        m_pEdit->SetSectionEdgeReturn(true);
    m_pEdit->SelectNone();
    m_pEdit->SetCaretPlace(m_wpNew);
    m_pEdit->Backspace(false, true);
    if (edge)
        m_pEdit->SetSectionEdgeReturn(wasEdge);
}

void CFXEU_InsertReturn::Redo()
{
    if (!m_pEdit)
        return;
    m_pEdit->SelectNone();
    m_pEdit->SetCaretPlace(m_wpOld);
    m_pEdit->InsertReturn(&m_SecProps, &m_WordProps, false, true);
}

CFXEU_InsertText::CFXEU_InsertText(CFX_Edit* edit, const CFVT_WordPlace& oldPlace,
    const CFVT_WordPlace& newPlace, const QString& text, int charset,
    const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps)
    : m_pEdit(edit)
    , m_wpOld(oldPlace)
    , m_wpNew(newPlace)
    , m_swText(text)
    , m_nCharset(charset)
    , m_SecProps(sectionPropsOrDefaults(secProps))
    , m_WordProps(wordPropsOrDefaults(wordProps))
{}

void CFXEU_InsertText::Undo()
{
    if (!m_pEdit)
        return;
    m_pEdit->SelectNone();
    m_pEdit->SetSelByPlaces(m_wpOld, m_wpNew);
    m_pEdit->Clear(false, true);
}

// Every item of a group redoes its own text, so undo then redo keeps all of it.
void CFXEU_InsertText::Redo()
{
    if (!m_pEdit)
        return;
    m_pEdit->SelectNone();
    m_pEdit->SetCaretPlace(m_wpOld);
    m_pEdit->InsertText(m_swText, m_nCharset, &m_SecProps, &m_WordProps, false, true, 1, 0);
}

CFXEU_Backspace::CFXEU_Backspace(CFX_Edit* edit, const CFVT_WordPlace& oldPlace,
    const CFVT_WordPlace& newPlace, char16_t word, int charset, const CFVT_SectionProps& secProps,
    const CFVT_WordProps& wordProps)
    : m_pEdit(edit)
    , m_wpOld(oldPlace)
    , m_wpNew(newPlace)
    , m_Word(word)
    , m_nCharset(charset)
    , m_SecProps(secProps)
    , m_WordProps(wordProps)
{}

// m_wpOld is the caret before the backspace and m_wpNew the one after it, so undo inserts at the
// new place. Different section indexes mean that two sections were joined: a backspace from
// section 2 into section 1 removed a break, and a return brings it back. Otherwise a character was
// removed.
void CFXEU_Backspace::Undo()
{
    if (!m_pEdit)
        return;
    m_pEdit->SelectNone();
    m_pEdit->SetCaretPlace(m_wpNew);
    if (m_wpOld.nSecIndex != m_wpNew.nSecIndex)
        m_pEdit->InsertReturn(&m_SecProps, &m_WordProps, false, true);
    else
        m_pEdit->InsertWord(m_Word, m_nCharset, &m_WordProps, false, true, 1, 0);
}

void CFXEU_Backspace::Redo()
{
    if (!m_pEdit)
        return;
    m_pEdit->SelectNone();
    m_pEdit->SetCaretPlace(m_wpOld);
    m_pEdit->Backspace(false, true);
}

CFXEU_Delete::CFXEU_Delete(CFX_Edit* edit, const CFVT_WordPlace& oldPlace,
    const CFVT_WordPlace& newPlace, char16_t word, int charset, const CFVT_SectionProps& secProps,
    const CFVT_WordProps& wordProps, bool secEnd)
    : m_pEdit(edit)
    , m_wpOld(oldPlace)
    , m_wpNew(newPlace)
    , m_Word(word)
    , m_nCharset(charset)
    , m_SecProps(secProps)
    , m_WordProps(wordProps)
    , m_bSecEnd(secEnd)
{}

// The places are not compared as for a backspace: m_bSecEnd, fixed when the item was made, tells a
// deleted section break from a character.
void CFXEU_Delete::Undo()
{
    if (!m_pEdit)
        return;
    m_pEdit->SelectNone();
    m_pEdit->SetCaretPlace(m_wpNew);
    if (m_bSecEnd)
        m_pEdit->InsertReturn(&m_SecProps, &m_WordProps, false, true);
    else
        m_pEdit->InsertWord(m_Word, m_nCharset, &m_WordProps, false, true, 1, 0);
}

void CFXEU_Delete::Redo()
{
    if (!m_pEdit)
        return;
    m_pEdit->SelectNone();
    m_pEdit->SetCaretPlace(m_wpOld);
    m_pEdit->Delete(false, true);
}

CFXEU_Clear::CFXEU_Clear(CFX_Edit* edit, const CFVT_WordRange& range, const QString& text)
    : m_pEdit(edit)
    , m_wrSel(range)
    , m_swText(text)
{}

// Only plain text was kept, so it goes back with no properties of its own, and its range is
// selected again.
void CFXEU_Clear::Undo()
{
    if (!m_pEdit)
        return;
    m_pEdit->SelectNone();
    m_pEdit->SetCaretPlace(m_wrSel.BeginPos);
    m_pEdit->InsertText(m_swText, 1, nullptr, nullptr, false, true, 1, 0);
    m_pEdit->SetSelByPlaces(m_wrSel.BeginPos, m_wrSel.EndPos);
}

void CFXEU_Clear::Redo()
{
    if (!m_pEdit)
        return;
    m_pEdit->SelectNone();
    m_pEdit->SetSelByPlaces(m_wrSel.BeginPos, m_wrSel.EndPos);
    m_pEdit->Clear(false, true);
}

CFXEU_ClearRich::CFXEU_ClearRich(CFX_Edit* edit, const CFVT_WordPlace& oldPlace,
    const CFVT_WordPlace& newPlace, const CFVT_WordRange& range, char16_t word, int charset,
    const CFVT_SectionProps& secProps, const CFVT_WordProps& wordProps)
    : m_pEdit(edit)
    , m_wpOld(oldPlace)
    , m_wpNew(newPlace)
    , m_wrSel(range)
    , m_Word(word)
    , m_nCharset(charset)
    , m_SecProps(secProps)
    , m_WordProps(wordProps)
{}

// Puts back one character or break. A group undoes from its end, so the item marked first runs
// when the others are back, and it alone repaints.
void CFXEU_ClearRich::Undo()
{
    if (!m_pEdit)
        return;
    m_pEdit->SelectNone();
    m_pEdit->SetCaretPlace(m_wpOld);
    if (m_wpOld.nSecIndex != m_wpNew.nSecIndex)
        m_pEdit->InsertReturn(&m_SecProps, &m_WordProps, false, false);
    else
        m_pEdit->InsertWord(m_Word, m_nCharset, &m_WordProps, false, false, 1, 0);
    if (IsFirst())
        Repaint();
}

// The last item clears the whole range again.
void CFXEU_ClearRich::Redo()
{
    // m_wrSel of the last item must cover the whole clear, not just its own position. The other
    // items do nothing, or text would be removed twice.
    if (!m_pEdit || !IsLast())
        return;
    m_pEdit->SelectNone();
    m_pEdit->SetSelByPlaces(m_wrSel.BeginPos, m_wrSel.EndPos);
    m_pEdit->Clear(false, true);
}

void CFXEU_ClearRich::Repaint()
{
    if (!m_pEdit)
        return;
    m_pEdit->PaintInsertText(m_wrSel.BeginPos, m_wrSel.EndPos);
    m_pEdit->SetSelByPlaces(m_wrSel.BeginPos, m_wrSel.EndPos);
}

// No old direction is kept: undo takes 1 for a recorded 0 and 0 for everything else, so the item
// fits only a change that flipped the direction.
void CFXEU_SetDirectionRTL::Undo()
{
    if (m_pEdit)
        m_pEdit->SetDirectionRTL(m_nDirection == 0 ? 1 : 0, m_wrRange, true, false);
}

void CFXEU_SetDirectionRTL::Redo()
{
    if (m_pEdit)
        m_pEdit->SetDirectionRTL(m_nDirection, m_wrRange, true, false);
}

CFXEU_SetSecProps::CFXEU_SetSecProps(CFX_Edit* edit, const CFVT_WordPlace& place, int code,
    const CFVT_SectionProps& oldSecProps, const CFVT_WordProps& oldWordProps,
    const CFVT_SectionProps& newSecProps, const CFVT_WordProps& newWordProps,
    const CFVT_WordRange& range)
    : m_pEdit(edit)
    , m_wpPlace(place)
    , m_wrPlace(range)
    , m_eProps(code)
    , m_OldSecProps(oldSecProps)
    , m_NewSecProps(newSecProps)
    , m_OldWordProps(oldWordProps)
    , m_NewWordProps(newWordProps)
{}

// Undo and Redo make the same call with the old or the new properties. In a group the item marked
// first repaints on undo and the one marked last on redo.
void CFXEU_SetSecProps::Undo()
{
    if (!m_pEdit)
        return;
    m_pEdit->SetSectionProps(
        m_eProps, &m_wpPlace, &m_OldSecProps, &m_OldWordProps, &m_wrPlace, false);
    if (IsFirst())
        Repaint();
}

void CFXEU_SetSecProps::Redo()
{
    if (!m_pEdit)
        return;
    m_pEdit->SetSectionProps(
        m_eProps, &m_wpPlace, &m_NewSecProps, &m_NewWordProps, &m_wrPlace, false);
    if (IsLast())
        Repaint();
}

void CFXEU_SetSecProps::Repaint()
{
    if (!m_pEdit)
        return;
    m_pEdit->SelectNone();
    m_pEdit->RefreshProperty(m_eProps, m_wrPlace);
    if (m_eProps != 16)
        m_pEdit->SetSelByPlaces(m_wrPlace.BeginPos, m_wrPlace.EndPos);
}

CFXEU_SetWordProps::CFXEU_SetWordProps(CFX_Edit* edit, const CFVT_WordPlace& place, int code,
    const CFVT_WordProps& oldProps, const CFVT_WordProps& newProps, const CFVT_WordRange& range)
    : m_pEdit(edit)
    , m_wpPlace(place)
    , m_wrPlace(range)
    , m_eProps(code)
    , m_OldWordProps(oldProps)
    , m_NewWordProps(newProps)
{}

void CFXEU_SetWordProps::Undo()
{
    if (!m_pEdit)
        return;
    m_pEdit->SetWordProps(m_eProps, &m_wpPlace, &m_OldWordProps, &m_wrPlace, false, {}, 0);
    if (IsFirst())
        Repaint();
}

void CFXEU_SetWordProps::Redo()
{
    if (!m_pEdit)
        return;
    m_pEdit->SetWordProps(m_eProps, &m_wpPlace, &m_NewWordProps, &m_wrPlace, false, {}, 0);
    if (IsLast())
        Repaint();
}

void CFXEU_SetWordProps::Repaint()
{
    if (!m_pEdit)
        return;
    m_pEdit->SelectNone();
    m_pEdit->RefreshProperty(m_eProps, m_wrPlace);
    m_pEdit->SetSelByPlaces(m_wrPlace.BeginPos, m_wrPlace.EndPos);
}

// Acts on the variable text directly: mode 1 restores the section's return, any other mode
// detaches it. A recorded detach thus needs undo mode 1 and another redo mode. The item does not
// repaint and refuses the first and last marks, so that falls to another item of the group.
void CFXEU_SplitSection::Undo()
{
    if (!m_pEdit)
        return;
    IFX_VariableText* vt = m_pEdit->GetVariableText();
    if (m_nUndoMode == 1)
        vt->RestoreSectionReturn(m_nSection);
    else
        vt->DetachSectionReturn(m_nSection);
}

void CFXEU_SplitSection::Redo()
{
    if (!m_pEdit)
        return;
    IFX_VariableText* vt = m_pEdit->GetVariableText();
    if (m_nRedoMode == 1)
        vt->RestoreSectionReturn(m_nSection);
    else
        vt->DetachSectionReturn(m_nSection);
}
