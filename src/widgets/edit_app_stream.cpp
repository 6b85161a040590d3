/*
 * Produces PDF content-stream operators for an edit's text, its selection and the face of a push
 * button, and works out comb font sizes and button layout. BuildEditAppStream yields the text
 * operators, which GetEditTextBlock and GetPushButtonAppStream put after a colour operator inside
 * BT/ET. For a button, a temporary edit measures the caption, CalcPushButtonLayout turns that size
 * into caption and icon rectangles, and both parts are then written inside one clip. Empty text or
 * an empty face gives an empty byte array, not bare operators.
 */
#include "widgets/edit_app_stream.h"

#include "pdfcore/font.h"
#include "richtext/edit.h"
#include "richtext/edit_appstream.h"
#include "widgets/font_map.h"
#include "widgets/image.h"

#include <algorithm>
#include <cmath>
#include <memory>

using qx::pdfcore::Object;
using qx::widgets::StreamText;

namespace {

// A font size of zero selects automatic sizing; the tolerance also accepts tiny float residue such
// as 0.00005.
bool isZeroSize(float size)
{
    return std::fabs(size) < 0.0001f;
}

// Only the all-zero rectangle means "not placed"; {5, 5, 5, 5} has no area but still counts as
// placed.
bool isEmptyRect(const PWL_FloatRect& r)
{
    return r.x0 == 0 && r.y0 == 0 && r.x1 == 0 && r.y1 == 0;
}

}  // namespace

QByteArray BuildEditAppStream(IFX_Edit* edit, const qx::pdfcore::Point& offset,
    const CFVT_WordRange* range, bool continuous, char16_t password, std::set<int>* usedFonts)
{
    if (!edit)
        return {};
    CFX_Edit_FontCache cache;
    const std::string text = edit->IsRichText()
        ? GetRichEditAppStream(edit, offset, range, continuous, password, &cache)
        : GetEditAppStream(edit, offset, range, continuous, password, &cache);
    // Indices are added to whatever the caller's set already holds, so one set can gather the
    // fonts of several calls.
    if (usedFonts) {
        // The cache names each font by its index ("FXF<index>").
        for (const auto& entry : cache) {
            const std::string& name = entry.second;
            bool number = false;
            // "FXF12" gives 12, while a bare "FXF" or a non-numeric tail leaves `number` false and
            // is skipped. The flag is needed because a failed toInt returns 0, which is also a
            // valid index.
            const int index = name.size() > 3 && name.compare(0, 3, "FXF") == 0
                ? QByteArray::fromStdString(name.substr(3)).toInt(&number)
                : -1;
            if (number)
                usedFonts->insert(index);
        }
    }
    return QByteArray::fromStdString(text);
}

QByteArray BuildEditSelAppStream(
    IFX_Edit* edit, const qx::pdfcore::Point& offset, const CFVT_WordRange* range)
{
    return QByteArray::fromStdString(GetEditSelAppStream(edit, offset, range));
}

// Returns the largest size at which the font's bounding box, in thousandths of the font size, fits
// one cell. A 100 by 20 field with 5 cells and a 1000 by 1250 box allows 20 by width and 16 by
// height, so the result is 16. Zero means no size could be derived, or the font has a standard
// name.
float CalcCombFontSize(qx::pdfcore::PdfFont* font, const PWL_FloatRect& rect, int cells)
{
    if (!font || !font->program() || cells <= 0 ||
        CPWL_FontMap::IsStandardFontName(font->baseFont()))
        return 0;
    const qx::pdfcore::Rect box = font->program()->bbox();
    // The edges are truncated before subtracting, so a box from 0.2 to 0.9 becomes 0 and is caught
    // below, ahead of the divisions.
    const int boxWidth = int(box.x1) - int(box.x0);
    const int boxHeight = int(box.y1) - int(box.y0);
    if (boxWidth == 0 || boxHeight == 0)
        return 0;
    const float byWidth = (rect.x1 - rect.x0) / float(cells) * 1000.0f / float(boxWidth);
    const float byHeight = (rect.y1 - rect.y0) * 1000.0f / float(boxHeight);
    return std::min(byWidth, byHeight);
}

// Splits `r` between caption and icon, with `cw` and `ch` the measured caption size and y growing
// upwards. A part that gets no room keeps its default rectangle, as both do for an unknown layout.
PushButtonLayout CalcPushButtonLayout(
    const PWL_FloatRect& r, int layout, bool hasIcon, float fontSize, float cw, float ch)
{
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    const float third = 1.0f / 3.0f;
    const bool autoSize = isZeroSize(fontSize);
    PushButtonLayout out;
    auto captionOnly = [&]() {
        out.caption = r;
        out.icon = {};
    };
    auto split = [&](PWL_FloatRect caption, PWL_FloatRect icon) {
        out.caption = caption;
        out.icon = icon;
    };
    switch (layout) {
    case PPBL_LABEL:
        captionOnly();
        break;
    case PPBL_ICON:
        out.icon = r;
        break;
    case PPBL_ICONTOPLABELBOTTOM:
    case PPBL_LABELTOPICONBOTTOM: {
        if (!hasIcon) {
            captionOnly();
            break;
        }
        // The caption takes a band of its own height, or a third of the height when auto-sized.
        // With a height of 30 and `ch` 8 the band is 8, or 10 when auto-sized; a fixed-size
        // caption taller than `r` displaces the icon entirely.
        float band = ch;
        if (autoSize)
            band = h * third;
        else if (r.y0 + ch > r.y1) {
            captionOnly();
            break;
        }
        if (layout == PPBL_ICONTOPLABELBOTTOM)
            split({r.x0, r.y0, r.x1, r.y0 + band}, {r.x0, r.y0 + band, r.x1, r.y1});
        else
            split({r.x0, r.y1 - band, r.x1, r.y1}, {r.x0, r.y0, r.x1, r.y1 - band});
        break;
    }
    case PPBL_ICONLEFTLABELRIGHT:
    case PPBL_LABELLEFTICONRIGHT: {
        if (!hasIcon) {
            captionOnly();
            break;
        }
        float band = cw;
        // An auto-sized caption gets a third of the width, or more if its text needs it. For a
        // width of 90, `cw` 20 gives a band of 30 and `cw` 50 gives 50, while `cw` 90 leaves
        // nothing for the icon and the caption takes all.
        if (autoSize) {
            band = w * third;
            if (!(w * third > cw)) {
                if (w > cw)
                    band = cw;
                else {
                    captionOnly();
                    break;
                }
            }
        } else if (r.x0 + cw > r.x1) {
            captionOnly();
            break;
        }
        if (layout == PPBL_ICONLEFTLABELRIGHT)
            split({r.x1 - band, r.y0, r.x1, r.y1}, {r.x0, r.y0, r.x1 - band, r.y1});
        else
            split({r.x0, r.y0, r.x0 + band, r.y1}, {r.x0 + band, r.y0, r.x1, r.y1});
        break;
    }
    case PPBL_LABELOVERICON:
        split(r, r);
        break;
    default:
        break;
    }
    return out;
}

QByteArray GetPushButtonAppStream(const PWL_FloatRect& rect, IPWL_FontMap* fontMap, int fontIndex,
    const Object& icon, const Object& iconFit, const QString& caption,
    const CPWL_WidgetColor& textColor, float fontSize, int layout, int rtl,
    std::set<int>* usedFonts)
{
    struct EditDeleter {
        void operator()(IFX_Edit* edit) const { IFX_Edit::DeleteEdit(edit); }
    };
    // The edit comes from CreateEdit and must go back through DeleteEdit, which the deleter
    // ensures on every return path.
    std::unique_ptr<IFX_Edit, EditDeleter> edit(IFX_Edit::CreateEdit());
    if (!edit)
        return {};
    edit->EnableRefresh(false);
    edit->SetFontMap(fontMap, std::max(fontIndex, 0));
    edit->SetAlignmentH(1, true);
    edit->SetAlignmentV(1, true);
    edit->SetMultiLine(false, true);
    edit->SetAutoReturn(false, true);
    edit->SetDirectionRTL(rtl, false, false);
    if (isZeroSize(fontSize))
        edit->SetAutoFontSize(true, true);
    else
        edit->SetFontSize(fontSize, true);
    edit->Initialize();
    edit->SetText(caption, 1, nullptr, nullptr, 0);
    // The content is measured before the edit gets its plate rectangle, because that rectangle
    // depends on the layout computed from this size.
    const PWL_FloatRect content = edit->GetContentRect();
    const PushButtonLayout places = CalcPushButtonLayout(
        rect, layout, icon.isStream(), fontSize, content.x1 - content.x0, content.y1 - content.y0);

    // The icon is written before the caption, so with PPBL_LABELOVERICON, where both share `rect`,
    // the text paints on top.
    StreamText inner;
    {
        CPWL_Icon image;
        PWL_CREATEPARAM cp;
        cp.dwFlags = PWL_STYLE_VISIBLE;
        image.Create(cp);
        image.SetIconFit(iconFit, true);
        image.SetImageStream(icon);
        if (!isEmptyRect(places.icon)) {
            image.Move(places.icon, false, false);
            inner << image.GetImageAppStream();
        }
        image.Destroy();
    }
    if (!isEmptyRect(places.caption) && fontMap) {
        edit->SetPlateRect(places.caption, true, 0);
        const QByteArray text = BuildEditAppStream(edit.get(), {0, 0}, nullptr, true, 0, usedFonts);
        if (!text.isEmpty())
            inner << "BT\n" << GetColorAppStream(textColor, true) << text << "ET\n";
    }
    if (inner.bytes().isEmpty())
        return {};
    StreamText out;
    // q and Q confine the clip to this face, and n ends the path without painting it. The re
    // operator takes width and height, so corners (10, 20) and (110, 50) are written as "10 20 100
    // 30".
    out << "q\n"
        << rect.x0 << " " << rect.y0 << " " << (rect.x1 - rect.x0) << " " << (rect.y1 - rect.y0)
        << " re W n\n"
        << inner.bytes() << "Q\n";
    return out.bytes();
}

QByteArray GetEditTextBlock(IFX_Edit* edit, const qx::pdfcore::Point& offset,
    const CPWL_WidgetColor& color, const CFVT_WordRange* range, bool continuous, char16_t password)
{
    // No font set is passed, so callers of this block do not learn which font indices it used.
    const QByteArray text = BuildEditAppStream(edit, offset, range, continuous, password);
    if (text.isEmpty())
        return {};
    return "BT\n" + GetColorAppStream(color, true) + text + "ET\n";
}
