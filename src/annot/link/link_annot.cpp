/*
 * Reads and writes the dictionary of a link annotation and draws its border. A destination may be
 * given directly or by name; names go through FindNamedDest, which walks the document's name tree
 * with searchNode and its byte-wise key order. The setters for action, highlight and rotation only
 * change dictionary entries. ResetAppearance reads border, colour, quad and rotation back from the
 * annotation and writes a new normal appearance, so it has to run after the changes it is meant to
 * show. For a link with a single quad it also resizes the annotation's rectangle.
 */
#include "annot/link/link_annot.h"

#include "annot/link/link_geometry.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/number_format.h"

#include <algorithm>
#include <cstring>

using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

// Ends the recursion in a tree whose "Kids" lead back to an ancestor. The root has depth 0, so
// levels 0 to 64 are read.
constexpr int kMaxTreeDepth = 64;

// Null as soon as one link of the chain is missing; FindNamedDest takes a null document as nothing
// found.
const qx::pdfcore::Document* documentOf(CPDE_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    return doc ? doc->GetPDFDocument() : nullptr;
}

// Returns the value stored for the name, or null, which tells the caller to try the next kid. A
// value from "Names" is returned as stored and may be a dictionary with a "D"; only the plain
// dictionary case at the end unpacks "D" itself.
Object searchNode(const Object& node, const QByteArray& name, Object* out, int depth)
{
    if (!node.isDictionary() || depth > kMaxTreeDepth)
        return {};
    const Object limits = node.get("Limits");
    if (limits.isArray()) {
        // Limits are inclusive: with (b) and (f), the names b and f are still searched here, while
        // g skips the whole subtree. A node without "Limits", such as the root, is always entered.
        if (CompareNameTreeKeys(name, limits.at(0).toBytes()) < 0 ||
            CompareNameTreeKeys(name, limits.at(1).toBytes()) > 0)
            return {};
        // Set before the search goes deeper, so after a miss `out` still names the last node
        // entered whose limits cover the name.
        if (out)
            *out = node;
    }
    const Object names = node.get("Names");
    if (names.isArray()) {
        // Whole pairs only; a key without a value at the end is ignored.
        const int pairs = names.size() / 2;
        for (int i = 0; i < pairs; ++i) {
            if (names.at(2 * i).toBytes() == name) {
                if (out)
                    *out = node;
                return names.at(2 * i + 1).resolved();
            }
        }
        return {};
    }
    const Object kids = node.get("Kids");
    if (kids.isArray()) {
        for (int i = 0; i < kids.size(); ++i)
            if (Object found = searchNode(kids.at(i), name, out, depth + 1); !found.isNull())
                return found;
        return {};
    }
    // Neither "Names" nor "Kids": the node is taken as a plain dictionary with the destination
    // names as its keys, the form of the catalog's "Dests".
    const Object value = node.get(name.toStdString()).resolved();
    if (value.isArray())
        return value;
    if (value.isDictionary())
        return value.get("D").resolved();
    if (out)
        *out = node;
    return {};
}

void collectNode(const Object& node, std::vector<std::pair<QString, QByteArray>>& out, int depth)
{
    if (!node.isDictionary() || depth > kMaxTreeDepth)
        return;
    // Each key is kept twice, as text for display and as the original bytes, because lookup
    // compares bytes and the text need not convert back to the same ones. Keys with no readable
    // text are left out.
    const Object names = node.get("Names");
    for (int i = 0; i + 1 < names.size(); i += 2)
        if (QString key = names.at(i).toText(); !key.isEmpty())
            out.emplace_back(key, names.at(i).toBytes());
    const Object kids = node.get("Kids");
    for (int i = 0; i < kids.size(); ++i)
        collectNode(kids.at(i), out, depth + 1);
}

// The dictionary behind a category: the name tree, or the catalog's "Dests" for "Dests".
Object namedDestTree(const qx::pdfcore::Document* document, const QByteArray& category)
{
    if (!document || category.isEmpty())
        return {};
    const Object root = qx::pdfcore::catalog(*document);
    if (!root.isDictionary())
        return {};
    const Object names = root.get("Names");
    if (names.isDictionary())
        return names.get(category.toStdString()).resolved();
    if (category == "Dests")
        return root.get("Dests").resolved();
    return {};
}

void appendNumber(QByteArray& out, float value)
{
    out += QByteArray::fromStdString(qx::pdfcore::formatFloat(value));
}

// `op` brings its own leading space and line end: (10, 20) with " m\n" gives "10 20 m".
// ResetAppearance also passes a single space to go on with further numbers.
void appendPoint(QByteArray& out, const QPointF& p, const char* op)
{
    appendNumber(out, float(p.x()));
    out += ' ';
    appendNumber(out, float(p.y()));
    out += op;
}

}  // namespace

// Plain byte order, with a shorter key before a longer one that begins with it: "ab" < "abc" <
// "b". memcmp compares unsigned bytes, so byte 0xE9 sorts after "z". searchNode depends on this
// order for its limits test.
int CompareNameTreeKeys(const QByteArray& a, const QByteArray& b)
{
    const int common = int(std::min(a.size(), b.size()));
    const int c = common ? std::memcmp(a.constData(), b.constData(), size_t(common)) : 0;
    if (c)
        return c < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

Object CPDE_LinkAnnot::GetDestArray()
{
    const Object dest = GetAnnotDict().get("Dest");
    if (dest.isNull())
        return {};
    // A name and a string are looked up the same way. The entry found may be the array itself or a
    // dictionary with the array under "D".
    if (dest.isString() || dest.isName()) {
        const QByteArray name =
            dest.isName() ? QByteArray::fromStdString(dest.toName()) : dest.toBytes();
        const Object found = FindNamedDest(documentOf(this), "Dests", name);
        if (found.isDictionary())
            return found.get("D").resolved();
        return found.isArray() ? found : Object();
    }
    if (dest.isDictionary())
        return dest.get("D").resolved();
    return dest.isArray() ? dest.resolved() : Object();
}

Object CPDE_LinkAnnot::FindNamedDest(const qx::pdfcore::Document* document,
    const QByteArray& category, const QByteArray& name, Object* node)
{
    if (!document || category.isEmpty() || name.isEmpty())
        return {};
    const Object root = qx::pdfcore::catalog(*document);
    Object tree;
    const Object names = root.get("Names");
    if (names.isDictionary())
        tree = names.get(category.toStdString()).resolved();
    // Only destinations have this second place, and it is tried only if the name tree gives no
    // dictionary.
    if (!tree.isDictionary() && category == "Dests")
        tree = root.get("Dests").resolved();
    if (!tree.isDictionary())
        return {};
    // Preset to the root, so a caller gets a node even if the search reports none.
    if (node)
        *node = tree;
    return searchNode(tree, name, node, 0);
}

BOOL CPDE_LinkAnnot::CollectNamedDests(
    const qx::pdfcore::Document* document, const QByteArray& category, std::vector<QString>& out)
{
    std::vector<std::pair<QString, QByteArray>> keys;
    if (!CollectNamedDestKeys(document, category, keys))
        return 0;
    // Appends to `out` without clearing it. The result is 1 for a tree with no names as well; 0
    // means that there is no tree.
    for (auto& key : keys)
        out.push_back(key.first);
    return 1;
}

BOOL CPDE_LinkAnnot::CollectNamedDestKeys(const qx::pdfcore::Document* document,
    const QByteArray& category, std::vector<std::pair<QString, QByteArray>>& out)
{
    const Object tree = namedDestTree(document, category);
    if (!tree.isDictionary())
        return 0;
    collectNode(tree, out, 0);
    return 1;
}

Object CPDE_LinkAnnot::GetActionDict()
{
    const Object action = GetAnnotDict().get("A");
    return action.isDictionary() ? action : Object();
}

void CPDE_LinkAnnot::SetActionDict(const Object& action)
{
    Object dict = GetAnnotDict();
    if (dict.isNull())
        return;
    if (action.isNull()) {
        dict.remove("A");
        return;
    }
    // Storing the same action again must not create another indirect object.
    if (dict.get("A") == action)
        return;
    // A direct dictionary is first added to the document as an object of its own, so "A" holds a
    // reference.
    const Object stored =
        action.isIndirect() ? action : Object::addIndirect(dict.document(), action);
    dict.set("A", stored);
}

int CPDE_LinkAnnot::GetHighlightMode()
{
    const std::string mode = GetAnnotDict().get("H").toName();
    // Only the first letter decides. A missing "H" and an unknown letter both give kHighlightNone.
    switch (mode.empty() ? 'N' : mode[0]) {
    case 'I':
        return kHighlightInvert;
    case 'O':
        return kHighlightOutline;
    case 'P':
        return kHighlightPush;
    default:
        return kHighlightNone;
    }
}

void CPDE_LinkAnnot::SetHighlightMode(int mode)
{
    // The mode is the index into this table, so 2 writes "O". A mode outside 0 to 3 leaves the
    // entry as it was.
    static const char* const names[] = {"N", "I", "O", "P"};
    Object dict = GetAnnotDict();
    if (mode < 0 || mode > 3 || dict.isNull())
        return;
    dict.set("H", Object::name(names[mode]));
}

Object CPDE_LinkAnnot::GetQuadPoints(std::vector<QPointF>& out)
{
    const Object quads = GetAnnotDict().get("QuadPoints");
    if (!quads.isArray())
        return {};
    // Appends to `out`; a last x without a y is dropped. The returned array lets the caller tell a
    // missing entry from an empty one.
    for (int i = 0; i + 1 < quads.size(); i += 2)
        out.emplace_back(quads.at(i).toReal(), quads.at(i + 1).toReal());
    return quads;
}

BOOL CPDE_LinkAnnot::HasSingleQuad()
{
    const Object quads = GetAnnotDict().get("QuadPoints");
    // Eight numbers are four points. ResetAppearance relies on this test before it uses p[0] to
    // p[3].
    return quads.isArray() && quads.size() == 8 ? 1 : 0;
}

void CPDE_LinkAnnot::SetQuadPoints(const std::vector<QPointF>& points)
{
    Object dict = GetAnnotDict();
    // Fewer than four points change nothing, and points after the fourth are ignored.
    if (points.size() < 4 || dict.isNull())
        return;
    Object quads = Object::newArray(dict.document(), 8);
    // Starts at the first point, not at zero, which would stretch the box to the page origin.
    // Points (10,20), (50,20), (50,40), (10,40) give the rectangle 10 20 50 40.
    Rect box {
        float(points[0].x()), float(points[0].y()), float(points[0].x()), float(points[0].y())};
    for (int i = 0; i < 4; ++i) {
        const float x = float(points[size_t(i)].x()), y = float(points[size_t(i)].y());
        quads.append(Object::real(x));
        quads.append(Object::real(y));
        box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
    }
    SetRect(box);
    dict.set("QuadPoints", quads);
}

int CPDE_LinkAnnot::GetRotation()
{
    // Full turns are removed on reading only: a stored 450 reads as 90, while SetRotation stores
    // what it is given.
    return int(GetAnnotDict().get("Rotate").toInt() % 360);
}

void CPDE_LinkAnnot::SetRotation(int rotation)
{
    Object dict = GetAnnotDict();
    if (!dict.isNull())
        dict.set("Rotate", Object::integer(rotation));
}

void CPDE_LinkAnnot::ResetAppearance()
{
    Object dict = GetAnnotDict();
    if (dict.isNull())
        return;
    const int style = GetBorderStyle();
    if (style == 1) {
        Object bs = dict.get("BS");
        if (!bs.isDictionary()) {
            bs = Object::newDictionary(dict.document());
            bs.set("S", Object::name("D"));
            // Attached before "D" is set below; `bs` is a handle, so the later entry still arrives
            // in the stored dictionary.
            dict.set("BS", bs);
        }
        Object three = Object::newArray(dict.document(), 1);
        three.append(Object::integer(3));
        bs.set("D", three);
    }
    Rect rect = GetRect();
    const int rotation = GetRotation();
    QByteArray content;
    const int width = GetBorderWidth();
    // A width below 1 leaves the content empty, and the appearance written at the end then draws
    // no border.
    if (width >= 1) {
        COLORREF color = 0;
        GetColor(&color);
        content += "q\n";
        // COLORREF keeps red in the lowest byte, then green, then blue, while RG wants values from
        // 0 to 1: 0x0000FF becomes 1 0 0.
        appendNumber(content, float(color & 0xff) / 255.0f);
        content += ' ';
        appendNumber(content, float((color >> 8) & 0xff) / 255.0f);
        content += ' ';
        appendNumber(content, float((color >> 16) & 0xff) / 255.0f);
        content += " RG\n" + QByteArray::number(width) + " w\n";
        std::vector<int> dashes;
        if (style == 1)
            GetDashArray(dashes);
        // The dash list may be shorter than the positions asked for: from a list with 3 alone,
        // positions 0, 1 and 2 yield 3, 3 and 0.
        auto dash = [&](size_t i, int fallback) {
            return i < dashes.size() ? dashes[i] : fallback;
        };
        if (HasSingleQuad()) {
            std::vector<QPointF> p;
            GetQuadPoints(p);
            float dx = 0, dy = 0, mw = 0, mh = 0;
            PixelsToPointsXY(width, width, &dx, &dy, kPointUnit);
            float left = float(p[0].x()), right = left, bottom = float(p[0].y()), top = bottom;
            for (const QPointF& q : p) {
                left = std::min(left, float(q.x()));
                right = std::max(right, float(q.x()));
                bottom = std::min(bottom, float(q.y()));
                top = std::max(top, float(q.y()));
            }
            // The stroke runs along the quad's edges and reaches beyond them, so the rectangle
            // grows by the border width on each side.
            Rect box {left - dx, bottom - dy, right + dx, top + dy};
            PixelsToPointsXY(16, 16, &mw, &mh, kPointUnit);
            // Very small links are widened around their centre to the size of 16 pixels: with mw
            // 12, a box from 100 to 104 becomes 96 to 108.
            if (mw > box.width()) {
                const float centre = (box.x0 + box.x1) / 2;
                box.x0 = centre - mw / 2;
                box.x1 = centre + mw / 2;
            }
            if (mh > box.height()) {
                const float centre = (box.y0 + box.y1) / 2;
                box.y0 = centre - mh / 2;
                box.y1 = centre + mh / 2;
            }
            SetRect(box);
            // Read back after SetRect, because the bounding box below must follow the new
            // rectangle.
            rect = GetRect();
            content += "0 J\n0 j\n";
            if (style == 1)
                content += "[" + QByteArray::number(dash(0, 3)) + " " +
                    QByteArray::number(dash(1, 3)) + "] " + QByteArray::number(dash(2, 0)) + " d\n";
            // Style 4 draws one edge only, from the first to the second point; the others close
            // the outline with "h".
            if (style == 4) {
                appendPoint(content, p[0], " m\n");
                appendPoint(content, p[1], " l\n");
                content += "S\n";
            } else {
                appendPoint(content, p[0], " m\n");
                appendPoint(content, p[1], " l\n");
                appendPoint(content, p[2], " l\n");
                appendPoint(content, p[3], " l\n");
                content += "h\nS\n";
            }
        } else {
            content += "0 J\n0 j\n";
            if (style == 4) {
                QPointF from, to;
                // The line follows the rotated text's base: bottom edge at 0, right at 90, top at
                // 180, left at 270.
                switch (rotation) {
                case 0:
                    from = {rect.x0, rect.y0}, to = {rect.x1, rect.y0};
                    break;
                case 90:
                    from = {rect.x1, rect.y0}, to = {rect.x1, rect.y1};
                    break;
                case 180:
                    from = {rect.x1, rect.y1}, to = {rect.x0, rect.y1};
                    break;
                case 270:
                    from = {rect.x0, rect.y1}, to = {rect.x0, rect.y0};
                    break;
                default:
                    break;
                }
                appendPoint(content, from, " m\n");
                appendPoint(content, to, " l\n");
                content += "S\n";
            } else {
                if (style == 1)
                    content += "[3 " + QByteArray::number(dash(1, 3)) + "] " +
                        QByteArray::number(dash(2, 0)) + " d\n";
                // "re" takes a corner with width and height, not two corners.
                appendPoint(content, {rect.x0, rect.y0}, " ");
                appendNumber(content, rect.width());
                content += ' ';
                appendNumber(content, rect.height());
                content += " re S\n";
            }
        }
        content += "Q\n";
    }
    // One unit of margin on each side, and a matrix that moves the lower left corner to the
    // origin: rectangle 100 200 150 220 gives the box 99 199 151 221 and the offset -99 -199. The
    // content can therefore stay in page coordinates.
    const Rect bbox {rect.x0 - 1, rect.y0 - 1, rect.x1 + 1, rect.y1 + 1};
    const Matrix matrix {1, 0, 0, 1, -bbox.x0, -bbox.y0};
    WriteAppearance("N", bbox, matrix, content, {}, 1);
    ClearCachedAppearance();
}
