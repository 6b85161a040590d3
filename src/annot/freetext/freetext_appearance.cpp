// The normal appearance of free text: a common frame (BBox in edit space, the rotation as the
// form matrix, the opacity state, the fonts) around the drawing of each kind.
#include "annot/freetext/callout_geometry.h"
#include "annot/freetext/freetext_annot.h"
#include "annot/freetext/freetext_edit.h"
#include "annot/markup/appearance_paths.h"
#include "pdfcore/font.h"
#include "pdfcore/number_format.h"
#include "widgets/appearance_stream.h"
#include "widgets/widget_color.h"

#include <memory>
#include <vector>

using qx::pdfcore::Point;

namespace {

// One name serves both the gs operator in the content and the resource entry that writeAppearance
// adds. The two must stay equal, or the operator finds no graphics state.
constexpr const char* kOpacityState = "QelPDFFreetext";

QByteArray num(float value)
{
    return QByteArray::fromStdString(qx::pdfcore::formatFloat(value));
}

// Turns two corners into the x, y, width and height that "re" takes: {10, 20, 110, 70} becomes "10
// 20 100 50".
QByteArray rectOperands(const CPDE_Annot::Rect& r)
{
    return num(r.x0) + ' ' + num(r.y0) + ' ' + num(r.x1 - r.x0) + ' ' + num(r.y1 - r.y0);
}

// A COLORREF keeps red in its lowest byte, so 0x0000FF comes out as (1, 0, 0), pure red.
CPWL_WidgetColor rgb(COLORREF c)
{
    return CPWL_WidgetColor(COLORTYPE_RGB, float(c & 0xff) / 255, float((c >> 8) & 0xff) / 255,
        float((c >> 16) & 0xff) / 255);
}

QByteArray strokeColor(COLORREF c)
{
    return GetColorAppStream(rgb(c), false);
}

QByteArray fillColor(COLORREF c)
{
    return GetColorAppStream(rgb(c), true);
}

// The text clipped to `clip`, in its marked-content block.
QByteArray clippedText(const CPDE_Annot::Rect& clip, const QByteArray& text)
{
    // W marks the rectangle as the clip and n ends the path without painting it; the closing Q
    // lifts the clip again. ET is appended directly, so a text that is not empty must end in white
    // space.
    return "q\n/Tx BMC\n" + rectOperands(clip) + " re\nW\nn\nBT\n" + text + "ET\nEMC\nQ\n";
}

// `rd` holds distances, not corners, in the order left, bottom, right, top: {0, 0, 100, 50} less
// {5, 5, 5, 5} gives {5, 5, 95, 45}. Large differences can turn the result inside out, so callers
// test its size.
CPDE_Annot::Rect shrunkBy(const CPDE_Annot::Rect& r, const CPDE_Annot::Rect& rd)
{
    return {r.x0 + rd.x0, r.y0 + rd.y0, r.x1 - rd.x1, r.y1 - rd.y1};
}

}  // namespace

QByteArray CPDE_FreeTextAnnot::DashOperator()
{
    std::vector<int> dashes;
    GetDashArray(dashes);
    if (dashes.empty())
        return {};
    QByteArray out = "[";
    // A single length is written twice, as dash and gap: 3 gives "[3 3] 0 d". Longer arrays are
    // copied as they are, so 4 and 2 give "[4 2] 0 d".
    if (dashes.size() == 1) {
        out += QByteArray::number(dashes[0]) + ' ' + QByteArray::number(dashes[0]);
    } else {
        for (size_t i = 0; i < dashes.size(); ++i) {
            if (i)
                out += ' ';
            out += QByteArray::number(dashes[i]);
        }
    }
    return out + "] 0 d\n";
}

CPDE_Annot::Rect CPDE_FreeTextAnnot::liveTextRect(CPDE_FreeTextAnnotEdit* host, BOOL fit)
{
    if (host)
        return host->GetContentPageRect();
    // Without an open editor a temporary one lays the text out just for this measurement and is
    // gone on return.
    CPDE_FreeTextAnnotEdit temporary(this, fit != 0);
    return temporary.GetContentPageRect();
}

void CPDE_FreeTextAnnot::UpdateAppearance()
{
    if (GetAnnotDict().contains("DA"))
        RegenerateAppearance(0, nullptr);
}

void CPDE_FreeTextAnnot::AddFontResource(const FontAliasPair& entry)
{
    if (!entry.font || entry.alias.isEmpty() || !pdfDocument())
        return;
    const qx::pdfcore::Document& doc = *pdfDocument();
    // Fetches a nested dictionary and creates it when the entry is missing or of another type. The
    // value is read back after the set, so that later writes go into what the parent holds.
    auto child = [&](Object parent, const char* key) {
        Object value = parent.get(key);
        if (!value.isDictionary()) {
            parent.set(key, Object::newDictionary(doc));
            value = parent.get(key);
        }
        return value;
    };
    // Must run after the "N" stream has been written: a missing "N" would be created here as an
    // empty dictionary.
    Object fonts = child(child(child(child(GetAnnotDict(), "AP"), "N"), "Resources"), "Font");
    fonts.set(entry.alias.toStdString(), entry.font->dictionary());
}

void CPDE_FreeTextAnnot::RegenerateAppearance(BOOL fit, CPDE_FreeTextAnnotEdit* host)
{
    // A callout is laid out first, because its builder reads the rectangle, the differences and
    // the line back from the annotation. The other two kinds settle their rectangle inside their
    // own builder.
    switch (GetKind()) {
    case FreeTextKind::TextBox:
        BuildTextBoxAppearance(fit, host);
        break;
    case FreeTextKind::Typewriter:
        BuildTypewriterAppearance(fit, host);
        break;
    case FreeTextKind::Callout:
        LayoutCallout(fit, host);
        BuildCalloutAppearance(fit, host);
        break;
    }
    ClearCachedAppearance();
}

void CPDE_FreeTextAnnot::writeAppearance(
    CPDE_FreeTextAnnotEdit* host, const QByteArray& drawing, const FontAliasArray& fonts)
{
    const Matrix x = host->GetEditMatrix();
    const Point a = host->GetAnchor();
    // The drawing is made in edit space, where the text is upright. The annotation's rectangle is
    // therefore mapped back for the BBox, and the edit matrix, moved by the negative anchor,
    // becomes the form matrix that turns the drawing onto the page.
    const Rect bbox = x.inverted().map(GetRect());
    const Matrix form = Matrix::concat(x, Matrix::translate(-a.x, -a.y));
    int opacity = 100;
    if (!GetOpacity(&opacity))
        opacity = 100;
    QByteArray content;
    // Full opacity needs no graphics state. Below it, the operator must come before the drawing to
    // affect it; 50 percent is stored further down as 0.5.
    if (opacity <= 99)
        content = QByteArray("/") + kOpacityState + " gs\n";
    content += drawing;
    Object stream = WriteAppearance("N", bbox, form, content, QByteArray(), 1);
    if (opacity <= 99 && stream.isDictionary())
        SetOpacityGraphicsState(stream, kOpacityState, float(opacity) / 100);
    // The fonts go in last, since they belong in the resources of the stream just written.
    for (int i = 0; i < fonts.GetSize(); ++i) {
        FontAliasPair pair;
        fonts.GetAt(pair, i);
        AddFontResource(pair);
    }
}

void CPDE_FreeTextAnnot::BuildTextBoxAppearance(BOOL fit, CPDE_FreeTextAnnotEdit* given)
{
    std::unique_ptr<CPDE_FreeTextAnnotEdit> own;
    CPDE_FreeTextAnnotEdit* host = given;
    if (!host) {
        own = std::make_unique<CPDE_FreeTextAnnotEdit>(this, fit != 0);
        host = own.get();
    }
    // A border width of 0 counts as 1 here, whereas the callout uses the width as it is read.
    const float w = float(std::max(borderWidth(), 1));
    const bool cloudy = IsCloudy();
    int intensity = 0;
    GetBorderEffectIntensity(&intensity);
    const Rect pageBox = GetPageBox();
    if (cloudy) {
        Rect t;
        if (fit)
            t = host->GetContentPageRect();
        else
            GetTextRect(&t);
        int count = CloudArcCount(t, intensity);
        QByteArray path;
        Rect p;
        BuildCloudyBorderPath(p, path, t, count, 0);
        p = GrowFloatRect(p, w / 2);
        // The differences are the cloud's overhang on the four sides: text {100, 100, 200, 150} in
        // a cloud {90, 88, 210, 162} gives {10, 12, 10, 12}. They are taken before the outer
        // rectangle is fitted to the page.
        const Rect rd {t.x0 - p.x0, t.y0 - p.y0, p.x1 - t.x1, p.y1 - t.y1};
        Rect fitted;
        FitFloatRectInside(&fitted, pageBox, p, false);
        SetRect(fitted);
        SetRD(rd);
    } else if (fit) {
        Rect fitted;
        FitFloatRectInside(&fitted, pageBox, GrowFloatRect(host->GetContentPageRect(), w), false);
        SetRect(fitted);
    }
    FontAliasArray fonts;
    const QByteArray text = host->BuildAppearanceText({}, &fonts);
    // Read only now, because the cloudy and fitting branches above may have replaced the
    // rectangle.
    const Rect p = host->GetEditMatrix().inverted().map(GetRect());
    const COLORREF border = GetBorderColor();
    COLORREF fill = 0;
    const bool hasFill = GetFillColor(&fill);
    QByteArray out;
    if (cloudy) {
        Rect rd;
        GetRD(&rd);
        // The path built earlier was in page space and served only to find the bounds; the one
        // that is drawn is built again in edit space.
        const Rect f = shrunkBy(p, rd);
        if (f.x1 - f.x0 > 0 && f.y1 - f.y0 > 0) {
            int count = CloudArcCount(f, intensity);
            QByteArray path;
            Rect box;
            BuildCloudyBorderPath(box, path, f, count, 0);
            if (hasFill)
                out += "q\n" + fillColor(fill) + path + "f\nQ\n";
            out +=
                "q\n" + strokeColor(border) + QByteArray::number(int(w)) + " w\n" + path + "S\nQ\n";
            out += clippedText(f, text);
        }
    } else {
        // The border needs its width on both sides with something left between. At width 2, a box
        // 4 units wide is too narrow: it is painted as one solid block in the border colour.
        const bool roomy = p.x1 - p.x0 > 2 * w && p.y1 - p.y0 > 2 * w;
        Rect m;
        if (roomy) {
            m = GrowFloatRect(p, -w);
            if (hasFill)
                out += GetRectFillAppStream(m, rgb(fill));
            int style = 1;
            if (!GetBorderStyle(&style))
                style = 1;
            out += "q\n" + strokeColor(border) + QByteArray::number(int(w)) + " w\n";
            // A stroke is centred on its path, so pulling the path in by half the width keeps the
            // border's outer edge on the box and its inner edge on `m`.
            if (style == 2)
                out += DashOperator();
            out += rectOperands(GrowFloatRect(p, -w / 2)) + " re S\nQ\n";
        } else {
            out += "q\n" + fillColor(border) + rectOperands(p) + " re f\nQ\n";
        }
        if (m.x1 > m.x0 && m.y1 > m.y0)
            out += clippedText(m, text);
    }
    writeAppearance(host, out, fonts);
}

void CPDE_FreeTextAnnot::BuildTypewriterAppearance(BOOL fit, CPDE_FreeTextAnnotEdit* given)
{
    std::unique_ptr<CPDE_FreeTextAnnotEdit> own;
    CPDE_FreeTextAnnotEdit* host = given;
    if (!host) {
        own = std::make_unique<CPDE_FreeTextAnnotEdit>(this, fit != 0);
        host = own.get();
    }
    // With `fit` the annotation takes the size of its text. Otherwise the rectangle stands and the
    // text is laid out again inside it.
    if (fit) {
        host->FitAnnotRect();
    } else if (CPDE_FreeTextAnnotEditEx* widget = host->GetWidget()) {
        if (IFX_Edit* engine = widget->GetEdit())
            engine->SetPlateRect(host->GetPlateRect(false), true, 0);
    }
    FontAliasArray fonts;
    const QByteArray text = host->BuildAppearanceText({}, &fonts);
    const Rect p = host->GetEditMatrix().inverted().map(GetRect());
    QByteArray out;
    COLORREF fill = 0;
    if (GetFillColor(&fill))
        out += GetRectFillAppStream(p, rgb(fill));
    out += clippedText(p, text);
    writeAppearance(host, out, fonts);
}

void CPDE_FreeTextAnnot::BuildCalloutAppearance(BOOL fit, CPDE_FreeTextAnnotEdit* given)
{
    std::unique_ptr<CPDE_FreeTextAnnotEdit> own;
    CPDE_FreeTextAnnotEdit* host = given;
    if (!host) {
        own = std::make_unique<CPDE_FreeTextAnnotEdit>(this, fit != 0);
        host = own.get();
    }
    const Matrix inverse = host->GetEditMatrix().inverted();
    const Rect p = inverse.map(GetRect());
    Rect t;
    GetTextRect(&t);
    t = inverse.map(t);
    Point s;
    Point e;
    Point k;
    GetCalloutStart(&s);
    GetCalloutEnd(&e);
    // Without a knee the end point stands in for it, so the line is straight and its second
    // segment has no length.
    if (HasCalloutKnee())
        GetCalloutKnee(&k);
    else
        k = e;
    s = inverse.map(s);
    e = inverse.map(e);
    k = inverse.map(k);
    const int w = borderWidth();
    const float wf = float(w);
    const bool cloudy = IsCloudy();
    int style = 1;
    if (!GetBorderStyle(&style))
        style = 1;
    const COLORREF border = GetBorderColor();
    COLORREF fill = 0;
    const bool hasFill = GetFillColor(&fill);
    int lineStart = 0;
    GetLineEndingStart(&lineStart);

    QByteArray out = "q\n" + strokeColor(border) + QByteArray::number(w) + " w\n";
    // Set inside the same q block as the leader, so the line ending and the leader share the
    // dashes. A cloudy callout keeps a solid leader.
    if (!cloudy && style == 2)
        out += DashOperator();
    QByteArray ending;
    Rect endingBox;
    // The direction passed runs from the knee towards the start, so the ending points away from
    // the box.
    BuildCalloutLineEnding(&endingBox, &ending, s, {s.x - k.x, s.y - k.y}, lineStart, wf);
    out += ending + "S\n";
    out += num(s.x) + ' ' + num(s.y) + " m\n" + num(k.x) + ' ' + num(k.y) + " l\n" + num(e.x) +
        ' ' + num(e.y) + " l S\n";
    out += "Q\n";
    FontAliasArray fonts;
    const QByteArray text = host->BuildAppearanceText({}, &fonts);
    if (cloudy) {
        int intensity = 0;
        GetBorderEffectIntensity(&intensity);
        int count = CloudArcCount(t, intensity);
        QByteArray path;
        Rect box;
        BuildCloudyBorderPath(box, path, t, count, 0);
        if (hasFill)
            out += "q\n" + fillColor(fill) + path + "f\nQ\n";
        out += "q\n" + strokeColor(border) + QByteArray::number(w) + " w\n" + path + "S\nQ\n";
        out += clippedText(t, text);
    } else {
        if (hasFill)
            out += GetRectFillAppStream(t, rgb(fill));
        // Here the border lies outside the text rectangle, unlike the text box: for {50, 50, 150,
        // 90} and width 2 the path is {49, 49, 151, 91}, and the stroke's inner edge meets the
        // text rectangle.
        const Rect rb = GrowFloatRect(t, wf / 2);
        // The path is one width larger than the text rectangle, so the test asks for text wider
        // and higher than half the border width. Smaller ones become a solid block.
        if (rb.x1 - rb.x0 > 1.5f * wf && rb.y1 - rb.y0 > 1.5f * wf) {
            out += "q\n" + strokeColor(border) + QByteArray::number(w) + " w\n";
            if (style == 2)
                out += DashOperator();
            out += rectOperands(rb) + " re S\nQ\n";
        } else {
            out += "q\n" + fillColor(border) + rectOperands(GrowFloatRect(t, wf)) + " re f\nQ\n";
        }
        if (t.x1 > t.x0 && t.y1 > t.y0)
            out += clippedText(t, text);
    }
    (void)p;
    writeAppearance(host, out, fonts);
}
