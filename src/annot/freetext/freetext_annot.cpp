/*
 * Reads and writes the PDF dictionary of a free text annotation, which may be a text box, a
 * typewriter text or a callout. The kind is derived from the dictionary at each call and decides
 * which rectangles, minimum sizes and saved defaults apply. The annotation rectangle is the outer
 * one: GetTextRect goes inward from it through RD and the border width, and RectFromTextRect goes
 * the opposite way. The border colour is cached outside the dictionary, so code that replaces the
 * default appearance has to update or reset that cache. The XFDF methods turn the same keys into
 * attributes and child elements and back.
 */
#include "annot/freetext/freetext_annot.h"

#include "annot/freetext/callout_geometry.h"
#include "annot/freetext/freetext_module.h"
#include "annot/markup/appearance_paths.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_utils.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/number_format.h"
#include "pdfcore/page.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

using qx::pdfcore::Document;
using qx::pdfcore::Point;

namespace {

// Largest difference at which SetRectWithMinimum still takes two coordinates as equal.
constexpr float kTolerance = 1e-4f;

// Anything that is not an array gives an empty list, so callers need to check only the size.
std::vector<float> numbersOf(const qx::pdfcore::Object& array)
{
    std::vector<float> out;
    if (!array.isArray())
        return out;
    for (int i = 0; i < array.size(); ++i)
        out.push_back(float(array.at(i).toReal()));
    return out;
}

std::vector<double> numbersOfText(const char* text)
{
    std::vector<double> out;
    if (!text)
        return out;
    // Empty parts are skipped, so "1,,2" gives two numbers, and later values move up. Text that is
    // not a number counts as 0.
    for (const QByteArray& part : QByteArray(text).split(','))
        if (!part.trimmed().isEmpty())
            out.push_back(part.trimmed().toDouble());
    return out;
}

std::string sixDecimals(double value)
{
    return qx::pdfcore::formatF(value, 6);
}

// The numbers joined by commas, six decimals each.
std::string joinedNumbers(const std::vector<float>& numbers)
{
    std::string out;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i)
            out += ',';
        out += sixDecimals(numbers[i]);
    }
    return out;
}

int normalizedRotation(int degrees)
{
    // The remainder keeps the sign of its input: 450 gives 90, while -90 stays -90 and becomes 270
    // in the next step.
    degrees %= 360;
    return degrees < 0 ? degrees + 360 : degrees;
}

// Treats rd as four distances from the edges, not as a rectangle. (0, 0, 100, 50) with (10, 5, 10,
// 5) gives (10, 5, 90, 45). Distances that are too large produce a reversed rectangle, which
// GetTextRect handles itself.
CPDE_Annot::Rect shrunk(const CPDE_Annot::Rect& r, const CPDE_Annot::Rect& rd)
{
    return {r.x0 + rd.x0, r.y0 + rd.y0, r.x1 - rd.x1, r.y1 - rd.y1};
}

}  // namespace

FreeTextKind GetFreeTextKindOfDict(const qx::pdfcore::Object& annotDict)
{
    const qx::pdfcore::Object it = annotDict.get("IT");
    const std::string name = it.isName() ? it.toName() : std::string();
    if (name == "FreeTextTypewriter")
        return FreeTextKind::Typewriter;
    if (name == "FreeTextCallout")
        return FreeTextKind::Callout;
    // A missing or unknown intent counts as a text box.
    return FreeTextKind::TextBox;
}

CPDE_FreeTextAnnot::CPDE_FreeTextAnnot(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page)
    : CPDE_MarkupAnnot(coreAnnot, page)
{
    // Fills the six dash presets, numbered from 1. Border type indexes 2 to 7 refer to them, so
    // preset slot i belongs to index i + 2.
    for (int i = 0; i < 6; ++i)
        MakeDashPreset(m_dashPresets[i], i + 1);
}

CPDE_FreeTextAnnot::~CPDE_FreeTextAnnot() = default;

FreeTextKind CPDE_FreeTextAnnot::GetKind()
{
    return GetFreeTextKindOfDict(GetAnnotDict());
}

QByteArray CPDE_FreeTextAnnot::GetIntentName()
{
    // These spellings differ from the intent names stored in the dictionary and cannot be compared
    // with them.
    switch (GetKind()) {
    case FreeTextKind::Typewriter:
        return QByteArrayLiteral("TypeWriter");
    case FreeTextKind::Callout:
        return QByteArrayLiteral("CallOut");
    default:
        return QByteArrayLiteral("TextBox");
    }
}

// The callout value is the text box value plus the bit 512, and all three values contain the bit
// 2048.
int CPDE_FreeTextAnnot::GetAppearancePropertyMask()
{
    switch (GetKind()) {
    case FreeTextKind::Typewriter:
        return 2048;
    case FreeTextKind::Callout:
        return 3015;
    default:
        return 2503;
    }
}

int CPDE_FreeTextAnnot::borderWidth()
{
    // Stays 1 if GetBorderWidth stores nothing.
    int w = 1;
    GetBorderWidth(&w);
    return w;
}

int CPDE_FreeTextAnnot::rotation360()
{
    return normalizedRotation(GetRotate());
}

BOOL CPDE_FreeTextAnnot::IsCloudy()
{
    int effect = 0;
    GetBorderEffect(&effect);
    return effect == 1 ? 1 : 0;
}

BOOL CPDE_FreeTextAnnot::HasContentRect()
{
    return GetKind() == FreeTextKind::Callout || IsCloudy() ? 1 : 0;
}

CPDE_Annot::Rect CPDE_FreeTextAnnot::GetContentRect()
{
    return GetInnerRect();
}

// ---- Simple keys ----

int CPDE_FreeTextAnnot::GetAlignment()
{
    return int(GetAnnotDict().get("Q").toInt(0));
}

void CPDE_FreeTextAnnot::SetAlignment(int alignment)
{
    GetAnnotDict().set("Q", Object::integer(alignment));
}

int CPDE_FreeTextAnnot::GetRotate()
{
    int r = 0;
    CPDE_MarkupAnnot::GetRotate(&r);
    return r;
}

void CPDE_FreeTextAnnot::GetCalloutStart(Point* out)
{
    const std::vector<float> cl = numbersOf(GetAnnotDict().get("CL"));
    *out = cl.size() >= 2 ? Point {cl[0], cl[1]} : Point {};
}

void CPDE_FreeTextAnnot::GetCalloutKnee(Point* out)
{
    // CL holds four numbers for a straight line or six for one with a knee. Without a knee the
    // result is the origin, so HasCalloutKnee is the way to tell a missing knee from one at (0,
    // 0).
    const std::vector<float> cl = numbersOf(GetAnnotDict().get("CL"));
    *out = cl.size() == 6 ? Point {cl[2], cl[3]} : Point {};
}

void CPDE_FreeTextAnnot::GetCalloutEnd(Point* out)
{
    const std::vector<float> cl = numbersOf(GetAnnotDict().get("CL"));
    // The end is the last point, so its position in the array depends on whether there is a knee.
    if (cl.size() == 4)
        *out = {cl[2], cl[3]};
    else if (cl.size() == 6)
        *out = {cl[4], cl[5]};
    else
        *out = {};
}

BOOL CPDE_FreeTextAnnot::HasCalloutKnee()
{
    const Object cl = GetAnnotDict().get("CL");
    return cl.isArray() && cl.size() == 6 ? 1 : 0;
}

void CPDE_FreeTextAnnot::SetCalloutLine(const Point& start, const Point& knee, const Point& end)
{
    // Writes start and end first, then puts the knee between them. Both inserts use index 2, so y
    // goes in first and x pushes it to index 3: sx, sy, ex, ey becomes sx, sy, kx, ky, ex, ey.
    SetCalloutLineNoKnee(start, end);
    Object cl = GetAnnotDict().get("CL");
    // The array can still be missing here if there was no document to create it in.
    if (cl.isArray()) {
        cl.insert(2, Object::real(knee.y));
        cl.insert(2, Object::real(knee.x));
    }
}

void CPDE_FreeTextAnnot::SetCalloutLineNoKnee(const Point& start, const Point& end)
{
    Document* doc = pdfDocument();
    Object dict = GetAnnotDict();
    Object cl = dict.get("CL");
    // An existing array is refilled in place, so other references to it see the new line. Without
    // an array and without a document nothing is written.
    if (!cl.isArray()) {
        if (!doc)
            return;
        cl = Object::addIndirect(*doc, Object::newArray(*doc, 6));
        dict.set("CL", cl);
    }
    while (cl.size() > 0)
        cl.removeAt(cl.size() - 1);
    for (float v : {start.x, start.y, end.x, end.y})
        cl.append(Object::real(v));
}

void CPDE_FreeTextAnnot::GetRD(Rect* out)
{
    // A missing or short RD gives four zeros, which makes the inner rectangle equal to the outer
    // one.
    const std::vector<float> rd = numbersOf(GetAnnotDict().get("RD"));
    *out = rd.size() >= 4 ? Rect {rd[0], rd[1], rd[2], rd[3]} : Rect {};
}

BOOL CPDE_FreeTextAnnot::HasRD()
{
    // Separates a missing RD from one that is all zeros, which GetRD cannot do.
    return GetAnnotDict().contains("RD") ? 1 : 0;
}

void CPDE_FreeTextAnnot::SetRD(const Rect& rd)
{
    Document* doc = pdfDocument();
    if (!doc)
        return;
    Object array = Object::newArray(*doc, 4);
    for (float v : {rd.x0, rd.y0, rd.x1, rd.y1})
        array.append(Object::real(v));
    GetAnnotDict().set("RD", array);
}

QByteArray CPDE_FreeTextAnnot::GetDefaultStyle()
{
    const Object ds = GetAnnotDict().get("DS");
    return ds.isString() ? ds.toBytes() : QByteArray();
}

QByteArray CPDE_FreeTextAnnot::MakeDefaultStyle()
{
    IPDE_PEPage* page = GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    CPDE_FreeTextAnnotModule* module = doc ? GetFreeTextModule(doc->GetApp()) : nullptr;
    FreeTextFormat fallback;
    const FreeTextFormat& format = module ? *module->GetCurrentFormat() : fallback;
    float size = GetTextFontSize();
    // Sizes whose whole part is 0, such as 0.5, are replaced by the size from the tool format.
    if (int(size) == 0)
        size = format.fontSize;
    char color[16];
    // A COLORREF has red in its lowest byte, so the bytes are taken from low to high: 0x0000FF
    // gives "#FF0000".
    std::snprintf(color, sizeof color, "#%02X%02X%02X", format.borderColor & 0xff,
        (format.borderColor >> 8) & 0xff, (format.borderColor >> 16) & 0xff);
    QByteArray ds = "font: Helvetica ,sans-serif ";
    ds += QByteArray::fromStdString(qx::pdfcore::formatF(size, 2));
    ds += "pt;color:";
    ds += color;
    return ds;
}

void CPDE_FreeTextAnnot::UpdateDefaultStyle()
{
    GetAnnotDict().set("DS", Object::string(MakeDefaultStyle()));
}

// ---- Colours ----

COLORREF CPDE_FreeTextAnnot::GetBorderColor()
{
    // -1 means that no colour has been read yet. A colour of three bytes can never have this
    // value.
    if (m_borderColorCache != -1)
        return COLORREF(m_borderColorCache);
    CPDE_MarkupAnnotDefAppearance da;
    if (GetDefaultAppearance(&da) && !da.GetString().isEmpty() && da.HasColor(0)) {
        COLORREF color = 0;
        int type = 0;
        da.GetColor(&color, &type, 0);
        m_borderColorCache = int(color);
        return color;
    }
    // Plain red as a COLORREF. The fallback is not cached, so a colour added to the default
    // appearance later is still found.
    return 255;
}

void CPDE_FreeTextAnnot::SetBorderColor(COLORREF color)
{
    // Cache and default appearance change together; otherwise GetBorderColor would go on returning
    // the old colour.
    m_borderColorCache = int(color);
    CPDE_MarkupAnnotDefAppearance da;
    GetDefaultAppearance(&da);
    da.SetColor(color, kDAColorRGB, 0);
    SetDefaultAppearance(da);
}

void CPDE_FreeTextAnnot::SetColor(COLORREF color, BOOL ignored)
{
    (void)ignored;
    SetBorderColor(color);
}

BOOL CPDE_FreeTextAnnot::GetColor(COLORREF* out)
{
    if (out)
        *out = GetBorderColor();
    return 1;
}

BOOL CPDE_FreeTextAnnot::GetFillColor(COLORREF* out)
{
    if (!GetAnnotDict().contains("C"))
        return 0;
    // The base version is named explicitly because GetColor of this class returns the border
    // colour.
    return CPDE_Annot::GetColor(out) ? 1 : 0;
}

void CPDE_FreeTextAnnot::RemoveFillColor()
{
    GetAnnotDict().remove("C");
}

void CPDE_FreeTextAnnot::SetInteriorColor(COLORREF color, int noFill)
{
    if (noFill) {
        // No fill is expressed by the absence of C, not by a special colour.
        RemoveFillColor();
        return;
    }
    Document* doc = pdfDocument();
    if (!doc)
        return;
    Object c = Object::newArray(*doc, 3);
    // The shifts take red, green and blue in this order, so 0x0000FF is stored as 1, 0, 0.
    for (int shift : {0, 8, 16})
        c.append(Object::real(((color >> shift) & 0xff) / 255.0));
    GetAnnotDict().set("C", c);
}

BOOL CPDE_FreeTextAnnot::GetInteriorColor(COLORREF* out, BOOL* noFill)
{
    COLORREF dummy = 0;
    if (!out)
        out = &dummy;
    *out = 0;
    const Object c = GetAnnotDict().get("C");
    if (!c.isArray()) {
        // noFill is written only on this path, so the caller has to set it to 0 before the call.
        if (noFill)
            *noFill = 1;
        return 0;
    }
    auto at = [&](int i) { return c.at(i).toReal(); };
    auto channel = [](double v) { return int(v * 255) & 0xff; };
    // The number of entries selects the colour space: one is grey, three RGB, four CMYK. For CMYK
    // the black part is added to each ink and capped at 1: cyan 0.2 with black 0.5 leaves 0.3 for
    // red, which is cut to 76. Other counts leave black.
    switch (c.size()) {
    case 1:
        *out = MakeColorRef(channel(at(0)), channel(at(0)), channel(at(0)));
        break;
    case 3:
        *out = MakeColorRef(channel(at(0)), channel(at(1)), channel(at(2)));
        break;
    case 4:
        *out = MakeColorRef(channel(1 - std::min(1.0, at(0) + at(3))),
            channel(1 - std::min(1.0, at(1) + at(3))), channel(1 - std::min(1.0, at(2) + at(3))));
        break;
    default:
        break;
    }
    return 1;
}

// Returns 1 only if the default appearance was replaced.
BOOL CPDE_FreeTextAnnot::EnsureDefaultAppearance()
{
    if (GetAnnotDict().isNull())
        return 0;
    CPDE_MarkupAnnotDefAppearance da;
    GetDefaultAppearance(&da);
    QByteArray font;
    float size = -1;
    da.GetFont(&font, &size);
    // A usable default appearance needs a font name, a size that is not negative and a Tf
    // operator. If one of them is missing, the string is rebuilt.
    if (!font.isEmpty() && size >= 0 && da.HasOperator("Tf", 2))
        return 0;
    CPDE_MarkupAnnotDefAppearance made;
    SetDefaultAppearanceFont(&made, "Helvetica", 12);
    // The new string holds the Helvetica setting and then the old colour, or black if there was
    // none.
    made.SetString(made.GetString().trimmed() + ' ' +
        (da.HasColor(0) ? da.GetColorString(0) : QByteArray("0 g")));
    // The string is about to be replaced, so the next GetBorderColor has to read it again.
    m_borderColorCache = -1;
    SetDefaultAppearance(made);
    return 1;
}

void CPDE_FreeTextAnnot::SetFontAndSize(const QByteArray& fontName, float size)
{
    CPDE_MarkupAnnotDefAppearance da;
    // Starting from the current string keeps its other parts, such as the colour, when the font
    // changes.
    GetDefaultAppearance(&da);
    SetDefaultAppearanceFont(&da, fontName, size);
    SetDefaultAppearance(da);
}

// ---- Border type ----

BOOL CPDE_FreeTextAnnot::GetBorderTypeIndex(int* out)
{
    int dummy = 0;
    if (!out)
        out = &dummy;
    // Cloudy is tested before the line style, as a cloudy border may also have one. Intensities 1
    // and 2 give the indexes 8 and 9 that SetBorderTypeIndex accepts.
    if (IsCloudy()) {
        int intensity = 0;
        GetBorderEffectIntensity(&intensity);
        *out = 7 + intensity;
        return 1;
    }
    int style = 0;
    // Here the output keeps the value it came with, so callers should initialise it, as
    // WriteDefaultBorderType does with 0.
    if (!GetBorderStyle(&style) && style == 0)
        return 1;
    if (style == 1) {
        *out = 1;
    } else if (style == 2) {
        CPDE_MarkupAnnotDashPattern pattern;
        GetDashPattern(&pattern);
        // A dashed border is recognised by comparing its pattern with the presets. A pattern that
        // matches none gives index 0 and is the one case that returns 0.
        for (int i = 0; i < 6; ++i)
            if (pattern == m_dashPresets[i]) {
                *out = 2 + i;
                return 1;
            }
        *out = 0;
        return 0;
    }
    return 1;
}

void CPDE_FreeTextAnnot::SetBorderTypeIndex(int index)
{
    if (index == 1) {
        // The effect has to be turned off for plain and dashed borders; a cloud left on would win
        // in GetBorderTypeIndex and in the rectangle methods.
        SetBorderEffect(0);
        SetBorderStyle(1);
    } else if (index >= 2 && index <= 7) {
        SetBorderEffect(0);
        SetBorderStyle(2);
        SetDashPattern(m_dashPresets[index - 2]);
    } else if (index == 8 || index == 9) {
        bsDict();
        // Gives the cloud outline a width of at least 1. Indexes outside 1 to 9 change nothing.
        if (borderWidth() < 1)
            SetBorderWidth(1);
        SetBorderEffect(1);
        SetBorderEffectIntensity(index == 8 ? 1.0f : 2.0f);
    }
}

BOOL CPDE_FreeTextAnnot::IsSmartFill()
{
    return GetAnnotDict().get("CreateMethod").isName("SmartFill") ? 1 : 0;
}

// ---- Rectangles ----

void CPDE_FreeTextAnnot::GetTextRect(Rect* out)
{
    Rect r = GetRect();
    const float w = float(borderWidth());
    Rect rd;
    GetRD(&rd);
    // A plain text box is inset by its border width, a cloudy one by RD alone. A callout is always
    // inset by RD, which leaves out the line, and by the border too unless it is cloudy. For a
    // callout of (0, 0, 200, 100) with RD (50, 0, 0, 0) and width 2 the result is (52, 2, 198,
    // 98).
    switch (GetKind()) {
    case FreeTextKind::TextBox:
        r = IsCloudy() ? shrunk(r, rd) : GrowFloatRect(r, -w);
        break;
    case FreeTextKind::Callout:
        r = shrunk(r, rd);
        if (!IsCloudy())
            r = GrowFloatRect(r, -w);
        break;
    case FreeTextKind::Typewriter:
        break;
    }
    // Insets larger than the rectangle would turn it over. It collapses to its middle instead:
    // edges 12 and 8 both become 10.
    if (r.x0 > r.x1)
        r.x0 = r.x1 = (r.x0 + r.x1) / 2;
    if (r.y0 > r.y1)
        r.y0 = r.y1 = (r.y0 + r.y1) / 2;
    *out = r;
}

CPDE_Annot::Rect CPDE_FreeTextAnnot::GetInnerRect()
{
    Rect rd;
    GetRD(&rd);
    return shrunk(GetRect(), rd);
}

// Computes the outer rectangle that a given text rectangle needs, including border, cloud and
// callout line. The result goes only to out; neither the annotation rectangle nor CL is changed.
void CPDE_FreeTextAnnot::RectFromTextRect(Rect* out, const Rect& textRect, BOOL recompute)
{
    const FreeTextKind kind = GetKind();
    if (kind == FreeTextKind::Typewriter) {
        *out = textRect;
        return;
    }
    const float w = float(borderWidth());
    Rect box;
    if (IsCloudy()) {
        int intensity = 0;
        GetBorderEffectIntensity(&intensity);
        int count = CloudArcCount(textRect, intensity);
        QByteArray path;
        // Called for the bounds of the cloud; the path itself is not used here.
        BuildCloudyBorderPath(box, path, textRect, count, 0);
        // A stroke is centred on its path, so half of its width lies outside.
        box = GrowFloatRect(box, w / 2);
    } else {
        box = GrowFloatRect(textRect, w);
    }
    if (kind == FreeTextKind::Callout) {
        Point start;
        Point end;
        Point knee;
        GetCalloutStart(&start);
        GetCalloutEnd(&end);
        // A straight line uses its end as the knee, so the direction of the line ending and the
        // box around the knee can be computed in the same way.
        if (HasCalloutKnee())
            GetCalloutKnee(&knee);
        else
            knee = end;
        // Needed when the text rectangle has moved and the stored knee and end no longer fit it.
        // The tip stays where it is.
        if (recompute)
            ComputeCalloutElbow(start, textRect, &knee, &end, GetKneeOffset());
        const Rect kneeBox {knee.x - w, knee.y - w, knee.x + w, knee.y + w};
        int style = 0;
        GetLineEndingStart(&style);
        Rect ending;
        // The ending points from the knee towards the tip. It may reach beyond the tip, so its own
        // bounds are added, widened by the border width.
        BuildCalloutLineEnding(
            &ending, nullptr, start, {start.x - knee.x, start.y - knee.y}, style, w);
        UnionFloatRect(&box, box, GrowFloatRect(ending, w));
        UnionFloatRect(&box, box, kneeBox);
    }
    *out = box;
}

// The smallest width across the content. Room of 10 units is kept across the lines of text, which
// is the height at 0 and 180 degrees but the width at 90 and 270. With a plain border of width 2
// this gives 4 upright and 14 turned.
float CPDE_FreeTextAnnot::GetInnerMinWidth()
{
    const float w = float(borderWidth());
    const bool c = IsCloudy();
    switch (rotation360()) {
    case 0:
    case 180:
        return c ? 1 : 2 * w;
    case 90:
    case 270:
        return c ? 10 : 2 * w + 10;
    default:
        return 1;
    }
}

// Mirrors GetInnerMinWidth with the two directions exchanged: a plain border of width 2 gives 14
// upright and 4 turned.
float CPDE_FreeTextAnnot::GetInnerMinHeight()
{
    const float w = float(borderWidth());
    const bool c = IsCloudy();
    switch (rotation360()) {
    case 0:
    case 180:
        return c ? 10 : 2 * w + 10;
    case 90:
    case 270:
        return c ? 1 : 2 * w;
    default:
        return 1;
    }
}

float CPDE_FreeTextAnnot::GetMinWidth()
{
    const float w = float(borderWidth());
    const int r = rotation360();
    float extra = 0;
    switch (GetKind()) {
    case FreeTextKind::TextBox:
        if (IsCloudy()) {
            Rect rd;
            GetRD(&rd);
            if (r == 0 || r == 180)
                extra = rd.x0 + rd.x1;
            else if (r == 90 || r == 270)
                extra = rd.y0 + rd.y1;
        } else {
            extra = 2 * w;
        }
        break;
    case FreeTextKind::Callout:
        // Adds a border on both sides to the inner minimum: an upright plain callout with width 2
        // needs 4 + 4 = 8.
        extra = 2 * w;
        break;
    case FreeTextKind::Typewriter:
        break;
    }
    return GetInnerMinWidth() + extra;
}

float CPDE_FreeTextAnnot::GetMinHeight()
{
    const float w = float(borderWidth());
    const int r = rotation360();
    float extra = 0;
    switch (GetKind()) {
    case FreeTextKind::TextBox:
        if (IsCloudy()) {
            Rect rd;
            GetRD(&rd);
            if (r == 0 || r == 180)
                extra = rd.y0 + rd.y1;
            else if (r == 90 || r == 270)
                extra = rd.x0 + rd.x1;
        }
        break;
    case FreeTextKind::Callout:
        // For an upright plain callout with width 2 the result is 14 + 4 = 18.
        extra = 2 * w;
        break;
    case FreeTextKind::Typewriter:
        break;
    }
    return GetInnerMinHeight() + extra;
}

BOOL CPDE_FreeTextAnnot::ResizesByInnerRect()
{
    // A callout is resized by its text box, as its outer rectangle also covers the line. A text
    // box needs this only while it is cloudy.
    switch (GetKind()) {
    case FreeTextKind::Callout:
        return 1;
    case FreeTextKind::Typewriter:
        return 0;
    default:
        return IsCloudy();
    }
}

// A rectangle that is short in one direction is raised to the minimum there only; the other
// edges keep their place (raising both unconditionally would cut a tall narrow box).
void CPDE_FreeTextAnnot::SetRectWithMinimum(const Rect& rect)
{
    const float minW = GetMinWidth();
    const float minH = GetMinHeight();
    Rect r = rect;
    const bool wide = r.x1 - r.x0 > minW;
    const bool high = r.y1 - r.y0 > minH;
    if (!wide || !high) {
        const Rect cur = GetRect();
        auto same = [](float a, float b) { return std::fabs(a - b) < kTolerance; };
        // The corner that did not move shows which side is being dragged, and the missing size is
        // added on that side. With a minimum of 8 by 14 and the lower left corner fixed, (10, 10,
        // 12, 60) becomes (10, 10, 18, 60).
        if (same(r.x0, cur.x0) && same(r.y0, cur.y0)) {
            if (!wide)
                r.x1 = r.x0 + minW;
            if (!high)
                r.y1 = r.y0 + minH;
        } else if (same(r.x1, cur.x1) && same(r.y1, cur.y1)) {
            if (!wide)
                r.x0 = r.x1 - minW;
            if (!high)
                r.y0 = r.y1 - minH;
        } else {
            // If neither corner matches the current rectangle, the lower left corner of the new
            // one is kept.
            r.x1 = std::max(r.x1, r.x0 + minW);
            r.y1 = std::max(r.y1, r.y0 + minH);
        }
    }
    SetRect(r);
}

void CPDE_FreeTextAnnot::SetContentsText(const QString& text)
{
    QString contents = text;
    // Line breaks are stored as a single carriage return. A line feed that stands alone is left as
    // it is.
    contents.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    SetContents(contents);
}

// ---- Tool defaults ----

BOOL CPDE_FreeTextAnnot::WriteDefaultBorderType(
    IReader_RegistryManager* store, const QString& section)
{
    int index = 0;
    GetBorderTypeIndex(&index);
    return store ? store->WriteProfileInt(section, QStringLiteral("BorderStyle"), index) : 0;
}

BOOL CPDE_FreeTextAnnot::SaveToolDefaults(IReader_RegistryManager* store, const QString& flag)
{
    (void)flag;
    // Having no store is not treated as a failure.
    if (!store)
        return 1;
    switch (GetKind()) {
    case FreeTextKind::Typewriter:
        SaveOpacity(store, kFreeTextTypeWriterSection);
        SaveAuthor(store, kFreeTextTypeWriterSection);
        SaveSubject(store, kFreeTextTypeWriterSection);
        break;
    case FreeTextKind::TextBox:
    case FreeTextKind::Callout: {
        const bool box = GetKind() == FreeTextKind::TextBox;
        const QString& section = box ? kFreeTextTextBoxSection : kFreeTextCallOutSection;
        SaveOpacity(store, section);
        SaveThickness(store, section);
        WriteDefaultBorderType(store, section);
        SaveLineStarting(store, section);
        SaveFillColor(store, section);
        SaveAuthor(store, section);
        SaveSubject(store, section);
        SaveColor(store, section);
        if (box)
            WriteDefaultBorderType(store, section);
        break;
    }
    }
    return 1;
}

QByteArray CPDE_FreeTextAnnot::GetLineEndingName(int style)
{
    static const char* const names[] = {"Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow",
        "Butt", "ROpenArrow", "RClosedArrow", "Slash"};
    // Styles count from 1, so the table is read at style - 1; values outside 1 to 9 give "None".
    return style >= 1 && style <= 9 ? QByteArray(names[style - 1]) : QByteArrayLiteral("None");
}

// ---- Page changes ----

void CPDE_FreeTextAnnot::MoveRelatedToPage(IPDE_PEPage* source, IPDE_PEPage* target)
{
    Object popupDict;
    bool wasOpen = false;
    if (m_pPopup) {
        // The dictionary and the open state have to be read before the popup object is deleted,
        // because the new popup is made from them below.
        popupDict = m_pPopup->GetPopupDict();
        wasOpen = m_pPopup->IsOpen();
        delete m_pPopup;
        m_pPopup = nullptr;
    }
    auto pageRotation = [](IPDE_PEPage* page) {
        IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
        Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
        const int index = page ? page->GetPageIndex() : -1;
        return pdf && index >= 0 && index < pdf->pageCount()
            ? qx::pdfcore::pageRotation(*pdf, index)
            : 0;
    };
    // Changes the rotation by the difference between the pages, so the text keeps its direction on
    // the screen. An annotation at 0 that goes from a page turned by 90 to one turned by 0 gets
    // 270; adding 360 keeps the sum from going negative.
    if (source && target)
        SetRotate((GetRotate() + pageRotation(target) - pageRotation(source) + 360) % 360);
    CPDE_MarkupAnnot::MoveRelatedToPage(source, target);
    // Without an earlier popup there is nothing to rebuild.
    if (!popupDict.isDictionary())
        return;
    // The popup is created again only after the base class has moved the annotation, and it is
    // shown in the state it had before.
    CPDE_MarkupAnnotPopup* popup = CreatePopup(popupDict);
    popup->UpdateNoteDate(nullptr);
    popup->MoveToPage(source, target);
    popup->UpdateNote(nullptr);
    popup->ResetRect();
    popup->SetNoteRect(popup->GetPopupRect(), nullptr);
    popup->ShowNote(wasOpen ? 1 : 0, nullptr);
}

// ---- XFDF ----

void CPDE_FreeTextAnnot::ExportToXfdf(pugi::xml_node element)
{
    const Object dict = GetAnnotDict();
    auto attribute = [&](const char* name, const std::string& value) {
        element.append_attribute(name) = value.c_str();
    };
    const std::vector<float> quads = numbersOf(dict.get("QuadPoints"));
    if (!quads.empty())
        attribute("coords", joinedNumbers(quads));
    int width = 0;
    if (GetBorderWidth(&width))
        attribute("width", std::to_string(width));
    CPDE_MarkupAnnotDashPattern pattern;
    GetDashPattern(&pattern);
    std::string dashes;
    for (int i = 0; pattern.m_pEntries && i < pattern.m_nCount; ++i) {
        if (i)
            dashes += ',';
        dashes += std::to_string(pattern.m_pEntries[i].dash) + ',' +
            std::to_string(pattern.m_pEntries[i].gap);
    }
    // Written even when there is no pattern, as an empty string. Each entry adds its dash and gap,
    // so one entry of 3 and 2 gives "3,2".
    attribute("dashes", dashes);
    int style = 0;
    if (GetBorderStyle(&style)) {
        static const char* const styles[] = {"solid", "dash", "bevelled", "inset", "underline"};
        if (style >= 1 && style <= 5)
            attribute("style", styles[style - 1]);
    }
    attribute("rotation", std::to_string(GetRotate()));
    const int q = GetAlignment();
    // Values other than 0 and 1 are written as "right".
    attribute("justification", q == 0 ? "left" : q == 1 ? "centered" : "right");
    CPDE_MarkupAnnotDefAppearance da;
    GetDefaultAppearance(&da);
    // The string is held in the local 8-bit encoding, while pugixml text is UTF-8.
    if (!da.GetString().isEmpty())
        element.append_child("defaultappearance").text() =
            QString::fromLocal8Bit(da.GetString()).toUtf8().constData();
    const QByteArray ds = GetDefaultStyle();
    if (!ds.isEmpty())
        element.append_child("defaultstyle").text() =
            QString::fromLocal8Bit(ds).toUtf8().constData();
    const std::vector<float> cl = numbersOf(dict.get("CL"));
    if (!cl.empty())
        attribute("callout", joinedNumbers(cl));
    // Tests for the key itself, as GetRD would return zeros and an annotation without RD would get
    // a fringe.
    if (HasRD()) {
        Rect rd;
        GetRD(&rd);
        attribute("fringe", joinedNumbers({rd.x0, rd.y0, rd.x1, rd.y1}));
    }
    const Object le = dict.get("LE");
    // Only a complete pair is written, because head and tail are told apart by position.
    if (le.isArray() && le.size() == 2) {
        attribute("head", le.at(0).toName());
        attribute("tail", le.at(1).toName());
    }
    int intensity = 0;
    if (dict.get("BE").isDictionary() && IsCloudy() && GetBorderEffectIntensity(&intensity))
        attribute("intensity", std::to_string(intensity));
    CPDE_MarkupAnnot::ExportToXfdf(element);
}

void CPDE_FreeTextAnnot::ImportFromXfdf(pugi::xml_node element)
{
    // The import may replace the default appearance, so a cached colour could be out of date.
    m_borderColorCache = -1;
    // The base class goes first, so values set below take precedence over what it wrote.
    CPDE_MarkupAnnot::ImportFromXfdf(element);
    const std::vector<double> callout = numbersOfText(element.attribute("callout").as_string());
    auto point = [&](int i) { return Point {float(callout[i]), float(callout[i + 1])}; };
    // Exactly six numbers include a knee. Any other count from four up uses the first two points
    // as a straight line, and fewer than four leave CL as it was.
    if (callout.size() == 6)
        SetCalloutLine(point(0), point(2), point(4));
    else if (callout.size() >= 4)
        SetCalloutLineNoKnee(point(0), point(2));
    if (pugi::xml_attribute a = element.attribute("width"))
        SetBorderWidth(int(QByteArray(a.value()).trimmed().toDouble()));
    if (pugi::xml_attribute a = element.attribute("dashes")) {
        const std::vector<double> n = numbersOfText(a.value());
        CPDE_MarkupAnnotDashPattern pattern;
        // The count is rounded up so that a last dash without a gap is kept; its gap becomes equal
        // to the dash. "4,2,3" gives the entries 4, 2 and 3, 3.
        pattern.SetCount(int((n.size() + 1) / 2));
        for (int i = 0; pattern.m_pEntries && i < pattern.m_nCount; ++i) {
            const int dash = int(n[2 * i]);
            const int gap = 2 * size_t(i) + 1 < n.size() ? int(n[2 * i + 1]) : dash;
            pattern.m_pEntries[i] = {dash, gap};
        }
        SetDashPattern(pattern);
    }
    if (pugi::xml_attribute a = element.attribute("style")) {
        const std::string s = a.value();
        // An unknown style name falls back to 1, the solid line.
        SetBorderStyle(s == "underline" ? 5
                : s == "inset"          ? 4
                : s == "bevelled"       ? 3
                : s == "dash"           ? 2
                                        : 1);
        // The presence of an intensity is what marks the border as cloudy, since ExportToXfdf
        // writes it only for such borders.
        if (pugi::xml_attribute i = element.attribute("intensity")) {
            SetBorderEffectIntensity(float(i.as_int()));
            SetBorderEffect(1);
        }
    }
    if (pugi::xml_attribute a = element.attribute("rotation"))
        SetRotate(a.as_int());
    if (pugi::xml_attribute a = element.attribute("justification")) {
        const std::string s = a.value();
        SetAlignment(s == "left" ? 0 : s == "centered" ? 1 : 2);
    }
    // Written as a child element or as an attribute, depending on the producer.
    auto textOf = [&](const char* name) -> std::optional<QByteArray> {
        // The child element wins if both forms are present. An empty optional means that neither
        // exists, which differs from an empty text.
        if (pugi::xml_node child = element.child(name))
            return QString::fromUtf8(child.text().as_string()).toLocal8Bit();
        if (pugi::xml_attribute a = element.attribute(name))
            return QString::fromUtf8(a.value()).toLocal8Bit();
        return std::nullopt;
    };
    // A blank default appearance is ignored and the present one kept, whereas an empty default
    // style below is stored as given.
    if (const auto da = textOf("defaultappearance"); da && !da->trimmed().isEmpty())
        SetDefaultAppearance(CPDE_MarkupAnnotDefAppearance(*da));
    if (const auto ds = textOf("defaultstyle"))
        GetAnnotDict().set("DS", Object::string(*ds));
    if (pugi::xml_attribute a = element.attribute("fringe")) {
        // Split by hand rather than with numbersOfText, because each position has a meaning and an
        // empty part must keep its place: "5,,5,0" gives 5, 0, 5, 0. Parts missing at the end stay
        // 0.
        const QList<QByteArray> parts = QByteArray(a.value()).split(',');
        float v[4] = {};
        for (int i = 0; i < 4 && i < parts.size(); ++i)
            v[i] = parts[i].trimmed().toFloat();
        SetRD(Rect {v[0], v[1], v[2], v[3]});
    }
    if (pugi::xml_attribute head = element.attribute("head")) {
        if (Document* doc = pdfDocument()) {
            Object le = Object::newArray(*doc, 2);
            const std::string h = head.value();
            const std::string t = element.attribute("tail").value();
            // Empty names are left out, so a head without a tail gives an array with one entry.
            if (!h.empty())
                le.append(Object::name(h));
            if (!t.empty())
                le.append(Object::name(t));
            GetAnnotDict().set("LE", le);
        }
    }
}
