// The note windows of comments as the comment layer drives them: the note pop-up manager
// (IPopup_Mgr), one note window per page view (IPopup_Note), the item tree of a note
// (IPWL_NoteItem: the comment and its replies) and the callbacks through which a note window
// reports edits (IPWL_NoteNotify). CreatePopupMgr makes the manager of this folder
// (popup_mgr.h); a factory installed with SetPopupMgrFactory replaces it.
#pragma once

#include "annot/date_time.h"
#include "host/host_types.h"
#include "pdfcore/geometry.h"

#include <QImage>
#include <QPoint>
#include <QString>

class CPDE_Annot;
class CPWL_FontMap;
class IPDE_App;
class IPDE_PageView;
class IPopup_Note;

// A note colour: colour space 0 transparent, 1 gray, 2 RGB, 3 CMYK; components in 0..1.
struct PWL_NoteColor {
    int colorSpace = 0;
    float c1 = 0, c2 = 0, c3 = 0, c4 = 0;
};

// Red, green and blue in 0..1 of a note colour (gray, RGB or CMYK); false for transparent.
bool NoteColorToRGB(const PWL_NoteColor& color, float* red, float* green, float* blue);

// One item of a note window: the comment itself (the root item) or one reply.
class IPWL_NoteItem {
public:
    virtual void SetAnnot(CPDE_Annot* annot) = 0;
    virtual void SetColor(const PWL_NoteColor& color) = 0;
    virtual void SetSubject(const QString& subject) = 0;
    virtual void SetAuthor(const QString& author) = 0;
    // `text` empty shows "%d/%d/%d %02d:%02d:%02d" of month, day, two-digit year and time.
    virtual void SetDate(const PDE_SystemTime& time, const QString& text) = 0;
    virtual void SetContents(const QString& richContents) = 0;
    virtual void SetReviewState(int index) = 0;
    virtual int CountChildren() = 0;
    virtual IPWL_NoteItem* GetChild(int index) = 0;
    virtual IPWL_NoteItem* GetParent() = 0;
    virtual CPDE_Annot* GetAnnot() = 0;
    virtual QString GetSubjectText() = 0;
    virtual QString GetAuthor() = 0;
    virtual PWL_NoteColor GetColor() = 0;
    virtual QString GetPlainText() = 0;
    virtual QString GetRichText() = 0;
    virtual QString GetDateText() = 0;
    // Removes the child item; the note's notify is told that it was deleted first.
    virtual void RemoveChild(int index) = 0;

protected:
    ~IPWL_NoteItem() = default;
};

// What a note window reports; one per note window. Device rectangles are client pixels of the
// page window.
class IPWL_NoteNotify {
public:
    virtual ~IPWL_NoteNotify() = default;
    virtual int OnNoteRectChanged(const qx::pdfcore::IntRect& rect) = 0;
    virtual void OnNoteOpenChanged(BOOL open) = 0;
    // The note became the edited note (1) or stopped being it (0).
    virtual void OnNoteActivate(BOOL active) { (void)active; }
    // The note's window is being destroyed.
    virtual void OnNoteClose() {}
    virtual void OnItemAdded(IPWL_NoteItem* item) = 0;
    virtual void OnItemDeleted(IPWL_NoteItem* item) = 0;
    virtual void OnAuthorChanged(IPWL_NoteItem* item) = 0;
    virtual void OnColorChanged(IPWL_NoteItem* item) = 0;
    virtual void OnContentsChanged(IPWL_NoteItem* item) = 0;
    virtual void OnNoteReserved3() {}
    virtual void OnSubjectChanged(IPWL_NoteItem* item) = 0;
    virtual void OnNoteReserved4() {}
    virtual void OnContextMenu(int screenX, int screenY) = 0;
    virtual BOOL CanEditItem(IPWL_NoteItem* item) = 0;
    virtual void UpdateAnchor(IPDE_PageView* pageView, IPopup_Note* note) = 0;
};

// One note window on one page view.
class IPopup_Note {
public:
    // Asks the notify's CanEditItem for the root item and makes the text editable or not.
    virtual void UpdateEditState() = 0;
    // 0 suspends drawing, 1 resumes it.
    virtual void EnableUpdates(BOOL enable) = 0;
    virtual void Show(BOOL show) = 0;
    // The annotation end of the connector line, in client pixels.
    virtual void SetAnchor(const QPoint& point) = 0;
    virtual IPWL_NoteItem* AddChildItem(IPWL_NoteItem* parent) = 0;
    virtual void SetRect(const qx::pdfcore::IntRect& rect, BOOL repaint) = 0;
    virtual void ShowRope(BOOL show) = 0;
    // -1 for no icon.
    virtual void SetIcon(int iconType) = 0;
    virtual void Refresh() = 0;
    // Focuses the visible window and starts in-place editing.
    virtual void BeginEdit(int how) = 0;
    virtual void BringToTop() = 0;
    // Commits and ends in-place editing.
    virtual void EndEdit() = 0;
    virtual BOOL IsVisible() = 0;
    virtual IPWL_NoteItem* GetRootItem() = 0;
    // Invalidates the window's area in its parent window.
    virtual void Repaint() = 0;
    // The window's client area; a null image when it has none.
    virtual QImage CreateSnapshot() = 0;

    // Moves the window (client pixels) with every side effect, kept inside the page area.
    virtual BOOL MoveTo(const qx::pdfcore::IntRect& rect)
    {
        (void)rect;
        return 0;
    }
    // Forbids (1) or allows copying the text out of the note and its replies.
    virtual void SetNoCopy(BOOL noCopy) { (void)noCopy; }
    // Whether the idle note is drawn with the resting opacity (1 at creation).
    virtual void SetTranslucent(BOOL translucent) { (void)translucent; }
    // The item whose edit has the keyboard focus, or null.
    virtual IPWL_NoteItem* GetFocusedItem() { return nullptr; }
    // Sets the options label, the reply command and the two title formats again.
    virtual void LoadStrings() {}
    virtual BOOL IsCreated() { return 0; }
    // Client pixels; empty without a window.
    virtual qx::pdfcore::IntRect GetWindowRect() { return {}; }
    virtual QPoint GetAnchor() { return {}; }
    virtual PDE_HWND GetWindowHandle() { return nullptr; }
    // Places the window at its remembered page point after zooming or scrolling.
    virtual void UpdatePosition() {}

protected:
    ~IPopup_Note() = default;
};

class IPDE_DocView;

// Makes and keeps the note windows.
class IPopup_Mgr {
public:
    virtual IPopup_Note* CreateNote(
        IPDE_PageView* pageView, CPWL_FontMap* fontMap, IPWL_NoteNotify* notify) = 0;
    // Removes the window from the list and deletes it.
    virtual void DestroyNote(IPopup_Note* note) = 0;
    // Deletes the manager.
    virtual void Release() = 0;
    // Re-applies the resting opacity of the visible notes of the page view (all when null).
    virtual void RefreshOpacity(IPDE_PageView* pageView) { (void)pageView; }
    // Destroys every note shown in the document view.
    virtual void DestroyNotesOfView(IPDE_DocView* docView) { (void)docView; }

protected:
    ~IPopup_Mgr() = default;
};

using PDE_PopupMgrFactory = IPopup_Mgr* (*)(IPDE_App* app);
// Installs a factory that replaces this folder's manager (null removes it).
void SetPopupMgrFactory(PDE_PopupMgrFactory factory);
// A new manager, owned by the caller and freed through Release; null when none can be made.
IPopup_Mgr* CreatePopupMgr(IPDE_App* app);
