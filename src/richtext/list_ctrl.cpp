/*
 * Keeps a list of items, each with its own edit, and handles their layout, selection, scrolling,
 * mouse, keys and type-ahead. Items are stacked in inner coordinates with y growing downwards; the
 * container turns these into outer ones, and the control shifts those by the scroll position. A
 * click or key becomes an item index, which drives the selection, the caret and, if the item is
 * not fully visible, the scroll position. In multiple selection, changes are first marked in the
 * selection set and then applied together by SelectItems. The owner hears of changes through
 * Notify.
 */
#include "richtext/list_ctrl.h"

#include "richtext/edit.h"
#include "richtext/factories.h"

#include <algorithm>

namespace {

// Strict comparison with a tolerance: nearly equal values are neither bigger nor smaller, so
// rounding does not push an item that just touches the plate's edge out of view.
bool FloatBigger(float a, float b)
{
    return a > b && !VT_FloatEqual(a, b);
}

bool FloatSmaller(float a, float b)
{
    return a < b && !VT_FloatEqual(a, b);
}

}  // namespace

// ---- item

CFX_ListItem::CFX_ListItem()
    : m_pEdit(IFX_Edit::CreateEdit())
{
    // CreateEdit can return null. The methods that use the edit test for this, and such an item
    // has empty text and zero height.
    if (m_pEdit) {
        m_pEdit->SetAlignmentV(1, true);
        m_pEdit->Initialize();
    }
}

CFX_ListItem::~CFX_ListItem()
{
    if (m_pEdit)
        IFX_Edit::DeleteEdit(m_pEdit);
}

void CFX_ListItem::SetFontMap(IFX_Edit_FontMap* fontMap, int charset)
{
    if (m_pEdit)
        m_pEdit->SetFontMap(fontMap, charset);
}

void CFX_ListItem::SetFontSize(float size)
{
    if (m_pEdit)
        m_pEdit->SetFontSize(size, true);
}

void CFX_ListItem::SetText(const QString& text)
{
    if (m_pEdit)
        m_pEdit->SetText(text, 1, nullptr, nullptr, 0);
}

QString CFX_ListItem::GetText() const
{
    return m_pEdit ? m_pEdit->GetText() : QString();
}

float CFX_ListItem::GetItemHeight() const
{
    return m_pEdit ? m_pEdit->GetContentRect().height() : 0.0f;
}

char16_t CFX_ListItem::GetFirstChar() const
{
    if (!m_pEdit)
        return 0;
    IFX_Edit_Iterator* it = m_pEdit->GetIterator();
    if (!it)
        return 0;
    it->SetAtIndex(1);
    CFVT_WordData word;
    return it->GetWord(word) ? word.Word : 0;
}

// ---- selection set

void CPLST_Select::Add(int index)
{
    // The set holds pending changes: state 1 is to be selected, -1 to be deselected and 0 already
    // applied. An existing entry is reused, so no index appears twice and an Add overrides a
    // pending deselect.
    for (Item& item : m_aItems) {
        if (item.nItemIndex == index) {
            item.nState = 1;
            return;
        }
    }
    m_aItems.push_back({index, 1});
}

void CPLST_Select::Add(int begin, int end)
{
    if (begin > end)
        std::swap(begin, end);
    for (int i = begin; i <= end; ++i)
        Add(i);
}

// Marks only an index the set already holds; for others nothing becomes pending.
void CPLST_Select::Sub(int index)
{
    for (Item& item : m_aItems) {
        if (item.nItemIndex == index)
            item.nState = -1;
    }
}

void CPLST_Select::Sub(int begin, int end)
{
    if (begin > end)
        std::swap(begin, end);
    for (int i = begin; i <= end; ++i)
        Sub(i);
}

void CPLST_Select::DeselectAll()
{
    for (Item& item : m_aItems)
        item.nState = -1;
}

// Runs once SelectItems has applied the states: deselected entries leave and the rest become 0. It
// walks from the end because an erase shifts only the entries behind it, which have been visited
// already.
void CPLST_Select::Done()
{
    for (int i = int(m_aItems.size()) - 1; i >= 0; --i) {
        if (m_aItems[std::size_t(i)].nState == -1)
            m_aItems.erase(m_aItems.begin() + i);
        else
            m_aItems[std::size_t(i)].nState = 0;
    }
}

// ---- container

CFX_FloatRect CFX_ListContainer::InnerToOuter(const CLST_Rect& rect) const
{
    const CFX_FloatPoint lt = InnerToOuter(rect.left, rect.top);
    const CFX_FloatPoint rb = InnerToOuter(rect.right, rect.bottom);
    // The inner top is the larger outer y, so the bottom corner gives y0 and the top corner y1.
    return VT_Rect(lt.x, rb.x, rb.y, lt.y);
}

// ---- list

CFX_List::~CFX_List()
{
    EmptyItems();
}

void CFX_List::EmptyItems()
{
    for (CFX_ListItem* item : m_aListItems)
        delete item;
    m_aListItems.clear();
}

IFX_Edit* CFX_List::GetItemEdit(int index) const
{
    CFX_ListItem* item = Item(index);
    return item ? item->GetEdit() : nullptr;
}

bool CFX_List::IsItemSelected(int index) const
{
    CFX_ListItem* item = Item(index);
    return item && item->IsSelected();
}

float CFX_List::GetFirstHeight() const
{
    return m_aListItems.empty() ? 1.0f : m_aListItems.front()->GetItemHeight();
}

// Starts behind index, wraps round and looks at index itself last: with 3 items and index 2 it
// visits 0, 1, 2. Without a match it returns index too, so that result does not prove a match.
int CFX_List::FindNext(int index, char16_t c) const
{
    const int count = GetCount();
    const QChar wanted = QChar(c).toCaseFolded();
    int at = index;
    for (int step = 0; step < count; ++step) {
        at = at + 1 >= count ? 0 : at + 1;
        if (QChar(m_aListItems[std::size_t(at)]->GetFirstChar()).toCaseFolded() == wanted)
            return at;
    }
    return index;
}

// Unlike FindNext it tries index first, so a growing prefix stays on the current item while that
// still matches. A negative index starts at 0; an empty prefix or list gives -1.
int CFX_List::FindPrefix(int index, const QString& prefix) const
{
    const int count = GetCount();
    for (int step = 0; step < count && !prefix.isEmpty(); ++step) {
        const int at = (std::max(index, 0) + step) % count;
        if (GetItemText(at).startsWith(prefix, Qt::CaseInsensitive))
            return at;
    }
    return -1;
}

int CFX_List::GetFirstSelected() const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (m_aListItems[std::size_t(i)]->IsSelected())
            return i;
    }
    return -1;
}

void CFX_List::SetItemsDirectionRTL(int direction, bool wholeText, bool paint)
{
    m_nDirection = direction;
    for (CFX_ListItem* item : m_aListItems) {
        if (IFX_Edit* edit = item->GetEdit())
            edit->SetDirectionRTL(direction, wholeText, paint);
    }
}

void CFX_List::SetItemsAlignment(int alignment)
{
    m_nAlignment = alignment;
    for (CFX_ListItem* item : m_aListItems) {
        IFX_Edit* edit = item->GetEdit();
        if (!edit)
            continue;
        if (edit->IsRichText())
            edit->SetRichTextAlignment(alignment);
        else
            edit->SetAlignmentH(alignment, true);
    }
}

// Items above fromIndex keep their rectangles, and the stack continues from the bottom of the one
// before. With heights 12, 12 and 15 the last item takes 24 to 39 and the content is 39 high. Left
// and right stay 0; GetListItemRect takes the width from the plate.
void CFX_List::ReArrange(int fromIndex)
{
    float y = 0;
    if (CFX_ListItem* prev = Item(fromIndex - 1))
        y = prev->GetRect().bottom;
    for (int i = std::max(fromIndex, 0); i < GetCount(); ++i) {
        CFX_ListItem* item = m_aListItems[std::size_t(i)];
        const float h = item->GetItemHeight();
        item->SetRect({0, y, 0, y + h});
        y += h;
    }
    SetContent({0, 0, 0, y});
}

CFX_FloatRect CFX_List::GetListItemRect(int index) const
{
    CFX_ListItem* item = Item(index);
    if (!item)
        return {};
    CLST_Rect rect = item->GetRect();
    rect.left = 0;
    rect.right = GetPlate().width();
    return InnerToOuter(rect);
}

// Only y decides. An item owns its top edge but not its bottom: with items at 0 to 10 and 10 to
// 20, y 10 gives index 1. A point above all items gives 0 and one below them the last, so a drag
// outside still hits an end item. An empty list gives 0, which names no item.
int CFX_List::GetListItemIndex(const CFX_FloatPoint& point) const
{
    const float ly = OuterToInnerY(point.y);
    bool aboveAll = true;
    bool belowAll = true;
    for (int i = 0; i < GetCount(); ++i) {
        const CLST_Rect& r = m_aListItems[std::size_t(i)]->GetRect();
        if (!FloatSmaller(ly, r.top) && FloatSmaller(ly, r.bottom))
            return i;
        if (FloatBigger(ly, r.top))
            aboveAll = false;
        if (FloatSmaller(ly, r.bottom))
            belowAll = false;
    }
    if (aboveAll)
        return 0;
    return belowAll ? GetCount() - 1 : -1;
}

void CFX_List::AddItem(const QString& text)
{
    auto* item = new CFX_ListItem;
    if (IFX_Edit* edit = item->GetEdit())
        edit->SetPlateRect(VT_Rect(0, GetPlate().width(), 0, 0), true, 0);
    item->SetFontMap(m_pFontMap, m_nCharset);
    item->SetFontSize(m_fFontSize);
    item->SetText(text);
    m_aListItems.push_back(item);
    if (IFX_Edit* edit = item->GetEdit()) {
        edit->SetDirectionRTL(m_nDirection, true, true);
        edit->SetAlignmentH(m_nAlignment, true);
    }
}

QString CFX_List::GetItemText(int index) const
{
    CFX_ListItem* item = Item(index);
    return item ? item->GetText() : QString();
}

void CFX_List::SetItemSelect(int index, bool selected)
{
    if (CFX_ListItem* item = Item(index))
        item->SetSelect(selected);
}

void CFX_List::SetItemCaret(int index, bool caret)
{
    if (CFX_ListItem* item = Item(index))
        item->SetCaret(caret);
}

// ---- list control

template <typename F> void CFX_ListCtrl::Notify(F&& call)
{
    // While a callback runs, calls it makes back into the control still change its state but send
    // no notification. A handler that sets the scroll position is therefore not called again from
    // within itself.
    if (!m_pNotify || m_bNotifyFlag)
        return;
    m_bNotifyFlag = true;
    call(m_pNotify);
    m_bNotifyFlag = false;
}

void CFX_ListCtrl::SetPlateRect(const CFX_FloatRect& rect)
{
    CFX_ListContainer::SetPlateRect(rect);
    m_ptScrollPos.x = rect.x0;
    SetScrollPos({rect.x0, rect.y1});
    ReArrange(0);
    InvalidateItem(-1);
}

CFX_FloatRect CFX_ListCtrl::InToOut(const CFX_FloatRect& rect) const
{
    const CFX_FloatPoint lb = InToOut(CFX_FloatPoint {rect.x0, rect.y0});
    const CFX_FloatPoint rt = InToOut(CFX_FloatPoint {rect.x1, rect.y1});
    return VT_Rect(lb.x, rt.x, lb.y, rt.y);
}

// The scroll position is the list's y shown at the plate's top edge. With that edge at 100 and a
// scroll y of 80, a point at 80 shows at 100 and one at 70 at 90. OutToIn is the inverse and must
// change with it.
CFX_FloatPoint CFX_ListCtrl::InToOut(const CFX_FloatPoint& point) const
{
    const CFX_FloatRect plate = GetPlate();
    return {point.x - (m_ptScrollPos.x - plate.x0), point.y - (m_ptScrollPos.y - plate.y1)};
}

CFX_FloatRect CFX_ListCtrl::OutToIn(const CFX_FloatRect& rect) const
{
    const CFX_FloatPoint lb = OutToIn(CFX_FloatPoint {rect.x0, rect.y0});
    const CFX_FloatPoint rt = OutToIn(CFX_FloatPoint {rect.x1, rect.y1});
    return VT_Rect(lb.x, rt.x, lb.y, rt.y);
}

CFX_FloatPoint CFX_ListCtrl::OutToIn(const CFX_FloatPoint& point) const
{
    const CFX_FloatRect plate = GetPlate();
    return {point.x + (m_ptScrollPos.x - plate.x0), point.y + (m_ptScrollPos.y - plate.y1)};
}

CFX_FloatRect CFX_ListCtrl::GetContentRect() const
{
    return InToOut(InnerToOuter(GetContent()));
}

CFX_FloatRect CFX_ListCtrl::GetItemRect(int index) const
{
    if (!IsValid(index))
        return {};
    return InToOut(GetListItemRect(index));
}

int CFX_ListCtrl::GetItemIndex(const CFX_FloatPoint& point) const
{
    return GetListItemIndex(OutToIn(point));
}

int CFX_ListCtrl::GetTopItem() const
{
    const CFX_FloatRect plate = GetPlate();
    const int top = GetItemIndex({plate.x0, plate.y1});
    // An item cut off at the top edge gives way to the next one only if that is fully visible.
    if (!IsItemVisible(top) && IsItemVisible(top + 1))
        return top + 1;
    return top;
}

// Visible means wholly inside the plate's height, so an item taller than the plate never counts.
bool CFX_ListCtrl::IsItemVisible(int index) const
{
    if (!IsValid(index))
        return false;
    const CFX_FloatRect plate = GetPlate();
    const CFX_FloatRect item = GetItemRect(index);
    return !FloatSmaller(item.y0, plate.y0) && !FloatBigger(item.y1, plate.y1);
}

void CFX_ListCtrl::ReArrange(int fromIndex)
{
    CFX_List::ReArrange(fromIndex);
    SetScrollInfo();
}

void CFX_ListCtrl::SetScrollInfo()
{
    const CFX_FloatRect plate = GetPlate();
    const CFX_FloatRect content = InnerToOuter(GetContent());
    const float smallStep = GetFirstHeight();
    Notify([&](IFX_List_Notify* n) {
        n->OnSetScrollInfoY(plate.y0, plate.y1, content.y0, content.y1, smallStep, plate.height());
    });
}

// For content from 0 to 100 and a plate 40 high, y 120 becomes 100 and y 10 becomes 40; content
// lower than the plate stays at the top. The owner is told the limited value, not the requested
// one.
void CFX_ListCtrl::SetScrollPosY(float y)
{
    if (VT_FloatEqual(m_ptScrollPos.y, y))
        return;
    const CFX_FloatRect plate = GetPlate();
    const CFX_FloatRect content = InnerToOuter(GetContent());
    if (FloatBigger(plate.height(), content.height())) {
        y = plate.y1;
    } else if (FloatBigger(y, content.y1)) {
        y = content.y1;
    } else if (FloatSmaller(y - plate.height(), content.y0)) {
        // The visible bottom stays on the content: the range published as scroll info.
        y = content.y0 + plate.height();
    }
    m_ptScrollPos.y = y;
    InvalidateItem(-1);
    Notify([&](IFX_List_Notify* n) { n->OnSetScrollPosY(y); });
}

// An item past the bottom moves up until the lower edges meet, one past the top moves down until
// the upper edges meet. Both edges are tested, so an item reaching past the plate at both ends is
// left alone.
void CFX_ListCtrl::ScrollToListItem(int index)
{
    if (!IsValid(index))
        return;
    const CFX_FloatRect plate = GetPlate();
    const CFX_FloatRect inner = GetListItemRect(index);
    const CFX_FloatRect shown = InToOut(inner);
    if (FloatSmaller(shown.y0, plate.y0) && FloatSmaller(shown.y1, plate.y1))
        SetScrollPosY(inner.y0 + plate.height());
    else if (FloatBigger(shown.y1, plate.y1) && FloatBigger(shown.y0, plate.y0))
        SetScrollPosY(inner.y1);
}

void CFX_ListCtrl::InvalidateItem(int index)
{
    if (index == -1) {
        const CFX_FloatRect plate = GetPlate();
        Notify([&](IFX_List_Notify* n) { n->OnInvalidateRect(&plate); });
        return;
    }
    if (!IsValid(index))
        return;
    CFX_FloatRect rect = GetItemRect(index);
    rect = VT_Rect(rect.x0 - 1, rect.x1 + 1, rect.y0 - 1, rect.y1 + 1);
    Notify([&](IFX_List_Notify* n) { n->OnInvalidateRect(&rect); });
}

void CFX_ListCtrl::AddString(const QString& text)
{
    AddItem(text);
    ReArrange(GetCount() - 1);
}

void CFX_ListCtrl::SetTopItem(int index)
{
    if (IsValid(index))
        SetScrollPosY(GetListItemRect(index).y1);
}

void CFX_ListCtrl::Select(int index)
{
    if (!IsValid(index))
        return;
    if (IsMultipleSel()) {
        m_aSelItems.Add(index);
        SelectItems();
    } else {
        SetSingleSelect(index);
    }
}

void CFX_ListCtrl::SetCaret(int index)
{
    if (!IsValid(index) || !IsMultipleSel() || index == m_nCaretIndex)
        return;
    const int old = m_nCaretIndex;
    m_nCaretIndex = index;
    // After Empty old is -1: no item loses the caret, and InvalidateItem(-1) below repaints the
    // whole plate.
    SetItemCaret(old, false);
    SetItemCaret(index, true);
    InvalidateItem(old);
    InvalidateItem(index);
}

void CFX_ListCtrl::Empty()
{
    EmptyItems();
    // A refill starts without a selection: stale indexes would name the new items.
    m_nSelItem = -1;
    m_nFootIndex = -1;
    m_nCaretIndex = -1;
    m_aSelItems.Clear();
    InvalidateItem(-1);
}

QString CFX_ListCtrl::GetText() const
{
    return GetItemText(IsMultipleSel() ? m_nCaretIndex : m_nSelItem);
}

void CFX_ListCtrl::SetSingleSelect(int index)
{
    if (!IsValid(index) || index == m_nSelItem)
        return;
    if (m_nSelItem >= 0) {
        SetItemSelect(m_nSelItem, false);
        InvalidateItem(m_nSelItem);
    }
    SetItemSelect(index, true);
    InvalidateItem(index);
    m_nSelItem = index;
}

void CFX_ListCtrl::SetMultipleSelect(int index, bool selected)
{
    if (!IsValid(index) || IsItemSelected(index) == selected)
        return;
    SetItemSelect(index, selected);
    InvalidateItem(index);
}

void CFX_ListCtrl::SelectItems()
{
    for (const CPLST_Select::Item& item : m_aSelItems.Items()) {
        if (item.nState == 1)
            SetMultipleSelect(item.nItemIndex, true);
        else if (item.nState == -1)
            SetMultipleSelect(item.nItemIndex, false);
    }
    m_aSelItems.Done();
}

int CFX_ListCtrl::GetLastSelected() const
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (IsItemSelected(i))
            return i;
    }
    return -1;
}

// Marks everything selected for removal, then marks the new choice again, so only the difference
// is applied. With 2 to 4 selected, foot 2 and a shift click on 3, entries 2 and 3 return to 1 and
// item 4 alone is deselected. Without shift the index becomes the new foot, the fixed end of later
// ranges.
void CFX_ListCtrl::SelectFromFoot(int index, bool shift)
{
    m_aSelItems.DeselectAll();
    if (shift) {
        m_aSelItems.Add(m_nFootIndex, index);
    } else {
        m_aSelItems.Add(index);
        m_nFootIndex = index;
    }
    SelectItems();
}

void CFX_ListCtrl::OnMouseDown(const CFX_FloatPoint& point, bool shift, bool ctrl)
{
    const int hit = GetItemIndex(point);
    if (IsMultipleSel()) {
        if (ctrl) {
            if (IsItemSelected(hit)) {
                m_aSelItems.Sub(hit);
                // Remembers whether this ctrl click selected or deselected, so that a drag does
                // the same to the range from the foot.
                m_bCtrlSel = false;
            } else {
                m_aSelItems.Add(hit);
                m_bCtrlSel = true;
            }
            SelectItems();
            m_nFootIndex = hit;
        } else {
            SelectFromFoot(hit, shift);
        }
        SetCaret(hit);
    } else {
        SetSingleSelect(hit);
    }
    if (!IsItemVisible(hit))
        ScrollToListItem(hit);
}

void CFX_ListCtrl::OnMouseMove(const CFX_FloatPoint& point, bool, bool ctrl)
{
    const int hit = GetItemIndex(point);
    if (IsMultipleSel()) {
        if (ctrl) {
            if (m_bCtrlSel)
                m_aSelItems.Add(m_nFootIndex, hit);
            else
                m_aSelItems.Sub(m_nFootIndex, hit);
        } else {
            m_aSelItems.DeselectAll();
            m_aSelItems.Add(m_nFootIndex, hit);
        }
        SelectItems();
        SetCaret(hit);
    } else {
        SetSingleSelect(hit);
    }
    if (!IsItemVisible(hit))
        ScrollToListItem(hit);
}

void CFX_ListCtrl::OnVK_Up(bool shift, bool ctrl)
{
    OnVK((IsMultipleSel() ? m_nCaretIndex : m_nSelItem) - 1, shift, ctrl);
}

void CFX_ListCtrl::OnVK_Down(bool shift, bool ctrl)
{
    OnVK((IsMultipleSel() ? m_nCaretIndex : m_nSelItem) + 1, shift, ctrl);
}

// Ctrl in multiple selection moves the caret and leaves the selection as it is. A step past either
// end does nothing, as the invalid index is rejected; the list does not wrap.
void CFX_ListCtrl::OnVK(int index, bool shift, bool ctrl)
{
    if (IsMultipleSel()) {
        if (IsValid(index)) {
            if (!ctrl)
                SelectFromFoot(index, shift);
            SetCaret(index);
        }
    } else {
        SetSingleSelect(index);
    }
    if (!IsItemVisible(index))
        ScrollToListItem(index);
}

bool CFX_ListCtrl::OnChar(char16_t c, bool shift, bool ctrl)
{
    // Characters typed in quick succession make a prefix; the same character again steps to
    // the next item starting with it.
    constexpr qint64 kTypeAheadMs = 1000;
    if (!m_typedAt.isValid() || m_typedAt.elapsed() > kTypeAheadMs)
        m_typed.clear();
    // Restarted for each character, so the limit applies to the pause between two keys, not to the
    // whole prefix.
    m_typedAt.start();
    m_typed += QChar(c);
    const int start = GetLastSelected();
    const QString folded = m_typed.toCaseFolded();
    // A single character counts as repeated too, so it goes to FindNext and leaves the current
    // item. With Apple, Bar and Box and Apple selected, b goes to Bar; a quick o then makes bo,
    // which FindPrefix finds in Box.
    const bool repeated = folded.count(folded.front()) == folded.size();
    int found = repeated ? -1 : FindPrefix(start, m_typed);
    if (found < 0) {
        // A character that continues no item's text starts a prefix of its own.
        m_typed = QString(QChar(c));
        found = FindNext(start, c);
        // Nothing but the start item can match, so the key counts as not handled. A longer prefix
        // that still fits the start item returns true without moving.
        if (found == start)
            return false;
    }
    if (found < 0)
        return false;
    if (found != start)
        OnVK(found, shift, ctrl);
    return true;
}
