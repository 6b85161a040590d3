#include "view/page_container.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "host/preferences.h"
#include "pdfcore/boundary.h"
#include "pdfcore/navigation.h"
#include "view/page_record.h"
#include "view/page_view_facade.h"
#include "view/page_wnd.h"
#include "view/ruler.h"
#include "view/splitter.h"
#include "view/view.h"
#include "viewer/page_viewer.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

using namespace qx::view;

int qx::view::RulerThickness()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

CPE_ShowView::CPE_ShowView()
    : m_preview(new CPE_Preview)
    , m_hRuler(new CPE_RulerView)
    , m_vRuler(new CPE_RulerView)
{
    setMouseTracking(true);
}

CPE_ShowView::~CPE_ShowView()
{
    delete m_preview;
    delete m_hRuler;
    delete m_vRuler;
}

void CPE_ShowView::SetOwnerView(CPE_View* view)
{
    m_view = view;
    m_preview->AttachView(view);
    m_preview->SetChildFrame(view ? dynamic_cast<QWidget*>(view->GetChildFrame()) : nullptr);
    m_document = view ? view->GetDocument() : nullptr;
}

void CPE_ShowView::CreateWindowIn(QWidget* parent, const QRect& rect, int id)
{
    CreateChild(parent, QStringLiteral("DisplayPageView"), rect, id);
    const int t = RulerThickness();
    const int r = width(), b = height();
    const int unit =
        CPE_RulerView::UnitCommandOfPreference(thePreferences().unitType, kCmdRulerInches);
    m_hRuler->CreateChild(this, QStringLiteral("HRView"), QRect(t, 0, r - t, t), 10012);
    m_hRuler->SetOrientation(1);
    m_hRuler->SetUnitCommand(unsigned(unit));
    m_vRuler->CreateChild(this, QStringLiteral("VRView"), QRect(0, t, t, b - t), 10013);
    m_vRuler->SetOrientation(2);
    m_vRuler->SetUnitCommand(unsigned(unit));
    // Outside a frame's splitter, which owns the bars of its panes, the container has its own.
    if (!CPE_Splitter::Of(this)) {
        m_hBar = new QScrollBar(Qt::Horizontal, this);
        m_vBar = new QScrollBar(Qt::Vertical, this);
        for (QScrollBar* bar : {m_hBar, m_vBar}) {
            bar->setFocusPolicy(Qt::NoFocus);
            bar->setEnabled(false);
            const int id = bar == m_hBar ? SB_HORZ : SB_VERT;
            connect(bar, &QScrollBar::actionTriggered, this,
                [this, id](int action) { onScrollAction(id, action); });
            connect(bar, &QScrollBar::sliderReleased, this, [this, id] {
                if (id == SB_HORZ)
                    m_preview->OnHScroll(SB_THUMBPOSITION);
                else
                    m_preview->OnVScroll(SB_THUMBPOSITION);
            });
        }
    }
    m_preview->CreateWindowIn(this, QRect(0, 0, r, b), 10011);
    m_hRuler->SetPreview(m_preview);
    m_vRuler->SetPreview(m_preview);
    m_hRuler->show();
    m_vRuler->show();
    layoutChildren(r, b);
}

void CPE_ShowView::GoToPage(int page, const qx::pdfcore::Object* dest)
{
    IPDE_PEDocument* doc = m_preview->GetDocument();
    if (dest && doc && doc->GetPDFDocument())
        page = qx::pdfcore::coreCall(-1, [&] {
            return qx::pdfcore::resolveDestination(*doc->GetPDFDocument(), *dest).pageIndex;
        });
    if (page < 0 || !doc || page >= m_preview->GetPageCount())
        return;
    if (dest)
        m_preview->GoToDestination(*dest);
    else
        m_preview->ShowPage(page, 1);
}

void CPE_ShowView::SetZoom(int mode, double zoom)
{
    m_preview->ApplyZoom(mode, zoom, 1);
}

void CPE_ShowView::SetRulersVisible(BOOL visible)
{
    m_rulersShown = visible;
    layoutChildren(width(), height());
    m_hRuler->update();
    m_vRuler->update();
}

void CPE_ShowView::layoutChildren(int cx, int cy)
{
    // A bar that appears or goes while the page window is resized asks for one more pass.
    if (m_layingOut) {
        m_layoutAgain = true;
        return;
    }
    m_layingOut = true;
    for (int pass = 0; pass < 2; ++pass) {
        m_layoutAgain = false;
        placeChildren(cx, cy);
        if (!m_layoutAgain)
            break;
    }
    m_layingOut = false;
}

bool CPE_ShowView::wantsHorizontalBar() const
{
    return m_hBar && m_preview->AreScrollBarsShown() && m_hBar->isEnabled();
}

void CPE_ShowView::placeChildren(int cx, int cy)
{
    const int extent = RulerThickness();
    const bool vertical = m_vBar && m_preview->AreScrollBarsShown();
    m_hBarShown = wantsHorizontalBar();
    const int right = std::max(0, cx - (vertical ? extent : 0));
    const int bottom = std::max(0, cy - (m_hBarShown ? extent : 0));
    if (m_vBar) {
        m_vBar->setGeometry(right, 0, extent, bottom);
        m_vBar->setVisible(vertical);
    }
    if (m_hBar) {
        m_hBar->setGeometry(0, bottom, right, extent);
        m_hBar->setVisible(m_hBarShown);
    }
    if (!m_rulersShown) {
        m_hRuler->hide();
        m_vRuler->hide();
        m_preview->setGeometry(0, 0, right, bottom);
        update();
        return;
    }
    const int t = extent;
    m_hRuler->show();
    m_vRuler->show();
    m_preview->setGeometry(t, t, right - t, bottom - t);
    m_hRuler->setGeometry(t, 0, right - t, t);
    m_vRuler->setGeometry(0, t, t, bottom - t);
    PaintRulerCorner();
    update();
}

void CPE_ShowView::UpdateScrollBarLayout()
{
    if (wantsHorizontalBar() != m_hBarShown)
        layoutChildren(width(), height());
}

QScrollBar* CPE_ShowView::GetScrollBar(int bar) const
{
    return bar == SB_HORZ ? m_hBar : m_vBar;
}

void CPE_ShowView::onScrollAction(int bar, int action)
{
    const int code = ScrollCodeOfAction(GetScrollBar(bar), action);
    if (code < 0)
        return;
    if (bar == SB_HORZ)
        m_preview->OnHScroll(code);
    else
        m_preview->OnVScroll(code);
}

QRect CPE_ShowView::RulerCornerRect() const
{
    const int t = RulerThickness();
    return QRect(0, 0, t, t - 1);
}

void CPE_ShowView::PaintRulerCorner()
{
    if (m_rulersShown)
        update(RulerCornerRect());
}

void CPE_ShowView::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    // The box between the two scroll bars.
    if (m_hBarShown && m_vBar && !m_vBar->isHidden())
        dc.fillRect(QRect(m_vBar->x(), m_hBar->y(), m_vBar->width(), m_hBar->height()),
            palette().color(QPalette::Window));
    if (m_rulersShown)
        dc.fillRect(RulerCornerRect(), QColor(210, 210, 210));
}

void CPE_ShowView::ShowGuides()
{
    m_guidesShown = 1;
    m_preview->update();
}

void CPE_ShowView::HideGuides()
{
    m_guidesShown = 0;
    m_preview->update();
}

void CPE_ShowView::Relayout()
{
    layoutChildren(width(), height());
}

BOOL CPE_ShowView::IsRulerTracking() const
{
    return m_rulersShown && (m_hRuler->IsTracking() || m_vRuler->IsTracking());
}

void CPE_ShowView::SetRulerOrigins(int horizontal, int vertical)
{
    m_hRuler->SetOrigin(horizontal);
    m_vRuler->SetOrigin(vertical);
}

void CPE_ShowView::SetRulerZoom(double zoom)
{
    m_hRuler->SetScale(zoom);
    m_vRuler->SetScale(zoom);
    m_hRuler->update();
    m_vRuler->update();
}

void CPE_ShowView::DrawRulerMarks(unsigned, int x, int y)
{
    if (!m_rulersShown)
        return;
    m_markX = x;
    m_markY = y;
    m_hRuler->update();
    m_vRuler->update();
}

void CPE_ShowView::ClearRulerMarks()
{
    if (m_rulersShown) {
        m_hRuler->update();
        m_vRuler->update();
    }
    m_markX = m_markY = -1;
}

void CPE_ShowView::ResetRulerMarks()
{
    m_markX = m_markY = -1;
}

void CPE_ShowView::setRulerUnit(int unit)
{
    m_hRuler->SetUnitCommand(unsigned(unit));
    m_vRuler->SetUnitCommand(unsigned(unit));
    m_hRuler->update();
    m_vRuler->update();
}

bool CPE_ShowView::OnCommand(int id)
{
    switch (id) {
    case kCmdRulerPoints:
    case kCmdRulerPicas:
    case kCmdRulerMillimeters:
    case kCmdRulerCentimeters:
    case kCmdRulerInches:
        setRulerUnit(id);
        return true;
    case kCmdShowGuides:
        m_guidesShown = !m_guidesShown;
        m_preview->update();
        return true;
    case kCmdClearPageGuides:
    case kCmdClearAllGuides:
        for (int i = 0; i < m_preview->GetPageRecordCount(); ++i)
            if (id == kCmdClearAllGuides || i == m_preview->GetCurrentPage())
                if (auto* pv = dynamic_cast<CPE_PageViewImpl*>(m_preview->GetPageView(i)))
                    pv->ClearGuides();
        m_preview->RefreshGuideState();
        m_preview->update();
        return true;
    case kCmdHideRulers:
        SetRulersVisible(0);
        return true;
    default:
        return false;
    }
}

void CPE_ShowView::ShowRulerMenu()
{
    QMenu menu(this);
    static const std::pair<int, const char*> kItems[] = {{kCmdRulerPoints, "Points"},
        {kCmdRulerPicas, "Picas"}, {kCmdRulerMillimeters, "Millimeters"},
        {kCmdRulerCentimeters, "Centimeters"}, {kCmdRulerInches, "Inches"},
        {kCmdShowGuides, "Show Guides"}, {kCmdClearPageGuides, "Clear Guides on Page"},
        {kCmdClearAllGuides, "Clear All Guides"}, {kCmdHideRulers, "Hide Rulers"}};
    for (const auto& [id, text] : kItems) {
        QAction* action = menu.addAction(QString::fromLatin1(text));
        action->setData(id);
        if ((id >= kCmdRulerPoints && id <= kCmdRulerInches &&
                unsigned(id) == m_hRuler->GetStoredUnitCommand()) ||
            (id == kCmdShowGuides && m_guidesShown)) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
    if (IPDE_App* app = (m_view ? m_view->GetApp() : qx::host::ProcessApp()))
        app->LocalizeMenu(0, "QelPDF", &menu, 3276);
    if (QAction* chosen = menu.exec(QCursor::pos()))
        OnCommand(chosen->data().toInt());
}

void CPE_ShowView::resizeEvent(QResizeEvent*)
{
    layoutChildren(width(), height());
}

void CPE_ShowView::focusInEvent(QFocusEvent*)
{
    m_preview->setFocus();
}

void CPE_ShowView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_rulersShown)
        DrawRulerMarks(0, event->position().toPoint().x(), event->position().toPoint().y());
    CPE_ViewWnd::mouseMoveEvent(event);
}
