// Creation of new free text: a complete FreeText dictionary at a click or dragged box, with the
// kind's tool defaults and the module's current text format, and its first appearance.
#pragma once

#include "annot/freetext/freetext_annot.h"
#include "annot/freetext/freetext_format.h"

#include <QPoint>

class IPDE_PageView;
namespace qx::pdfcore {
class PdfFont;
}

// (ascent - descent) x size / 1000; 0 without a font program.
float GetFontLineHeight(qx::pdfcore::PdfFont* font, float size);

// A rectangle of the view's client pixels by its edges.
struct FreeTextClientRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

// `point` and `rect` are in the view's client pixels; an empty `rect` means a click. For a
// typewriter a non-zero `rect` holds page units instead, its four numbers in the order left,
// right, bottom, top.
CPDE_FreeTextAnnot* CreateFreeTextAnnot(IPDE_PageView* pageView, const QPoint& point,
    FreeTextKind kind, const FreeTextFormat* format, const FreeTextClientRect& rect,
    const QString& contents, int newFlag);
