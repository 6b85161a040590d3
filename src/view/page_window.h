// CPE_PageWindow: the page display window as the code below it in this folder sees it (page
// records, page-view facades, rulers, automatic scrolling, the page-number badge, the XOR
// overlay, accessibility). CPE_Preview (page_wnd.h) is the one implementation.
#pragma once

#include "host/host_types.h"
#include "pdfcore/object.h"
#include "view/page_wnd_input.h"
#include "view/view_wnd.h"

#include <QLine>
#include <QPoint>
#include <QRect>

#include <array>

namespace qx::view {

// Timers of the page window.
inline constexpr int kTimerAutoScroll = 0;
inline constexpr int kTimerHistory = 2;
inline constexpr int kTimerRender = 9;
inline constexpr int kTimerTransition = 10;
inline constexpr int kTimerHandNext = 11;
inline constexpr int kTimerHandPrev = 12;
inline constexpr int kTimerRecalcSizes = 14;
inline constexpr int kTimerHover = 15;
// Repeats the last mouse move while a tracking tool holds the pointer outside the window.
inline constexpr int kTimerDragScroll = 16;

// The fixed zoom steps; the first and last are the zoom limits.
inline constexpr std::array<double, 19> kZoomSteps = {0.0833, 0.125, 0.25, 0.3333, 0.5, 0.6667,
    0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 16.0, 32.0, 64.0};

}  // namespace qx::view

class CPDE_InputMethod;
class CPE_DocViewImpl;
class CPE_PageWndInput;
class CPE_TransparentWnd;
class CPE_ViewDocument;
class IPDE_PDViewer;
class IPDE_PEPage;
class IPDE_PageView;

class CPE_PageWindow : public CPE_ViewWnd, public IPE_PageWndInputHost {
public:
    using CPE_ViewWnd::CPE_ViewWnd;
    using IPE_PageWndInputHost::ScrollBy;

    // Document, viewer and pages.
    virtual CPE_ViewDocument* GetViewDocument() const = 0;
    virtual IPDE_PDViewer* GetViewer() const = 0;
    virtual IPDE_PEPage* GetPage(int page) const = 0;
    virtual IPDE_PageView* GetPageView(int page) = 0;
    virtual int GetPageCount() const = 0;
    virtual int GetCurrentPage() const = 0;
    // The view's own document view; null before the window is attached to a view.
    virtual CPE_DocViewImpl* GetViewDocView() const = 0;
    // Shows a page in the view, at a destination when one is given.
    virtual void GoToPageInView(int page, const qx::pdfcore::Object* dest) = 0;

    // Page operations of the document around which the window holds its repaints.
    virtual void BeginPageChange() = 0;
    virtual void EndPageChange() = 0;
    // EndPageChange once the event loop runs again: a run of changes that keep the page count
    // (rotations) lays the pages out once, not once a page.
    virtual void EndPageChangeSoon() { EndPageChange(); }

    // Display.
    virtual void ShowPage(int page, BOOL scrollToTop) = 0;
    virtual void SetLayoutMode(int mode) = 0;
    virtual QPoint ScrollBy(int dx, int dy, int flag) = 0;
    virtual QRect CurrentPageClientRect() = 0;
    virtual void SetXorLine(int slot, const QLine& line, unsigned colorRef) = 0;
    virtual int AddGuideAtY(int clientY) = 0;
    virtual int AddGuideAtX(int clientX) = 0;
    virtual CPE_TransparentWnd* GetAutoScrollIndicator() const = 0;

    // Input.
    virtual CPE_PageWndInput* GetInput() const = 0;
    virtual CPDE_InputMethod* GetInputMethod() const = 0;
};
