// CPDE_AnnotDragMark: the outline and shaded area drawn while annotations are dragged, for one
// page view at a time; painted over the page after every redraw.
#pragma once

#include "pdfcore/geometry.h"

#include <QPainterPath>
#include <QPoint>

class IPDE_DocView;
class IPDE_PageView;
class QPainter;

// Point types of AddPoint.
inline constexpr int kDragMarkMoveTo = 0;
inline constexpr int kDragMarkLineTo = 1;
inline constexpr int kDragMarkLineClose = 2;

class CPDE_AnnotDragMark {
public:
    virtual ~CPDE_AnnotDragMark() = default;

    // Appends the rectangle's outline (device pixels) to both paths; marks of another page view
    // are dropped first.
    void AddRect(IPDE_PageView* pageView, const qx::pdfcore::IntRect& rect);
    // Kind 0 adds to both paths, 1 to the fill only, 2 to the outline only; answers pointType.
    int AddPoint(IPDE_PageView* pageView, const QPoint& point, int pointType, int kind);
    void Clear();
    // Paints the marks when they belong to a page view of `view`.
    void Draw(IPDE_DocView* view, QPainter* dc);

    IPDE_PageView* GetPageView() const { return m_pageView; }
    const QPainterPath& Outline() const { return m_outline; }
    const QPainterPath& Fill() const { return m_fill; }

private:
    void own(IPDE_PageView* pageView);

    IPDE_PageView* m_pageView = nullptr;
    QPainterPath m_outline;
    QPainterPath m_fill;
};
