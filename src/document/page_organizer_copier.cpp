#include "document/page_organizer_copier.h"

#include <unordered_map>
#include <unordered_set>

namespace qx::document {

using pdfcore::Document;
using pdfcore::Object;

void appendTopLevelOutline(const pdfcore::Document& document, Object item)
{
    Object cat = pdfcore::catalog(document);
    Object root = cat.get("Outlines");
    if (!root.isDictionary()) {
        Object dict = Object::newDictionary(document);
        dict.set("Type", Object::name("Outlines"));
        root = Object::addIndirect(document, dict);
        cat.set("Outlines", root);
    }
    Object rootRef = Object::reference(document, root.objectNumber());
    Object itemRef = Object::reference(document, item.objectNumber());
    item.set("Parent", rootRef);
    item.remove("Next");
    Object last = root.get("Last");
    if (last.isDictionary() && last.isIndirect()) {
        last.set("Next", itemRef);
        item.set("Prev", Object::reference(document, last.objectNumber()));
    } else {
        item.remove("Prev");
        root.set("First", itemRef);
    }
    root.set("Last", itemRef);
    root.set("Count", Object::integer(root.get("Count").toInt(0) + 1));
}

namespace {

constexpr int kMaxOrderDepth = 32;

// The groups of an array of references that are among `added` (source numbers), as references
// to their copies.
Object mappedGroups(
    const Document& target, const Object& list, const std::unordered_map<int, int>& added)
{
    Object out = Object::newArray(target);
    for (int i = 0; i < list.size(); ++i) {
        const auto it = added.find(list.at(i).objectNumber());
        if (it != added.end())
            out.append(Object::reference(target, it->second));
    }
    return out;
}

// The source's /Order (nested arrays, a label string first) holding only the added groups;
// empty arrays are dropped.
Object filteredOrder(const Document& target, const Object& order,
    const std::unordered_map<int, int>& added, int depth)
{
    Object out = Object::newArray(target);
    if (depth > kMaxOrderDepth)
        return out;
    bool hasGroup = false;
    for (int i = 0; i < order.size(); ++i) {
        const Object entry = order.at(i);
        if (entry.isArray()) {
            const Object nested = filteredOrder(target, entry, added, depth + 1);
            if (nested.size() > 0) {
                out.append(nested);
                hasGroup = true;
            }
        } else if (entry.isString() && i == 0 && depth > 0) {
            out.append(Object::string(entry.toBytes()));
        } else if (const auto it = added.find(entry.objectNumber()); it != added.end()) {
            out.append(Object::reference(target, it->second));
            hasGroup = true;
        }
    }
    return hasGroup ? out : Object::newArray(target);
}

void appendAll(Object to, const Object& from)
{
    for (int i = 0; i < from.size(); ++i)
        to.append(from.at(i));
}

// The array `key` of a dictionary, made when missing.
Object arrayOf(const Document& document, Object dict, const char* key)
{
    if (!dict.get(key).isArray())
        dict.set(key, Object::newArray(document));
    return dict.get(key);
}

void carryGroups(const Document& source, ObjectCopier& copier)
{
    const Object sourceProperties = pdfcore::catalog(source).get("OCProperties");
    const Object sourceGroups = sourceProperties.get("OCGs");
    if (!sourceGroups.isArray())
        return;
    const Document& target = copier.target();
    Object targetCatalog = pdfcore::catalog(target);
    const Object targetGroups = targetCatalog.get("OCProperties").get("OCGs");
    std::unordered_set<int> listed;
    for (int i = 0; i < targetGroups.size(); ++i)
        listed.insert(targetGroups.at(i).objectNumber());
    // Source number -> target number of each copied group the target does not list.
    std::unordered_map<int, int> added;
    std::vector<int> addedInOrder;
    for (int i = 0; i < sourceGroups.size(); ++i) {
        const int number = sourceGroups.at(i).objectNumber();
        if (number <= 0 || added.count(number) || !copier.isMapped(number))
            continue;
        const int copy = copier.mapped(number);
        if (copy <= 0 || listed.count(copy))
            continue;
        added.emplace(number, copy);
        addedInOrder.push_back(copy);
    }
    if (added.empty())
        return;
    if (!targetCatalog.get("OCProperties").isDictionary())
        targetCatalog.set("OCProperties", Object::newDictionary(target));
    Object properties = targetCatalog.get("OCProperties");
    Object groups = arrayOf(target, properties, "OCGs");
    for (int copy : addedInOrder)
        groups.append(Object::reference(target, copy));
    if (!properties.get("D").isDictionary())
        properties.set("D", Object::newDictionary(target));
    Object config = properties.get("D");
    const Object sourceConfig = sourceProperties.get("D");

    // Default states: what the source lists, and under its /BaseState /OFF every other group off.
    const Object on = mappedGroups(target, sourceConfig.get("ON"), added);
    Object off = mappedGroups(target, sourceConfig.get("OFF"), added);
    if (sourceConfig.get("BaseState").isName("OFF")) {
        std::unordered_set<int> shown;
        for (int i = 0; i < on.size(); ++i)
            shown.insert(on.at(i).objectNumber());
        off = Object::newArray(target);
        for (int copy : addedInOrder)
            if (!shown.count(copy))
                off.append(Object::reference(target, copy));
    }
    // A target whose own base state is off gets every added group that is not off listed on.
    if (config.get("BaseState").isName("OFF")) {
        std::unordered_set<int> hidden;
        for (int i = 0; i < off.size(); ++i)
            hidden.insert(off.at(i).objectNumber());
        Object shownHere = Object::newArray(target);
        for (int copy : addedInOrder)
            if (!hidden.count(copy))
                shownHere.append(Object::reference(target, copy));
        if (shownHere.size() > 0)
            appendAll(arrayOf(target, config, "ON"), shownHere);
    } else if (on.size() > 0) {
        appendAll(arrayOf(target, config, "ON"), on);
    }
    if (off.size() > 0)
        appendAll(arrayOf(target, config, "OFF"), off);
    const Object locked = mappedGroups(target, sourceConfig.get("Locked"), added);
    if (locked.size() > 0)
        appendAll(arrayOf(target, config, "Locked"), locked);
    const Object radios = sourceConfig.get("RBGroups");
    for (int i = 0; i < radios.size(); ++i) {
        const Object radio = mappedGroups(target, radios.at(i), added);
        if (radio.size() > 1)
            arrayOf(target, config, "RBGroups").append(radio);
    }

    // The order the layers are shown in; groups the source leaves out of it are not shown there
    // either.
    const Object order = sourceConfig.get("Order");
    if (order.isArray()) {
        const Object kept = filteredOrder(target, order, added, 0);
        if (kept.size() > 0)
            appendAll(arrayOf(target, config, "Order"), kept);
    } else if (!config.get("Order").isNull()) {
        // Without an order of its own the source's groups follow the target's.
        for (int copy : addedInOrder)
            config.get("Order").append(Object::reference(target, copy));
    }
}

}  // namespace

void carryOptionalContent(const Document& source, ObjectCopier& copier)
{
    try {
        carryGroups(source, copier);
    } catch (const pdfcore::PdfError&) {
        // Layers that cannot be read stay out; the pages are copied all the same.
    }
}

}  // namespace qx::document
