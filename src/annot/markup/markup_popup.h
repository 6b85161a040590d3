// CPDE_MarkupAnnotPopup: the pop-up of one comment: its "Popup" annotation (note rectangle and
// open state) and one note window per page view that shows the comment's page.
// CPDE_MarkupAnnotPopupNotify brings the edits made in one note window back to the annotations.
#pragma once

#include "annot/annot.h"
#include "annot/note/note_window.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>

class CPDE_DateTime;
class CPDE_MarkupAnnot;
class IPDE_App;
class IPDE_PEDocument;
class IPDE_PEPage;
class IPDE_PageView;

// The review-state index a note item shows: "None" 0, "Accepted" 1, "Rejected" 2, "Cancelled" 3,
// "Completed" 4; anything else 0.
int GetReviewStateIndex(const QByteArray& state);

class CPDE_MarkupAnnotPopupNotify : public IPWL_NoteNotify {
public:
    CPDE_MarkupAnnotPopupNotify(CPDE_Annot* annot, IPDE_PageView* pageView, IPDE_App* app)
        : m_annot(annot)
        , m_pageView(pageView)
        , m_app(app)
    {}

    int OnNoteRectChanged(const qx::pdfcore::IntRect& rect) override;
    void OnNoteOpenChanged(BOOL open) override;
    void OnItemAdded(IPWL_NoteItem* item) override;
    void OnItemDeleted(IPWL_NoteItem* item) override;
    void OnAuthorChanged(IPWL_NoteItem* item) override;
    void OnColorChanged(IPWL_NoteItem* item) override;
    void OnContentsChanged(IPWL_NoteItem* item) override;
    void OnSubjectChanged(IPWL_NoteItem* item) override;
    void OnContextMenu(int screenX, int screenY) override;
    BOOL CanEditItem(IPWL_NoteItem* item) override;
    void UpdateAnchor(IPDE_PageView* pageView, IPopup_Note* note) override;

private:
    CPDE_MarkupAnnot* markup();
    // The item's annotation while it is still in the document, else null.
    CPDE_MarkupAnnot* boundAnnot(IPWL_NoteItem* item);
    // The item's annotation, else the notify's.
    CPDE_MarkupAnnot* itemAnnot(IPWL_NoteItem* item);
    IPDE_PEDocument* document();

    CPDE_Annot* m_annot;
    IPDE_PageView* m_pageView;
    IPDE_App* m_app;
};

class CPDE_MarkupAnnotPopup {
public:
    using Rect = qx::pdfcore::Rect;
    using IntRect = qx::pdfcore::IntRect;
    using Object = qx::pdfcore::Object;

    // `popupDict` null for a comment without a pop-up annotation yet.
    CPDE_MarkupAnnotPopup(IPDE_PEPage* page, const Object& parentDict, const Object& popupDict);
    virtual ~CPDE_MarkupAnnotPopup();
    CPDE_MarkupAnnotPopup(const CPDE_MarkupAnnotPopup&) = delete;
    CPDE_MarkupAnnotPopup& operator=(const CPDE_MarkupAnnotPopup&) = delete;

    // ---- The pop-up annotation ----
    void EnsurePopupAnnot();
    void DeletePopupAnnot();
    Rect GetPopupRect();
    void SetPopupRect(const Rect& rect);
    // Remembers the flag; writes "Open" and answers 1 only with permission to change comments.
    BOOL SetOpen(BOOL open);
    BOOL IsOpen() const { return m_open; }
    void MoveToPage(IPDE_PEPage* source, IPDE_PEPage* target);
    void ResetRect();
    // Where the pop-up shows: its "Rect", or without one (none, or of no size) the place and
    // size ResetRect would give it, not stored.
    Rect GetShownRect(IPDE_PageView* view);
    Rect GetDefaultRect();
    // The page's object of the pop-up dictionary, loaded onto the page when missing.
    CPDE_Annot* GetPopupAnnot();
    Object GetPopupDict() const { return m_popupDict; }
    IPDE_PEPage* GetPage() const { return m_page; }
    void SetPage(IPDE_PEPage* page) { m_page = page; }

    // ---- Note windows ----
    IPopup_Note* FindNoteWindow(IPDE_PageView* view);
    // Creates the view's window when missing (and the comment is still on its page).
    IPopup_Note* GetNoteWindow(IPDE_PageView* view);
    BOOL DestroyNoteWindow(IPDE_PageView* view);
    BOOL IsNoteVisible(IPDE_PageView* view);
    void SuspendNoteUpdates(BOOL enable, IPDE_PageView* view);

    // Per-view setters: one view, or every page view of the page when `view` is null.
    void SetNoteColor(COLORREF color, BOOL keep, IPDE_PageView* view);
    void SetNoteSubject(const QString& subject, IPDE_PageView* view);
    void SetNoteAuthor(const QString& author, IPDE_PageView* view);
    void SetNoteContents(const QString& richContents, IPDE_PageView* view);
    void SetNoteDate(const CPDE_DateTime& date, IPDE_PageView* view);
    void SetNoteState(const QByteArray& state, IPDE_PageView* view);
    void UpdateNoteRect(float x, float y, IPDE_PageView* view);
    void SetNoteRect(const Rect& rect, IPDE_PageView* view);
    // Kept for the note windows made later; shown by those there are (none are made for it).
    void SetNoteIcon(int iconType, IPDE_PageView* view);
    void ShowNote(BOOL show, IPDE_PageView* view);
    void ShowNoteRope(BOOL show, IPDE_PageView* view);
    void ShowPopupWnd(int edit, IPDE_PageView* view);
    void RefreshNote(IPDE_PageView* view);
    void BringNoteToTop(IPDE_PageView* view);
    void RefreshNoteItems(IPDE_PageView* view);
    void UpdateNoteDate(IPDE_PageView* view);
    void ResetNoteRect(IPDE_PageView* view);

    // ---- Filling ----
    void FillNoteWindow(IPDE_PageView* view);
    void UpdateNote(IPDE_PageView* view);
    void RebuildReplyItems(IPDE_PageView* view);
    void RebuildNoteItems(IPDE_PageView* view);
    void FillNoteItem(IPopup_Note* note, IPWL_NoteItem* item, CPDE_MarkupAnnot* annot);
    // Copies the view's item tree into the windows of the page's other views.
    CPDE_MarkupAnnotPopup* SyncNoteWindows(IPDE_PageView* view);
    void CopyNoteWindow(IPopup_Note* source, IPopup_Note* target);
    void CopyNoteItem(IPWL_NoteItem* source, IPWL_NoteItem* target);

    BOOL IsInitialised() const { return m_initialised; }
    // While reply items are rebuilt, removed items are not deleted comments.
    BOOL IsRebuilding() const { return m_rebuilding; }
    int CountNoteWindows() const { return int(m_notes.size()); }

private:
    struct NoteRecord {
        IPopup_Note* note = nullptr;
        CPDE_MarkupAnnotPopupNotify* notify = nullptr;  // owned
    };

    CPDE_MarkupAnnot* parent();
    IPopup_Mgr* popupMgr();
    BOOL canModify();
    // Runs `apply` on the view's window (every page view when null) between suspended updates.
    void forViews(
        IPDE_PageView* view, const std::function<void(IPopup_Note*, IPDE_PageView*)>& apply);
    // The default device rectangle of the note on one view; false without a page rectangle.
    bool defaultDeviceRect(IPDE_PageView* view, IntRect* out);
    void clearChildItems(IPWL_NoteItem* root);
    // One child item per reply of `annot` under `item`, filled recursively.
    void addReplyItems(IPopup_Note* note, IPWL_NoteItem* item, CPDE_MarkupAnnot* annot);
    // With a null `view`: runs `each` for every page view of the page and answers true.
    bool forEachView(IPDE_PageView* view, void (CPDE_MarkupAnnotPopup::*each)(IPDE_PageView*));
    // Colour, subject, author, contents, anchor, rectangle and date of the root item.
    void fillRootItem(IPDE_PageView* view, CPDE_MarkupAnnot* annot);

    IPDE_App* m_app = nullptr;
    IPDE_PEDocument* m_document = nullptr;
    std::map<IPDE_PageView*, NoteRecord> m_notes;
    CPWL_FontMap* m_fontMap = nullptr;
    IPDE_PEPage* m_page = nullptr;
    Object m_parentDict;
    Object m_popupDict;
    BOOL m_initialised = 0;
    int m_noteIcon = -1;  // the icon of the note windows, -1 for none
    BOOL m_open = 0;
    BOOL m_rebuilding = 0;
};
