/*
 * Reads and prunes the field tree under the catalog's /AcroForm. Collecting goes down from /Fields
 * through /Kids to the fields without field kids, and the name checks run on the list this gives,
 * a snapshot that has to be collected again once the tree changes. Removing goes the other way,
 * from a widget up through /Parent, taking out the nodes left without kids. Both walks share one
 * depth limit, so a cyclic tree cannot hold them.
 */
#include "document/page_organizer_forms.h"

#include <set>

#include "pdfcore/form.h"

namespace qx::document::forms {

using pdfcore::Object;

namespace {

constexpr int kMaxDepth = 32;

bool sameObject(Object a, Object b)
{
    if (a.isIndirect() && b.isIndirect())
        return a.objectNumber() == b.objectNumber();
    return a == b;
}

// Removes `item` from the array; true when it was there.
bool removeFrom(Object array, Object item)
{
    if (!array.isArray())
        return false;
    for (int i = array.size() - 1; i >= 0; --i) {
        if (sameObject(array.at(i), item)) {
            array.removeAt(i);
            return true;
        }
    }
    return false;
}

// An unnamed kid still counts as a field when it is no widget and has /Kids of its own. Widgets
// without /T are just the field's appearances on pages, so they leave it terminal.
bool hasFieldKids(Object field)
{
    Object kids = field.get("Kids");
    for (int i = 0; i < kids.size(); ++i) {
        Object kid = kids.at(i).resolved();
        if (kid.contains("T") || (!isWidget(kid) && kid.contains("Kids")))
            return true;
    }
    return false;
}

std::string inheritedType(Object field)
{
    return pdfcore::inheritedFieldAttribute(field, "FT").toName();
}

void collect(Object node, std::vector<Field>& out, std::set<int>& seen, int depth)
{
    if (depth > kMaxDepth || !node.isDictionary())
        return;
    // `seen` is shared by all the roots, so a field reachable by two paths is listed once. Direct
    // nodes have no number to remember and are bounded by the depth alone.
    if (node.isIndirect() && !seen.insert(node.objectNumber()).second)
        return;
    if (!hasFieldKids(node)) {
        out.push_back({node, fullName(node), inheritedType(node)});
        return;
    }
    Object kids = node.get("Kids");
    for (int i = 0; i < kids.size(); ++i)
        collect(kids.at(i), out, seen, depth + 1);
}

}  // namespace

Object acroForm(const pdfcore::Document& document)
{
    Object form = pdfcore::catalog(document).get("AcroForm");
    return form.isDictionary() ? form : Object();
}

bool isWidget(Object dictionary)
{
    return dictionary.get("Subtype").isName("Widget");
}

QString fullName(Object field)
{
    return pdfcore::fieldFullName(field);
}

std::vector<Field> terminalFields(const pdfcore::Document& document)
{
    std::vector<Field> out;
    Object fields = acroForm(document).get("Fields");
    std::set<int> seen;
    for (int i = 0; i < fields.size(); ++i)
        collect(fields.at(i), out, seen, 0);
    return out;
}

bool hasField(const std::vector<Field>& fields, const QString& name)
{
    for (const Field& f : fields)
        if (f.fullName == name)
            return true;
    return false;
}

bool isValidFieldName(
    const std::vector<Field>& fields, const QString& name, const std::string& type)
{
    if (name.isEmpty())
        return false;
    // With a field "a.b" present, "a" and "a.b.c" are refused, since a node cannot be both a
    // terminal field and a parent; "ab" passes because the dot is part of the comparison.
    for (const Field& f : fields) {
        if (f.fullName == name) {
            if (f.type != type)
                return false;
        } else if (f.fullName.startsWith(name + QLatin1Char('.')) ||
            name.startsWith(f.fullName + QLatin1Char('.'))) {
            return false;
        }
    }
    return true;
}

void removeWidget(const pdfcore::Document& document, Object widget)
{
    Object form = acroForm(document);
    if (form.isNull())
        return;
    Object node = widget;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        Object parent = node.get("Parent");
        if (!parent.isDictionary()) {
            removeFrom(form.get("Fields"), node);
            return;
        }
        Object kids = parent.get("Kids");
        removeFrom(kids, node);
        // The climb ends at the first parent that still has kids; an emptied one becomes the node
        // to take out of its own parent, up to /Fields.
        if (kids.size() > 0)
            return;
        node = parent;
    }
}

void removePageWidgets(const pdfcore::Document& document, Object page,
    const std::function<void(const pdfcore::Object&)>& removed)
{
    Object annots = page.get("Annots");
    // Going from the end keeps the positions still to visit valid if `removed` takes the
    // annotation out of /Annots, which is not changed here.
    for (int i = annots.size() - 1; i >= 0; --i) {
        Object annot = annots.at(i);
        if (isWidget(annot)) {
            removeWidget(document, annot);
            if (removed)
                removed(annot);
        }
    }
}

}  // namespace qx::document::forms
