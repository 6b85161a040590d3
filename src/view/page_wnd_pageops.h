// The page window's listener to the document's page operations (see page_wnd_pageops.cpp).
#pragma once

#include "host/handlers.h"
#include "view/page_window.h"

// Brackets each page operation on the window's document: the event before it makes the window
// close its page records, the event after it makes the window build new ones. Insert, delete,
// replace, swap and move finish at once through end(), while rotation and page changes finish
// through a queued call. The application reports events of other documents here too, so each path
// first compares the document with the window's own.
class CPE_PageOpsListener : public IReader_POEventHandler {
public:
    explicit CPE_PageOpsListener(CPE_PageWindow* window)
        : m_window(window)
    {}

    void OnWillInsertPages(IPDE_PEDocument* doc, int, Value) override { begin(doc); }
    void OnPagesInserted(IPDE_PEDocument* doc, Value, int) override { end(doc); }
    void OnWillDeletePages(IPDE_PEDocument* doc, int, int) override { begin(doc); }
    void OnPagesDeleted(IPDE_PEDocument* doc, int, int) override { end(doc); }
    void OnWillReplacePages(IPDE_PEDocument* doc, Value, Value, Value) override { begin(doc); }
    void OnPagesReplaced(IPDE_PEDocument* doc, Value, Value, Value) override { end(doc); }
    void OnWillSwapPages(IPDE_PEDocument* doc, int, int) override { begin(doc); }
    void OnPagesSwapped(IPDE_PEDocument* doc, int, int) override { end(doc); }
    void OnWillRotatePage(IPDE_PEDocument* doc, int, int) override { begin(doc); }
    void OnPageRotated(IPDE_PEDocument* doc, int, int) override
    {
        // EndPageChangeSoon queues one rebuild for the next turn of the event loop, so rotating 50
        // pages in one run rebuilds the records once, not 50 times.
        if (doc && doc == m_window->GetDocument())
            m_window->EndPageChangeSoon();
    }
    void OnWillChangePage(
        IPDE_PEDocument* doc, int, const qx::pdfcore::Rect*, const qx::pdfcore::Rect*) override
    {
        begin(doc);
    }
    void OnPageChanged(
        IPDE_PEDocument* doc, int, const qx::pdfcore::Rect*, const qx::pdfcore::Rect*) override
    {
        if (doc && doc == m_window->GetDocument())
            m_window->EndPageChangeSoon();
    }
    void OnWillMovePages(IPDE_PEDocument* doc, int, Value) override { begin(doc); }
    void OnPagesMoved(IPDE_PEDocument* doc, int, Value) override { end(doc); }

private:
    void begin(IPDE_PEDocument* doc)
    {
        if (doc && doc == m_window->GetDocument())
            m_window->BeginPageChange();
    }
    void end(IPDE_PEDocument* doc)
    {
        if (doc && doc == m_window->GetDocument())
            m_window->EndPageChange();
    }
    // Not owned: the window holds this listener in a unique_ptr and unregisters it before
    // destroying it.
    CPE_PageWindow* m_window;
};
