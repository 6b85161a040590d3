/*
 * Rebuilds a source value in the target by recursion: copy() branches on the type, containers are
 * copied entry by entry, and references go through copyIndirect(), which looks in map_ first.
 * Subclasses steer the walk with accepts() and copyEntry(). A reference that came out null because
 * it leads to a page waits in pendingPages_ until map() learns the page's number. Both tables are
 * keyed by source object numbers, so their entries make sense for one source document at a time.
 */
#include "pdfcore/object_copier.h"

namespace qx::pdfcore {

ObjectCopier::ObjectCopier(Document target)
    : target_(std::move(target))
{}

void ObjectCopier::map(int sourceNumber, int targetNumber)
{
    // This overwrites an earlier entry, so a 0 stored for a refused object gives way to the real
    // number.
    map_[sourceNumber] = targetNumber;
    // A number of 0 or less names no target object, so waiting slots are left as they are.
    if (targetNumber <= 0 || pendingPages_.empty())
        return;
    auto [first, last] = pendingPages_.equal_range(sourceNumber);
    Object ref = Object::reference(target_, targetNumber);
    for (auto it = first; it != last; ++it) {
        PendingSlot& slot = it->second;
        // An empty key marks an array slot. Its index is tested again because the array may have
        // become shorter since the slot was noted.
        if (!slot.key.empty())
            slot.container.set(slot.key, ref);
        else if (slot.index < slot.container.size())
            slot.container.set(slot.index, ref);
    }
    // Filled slots are dropped, so mapping the same page to another number later does not redirect
    // them.
    pendingPages_.erase(first, last);
}

void ObjectCopier::notePendingPage(
    Object sourceValue, Object container, const std::string& key, int index)
{
    if (sourceValue.type() != ObjectType::Reference)
        return;
    const int number = sourceValue.objectNumber();
    // mapped() gives 0 both for an unknown number and for a refused object, so either may wait
    // here; null results for anything but a page are final.
    if (mapped(number) != 0 || !sourceValue.get("Type").isName("Page"))
        return;
    // A page is mapped when it is copied; until then references to it wait here.
    map_.erase(number);
    pendingPages_.emplace(number, PendingSlot {container, key, index});
}

int ObjectCopier::mapped(int sourceNumber) const
{
    const auto it = map_.find(sourceNumber);
    return it == map_.end() ? 0 : it->second;
}

Object ObjectCopier::copy(Object value)
{
    switch (value.type()) {
    case ObjectType::Null:
        return {};
    case ObjectType::Boolean:
    case ObjectType::Integer:
    case ObjectType::Real:
    case ObjectType::Name:
    case ObjectType::String:
        return copyScalar(value);
    case ObjectType::Array:
        return copyArrayInto(value, Object::newArray(target_, value.size()));
    case ObjectType::Dictionary: {
        if (!accepts(value))
            return {};
        Object dict = Object::newDictionary(target_, value.size());
        copyEntries(value, dict, false);
        return dict;
    }
    case ObjectType::Stream:  // streams are indirect; a direct one is not copied
        return {};
    case ObjectType::Reference: {
        const int number = copyIndirect(value);
        return number > 0 ? Object::reference(target_, number) : Object();
    }
    }
    return {};
}

int ObjectCopier::copyIndirect(Object ref)
{
    const int source = ref.objectNumber();
    if (source <= 0)
        return 0;
    // A stored 0 is an answer too: a null or refused object is not examined again unless
    // notePendingPage() has erased its entry.
    if (const auto it = map_.find(source); it != map_.end())
        return it->second;
    Object object = ref.resolved();
    if (object.isNull() || !accepts(ref)) {
        map_[source] = 0;
        return 0;
    }
    // The copy is registered before its contents are copied, so that cycles end.
    Object copyRef;
    switch (ref.resolvedType()) {
    case ObjectType::Stream: {
        copyRef = Object::newStream(target_, {}, StreamEncoding::None);
        map_[source] = copyRef.objectNumber();
        copyEntries(object, copyRef, true);
        // The data is moved still encoded, which fits because the filter entries were copied with
        // the dictionary.
        copyRef.writeRawStream(ref.readRaw());
        return copyRef.objectNumber();
    }
    case ObjectType::Dictionary:
        copyRef = Object::addIndirect(target_, Object::newDictionary(target_, object.size()));
        map_[source] = copyRef.objectNumber();
        copyEntries(object, copyRef, false);
        return copyRef.objectNumber();
    case ObjectType::Array:
        copyRef = Object::addIndirect(target_, Object::newArray(target_, object.size()));
        map_[source] = copyRef.objectNumber();
        copyArrayInto(object, copyRef);
        return copyRef.objectNumber();
    default:
        // A scalar holds no references, so nothing can lead back here before the number is
        // registered.
        copyRef = Object::addIndirect(target_, copy(object));
        map_[source] = copyRef.objectNumber();
        return copyRef.objectNumber();
    }
}

Object ObjectCopier::copyEntry(Object dictionary, std::string_view key, Object value)
{
    (void)dictionary;
    (void)key;
    return copy(value);
}

void ObjectCopier::copyEntries(Object source, Object destination, bool streamDictionary)
{
    for (const std::string& key : source.keys()) {
        // The stream data is written raw afterwards, which sets /Length. An empty name (`/ 1`)
        // cannot be a key of the copy.
        if ((streamDictionary && key == "Length") || key.empty())
            continue;
        Object original = source.get(key);
        Object value = copyEntry(source, key, original);
        if (value.isNull()) {
            // In a PDF dictionary a null value equals a missing key, so the key goes; an array has
            // to keep its null to hold later elements in place.
            destination.remove(key);
            notePendingPage(original, destination, key, 0);
        } else {
            destination.set(key, value);
        }
    }
}

Object ObjectCopier::copyArrayInto(Object source, Object destination)
{
    const int n = source.size();
    // Slots are noted by their position in the destination: with 2 elements already there, source
    // element 3 waits at index 5.
    const int base = destination.size();
    for (int i = 0; i < n; ++i) {
        Object original = source.at(i);
        Object value = copy(original);
        destination.append(value);
        if (value.isNull())
            notePendingPage(original, destination, {}, base + i);
    }
    return destination;
}

Object cloneDirect(const Document& document, Object value)
{
    switch (value.type()) {
    case ObjectType::Array: {
        Object array = Object::newArray(document, value.size());
        for (int i = 0; i < value.size(); ++i)
            array.append(cloneDirect(document, value.at(i)));
        return array;
    }
    case ObjectType::Dictionary: {
        Object dict = Object::newDictionary(document, value.size());
        for (const std::string& key : value.keys())
            if (!key.empty())
                dict.set(key, cloneDirect(document, value.get(key)));
        return dict;
    }
    // References come back unresolved, so the recursion ends at them and cannot run round a loop
    // of indirect objects.
    default:
        return value;
    }
}

}  // namespace qx::pdfcore
