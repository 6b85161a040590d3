// The list model: items laid out one under the other in a plate, each a small edit, scrolled
// vertically, with single or multiple selection and a focused item; mouse and key input turn
// into selection changes. Made by CreateListCtrl, reached through IFX_List.
#pragma once

#include "richtext/vt_types.h"

#include <QElapsedTimer>
#include <QString>

#include <vector>

class IFX_Edit;
class IFX_Edit_FontMap;

class IFX_List_Notify {
public:
    // Never sent: the list does not scroll horizontally.
    virtual void OnSetScrollInfoX(float plateMin, float plateMax, float contentMin,
        float contentMax, float smallStep, float bigStep) = 0;
    virtual void OnSetScrollInfoY(float plateBottom, float plateTop, float contentBottom,
        float contentTop, float smallStep, float bigStep) = 0;
    virtual void OnSetScrollPosX(float x) = 0;
    virtual void OnSetScrollPosY(float y) = 0;
    virtual void OnInvalidateRect(const CFX_FloatRect* rect) = 0;
    virtual ~IFX_List_Notify() = default;
};

class IFX_List {
public:
    virtual void SetFontMap(IFX_Edit_FontMap* fontMap, int charset) = 0;
    virtual void SetNotify(IFX_List_Notify* notify) = 0;
    virtual void SetPlateRect(const CFX_FloatRect& rect) = 0;
    virtual void SetFontSize(float size) = 0;
    virtual CFX_FloatRect GetPlateRect() const = 0;
    virtual CFX_FloatRect GetContentRect() const = 0;
    virtual float GetFontSize() const = 0;
    virtual IFX_Edit* GetItemEdit(int index) const = 0;
    virtual int GetCount() const = 0;
    virtual bool IsItemSelected(int index) const = 0;
    virtual float GetFirstHeight() const = 0;
    virtual void SetMultipleSel(bool multiple) = 0;
    virtual bool IsMultipleSel() const = 0;
    virtual bool IsValid(int index) const = 0;
    virtual int FindNext(int index, char16_t c) const = 0;
    virtual void SetScrollPos(const CFX_FloatPoint& point) = 0;
    virtual void ScrollToListItem(int index) = 0;
    virtual CFX_FloatRect GetItemRect(int index) const = 0;
    virtual int GetCaret() const = 0;
    virtual int GetSelect() const = 0;
    virtual int GetTopItem() const = 0;
    virtual int GetItemIndex(const CFX_FloatPoint& point) const = 0;
    virtual int GetFirstSelected() const = 0;
    virtual void AddString(const QString& text) = 0;
    virtual void SetTopItem(int index) = 0;
    virtual void Select(int index) = 0;
    virtual void SetCaret(int index) = 0;
    virtual void Empty() = 0;
    virtual void Cancel() = 0;
    virtual QString GetText() const = 0;
    virtual void SetItemsDirectionRTL(int direction, bool wholeText, bool paint) = 0;
    virtual void SetItemsAlignment(int alignment) = 0;
    virtual int GetItemsAlignment() const = 0;
    virtual void OnMouseDown(const CFX_FloatPoint& point, bool shift, bool ctrl) = 0;
    virtual void OnMouseMove(const CFX_FloatPoint& point, bool shift, bool ctrl) = 0;
    virtual void OnVK_Up(bool shift, bool ctrl) = 0;
    virtual void OnVK_Down(bool shift, bool ctrl) = 0;
    virtual void OnVK_Left(bool shift, bool ctrl) = 0;
    virtual void OnVK_Right(bool shift, bool ctrl) = 0;
    virtual void OnVK_Home(bool shift, bool ctrl) = 0;
    virtual void OnVK_End(bool shift, bool ctrl) = 0;
    virtual void OnVK(int index, bool shift, bool ctrl) = 0;
    virtual bool OnChar(char16_t c, bool shift, bool ctrl) = 0;

protected:
    // Freed through DeleteListCtrl.
    virtual ~IFX_List() = default;
};

// A rectangle of list space: x from the plate's left edge, y downwards from the first item's
// top (top < bottom).
struct CLST_Rect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    float Height() const { return bottom - top; }
};

// One item: its own edit, centred vertically, and its flags.
class CFX_ListItem {
public:
    CFX_ListItem();
    ~CFX_ListItem();
    CFX_ListItem(const CFX_ListItem&) = delete;
    CFX_ListItem& operator=(const CFX_ListItem&) = delete;

    void SetFontMap(IFX_Edit_FontMap* fontMap, int charset);
    IFX_Edit* GetEdit() const { return m_pEdit; }
    void SetRect(const CLST_Rect& rect) { m_rcListItem = rect; }
    const CLST_Rect& GetRect() const { return m_rcListItem; }
    void SetSelect(bool selected) { m_bSelected = selected; }
    bool IsSelected() const { return m_bSelected; }
    void SetCaret(bool caret) { m_bCaret = caret; }
    bool IsCaret() const { return m_bCaret; }
    void SetFontSize(float size);
    void SetText(const QString& text);
    QString GetText() const;
    float GetItemHeight() const;
    char16_t GetFirstChar() const;

private:
    IFX_Edit* m_pEdit;
    bool m_bSelected = false;
    bool m_bCaret = false;
    CLST_Rect m_rcListItem;
};

// The multiple selection with its pending changes: state 0 applied, 1 to select, -1 to deselect.
class CPLST_Select {
public:
    struct Item {
        int nItemIndex;
        int nState;
    };

    void Add(int index);
    void Add(int begin, int end);
    void Sub(int index);
    void Sub(int begin, int end);
    void DeselectAll();
    // Drops the entries to deselect and marks the others applied.
    void Done();
    void Clear() { m_aItems.clear(); }
    const std::vector<Item>& Items() const { return m_aItems; }

private:
    std::vector<Item> m_aItems;
};

class CFX_ListContainer {
public:
    virtual ~CFX_ListContainer() = default;
    virtual void SetPlateRect(const CFX_FloatRect& rect) { m_rcPlate = rect; }
    CFX_FloatRect GetPlate() const { return m_rcPlate; }
    const CLST_Rect& GetContent() const { return m_rcContent; }
    void SetContent(const CLST_Rect& rect) { m_rcContent = rect; }

    // List space to plate space, without scrolling.
    CFX_FloatPoint InnerToOuter(float x, float y) const
    {
        return {x + m_rcPlate.x0, m_rcPlate.y1 - y};
    }
    CFX_FloatRect InnerToOuter(const CLST_Rect& rect) const;
    // Plate space to list space, without scrolling.
    float OuterToInnerY(float y) const { return m_rcPlate.y1 - y; }

private:
    CFX_FloatRect m_rcPlate;
    CLST_Rect m_rcContent;
};

class CFX_List : public CFX_ListContainer, public IFX_List {
public:
    CFX_List() = default;
    ~CFX_List() override;

    void SetFontMap(IFX_Edit_FontMap* fontMap, int charset) override
    {
        m_pFontMap = fontMap;
        m_nCharset = charset;
    }
    void SetFontSize(float size) override { m_fFontSize = size; }
    CFX_FloatRect GetPlateRect() const override { return GetPlate(); }
    float GetFontSize() const override { return m_fFontSize; }
    IFX_Edit* GetItemEdit(int index) const override;
    int GetCount() const override { return int(m_aListItems.size()); }
    bool IsItemSelected(int index) const override;
    float GetFirstHeight() const override;
    void SetMultipleSel(bool multiple) override { m_bMultiple = multiple; }
    bool IsMultipleSel() const override { return m_bMultiple; }
    bool IsValid(int index) const override { return index >= 0 && index < GetCount(); }
    int FindNext(int index, char16_t c) const override;
    // The first item from `index` on (round the end) whose text starts with `prefix`, any case;
    // -1 when none does.
    int FindPrefix(int index, const QString& prefix) const;
    int GetFirstSelected() const override;
    void SetItemsDirectionRTL(int direction, bool wholeText, bool paint) override;
    void SetItemsAlignment(int alignment) override;
    int GetItemsAlignment() const override { return m_nAlignment; }

    virtual void ReArrange(int fromIndex);
    // The item's rectangle, left 0 and right the plate width, in unscrolled plate space.
    CFX_FloatRect GetListItemRect(int index) const;
    // The item under the point of unscrolled plate space; 0 above the first item (or for an
    // empty list), the last below the last, -1 between.
    int GetListItemIndex(const CFX_FloatPoint& point) const;

protected:
    void AddItem(const QString& text);
    void EmptyItems();
    CFX_ListItem* Item(int index) const
    {
        return IsValid(index) ? m_aListItems[std::size_t(index)] : nullptr;
    }
    QString GetItemText(int index) const;
    void SetItemSelect(int index, bool selected);
    void SetItemCaret(int index, bool caret);

private:
    std::vector<CFX_ListItem*> m_aListItems;
    float m_fFontSize = 0;
    IFX_Edit_FontMap* m_pFontMap = nullptr;
    int m_nCharset = 0;
    bool m_bMultiple = false;
    int m_nDirection = 0;
    int m_nAlignment = 0;
};

class CFX_ListCtrl final : public CFX_List {
public:
    CFX_ListCtrl() = default;
    ~CFX_ListCtrl() override = default;

    void SetNotify(IFX_List_Notify* notify) override { m_pNotify = notify; }
    void SetPlateRect(const CFX_FloatRect& rect) override;
    CFX_FloatRect GetContentRect() const override;
    void SetScrollPos(const CFX_FloatPoint& point) override { SetScrollPosY(point.y); }
    void ScrollToListItem(int index) override;
    CFX_FloatRect GetItemRect(int index) const override;
    int GetCaret() const override { return m_nCaretIndex; }
    int GetSelect() const override { return m_nSelItem; }
    int GetTopItem() const override;
    int GetItemIndex(const CFX_FloatPoint& point) const override;
    void AddString(const QString& text) override;
    void SetTopItem(int index) override;
    void Select(int index) override;
    void SetCaret(int index) override;
    void Empty() override;
    void Cancel() override { m_aSelItems.DeselectAll(); }
    QString GetText() const override;
    void OnMouseDown(const CFX_FloatPoint& point, bool shift, bool ctrl) override;
    void OnMouseMove(const CFX_FloatPoint& point, bool shift, bool ctrl) override;
    void OnVK_Up(bool shift, bool ctrl) override;
    void OnVK_Down(bool shift, bool ctrl) override;
    void OnVK_Left(bool shift, bool ctrl) override { OnVK(0, shift, ctrl); }
    void OnVK_Right(bool shift, bool ctrl) override { OnVK(GetCount() - 1, shift, ctrl); }
    void OnVK_Home(bool shift, bool ctrl) override { OnVK(0, shift, ctrl); }
    void OnVK_End(bool shift, bool ctrl) override { OnVK(GetCount() - 1, shift, ctrl); }
    void OnVK(int index, bool shift, bool ctrl) override;
    bool OnChar(char16_t c, bool shift, bool ctrl) override;

    void ReArrange(int fromIndex) override;
    CFX_FloatRect InToOut(const CFX_FloatRect& rect) const;
    CFX_FloatPoint InToOut(const CFX_FloatPoint& point) const;
    CFX_FloatRect OutToIn(const CFX_FloatRect& rect) const;
    CFX_FloatPoint OutToIn(const CFX_FloatPoint& point) const;

    CFX_FloatPoint GetScrollPos() const { return m_ptScrollPos; }
    bool IsItemVisible(int index) const;
    void SetScrollPosY(float y);
    void SetScrollInfo();
    void InvalidateItem(int index);
    void SetSingleSelect(int index);
    void SetMultipleSelect(int index, bool selected);
    void SelectItems();
    // The item whose selection a typed character starts from.
    int GetLastSelected() const;
    const CPLST_Select& GetSelectionSet() const { return m_aSelItems; }

private:
    // Only the item, or with shift the span from the foot, is selected.
    void SelectFromFoot(int index, bool shift);
    // Runs a callback under the notify lock; nothing without a receiver or while locked.
    template <typename F> void Notify(F&& call);

    IFX_List_Notify* m_pNotify = nullptr;
    bool m_bNotifyFlag = false;
    CFX_FloatPoint m_ptScrollPos;
    CPLST_Select m_aSelItems;
    int m_nSelItem = -1;
    int m_nFootIndex = -1;
    bool m_bCtrlSel = false;
    int m_nCaretIndex = -1;
    // The type-ahead prefix and when its last character came.
    QString m_typed;
    QElapsedTimer m_typedAt;
};
