/*
 * Reads and writes page labels, named destinations and the outline tree of a PDF catalog. Number
 * and name trees go through one recursive walker, and a std::map puts their pairs in key order
 * whatever order the file had. Destinations of any form are followed hop by hop to an explicit
 * array; single names come from a map kept in the document core and reread when its change counter
 * moves. Readers bound depth and revisits, so a damaged file ends the walk.
 */
#include "pdfcore/navigation.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "pdfcore/object_internal.h"
#include "pdfcore/page.h"

namespace qx::pdfcore {

namespace {

// Bounds recursion in both the tree walker and the outline reader: depths 0 to 32 are read, which
// is 33 levels.
constexpr int kMaxDepth = 32;
constexpr int kMaxItems = 100000;

// Collects the key/value pairs of a number tree ("Nums") or name tree ("Names").
template <class Key, class Fn>
void walkTree(const Object& node, const char* leafKey, Key (*key)(const Object&), Fn&& fn,
    std::set<int>& seen, int depth = 0)
{
    if (!node.isDictionary() || depth > kMaxDepth)
        return;
    // An indirect node is visited once, so a Kids entry that points back to an ancestor ends
    // there. A direct node has no number to remember, and the depth limit bounds it.
    if (node.isIndirect() && !seen.insert(node.objectNumber()).second)
        return;
    const Object leaves = node.get(leafKey);
    // Keys and values alternate; a last key without a value is dropped, so five elements give two
    // pairs.
    for (int i = 0; i + 1 < leaves.size(); i += 2)
        fn(key(leaves.at(i)), leaves.at(i + 1));
    const Object kids = node.get("Kids");
    for (int i = 0; i < kids.size(); ++i)
        walkTree(kids.at(i), leafKey, key, fn, seen, depth + 1);
}

int64_t numberKey(const Object& o)
{
    return o.toInt(-1);
}
// Names and strings reduce to the same bytes, so a destination written as /Intro or as (Intro)
// finds the same entry.
QByteArray nameKey(const Object& o)
{
    return o.isName() ? QByteArray::fromStdString(o.toName()) : o.toBytes();
}

PageLabelStyle styleOf(const Object& s)
{
    const std::string n = s.toName();
    if (n == "D")
        return PageLabelStyle::Decimal;
    if (n == "R")
        return PageLabelStyle::UpperRoman;
    if (n == "r")
        return PageLabelStyle::LowerRoman;
    if (n == "A")
        return PageLabelStyle::UpperLetters;
    if (n == "a")
        return PageLabelStyle::LowerLetters;
    return PageLabelStyle::None;
}

const char* styleName(PageLabelStyle s)
{
    switch (s) {
    case PageLabelStyle::Decimal:
        return "D";
    case PageLabelStyle::UpperRoman:
        return "R";
    case PageLabelStyle::LowerRoman:
        return "r";
    case PageLabelStyle::UpperLetters:
        return "A";
    case PageLabelStyle::LowerLetters:
        return "a";
    case PageLabelStyle::None:
        break;
    }
    return nullptr;
}

// Greedy from the largest value down, which needs the table in falling order with the subtractive
// pairs as entries: 1994 takes m, cm, xc and iv. Zero and negative numbers give an empty string.
QString roman(int n)
{
    static const std::pair<int, const char*> table[] = {{1000, "m"}, {900, "cm"}, {500, "d"},
        {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"},
        {4, "iv"}, {1, "i"}};
    QString out;
    // The length test keeps a huge number from building a huge string: 64000 gives 64 letters m,
    // and so does 70000.
    for (const auto& [v, s] : table)
        while (n >= v && out.size() < 64) {
            out += QLatin1String(s);
            n -= v;
        }
    return out;
}

QString letters(int n)
{
    // 1 -> a, 26 -> z, 27 -> aa, 52 -> zz, 53 -> aaa
    const int repeat = (n - 1) / 26 + 1;
    // For 28, repeat is 27 / 26 + 1 = 2 and 27 % 26 = 1 picks b, giving bb. n must be at least 1,
    // which formatPageLabel checks, as the remainder could otherwise be negative.
    return QString(std::min(repeat, 1000), QChar(char16_t(u'a' + (n - 1) % 26)));
}

// Parses an explicit destination array.
Destination explicitDestination(const Document& document, const Object& a)
{
    Destination d;
    if (!a.isArray() || a.size() < 1)
        return d;
    const Object page = a.at(0);
    // An integer is taken as a zero-based page index, anything else as the page object. An index
    // outside the document gives -1, so isValid() is false.
    if (page.isInteger()) {
        const int64_t idx = page.toInt();
        d.pageIndex = idx >= 0 && idx < document.pageCount() ? static_cast<int>(idx) : -1;
    } else {
        d.pageIndex = pageIndexOf(document, page);
    }
    const Object kind = a.at(1);
    d.kind = kind.isName() ? kind.toName() : "XYZ";
    // At most six parameters are read. A non-number keeps its slot as nullopt, since position
    // gives the meaning: [page /XYZ null 700 null] yields nullopt, 700, nullopt.
    for (int i = 2; i < a.size() && i < 8; ++i) {
        const Object p = a.at(i);
        d.params.push_back(p.isNumber() ? std::optional<double>(p.toReal()) : std::nullopt);
    }
    return d;
}

// The old Dests dictionary goes in first and tree entries overwrite it, so the tree wins when both
// hold a name.
std::map<QByteArray, Object> namedDestinationObjects(const Document& document)
{
    std::map<QByteArray, Object> out;
    const Object root = catalog(document);
    const Object old = root.get("Dests");
    if (old.isDictionary())
        for (const std::string& k : old.keys())
            out.emplace(QByteArray::fromStdString(k), old.get(k));
    std::set<int> seen;
    walkTree(
        root.getPath("Names/Dests"), "Names", nameKey,
        [&](const QByteArray& k, const Object& v) {
            if (out.size() < size_t(kMaxItems))
                out[k] = v;
        },
        seen);
    return out;
}

// The value of the named destination `key`, from the document's map of them: read once per
// state of the document (again after a change made through objects, or a save), so that a
// damaged tree is parsed once; nullopt when there is no such name.
std::optional<Object> namedDestinationValue(const Document& document, const QByteArray& key)
{
    auto core = detail::coreOf(document);
    detail::DocLock l(core);
    detail::DocCore& c = l.core();
    fz_context* ctx = Context::ctx();
    // The stamp is updated last, and the new entries are read into a local map before the kept one
    // is dropped. A read that throws therefore leaves the kept map as it was, and the next call
    // tries again.
    if (c.destNamesAt != c.changes) {
        const std::map<QByteArray, Object> read = namedDestinationObjects(document);
        c.forgetNamedDestinations(ctx);
        // The kept map holds raw MuPDF objects, so it takes its own reference on each to outlast
        // the local map.
        for (const auto& [k, v] : read)
            c.destNames.emplace(k, pdf_keep_obj(ctx, detail::ObjectAccess::raw(v)));
        c.destNamesAt = c.changes;
    }
    const auto it = c.destNames.find(key);
    if (it == c.destNames.end())
        return std::nullopt;
    // The caller gets a further reference, so the result stays usable after the kept map is
    // dropped.
    return detail::ObjectAccess::adopt(pdf_keep_obj(ctx, it->second), core);
}

// Replaces the whole tree by a single node with every pair in its Names array. Readers may search
// a name tree by halving, so keys must be in byte order, which the std::map provides.
void writeNameTree(const Document& document, const std::map<QByteArray, Object>& entries)
{
    Object root = catalog(document);
    Object names = root.get("Names");
    if (!names.isDictionary()) {
        names = Object::newDictionary(document);
        root.set("Names", names);
    }
    if (entries.empty()) {
        names.remove("Dests");
        return;
    }
    Object tree = Object::newDictionary(document);
    Object arr = Object::newArray(document, int(entries.size() * 2));
    for (const auto& [k, v] : entries) {
        arr.append(Object::string(k));
        arr.append(v);
    }
    tree.set("Names", arr);
    names.set("Dests", Object::addIndirect(document, tree));
}

// The named destinations of a document: single names through the document's map, the whole
// list read on first use and then kept for one operation.
class NameMap {
public:
    explicit NameMap(const Document& document)
        : document_(document)
    {}
    std::optional<Object> find(const QByteArray& key)
    {
        return namedDestinationValue(document_, key);
    }
    // The list stays as first read, and find() does not touch it; namedDestinations relies on that
    // when it resolves values while iterating over the list.
    const std::map<QByteArray, Object>& get()
    {
        if (!map_)
            map_ = namedDestinationObjects(document_);
        return *map_;
    }

private:
    const Document& document_;
    std::optional<std::map<QByteArray, Object>> map_;
};

// Takes one step per hop until an array turns up: a name leading to a dictionary whose D is an
// array uses hops 0, 1 and 2.
Destination resolveWith(const Document& document, const Object& destination, NameMap& names)
{
    Object d = destination;
    // The limit ends loops, such as a name whose value is that same name. The result is then a
    // Destination with page -1, as for an unknown name.
    for (int hop = 0; hop < 4; ++hop) {
        if (d.isArray())
            return explicitDestination(document, d);
        if (d.isDictionary()) {
            d = d.get("D");
            continue;
        }
        if (d.isName() || d.isString()) {
            const std::optional<Object> found = names.find(nameKey(d));
            if (!found)
                return {};
            d = *found;
            continue;
        }
        break;
    }
    return {};
}

// Follows siblings through Next in a loop and children through First by recursion. `seen` and
// `budget` are shared by all levels, so an indirect item met twice ends its chain and the item cap
// holds for the whole tree.
void readOutline(const Document& document, const Object& first, std::vector<OutlineItem>& out,
    std::set<int>& seen, int depth, int& budget, NameMap& names)
{
    Object item = first;
    while (item.isDictionary() && budget > 0) {
        if (item.isIndirect() && !seen.insert(item.objectNumber()).second)
            break;
        --budget;
        OutlineItem o;
        o.title = item.get("Title").toText();
        o.open = item.get("Count").toInt() > 0;
        const Object dest = item.get("Dest");
        if (!dest.isNull()) {
            o.destination = resolveWith(document, dest, names);
        } else {
            const Object action = item.get("A");
            const std::string s = action.get("S").toName();
            if (s == "GoTo")
                o.destination = resolveWith(document, action.get("D"), names);
            else if (s == "URI")
                o.uri = QString::fromUtf8(action.get("URI").toBytes());
        }
        // Children past the depth limit are dropped, but the item itself and its siblings are
        // kept.
        if (depth < kMaxDepth)
            readOutline(document, item.get("First"), o.children, seen, depth + 1, budget, names);
        out.push_back(std::move(o));
        item = item.get("Next");
    }
}

// Writes items under `parent`; returns the number of visible descendants of parent.
int writeOutline(const Document& document, Object& parent, const std::vector<OutlineItem>& items)
{
    Object prev;
    int visible = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const OutlineItem& it = items[i];
        // Each node becomes an indirect object before it is linked, since Parent, First, Prev and
        // Next form cycles that need references.
        Object node = Object::addIndirect(document, Object::newDictionary(document));
        node.set("Title", Object::textString(it.title));
        node.set("Parent", parent);
        if (it.destination.isValid()) {
            node.set("Dest", destinationObject(document, it.destination));
        } else if (!it.uri.isEmpty()) {
            Object a = Object::newDictionary(document);
            a.set("S", Object::name("URI"));
            a.set("URI", Object::string(it.uri.toUtf8()));
            node.set("A", a);
        }
        if (prev.isNull())
            parent.set("First", node);
        else {
            prev.set("Next", node);
            node.set("Prev", prev);
        }
        if (!it.children.empty()) {
            const int below = writeOutline(document, node, it.children);
            // The sign tells whether the item is open, the size how many descendants show when it
            // is. An open item with two leaves gets 2 and adds 2 + 1 to `visible`; a closed one
            // gets -2 and adds 1.
            node.set("Count", Object::integer(it.open ? below : -below));
            if (it.open)
                visible += below;
        }
        ++visible;
        prev = node;
    }
    if (!prev.isNull())
        parent.set("Last", prev);
    return visible;
}

}  // namespace

// Only the number part changes case; the prefix is kept as given. For 0 or less, the letter and
// roman styles give the prefix alone.
QString formatPageLabel(PageLabelStyle style, const QString& prefix, int number)
{
    switch (style) {
    case PageLabelStyle::None:
        return prefix;
    case PageLabelStyle::Decimal:
        return prefix + QString::number(number);
    case PageLabelStyle::UpperRoman:
        return prefix + roman(number).toUpper();
    case PageLabelStyle::LowerRoman:
        return prefix + roman(number);
    case PageLabelStyle::UpperLetters:
        return prefix + (number > 0 ? letters(number).toUpper() : QString());
    case PageLabelStyle::LowerLetters:
        return prefix + (number > 0 ? letters(number) : QString());
    }
    return prefix;
}

std::vector<PageLabelRange> pageLabelRanges(const Document& document)
{
    // Keyed by page, so ranges come out in page order even from an unsorted tree, and of two
    // entries for one page the later wins.
    std::map<int64_t, PageLabelRange> ranges;
    std::set<int> seen;
    walkTree(
        catalog(document).get("PageLabels"), "Nums", numberKey,
        [&](int64_t page, const Object& v) {
            if (page < 0 || page > INT32_MAX || !v.isDictionary() ||
                ranges.size() >= size_t(kMaxItems))
                return;
            PageLabelRange r;
            r.firstPage = static_cast<int>(page);
            r.style = styleOf(v.get("S"));
            r.prefix = v.get("P").toText();
            r.start = static_cast<int>(std::clamp<int64_t>(v.get("St").toInt(1), 1, INT32_MAX));
            ranges[page] = r;
        },
        seen);
    std::vector<PageLabelRange> out;
    for (auto& [k, r] : ranges)
        out.push_back(r);
    return out;
}

// Both checks throw before the catalog is touched, so bad input leaves the old labels in place.
// The input may be unsorted; of two ranges with the same firstPage the later one counts.
void setPageLabelRanges(const Document& document, const std::vector<PageLabelRange>& ranges)
{
    Object root = catalog(document);
    if (ranges.empty()) {
        root.remove("PageLabels");
        return;
    }
    std::map<int, PageLabelRange> sorted;
    for (const auto& r : ranges) {
        if (r.firstPage < 0 || r.start < 1)
            throw PdfError(Status::InvalidArgument, std::string("bad page label range"));
        sorted[r.firstPage] = r;
    }
    if (sorted.begin()->first != 0)
        throw PdfError(Status::InvalidArgument, std::string("page labels must start at page 0"));
    Object nums = Object::newArray(document, int(sorted.size() * 2));
    for (const auto& [page, r] : sorted) {
        // Style, prefix and start are written only when they differ from what pageLabelRanges
        // assumes for a missing key: no style, no prefix, number 1.
        Object d = Object::newDictionary(document);
        if (const char* s = styleName(r.style))
            d.set("S", Object::name(s));
        if (!r.prefix.isEmpty())
            d.set("P", Object::textString(r.prefix));
        if (r.start != 1)
            d.set("St", Object::integer(r.start));
        nums.append(Object::integer(page));
        nums.append(d);
    }
    Object tree = Object::newDictionary(document);
    tree.set("Nums", nums);
    root.set("PageLabels", Object::addIndirect(document, tree));
}

namespace {

// The number of a page `offset` pages into a range that starts at `start`; numbers past the
// largest int stay there.
int numberInRange(int start, int offset)
{
    // The sum is made in 64 bits, so a start of 2147483647 with offset 5 stays at 2147483647
    // instead of overflowing.
    return static_cast<int>(
        std::min<int64_t>(int64_t(start) + int64_t(offset), std::numeric_limits<int>::max()));
}

}  // namespace

// One forward pass over pages and ranges together, so `ranges` must be sorted by firstPage. With a
// range at page 4 that starts at 1, page 6 gets 1 + (6 - 4) = 3.
std::vector<PageLabelRange> labelsOfPages(const std::vector<PageLabelRange>& ranges, int pageCount)
{
    std::vector<PageLabelRange> out;
    out.reserve(size_t(std::max(0, pageCount)));
    size_t next = 0;
    const PageLabelRange* current = nullptr;
    for (int i = 0; i < pageCount; ++i) {
        while (next < ranges.size() && ranges[next].firstPage <= i)
            current = &ranges[next++];
        PageLabelRange label;
        label.firstPage = i;
        if (current) {
            label.style = current->style;
            label.prefix = current->prefix;
            label.start = numberInRange(current->start, i - current->firstPage);
        } else {
            label.style = PageLabelStyle::None;
            label.start = i + 1;
        }
        out.push_back(label);
    }
    return out;
}

PageLabelRange labelOfPage(const std::vector<PageLabelRange>& ranges, int index)
{
    // Finds the first range beyond the page, so the one before it applies: with sorted ranges at
    // 0, 4 and 10, index 7 stops at 10 and uses the range at 4.
    auto after = std::upper_bound(ranges.begin(), ranges.end(), index,
        [](int i, const PageLabelRange& r) { return i < r.firstPage; });
    PageLabelRange label;
    label.firstPage = index;
    if (after == ranges.begin()) {
        label.style = PageLabelStyle::None;
        label.start = index + 1;
        return label;
    }
    const PageLabelRange& r = *(after - 1);
    label.style = r.style;
    label.prefix = r.prefix;
    label.start = numberInRange(r.start, index - r.firstPage);
    return label;
}

std::vector<PageLabelRange> joinPageLabels(const std::vector<PageLabelRange>& labels)
{
    std::vector<PageLabelRange> out;
    for (size_t i = 0; i < labels.size(); ++i) {
        const PageLabelRange& l = labels[i];
        if (!out.empty()) {
            const PageLabelRange& last = out.back();
            // The number the last range would give page i. For decimal labels 1, 2, 3, 7 it is 4
            // at i = 3, not 7, so a second range starts there. Style None shows no number, so
            // there a different start does not split the range.
            const int64_t number = int64_t(last.start) + (int64_t(i) - last.firstPage);
            if (last.style == l.style && last.prefix == l.prefix &&
                (l.style == PageLabelStyle::None || number == l.start))
                continue;
        }
        PageLabelRange r = l;
        r.firstPage = int(i);
        if (r.style == PageLabelStyle::None)
            r.start = 1;
        out.push_back(r);
    }
    return out;
}

// A page before the first range gets its plain number here, while labelsOfPages gives it an empty
// label.
QString pageLabel(const Document& document, int index)
{
    if (index < 0 || index >= document.pageCount())
        throw PdfError(Status::InvalidArgument, std::string("page index out of range"));
    const auto ranges = pageLabelRanges(document);
    const PageLabelRange* hit = nullptr;
    for (const auto& r : ranges)
        if (r.firstPage <= index)
            hit = &r;
    if (!hit)
        return QString::number(index + 1);
    return formatPageLabel(hit->style, hit->prefix, hit->start + (index - hit->firstPage));
}

int pageOfLabel(const Document& document, const QString& label)
{
    const QString wanted = label.trimmed();
    const auto ranges = pageLabelRanges(document);
    if (wanted.isEmpty() || ranges.empty())
        return -1;
    const int pages = document.pageCount();
    int caseless = -1;
    for (int i = 0; i < pages; ++i) {
        // As pageLabel gives it: a page before the first range has its number.
        const PageLabelRange l = labelOfPage(ranges, i);
        const QString text = i < ranges.front().firstPage
            ? QString::number(i + 1)
            : formatPageLabel(l.style, l.prefix, l.start);
        if (text == wanted)
            return i;
        if (caseless < 0 && text.compare(wanted, Qt::CaseInsensitive) == 0)
            caseless = i;
    }
    return caseless;
}

DestinationLookup::DestinationLookup(Document document)
    : document_(std::move(document))
{}

// Same steps and hop limit as resolveWith, but the array is returned as found, without working out
// its page index.
Object DestinationLookup::explicitArray(const Object& destination)
{
    Object d = destination;
    for (int hop = 0; hop < 4; ++hop) {
        if (d.isArray())
            return d;
        if (d.isDictionary()) {
            d = d.get("D");
        } else if (d.isName() || d.isString()) {
            const std::optional<Object> found = namedDestinationValue(document_, nameKey(d));
            if (!found)
                return {};
            d = *found;
        } else {
            break;
        }
    }
    return {};
}

Destination resolveDestination(const Document& document, const Object& destination)
{
    NameMap names(document);
    return resolveWith(document, destination, names);
}

Object destinationObject(const Document& document, const Destination& dest)
{
    Object a = Object::newArray(document, 6);
    a.append(pageDictionary(document, dest.pageIndex));
    a.append(Object::name(dest.kind.empty() ? "XYZ" : dest.kind));
    for (const auto& p : dest.params)
        a.append(p ? Object::real(*p) : Object::null());
    return a;
}

// nullopt means the name does not exist; a Destination with page -1 means it exists but leads to
// no page of the document.
std::optional<Destination> namedDestination(const Document& document, const QByteArray& name)
{
    NameMap names(document);
    const std::optional<Object> found = names.find(name);
    if (!found)
        return std::nullopt;
    return resolveWith(document, *found, names);
}

std::vector<std::pair<QByteArray, Destination>> namedDestinations(const Document& document)
{
    std::vector<std::pair<QByteArray, Destination>> out;
    NameMap names(document);
    for (const auto& [k, v] : names.get())
        out.emplace_back(k, resolveWith(document, v, names));
    return out;
}

void setNamedDestination(const Document& document, const QByteArray& name, const Destination& dest)
{
    const Object value = destinationObject(document, dest);
    std::map<QByteArray, Object> entries;
    std::set<int> seen;
    // No item cap here: the tree is rewritten from `entries`, so a skipped name would be lost from
    // the file. Names in the old Dests dictionary stay there, and the tree overrides them on
    // reading.
    walkTree(
        catalog(document).getPath("Names/Dests"), "Names", nameKey,
        [&](const QByteArray& k, const Object& v) { entries[k] = v; }, seen);
    entries[name] = value;
    writeNameTree(document, entries);
}

void removeNamedDestination(const Document& document, const QByteArray& name)
{
    std::map<QByteArray, Object> entries;
    std::set<int> seen;
    walkTree(
        catalog(document).getPath("Names/Dests"), "Names", nameKey,
        [&](const QByteArray& k, const Object& v) { entries[k] = v; }, seen);
    entries.erase(name);
    writeNameTree(document, entries);
    // The name must leave the old dictionary as well, or namedDestinationObjects would bring it
    // back.
    Object old = catalog(document).get("Dests");
    if (old.isDictionary())
        old.remove(name.toStdString());
}

std::vector<OutlineItem> outlines(const Document& document)
{
    std::vector<OutlineItem> out;
    std::set<int> seen;
    int budget = kMaxItems;
    NameMap names(document);  // read once for all the items
    readOutline(document, catalog(document).getPath("Outlines/First"), out, seen, 0, budget, names);
    return out;
}

void setOutlines(const Document& document, const std::vector<OutlineItem>& items)
{
    Object root = catalog(document);
    if (items.empty()) {
        root.remove("Outlines");
        return;
    }
    // The new tree is linked into the catalog last, so a failure while items are written leaves
    // the old outline in place.
    Object top = Object::addIndirect(document, Object::newDictionary(document));
    top.set("Type", Object::name("Outlines"));
    const int visible = writeOutline(document, top, items);
    // Counts the items that show with open branches unfolded: two top items, one of them open with
    // three leaves, give 5.
    top.set("Count", Object::integer(visible));
    root.set("Outlines", top);
}

}  // namespace qx::pdfcore
