/*
 * Runs one record's search through bookmark titles, page text, form fields and comments. Start
 * reads the find box, decides whether to go on from the last match or begin anew, and starts a
 * worker thread that only keeps the pace. The worker sends messages to a hidden window, so the
 * finders and the view are used on that window's thread, in OnStep and OnReport. The two threads
 * share m_result, m_pace, m_cancelled and m_hasProgress. StopWorker has to run before the finders
 * or the document pointers go.
 */
#include "navigation/search/find_tool_state.h"

#include "document/annot.h"
#include "document/core_annot.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "navigation/search/find_adv_page.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"
#include "ui/progress.h"
#include "ui/ui_manager.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_view_facade.h"
#include "viewer/finder.h"
#include "viewer/text_page.h"
#include "viewer/text_select.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>
#include <mutex>

using namespace qx::navigation;
using qx::platform::LParam;
using qx::platform::LResult;
using qx::platform::WParam;

namespace {

const QString kSection = QStringLiteral("Find");
const QByteArray kStringSection = QByteArrayLiteral("QelPDF");

// The worker and the window's thread both read the clock, so a change of it needs the lock.
std::mutex g_clockMutex;
SearchClock g_clock;

std::int64_t steadyMs()
{
    // A steady clock never goes back, which the elapsed times in run and OnStep rely on.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t nowMs()
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    // The clock runs under the lock, so it must not call SetSearchClock itself: the mutex cannot
    // be taken twice by one thread.
    return g_clock ? g_clock() : steadyMs();
}

// Centres the view on the rectangles of a match on `page` unless they are all in sight.
void showWholly(IPDE_DocView* view, int page, const CFX_RectArray& rects)
{
    IPDE_PageView* pv = view ? view->GetPageView(page) : nullptr;
    if (!pv || rects.empty())
        return;
    // A match can have several rectangles, so their union is tested. With 0 to 600 by 200 to 600
    // in sight, a match at 50 to 90 by 590 to 610 sticks out at the top, and the view is centred
    // on (70, 600).
    qx::pdfcore::Rect all = rects.front();
    for (const auto& r : rects)
        all = all.united(r);
    qx::pdfcore::Rect visible;
    pv->GetVisiblePageRect(visible);
    if (all.x0 >= visible.x0 && all.x1 <= visible.x1 && all.y0 >= visible.y0 &&
        all.y1 <= visible.y1)
        return;
    view->CenterOnPagePoint(page, (all.x0 + all.x1) / 2, (all.y0 + all.y1) / 2);
}

// A PDF rectangle array, its corners in order.
qx::pdfcore::Rect rectOf(const qx::pdfcore::Object& array)
{
    if (array.size() < 4)
        return {};
    // The corners may come in any order: [300 700 100 650] becomes x 100 to 300, y 650 to 700.
    const float a = float(array.at(0).toReal()), b = float(array.at(1).toReal());
    const float c = float(array.at(2).toReal()), d = float(array.at(3).toReal());
    return {std::min(a, c), std::min(b, d), std::max(a, c), std::max(b, d)};
}

// The pair that marks a genuine report; OnReport ignores other values.
constexpr WParam kAll = static_cast<WParam>(-1);
constexpr LParam kAllL = -1;

}  // namespace

namespace qx::navigation {

// Returns the former clock so that the caller can put it back. An empty one brings back the steady
// clock.
SearchClock SetSearchClock(SearchClock clock)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    SearchClock previous = std::move(g_clock);
    g_clock = std::move(clock);
    return previous;
}

QString TrimSearchText(const QString& text)
{
    auto blank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
    };
    // Only the ends are cut: two blanks, "a b" and a line feed make six characters, first stops at
    // 2, last at 5, and "a b" is left. For text of blanks alone both meet and the result is empty.
    qsizetype first = 0, last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

}  // namespace qx::navigation

// ---------------------------------------------------------------------------------------------

CMessageWnd::CMessageWnd(CFindToolState* state, QWidget* parent)
    : m_state(state)
{
    // The window is never shown; it exists to receive the worker's messages on its own thread.
    setParent(parent);
    setGeometry(0, 0, 0, 0);
    hide();
    qx::host::SetDlgCtrlID(this, kCtrlId);
}

LResult CMessageWnd::onMessage(qx::platform::MessageId msg, WParam w, LParam l)
{
    switch (msg) {
    case kMsgReport:
        return m_state->OnReport(w, l);
    case kMsgRemoveProgress:
        return m_state->OnRemoveProgress();
    case kMsgCreateProgress:
        return m_state->OnCreateProgress();
    case kMsgStep:
        return m_state->OnStep(w);
    default:
        return MessageTarget::onMessage(msg, w, l);
    }
}

// ---------------------------------------------------------------------------------------------

void CFindWorker::run()
{
    CFindToolState* s = m_state;
    CMessageWnd* wnd = s->m_msgWnd.data();
    const bool backward = s->m_direction == kBackward;
    const std::int64_t t0 = nowMs();
    // A stop set before the thread got going ends a forward search here; a backward one leaves
    // through the check in the loop.
    if (!backward && s->m_result.load() == kResultStop) {
        s->m_result.store(kResultIdle);
        return;
    }
    do {
        // Only the progress can ask for a cancel, so the flag is read just while there is one.
        if (s->m_hasProgress.load()) {
            if (s->m_cancelled.load()) {
                s->m_result.store(kResultCancelled);
                break;
            }
        } else if (nowMs() - t0 > 1000) {
            // A search of up to a second shows no progress. The call waits for the window's
            // thread, so m_hasProgress is up to date afterwards; if no progress could be made, the
            // next turn asks again.
            wnd->sendMessage(kMsgCreateProgress, 0, 0);
        }
        if (s->m_result.load() == kResultStop)
            break;
        const int pace = s->m_pace.load();
        // A pace of 1 asks for a step, 0 means one is under way and 2 ends the search. It goes to
        // 0 before the message is posted; the other way round, a quick step's new value could be
        // overwritten and the loop would wait for ever.
        if (pace == 1) {
            s->m_pace.store(0);
            wnd->postMessage(kMsgStep, backward ? 1 : 0, 0);
        } else if (pace == 2) {
            break;
        }
        QThread::msleep(1);
    } while (s->m_result.load() != kResultStop);
    // After a stop nothing is sent, since StopWorker removes the progress itself. Otherwise the
    // progress goes first, because the report may open a message box.
    if (s->m_result.load() != kResultStop) {
        wnd->sendMessage(kMsgRemoveProgress, 0, 0);
        wnd->sendMessage(kMsgReport, kAll, kAllL);
    }
    // Found, nothing and no further stay readable after the thread ends; cancelled and stop fall
    // back to idle.
    const int result = s->m_result.load();
    if (result == kResultCancelled || result == kResultStop)
        s->m_result.store(kResultIdle);
}

// ---------------------------------------------------------------------------------------------

CFindToolState::CFindToolState(IPDE_App* app, CFindToolModule* module, PDE_HWND key)
    : m_key(key)
    , m_module(module)
    , m_app(app)
{}

CFindToolState::~CFindToolState()
{
    // The worker uses this record and its message window, so it has to end before either is taken
    // apart.
    StopWorker();
    m_advPage.reset();
    // StopWorker returns early when no thread runs, so a progress can still be here.
    if (m_progress) {
        m_progress->Finish(0);
        if (IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr)
            ui->DestroyProgress(m_progress);
        m_progress = nullptr;
    }
    ReleasePage();
    delete m_bookmarkFinder;
    m_bookmarkFinder = nullptr;
    WriteOptions();
    delete m_msgWnd;
}

void CFindToolState::CreateMessageWnd()
{
    if (m_msgWnd)
        return;
    PDE_HWND parent = m_app ? m_app->GetMainWindowHandle() : nullptr;
    IPDE_PEDocument* active = m_app ? m_app->GetActiveDocument() : nullptr;
    // For an embedded document the frame window, when there is one, takes the place of the main
    // window as parent.
    if (active && active->IsEmbedded() && m_app->GetFrameWindowHandle())
        parent = m_app->GetFrameWindowHandle();
    m_msgWnd = new CMessageWnd(this, parent);
    // The stored options are read once, together with the window, and written back by the
    // destructor.
    ReadOptions();
}

void CFindToolState::ReadOptions()
{
    IReader_RegistryManager* reg = m_app ? m_app->GetRegistryManager() : nullptr;
    if (!reg)
        return;
    // These values are apart from the advanced page's, which have names of their own in the same
    // section.
    matchCase = reg->GetProfileInt(kSection, QStringLiteral("Option_Case"), 0);
    wholeWords = reg->GetProfileInt(kSection, QStringLiteral("Option_WholeWord"), 0);
    includeBookmarks = reg->GetProfileInt(kSection, QStringLiteral("Option_IncBmark"), 0);
    includeComments = reg->GetProfileInt(kSection, QStringLiteral("Option_IncCom"), 0);
    includeFormFields = reg->GetProfileInt(kSection, QStringLiteral("Option_IncForm"), 0);
}

void CFindToolState::WriteOptions()
{
    IReader_RegistryManager* reg = m_app ? m_app->GetRegistryManager() : nullptr;
    if (!reg)
        return;
    reg->WriteProfileInt(kSection, QStringLiteral("Option_Case"), matchCase);
    reg->WriteProfileInt(kSection, QStringLiteral("Option_WholeWord"), wholeWords);
    reg->WriteProfileInt(kSection, QStringLiteral("Option_IncBmark"), includeBookmarks);
    reg->WriteProfileInt(kSection, QStringLiteral("Option_IncCom"), includeComments);
    reg->WriteProfileInt(kSection, QStringLiteral("Option_IncForm"), includeFormFields);
}

void CFindToolState::CreateAdvPage()
{
    if (!m_advPage)
        m_advPage = std::make_unique<CFindToolDlgAdv>(m_app, this);
}

void CFindToolState::DestroyAdvPage()
{
    // The page writes its options as it goes.
    m_advPage.reset();
}

int CFindToolState::OptionFlags() const
{
    // Any nonzero option sets its bit. NeedsRestart compares the whole word, so changing one
    // option begins a new search.
    return (matchCase ? kOptMatchCase : 0) | (wholeWords ? kOptWholeWords : 0) |
        (includeBookmarks ? kOptBookmarks : 0) | (includeComments ? kOptComments : 0) |
        (includeFormFields ? kOptFormFields : 0);
}

bool CFindToolState::IsWorkerRunning() const
{
    return m_worker && m_worker->isRunning();
}

qx::pdfcore::Document* CFindToolState::CoreDocument() const
{
    return m_doc ? m_doc->GetPDFDocument() : nullptr;
}

QString CFindToolState::DocumentPath() const
{
    return m_doc ? m_doc->GetFilePath(1, 1) : QString();
}

void CFindToolState::Start(int direction)
{
    if (IsWorkerRunning()) {
        // A search that has reported only has its thread left to end; one that still runs (or
        // is reporting right now) keeps the record, and the click is ignored.
        if (m_inReport || m_result.load() == kResultRunning)
            return;
        m_worker->wait();
    }
    m_findBoxText.clear();
    if (m_app)
        m_app->GetFindBoxText(m_findBoxText);
    // Blank text is reported without a worker. The message is posted, so the report comes after
    // this call has returned, and m_doc stays as it was.
    if (TrimSearchText(m_findBoxText).isEmpty()) {
        m_result.store(kResultNothing);
        if (m_msgWnd)
            m_msgWnd->postMessage(kMsgReport, kAll, kAllL);
        return;
    }
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc || !m_msgWnd || doc->GetPageCount() <= 0)
        return;
    m_doc = doc;
    // Page 0 is the start when the document has no current view or page.
    m_startPage = 0;
    if (IPDE_DocView* view = doc->GetCurrentDocView())
        if (IPDE_PageView* pv = view->GetCurrentPageView())
            if (IPDE_PEPage* page = pv->GetPage())
                m_startPage = std::max(0, page->GetPageIndex());
    m_direction = direction == kBackward ? kBackward : kForward;

    m_searchText = TrimSearchText(m_findBoxText);
    m_flags = OptionFlags();
    // NeedsRestart uses up one-time flags and may move m_startPage, so it is called once a click.
    if (NeedsRestart())
        Restart();
    const int commentCount = int(m_commentMatches.size());
    // Turning round starts a new round of pages and bookmarks. An index of -1 stands before the
    // first match and the count stands past the last, so an index at one end moves to the other:
    // with 3 matches, the next step forward lands on 0 and the next one back on 2. An index on a
    // match stays there.
    if (m_lastDirection == kBackward && m_direction == kForward) {
        m_pagesVisited = 0;
        m_bookmarksVisited = 0;
        if (m_bookmarkIndex == m_bookmarkCount)
            m_bookmarkIndex = -1;
        if (m_commentIndex == commentCount)
            m_commentIndex = -1;
        // The bookmark match now on show counts as the first of the new round.
        if (m_stage == 1)
            m_bookmarksVisited = 1;
    } else if (m_lastDirection == kForward && m_direction == kBackward) {
        m_pagesVisited = 0;
        m_bookmarksVisited = 0;
        if (m_bookmarkIndex == -1)
            m_bookmarkIndex = m_bookmarkCount;
        if (m_commentIndex == -1)
            m_commentIndex = commentCount;
        if (m_stage == 1)
            m_bookmarksVisited = 1;
    }
    m_lastDirection = m_direction;
    // All of this is set before the thread starts, because run reads it at once. The pace of 1
    // lets the first step go out.
    m_cancelled.store(0);
    m_pace.store(1);
    m_result.store(kResultRunning);
    doc->SetSearchRunning(1);
    m_worker = std::make_unique<CFindWorker>(this);
    m_worker->start();
}

void CFindToolState::StopWorker()
{
    if (!IsWorkerRunning())
        return;
    // The worker leaves its loop on this value, and a step message still in the queue does
    // nothing.
    m_result.store(kResultStop);
    // During a report the worker waits for OnReport to return, so waiting for the worker here
    // would lock both threads.
    if (!m_inReport) {
        // The worker may be waiting for this thread to run a message it sent.
        while (!m_worker->wait(QDeadlineTimer(5)))
            QCoreApplication::sendPostedEvents(m_msgWnd.data(), QEvent::MetaCall);
    }
    if (m_doc)
        m_doc->SetSearchRunning(0);
    OnRemoveProgress();
}

void CFindToolState::OnDocumentGone(IPDE_PEDocument* doc)
{
    if (!doc || doc != m_doc)
        return;
    // The finders stay, so a later click can go on from the last match if nothing else has
    // changed.
    StopWorker();
}

void CFindToolState::OnDocumentClosing(IPDE_PEDocument* doc)
{
    // The last searched document counts too, as the finders kept between clicks were made from it.
    if (!doc || (doc != m_doc && doc != m_lastDoc))
        return;
    StopWorker();
    ReleasePage();
    delete m_bookmarkFinder;
    m_bookmarkFinder = nullptr;
    m_bookmarkMatches.clear();
    m_bookmarkCount = 0;
    m_doc = nullptr;
    m_lastDoc = nullptr;
    // Comparing pointers is not enough, because a document opened later may get the same address.
    m_restart = 1;
}

bool CFindToolState::NeedsRestart()
{
    if (m_restart) {
        m_restart = 0;
        return true;
    }
    if (m_doc != m_lastDoc || DocumentPath() != m_lastPath || m_flags != m_lastFlags ||
        m_searchText != m_lastText)
        return true;
    // Pages pair up as 0 and 1, 2 and 3, and so on: the partner of 3 is 2, that of 4 is 5. With
    // either page of the pair current, the search goes on.
    if (m_doc->IsFacingLayout()) {
        const int partner = (m_lastPage % 2) ? m_lastPage - 1 : m_lastPage + 1;
        if (m_startPage != m_lastPage && m_startPage != partner)
            return true;
        // Set back to the match's page, so that ShowMatch and OnReport see a move only when the
        // search leaves that page.
        m_startPage = m_lastPage;
    } else if (m_startPage != m_lastPage) {
        return true;
    }
    // Pages may have been removed since the last match.
    if (m_lastPage < 0 || m_lastPage >= m_doc->GetPageCount())
        return true;
    // The round ended with the last report, so this click begins another.
    if (m_wrapped) {
        m_wrapped = 0;
        return true;
    }
    return false;
}

void CFindToolState::Restart()
{
    // m_direction must be set by now: the two calls at the end place their start marks by it.
    m_currentPage = m_lastPage = m_startPage;
    m_foundKind = m_stage = m_pageSetupNeeded = m_pagesVisited = m_foundOnce = 0;
    m_lastDoc = m_doc;
    m_lastPath = DocumentPath();
    m_pageCount = m_doc->GetPageCount();
    m_lastText = m_searchText;
    m_lastFlags = m_flags;
    m_wrapped = 0;
    CollectBookmarks();
    SetUpPage();
}

void CFindToolState::CollectBookmarks()
{
    delete m_bookmarkFinder;
    m_bookmarkFinder = nullptr;
    m_bookmarkMatches.clear();
    m_currentBookmark = -1;
    m_bookmarkIndex = -1;
    m_bookmarksVisited = 0;
    m_bookmarkCount = 0;
    qx::pdfcore::Document* core = CoreDocument();
    // The finder stays null, which both step methods take as having no bookmarks to go through.
    if (!(m_flags & kOptBookmarks) || !core)
        return;
    m_bookmarkFinder = CreateBookmarkTitleFinder(*core);
    if (!m_bookmarkFinder)
        return;
    std::vector<qx::pdfcore::Object> all;
    m_bookmarkFinder->CollectBookmarks(all, qx::pdfcore::Object());
    m_bookmarkFinder->Find(m_searchText, m_flags);
    for (int i = 0; i < m_bookmarkFinder->GetCount(); ++i) {
        QString title;
        int position = 0;
        // Only results that can be read are kept, so the count may be lower than the finder's.
        if (m_bookmarkFinder->GetResult(i, title, position))
            m_bookmarkMatches.push_back(position);
    }
    m_bookmarkCount = int(m_bookmarkMatches.size());
    m_bookmarkIndex = m_direction == kForward ? -1 : m_bookmarkCount;
}

void CFindToolState::ReleasePage()
{
    // Each finder is set to null once released, so this can run again with nothing left to free.
    if (m_textPage) {
        m_textPage->EndFind();
        m_textPage->Release();
        m_textPage = nullptr;
    }
    m_textPending = 0;
    if (m_fieldFinder) {
        m_fieldFinder->Release();
        m_fieldFinder = nullptr;
    }
    m_fieldMatch = 0;
    if (m_commentFinder) {
        m_commentFinder->Release();
        m_commentFinder = nullptr;
    }
    m_commentMatches.clear();
    m_currentComment = -1;
    m_commentIndex = -1;
}

void CFindToolState::SetUpPage()
{
    ReleasePage();
    m_pageSetupNeeded = 0;
    qx::pdfcore::Document* core = CoreDocument();
    if (!core)
        return;
    const bool forward = m_direction == kForward;
    // Only these two change how text is compared; the other flags choose where to search.
    const int matchFlags = m_flags & (kOptMatchCase | kOptWholeWords);
    m_textPage = CreateTextPage(*core, m_currentPage);
    if (m_textPage) {
        // A forward session opens on its first match, which the next forward step shows; a
        // backward one opens past the last character.
        const int start = forward ? 0 : m_textPage->CountChars();
        const int found = m_textPage->FindFirst(0, m_searchText, matchFlags, start);
        m_textPending = forward && found && m_textPage->GetMatchStart() >= 0;
    }
    if (m_flags & kOptFormFields) {
        m_fieldFinder = CreateAnnotFinder(*core, m_currentPage, "Widget");
        // While this is 0 the step methods pass over the form fields; a step that runs out of them
        // also sets it to 0.
        m_fieldMatch = m_fieldFinder ? m_fieldFinder->StartFind(m_searchText, matchFlags) : 0;
    }
    if (m_flags & kOptComments) {
        m_commentFinder = CreateAnnotText();
        QStringList texts;
        std::vector<int> ids;
        // A page whose dictionary or comments cannot be read counts as one without comments, and
        // the search goes on.
        try {
            const qx::pdfcore::Object page = qx::pdfcore::pageDictionary(*core, m_currentPage);
            m_commentFinder->SearchComments(page, PDE_FindRequest {m_searchText, 0}, texts, ids);
        } catch (const qx::pdfcore::PdfError&) {
            ids.clear();
        }
        // One entry per comment, in the finder's order.
        for (int id : ids)
            if (std::find(m_commentMatches.begin(), m_commentMatches.end(), id) ==
                m_commentMatches.end())
                m_commentMatches.push_back(id);
        m_currentComment = -1;
        m_commentIndex = forward ? -1 : int(m_commentMatches.size());
    }
}

void CFindToolState::MovePage(int delta)
{
    const int count = std::max(1, m_pageCount);
    // The added count keeps the remainder from going negative: of 5 pages, one back from page 0 is
    // (-1 + 5) % 5 = 4, and one on from page 4 is 0. The minimum of 1 avoids a division by zero.
    m_currentPage = ((m_currentPage + delta) % count + count) % count;
    m_lastPage = m_currentPage;
    ++m_pagesVisited;
    m_stage = 0;
    // The new page's finders are made by the next step, so none are built when the round ends
    // here.
    m_pageSetupNeeded = 1;
}

bool CFindToolState::StepForward()
{
    // Bookmark titles, on the first page only, before anything else.
    if (!m_bookmarkFinder) {
        m_stage = 4;
    } else {
        // Stage 0 marks a page just entered. After a bookmark match stage 1 stays, so the next
        // click goes on in the list.
        if (m_stage == 0 && m_currentPage == 0)
            m_stage = 1;
        if (m_stage == 1 && m_currentPage == 0) {
            ++m_bookmarkIndex;
            if (m_bookmarkIndex >= m_bookmarkCount) {
                m_bookmarkIndex = -1;
            } else {
                ++m_bookmarksVisited;
                m_currentBookmark = m_bookmarkMatches[std::size_t(m_bookmarkIndex)];
                m_foundKind = kFoundBookmark;
                return true;
            }
        }
    }
    // Each step that gets this far starts with the text again, also after a comment match;
    // m_commentIndex then carries on from where it stood.
    m_stage = 4;
    if (m_pageSetupNeeded)
        SetUpPage();
    if (m_textPage) {
        // FindFirst already stands on this match, and calling FindNext first would skip it.
        if (m_textPending) {
            m_textPending = 0;
            m_foundKind = kFoundPageText;
            return true;
        }
        if (m_textPage->FindNext()) {
            m_foundKind = kFoundPageText;
            return true;
        }
    }
    m_stage = 3;
    if (m_fieldMatch && m_fieldFinder) {
        m_fieldMatch = m_fieldFinder->FindNext() ? 1 : 0;
        if (m_fieldMatch) {
            m_foundKind = kFoundFormField;
            return true;
        }
    }
    m_stage = 2;
    if (m_commentFinder) {
        ++m_commentIndex;
        if (m_commentIndex >= int(m_commentMatches.size())) {
            m_commentIndex = -1;
        } else {
            m_currentComment = m_commentMatches[std::size_t(m_commentIndex)];
            m_foundKind = kFoundComment;
            return true;
        }
    }
    // Nothing is left on this page. False tells Step that no match was found, and the next call
    // searches the new page.
    MovePage(1);
    return false;
}

bool CFindToolState::StepBackward()
{
    // The order of StepForward in reverse: comments, form fields, text and, on page 0, the
    // bookmarks.
    if (m_stage == 0)
        m_stage = 2;
    if (m_pageSetupNeeded)
        SetUpPage();
    // A first match still held back from a forward set-up is not shown when going back.
    m_textPending = 0;
    if (m_stage == 2 && m_commentFinder && !m_commentMatches.empty()) {
        --m_commentIndex;
        if (m_commentIndex < 0) {
            m_commentIndex = int(m_commentMatches.size());
        } else {
            m_currentComment = m_commentMatches[std::size_t(m_commentIndex)];
            m_foundKind = kFoundComment;
            return true;
        }
    }
    // Moving off stage 2 keeps the comments from being tried again after a field or text match on
    // the same page.
    m_stage = 3;
    if (m_fieldMatch && m_fieldFinder) {
        m_fieldMatch = m_fieldFinder->FindPrev() ? 1 : 0;
        if (m_fieldMatch) {
            m_foundKind = kFoundFormField;
            return true;
        }
    }
    if (m_textPage && m_textPage->FindPrev()) {
        m_foundKind = kFoundPageText;
        return true;
    }
    // The bookmarks come before the text of page 0, so going back they are reached after it.
    m_stage = m_currentPage == 0 ? 1 : 2;
    if (!m_bookmarkFinder) {
        m_stage = 2;
    } else if (m_stage == 1) {
        --m_bookmarkIndex;
        if (m_bookmarkIndex >= 0 && m_bookmarkIndex < m_bookmarkCount) {
            m_currentBookmark = m_bookmarkMatches[std::size_t(m_bookmarkIndex)];
            ++m_bookmarksVisited;
            m_foundKind = kFoundBookmark;
            return true;
        }
        m_bookmarkIndex = m_bookmarkCount;
    }
    MovePage(-1);
    return false;
}

void CFindToolState::Step()
{
    if (m_progress && m_doc) {
        QString label;
        if (m_app)
            m_app->LoadString(label, nullptr, kStringSection, kStrSearching);
        if (label.isEmpty())
            label = QStringLiteral("Searching");
        m_progress->SetText(QStringLiteral("%1 %2/%3")
                                .arg(label)
                                .arg(m_currentPage + 1)
                                .arg(m_doc->GetPageCount()));
        // A page counts 100 here and in the range. The bar follows pages visited while the label
        // names the current page: a search begun on page 8 of 10 shows 8/10 with the bar at 0.
        m_progress->SetPos(m_pagesVisited * 100);
    }
    // A round is over once every page has been left and every bookmark match shown. The counters
    // then go back to 0, so the next search is not ended at once.
    if (m_pagesVisited == m_pageCount && m_bookmarksVisited == m_bookmarkCount) {
        m_result.store(m_foundOnce ? kResultNoFurther : kResultNothing);
        m_pagesVisited = m_bookmarksVisited = m_foundKind = 0;
        m_pace.store(2);
        return;
    }
    const bool found = m_direction == kForward ? StepForward() : StepBackward();
    if (found) {
        m_pace.store(2);
        m_result.store(kResultFound);
    }
}

LResult CFindToolState::OnStep(WParam)
{
    // A message that arrives after a stop or a finished search does nothing.
    if (m_result.load() != kResultRunning || !m_doc)
        return 0;
    if (m_progress && m_progress->IsCancelled()) {
        // The worker sees the flag on its next turn and sets the cancelled result itself.
        m_cancelled.store(1);
        return 0;
    }
    m_pace.store(0);
    // Pages without a match are passed over several to a message, within a slice short enough
    // for the window to answer between two: one page a message would wait on the pacing thread.
    constexpr std::int64_t kSliceMs = 12;
    const std::int64_t sliceStart = nowMs();
    // At least one step is done for each message, however long it takes.
    do
        Step();
    while (
        m_pace.load() != 2 && m_result.load() == kResultRunning && nowMs() - sliceStart < kSliceMs);
    // A 2 set by Step must stay, or the worker would not learn that the search is over.
    if (m_pace.load() != 2)
        m_pace.store(1);
    return 0;
}

LResult CFindToolState::OnCreateProgress()
{
    // A stop is under way, so no new progress is made.
    if (m_result.load() == kResultStop)
        return 1;
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    if (!m_progress && ui) {
        m_progress = ui->CreateProgress(nullptr, 1);
        if (m_progress)
            m_progress->SetRange(0, (m_doc ? m_doc->GetPageCount() : 0) * 100);
    }
    m_hasProgress.store(m_progress ? 1 : 0);
    return 1;
}

LResult CFindToolState::OnRemoveProgress()
{
    // Called for the worker's message and by StopWorker; without a progress only the flag is
    // cleared.
    if (m_progress) {
        if (IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr)
            ui->DestroyProgress(m_progress);
        m_progress = nullptr;
    }
    m_hasProgress.store(0);
    return 1;
}

LResult CFindToolState::OnReport(WParam w, LParam l)
{
    if (w != kAll || l != kAllL)
        return 1;
    const int result = m_result.load();
    if (result == kResultStop)
        return 0;
    IPDE_PEDocument* doc = m_doc;
    // Blank text can be reported before any document was searched; the active one then has its
    // selection cleared.
    if (result == kResultNothing && !doc && m_app)
        doc = m_app->GetActiveDocument();
    if (!doc) {
        if (result == kResultNothing)
            ShowNotFound();
        return 0;
    }
    // Stays set while a message box may be open, so that Start and StopWorker know the worker is
    // waiting for this call.
    m_inReport = true;
    // A document that only stands in for a missing one had no search running, so its flag is left
    // alone.
    if (result != kResultNothing || doc == m_doc)
        doc->SetSearchRunning(0);
    doc->ClearSelectedAnnots();
    switch (result) {
    case kResultFound:
        ShowMatch();
        break;
    case kResultNothing:
        if (IReader_TextSelectTool* tool = doc->GetTextSelectTool())
            tool->ClearSelection();
        ShowNotFound();
        break;
    case kResultNoFurther:
        if (m_startPage != m_currentPage)
            if (IPDE_DocView* view = doc->GetCurrentDocView())
                view->GoToPage(m_currentPage);
        ShowNotFound();
        // The next click then starts a fresh round in NeedsRestart.
        m_wrapped = 1;
        break;
    default:
        break;
    }
    m_inReport = false;
    return 0;
}

void CFindToolState::ShowNotFound()
{
    QString caption, text;
    if (m_app) {
        m_app->GetProductDisplayName(caption);
        m_app->LoadString(text, nullptr, kStringSection, kStrNotFound);
    }
    if (text.isEmpty())
        text = QStringLiteral("Not Found");
    if (IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr)
        ui->MessageBox(text, qx::platform::MB_ICONINFORMATION, caption, nullptr, 0, nullptr);
}

void CFindToolState::ShowMatch()
{
    // Makes the end of the round report no further matches instead of nothing found.
    m_foundOnce = 1;
    IPDE_DocView* view = m_doc->GetCurrentDocView();
    if (!view)
        return;
    IReader_TextSelectTool* tool = m_doc->GetTextSelectTool();
    switch (m_foundKind) {
    case kFoundPageText: {
        const int first = m_textPage ? m_textPage->GetMatchStart() : -1;
        // The range includes its last character: a match of 4 from 10 runs to 13. Without a text
        // page first is -1 and nothing is selected.
        const int last = first + (m_textPage ? m_textPage->GetMatchLength() : 0) - 1;
        ITextSelectPageView* tv = TextSelectViewOf(view->GetPageView(m_currentPage));
        if (tool && tv && first >= 0) {
            tool->SelectCharRange(tv, first, last);
            m_doc->SetSelection(QByteArrayLiteral("Text"), tool);
            m_doc->NotifySelectionC();
        }
        // After the selection, which may scroll by the page's place before the move.
        if (m_startPage != m_currentPage)
            view->GoToPage(m_currentPage);
        if (m_textPage && first >= 0) {
            CFX_RectArray rects;
            m_textPage->GetMatchRects(rects);
            showWholly(view, m_currentPage, rects);
        }
        break;
    }
    case kFoundFormField: {
        CFX_RectArray rects;
        if (m_fieldFinder)
            m_fieldFinder->GetMatchRects(rects);
        ITextSelectPageView* tv = TextSelectViewOf(view->GetPageView(m_currentPage));
        if (tool && tv)
            tool->SelectTextInRects(tv, rects);
        m_doc->NotifySelectionC();
        break;
    }
    case kFoundComment: {
        IPDE_PageView* pv = view->GetPageView(m_currentPage);
        IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
        if (!page)
            return;
        // The page is parsed before its annotations are counted and compared.
        page->ParsePage();
        CReader_Annot* match = nullptr;
        for (int i = 0; i < page->CountAnnots() && !match; ++i) {
            CReader_Annot* annot = page->GetAnnot(i);
            CPE_CoreAnnot* core = annot ? annot->GetPDFAnnot() : nullptr;
            // A comment is known by the object number of its dictionary, the id that SetUpPage
            // kept.
            if (core && core->dictionary().objectNumber() == m_currentComment)
                match = annot;
        }
        if (!match)
            return;
        // A comment that is already selected keeps its selection and focus.
        if (!match->IsSelected()) {
            m_doc->ClearSelectedAnnots();
            m_doc->AddSelectedAnnot(match);
            m_doc->SetFocusAnnot(match, 0);
        }
        qx::pdfcore::Rect visible;
        pv->GetVisiblePageRect(visible);
        const qx::pdfcore::Rect rect = rectOf(match->GetPDFAnnot()->dictionary().get("Rect"));
        const bool inside = rect.x0 >= visible.x0 && rect.x1 <= visible.x1 &&
            rect.y0 >= visible.y0 && rect.y1 <= visible.y1;
        // The view moves only when part of the comment is out of sight.
        if (!inside)
            view->GoToAnnot(match);
        break;
    }
    default:
        break;
    }
}
