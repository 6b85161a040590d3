// Text-markup comments: appearance content from the quadrilaterals, fringe, XFDF attributes.
#include "annot/markup/comment_annot.h"

#include "annot/date_time.h"
#include "annot/markup/markup_appearance.h"
#include "annot/markup/markup_popup.h"
#include "host/registry_manager.h"
#include "pdfcore/number_format.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

using qx::pdfcore::appendReal;
using qx::pdfcore::formatReal;
using qx::pdfcore::Object;

namespace {

// "%.Nf" of the C library, without trimming.
QByteArray fixed(double v, int decimals)
{
    return QByteArray::fromStdString(formatReal(v, decimals, false));
}

// The three stroke or fill components of a colour 0x00BBGGRR.
QByteArray colorComponents(COLORREF c, int decimals)
{
    // Red is the low byte: 0x000080FF gives 1.000000 0.501961 0.000000 with six decimals.
    return fixed((c & 0xFF) / 255.0, decimals) + ' ' + fixed(((c >> 8) & 0xFF) / 255.0, decimals) +
        ' ' + fixed(((c >> 16) & 0xFF) / 255.0, decimals);
}

float sign(float v)
{
    return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f);
}

// Numbers of a comma-separated attribute; empty when any piece is not a finite number.
std::vector<double> parseNumberList(const char* text)
{
    std::vector<double> out;
    for (const QByteArray& piece : QByteArray(text).split(',')) {
        bool ok = false;
        const double v = piece.trimmed().toDouble(&ok);
        // One bad piece rejects the whole list, because leaving it out would shift all later
        // numbers and mix up x and y. Empty text splits into one empty piece and ends here too.
        if (!ok || !std::isfinite(v))
            return {};
        out.push_back(v);
    }
    return out;
}

// The graphics state `name` in the stream's resources, each level made when missing.
Object ensureGraphicsState(Object stream, const char* name, const qx::pdfcore::Document& doc)
{
    Object parent = stream;
    for (const char* key : {"Resources", "ExtGState", name}) {
        Object child = parent.get(key);
        // An existing dictionary is kept with its other entries, so repeated calls add to the same
        // state. A value of another type at that key is replaced.
        if (!child.isDictionary()) {
            child = Object::newDictionary(doc);
            parent.set(key, child);
        }
        parent = child;
    }
    return parent;
}

}  // namespace

CPDE_CommentAnnot::CPDE_CommentAnnot(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page)
    : CPDE_MarkupAnnot(coreAnnot, page)
{}

CPDE_CommentAnnot::~CPDE_CommentAnnot() = default;

QByteArray CPDE_CommentAnnot::GetSubtype()
{
    return QByteArray::fromStdString(GetAnnotDict().get("Subtype").toName());
}

void CPDE_CommentAnnot::SetQuadPoints(const Object& numbers)
{
    GetAnnotDict().set("QuadPoints", numbers);
}

void CPDE_CommentAnnot::SetIntentName(const QByteArray& name)
{
    GetAnnotDict().set("IT", Object::name(name.toStdString()));
}

void CPDE_CommentAnnot::SetFringe(const Rect& fringe)
{
    qx::pdfcore::Document* doc = pdfDocument();
    if (!doc)
        return;
    // The order is left, bottom, right, top, which GetFringe reads back.
    Object rd = Object::newArray(*doc, 4);
    for (float v : {fringe.x0, fringe.y0, fringe.x1, fringe.y1})
        rd.append(Object::real(v));
    GetAnnotDict().set("RD", rd);
}

void CPDE_CommentAnnot::GetFringe(Rect* out)
{
    if (!out)
        return;
    *out = Rect {};
    const Object rd = GetAnnotDict().get("RD");
    if (!rd.isArray() || rd.size() < 4)
        return;
    *out = Rect {float(rd.at(0).toReal()), float(rd.at(1).toReal()), float(rd.at(2).toReal()),
        float(rd.at(3).toReal())};
}

void CPDE_CommentAnnot::SetCaretMatrix(float a, float b, float c, float d, float e, float f)
{
    (void)e;
    (void)f;
    Rect rd;
    GetFringe(&rd);
    // Only the signs of the four factors are kept, so (2, 0, 0, 2) becomes (1, 0, 0, 1). The shift
    // comes from the stored fringe, not from e and f, so SetFringe has to run before this.
    // UpdateAppearance uses the result for carets.
    m_caretMatrix = Matrix {sign(a), sign(b), sign(c), sign(d), rd.x1, rd.y1};
}

// Works on an appearance stream that already exists and does nothing otherwise. The mode goes into
// the graphics state TransGs, the one the content selects with its gs operator.
void CPDE_CommentAnnot::SetBlendMode(const QByteArray& mode)
{
    qx::pdfcore::Document* doc = pdfDocument();
    if (!doc)
        return;
    const CPDE_MarkupAnnotAppearance ap(GetAnnotDict(), *doc);
    Object stream = ap.GetAppearanceStream(0, {});
    if (!stream.isStream())
        return;
    Object group = Object::newDictionary(*doc);
    group.set("Type", Object::name("Group"));
    group.set("S", Object::name("Transparency"));
    stream.set("Group", group);
    Object gs = ensureGraphicsState(stream, "TransGs", *doc);
    gs.set("Type", Object::name("ExtGState"));
    gs.set("BM", Object::name(mode.toStdString()));
}

BOOL CPDE_CommentAnnot::BuildContent(QByteArray& content)
{
    const QByteArray subtype = GetSubtype();
    // These three are stroked and append to `content`, relying on the state and stroke colour the
    // caller has put there.
    if (subtype == "Underline" || subtype == "Squiggly" || subtype == "StrikeOut")
        return AppendQuadPaths(content);
    COLORREF color = 0;
    if (!GetColor(&color))
        color = 0;
    if (subtype == "Highlight") {
        // The assignment discards the caller's stroke prefix, since a highlight is filled and
        // needs rg instead of RG. The caret branch below also replaces the content.
        content = "/TransGs gs " + colorComponents(color, 6) + " rg  ";
        return AppendQuadPaths(content);
    }
    if (subtype != "Caret")
        return 0;
    const Object dict = GetAnnotDict();
    const Object rd = dict.get("RD");
    // UpdateAppearance repeats this condition before it sets the caret's matrix, box and graphics
    // state; the two must stay in step.
    if (!dict.contains("Rect") || !rd.isArray() || dict.contains("Sy"))
        return 0;
    const Rect rect = GetRect();
    const float w = rect.x1 - rect.x0;
    const float f = float(rd.at(0).toReal());
    // g comes to roughly ten times the fringe. With f = 0.5 it is floor(4999.5) / 1000 = 4.999, so
    // the pen is 0.4999 wide and the peak 2.4995 high. A rectangle 12 wide then gives a caret from
    // (0, 0) over (5.5, 2.4995) to (11, 0).
    const float g = std::floor(f * 10000 - 0.5f) / 1000;
    content = "/XTTrans gs   " + colorComponents(color, 3) + " RG " + fixed(g / 10, 4) + " w ";
    content += "0 0 m\n";
    content += fixed((w - 2 * f) * 0.5f, 4) + ' ' + fixed(g * 0.5f, 4) + " l\n";
    content += fixed(w - 2 * f, 4) + " 0 l\n S ";
    return 1;
}

BOOL CPDE_CommentAnnot::AppendQuadPaths(QByteArray& content)
{
    const Object quads = GetAnnotDict().get("QuadPoints");
    if (!quads.isArray())
        return 0;
    // Eight numbers make one quadrilateral, and an incomplete last group is ignored: 20 numbers
    // give 2.
    const int count = quads.size() / 8;
    std::vector<double> read(size_t(count) * 8);
    quads.readReals(read.data(), count * 8);
    const QByteArray subtype = GetSubtype();
    content.reserve(content.size() + count * 80);
    for (int i = 0; i < count; ++i) {
        float v[8];
        std::copy_n(read.data() + 8 * i, 8, v);
        appendQuad(content, subtype, v);
    }
    return 1;
}

BOOL CPDE_CommentAnnot::AppendQuadPath(QByteArray& content, const Object& quadPoints, int index)
{
    double read[8];
    // The offset counts numbers, not quadrilaterals: index 2 starts at number 16.
    quadPoints.readReals(read, 8, 8 * index);
    float v[8];
    std::copy_n(read, 8, v);
    return appendQuad(content, GetSubtype(), v);
}

// Writes the drawing operators of one quadrilateral and returns 0 for a subtype it does not draw.
// Points 1 and 2 are the ends of the upper edge, 3 and 4 those of the lower edge, each from left
// to right for upright text.
BOOL CPDE_CommentAnnot::appendQuad(QByteArray& content, const QByteArray& subtype, const float v[8])
{
    const float x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3], x3 = v[4], y3 = v[5], x4 = v[6],
                y4 = v[7];
    const auto point = [&](float x, float y, const char* op) {
        appendReal(content, x, 3, false);
        content += ' ';
        appendReal(content, y, 3, false);
        content += op;
    };
    const auto line = [&](float w, float ax, float ay, float bx, float by) {
        appendReal(content, w, 3, false);
        content += " w ";
        point(ax, ay, " m ");
        point(bx, by, " l S\n");
    };
    if (subtype == "Underline") {
        // The line lies an eighth of the way up from the lower edge and is an eighth of the height
        // thick, but at least 1. A height of 16 gives a width of 2, a height of 4 gives 1 rather
        // than 0.5.
        const float w = std::max(1.0f, std::fabs(y4 - y2) * 0.125f);
        line(w, x1 + (x3 - x1) * 0.125f, y3 + (y1 - y3) * 0.125f, x2 + (x4 - x2) * 0.125f,
            y4 + (y2 - y4) * 0.125f);
        return 1;
    }
    if (subtype == "StrikeOut") {
        const float w = std::max(1.0f, std::fabs(y4 - y2) * 0.125f);
        line(w, (x1 + x3) * 0.5f, (y1 + y3) * 0.5f, (x2 + x4) * 0.5f, (y2 + y4) * 0.5f);
        return 1;
    }
    if (subtype == "Highlight") {
        point(x1, y1, " m ");
        point(x2, y2, " l ");
        // Point 4 comes before point 3 because the stored order runs left to right on both edges;
        // following it directly would make the outline cross itself.
        point(x4, y4, " l ");
        point(x3, y3, " l ");
        content += "h f\n";
        return 1;
    }
    if (subtype == "Squiggly") {
        const float xs[4] = {x1, x2, x3, x4};
        const float ys[4] = {y1, y2, y3, y4};
        AppendSquigglyPath(xs, ys, content);
        return 1;
    }
    return 0;
}

// Draws a zigzag about the same base line as the underline. The distance a serves as pen width, as
// height to either side and as half the step between corners. For an upright box from x 0 to 100,
// y 0 to 16, a is 2 and the corners are (0, 4), (4, 0), (8, 4) and so on.
void CPDE_CommentAnnot::AppendSquigglyPath(
    const float xs[4], const float ys[4], QByteArray& content)
{
    const float a = std::max(1.0f, std::fabs(ys[3] - ys[1]) * 0.125f);
    const float sx = xs[0] + (xs[2] - xs[0]) * 0.125f, sy = ys[2] + (ys[0] - ys[2]) * 0.125f;
    const float ex = xs[1] + (xs[3] - xs[1]) * 0.125f, ey = ys[3] + (ys[1] - ys[3]) * 0.125f;
    const float dx = (ex - sx) * 0.125f, dy = (ey - sy) * 0.125f;
    const float len = std::sqrt(dx * dx + dy * dy);
    // A base line of almost no length has no usable direction. Leaving here avoids dividing by
    // zero and a loop whose steps would not advance.
    if (len <= 0.001f)
        return;
    const float ux = dx / len * a, uy = dy / len * a;
    const float t = 1.5707963705062866f;
    const float co = std::cos(t), si = std::sin(t);
    // (px, py) is the step vector turned a quarter to the left and (mx, my) the same turned to the
    // right; they are the offsets of the two rows of corners.
    const float px = ux * co - uy * si, py = ux * si + uy * co;
    const float mx = ux * co + uy * si, my = -ux * si + uy * co;
    content += fixed(a, 3) + " w " + fixed(sx + px, 3) + ' ' + fixed(sy + py, 3) + " m ";
    const float left = std::min(sx, ex), right = std::max(sx, ex);
    const float bottom = std::min(sy, ey), top = std::max(sy, ey);
    float x = sx, y = sy;
    // The position is tested before it advances, so the last corner can lie beyond the end: in the
    // example x = 100 still passes, and a corner at 104 is written.
    for (int step = 1; x >= left && x <= right && y >= bottom && y <= top; ++step) {
        x += 2 * ux;
        y += 2 * uy;
        const bool odd = step % 2 == 1;
        content += fixed(x + (odd ? mx : px), 3) + ' ' + fixed(y + (odd ? my : py), 3) + " l ";
    }
    content += "S\n";
}

// Rebuilds the normal appearance from the dictionary. The stream must be written first, because
// the blend mode and the caret settings are then made on that stream.
void CPDE_CommentAnnot::UpdateAppearance()
{
    qx::pdfcore::Document* doc = pdfDocument();
    if (!doc)
        return;
    Object dict = GetAnnotDict();
    MarkupAppearanceParams params;
    params.bbox = GetRect();
    params.gsName = "TransGs";
    const Object ca = dict.get("CA");
    params.opacity = ca.isNumber() ? float(ca.toReal()) : 1.0f;

    COLORREF color = 0;
    if (!GetColor(&color))
        color = 0;
    // This prefix serves the stroked subtypes. BuildContent's answer is not used, so when it adds
    // nothing a stream with just the state and colour is written.
    QByteArray content = "/TransGs gs " + colorComponents(color, 6) + " RG ";
    BuildContent(content);
    {
        CPDE_MarkupAnnotAppearance ap(dict, *doc);
        ap.WriteAppearance(content.constData(), int(content.size()), &params, 0, {});
    }
    const QByteArray subtype = GetSubtype();
    if (subtype == "Highlight")
        SetBlendMode("Multiply");
    if (subtype == "Caret" && dict.contains("Rect") && dict.get("RD").isArray() &&
        !dict.contains("Sy")) {
        CPDE_MarkupAnnotAppearance ap(dict, *doc);
        ap.SetMatrix(m_caretMatrix);
        Rect rd;
        GetFringe(&rd);
        const Rect rect = GetRect();
        // The box is shifted by the fringe so that the caret's content can start at (0, 0). A 20
        // by 10 rectangle with a fringe of 1 on every side gives (-1, -1, 19, 9).
        ap.SetBBox(Rect {-rd.x0, -rd.y0, (rect.x1 - rect.x0) - rd.x1, (rect.y1 - rect.y0) - rd.y1});
        Object stream = ap.GetAppearanceStream(0, {});
        if (stream.isStream()) {
            // Caret content selects XTTrans instead of TransGs, so the opacity has to be set in
            // this state as well.
            Object gs = ensureGraphicsState(stream, "XTTrans", *doc);
            gs.set("Type", Object::name("ExtGState"));
            gs.set("CA", Object::real(params.opacity));
            gs.set("ca", Object::real(params.opacity));
            gs.set("AIS", Object::boolean(false));
            gs.set("BM", Object::name("Normal"));
        }
    }
    // Comes last, so that whatever is cached next is drawn from the finished stream.
    ClearCachedAppearance();
}

void CPDE_CommentAnnot::ExportToXfdf(pugi::xml_node element)
{
    CPDE_MarkupAnnot::ExportToXfdf(element);
    const Object dict = GetAnnotDict();
    const Object quads = dict.get("QuadPoints");
    if (quads.isArray()) {
        QByteArray coords;
        for (int i = 0; i < quads.size(); ++i) {
            if (i)
                coords += ',';
            coords += fixed(quads.at(i).toReal(), 6);
        }
        element.append_attribute("coords") = coords.constData();
    }
    if (GetSubtype() != "Caret")
        return;
    const Object rd = dict.get("RD");
    if (rd.isArray()) {
        QByteArray fringe;
        for (int i = 0; i < 4; ++i) {
            if (i)
                fringe += ',';
            fringe += fixed(rd.at(i).toReal(), 6);
        }
        element.append_attribute("fringe") = fringe.constData();
    }
    // The symbol is written only when the entry exists. "p" becomes "paragraph" and any other
    // value "none"; the import maps these back to "p" and "None".
    if (dict.contains("Sy"))
        element.append_attribute("symbol") = dict.get("Sy").isName("p") ? "paragraph" : "none";
}

void CPDE_CommentAnnot::ImportFromXfdf(pugi::xml_node element)
{
    qx::pdfcore::Document* doc = pdfDocument();
    if (doc) {
        // Pieces that are not finite numbers make the attribute count as absent, so that no
        // NaN or infinity reaches the file.
        if (pugi::xml_attribute coords = element.attribute("coords")) {
            const std::vector<double> numbers = parseNumberList(coords.value());
            // An absent or rejected attribute leaves the existing quadrilaterals untouched.
            if (!numbers.empty()) {
                Object array = Object::newArray(*doc, int(numbers.size()));
                for (double v : numbers)
                    array.append(Object::real(v));
                SetQuadPoints(array);
            }
        }
        if (GetSubtype() == "Caret") {
            if (pugi::xml_attribute fringe = element.attribute("fringe")) {
                const std::vector<double> n = parseNumberList(fringe.value());
                // Any other number of values leaves the fringe as it is.
                if (n.size() == 4)
                    SetFringe(Rect {float(n[0]), float(n[1]), float(n[2]), float(n[3])});
            }
            if (pugi::xml_attribute symbol = element.attribute("symbol"))
                GetAnnotDict().set("Sy",
                    Object::name(
                        QByteArray(symbol.value()).toLower() == "paragraph" ? "p" : "None"));
        }
    }
    // The base import runs even without a document, and after the entries above are in the
    // dictionary.
    CPDE_MarkupAnnot::ImportFromXfdf(element);
}

// Annotations with an AreaHi entry store their colour, opacity and author under keys of their own,
// so they do not overwrite the defaults the base class saves for the others. A missing colour is
// stored as 0 and a missing opacity as 100.
BOOL CPDE_CommentAnnot::SaveToolDefaults(IReader_RegistryManager* store, const QString& flag)
{
    if (!GetAnnotDict().contains("AreaHi"))
        return CPDE_MarkupAnnot::SaveToolDefaults(store, flag);
    if (!store)
        return 0;
    const QString section = QStringLiteral("Comments");
    COLORREF color = 0;
    GetColor(&color);
    int opacity = 100;
    if (!GetOpacity(&opacity))
        opacity = 100;
    QString author;
    GetAuthor(&author);
    store->WriteProfileInt(section, QStringLiteral("AreaHighlightCommentsAPColor"), int(color));
    store->WriteProfileInt(section, QStringLiteral("AreaHighlightCommentsAPOpacity"), opacity);
    store->WriteProfileString(section, QStringLiteral("AreaHighlight_Author"), &author);
    return 1;
}

// Shows or hides the note of this comment. On first opening, the note is filled from the
// annotation before it is shown; later calls only switch its state, so they do not copy the
// colour, subject, author or date again.
void CPDE_CommentAnnot::ShowPopup(int open, IPDE_PageView* view, BOOL activate)
{
    CPDE_MarkupAnnotPopup* popup = GetPopup(0);
    if (!popup) {
        popup = GetPopup(1);
        if (!popup)
            return;
        if (!open) {
            // A closed note gets its windows when it is first shown.
            popup->SetOpen(0);
            return;
        }
        COLORREF color = 0;
        if (!GetColor(&color))
            color = MakeColorRef(0, 0, 255);
        popup->SetNoteColor(color, 0, nullptr);
        QString subject, author;
        GetSubject(&subject);
        GetAuthor(&author);
        popup->SetNoteSubject(subject, nullptr);
        popup->SetNoteAuthor(author, nullptr);
        const Rect r = GetRect();
        // The note is placed by the centre of the annotation's rectangle.
        popup->UpdateNoteRect((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, nullptr);
        CPDE_DateTime date;
        if (!GetModificationDate(date))
            date.SetCurrentTime();
        popup->SetNoteDate(date, nullptr);
        popup->ResetNoteRect(nullptr);
        popup->RefreshNote(nullptr);
        // Filling ends in the closed state, so the shared code below does the opening for new and
        // existing notes alike.
        popup->SetOpen(0);
    }
    popup->SetOpen(open);
    popup->ShowNote(open, nullptr);
    // Asks the popup for its actual state rather than trusting `open`, and brings up the window
    // only if activation was requested.
    if (popup->IsOpen() && activate)
        popup->ShowPopupWnd(1, view);
}
