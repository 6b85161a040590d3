// CPDE_DrawingAnnotEllipseToolHandler: the "Ellipse" tool: drags make "Circle" comments, the
// ellipse inscribed in the frame, from the "Annotation\Circle" defaults.
#pragma once

#include "annot/drawing/frame_tool.h"

#include <QPainterPath>

class CPDE_DrawingAnnotEllipseToolHandler : public CPDE_DrawingAnnotFrameToolHandler {
public:
    using CPDE_DrawingAnnotFrameToolHandler::CPDE_DrawingAnnotFrameToolHandler;

    QByteArray GetName() override { return QByteArrayLiteral("Ellipse"); }

    // The preview path of the ellipse in the device frame: a move and four curves.
    static QPainterPath EllipsePreviewPath(const QRect& frame);

protected:
    QByteArray subtype() const override { return QByteArrayLiteral("Circle"); }
    QString section() const override;
    QString subject() const override { return QStringLiteral("Oval"); }
    void drawShapePreview(QPainter* painter, const QRect& frame) override;
    std::vector<qx::pdfcore::Point> cloudPoints(
        const qx::pdfcore::Rect& rect, int count) const override;
};
