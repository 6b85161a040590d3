// Page operations of the document facade: each runs the page organizer engine once, between
// the page-organizer events, and keeps the page facades and the page count in step.
#include <algorithm>

#include "document/document_impl.h"
#include "document/page_impl.h"
#include "document/page_ops.h"
#include "document/page_organizer.h"
#include "host/app.h"
#include "host/host_services.h"
#include "host/reader_interform.h"
#include "host/text_select_tool.h"
#include "pdfcore/page.h"

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using POValue = IReader_POEventHandler::Value;

namespace {

// Stays null until setPageOpsUndoReset is called, and resetUndo then does nothing, so the page
// operations also run without an undo service.
qx::document::UndoResetHook g_undoReset = nullptr;

// The page-organizer events have one value type for counts and for pointers, so documents and page
// lists go out as their addresses. The address of a caller's list, as in value(&pages), is only
// good while the event call runs.
POValue value(const void* p)
{
    return reinterpret_cast<POValue>(p);
}

// The value of GetXFAType() at which both insertions count the pages as inserted without putting
// any into the page tree, and at which the widget copier and extractor are not called.
constexpr int kDynamicXFA = 1;

// The form forgets the controls of the widgets the organizer takes out.
void watchWidgets(CPE_PageOrganizerMgr& mgr, IPDE_PEDocument* doc)
{
    // The callback holds a plain pointer to the document. That works because each operation keeps
    // its organizer in a local block, so the callback never outlives the call. The form is asked
    // for anew with each widget, and without a form the widget is only taken out by the organizer.
    mgr.SetWidgetRemoved([doc](const qx::pdfcore::Object& widget) {
        if (CReader_InterForm* form = doc ? doc->GetReaderInterForm() : nullptr)
            form->RemoveWidgetControl(widget);
    });
}

}  // namespace

void qx::document::setPageOpsUndoReset(UndoResetHook hook)
{
    g_undoReset = hook;
}

namespace {
qx::document::PageWidgetCopier& pageWidgetCopier()
{
    // Built on first use, so the setter may run at any time during start-up, whatever the order in
    // which static objects are constructed. Until a copier is installed the function object is
    // empty and tests false, and the callers skip their widget step.
    static qx::document::PageWidgetCopier copier;
    return copier;
}
}  // namespace

void qx::document::setPageWidgetCopier(PageWidgetCopier copier)
{
    pageWidgetCopier() = std::move(copier);
}

namespace {
qx::document::PageWidgetExtractor& pageWidgetExtractor()
{
    static qx::document::PageWidgetExtractor extractor;
    return extractor;
}
}  // namespace

void qx::document::setPageWidgetExtractor(PageWidgetExtractor extractor)
{
    pageWidgetExtractor() = std::move(extractor);
}

namespace {

// Shared steps of the operations.
struct PageOps {
    CPE_DocumentImpl* doc;

    // Runs before the organizer touches the page tree, so that neither the document's selection
    // nor the text tool's still refers to pages that are about to move, change or go.
    void prepare(IReader_TextSelectTool* tool)
    {
        doc->ClearSelection(1);
        if (tool)
            tool->ClearSelection();
    }
    // Called only after the engine has changed something, so a refused or failed operation leaves
    // the undo history as it was.
    void resetUndo()
    {
        if (g_undoReset)
            g_undoReset(doc);
    }
};

}  // namespace

BOOL CPE_DocumentImpl::DeletePages(int first, int count)
{
    // The announcement goes out before the range is checked. A refused call therefore announces
    // itself too, but is not followed by FirePagesDeleted.
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FireWillDeletePages(this, first, count);
    PageOps ops {this};
    ops.prepare(m_textSelectTool);
    if (!m_pdfDoc || first < 0 || count <= 0 || first + count > CountCorePages())
        return 0;
    int done = 0;
    {
        CPE_PageOrganizerMgr mgr(*m_pdfDoc);
        watchWidgets(mgr, this);
        // Init turns down a null document at once and returns 0, which is ignored here: deleting
        // works on the organizer's target alone and needs no second document.
        mgr.Init(Document(), 0);
        done = mgr.DeletePages(first, count) ? count : 0;
        mgr.ReleaseMap();
    }
    if (done == 0)
        return 0;
    const int removedFirst = first;
    SetModified();
    ops.resetUndo();
    if (m_textSelectTool)
        m_textSelectTool->OnPagesChanged();
    RefreshPageCount();
    // The facade list may be shorter than the page count, since slots exist only as far as it has
    // grown. When the first deleted page lies beyond its end there is no facade to renumber or
    // delete.
    if (size_t(removedFirst) < m_pages.size()) {
        // Later facades get their new index while they still sit in their old slots. With pages 3
        // and 4 deleted out of ten, the facade in slot 5 is told 3 and the one in slot 9 is told
        // 7; the erasing below then moves them there.
        for (size_t i = size_t(removedFirst + done); i < m_pages.size(); ++i)
            if (m_pages[i])
                m_pages[i]->SetPageIndex(int(i) - done);
        const size_t end = std::min(m_pages.size(), size_t(removedFirst + done));
        // Goes from the back so that erasing a slot does not shift the ones still to be deleted.
        // The end is capped at the list's size, because the deleted range may reach past the slots
        // that exist.
        for (size_t i = end; i-- > size_t(removedFirst);) {
            delete m_pages[i];
            m_pages.erase(m_pages.begin() + std::ptrdiff_t(i));
        }
    }
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FirePagesDeleted(this, removedFirst, done);
    return 1;
}

namespace {

// The tail of both insertions: page count, page facades, events.
BOOL insertionTail(CPE_DocumentImpl* doc, std::vector<CPE_PageImpl*>& pages,
    IReader_TextSelectTool* tool, int position, int inserted)
{
    // Nothing inserted means no event, no modified mark and a result of 0. A partial insertion
    // counts as success and is reported with the number of pages that really went in.
    if (inserted <= 0)
        return 0;
    doc->RefreshPageCount();
    // Empty slots are opened for the new pages, and the facades behind them learn their new place.
    // With three pages inserted at 2, the facade from slot 2 ends up in slot 5 with index 5. If
    // the list ends before the position, no facade has to move.
    if (size_t(position) <= pages.size()) {
        pages.insert(pages.begin() + position, size_t(inserted), nullptr);
        for (size_t i = size_t(position + inserted); i < pages.size(); ++i)
            if (pages[i])
                pages[i]->SetPageIndex(int(i));
    }
    if (tool)
        tool->OnPagesChanged();
    if (IPE_HostEvents* a = qx::host::HostEvents(doc->GetApp()))
        a->FirePagesInserted(doc, position, inserted);
    doc->SetModified();
    return 1;
}

}  // namespace

BOOL CPE_DocumentImpl::InsertPagesFromDocument(int position, qx::pdfcore::Document* source,
    const PDE_PageList& pages, BOOL ask, BOOL addOutline, const QString& title)
{
    (void)ask;  // copying fields is decided by a signature service, which nothing installs
    if (!m_pdfDoc || !source || source->isNull() || position < 0 || position > CountCorePages())
        return 0;
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FireWillInsertPages(this, position, POValue(pages.size()));
    PageOps ops {this};
    ops.prepare(m_textSelectTool);
    int inserted = 0;
    {
        CPE_PageOrganizerMgr mgr(*m_pdfDoc);
        watchWidgets(mgr, this);
        // The outline has to be added before ReleaseMap. It uses the organizer's map from source
        // pages to their copies to aim the bookmarks, and ReleaseMap drops that map.
        if (mgr.Init(*source, 0)) {
            inserted =
                GetXFAType() == kDynamicXFA ? int(pages.size()) : mgr.InsertPages(position, pages);
            if (addOutline && inserted > 0) {
                // InsertPages stops at the first page it cannot copy, so the inserted pages are
                // the first ones of the list. Of {4, 7, 9} with 2 inserted, the outline and the
                // widget copier below get {4, 7}.
                const PDE_PageList done(pages.begin(), pages.begin() + inserted);
                mgr.AddSourceOutline(*m_pdfDoc, position, *source, done,
                    title.isEmpty() ? QStringLiteral("Untitled.pdf") : title);
            }
        }
        mgr.ReleaseMap();
    }
    if (inserted > 0 && !(*source == *m_pdfDoc) && pageWidgetCopier() &&
        GetXFAType() != kDynamicXFA)
        pageWidgetCopier()(
            this, position, source, PDE_PageList(pages.begin(), pages.begin() + inserted));
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FirePagesCopied(value(m_pdfDoc), position, value(source), value(&pages), addOutline);
    if (inserted > 0)
        ops.resetUndo();
    return insertionTail(this, m_pages, m_textSelectTool, position, inserted);
}

BOOL CPE_DocumentImpl::InsertPageDicts(
    int position, int count, const std::vector<qx::pdfcore::Object>& pageDicts)
{
    if (!m_pdfDoc || position < 0 || position > CountCorePages())
        return 0;
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FireWillInsertPages(this, position, count);
    PageOps ops {this};
    ops.prepare(m_textSelectTool);
    int inserted = 0;
    {
        CPE_PageOrganizerMgr mgr(*m_pdfDoc);
        watchWidgets(mgr, this);
        mgr.Init(*m_pdfDoc, 0);
        // The shorter of count and the list wins. A negative count runs no round at all, so
        // inserted stays 0 and the call returns 0.
        const int n = std::min(count, int(pageDicts.size()));
        for (int i = 0; i < n; ++i) {
            if (GetXFAType() == kDynamicXFA) {
                ++inserted;
                continue;
            }
            // Page i goes to position + i, which keeps the order of the list. Stopping at the
            // first failure keeps the inserted pages one unbroken run from position on, as
            // insertionTail expects.
            if (mgr.InsertNewPage(position + i, pageDicts[size_t(i)]).isNull())
                break;
            ++inserted;
        }
        mgr.ReleaseMap();
    }
    if (inserted > 0)
        ops.resetUndo();
    return insertionTail(this, m_pages, m_textSelectTool, position, inserted);
}

BOOL CPE_DocumentImpl::ExtractPages(const PDE_PageList& pages, qx::pdfcore::Document* target)
{
    if (!target || target->isNull() || !m_pdfDoc)
        return 0;
    PageOps ops {this};
    ops.prepare(m_textSelectTool);
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FireWillExtractPages(this, value(&pages), value(target));
    int extracted = 0;
    const int first = target->pageCount();
    {
        CPE_PageOrganizerMgr mgr(*m_pdfDoc);
        watchWidgets(mgr, this);
        // Here the open document is the organizer's target and yet the source of the pages; they
        // go into the document given to Init. The 1 makes Init prepare that document as a new one
        // first. The open document's pages do not change, so no facade or page count is touched.
        if (mgr.Init(*target, 1))
            extracted = mgr.ExtractPages(pages);
        mgr.ReleaseMap();
    }
    // The page copier leaves widgets out; the form's copier gives the copies their fields.
    if (extracted == int(pages.size()) && extracted > 0 && !(*target == *m_pdfDoc) &&
        pageWidgetExtractor() && GetXFAType() != kDynamicXFA)
        pageWidgetExtractor()(*target, first, *m_pdfDoc, pages);
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FirePagesExtracted(this, value(&pages), value(target));
    // Every listed page must have made it into the target.
    return !pages.empty() && extracted == int(pages.size());
}

BOOL CPE_DocumentImpl::ReplacePages(
    int first, qx::pdfcore::Document* source, const PDE_PageList& pages)
{
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FireWillReplacePages(this, first, value(source), value(&pages));
    if (!source || source->isNull() || !m_pdfDoc)
        return 0;
    PageOps ops {this};
    ops.prepare(m_textSelectTool);
    int changed = 0;
    // Marks which pages were replaced, since a page that fails does not stop the ones after it and
    // the successes may have gaps.
    std::vector<char> replaced(pages.size(), 0);
    {
        CPE_PageOrganizerMgr mgr(*m_pdfDoc);
        watchWidgets(mgr, this);
        if (mgr.Init(*source, 0))
            for (size_t i = 0; i < pages.size(); ++i)
                if (!mgr.ReplacePage(first + int(i), pages[i]).isNull()) {
                    replaced[i] = 1;
                    ++changed;
                }
        mgr.ReleaseMap();
    }
    // The replacing pages bring their fields as inserted ones do, through the form's copier.
    if (changed && !(*source == *m_pdfDoc) && pageWidgetCopier() && GetXFAType() != kDynamicXFA) {
        // The copier takes a run of neighbouring pages, so one call is enough only if every page
        // was replaced. Otherwise each success gets its own call: with first = 2, pages {4, 7, 9}
        // and the second failing, it runs for page 2 from source page 4 and for page 4 from source
        // page 9.
        if (changed == int(pages.size())) {
            pageWidgetCopier()(this, first, source, pages);
        } else {
            for (size_t i = 0; i < pages.size(); ++i)
                if (replaced[i])
                    pageWidgetCopier()(this, first + int(i), source, PDE_PageList {pages[i]});
        }
    }
    if (changed) {
        SetModified();
        ops.resetUndo();
    }
    // The organizer rewrites a replaced page inside its own dictionary, so a facade made earlier
    // would still hold the old contents. Dropping it leaves an empty slot; the page count does not
    // change and no other slot moves.
    for (size_t i = 0; i < pages.size(); ++i) {
        const size_t slot = size_t(first) + i;
        if (first >= 0 && slot < m_pages.size()) {
            delete m_pages[slot];
            m_pages[slot] = nullptr;
        }
    }
    if (m_textSelectTool)
        m_textSelectTool->OnPagesChanged();
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FirePagesReplaced(this, first, value(source), value(&pages));
    return 1;
}

BOOL CPE_DocumentImpl::ExchangePages(int a, int b)
{
    if (IPE_HostEvents* host = qx::host::HostEvents(GetApp()))
        host->FireWillSwapPages(this, a, b);
    const int n = CountCorePages();
    if (!m_pdfDoc || a < 0 || a >= n || b < 0 || b >= n)
        return 0;
    PageOps ops {this};
    ops.prepare(m_textSelectTool);
    int ok = 0;
    {
        CPE_PageOrganizerMgr mgr(*m_pdfDoc);
        watchWidgets(mgr, this);
        mgr.Init(Document(), 0);
        ok = mgr.ExchangePages(a, b);
        mgr.ReleaseMap();
    }
    if (!ok)
        return 0;
    SetModified();
    ops.resetUndo();
    // Grown to the full page count so that both slots exist before the swap. A page without a
    // facade simply swaps its null.
    if (m_pages.size() < size_t(n))
        m_pages.resize(size_t(n), nullptr);
    std::swap(m_pages[size_t(a)], m_pages[size_t(b)]);
    for (int i : {a, b})
        if (m_pages[size_t(i)])
            m_pages[size_t(i)]->SetPageIndex(i);
    ops.prepare(m_textSelectTool);
    if (m_textSelectTool)
        m_textSelectTool->OnPagesChanged();
    if (IPE_HostEvents* host = qx::host::HostEvents(GetApp()))
        host->FirePagesSwapped(this, a, b);
    return 1;
}

namespace {

// Rebuilds the facade of a page whose geometry changed.
BOOL rebuildPage(CPE_DocumentImpl* doc, std::vector<CPE_PageImpl*>& pages, BOOL& flagA, BOOL& flagB,
    IReader_TextSelectTool* tool, int index)
{
    // Both flags are references to members of the document. They are up while SetModified, the
    // facade's destructor and OnPagesChanged run, so code reached from there can see that a page
    // is being reloaded, and they are down again on return. No new facade is made here; the slot
    // just becomes empty.
    flagA = 1;
    if (index < 0 || index >= doc->CountCorePages()) {
        flagA = 0;
        return 0;
    }
    flagB = 1;
    doc->SetModified();
    if (size_t(index) < pages.size()) {
        delete pages[size_t(index)];
        pages[size_t(index)] = nullptr;
    }
    if (tool)
        tool->OnPagesChanged();
    flagA = 0;
    flagB = 0;
    return 1;
}

}  // namespace

BOOL CPE_DocumentImpl::RotatePage(int index, int quarterTurns)
{
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FireWillRotatePage(this, index, quarterTurns);
    PageOps ops {this};
    ops.prepare(m_textSelectTool);
    BOOL result = 0;
    if (m_pdfDoc && index >= 0 && index < CountCorePages()) {
        ops.prepare(m_textSelectTool);
        if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
            a->FirePageGeometryChanged(this, index, 1);
        Object page;
        // A negative count never reaches the engine: page stays null, nothing changes and the
        // result is 0. FirePageRotated below is still sent, as it is for an index out of range.
        if (quarterTurns >= 0) {
            CPE_PageOrganizerMgr mgr(*m_pdfDoc);
            watchWidgets(mgr, this);
            mgr.Init(Document(), 0);
            page = mgr.SetRotate(index, quarterTurns);
            mgr.ReleaseMap();
        }
        if (!page.isNull()) {
            ops.resetUndo();
            result =
                rebuildPage(this, m_pages, m_pageReloadA, m_pageReloadB, m_textSelectTool, index);
        }
    }
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FirePageRotated(this, index, quarterTurns);
    return result;
}

BOOL CPE_DocumentImpl::SetPageBoxes(
    int index, const qx::pdfcore::Rect* mediaBox, const qx::pdfcore::Rect* cropBox)
{
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FireWillChangePage(this, index, mediaBox, cropBox);
    PageOps ops {this};
    BOOL result = 0;
    if (m_pdfDoc && index >= 0 && index < CountCorePages()) {
        ops.prepare(m_textSelectTool);
        if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
            a->FirePageGeometryChanged(this, index, 1);
        bool ran = false, same = true;
        Object page;
        {
            CPE_PageOrganizerMgr mgr(*m_pdfDoc);
            watchWidgets(mgr, this);
            mgr.Init(Document(), 0);
            // Each box call returns the dictionary of the page it changed, or null on failure. The
            // facade is dropped only if at least one box was given, none failed and both calls
            // named the same page. With neither box given, ran stays false and the result is 0.
            auto step = [&](const Object& result) {
                if (result.isNull() || (ran && result != page))
                    same = false;
                page = result;
                ran = true;
            };
            if (mediaBox)
                step(
                    mgr.SetMediaBox(index, mediaBox->x0, mediaBox->y0, mediaBox->x1, mediaBox->y1));
            if (cropBox)
                step(mgr.SetCropBox(index, cropBox->x0, cropBox->y0, cropBox->x1, cropBox->y1));
            mgr.ReleaseMap();
        }
        if (ran && same) {
            ops.resetUndo();
            result =
                rebuildPage(this, m_pages, m_pageReloadA, m_pageReloadB, m_textSelectTool, index);
        }
    }
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FirePageChanged(this, index, mediaBox, cropBox);
    return result;
}

BOOL CPE_DocumentImpl::ReloadPage(int index, BOOL stayInPlace)
{
    (void)stayInPlace;  // positions are kept by the views
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FireWillChangePage(this, index, nullptr, nullptr);
    if (index < 0 || index >= CountCorePages())
        return 0;
    PageOps ops {this};
    ops.prepare(m_textSelectTool);
    // Without a current document view the call ends here. The selections have been cleared by
    // then, but the facade and the modified state stay as they are.
    if (!m_currentDocView)
        return 0;
    if (m_textSelectTool)
        m_textSelectTool->OnPagesChanged();
    if (size_t(index) < m_pages.size()) {
        delete m_pages[size_t(index)];
        m_pages[size_t(index)] = nullptr;
    }
    SetModified();
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FirePageChanged(this, index, nullptr, nullptr);
    return 1;
}

BOOL CPE_DocumentImpl::MovePages(int destination, const PDE_PageList& pages)
{
    if (pages.empty() || !m_pdfDoc)
        return 0;
    ClearSelectedAnnots();
    if (m_textSelectTool)
        m_textSelectTool->ClearSelection();
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FireWillMovePages(this, destination, value(&pages));
    int ok = 0;
    {
        CPE_PageOrganizerMgr mgr(*m_pdfDoc);
        watchWidgets(mgr, this);
        mgr.Init(Document(), 0);
        ok = mgr.MovePages(destination, pages);
        mgr.ReleaseMap();
    }
    if (!ok)
        return 0;
    SetModified();
    PageOps {this}.resetUndo();
    // Grown first, so that every listed page has its slot and cached facades move with them.
    if (m_pages.size() < size_t(CountCorePages()))
        m_pages.resize(size_t(CountCorePages()), nullptr);
    if (destination >= 0 && size_t(destination) <= m_pages.size()) {
        std::vector<CPE_PageImpl*> taken;
        int dest = destination;
        // Goes from the last listed page to the first, so erasing one slot does not shift those
        // still to be taken; putting each in front of taken restores the order. The destination
        // counts slots before the move and drops by one for each page taken from ahead of it. With
        // six pages, destination 4 and pages {1, 2, 5}, dest becomes 2 and the slots end as 0 3 1
        // 2 5 4, the order the organizer gives the pages.
        for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
            if (*it >= m_pages.size())
                continue;
            taken.insert(taken.begin(), m_pages[*it]);
            m_pages.erase(m_pages.begin() + *it);
            if (*it < destination)
                --dest;
        }
        m_pages.insert(m_pages.begin() + dest, taken.begin(), taken.end());
        for (size_t i = 0; i < m_pages.size(); ++i)
            if (m_pages[i])
                m_pages[i]->SetPageIndex(int(i));
    }
    if (m_textSelectTool)
        m_textSelectTool->OnPagesChanged();
    if (IPE_HostEvents* a = qx::host::HostEvents(GetApp()))
        a->FirePagesMoved(this, destination, value(&pages));
    return 1;
}
