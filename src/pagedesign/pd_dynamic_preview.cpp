/*
 * Shows one page of a document in a widget, painted through an off-screen image, either whole or
 * as its head and foot with a torn edge between them. SetPage and resizeEvent lead to layoutPage,
 * which replaces the laid-out page object; paintEvent draws that object and runs the registered
 * hooks around its content. The page comes from the editor's document when there is one, else from
 * the core document. The split regions depend on the widget's size, so they are rebuilt when it
 * changes.
 */
#include "pagedesign/pd_dynamic_preview.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "host/ui_manager.h"
#include "pagedesign/pd_module.h"
#include "pagedesign/pd_preview_page.h"
#include "pdfcore/context.h"
#include "ui/visual_manager.h"
#include "ui/window_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QResizeEvent>

CPDE_PD_DynamicPreview::CPDE_PD_DynamicPreview(
    const qx::pdfcore::Document* document, CPDE_PageDesignModule* module, QWidget* parent)
    : QWidget(parent)
    , m_module(module)
{
    if (document)
        m_coreDocument = *document;
    init();
}

CPDE_PD_DynamicPreview::CPDE_PD_DynamicPreview(
    IPDE_PEDocument* document, CPDE_PageDesignModule* module, QWidget* parent)
    : QWidget(parent)
    , m_document(document)
    , m_module(module)
{
    init();
}

void CPDE_PD_DynamicPreview::init()
{
    m_options.background = 0xffffffffu;
    m_options.flags = 0;
    setFocusPolicy(Qt::NoFocus);
    // Qt then skips erasing the background, which works only as long as paintEvent covers each
    // pixel; it does so by filling the whole buffer first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Dynamic Preview"));
}

CPDE_PD_DynamicPreview::~CPDE_PD_DynamicPreview()
{
    // The page object is owned here. The hooks and the filter are not deleted, so their owner has
    // to keep them valid while the widget paints.
    delete m_previewPage;
}

int CPDE_PD_DynamicPreview::GetPageCount() const
{
    if (m_document)
        return m_document->GetPageCount();
    try {
        return m_coreDocument.isOpen() ? m_coreDocument.pageCount() : 0;
    } catch (const qx::pdfcore::PdfError&) {
        return 0;
    }
}

bool CPDE_PD_DynamicPreview::SetPage(int pageIndex)
{
    if (pageIndex == m_pageIndex)
        return true;
    m_pageIndex = pageIndex;
    return layoutPage();
}

bool CPDE_PD_DynamicPreview::layoutPage()
{
    delete m_previewPage;
    m_previewPage = nullptr;
    if (m_document)
        m_previewPage = new CPDE_PDPreviewPage(m_pageIndex, m_document);
    else if (!m_coreDocument.isNull())
        m_previewPage = new CPDE_PDPreviewPage(m_pageIndex, m_coreDocument);
    if (!m_previewPage)
        return false;
    // One pixel stays free on each side for the frame that drawPage puts around the laid-out
    // rectangle.
    QRect rect = QRect(QPoint(0, 0), size()).adjusted(1, 1, -1, -1);
    if (!m_previewPage->Layout(rect, m_options, filter, !m_splitMode))
        return false;
    update();
    return true;
}

void CPDE_PD_DynamicPreview::SetSplitMode(bool split)
{
    m_splitMode = split;
    buildRegions();
    SetPage(m_pageIndex);
    update();
}

bool CPDE_PD_DynamicPreview::Refresh(bool erase)
{
    (void)erase;
    if (!isVisible())
        return false;
    update();
    return true;
}

void CPDE_PD_DynamicPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    buildRegions();
    // The first resize finds index -1 and opens page 0. Later ones call layoutPage directly, since
    // SetPage returns at once for an unchanged index and would keep the layout of the old size.
    if (m_pageIndex < 0)
        SetPage(0);
    else
        layoutPage();
}

void CPDE_PD_DynamicPreview::buildRegions()
{
    const int w = width(), h = height();
    const int a = SplitDepth(h);
    QRegion upper(0, 0, w, a);
    QRegion lower(0, h - a, w, a);
    // Teeth are 10 wide and 5 deep, and the loop includes w / 10 itself to cover a remainder: at a
    // width of 205 it runs from 0 to 20, and the last tooth spans 200 to 210.
    for (int i = 0; i <= w / 10; ++i) {
        const int x = i * 10;
        upper += QRegion(QPolygon({QPoint(x, a), QPoint(x + 5, a + 5), QPoint(x + 10, a)}));
        lower -= QRegion(x, h - a - 5, 10, 10, QRegion::Ellipse);
    }
    m_upperRegion = upper;
    m_lowerRegion = lower;
    m_regionSize = size();
}

QColor CPDE_PD_DynamicPreview::backgroundColor() const
{
    IPDE_App* app = m_module ? m_module->GetApp() : nullptr;
    IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr;
    if (IReader_Theme* theme = ui ? ui->GetTheme() : nullptr)
        return qx::ui::fromColorRef(theme->GetWindowBackground(window()));
    return palette().color(QPalette::Dark);
}

void CPDE_PD_DynamicPreview::paintEvent(QPaintEvent* event)
{
    (void)event;
    if (m_regionSize != size())
        buildRegions();
    QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
    buffer.fill(backgroundColor());
    if (m_previewPage) {
        QPainter painter(&buffer);
        if (m_splitMode)
            paintSplit(painter);
        else
            drawPage(painter);
    }
    QPainter screen(this);
    screen.drawImage(0, 0, buffer);
}

void CPDE_PD_DynamicPreview::drawPage(QPainter& painter)
{
    const QRect laidOut = m_previewPage->GetRect();
    const QRect frame = laidOut.adjusted(-1, -1, 1, 1);
    painter.fillRect(frame, QColor(0xff, 0xff, 0xff));
    painter.setPen(QPen(palette().color(QPalette::WindowText), 0));
    painter.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect reaches one pixel further right and down, so the rectangle is
    // shrunk to keep the line inside the frame.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.save();
    painter.setClipRect(laidOut);
    for (IPDE_PDPreDraw* hook : m_preDraw)
        hook->PreDraw(this, &painter);
    m_previewPage->DrawPage(&painter);
    for (IPDE_PD_PostDraw* hook : m_postDraw)
        hook->PostDraw(this, &painter);
    m_previewPage->DrawAnnots(&painter);
    painter.restore();
    if (m_splitMode)
        drawSplitLines(painter, frame);
}

void CPDE_PD_DynamicPreview::drawSplitLines(QPainter& painter, const QRect& frame)
{
    const int h = height();
    const int a = SplitDepth(h);
    const int left = frame.left(), top = frame.top();
    const int bottom = frame.top() + frame.height(), w = frame.width();
    painter.setPen(QPen(palette().color(QPalette::WindowText), 0));
    painter.setBrush(Qt::NoBrush);
    if (top + a < bottom) {
        QPoint from(left, top + a);
        int x = left;
        for (int i = 0; i < w / 5; ++i) {
            // Steps of 4 and 6 make one tooth of 10. With h = 200 the line swings between top + 96
            // and top + 100, along the edge of the upper region.
            x += i % 2 ? 6 : 4;
            const QPoint to(x, i % 2 ? top + a : top + h / 2);
            painter.drawLine(from, to);
            from = to;
        }
    }
    const int arcLine = bottom - a - 2;
    if (arcLine > top) {
        for (int i = 0; i <= w / 10; ++i)
            painter.drawArc(QRect(left - 1 + i * 10, arcLine - 3, 10, 6), 180 * 16, 180 * 16);
    }
}

void CPDE_PD_DynamicPreview::paintSplit(QPainter& painter)
{
    const QRect frame = m_previewPage->GetRect().adjusted(-1, -1, 1, 1);
    QImage page(frame.size(), QImage::Format_ARGB32_Premultiplied);
    page.fill(backgroundColor());
    {
        QPainter pagePainter(&page);
        pagePainter.translate(-frame.topLeft());
        drawPage(pagePainter);
    }
    // Each copy under its own clip; the painter's state is put back after each.
    const int half = frame.height() / 2;
    painter.save();
    // Only a page tall enough for two separate parts is clipped. At a widget height of 200 the
    // upper region reaches about 101 pixels down: a frame 400 high (half is 200) is clipped, one
    // 180 high (half is 90) is drawn whole.
    if (m_upperRegion.boundingRect().height() < half)
        painter.setClipRegion(m_upperRegion);
    painter.drawImage(0, 0, page);
    painter.restore();
    painter.save();
    if (m_lowerRegion.boundingRect().height() < half)
        painter.setClipRegion(m_lowerRegion);
    painter.drawImage(0, height() - page.height(), page);
    painter.restore();
}
