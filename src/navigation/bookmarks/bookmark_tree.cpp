/*
 * Reads outline dictionaries: CPDE_BookmarkTree steps from one bookmark to the next, and the free
 * functions turn a bookmark's entries into title, colour, style, destination and action. Nothing
 * is cached or written. A First, Next, C or A entry of the wrong type gives an empty or default
 * result, which callers have to test for.
 */
#include "navigation/bookmarks/bookmark_tree.h"

#include <algorithm>
#include <cmath>
#include <optional>

using qx::pdfcore::Destination;
using qx::pdfcore::Object;

Object CPDE_BookmarkTree::GetFirstChild(const Object& parent) const
{
    if (!m_document || !m_document->isOpen())
        return {};
    // A null parent stands for the outline root, whose First is the first top-level bookmark.
    const Object node =
        parent.isNull() ? qx::pdfcore::catalog(*m_document).get("Outlines") : parent;
    if (!node.isDictionary())
        return {};
    const Object first = node.get("First");
    return first.isDictionary() ? first : Object();
}

Object CPDE_BookmarkTree::GetNextSibling(const Object& bookmark) const
{
    if (!bookmark.isDictionary())
        return {};
    const Object next = bookmark.get("Next");
    return next.isDictionary() ? next : Object();
}

namespace qx::navigation {

QString bookmarkTitle(const Object& bookmark)
{
    QString title = bookmark.get("Title").toText();
    for (QChar& c : title)
        if (c.unicode() < 0x20)
            c = u' ';
    return title;
}

int bookmarkColor(const Object& bookmark)
{
    const Object c = bookmark.get("C");
    if (!c.isArray() || c.size() != 3)
        return kNoColor;
    int rgb = 0;
    for (int i = 0; i < 3; ++i) {
        const Object v = c.at(i);
        if (!v.isNumber())
            return kNoColor;
        const double part = std::clamp(v.toReal(), 0.0, 1.0);
        // [1 0.5 0] gives 255, 128 and 0, packed as 0xFF8000; 0.5 * 255 = 127.5 rounds up.
        rgb = rgb << 8 | static_cast<int>(std::lround(part * 255));
    }
    return rgb;
}

int bookmarkStyle(const Object& bookmark)
{
    return static_cast<int>(bookmark.get("F").toInt());
}

Destination bookmarkDestination(const pdfcore::Document& document, const Object& bookmark)
{
    const Object dest = bookmark.get("Dest");
    return dest.isNull() ? Destination() : pdfcore::resolveDestination(document, dest);
}

Object bookmarkAction(const Object& bookmark)
{
    const Object action = bookmark.get("A");
    return action.isDictionary() ? action : Object();
}

Destination actionDestination(const pdfcore::Document& document, const Object& action)
{
    if (action.get("S").toName() != "GoTo")
        return {};
    const Object dest = action.get("D");
    return dest.isNull() ? Destination() : pdfcore::resolveDestination(document, dest);
}

Destination zoomKeepingDestination(const Destination& dest, double zoom)
{
    const auto param = [&dest](std::size_t i) -> std::optional<double> {
        if (i >= dest.params.size() || !dest.params[i])
            return std::nullopt;
        return std::trunc(*dest.params[i]);
    };
    std::optional<double> left;
    std::optional<double> top;
    const std::string& kind = dest.kind;
    if (kind == "XYZ") {
        left = param(0);
        top = param(1);
    } else if (kind == "FitH" || kind == "FitBH") {
        top = param(0);
    } else if (kind == "FitV" || kind == "FitBV") {
        left = param(0);
    } else if (kind == "FitR") {
        // FitR lists left, bottom, right and top, so the top is at index 3.
        left = param(0);
        top = param(3);
    }
    Destination out;
    out.pageIndex = dest.pageIndex;
    out.kind = "XYZ";
    // FitH with 700.6 at zoom 1.5 becomes {empty, 700, 1.5}; kinds not listed above, such as Fit,
    // keep just the page and take the zoom.
    out.params = {left, top, zoom};
    return out;
}

}  // namespace qx::navigation
