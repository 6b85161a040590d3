// CPDE_DrawingAnnotLineToolHandler and CPDE_DrawingAnnotArrowToolHandler: the "Line" and "Arrow"
// tools. A drag on a page shows the rubber-band line (Shift snaps it to 45 degrees) and makes a
// "Line" comment from the tool's registry defaults on release, selected with its pop-up and one
// undo step; with Ctrl held at the start the drag selects the lines it touches instead.
#pragma once

#include "annot/drawing/drawing_tool_base.h"
#include "pdfcore/geometry.h"

#include <QPoint>
#include <QString>

class IPDE_App;
class CPDE_DrawingAnnotLine;

class CPDE_DrawingAnnotLineToolHandler : public CPDE_DrawingAnnotToolBase {
public:
    using CPDE_DrawingAnnotToolBase::CPDE_DrawingAnnotToolBase;

    QByteArray GetName() override { return QByteArrayLiteral("Line"); }
    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    BOOL OnKeyDown(unsigned key, unsigned flags) override;
    BOOL IsTracking() override { return m_tracking; }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnMouseWheel(IPDE_PageView*, unsigned, short, const QPoint&) override
    {
        return m_tracking;
    }
    void Draw(IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved) override;

    const QPoint& GetStartPoint() const { return m_start; }
    const QPoint& GetCurrentPoint() const { return m_current; }
    BOOL IsMarquee() const { return m_marquee; }

protected:
    virtual QString section() const;
    virtual QString subject() const { return QStringLiteral("Line Tool"); }
    virtual QString undoName() const { return QStringLiteral("Line"); }
    // The end ending of the preview when the section has none.
    virtual int previewEndDefault() const { return 0; }
    // Fills the new line from the section's defaults.
    virtual void setProperties(CPDE_DrawingAnnotLine* line, const QPointF& s, const QPointF& e);

private:
    void finish();
    void create(IPDE_PageView* pv, const QPointF& s, const QPointF& e);

    QPoint m_start;
    QPoint m_current;
    BOOL m_tracking = 0;
    IPDE_PageView* m_pageView = nullptr;
    BOOL m_marquee = 0;
    qx::pdfcore::IntRect m_marqueeRect;
};

class CPDE_DrawingAnnotArrowToolHandler : public CPDE_DrawingAnnotLineToolHandler {
public:
    using CPDE_DrawingAnnotLineToolHandler::CPDE_DrawingAnnotLineToolHandler;
    QByteArray GetName() override { return QByteArrayLiteral("Arrow"); }

protected:
    QString section() const override;
    QString subject() const override { return QStringLiteral("Arrow"); }
    QString undoName() const override { return QStringLiteral("Arrow"); }
    void setProperties(CPDE_DrawingAnnotLine* line, const QPointF& s, const QPointF& e) override;
};
