// Page transitions of the page display window in full screen: the handler a page's /Trans names
// (or the default transition of the preferences) animates from the screen to the new page, and a
// page's /Dur starts the timer that advances to the next page.
#include "view/page_wnd.h"

#include "host/app.h"
#include "host/handlers.h"
#include "host/pe_document.h"
#include "host/preferences.h"
#include "pdfcore/boundary.h"
#include "pdfcore/page.h"
#include "view/view.h"
#include "viewer/page_viewer.h"

#include <QImage>
#include <QPainter>

#include <climits>
#include <cmath>

using namespace qx::view;
using qx::pdfcore::Object;

namespace {

// Whole seconds of a display duration; what the millisecond timer cannot hold is capped, what
// is no duration (negative, not finite) is none.
int wholeSeconds(double duration)
{
    if (!std::isfinite(duration) || duration <= 0)
        return 0;
    // INT_MAX / 1000 is 2147483, and times 1000 that still fits an int. Fractions are cut off: 2.9
    // gives 2, and 0.4 gives 0, which starts no timer.
    constexpr double kMaxSeconds = INT_MAX / 1000;
    return duration >= kMaxSeconds ? int(kMaxSeconds) : int(duration);
}

}  // namespace

bool CPE_Preview::inFullScreenView() const
{
    return m_view && m_view->IsFullScreen();
}

// Keeps a copy of what is on screen, but only in full screen, as the picture the next transition
// starts from. A change of window size starts over with a white image.
void CPE_Preview::keepScreenImage(const QImage& memory, const QRect& clip)
{
    if (!inFullScreenView()) {
        m_screenImage.reset();
        return;
    }
    if (!m_screenImage || m_screenImage->size() != size()) {
        m_screenImage = std::make_unique<QImage>(size(), QImage::Format_ARGB32_Premultiplied);
        m_screenImage->fill(Qt::white);
    }
    QPainter dc(m_screenImage.get());
    // Replaces the old pixels, alpha included, where the default mode would blend the new ones
    // over them.
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    dc.drawImage(clip.topLeft(), memory, clip);
}

// Snapshots go back to the viewer that made them, so this has to run while that viewer still
// exists.
void CPE_Preview::ForgetTransitionSnapshot()
{
    if (m_viewer && m_transitionSnapshot)
        m_viewer->DeleteViewState(m_transitionSnapshot);
    m_transitionSnapshot = nullptr;
}

BOOL CPE_Preview::PlayPageTransition(int page)
{
    if (!m_viewer)
        return 0;
    ViewerViewState* snapshot = m_viewer->CreateViewState();
    // Every navigation comes through here, also those that end at the same view. Then the new
    // snapshot is given back and a running advance timer keeps going.
    if (m_transitionSnapshot && snapshot &&
        m_viewer->IsSameViewState(snapshot, m_transitionSnapshot)) {
        m_viewer->DeleteViewState(snapshot);
        return 0;
    }
    ForgetTransitionSnapshot();
    m_transitionSnapshot = snapshot;
    // The timer belongs to the page being left; still running, it would cut the new page's time
    // short.
    stopTimer(kTimerTransition);
    m_advanceMs = 0;

    IPDE_App* app = GetApp();
    if (!inFullScreenView() || !app || app->CountTransHandlers() <= 0)
        return 0;
    // In state 1 nothing has been shown yet, so -1 makes even page 0 count as a change.
    const int previous = m_transitionState == 1 ? -1 : m_view->GetCurrentPage();
    IPDE_PEDocument* doc = GetDocument();
    qx::pdfcore::Document* core = doc ? doc->GetPDFDocument() : nullptr;
    if (!core || page < 0 || page >= GetPageCount() || page == previous)
        return 0;
    const Object pageDict =
        qx::pdfcore::coreCall(Object(), [&] { return qx::pdfcore::pageDictionary(*core, page); });
    const Object pageTrans = pageDict.get("Trans");
    const CPE_Preferences& prefs = thePreferences();
    const bool hasTrans = pageTrans.isDictionary();
    if (!hasTrans && prefs.fullScreenTransType.isEmpty()) {
        m_transitionState = 3;
        return 1;
    }

    IReader_TransHandler* handler = nullptr;
    Object trans;
    if (hasTrans) {
        trans = pageTrans;
        const std::string style = trans.get("S").toName();
        // Style R is the plain replacement of one page by the next, so there is nothing to
        // animate.
        if (style == "R")
            return 0;
        handler = app->GetTransHandlerByName(QByteArray::fromStdString(style));
    } else {
        handler = app->GetTransHandlerByType(prefs.fullScreenTransType);
        if (!handler)
            return 0;
        trans = Object::newDictionary(*core);
        handler->InitDefaults(trans);
        // Going back, say from page 6 to page 4, uses the second direction setting if the
        // preference asks for it; Blinds keeps the first one either way.
        const bool backwards = prefs.fullScreenTransNav && page < previous &&
            handler->GetName() != QByteArrayLiteral("Blinds");
        handler->SetDirection(
            backwards ? prefs.fullScreenTransDOP : prefs.fullScreenTransDI, trans);
        const std::string style = trans.get("S").toName();
        if (style == "R")
            return 0;
        if (style == "Fly")
            trans.set("SS", Object::real(20.0));
    }
    if (!handler)
        return 0;

    const Object duration = pageDict.get("Dur");
    const int seconds = duration.isNumber() ? wholeSeconds(duration.toReal()) : 0;

    if (!m_screenImage || m_screenImage->size() != size())
        m_screenImage = std::make_unique<QImage>(size(), QImage::Format_ARGB32_Premultiplied);
    if (m_transitionState == 1) {
        // Nothing was shown yet: the animation starts from a white screen.
        m_screenImage->fill(Qt::white);
        m_transitionState = 2;
    }
    // The picture the animation ends with: the viewer's rendered pages with the window's overlays
    // on top, over white.
    QImage bitmap(size(), QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::white);
    {
        QPainter dc(&bitmap);
        if (QImage* rendered = m_viewer->GetRenderedBitmap(0))
            dc.drawImage(0, 0, *rendered);
        DrawOverlays(dc);
    }
    m_transitionState = 2;
    handler->Play(trans, this, m_screenImage.get(), rect(), bitmap, seconds);
    // Started only after Play has returned; a /Dur of 3 gives 3000 ms.
    if (seconds > 0) {
        m_advanceMs = seconds * 1000;
        startTimerOnce(kTimerTransition, m_advanceMs);
    }
    m_transitionState = 3;
    update();
    return 1;
}
