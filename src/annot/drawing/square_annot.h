// CPDE_DrawingAnnotSquare: the rectangle comment ("Square"): a rectangle path inside its drawn
// rectangle, or a cloud around it, with the tool section "Annotation\Square".
#pragma once

#include "annot/drawing/framed_annot.h"

class CPDE_DrawingAnnotSquare : public CPDE_DrawingAnnotFramed {
public:
    using CPDE_DrawingAnnotFramed::CPDE_DrawingAnnotFramed;

    QByteArray GetSubtype() override { return QByteArrayLiteral("Square"); }
    QString GetMarkupTypeName() override { return QStringLiteral("Square"); }
    QString GetToolSection() const override;

protected:
    AppearanceStyle appearanceStyle() const override { return {" ", 100, false}; }
    QByteArray shapePath(const Rect& rect) override;
    QByteArray cloudPath(const Rect& drawn, int count, Rect* box) override;
    bool markupAttributesFirst() const override { return false; }
};

// The registry section of the rectangle tool.
inline constexpr char16_t kSquareToolSection[] = u"Annotation\\Square";
