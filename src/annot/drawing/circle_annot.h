// CPDE_DrawingAnnotCircle: the oval comment ("Circle"): the ellipse inscribed in its drawn
// rectangle, or a cloud around it, with the tool section "Annotation\Circle".
#pragma once

#include "annot/drawing/framed_annot.h"

class CPDE_DrawingAnnotCircle : public CPDE_DrawingAnnotFramed {
public:
    using CPDE_DrawingAnnotFramed::CPDE_DrawingAnnotFramed;

    QByteArray GetSubtype() override { return QByteArrayLiteral("Circle"); }
    QString GetMarkupTypeName() override { return QStringLiteral("Circle"); }
    QString GetToolSection() const override;

    // The ellipse inscribed in the box turned by `rotation` about its centre: a move and four
    // curves, not closed; empty for an empty box.
    virtual QByteArray GetEllipsePath(
        float left, float right, float bottom, float top, float rotation);

protected:
    AppearanceStyle appearanceStyle() const override { return {"\n", 96, true}; }
    QByteArray shapePath(const Rect& rect) override;
    QByteArray cloudPath(const Rect& drawn, int count, Rect* box) override;
    bool markupAttributesFirst() const override { return true; }
};

// The registry section of the ellipse tool.
inline constexpr char16_t kCircleToolSection[] = u"Annotation\\Circle";
