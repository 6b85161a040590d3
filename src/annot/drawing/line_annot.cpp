/*
 * Turns the entries of a line annotation's dictionary into geometry, an appearance stream and XFDF
 * attributes, and reads them back from XFDF. The point getters read "L", "LL" and "LLE" afresh on
 * each call, and the drawn points and leader tips are derived from them through leaderNormal.
 * UpdateAppearance gathers those points, builds the content and its bounds in one pass, lets
 * appendCaption extend both, and only then writes the stream and its fonts. The point and caption
 * setters change just the dictionary, so UpdateAppearance has to run after them for the stream and
 * "Rect" to follow.
 */
#include "annot/drawing/line_annot.h"

#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/drawing_paths.h"
#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/framed_annot.h"
#include "annot/font_alias.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/document.h"
#include "pdfcore/font.h"
#include "pdfcore/number_format.h"
#include "widgets/edit.h"
#include "widgets/edit_app_stream.h"
#include "widgets/font_map.h"

#include <QString>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// Half of pi in float precision, the turn from the line's direction to its normal.
constexpr float kQuarterTurn = 1.5707963705062866f;

// Content stream numbers are written with three decimals at most; XFDF values go through
// sixDecimals instead.
QByteArray num(double v)
{
    return QByteArray(qx::pdfcore::formatReal(v, 3, false).c_str());
}

QByteArray sixDecimals(double v)
{
    return QByteArray(qx::pdfcore::formatF(v, 6).c_str());
}

// COLORREF keeps red in the lowest byte, so 0x0000FF gives the components 1, 0, 0. The operator
// decides the use: "RG" sets the stroke colour, "rg" the fill colour.
QByteArray colorOperator(COLORREF color, const char* op)
{
    return num((color & 0xFF) / 255.0) + ' ' + num(((color >> 8) & 0xFF) / 255.0) + ' ' +
        num(((color >> 16) & 0xFF) / 255.0) + ' ' + op + ' ';
}

QByteArray pointOperator(const Point& p, const char* op)
{
    return num(p.x) + ' ' + num(p.y) + ' ' + op + '\n';
}

void include(Rect& r, const Point& p)
{
    r = {std::min(r.x0, p.x), std::min(r.y0, p.y), std::max(r.x1, p.x), std::max(r.y1, p.y)};
}

Rect unite(const Rect& a, const Rect& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Rect grown(const Rect& r, float dx, float dy)
{
    return {r.x0 - dx, r.y0 - dy, r.x1 + dx, r.y1 + dy};
}

// The ending styles whose path is closed before painting, and so can take the interior colour; the
// others are stroked open.
bool closedEnding(int style)
{
    return style == 1 || style == 2 || style == 3 || style == 5 || style == 8;
}

// The angle of `v` against the x axis, negative below it.
float directionAngle(const Point& v)
{
    // Rounding can push the cosine just outside -1 to 1, where acos returns NaN, hence the clamp.
    // acos alone gives 0 to pi, so the sign comes from y: (0, 1) gives pi/2, (0, -1) gives -pi/2
    // and (-1, 0) gives pi.
    float c = VectorAngleCosine(v, Point {1, 0});
    c = std::clamp(c, -1.0f, 1.0f);
    const float a = std::acos(c);
    return v.y < 0 ? -a : a;
}

// True only when both numbers were read. A number read before the failure is already stored, and
// one that was not read leaves the caller's value as it was.
bool parsePair(const char* text, float* a, float* b)
{
    return std::sscanf(text, "%f,%f", a, b) == 2;
}

}  // namespace

CPDE_DrawingAnnotLine::CPDE_DrawingAnnotLine(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page)
    : CPDE_MarkupAnnot(coreAnnot, page)
{}

CPDE_DrawingAnnotLine::~CPDE_DrawingAnnotLine() = default;

Object CPDE_DrawingAnnotLine::GetLineArray()
{
    const Object l = GetAnnotDict().get("L");
    return l.isArray() ? l : Object();
}

// Numbers missing from a short or absent "L" read as 0, so callers get a point in every case and
// cannot tell a missing start from one at the origin.
Point CPDE_DrawingAnnotLine::GetStartPoint()
{
    const Object l = GetLineArray();
    const int n = l.isArray() ? l.size() : 0;
    return {n >= 1 ? float(l.at(0).toReal()) : 0.0f, n >= 2 ? float(l.at(1).toReal()) : 0.0f};
}

Point CPDE_DrawingAnnotLine::GetEndPoint()
{
    const Object l = GetLineArray();
    const int n = l.isArray() ? l.size() : 0;
    return {n > 2 ? float(l.at(2).toReal()) : 0.0f, n > 3 ? float(l.at(3).toReal()) : 0.0f};
}

namespace {

// Creates "L" on demand when there is a document, and reads it back from the dictionary so that
// the setters work on the stored entry. Without a document a missing "L" stays missing and the
// setters do nothing.
Object lineArrayFor(CPDE_Annot* annot, qx::pdfcore::Document* doc)
{
    Object dict = annot->GetAnnotDict();
    Object l = dict.get("L");
    if (!l.isArray() && doc) {
        dict.set("L", Object::newArray(*doc));
        l = dict.get("L");
    }
    return l;
}

// An index at or past the end appends, so the numbers of a short array must be set in ascending
// order to land in their places.
void setNumber(Object& array, int index, float v)
{
    if (index < array.size())
        array.set(index, Object::real(v));
    else
        array.append(Object::real(v));
}

}  // namespace

void CPDE_DrawingAnnotLine::SetStartPoint(float x, float y)
{
    Object l = lineArrayFor(this, pdfDocument());
    if (!l.isArray())
        return;
    setNumber(l, 0, x);
    // After x is set the array has at least one entry, so y replaces entry 1 or is appended as
    // entry 1.
    setNumber(l, std::min(l.size(), 1), y);
    // Filling up to four numbers keeps "L" complete when only the start is known: on an empty
    // array, SetStartPoint(10, 20) leaves 10 20 0 0.
    while (l.size() < 4)
        l.append(Object::real(0));
}

void CPDE_DrawingAnnotLine::SetEndPoint(float x, float y)
{
    Object l = lineArrayFor(this, pdfDocument());
    if (!l.isArray())
        return;
    // The start point's two places must exist first, or the end's x would be appended at index 0
    // or 1 and be read as part of the start.
    while (l.size() < 2)
        l.append(Object::real(0));
    setNumber(l, 2, x);
    setNumber(l, std::min(l.size(), 3), y);
}

float CPDE_DrawingAnnotLine::GetLeaderLength()
{
    return float(GetAnnotDict().get("LL").toReal());
}

float CPDE_DrawingAnnotLine::GetLeaderExtension()
{
    return float(GetAnnotDict().get("LLE").toReal());
}

// The sign of "LL" only picks the side and its size is returned apart, so callers add a positive
// distance along the normal. With "LL" -20 the length is 20 and the normal is turned the opposite
// way from that of "LL" 20.
Point CPDE_DrawingAnnotLine::leaderNormal(float* length)
{
    const Point s = GetStartPoint(), e = GetEndPoint();
    Point d {e.x - s.x, e.y - s.y};
    NormalizeVector(&d);
    const float ll = GetLeaderLength();
    Point n;
    RotateVector(&n, d, ll >= 0 ? kQuarterTurn : -kQuarterTurn);
    if (length)
        *length = std::fabs(ll);
    return n;
}

Point CPDE_DrawingAnnotLine::GetDrawnStartPoint()
{
    float ll = 0;
    const Point n = leaderNormal(&ll);
    const Point s = GetStartPoint();
    return {s.x + ll * n.x, s.y + ll * n.y};
}

Point CPDE_DrawingAnnotLine::GetDrawnEndPoint()
{
    float ll = 0;
    const Point n = leaderNormal(&ll);
    const Point e = GetEndPoint();
    return {e.x + ll * n.x, e.y + ll * n.y};
}

Point CPDE_DrawingAnnotLine::GetLeaderStartTip()
{
    float ll = 0;
    const Point n = leaderNormal(&ll);
    const float d = ll + GetLeaderExtension();
    const Point s = GetStartPoint();
    return {s.x + d * n.x, s.y + d * n.y};
}

Point CPDE_DrawingAnnotLine::GetLeaderEndTip()
{
    float ll = 0;
    const Point n = leaderNormal(&ll);
    const float d = ll + GetLeaderExtension();
    const Point e = GetEndPoint();
    return {e.x + d * n.x, e.y + d * n.y};
}

QString CPDE_DrawingAnnotLine::GetContentsText()
{
    return GetContents();
}

void CPDE_DrawingAnnotLine::SetContentsText(const QString& text)
{
    SetContents(text);
}

int CPDE_DrawingAnnotLine::LoadCaptionDefault(
    IReader_RegistryManager* store, const QString& section)
{
    return store ? store->GetProfileInt(section, QStringLiteral("InLineText"), 0) : 0;
}

void CPDE_DrawingAnnotLine::GetCenter(Point* out)
{
    if (!out)
        return;
    const Point s = GetStartPoint(), e = GetEndPoint();
    *out = s.x >= e.x ? s : e;
}

void CPDE_DrawingAnnotLine::SetCaption(BOOL caption)
{
    Object dict = GetAnnotDict();
    if (!dict.isNull())
        dict.set("Cap", Object::boolean(caption != 0));
}

// A result of 0 means either a false "Cap" or none at all. Since `out` is left alone when "Cap" is
// missing, callers must give it a starting value.
BOOL CPDE_DrawingAnnotLine::GetCaption(BOOL* out)
{
    const Object cap = GetAnnotDict().get("Cap");
    if (!cap.isBoolean())
        return 0;
    const BOOL value = cap.toBool() ? 1 : 0;
    if (out)
        *out = value;
    return value;
}

void CPDE_DrawingAnnotLine::UpdateAppearance()
{
    if (!pdfDocument())
        return;
    const Point s = GetStartPoint(), e = GetEndPoint();
    // With both ends on one point the line has no direction for its normal, endings or caption
    // angle, so the present appearance and "Rect" stay as they are.
    if (s.x == e.x && s.y == e.y)
        return;
    const Point ds = GetDrawnStartPoint(), de = GetDrawnEndPoint();
    const Point ts = GetLeaderStartTip(), te = GetLeaderEndTip();

    COLORREF color = 0;
    GetColor(&color);
    QByteArray content = colorOperator(color, "RG");
    COLORREF fill = 0;
    // The fill operator is left out when there is no interior colour, and the same flag later
    // decides whether closed endings are filled or only stroked.
    BOOL noFill = 1;
    GetInteriorColor(&fill, &noFill);
    if (!noFill)
        content += colorOperator(fill, "rg");
    int width = 1;
    if (!GetBorderWidth(&width))
        width = 1;
    content += QByteArray::number(width) + " w\n0 J 0 j\n";
    int style = 1;
    if (!GetBorderStyle(&style))
        style = 1;
    // Style 2 is the dashed border. Entries 3/2 and 1/2 with phase 0 give "[3 2 1 2]0 d"; no
    // entries give "[]0 d", which is a solid line in PDF.
    if (style == 2) {
        CPDE_MarkupAnnotDashPattern pattern;
        GetDashPattern(&pattern);
        content += '[';
        for (int i = 0; i < pattern.m_nCount; ++i) {
            if (i)
                content += ' ';
            content += QByteArray::number(pattern.m_pEntries[i].dash) + ' ' +
                QByteArray::number(pattern.m_pEntries[i].gap);
        }
        content += "]" + QByteArray::number(pattern.m_nPhase) + " d\n";
    }
    int percent = 96;
    if (!GetOpacity(&percent))
        percent = 96;
    const float opacity = float(percent) / 100.0f;
    // The graphics state is named here but added after the stream is written, under the same test
    // on the opacity. Change both tests together, or the content would name a state that was not
    // added.
    if (opacity != 1.0f)
        content += "/QEL gs ";

    // The bounds start at a real point of the line, not at an empty rectangle, which would pull
    // the origin into the box.
    Rect bounds {s.x, s.y, s.x, s.y};
    for (const Point& p : {e, ds, de, ts, te})
        include(bounds, p);

    const Object dict = GetAnnotDict();
    const float ll = GetLeaderLength(), lle = GetLeaderExtension();
    // Leaders run from the end points to the tips, and are drawn only when one of the keys exists
    // and reaches 0.5 in size. They have no paint operator of their own: the "S" after the main
    // line strokes all three segments together.
    if ((dict.contains("LL") || dict.contains("LLE")) &&
        (std::fabs(ll) >= 0.5f || std::fabs(lle) >= 0.5f))
        content += pointOperator(s, "m") + pointOperator(ts, "l") + pointOperator(e, "m") +
            pointOperator(te, "l");
    content += pointOperator(ds, "m") + pointOperator(de, "l") + "S\n";

    // The margin grows with the line width: width 1 gives 4 and width 5 gives 8. It sets both the
    // size of the endings and the growth of the boxes below.
    const int m = std::max(width, 1) + 3;
    float unit = 0;
    PixelsToPagePoints(m, &unit, 1.0f / 72);
    const float size = 5 * unit;
    int startStyle = 0, endStyle = 0;
    GetLineEndingStart(&startStyle);
    GetLineEndingEnd(&endStyle);
    // Appends one ending and reports its extent in `box`. A style that yields no path adds
    // nothing; otherwise "B" fills and strokes a closed path when there is an interior colour, and
    // "S" only strokes.
    auto ending = [&](int st, const Point& at, const Point& dir, Rect* box) {
        QByteArray path;
        BuildLineEndingPath(*box, path, st, at, dir, size);
        if (path.isEmpty())
            return;
        content += path;
        if (closedEnding(st))
            content += noFill ? "h\nS\n" : "h\nB\n";
        else
            content += "S\n";
    };
    Rect startBox, endBox;
    // Each direction points outward, from the opposite end to this one. For a line from (0, 0) to
    // (100, 0) the start gets (-100, 0) and the end (100, 0).
    ending(startStyle, ds, Point {ds.x - de.x, ds.y - de.y}, &startBox);
    ending(endStyle, de, Point {de.x - ds.x, de.y - ds.y}, &endBox);

    float px = 0, py = 0;
    PixelsToPageXY(m, m, &px, &py, 1.0f / 72);
    bounds = grown(bounds, px, py);
    startBox = grown(startBox, px, py);
    endBox = grown(endBox, px, py);
    float mx = 0, my = 0;
    PixelsToPageXY(16, 16, &mx, &my, 1.0f / 72);
    // Keeps a horizontal or vertical line from getting a very thin box by widening it around its
    // centre. If mx is 16, a box from x 10 to 16 has its centre at 13 and becomes 5 to 21.
    if (bounds.x1 - bounds.x0 < mx) {
        const float c = (bounds.x0 + bounds.x1) / 2;
        bounds.x0 = c - mx / 2;
        bounds.x1 = c + mx / 2;
    }
    if (bounds.y1 - bounds.y0 < my) {
        const float c = (bounds.y0 + bounds.y1) / 2;
        bounds.y0 = c - my / 2;
        bounds.y1 = c + my / 2;
    }
    // Style 0 draws no ending, and its box does not describe a place on the line, so it must stay
    // out of the union.
    if (startStyle != 0)
        bounds = unite(bounds, startBox);
    if (endStyle != 0)
        bounds = unite(bounds, endBox);
    SetRect(bounds);

    // A new list on each run drops the fonts of the previous caption. With no caption, or a hidden
    // one, it stays empty and writeCaptionFonts returns at once.
    m_fonts = std::make_unique<FontAliasArray>();
    BOOL caption = 0;
    GetCaption(&caption);
    if (caption && !m_captionHidden && !GetContentsText().isEmpty())
        appendCaption(content, bounds);

    // The matrix moves the lower left corner of the bounds to the origin, for example by -100,
    // -200 for a box starting at (100, 200). The bounds must therefore be final, with the caption
    // included, before this call.
    const Object stream =
        WriteAppearance("N", bounds, Matrix {1, 0, 0, 1, -bounds.x0, -bounds.y0}, content, {}, 1);
    // The fonts go into the resources of the written stream, so they can be added only once it
    // exists.
    writeCaptionFonts(stream);
    if (opacity != 1.0f)
        AddAppearanceOpacityState(opacity, GetAnnotDict());
    ClearCachedAppearance();
}

void CPDE_DrawingAnnotLine::appendCaption(QByteArray& content, Rect& bounds)
{
    qx::pdfcore::Document* doc = pdfDocument();
    IPDE_PEPage* page = GetPage();
    IPDE_PEDocument* peDoc = page ? page->GetDocument() : nullptr;
    IPDE_App* app = peDoc ? peDoc->GetApp() : nullptr;
    CPWL_FontMap* fontMap = app ? app->GetFontMap(doc) : nullptr;
    if (!fontMap) {
        // When the host offers no map, one is made on first use and kept in the object: the fonts
        // listed in m_fonts belong to it and must outlive this call.
        if (!m_ownFontMap) {
            m_ownFontMap = std::make_unique<CPWL_FontMap>(app, doc);
            m_ownFontMap->Initialize(0);
        }
        fontMap = m_ownFontMap.get();
    }
    int fontIndex = fontMap->GetFontIndex("Helvetica", 1, 0, 1, 0, 0);
    if (fontIndex < 0)
        fontIndex = 0;
    COLORREF color = 0;
    GetColor(&color);
    auto channel = [&](int shift) { return 1.0f - float(((color >> shift) & 0xFF) ^ 0xA5) / 255; };

    // The edit control serves only to lay out the text: it breaks and centres the lines, and its
    // content is then turned into operators.
    CPWL_Edit edit;
    PWL_CREATEPARAM cp;
    cp.pFontMap = fontMap;
    cp.nFontIndex = fontIndex;
    cp.dwFlags = PWL_STYLE_VISIBLE | PES_MULTILINE | PES_CENTER | PES_MIDDLE;
    cp.fFontSize = 15;
    cp.nTransparency = 255;
    cp.dwBorderWidth = 0;
    cp.sTextColor = CPWL_WidgetColor(COLORTYPE_RGB, channel(0), channel(8), channel(16));
    edit.Create(cp);
    edit.SetCharSpace(0, false);
    edit.SetHorzScale(100, false);
    edit.SetText(GetContentsText());

    // The caption is centred on the middle of the drawn line, not of the line between the end
    // points, so it moves with the leader length.
    const Point ds = GetDrawnStartPoint(), de = GetDrawnEndPoint();
    const Point c {(ds.x + de.x) / 2, (ds.y + de.y) / 2};
    const Rect box = edit.GetContentRect();
    const Rect moved {box.x0 + c.x, box.y0 + c.y, box.x1 + c.x, box.y1 + c.y};
    const float a = directionAngle(Point {de.x - ds.x, de.y - ds.y});
    const float ca = std::cos(a), sa = std::sin(a);
    std::set<int> used;
    // The text is built around the origin because the matrix added next does the turning and
    // placing. The call also collects the indexes of the fonts used, which are needed for the
    // resources.
    const QByteArray text =
        BuildEditAppStream(edit.GetEdit(), Point {0, 0}, nullptr, true, 0, &used);
    // Turns by the line's angle, then moves to the midpoint; a line running left to right gives 1
    // 0 0 1 and the midpoint. The change is not enclosed in "q" and "Q", so the caption has to be
    // the last content added.
    content += num(ca) + ' ' + num(sa) + ' ' + num(-sa) + ' ' + num(ca) + ' ' + num(c.x) + ' ' +
        num(c.y) + " cm ";
    if (!text.isEmpty())
        content += "BT\n" + GetColorAppStream(edit.GetTextColor(), true) + text + "ET\n";
    // The text refers to its fonts by these aliases, so each one is kept with its font for the
    // "Font" resources. An index without a font object is skipped.
    for (int index : used) {
        std::string alias;
        fontMap->GetFontResourceName(alias, index);
        if (qx::pdfcore::PdfFont* font = fontMap->GetPDFFontObject(index, QString(), 0))
            m_fonts->Add(font, QByteArray::fromStdString(alias));
    }
    // The stream's content is clipped to its box, so the bounds must cover the upright box around
    // the turned text. `bounds` belongs to the caller, which writes the stream with the enlarged
    // value, and "Rect" is set again to match.
    Rect turned;
    RotatedRectBBox(&turned, moved.x0, moved.x1, moved.y0, moved.y1, a);
    bounds = unite(bounds, turned);
    SetRect(bounds);
    edit.Destroy();
}

void CPDE_DrawingAnnotLine::writeCaptionFonts(const Object& stream)
{
    qx::pdfcore::Document* doc = pdfDocument();
    if (!m_fonts || m_fonts->GetSize() == 0 || !stream.isDictionary() || !doc)
        return;
    Object form = stream;
    Object resources = form.get("Resources");
    // Existing resources are kept and only missing dictionaries are created, so other entries of
    // the stream survive.
    if (!resources.isDictionary()) {
        form.set("Resources", Object::newDictionary(*doc));
        resources = form.get("Resources");
    }
    Object fonts = resources.get("Font");
    if (!fonts.isDictionary()) {
        resources.set("Font", Object::newDictionary(*doc));
        fonts = resources.get("Font");
    }
    for (int i = 0; i < m_fonts->GetSize(); ++i) {
        FontAliasPair pair;
        m_fonts->GetAt(pair, i);
        if (!pair.font || pair.alias.isEmpty())
            continue;
        const Object& font = pair.font->dictionary();
        // A font dictionary held directly is added to the document as an indirect object first;
        // one that is already indirect is referred to as it is.
        fonts.set(
            pair.alias.toStdString(), font.isIndirect() ? font : Object::addIndirect(*doc, font));
    }
}

void CPDE_DrawingAnnotLine::ExportToXfdf(pugi::xml_node element)
{
    ExportBorderXfdfAttributes(this, element, false);
    CPDE_MarkupAnnot::ExportToXfdf(element);

    const Object dict = GetAnnotDict();
    const Object l = dict.get("L");
    // Only an "L" of exactly four numbers is exported, since any other size does not describe two
    // points.
    if (l.isArray() && l.size() == 4) {
        element.append_attribute("start") =
            (sixDecimals(l.at(0).toReal()) + ',' + sixDecimals(l.at(1).toReal())).constData();
        element.append_attribute("end") =
            (sixDecimals(l.at(2).toReal()) + ',' + sixDecimals(l.at(3).toReal())).constData();
    }
    const Object le = dict.get("LE");
    if (le.isArray() && le.size() == 2) {
        element.append_attribute("head") = le.at(0).toName().c_str();
        element.append_attribute("tail") = le.at(1).toName().c_str();
    }
    COLORREF fill = 0;
    BOOL noFill = 1;
    GetInteriorColor(&fill, &noFill);
    if (!noFill) {
        // Eight bytes hold "#", six hex digits and the closing null. Red comes first in the text
        // but sits in the lowest byte of the colour, so 0x0000FF becomes "#FF0000".
        char text[8];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", unsigned(fill & 0xFF),
            unsigned((fill >> 8) & 0xFF), unsigned((fill >> 16) & 0xFF));
        element.append_attribute("interior-color") = text;
    }
    // Testing for the key and not its value keeps an explicit 0 apart from a missing entry, so a
    // leader length of 0 is still exported.
    if (dict.contains("LL"))
        element.append_attribute("leaderLength") = sixDecimals(GetLeaderLength()).constData();
    if (dict.contains("LLE"))
        element.append_attribute("leaderExtend") = sixDecimals(GetLeaderExtension()).constData();
    if (dict.contains("Cap"))
        element.append_attribute("caption") = dict.get("Cap").toBool() ? "yes" : "no";
    if (dict.contains("LLO"))
        element.append_attribute("leader-offset") =
            sixDecimals(dict.get("LLO").toReal()).constData();
    if (dict.contains("CP"))
        element.append_attribute("caption-style") = dict.get("CP").toName().c_str();
    const Object co = dict.get("CO");
    if (co.isArray() && co.size() == 2) {
        element.append_attribute("caption-offset-h") = sixDecimals(co.at(0).toReal()).constData();
        element.append_attribute("caption-offset-v") = sixDecimals(co.at(1).toReal()).constData();
    }
}

void CPDE_DrawingAnnotLine::ImportFromXfdf(pugi::xml_node element)
{
    qx::pdfcore::Document* doc = pdfDocument();
    Object dict = GetAnnotDict();
    // Without a document no arrays can be created, so only the attributes handled by the base
    // class are read.
    if (!doc || dict.isNull()) {
        CPDE_MarkupAnnot::ImportFromXfdf(element);
        return;
    }
    auto numbers = [&](std::initializer_list<float> values) {
        Object array = Object::newArray(*doc);
        for (float v : values)
            array.append(Object::real(v));
        return Object::addIndirect(*doc, array);
    };
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    pugi::xml_attribute start = element.attribute("start");
    if (start)
        parsePair(start.value(), &x1, &y1);
    if (pugi::xml_attribute end = element.attribute("end"))
        parsePair(end.value(), &x2, &y2);
    // A non-empty "start" is what causes "L" to be replaced. For example, "10,20" with an "end" of
    // "110,20" gives 10 20 110 20, while without "start" the present points stay.
    if (start && *start.value())
        dict.set("L", numbers({x1, y1, x2, y2}));
    if (pugi::xml_attribute head = element.attribute("head")) {
        Object le = Object::newArray(*doc);
        // pugixml returns an empty string for a missing attribute, so an absent "tail" is skipped
        // here and does not become an empty name.
        for (const char* name : {head.value(), element.attribute("tail").value()})
            if (name && *name)
                le.append(Object::name(name));
        dict.set("LE", Object::addIndirect(*doc, le));
    }
    if (pugi::xml_attribute a = element.attribute("interior-color")) {
        const QByteArray text(a.value());
        bool ok = false;
        // Expects "#" and six hex digits: "#FF8000" gives red 255, green 128, blue 0. Text of
        // another length or with other characters leaves the present fill alone, whereas a missing
        // attribute removes it.
        const unsigned rgb = text.size() == 7 ? text.mid(1).toUInt(&ok, 16) : 0;
        if (ok)
            SetInteriorColor(
                MakeColorRef(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)), 0);
    } else {
        dict.remove("IC");
    }
    // An absent attribute leaves its key untouched; as_float gives 0 for text that is not a
    // number.
    for (const auto& [attribute, key] : {std::pair {"leaderLength", "LL"},
             std::pair {"leaderExtend", "LLE"}, std::pair {"leader-offset", "LLO"}})
        if (pugi::xml_attribute a = element.attribute(attribute))
            dict.set(key, Object::real(a.as_float()));
    // Only "yes", in upper or lower case, turns the caption on; any other value stores false.
    if (pugi::xml_attribute a = element.attribute("caption"))
        dict.set("Cap", Object::boolean(QString::fromUtf8(a.value()).toLower() == u"yes"));
    if (pugi::xml_attribute a = element.attribute("caption-style"))
        dict.set("CP", Object::name(a.value()));
    pugi::xml_attribute h = element.attribute("caption-offset-h");
    pugi::xml_attribute v = element.attribute("caption-offset-v");
    if (h || v) {
        Object co = Object::newArray(*doc);
        for (pugi::xml_attribute a : {h, v})
            if (a && *a.value())
                co.append(Object::real(a.as_float()));
        dict.set("CO", Object::addIndirect(*doc, co));
    }
    ImportBorderXfdfAttributes(this, element);
    CPDE_MarkupAnnot::ImportFromXfdf(element);
}

BOOL CPDE_DrawingAnnotLine::SaveToolDefaults(IReader_RegistryManager* store, const QString& flag)
{
    if (!store)
        return 0;
    QString section = flag.isEmpty() || flag == u"1" ? QString::fromUtf16(kLineToolSection) : flag;
    const QByteArray intent = GetIntent();
    // The intent outranks the section passed in, so a line with intent "LineArrow" saves to the
    // arrow section whatever `flag` says.
    if (intent == "LineArrow")
        section = QString::fromUtf16(kArrowToolSection);
    else if (intent == "LineDimension")
        section = QString::fromUtf16(kDistanceSection);
    SaveThickness(store, section);
    SaveBorderType(store, section);
    int style = 1;
    GetBorderStyle(&style);
    // The pattern is saved only for a dashed line, so saving a solid one leaves the section's
    // earlier pattern in place.
    if (style == 2)
        SaveDashPattern(store, section);
    SaveColor(store, section);
    SaveFillColor(store, section);
    SaveLineStarting(store, section);
    SaveLineEnding(store, section);
    SaveOpacity(store, section);
    BOOL caption = 0;
    GetCaption(&caption);
    // LoadCaptionDefault reads this same name, so the two must change together.
    store->WriteProfileInt(section, QStringLiteral("InLineText"), caption ? 1 : 0);
    SaveAuthor(store, section);
    return 1;
}

BOOL CPDE_DrawingAnnotArrow::SaveToolDefaults(IReader_RegistryManager* store, const QString& flag)
{
    (void)flag;
    // The section passed is neither empty nor "1", so the base method uses it as given unless the
    // intent selects another.
    return CPDE_DrawingAnnotLine::SaveToolDefaults(store, QString::fromUtf16(kArrowToolSection));
}

BOOL CPDE_DrawingAnnotDistance::SaveToolDefaults(
    IReader_RegistryManager* store, const QString& flag)
{
    (void)flag;
    return CPDE_DrawingAnnotLine::SaveToolDefaults(store, QString::fromUtf16(kDistanceSection));
}
