/*
 * Resolves the chain of marks around a piece of page content to an MCID, from there through the
 * page's ParentTree entry to a structure element, and on up to the block that holds it. The
 * constructor looks up the tree root and the page's entry once, and the later lookups work from
 * these. Removing MCIDs edits the tree in place and records each edit with its old and new value,
 * which StructureChange replays backwards for undo and forwards for redo.
 */
#include "document/marked_content.h"

#include <array>
#include <string_view>

#include "document/page_structure.h"

using qx::pdfcore::ContentMark;
using qx::pdfcore::Object;

namespace qx::document {

namespace {

constexpr int kMaxDepth = 64;

// Standard inline structure types: their content belongs to the block around them.
bool isInlineType(const std::string& type)
{
    static constexpr std::array<std::string_view, 20> kInline {"Span", "Quote", "Note", "Reference",
        "BibEntry", "Code", "Link", "Annot", "Ruby", "RB", "RT", "RP", "Warichu", "WT", "WP", "Em",
        "Strong", "Sub", "FENote", "Formula"};
    for (std::string_view t : kInline)
        if (type == t)
            return true;
    return false;
}

}  // namespace

PageMarkedContent::PageMarkedContent(const pdfcore::Document& doc, const Object& page)
    : doc_(doc)
    , page_(page)
{
    // Without a structure tree or an integer StructParents, entry_ stays null: elementOf then
    // finds nothing and forget changes nothing.
    root_ = pdfcore::catalog(doc).get("StructTreeRoot");
    if (root_.isDictionary() && page.get("StructParents").isInteger())
        entry_ = parentTreeEntry(doc, page.get("StructParents").toInt());
}

Object PageMarkedContent::propertiesOf(const ContentMark& mark) const
{
    if (mark.properties.isName())
        return page_.get("Resources").get("Properties").get(mark.properties.toName());
    return mark.properties;
}

int PageMarkedContent::mcidOf(const std::vector<ContentMark>& marks) const
{
    // The innermost mark is last, so the search starts at the back. A mark without an MCID is
    // passed over: in a chain of P with MCID 3 and an inner Span with none, the answer is 3.
    for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
        const Object mcid = propertiesOf(*it).get("MCID");
        if (mcid.isInteger())
            return int(mcid.toInt());
    }
    return -1;
}

Object PageMarkedContent::elementOf(int mcid) const
{
    if (mcid < 0 || !entry_.isArray())
        return {};
    const Object element = entry_.at(mcid);
    return element.isDictionary() ? element : Object();
}

bool PageMarkedContent::onPage(const Object& pg) const
{
    return pg.isIndirect() && pg.objectNumber() == page_.objectNumber();
}

// Climbs from the content's own element while its type is inline. For a Span inside a Link inside
// a P, the walk goes Span, Link, P and answers the object number of the P.
long long PageMarkedContent::blockOf(const std::vector<ContentMark>& marks) const
{
    if (isArtifact(marks))
        return -1;
    Object element = elementOf(mcidOf(marks));
    if (!element.isDictionary())
        return 0;
    const Object roles = root_.get("RoleMap");
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        std::string type = element.get("S").toName();
        // A custom type may map to another custom type, so the map is followed until no entry is
        // left. The limit of 8 ends a map that runs in a circle, such as A to B to A.
        for (int r = 0; r < 8 && roles.get(type).isName(); ++r)
            type = roles.get(type).toName();
        const Object parent = element.get("P");
        // The walk stops below the tree root, so an inline element at the top level counts as its
        // own block.
        if (!isInlineType(type) || !parent.isDictionary() ||
            parent.get("Type").isName("StructTreeRoot") || parent == root_)
            break;
        element = parent;
    }
    return element.isIndirect() ? element.objectNumber() : 0;
}

StructureChange PageMarkedContent::forget(const std::set<int>& mcids)
{
    StructureChange change;
    if (!entry_.isArray())
        return change;
    // Whether a kid of an element on page `own` is the marked content `mcid` of this page.
    auto isContent = [&](const Object& kid, int mcid, bool own) {
        if (kid.isInteger())
            return own && kid.toInt() == mcid;
        if (!kid.isDictionary() || !kid.get("Type").isName("MCR") ||
            kid.get("MCID").toInt(-1) != mcid)
            return false;
        return kid.contains("Pg") ? onPage(kid.get("Pg")) : own;
    };
    auto hasKids = [](const Object& e) {
        const Object k = e.get("K");
        return k.isArray() ? k.size() > 0 : !k.isNull();
    };
    // Takes the kids that match out of `parent`'s; true when the parent is left with none. The
    // kids array is replaced, not changed, so that the old one puts the tree back.
    auto removeKid = [&](const Object& parent, auto&& matches) {
        const Object k = parent.get("K");
        if (k.isArray()) {
            Object kept = Object::newArray(doc_, k.size());
            for (int i = 0; i < k.size(); ++i)
                if (!matches(k.at(i)))
                    kept.append(k.at(i));
            if (kept.size() != k.size()) {
                change.steps_.push_back({parent.resolved(), "K", -1, k, kept});
                parent.resolved().set("K", kept);
            }
        } else if (matches(k)) {
            change.steps_.push_back({parent.resolved(), "K", -1, k, Object()});
            parent.resolved().remove("K");
        }
        return !hasKids(parent);
    };
    for (int mcid : mcids) {
        Object element = elementOf(mcid);
        if (!element.isDictionary())
            continue;
        // The slot is set to null and not taken out, because the array is indexed by MCID:
        // removing item 2 would move item 3 into its place.
        change.steps_.push_back({entry_, {}, mcid, entry_.at(mcid), Object::null()});
        entry_.set(mcid, Object::null());
        // A plain integer kid names no page and counts as this page's only when the element's own
        // Pg is this page. A kid of type MCR with a Pg of its own goes by that one.
        const bool own = onPage(element.get("Pg"));
        bool empty =
            removeKid(element, [&](const Object& kid) { return isContent(kid, mcid, own); });
        // An element of no content left goes from its parent, and so on up.
        for (int depth = 0; empty && depth < kMaxDepth; ++depth) {
            const Object parent = element.get("P");
            if (!parent.isDictionary() || !element.isIndirect() || parent == root_ ||
                parent.get("Type").isName("StructTreeRoot"))
                break;
            const int number = element.objectNumber();
            // The parent holds the emptied element as a reference, so it is matched by object
            // number; a direct element has none and ends the climb.
            empty = removeKid(parent, [&](const Object& kid) {
                return kid.isIndirect() && kid.objectNumber() == number;
            });
            element = parent;
        }
    }
    return change;
}

void StructureChange::put(const Step& step, const Object& value)
{
    Object container = step.container;
    if (!container.isValid())
        return;
    if (step.key.empty()) {
        if (step.index >= 0 && step.index < container.size())
            container.set(step.index, value);
    } else if (value.isNull()) {
        container.remove(step.key);
    } else {
        container.set(step.key, value);
    }
}

void StructureChange::undo() const
{
    // One K entry can change in several steps: [1 2 3] becomes [2 3] and then [3]. Only the
    // reverse order brings back [2 3] and finally [1 2 3].
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
        put(*it, it->before);
}

void StructureChange::redo() const
{
    for (const Step& step : steps_)
        put(step, step.after);
}

bool PageMarkedContent::isArtifact(const std::vector<ContentMark>& marks)
{
    for (const ContentMark& mark : marks)
        if (mark.tag == "Artifact")
            return true;
    return false;
}

std::vector<ContentMark> PageMarkedContent::structureMarks(const std::vector<ContentMark>& marks)
{
    std::vector<ContentMark> out = marks;
    // Only marks at the inner end are dropped; the first one that is not a mere replacement ends
    // the loop, and everything outside it stays.
    while (!out.empty()) {
        const Object& p = out.back().properties;
        const bool replacement = p.isDictionary() && !p.contains("MCID") &&
            (p.contains("ActualText") || p.contains("Alt"));
        if (!replacement)
            break;
        out.pop_back();
    }
    return out;
}

ContentMark PageMarkedContent::artifactMark()
{
    return {"Artifact", Object()};
}

}  // namespace qx::document
