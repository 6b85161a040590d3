// The note window of a comment: the note (the root item) with its icon, subject, author, date,
// options label, close box, grips and scroll bar, and the contents that hold the note's rich
// text edit and its replies, each reply an item of its own. The note reports every change to
// its owner through IPWL_NoteNotify.
#pragma once

#include <cstdint>

#include "widgets/wnd.h"

class CPWL_Label;
class CPWL_Note;
class CPWL_NoteItem;
class CPWL_Note_CloseBox;
class CPWL_Note_Contents;
class CPWL_Note_Edit;
class CPWL_Note_Icon;
class CPWL_Note_LBBox;
class CPWL_Note_Options;
class CPWL_Note_RBBox;
class CPWL_Note_ReviewState;
class IPDE_PageView;

// Year, month, day of week, day, hour, minute, second and milliseconds.
struct CPWL_NoteDateTime {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0;
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

// Note hit-test answers.
inline constexpr int PWL_NOTE_HIT_TEXT = 0;
inline constexpr int PWL_NOTE_HIT_CAPTION = 1;
inline constexpr int PWL_NOTE_HIT_LBBOX = 2;
inline constexpr int PWL_NOTE_HIT_RBBOX = 3;
inline constexpr int PWL_NOTE_HIT_CLOSE = 4;
inline constexpr int PWL_NOTE_HIT_OPTIONS = 5;

// The widget-side interfaces keep to their own namespace: the comment layer has interfaces of
// the same names for its own view of note windows.
namespace qx::widgets {

// One item of a note window: the note itself or one reply.
class IPWL_NoteItem {
public:
    virtual void SetItemData(void* data) = 0;
    virtual void SetBackgroundColor(const CPWL_WidgetColor& color) = 0;
    virtual void SetSubjectText(const QString& text) = 0;
    virtual void SetAuthorText(const QString& text) = 0;
    // An empty text shows "%d/%d/%d %02d:%02d:%02d" of month, day, year % 100 and the time.
    virtual void SetDateTime(const CPWL_NoteDateTime& time, const QString& text) = 0;
    virtual void SetContents(const QString& text) = 0;
    virtual void SetRichContents(const QString& xhtml) = 0;
    // 0 none, 1 accepted, 2 rejected, 3 cancelled, 4 completed.
    virtual void SetReviewState(int state) = 0;
    virtual IPWL_NoteItem* CreateReply() = 0;
    virtual std::int32_t CountReplies() const = 0;
    virtual IPWL_NoteItem* GetReply(std::int32_t index) const = 0;
    virtual void DeleteReply(IPWL_NoteItem* reply) = 0;
    virtual void SetFocus() = 0;
    virtual void SetSelection(std::int32_t start, std::int32_t end) = 0;
    virtual void GetSelection(std::int32_t& start, std::int32_t& end) const = 0;
    virtual IPWL_NoteItem* GetParentItem() const = 0;
    virtual void* GetItemData() const = 0;
    virtual QString GetAuthorText() const = 0;
    virtual void GetBackgroundColor(CPWL_WidgetColor& color) const = 0;
    virtual QString GetContents() const = 0;
    virtual QString GetRichContents() const = 0;
    virtual void GetDateTime(CPWL_NoteDateTime& time) const = 0;
    virtual QString GetSubjectText() const = 0;
    virtual CPWL_Note_Edit* GetEdit() const = 0;

protected:
    ~IPWL_NoteItem() = default;
};

// Implemented by the markup annotation that owns the note's pop-up.
class IPWL_NoteNotify {
public:
    virtual ~IPWL_NoteNotify() = default;
    virtual void OnPopupRectChanged(const PWL_DeviceRect& rect) = 0;
    virtual void OnPopupShown(bool shown) = 0;
    virtual void OnPopupActivated(bool active) = 0;
    virtual void OnPopupDestroyed() = 0;
    virtual void OnReplyCreated(IPWL_NoteItem* reply) = 0;
    virtual void OnReplyDeleting(IPWL_NoteItem* reply) = 0;
    virtual void OnAuthorChanged(IPWL_NoteItem* item) = 0;
    virtual void OnBackgroundColorChanged(IPWL_NoteItem* item) = 0;
    virtual void OnContentsChanged(IPWL_NoteItem* item) = 0;
    virtual void OnDateTimeChanged(IPWL_NoteItem* item) = 0;
    virtual void OnSubjectChanged(IPWL_NoteItem* item) = 0;
    virtual void OnItemMenu(IPWL_NoteItem* item, std::int32_t x, std::int32_t y) = 0;
    virtual void OnOptionsMenu(std::int32_t x, std::int32_t y) = 0;
    virtual int CanModify(IPWL_NoteItem* item) = 0;
    virtual void SetRopeAnchor(IPDE_PageView* pageView, CPWL_Wnd* rope) = 0;
};

// Implemented by the pop-up frame; the note keeps it for the frame and never calls it.
class IPWL_NoteHandler {
public:
    virtual ~IPWL_NoteHandler() = default;
    virtual void OnSetCaret(
        bool visible, const PWL_FloatPoint& head, const PWL_FloatPoint& foot) = 0;
};

}  // namespace qx::widgets

// The window as a note item (the note or a reply); null for any other window.
CPWL_NoteItem* AsNoteItem(CPWL_Wnd* wnd);

class CPWL_NoteItem : public CPWL_Wnd, public qx::widgets::IPWL_NoteItem {
public:
    using IPWL_NoteItem = qx::widgets::IPWL_NoteItem;
    using IPWL_NoteNotify = qx::widgets::IPWL_NoteNotify;

    CPWL_NoteItem();
    ~CPWL_NoteItem() override;

    // IPWL_NoteItem
    void SetItemData(void* data) override { m_pPrivateData = data; }
    void SetBackgroundColor(const CPWL_WidgetColor& color) override;
    void SetSubjectText(const QString& text) override;
    void SetAuthorText(const QString& text) override;
    void SetDateTime(const CPWL_NoteDateTime& time, const QString& text) override;
    void SetContents(const QString& text) override;
    void SetRichContents(const QString& xhtml) override;
    void SetReviewState(int state) override;
    IPWL_NoteItem* CreateReply() override;
    std::int32_t CountReplies() const override;
    IPWL_NoteItem* GetReply(std::int32_t index) const override;
    void DeleteReply(IPWL_NoteItem* reply) override;
    void SetFocus() override;
    void SetSelection(std::int32_t start, std::int32_t end) override;
    void GetSelection(std::int32_t& start, std::int32_t& end) const override;
    IPWL_NoteItem* GetParentItem() const override;
    void* GetItemData() const override { return m_pPrivateData; }
    QString GetAuthorText() const override;
    void GetBackgroundColor(CPWL_WidgetColor& color) const override;
    QString GetContents() const override;
    QString GetRichContents() const override;
    void GetDateTime(CPWL_NoteDateTime& time) const override { time = m_dtNote; }
    QString GetSubjectText() const override;
    CPWL_Note_Edit* GetEdit() const override;

    using CPWL_Wnd::GetBackgroundColor;
    using CPWL_Wnd::SetBackgroundColor;

    // CPWL_Wnd
    QByteArray GetClassName() const override;
    bool OnLButtonDown(const PWL_FloatPoint& point) override;
    bool OnRButtonUp(const PWL_FloatPoint& point) override;
    void OnNotify(CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam = 0,
        std::intptr_t lParam = 0) override;
    float GetItemHeight(float width) override;
    float GetItemLeftMargin() override { return 3.0f; }
    float GetItemRightMargin() override { return 3.0f; }

    virtual bool IsTopItem() const { return false; }
    virtual CPWL_NoteItem* GetHitNoteItem(const PWL_FloatPoint& point);
    virtual CPWL_NoteItem* GetFocusedNoteItem() const;
    // -1 takes the item's own index in its parent contents.
    virtual void ResetSubjectText(std::int32_t index);
    virtual CPWL_Note* GetParentNote() const;
    virtual IPWL_NoteNotify* GetNoteNotify() const;

    CPWL_NoteItem* CreateNoteItem();
    void SetNoteFocus(bool caretAtEnd);
    PWL_FloatRect GetDateRect() const;
    void EnableRead(bool enable);
    virtual void UpdateModifiable();
    bool IsModifiable() const { return m_bAllowModify; }
    void OnContentsChanged();
    CPWL_Note_Contents* GetNoteContents() const { return m_pContents; }
    CPWL_Label* GetSubjectLabel() const { return m_pSubject; }
    CPWL_Label* GetDateLabel() const { return m_pDateTime; }
    CPWL_Note_ReviewState* GetReviewStateMark() const { return m_pReviewState; }

protected:
    void CreateChildWnd(const PWL_CREATEPARAM& cp) override;
    void RePosChildWnd() override;
    void PopupNoteItemMenu(const PWL_FloatPoint& point);
    CPWL_NoteItem* GetReplyItem(std::int32_t index) const;
    // Moves the child and shows it only when the rectangle lies inside the client rectangle.
    void FitChild(CPWL_Wnd* child, const PWL_FloatRect& rect);
    // The point of this window in screen coordinates of the attached window.
    void ToScreenPoint(const PWL_FloatPoint& point, std::int32_t& x, std::int32_t& y) const;
    CPWL_WidgetColor CaptionColor() const;

    CPWL_Note_ReviewState* m_pReviewState = nullptr;
    CPWL_Label* m_pSubject = nullptr;
    CPWL_Label* m_pDateTime = nullptr;
    CPWL_Note_Contents* m_pContents = nullptr;

private:
    void* m_pPrivateData = nullptr;
    CPWL_NoteDateTime m_dtNote;
    QString m_sAuthor;
    float m_fOldItemHeight = 0;
    bool m_bSizeChanged = false;
    bool m_bAllowModify = true;
};

class CPWL_Note : public CPWL_NoteItem {
public:
    using IPWL_NoteHandler = qx::widgets::IPWL_NoteHandler;

    CPWL_Note(void* popupNote, IPWL_NoteNotify* notify, IPWL_NoteHandler* handler);
    ~CPWL_Note() override;

    void SetBackgroundColor(const CPWL_WidgetColor& color) override;
    void SetSubjectText(const QString& text) override;
    void SetAuthorText(const QString& text) override;
    QString GetAuthorText() const override;

    bool OnLButtonDown(const PWL_FloatPoint& point) override;
    bool OnRButtonUp(const PWL_FloatPoint& point) override;
    bool OnMouseWheel(short delta, const PWL_FloatPoint& point) override;
    void OnNotify(CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam = 0,
        std::intptr_t lParam = 0) override;

    bool IsTopItem() const override { return true; }
    void ResetSubjectText(std::int32_t index) override { (void)index; }
    CPWL_Note* GetParentNote() const override { return const_cast<CPWL_Note*>(this); }
    virtual IPWL_NoteNotify* GetNotify(bool onlyEnabled = true) const;
    virtual void SetSubjectTemplate(const QString& text, bool topLevel);

    int NoteHitTest(const PWL_FloatPoint& point) const;
    void SetIconType(std::int32_t icon);
    void SetOptionsText(const QString& text);
    void SetReplyString(const QString& text) { m_sReplyString = text; }
    QString GetReplyString() const { return m_sReplyString; }
    QString GetSubjectTemplate(bool topLevel) const;
    void EnableNotify(bool enable) { m_bEnableNotify = enable; }
    void UpdateModifiable() override;
    PWL_FloatRect GetCaptionRect() const { return m_rcCaption; }
    bool ContainsNoteItem(const IPWL_NoteItem* item) const;
    IPWL_NoteItem* CreateNoteItemAsReply();
    bool ResetScrollBar();
    void RePosNoteChildren();
    bool IsContentTooTall() const;
    void* GetPopupNote() const { return m_pPopupNote; }
    IPWL_NoteHandler* GetNoteHandler() const { return m_pNoteHandler; }

    CPWL_Label* GetAuthorLabel() const { return m_pAuthor; }
    CPWL_Note_Icon* GetIcon() const { return m_pIcon; }
    CPWL_Note_CloseBox* GetCloseBox() const { return m_pCloseBox; }
    CPWL_Note_LBBox* GetLBBox() const { return m_pLBBox; }
    CPWL_Note_RBBox* GetRBBox() const { return m_pRBBox; }
    CPWL_Note_Options* GetOptions() const { return m_pOptions; }
    CPWL_ScrollBar* GetContentsBar() const { return m_pContentsBar; }

protected:
    void CreateChildWnd(const PWL_CREATEPARAM& cp) override;
    void RePosChildWnd() override;

private:
    CPWL_Label* m_pAuthor = nullptr;
    CPWL_Note_Icon* m_pIcon = nullptr;
    CPWL_Note_CloseBox* m_pCloseBox = nullptr;
    CPWL_Note_LBBox* m_pLBBox = nullptr;
    CPWL_Note_RBBox* m_pRBBox = nullptr;
    CPWL_ScrollBar* m_pContentsBar = nullptr;
    CPWL_Note_Options* m_pOptions = nullptr;
    IPWL_NoteNotify* m_pNoteNotify;
    bool m_bResizing = false;
    CPWL_ScrollInfo m_OldScrollInfo;
    PWL_FloatRect m_rcCaption;
    bool m_bEnableNotify = true;
    void* m_pPopupNote;
    IPWL_NoteHandler* m_pNoteHandler;
    QString m_sReplyString;
    QString m_sReplySubjectTemplate;  // replies to replies
    QString m_sTopSubjectTemplate;    // replies to the note
};
