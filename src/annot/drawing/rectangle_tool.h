// CPDE_DrawingAnnotRectangleToolHandler: the "Rectangle" tool: drags make "Square" comments from
// the "Annotation\Square" defaults.
#pragma once

#include "annot/drawing/frame_tool.h"

class CPDE_DrawingAnnotRectangleToolHandler : public CPDE_DrawingAnnotFrameToolHandler {
public:
    using CPDE_DrawingAnnotFrameToolHandler::CPDE_DrawingAnnotFrameToolHandler;

    QByteArray GetName() override { return QByteArrayLiteral("Rectangle"); }

protected:
    QByteArray subtype() const override { return QByteArrayLiteral("Square"); }
    QString section() const override;
    QString subject() const override { return QStringLiteral("Rect"); }
    void drawShapePreview(QPainter* painter, const QRect& frame) override;
    std::vector<qx::pdfcore::Point> cloudPoints(
        const qx::pdfcore::Rect& rect, int count) const override;
};
