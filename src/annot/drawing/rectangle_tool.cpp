#include "annot/drawing/rectangle_tool.h"

#include "annot/annot_module.h"
#include "annot/drawing/drawing_module.h"
#include "annot/drawing/drawing_undo.h"
#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/square_annot.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "view/page_view.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

// Mouse-message key flags.
constexpr unsigned kMouseFlagShift = 0x4;
constexpr unsigned kMouseFlagControl = 0x8;

// The tool's defaults of "Annotation\Square"; missing values take the given defaults.
struct SquareDefaults {
    COLORREF color = 255;
    int hasFill = 0;
    COLORREF fill = 255;
    int thickness = 1;
    int opacity = 96;
    int borderType = 1;
    CPDE_MarkupAnnotDashPattern dashes;
    int cloudy = 0;
};

int borderTypeOf(const QString& name, int fallback)
{
    static const char* const kNames[] = {
        "Solid", "Dashed", "Beveled", "Inset", "Underline", "Cloudy"};
    for (int i = 0; i < 6; ++i)
        if (name == QLatin1String(kNames[i]))
            return i + 1;
    return fallback;
}

// "DashPattern": the phase, then " %d %d" per pair.
CPDE_MarkupAnnotDashPattern dashesOf(const QString& text)
{
    CPDE_MarkupAnnotDashPattern pattern;
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return pattern;
    pattern.SetCount(std::int32_t((parts.size() - 1) / 2));
    pattern.m_nPhase = parts[0].toInt();
    for (int i = 0; i < pattern.m_nCount; ++i) {
        pattern.m_pEntries[i].dash = parts[1 + 2 * i].toInt();
        pattern.m_pEntries[i].gap = parts[2 + 2 * i].toInt();
    }
    return pattern;
}

SquareDefaults readDefaults(IPDE_App* app, int cloudyDefault)
{
    SquareDefaults d;
    d.cloudy = cloudyDefault;
    IReader_RegistryManager* store = app ? app->GetRegistryManager() : nullptr;
    if (!store)
        return d;
    const QString section = QString::fromUtf16(kSquareToolSection);
    d.color = COLORREF(store->GetProfileInt(section, QStringLiteral("Color"), 255));
    d.hasFill = store->GetProfileInt(section, QStringLiteral("HasSetting"), 0);
    d.fill = COLORREF(store->GetProfileInt(section, QStringLiteral("FillColor"), int(d.color)));
    d.thickness = store->GetProfileInt(section, QStringLiteral("Thickness"), 1);
    d.opacity = store->GetProfileInt(section, QStringLiteral("Opacity"), 96);
    d.borderType =
        borderTypeOf(store->GetProfileString(section, QStringLiteral("BorderType"), {}), 1);
    d.dashes = dashesOf(store->GetProfileString(section, QStringLiteral("DashPattern"), {}));
    d.cloudy = std::clamp(
        store->GetProfileInt(section, QStringLiteral("CloudyPattern"), cloudyDefault), 0, 2);
    return d;
}

QString defaultAuthor(IPDE_App* app, IPDE_PEDocument* doc)
{
    IPDE_Markup* markup = GetMarkupInterface(app);
    const QString fallback = markup ? markup->GetDefaultAuthor() : QString();
    IReader_RegistryManager* store = app ? app->GetRegistryManager() : nullptr;
    if ((doc && doc->GetAuthorMode()) || !store)
        return fallback;
    return store->GetProfileString(
        QString::fromUtf16(kSquareToolSection), QStringLiteral("Author"), fallback);
}

IntRect normalized(const QPoint& a, const QPoint& b)
{
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
        std::max(a.y(), b.y())};
}

void repaint(IPDE_PageView* pv, const IntRect& r, int pad)
{
    if (QWidget* window = pv ? pv->GetWindow() : nullptr)
        window->update(QRect(QPoint(r.x0 - pad, r.y0 - pad), QPoint(r.x1 + pad, r.y1 + pad)));
}

QColor qcolor(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

QPoint CPDE_DrawingAnnotRectangleToolHandler::SquareEnd(const QPoint& start, const QPoint& point)
{
    const int dx = point.x() - start.x(), dy = point.y() - start.y();
    const int side = std::min(std::abs(dx), std::abs(dy));
    auto sign = [](int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
    return {start.x() + sign(dx) * side, start.y() + sign(dy) * side};
}

void CPDE_DrawingAnnotRectangleToolHandler::resetDocuments()
{
    if (!m_app)
        return;
    static const QByteArray kSquare = QByteArrayLiteral("Square");
    for (int i = 0; i < m_app->CountDocuments(); ++i) {
        IPDE_PEDocument* doc = m_app->GetDocument(i);
        if (!doc)
            continue;
        doc->ClearSelectedAnnots();
        doc->SetFocusAnnot(nullptr, 0);
        doc->InvalidateAnnotsBySubtype(&kSquare);
        doc->InvalidateOtherViews(nullptr);
    }
}

void CPDE_DrawingAnnotRectangleToolHandler::OnActivate(int parameter)
{
    (void)parameter;
    resetDocuments();
}

void CPDE_DrawingAnnotRectangleToolHandler::OnDeactivate()
{
    resetDocuments();
}

BOOL CPDE_DrawingAnnotRectangleToolHandler::OnKeyDown(unsigned key, unsigned flags)
{
    (void)key;
    (void)flags;
    return m_tracking;
}

BOOL CPDE_DrawingAnnotRectangleToolHandler::OnChar(unsigned key, unsigned flags)
{
    (void)flags;
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    if (key != 26 || !(mods & Qt::ControlModifier) || (mods & Qt::AltModifier))
        return 0;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!undo || !doc)
        return 0;
    if (mods & Qt::ShiftModifier)
        undo->Redo(doc);
    else
        undo->Undo(doc);
    return 1;
}

BOOL CPDE_DrawingAnnotRectangleToolHandler::KeepOnDocumentSwitch()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc)
        return 1;
    return doc->GetXFAType() != 1 && doc->CheckPermission(0x20) ? 1 : 0;
}

BOOL CPDE_DrawingAnnotRectangleToolHandler::OnLButtonDown(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    if (!pv)
        return 0;
    IntRect page;
    pv->GetPageRect(page);
    if (pt.x() < page.x0 || pt.x() > page.x1 || pt.y() < page.y0 || pt.y() > page.y1)
        return 0;
    if (IPDE_PEDocument* doc = pv->GetPage() ? pv->GetPage()->GetDocument() : nullptr) {
        doc->KillFocusAnnot();
        doc->ClearSelectedAnnots();
    }
    m_tracking = 1;
    m_start = m_current = pt;
    m_frame = {};
    m_pageView = pv;
    m_zoom = pv->GetZoom();
    m_marquee = (flags & kMouseFlagControl) ? 1 : 0;
    return 1;
}

BOOL CPDE_DrawingAnnotRectangleToolHandler::OnMouseMove(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    IPDE_Annot* base = GetBaseAnnotInterface(m_app);
    if (QWidget* window = pv ? pv->GetWindow() : nullptr)
        if (const QCursor* cursor = base ? base->GetCursor(2) : nullptr)
            window->setCursor(*cursor);
    if (!m_tracking || !m_pageView)
        return 1;
    if (pt == m_current)
        return 0;
    const IntRect previous = m_frame;
    IntRect page;
    m_pageView->GetPageRect(page);
    if (!m_marquee)
        repaint(m_pageView, page, 5);
    QPoint end = pt;
    if (flags & kMouseFlagShift)
        end = SquareEnd(m_start, end);
    if (end.x() < page.x0 || end.x() > page.x1 || end.y() < page.y0 || end.y() > page.y1)
        KeepPointInsidePage(m_start, end, page, &end, m_zoom);
    m_current = end;
    m_frame = normalized(m_start, m_current);
    if (m_marquee) {
        repaint(m_pageView, previous, 5);
        repaint(m_pageView, m_frame, 5);
        if (base) {
            base->ClearDragMarks();
            base->AddDragMarkRect(m_pageView, m_frame);
        }
    } else {
        repaint(m_pageView, page, 5);
    }
    return 1;
}

BOOL CPDE_DrawingAnnotRectangleToolHandler::OnLButtonUp(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)pv;
    (void)flags;
    (void)pt;
    if (m_tracking)
        finish();
    return 1;
}

BOOL CPDE_DrawingAnnotRectangleToolHandler::OnRButtonUp(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)pv;
    (void)flags;
    (void)pt;
    if (!m_tracking || !m_pageView)
        return 0;
    finish();
    return 1;
}

BOOL CPDE_DrawingAnnotRectangleToolHandler::OnLButtonDblClk(IPDE_PageView*, unsigned, const QPoint&)
{
    return 0;
}

BOOL CPDE_DrawingAnnotRectangleToolHandler::OnRButtonDown(IPDE_PageView*, unsigned, const QPoint&)
{
    return 0;
}

BOOL CPDE_DrawingAnnotRectangleToolHandler::OnRButtonDblClk(IPDE_PageView*, unsigned, const QPoint&)
{
    return 0;
}

BOOL CPDE_DrawingAnnotRectangleToolHandler::OnMouseWheel(
    IPDE_PageView*, unsigned, short, const QPoint&)
{
    return m_tracking;
}

void CPDE_DrawingAnnotRectangleToolHandler::Draw(
    IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved)
{
    (void)pv;
    (void)reserved;
    QPainter* painter = device ? device : dc;
    if (!painter || !m_tracking || m_marquee || m_frame.width() < 2 || m_frame.height() < 2)
        return;
    const SquareDefaults d = readDefaults(m_app, 2);
    if (d.borderType != 1 && d.borderType != 2)
        return;  // the cloud is shown once made
    const float width = m_zoom * 1.1111f * float(d.thickness);
    QPen pen(qcolor(d.color));
    pen.setWidthF(width);
    if (d.borderType == 2 && d.dashes.m_nCount > 0) {
        QList<qreal> dashes;
        const int pairs = d.dashes.m_nCount == 1 ? 1 : 2;
        for (int i = 0; i < pairs; ++i) {
            // Qt measures dashes in pen widths.
            dashes << (d.dashes.m_pEntries[i].dash * m_zoom + 2) / width
                   << (d.dashes.m_pEntries[i].gap * m_zoom + 1) / width;
        }
        pen.setDashPattern(dashes);
    }
    painter->save();
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRect(m_start, m_current).normalized());
    painter->restore();
}

void CPDE_DrawingAnnotRectangleToolHandler::finish()
{
    IPDE_PageView* pv = m_pageView;
    const IntRect frame = m_frame;
    const BOOL marquee = m_marquee;
    m_tracking = 0;
    m_marquee = 0;
    m_pageView = nullptr;
    CPDE_DrawingAnnotModule* module = GetDrawingAnnotModule(m_app);
    if (module && module->IsKeepToolSelected() == 0)
        if (IPDE_Tool* annotTool = m_app->GetToolByName("Annot"))
            m_app->SetCurrentTool(annotTool, 1, 0);
    if (!pv)
        return;
    Rect rect;
    pv->DeviceRectToPage(frame.x0, frame.y0, frame.x1, frame.y1, rect);
    if (rect.x1 - rect.x0 < 2 || rect.y1 - rect.y0 < 2) {
        repaint(pv, frame, 5);
        return;
    }
    if (marquee) {
        repaint(pv, frame, 5);
        if (IPDE_Annot* base = GetBaseAnnotInterface(m_app))
            base->ClearDragMarks();
        SelectAnnotsInDeviceRect(pv, QByteArrayLiteral("Square"), frame);
        return;
    }
    create(pv, rect);
    repaint(pv, frame, 24);
}

CPDE_DrawingAnnotSquare* CPDE_DrawingAnnotRectangleToolHandler::create(
    IPDE_PageView* pv, const Rect& rect)
{
    IPDE_PEPage* page = pv->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc)
        return nullptr;
    auto* square = dynamic_cast<CPDE_DrawingAnnotSquare*>(page->CreateAnnot("Square", rect));
    if (!square)
        return nullptr;
    const SquareDefaults d = readDefaults(m_app, 0);
    square->SetFlags(4);
    square->SetColor(d.color, 0);
    if (d.hasFill)
        square->SetInteriorColor(d.fill, 0);
    else
        square->SetInteriorColor(0, 1);
    square->SetBorderStyle(d.borderType == 6 ? 1 : d.borderType);
    if (d.borderType == 2)
        square->SetDashPattern(d.dashes);
    if (d.borderType == 6) {
        square->SetBorderEffectIntensity(float(d.cloudy));
        square->SetBorderEffect(1);
    }
    square->SetBorderWidth(d.thickness);
    square->SetOpacity(d.opacity);
    square->SetAuthor(defaultAuthor(m_app, doc));
    square->SetSubject(QStringLiteral("Rect"));
    CPDE_DateTime now;
    now.SetCurrentTime();
    square->SetCreationDate(now);
    square->UpdateAppearance();

    IntRect device;
    square->GetDeviceRect(pv, square->GetRect(), &device);
    repaint(pv, device, 24);
    page->InvalidateAnnotInOtherViews(pv, square);
    doc->SetModified();
    doc->ClearSelectedAnnots();
    doc->AddSelectedAnnot(square);
    doc->SetFocusAnnot(square, 0);

    Object popupDict;
    if (CPDE_MarkupAnnotPopup* popup = square->GetPopup(1)) {
        popup->UpdateNote(nullptr);
        qx::pdfcore::Point anchor;
        square->GetCenter(&anchor);
        popup->UpdateNoteRect(anchor.x, anchor.y, nullptr);
        popup->ResetRect();
        popupDict = popup->GetPopupDict();
        if (popupDict.isDictionary() && !page->FindAnnotByDict(popupDict))
            page->AddAnnotDict(popupDict, -1);
    }
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, square)) {
        auto* item = new CPDE_DrawingAnnotUndoCreate(page, square->GetAnnotDict());
        item->SetName(QStringLiteral("Rect"));
        item->SetPopupDict(popupDict);
        item->SetCreationDate(now);
        undo->AddItem(doc, item, kUndoDocumentStack);
    }
    if (IPDE_Markup* markup = GetMarkupInterface(m_app))
        markup->RegisterKnownAnnot(square);
    return square;
}

IPDE_SelectionHandler* CPDE_DrawingAnnotRectangleToolHandler::GetSelectionHandler()
{
    return m_app ? m_app->GetSelectionHandlerByName("Annotation") : nullptr;
}

IReader_MousePtHandler* CPDE_DrawingAnnotRectangleToolHandler::GetMousePtHandler()
{
    return m_app ? m_app->GetMousePtHandlerByName("Annotation") : nullptr;
}
