// Shared by the pop-up, event and comments-service tests: the host with "Undo", "BaseAnnot" and
// "MarkupAnnot" loaded, a recording note-window manager, and page and document views with a
// fixed layout registered with the real page and document facades.
#pragma once

#include "markup_fixture.h"

#include "annot/markup/markup_module.h"
#include "annot/markup/markup_popup.h"
#include "annot/note/note_window.h"
#include "document/document_impl.h"
#include "document/page_impl.h"
#include "editing/undo_module.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qx::annot::test {

// A window holds its root item by value and its items point back at the window, so the name is
// needed here first and RemoveChild is defined only after the window class is complete.
class FakeNote;

// One note item; removing a child tells the note's notify first, as note windows do.
class FakeItem : public IPWL_NoteItem {
public:
    FakeItem(FakeNote* note, FakeItem* parent)
        : note(note)
        , parent(parent)
    {}
    // The setters only store what they are given and never call the notify, so filling a window
    // cannot come back as a user's edit. A test plays the user by writing the fields and then
    // calling the notify itself.
    void SetAnnot(CPDE_Annot* a) override { annot = a; }
    void SetColor(const PWL_NoteColor& c) override { color = c; }
    void SetSubject(const QString& s) override { subject = s; }
    void SetAuthor(const QString& a) override { author = a; }
    // Only the formatted text is kept; the time structure is dropped.
    void SetDate(const PDE_SystemTime&, const QString& text) override { date = text; }
    // This fills `contents`, which GetRichText returns, and leaves `plain` alone. A test that
    // imitates typing must therefore set both fields, for example "<body><p>hi</p></body>" and
    // "hi".
    void SetContents(const QString& c) override { contents = c; }
    void SetReviewState(int index) override { state = index; }
    int CountChildren() override { return int(children.size()); }
    IPWL_NoteItem* GetChild(int i) override
    {
        // An index below zero or past the end gives null instead of reading outside the vector.
        return i >= 0 && i < CountChildren() ? children[size_t(i)].get() : nullptr;
    }
    IPWL_NoteItem* GetParent() override { return parent; }
    CPDE_Annot* GetAnnot() override { return annot; }
    QString GetSubjectText() override { return subject; }
    QString GetAuthor() override { return author; }
    PWL_NoteColor GetColor() override { return color; }
    QString GetPlainText() override { return plain; }
    QString GetRichText() override { return contents; }
    QString GetDateText() override { return date; }
    void RemoveChild(int i) override;

    // Neither back pointer is owned; the parent is null for a window's root item.
    FakeNote* note;
    FakeItem* parent;
    // The children are held through pointers, so an item's address stays the same when the vector
    // grows and the pointer from AddChildItem is good until that child is removed.
    std::vector<std::unique_ptr<FakeItem>> children;
    CPDE_Annot* annot = nullptr;
    PWL_NoteColor color;
    QString subject, author, date, contents, plain;
    int state = 0;
};

// One note window; `log` records what was done to it.
class FakeNote : public IPopup_Note {
public:
    // The root receives `this` while the window is still being built. That works because the
    // item's constructor only stores the pointer.
    FakeNote(IPDE_PageView* view, IPWL_NoteNotify* notify)
        : view(view)
        , notify(notify)
        , root(this, nullptr)
    {}
    // The answer for the root item stands for the whole window. The log entry lets a test prove
    // that the window was filled before it was shown.
    void UpdateEditState() override
    {
        editable = notify->CanEditItem(&root);
        log.push_back("edit-state");
    }
    // A counter rather than a flag, so nested suspensions work: two disables and one enable leave
    // 1, and only a balanced sequence returns to 0.
    void EnableUpdates(BOOL enable) override { suspended += enable ? -1 : 1; }
    void Show(BOOL show) override
    {
        visible = show;
        log.push_back(show ? "show" : "hide");
    }
    void SetAnchor(const QPoint& point) override { anchor = point; }
    IPWL_NoteItem* AddChildItem(IPWL_NoteItem* parent) override
    {
        // The parent must be a non-null item of this fake; the cast does not check it.
        auto* p = static_cast<FakeItem*>(parent);
        p->children.push_back(std::make_unique<FakeItem>(this, p));
        return p->children.back().get();
    }
    // Storing the rectangle does not report a move, so OnNoteRectChanged runs only when a test
    // calls it.
    void SetRect(const qx::pdfcore::IntRect& r, BOOL) override { rect = r; }
    void ShowRope(BOOL show) override { rope = show; }
    void SetIcon(int type) override { icon = type; }
    void Refresh() override { log.push_back("refresh"); }
    void BeginEdit(int) override { editing = true; }
    void BringToTop() override {}
    void EndEdit() override { editing = false; }
    BOOL IsVisible() override { return visible; }
    IPWL_NoteItem* GetRootItem() override { return &root; }
    void Repaint() override {}
    QImage CreateSnapshot() override { return picture; }

    IPDE_PageView* view;
    IPWL_NoteNotify* notify;
    FakeItem root;
    BOOL visible = 0;
    BOOL rope = 0;
    // Stays -1 until UpdateEditState has asked the notify, which tells "never asked" from a
    // refusal (0).
    BOOL editable = -1;
    bool editing = false;
    int suspended = 0;
    int icon = 0;
    QPoint anchor;
    qx::pdfcore::IntRect rect;
    QImage picture;  // what a snapshot shows
    // Holds "edit-state", "show", "hide" and "refresh" in call order; the other calls leave no
    // entry.
    std::vector<std::string> log;
};

inline void FakeItem::RemoveChild(int i)
{
    // A bad index returns before the notify is told, so nothing is reported as deleted.
    if (i < 0 || i >= CountChildren())
        return;
    // The notify must run while the item still exists, because it reads the item's annotation. It
    // must also leave this list as it is, since the same index is used for the erase that follows,
    // which frees the item and its replies.
    note->notify->OnItemDeleted(children[size_t(i)].get());
    children.erase(children.begin() + i);
}

// Records every window it makes and destroys; `events` is shared with the test.
class FakePopupMgr final : public IPopup_Mgr {
public:
    // The manager keeps ownership and hands out a plain pointer, valid until DestroyNote or
    // Release. The picture is copied at this moment, so a test has to set it before the window is
    // made.
    IPopup_Note* CreateNote(IPDE_PageView* view, CPWL_FontMap*, IPWL_NoteNotify* notify) override
    {
        notes.push_back(std::make_unique<FakeNote>(view, notify));
        notes.back()->picture = picture;
        ++created;
        return notes.back().get();
    }
    void DestroyNote(IPopup_Note* note) override
    {
        auto it = std::find_if(
            notes.begin(), notes.end(), [&](const auto& n) { return n.get() == note; });
        // A null, foreign or already destroyed window is ignored and leaves no record.
        if (it == notes.end())
            return;
        // The view is noted before the erase, which frees the window it is read from.
        destroyedViews.push_back((*it)->view);
        if (events)
            events->push_back("destroy note");
        notes.erase(it);
    }
    void Release() override;

    // Matches on the root item's annotation, so a window is found only after the code under test
    // has filled in its root. Gives null when the view has no such window.
    FakeNote* noteOf(IPDE_PageView* view, CPDE_Annot* annot)
    {
        for (const auto& n : notes)
            if (n->view == view && n->root.annot == annot)
                return n.get();
        return nullptr;
    }

    std::vector<std::unique_ptr<FakeNote>> notes;
    std::vector<IPDE_PageView*> destroyedViews;
    std::vector<std::string>* events = nullptr;
    QImage picture;  // given to every new window
    // Never goes down, so after a window is destroyed and made again it is higher than the number
    // of live windows.
    int created = 0;
};

// The manager made last. Tests reach it through this pointer because the module creates it by way
// of the factory and keeps it to itself.
inline FakePopupMgr* g_popupMgr = nullptr;
inline void FakePopupMgr::Release()
{
    // Cleared only by the manager it points to, so releasing an older one does not lose a newer
    // one.
    if (g_popupMgr == this)
        g_popupMgr = nullptr;
    // The manager frees itself, so it must come from `new`, as it does in makeFakePopupMgr.
    delete this;
}
inline IPopup_Mgr* makeFakePopupMgr(IPDE_App*)
{
    g_popupMgr = new FakePopupMgr();
    return g_popupMgr;
}

class FakeDocView;

// A page laid out at `zoom` with its top-left corner at (ox, oy) in the page window.
class FakePageView : public IPDE_PageView {
public:
    // The layout assumes a page of 612 x 792 units, whatever size the real page has. The zoom must
    // not be zero, since the way back from pixels divides by it.
    FakePageView(IPDE_PEPage* page, FakeDocView* docView, float zoom, int ox = 10, int oy = 20)
        : page(page)
        , docView(docView)
        , zoom(zoom)
        , ox(ox)
        , oy(oy)
    {}
    IPDE_PEPage* GetPage() override { return page; }
    IPDE_DocView* GetDocView() override;
    void InvalidateAnnot(CReader_Annot* annot) override { invalidated.push_back(annot); }
    // Page y grows upwards and device y downwards, hence 792 - y. Adding 0.5 before the cast
    // rounds positive values to the nearest pixel. At zoom 1 the page point (100, 700) becomes
    // (110, 112), and at zoom 2 it becomes (210, 204).
    void PagePointToDevice(float x, float y, int* dx, int* dy) override
    {
        *dx = int(x * zoom + ox + 0.5f);
        *dy = int((792 - y) * zoom + oy + 0.5f);
    }
    // The inverse without rounding: at zoom 1 the pixel (110, 112) gives (100, 700) again.
    void DevicePointToPage(int x, int y, float* px, float* py) override
    {
        *px = (x - ox) / zoom;
        *py = 792 - (y - oy) / zoom;
    }
    void DeviceRectToPage(int l, int t, int r, int b, Rect& out) override
    {
        // The lower left device corner supplies x0 and y0, so the result has y0 below y1 although
        // device y runs the other way. At zoom 1 the pixels (100, 100)-(340, 260) become (90,
        // 552)-(330, 712).
        DevicePointToPage(l, b, &out.x0, &out.y0);
        DevicePointToPage(r, t, &out.x1, &out.y1);
    }
    IntRect& GetPageRect(IntRect& out) override
    {
        out = {ox, oy, ox + int(612 * zoom), oy + int(792 * zoom)};
        return out;
    }
    BOOL IsVisible() override { return 1; }

    IPDE_PEPage* page;
    FakeDocView* docView;
    float zoom;
    int ox, oy;
    std::vector<CReader_Annot*> invalidated;  // annotations asked to be repainted
};

// A document view whose page views the test adds; all of them are visible.
class FakeDocView : public IPDE_DocView {
public:
    explicit FakeDocView(IPDE_PEDocument* doc)
        : doc(doc)
    {}
    IPDE_PEDocument* GetDocument() override { return doc; }
    void RepaintWindow() override { ++repaints; }
    // The first view of the page wins, views without a page are skipped, and a page that is not
    // shown gives null.
    IPDE_PageView* GetPageView(int index) override
    {
        for (const auto& pv : views)
            if (pv->page && pv->page->GetPageIndex() == index)
                return pv.get();
        return nullptr;
    }
    int CountVisiblePageViews() override { return int(views.size()); }
    IPDE_PageView* GetVisiblePageView(int n) override
    {
        return n >= 0 && n < CountVisiblePageViews() ? views[size_t(n)].get() : nullptr;
    }
    // Shows the page in this view (registered with the real page facade).
    FakePageView* show(IPDE_PEPage* page, float zoom = 1.0f)
    {
        // The view is stored before it is registered, because the page gets a plain pointer to it.
        // The page must be a real CPE_PageImpl; the cast is not checked.
        views.push_back(std::make_unique<FakePageView>(page, this, zoom));
        dynamic_cast<CPE_PageImpl*>(page)->AddPageView(views.back().get(), this, nullptr);
        return views.back().get();
    }

    IPDE_PEDocument* doc;
    std::vector<std::unique_ptr<FakePageView>> views;
    int repaints = 0;  // whole-window repaints asked
};

// Defined here because turning the pointer into its base type needs the complete FakeDocView.
inline IPDE_DocView* FakePageView::GetDocView()
{
    return docView;
}

// A markup handler whose objects read their relations and pop-ups when loaded.
class LoadingMarkupHandler : public MarkupHandler {
public:
    using MarkupHandler::MarkupHandler;
    void OnAnnotLoaded(CPDE_Annot* annot) override
    {
        // Annotations that are not markup comments fail the cast and are left alone.
        if (auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(annot))
            markup->OnLoaded();
    }
    void ReleaseAnnotObject(CPDE_Annot* annot) override
    {
        // Logged before the base class releases the object. With the same vector given to the
        // window manager, a test can compare this moment with "destroy note".
        if (events)
            events->push_back("release annot");
        MarkupHandler::ReleaseAnnotObject(annot);
    }
    std::vector<std::string>* events = nullptr;
};

// The handlers are members and are registered by address, so the host must be gone before they
// are. TearDown sees to that by resetting the host while the members still exist.
class NoteTestBase : public AnnotTestBase {
protected:
    void SetUp() override
    {
        // The factory has to be in place before the modules load, because the window manager is
        // created from it and is expected to exist a few lines below.
        SetPopupMgrFactory(&makeFakePopupMgr);
        app = std::make_unique<CPE_AppImpl>();
        app->SetModuleFactory(qx::host::kRowUndo, &CreateUndoModule);
        app->SetModuleFactory(qx::host::kRowBaseAnnot, &CreateBaseAnnotModule);
        app->SetModuleFactory(qx::host::kRowMarkupAnnot, &CreateMarkupAnnotModule);
        ASSERT_TRUE(app->LoadModules());
        module = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(app.get()));
        ASSERT_NE(module, nullptr);
        mgr = module->GetHandlerMgr();
        markup = GetMarkupModule(app.get());
        ASSERT_NE(markup, nullptr);
        // Not owned. The pointer is stale once the host that made the manager is torn down, so a
        // test that replaces the host must fetch it again.
        notes = g_popupMgr;
        ASSERT_NE(notes, nullptr);
        for (MarkupHandler* h :
            {&square, &text, &ink, &stamp, &popupHandler, &strikeOut, &caret, &family})
            module->RegisterAnnotHandler(h);
    }

    void TearDown() override
    {
        // The document closes first because its pages and facade hold plain pointers to the views
        // freed on the next line. The host goes last, since closing still needs its modules.
        closeDocument();
        docViews.clear();
        app->Teardown();
        app.reset();
        SetPopupMgrFactory(nullptr);
    }

    // Opens the pages and tells the host the document is open and active.
    void openActive(const std::vector<qx::viewer::test::PageSpec>& pages)
    {
        // The document has to exist before it can be made active, and it is already the active one
        // when the opened event is fired.
        open(pages);
        app->SetActiveDocumentQuietly(doc());
        app->FireDocumentOpened(doc());
    }

    // Needs an open document. Pass false for a second split view, which leaves the first one
    // active.
    FakeDocView* addDocView(bool current = true)
    {
        docViews.push_back(std::make_unique<FakeDocView>(doc()));
        source->GetFacade()->AddDocView(docViews.back().get());
        if (current)
            source->GetFacade()->SetActiveDocView(docViews.back().get());
        return docViews.back().get();
    }

    CPDE_MarkupAnnot* comment(int index, int pageIndex = 0)
    {
        // Null when the annotation is missing or is not a markup comment.
        return dynamic_cast<CPDE_MarkupAnnot*>(annot(index, pageIndex));
    }

    // Writes the whole document to memory and lets qpdf judge the file structure, which catches
    // damage that looking at single entries would miss.
    void checkSaved()
    {
        const QByteArray bytes = qx::pdfcore::saveToMemory(*doc()->GetPDFDocument());
        EXPECT_TRUE(qx::pdfcore::test::qpdfCheck(bytes).ok);
    }

    CPDE_MarkupAnnotModule* markup = nullptr;
    FakePopupMgr* notes = nullptr;
    LoadingMarkupHandler square {"Square"};
    LoadingMarkupHandler text {"Text"};
    LoadingMarkupHandler ink {"Ink"};
    LoadingMarkupHandler stamp {"Stamp"};
    LoadingMarkupHandler popupHandler {"Popup"};
    LoadingMarkupHandler strikeOut {"StrikeOut"};
    LoadingMarkupHandler caret {"Caret"};
    // Comment objects answer the family name "Markup": its handler is told when they load.
    LoadingMarkupHandler family {"Markup"};
    std::vector<std::unique_ptr<FakeDocView>> docViews;
};

// A Square comment at (100, 600)-(200, 700) with `extra` entries.
inline std::string squareComment(const std::string& extra = {})
{
    // `extra` is inserted as raw PDF dictionary syntax, for example "/CA 0.4".
    return "<< /Type /Annot /Subtype /Square /Rect [100 600 200 700] " + extra + " >>";
}

}  // namespace qx::annot::test
