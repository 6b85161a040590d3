// CPE_Preview: the window services of the hand tool and the pointer handlers: window timers,
// cursors, guide dragging and the web and mail links found in the page text.
#include "view/page_wnd.h"

#include "host/app.h"
#include "host/host_services.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/preferences.h"
#include "platform/prompts.h"
#include "platform/web_address.h"
#include "view/page_container.h"
#include "view/page_view_facade.h"
#include "view/view_cursors.h"
#include "viewer/text_link.h"
#include "viewer/text_page.h"

#include <QCursor>
#include <QUrl>

#include <algorithm>

using namespace qx::view;

namespace {

constexpr int kMailRefusedText = 5334;
constexpr int kSecurityWarningText = 5396;

// While this holds a function, it takes every address in place of the platform path. It is one
// variable for the whole program, so replacing it affects all windows.
std::function<bool(const QString&)> g_urlOpener;

// A set opener receives the address text unchanged. Otherwise the text must first convert to a
// valid URL, and an invalid one returns false without reaching the platform.
bool openAddress(const QString& address)
{
    if (g_urlOpener)
        return g_urlOpener(address);
    const QUrl url = qx::platform::openableUrl(address);
    return url.isValid() && qx::platform::openUrl(url);
}

Qt::CursorShape cursorShape(int resourceId)
{
    switch (resourceId) {
    case kCursorClosedHand:
        return Qt::ClosedHandCursor;
    case kCursorOpenHand:
        return Qt::OpenHandCursor;
    case kCursorGuide:
        return Qt::SizeAllCursor;
    case kCursorGuideAcross:
        return Qt::SizeHorCursor;
    case kCursorGuideAlong:
        return Qt::SizeVerCursor;
    case kCursorLink:
        return Qt::PointingHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// The corners may come in either order, and the edges count as inside. With y0 = 700 and y1 = 688,
// a point at y = 690 is tested against 688 to 700 and hits.
bool rectContains(const qx::pdfcore::Rect& r, float x, float y)
{
    return x >= std::min(r.x0, r.x1) && x <= std::max(r.x0, r.x1) && y >= std::min(r.y0, r.y1) &&
        y <= std::max(r.y0, r.y1);
}

QString loadText(IPDE_App* app, int id)
{
    QString text;
    if (app)
        app->LoadString(text, nullptr, qx::host::kProgramSection, id);
    return text;
}

}  // namespace

// An empty function brings back the default path through openableUrl.
void qx::view::SetUrlOpener(std::function<bool(const QString& address)> opener)
{
    g_urlOpener = std::move(opener);
}

bool qx::view::IsMailAddress(const QString& text)
{
    bool at = false;
    const QString trimmed = text.trimmed();
    for (QChar c : trimmed) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('/') || c == QLatin1Char('?') ||
            c == QLatin1Char('\\'))
            return false;
        if (c == QLatin1Char('@'))
            at = true;
        else if (c == QLatin1Char('.') && at)
            return true;
    }
    return false;
}

// ---- Cursors ----

void CPE_Preview::SetWindowCursor(int resourceId)
{
    m_cursorId = resourceId;
    // Zoom cursors are custom images and are tried first; other ids map to a standard shape, with
    // the arrow for unknown ones.
    if (const QCursor* zoom = qx::view::ZoomToolCursor(resourceId))
        setCursor(*zoom);
    else
        setCursor(QCursor(cursorShape(resourceId)));
}

// ---- Text links ----

IReader_TextPage* CPE_Preview::textPageOf(int page)
{
    return page < GetPageCount() ? DocumentTextPage(GetDocument(), page, m_ownTextPages) : nullptr;
}

// Keeps the page's links in m_textLinks until the text page reports another parse tick. A page
// without links leaves no entry, so the next call extracts it again.
void CPE_Preview::CollectTextLinks(int page)
{
    IReader_TextPage* text = textPageOf(page);
    if (!text)
        return;
    const unsigned stamp = text->GetParseTick();
    // The links of one page are added together with one stamp, so the first match from the end
    // settles whether they are current.
    for (auto it = m_textLinks.rbegin(); it != m_textLinks.rend(); ++it) {
        if ((*it)->pageIndex != page)
            continue;
        if ((*it)->textStamp == stamp)
            return;
        break;
    }
    // Destroys the page's outdated links, so pointers to them from an earlier FindTextLinkAt no
    // longer hold.
    std::erase_if(m_textLinks,
        [page](const std::unique_ptr<CPDF_LinkInfoExt>& l) { return l->pageIndex == page; });
    std::unique_ptr<IPDF_TextLink> finder(CreateTextLink(text));
    finder->ExtractLinks();
    for (int i = 0, n = finder->CountLinks(); i < n; ++i) {
        auto link = std::make_unique<CPDF_LinkInfoExt>();
        link->pageIndex = page;
        link->target = finder->GetURL(i);
        finder->GetRects(i, link->rects);
        link->textStamp = stamp;
        m_textLinks.push_back(std::move(link));
    }
}

// The list keeps ownership of the result. If rectangles overlap, the link extracted first wins.
CPDF_LinkInfoExt* CPE_Preview::FindTextLinkAt(int x, int y)
{
    if (!thePreferences().extractUrl)
        return nullptr;
    const int page = PageIndexAtPoint(x, y);
    IPDE_PageView* pv = GetPageView(page);
    if (page < 0 || !pv)
        return nullptr;
    CollectTextLinks(page);
    float px = 0, py = 0;
    // Link rectangles are in page coordinates, so the client point is converted before the
    // comparison.
    pv->DevicePointToPage(x, y, &px, &py);
    for (const auto& link : m_textLinks) {
        if (link->pageIndex != page)
            continue;
        for (const qx::pdfcore::Rect& r : link->rects)
            if (rectContains(r, px, py))
                return link.get();
    }
    return nullptr;
}

void* CPE_Preview::TextLinkAt(IPDE_PageView*, const QPoint& pt)
{
    return FindTextLinkAt(pt.x(), pt.y());
}

// The pointer is only compared, not dereferenced, until it is found in the list; an unknown one
// returns 0.
BOOL CPE_Preview::RunTextLink(IPDE_PageView*, void* link, const QPoint&)
{
    // Only a link of this window's list is opened.
    const auto it = std::find_if(m_textLinks.begin(), m_textLinks.end(),
        [link](const std::unique_ptr<CPDF_LinkInfoExt>& l) { return l.get() == link; });
    return it == m_textLinks.end() ? 0 : OpenTextLink((*it)->target);
}

// Returns 1 when the click is dealt with, even if web access was refused or opening failed, and 0
// for empty text or refused mail.
BOOL CPE_Preview::OpenTextLink(const QString& text)
{
    if (text.isEmpty())
        return 0;
    SetWindowCursor(kCursorLink);
    IPDE_App* app = GetApp();
    if (!IsMailAddress(text)) {
        // The web-access rules decide first; a refusal has told the user.
        IPE_HostWeb* web = qx::host::HostWeb(app);
        if (web && !web->IsWebAccessAllowed(text))
            return 1;
        QString address = text;
        // U+00AD is the soft hyphen, which page text can carry where a plain hyphen is meant.
        address.replace(QChar(0x00AD), QLatin1Char('-'));
        openAddress(address);
        return 1;
    }
    // Having no application object counts as restricted, so mail is refused then too.
    if (!app || app->IsDocumentActionRestricted()) {
        QString message = loadText(app, kMailRefusedText);
        message.replace(QLatin1String("%s"), text);
        qx::platform::messageBox(message, loadText(app, kSecurityWarningText),
            qx::platform::MB_OK | qx::platform::MB_ICONEXCLAMATION, this);
        return 0;
    }
    openAddress(text);
    return 1;
}

// Invalidates every link pointer handed out; the next lookup extracts the links afresh.
void CPE_Preview::forgetTextLinks()
{
    m_textLinks.clear();
    m_ownTextPages.clear();
    ResetGuideState();
}
