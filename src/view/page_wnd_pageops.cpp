// CPE_Preview after page operations: before the document changes its pages the window closes
// its page records (their page facades are about to go) and remembers where it was; afterwards
// it builds the records for the new pages, has the viewer re-read pages, count and layout, and
// shows the remembered place again (the page clamped to the last one).
#include "view/page_wnd.h"

#include "host/app.h"
#include "view/page_record.h"
#include "view/page_wnd_pageops.h"

#include <QTimer>

#include <algorithm>

void CPE_Preview::listenToPageOperations(bool listen)
{
    IPDE_App* app = GetApp();
    if (listen && !m_pageOpsListener) {
        m_pageOpsListener = std::make_unique<CPE_PageOpsListener>(this);
        if (app)
            app->RegisterPOEventHandler(m_pageOpsListener.get());
    } else if (!listen && m_pageOpsListener) {
        if (app)
            app->UnregisterPOEventHandler(m_pageOpsListener.get());
        m_pageOpsListener.reset();
    }
}

void CPE_Preview::BeginPageChange()
{
    // An operation that failed after its first event leaves the flag set: the place
    // remembered then still holds.
    if (!m_pageOpsPending) {
        m_pageOpsPending = true;
        m_pageOpsState = GetViewState();
    }
    if (m_input)
        m_input->ResetHoverState();
    if (PageRecord* open = m_openPage >= 0 && m_openPage < int(m_pageRecords.size())
            ? m_pageRecords[size_t(m_openPage)]
            : nullptr)
        open->Close();
    m_openPage = -1;
    // The slots stay: a record is made again on demand while the operation runs.
    closeRecords();
}

void CPE_Preview::EndPageChangeSoon()
{
    BeginPageChange();
    if (m_pageOpsEndQueued)
        return;
    m_pageOpsEndQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_pageOpsEndQueued)
            EndPageChange();
    });
}

void CPE_Preview::EndPageChange()
{
    m_pageOpsEndQueued = false;
    BeginPageChange();  // records made on demand meanwhile belong to the old pages
    m_pageOpsPending = false;
    const int count = GetPageCount();
    m_pageRecordCount = count;
    // Records are made again on demand, as at the start.
    m_pageRecords.assign(size_t(count), nullptr);
    ResetPages();
    if (count > 0) {
        const int page = std::clamp(m_pageOpsState.page, 0, count - 1);
        m_currentPage = page;
        GoToPage(page, m_pageOpsState.x, m_pageOpsState.y);
        SetCurrentPage(page);
    }
    UpdatePageIndicator();
    update();
}
