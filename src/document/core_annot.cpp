#include "document/core_annot.h"

#include "pdfcore/appearance.h"
#include "pdfcore/object_identity.h"

#include <QByteArray>

using qx::pdfcore::Object;

QByteArray CPE_CoreAnnot::subtype() const
{
    return QByteArray::fromStdString(m_dict.get("Subtype").toName());
}

CPE_CoreAnnotList::CPE_CoreAnnotList(const CPE_CorePage& page)
    : m_pageDict(page.dictionary())
    , m_doc(page.document())
{
    const Object annots = m_pageDict.get("Annots");
    for (int i = 0; i < annots.size(); ++i) {
        const Object entry = annots.at(i);
        if (entry.isDictionary())
            m_annots.push_back(new CPE_CoreAnnot(entry));
    }
}

CPE_CoreAnnotList::~CPE_CoreAnnotList()
{
    for (CPE_CoreAnnot* a : m_annots)
        delete a;
}

CPE_CoreAnnot* CPE_CoreAnnotList::GetAt(int index) const
{
    return index >= 0 && index < Count() ? m_annots[static_cast<size_t>(index)] : nullptr;
}

int CPE_CoreAnnotList::IndexOf(const CPE_CoreAnnot* annot) const
{
    for (size_t i = 0; i < m_annots.size(); ++i)
        if (m_annots[i] == annot)
            return static_cast<int>(i);
    return -1;
}

CPE_CoreAnnot* CPE_CoreAnnotList::FindByDict(const Object& dict) const
{
    for (CPE_CoreAnnot* a : m_annots)
        if (a->dictionary() == dict)
            return a;
    return nullptr;
}

Object CPE_CoreAnnotList::annotsArray(bool create)
{
    Object annots = m_pageDict.get("Annots");
    if (annots.isArray())
        return annots.resolved();
    if (!create)
        return {};
    Object fresh = Object::newArray(m_doc);
    m_pageDict.set("Annots", fresh);
    return m_pageDict.get("Annots").resolved();
}

int CPE_CoreAnnotList::arrayIndexOf(const Object& dict)
{
    return qx::pdfcore::indexInArray(annotsArray(false), dict);
}

void CPE_CoreAnnotList::Insert(int position, CPE_CoreAnnot* annot)
{
    position = std::clamp(position, 0, Count());
    if (arrayIndexOf(annot->dictionary()) < 0) {
        Object annots = annotsArray(true);
        int at = annots.size();
        if (position < Count()) {
            const int next = arrayIndexOf(m_annots[static_cast<size_t>(position)]->dictionary());
            if (next >= 0)
                at = next;
        }
        annots.insert(at, annot->dictionary());
    }
    m_annots.insert(m_annots.begin() + position, annot);
}

bool CPE_CoreAnnotList::Remove(CPE_CoreAnnot* annot)
{
    const int index = IndexOf(annot);
    if (index < 0)
        return false;
    m_annots.erase(m_annots.begin() + index);
    const int at = arrayIndexOf(annot->dictionary());
    if (at >= 0)
        annotsArray(false).removeAt(at);
    return true;
}

bool CPE_CoreAnnotList::Destroy(CPE_CoreAnnot* annot)
{
    if (!Remove(annot))
        return false;
    delete annot;
    return true;
}

bool CPE_CoreAnnotList::MoveToFront(CPE_CoreAnnot* annot)
{
    const int index = IndexOf(annot);
    if (index < 0)
        return false;
    m_annots.erase(m_annots.begin() + index);
    m_annots.insert(m_annots.begin(), annot);
    const int at = arrayIndexOf(annot->dictionary());
    if (at > 0) {
        Object annots = annotsArray(false);
        const Object entry = annots.at(at);
        annots.removeAt(at);
        annots.insert(0, entry);
    }
    return true;
}

namespace {
struct IdentityHash {
    size_t operator()(const std::pair<int, std::uintptr_t>& k) const
    {
        return std::hash<std::uintptr_t>()(k.second) ^ (std::hash<int>()(k.first) << 1);
    }
};
}  // namespace

void CPE_CoreAnnotList::MoveEachToFront(const std::vector<CPE_CoreAnnot*>& annots)
{
    if (annots.empty())
        return;
    std::vector<CPE_CoreAnnot*> known;  // those of the list, as MoveToFront skips the others
    {
        const std::unordered_set<CPE_CoreAnnot*> mine(m_annots.begin(), m_annots.end());
        for (CPE_CoreAnnot* a : annots)
            if (mine.count(a))
                known.push_back(a);
    }
    if (known.empty())
        return;
    qxMoveEachToFront(m_annots, known, [](CPE_CoreAnnot* a) { return a; });
    Object array = annotsArray(false);
    const int n = array.size();
    if (n <= 1)
        return;
    using Key = std::pair<int, std::uintptr_t>;
    struct Entry {
        Object value;
        Key key;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Object value = array.at(i);
        const Key key = qx::pdfcore::identityKey(value);
        entries.push_back({std::move(value), key});
    }
    std::vector<Key> moves;
    moves.reserve(known.size());
    for (CPE_CoreAnnot* a : known)
        moves.push_back(qx::pdfcore::identityKey(a->dictionary()));
    // Entries equal to no annotation (null keys never are one) stay behind the moved ones.
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::unordered_map<Key, size_t, IdentityHash> first;
    first.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].key != Key {0, 0})
            first.try_emplace(entries[i].key, i);
    std::vector<size_t> moveIdx;
    moveIdx.reserve(moves.size());
    for (const Key& k : moves) {
        auto it = first.find(k);
        if (it != first.end())
            moveIdx.push_back(it->second);
    }
    qxMoveEachToFront(order, moveIdx, [](size_t i) { return i; });
    for (int i = 0; i < n; ++i)
        if (order[static_cast<size_t>(i)] != static_cast<size_t>(i))
            array.set(i, entries[order[static_cast<size_t>(i)]].value);
}
