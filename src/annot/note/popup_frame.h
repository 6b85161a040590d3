// CPopup_Note_Frame: the window of one note pop-up, a borderless child of the page window
// ("QelPDFPopupWndClass") that hosts the note widget and joins it to the program: painting
// through the render device, mouse and keys, moving and resizing by the caption and the size
// boxes, translucency while idle, the rope to the comment's icon, focus, input method, spell
// checking, the "PopupSelect" selection and the undo of typing ("Input" steps on the document's
// undo, in a nested context that ends editing when it runs out).
#pragma once

#include "annot/note/note_window.h"
#include "annot/note/popup_rope.h"
#include "editing/undo.h"
#include "host/handlers.h"
#include "pdfcore/geometry.h"
#include "widgets/edit_ctrl.h"
#include "widgets/note.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class CPDE_AnnotEditInputMethod;
class CPDE_AnnotSpellCheck;
class CPWL_Edit;
class CPWL_EditCtrl;
class CPWL_FontMap;
class CPopup_Note;
class CPopup_Note_Frame;
class IPDE_App;
class IPDE_InputMethod;
class IPDE_PEDocument;
class IPDE_PageView;

// Keeps `rect` (client pixels of the page window) at least 100 x 100 and inside the page cell
// intersected with the client area; a note taller than that area keeps its height, growing up
// within the cell when there is room there, else down.
qx::pdfcore::IntRect ClampNoteRect(const qx::pdfcore::IntRect& rect,
    const qx::pdfcore::IntRect& cell, const qx::pdfcore::IntRect& client);

// One step typed into a note's edit, undone through the edit's own undo.
class CPopup_EditUndoItem final : public IPDE_UndoItem {
public:
    CPopup_EditUndoItem(IPDE_App* app, CPWL_EditCtrl* edit)
        : m_app(app)
        , m_edit(edit)
    {}
    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override { return out = QStringLiteral("Input"); }
    void Release() override { delete this; }

private:
    IPDE_App* m_app;
    CPWL_EditCtrl* m_edit;
};

// A note widget item as the comment layer sees it (IPWL_NoteItem of note_window.h).
class CPopup_NoteItem final : public IPWL_NoteItem {
public:
    CPopup_NoteItem(CPopup_Note_Frame* frame, CPWL_NoteItem* item)
        : m_frame(frame)
        , m_item(item)
    {}
    void SetAnnot(CPDE_Annot* annot) override;
    void SetColor(const PWL_NoteColor& color) override;
    void SetSubject(const QString& subject) override;
    void SetAuthor(const QString& author) override;
    void SetDate(const PDE_SystemTime& time, const QString& text) override;
    void SetContents(const QString& richContents) override;
    void SetReviewState(int index) override;
    int CountChildren() override;
    IPWL_NoteItem* GetChild(int index) override;
    IPWL_NoteItem* GetParent() override;
    CPDE_Annot* GetAnnot() override;
    QString GetSubjectText() override;
    QString GetAuthor() override;
    PWL_NoteColor GetColor() override;
    QString GetPlainText() override;
    QString GetRichText() override;
    QString GetDateText() override;
    void RemoveChild(int index) override;

    CPWL_NoteItem* GetWidgetItem() const { return m_item; }
    // Whether the item's text differs from the one it was last given or last reported with;
    // remembers the current text as reported.
    bool TakeContentsChange();

private:
    CPopup_Note_Frame* m_frame;
    CPWL_NoteItem* m_item;
    // The note writes a comment's text in its own XHTML, which seldom matches the comment's
    // "RC": the text as the note holds it, unknown until first given or reported.
    std::optional<QString> m_reportedRich;
};

class CPopup_Note_Frame : public QWidget,
                          public IPWL_Provider,
                          public qx::widgets::IPWL_NoteHandler,
                          public IPWL_FocusHandler,
                          public IPDE_SelectionHandler,
                          public IPWL_Edit_Notify {
public:
    using IntRect = qx::pdfcore::IntRect;

    // Moving flags of MoveTo.
    static constexpr unsigned kUpdateCorner = 0x01;
    static constexpr unsigned kZOrder = 0x02;
    static constexpr unsigned kInvalidate = 0x04;
    static constexpr unsigned kSkipUnchanged = 0x08;
    static constexpr unsigned kNotify = 0x10;
    static constexpr unsigned kClamp = 0x20;

    CPopup_Note_Frame(CPopup_Note* facade, IPDE_PageView* pageView, CPWL_FontMap* fontMap,
        IPWL_NoteNotify* notify);
    ~CPopup_Note_Frame() override;

    // Makes the window on the page window and its note widget; false when there is no page
    // window.
    bool CreateFrame();
    bool IsCreated() const { return m_created; }
    CPWL_Note* GetNote() const { return m_note.get(); }
    IPDE_PageView* GetPageView() const { return m_pageView; }
    IPWL_NoteNotify* GetNoteNotify() const { return m_notify; }
    IPDE_PEDocument* GetDocument() const;

    // ---- What the facade uses ----
    void MoveTo(const IntRect& rect, unsigned flags);
    IntRect Clamp(const IntRect& rect) const;
    void ShowNote(bool show);
    void ShowNoteRope(bool show);
    // Sets the widget's transparency; repaints when it changed.
    void SetOpacity(int transparency);
    // The resting opacity, or 255 while edited or when not translucent.
    int CurrentOpacity() const;
    void EnterEditing();
    void LeaveEditing(bool clearSelection);
    void InvalidateUnder();
    void InvalidateDateArea();
    void UpdatePosition();
    void SetAnchor(const QPoint& point);
    QPoint GetAnchor() const;
    IntRect GetWindowRect() const;
    void SetEditable(bool editable);
    bool IsEditable() const { return m_editable; }
    void SetTranslucent(bool translucent) { m_translucent = translucent; }
    bool IsTranslucent() const { return m_translucent; }
    bool IsEditing() const { return m_editing; }
    bool IsCaptured() const { return m_captured; }
    // A drag or resize in progress ends as if the button had been released at the cursor.
    void FinishDrag();
    void SetNoCopy(bool noCopy);
    void UpdateReadOnly();
    void LoadStrings();
    void SetIconType(int iconType);
    QImage CreateSnapshot();
    CPopup_Note_Rope* GetRope() const { return m_rope; }
    IPWL_NoteItem* ItemOf(CPWL_NoteItem* item);
    IPWL_NoteItem* GetContentsItem();
    IPWL_NoteItem* GetFocusedItem();
    // The adapter of an item that the widget deleted is dropped.
    void ForgetItem(CPWL_NoteItem* item);

    // IPWL_Provider
    PWL_Matrix GetWindowMatrix(void* attachedData) override;
    QString LoadPopupMenuString(CPWL_Wnd* edit, std::int32_t index) override;
    bool CanUndo(CPWL_Wnd* edit) override;
    bool CanRedo(CPWL_Wnd* edit) override;
    void Undo(CPWL_Wnd* edit) override;
    void Redo(CPWL_Wnd* edit) override;
    // IPWL_NoteHandler
    void OnSetCaret(bool visible, const PWL_FloatPoint& head, const PWL_FloatPoint& foot) override;
    // IPWL_FocusHandler
    void OnSetFocus(CPWL_Wnd* wnd) override;
    void OnKillFocus(CPWL_Wnd* wnd) override;
    // IPDE_SelectionHandler
    QByteArray GetName() override { return QByteArrayLiteral("PopupSelect"); }
    void OnDeselect(IPDE_PEDocument* doc, void* obj, BOOL flag) override;
    BOOL CanDelete(IPDE_PEDocument* doc, void* obj) override;
    void DoDelete(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanCopy(IPDE_PEDocument* doc, void* obj) override;
    void DoCopy(IPDE_PEDocument* doc, void* obj) override;
    BOOL CanCut(IPDE_PEDocument* doc, void* obj) override;
    void DoCut(IPDE_PEDocument* doc, void* obj) override;
    BOOL RefusePaste(IPDE_PEDocument*) override { return 0; }
    BOOL CanPaste(IPDE_PEDocument* doc) override;
    void DoPaste(IPDE_PEDocument* doc) override;
    BOOL CanSelectAll(IPDE_PEDocument* doc, void* obj) override;
    void DoSelectAll(IPDE_PEDocument* doc, void* obj) override;
    void DoDeselectAll(IPDE_PEDocument* doc, void* obj) override;
    // IPWL_Edit_Notify
    void OnBeginUndoGroup(CPWL_Wnd* edit) override;
    void OnEndUndoGroup(CPWL_Wnd* edit) override;
    void OnAddUndo(CPWL_EditCtrl* edit) override;

protected:
    // Every event of the frame runs at the core's entry: a core error ends it there.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    // The widget's notifications, passed on to the comment layer with its own items.
    class NoteBridge : public qx::widgets::IPWL_NoteNotify {
    public:
        explicit NoteBridge(CPopup_Note_Frame* frame)
            : m_frame(frame)
        {}
        void OnPopupRectChanged(const PWL_DeviceRect&) override {}
        void OnPopupShown(bool) override {}
        void OnPopupActivated(bool) override {}
        void OnPopupDestroyed() override {}
        void OnReplyCreated(qx::widgets::IPWL_NoteItem* reply) override;
        void OnReplyDeleting(qx::widgets::IPWL_NoteItem* reply) override;
        void OnAuthorChanged(qx::widgets::IPWL_NoteItem* item) override;
        void OnBackgroundColorChanged(qx::widgets::IPWL_NoteItem* item) override;
        void OnContentsChanged(qx::widgets::IPWL_NoteItem* item) override;
        void OnDateTimeChanged(qx::widgets::IPWL_NoteItem*) override {}
        void OnSubjectChanged(qx::widgets::IPWL_NoteItem* item) override;
        void OnItemMenu(qx::widgets::IPWL_NoteItem*, std::int32_t, std::int32_t) override {}
        void OnOptionsMenu(std::int32_t x, std::int32_t y) override;
        int CanModify(qx::widgets::IPWL_NoteItem* item) override;
        void SetRopeAnchor(IPDE_PageView*, CPWL_Wnd*) override {}

    private:
        ::IPWL_NoteItem* itemOf(qx::widgets::IPWL_NoteItem* item);
        CPopup_Note_Frame* m_frame;
    };

    PWL_FloatPoint toWidget(const QPointF& point) const;
    CPWL_Edit* focusedEdit() const;
    // The window rectangle after the cursor moved by `delta` from the press (parent pixels).
    QRect draggedRect(const QPoint& delta) const;
    void finishDrag(const QPoint& cursorInParent);
    void layoutWidget();
    static void onContextExhausted(std::uintptr_t value);

    CPopup_Note* m_facade;
    NoteBridge m_bridge {this};
    std::unique_ptr<CPWL_Note> m_note;
    CPWL_FontMap* m_fontMap;
    std::unique_ptr<CPDE_AnnotSpellCheck> m_spellCheck;
    QPointer<CPopup_Note_Rope> m_rope;
    PWL_FloatPoint m_anchor;  // page space
    IPWL_NoteNotify* m_notify;
    IPDE_App* m_app = nullptr;
    IPDE_PageView* m_pageView;
    IPDE_InputMethod* m_inputMethod = nullptr;
    PWL_FloatPoint m_corner;  // page point of the top-left corner
    int m_width = 0;
    int m_height = 0;
    bool m_created = false;
    int m_pressedPart = 0;
    QPoint m_pressCursor;  // parent pixels
    QRect m_pressRect;     // parent pixels
    QPoint m_lastCursor;   // parent pixels, the last seen while the button is held
    bool m_moved = false;
    bool m_doubleBuffer = false;
    bool m_editable = false;
    bool m_translucent = true;
    bool m_tracking = false;
    bool m_captured = false;
    bool m_editing = false;
    bool m_registered = false;  // the selection handler is registered with the host
    const QMetaObject* m_pageWindowMeta = nullptr;
    std::vector<std::unique_ptr<CPDE_AnnotEditInputMethod>> m_inputMethods;
    CPWL_NoteItem* m_focusItem = nullptr;
    std::int32_t m_caretStart = -1;
    std::int32_t m_caretEnd = -1;
    std::map<CPWL_NoteItem*, std::unique_ptr<CPopup_NoteItem>> m_items;
};
