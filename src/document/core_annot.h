// The PDF-core side of a page as the document model sees it: the page (its dictionary, loaded
// without its content), its annotations and their list, kept in step with the page's /Annots
// array (the annotation objects of the facades wrap these).
#pragma once

#include "pdfcore/document.h"
#include "pdfcore/object.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// One page of a document, loaded from its page dictionary.
class CPE_CorePage {
public:
    CPE_CorePage(const qx::pdfcore::Document& doc, int index, const qx::pdfcore::Object& dict)
        : m_doc(doc)
        , m_index(index)
        , m_dict(dict)
    {}
    const qx::pdfcore::Document& document() const { return m_doc; }
    int index() const { return m_index; }
    const qx::pdfcore::Object& dictionary() const { return m_dict; }

private:
    qx::pdfcore::Document m_doc;
    int m_index;
    qx::pdfcore::Object m_dict;
};

// One annotation: its dictionary (an indirect reference once it belongs to a document).
class CPE_CoreAnnot {
public:
    explicit CPE_CoreAnnot(const qx::pdfcore::Object& dict)
        : m_dict(dict)
    {}
    const qx::pdfcore::Object& dictionary() const { return m_dict; }
    QByteArray subtype() const;

private:
    qx::pdfcore::Object m_dict;
};

// Reorders `items` as moving, for each key of `moves` in turn, the first item whose key is it to
// the front would (keys found in no item are left out), in linear time.
template <typename Item, typename Key, typename KeyOf>
void qxMoveEachToFront(std::vector<Item>& items, const std::vector<Key>& moves, KeyOf keyOf)
{
    std::unordered_map<Key, size_t> first;  // key -> index of its first item
    first.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        first.try_emplace(keyOf(items[i]), i);
    std::vector<size_t> lastMove(items.size(), 0);  // 1 + turn of the last move; 0: not moved
    size_t moved = 0;
    for (size_t turn = 0; turn < moves.size(); ++turn) {
        auto it = first.find(moves[turn]);
        if (it == first.end())
            continue;
        if (!lastMove[it->second])
            ++moved;
        lastMove[it->second] = turn + 1;
    }
    if (!moved)
        return;
    std::vector<size_t> front;
    front.reserve(moved);
    for (size_t i = 0; i < items.size(); ++i)
        if (lastMove[i])
            front.push_back(i);
    std::sort(
        front.begin(), front.end(), [&](size_t a, size_t b) { return lastMove[a] > lastMove[b]; });
    std::vector<Item> out;
    out.reserve(items.size());
    for (size_t i : front)
        out.push_back(std::move(items[i]));
    for (size_t i = 0; i < items.size(); ++i)
        if (!lastMove[i])
            out.push_back(std::move(items[i]));
    items = std::move(out);
}

// The annotations of a page in /Annots order. Entries of /Annots that are not dictionaries are
// left out of the list but kept in the array.
class CPE_CoreAnnotList {
public:
    explicit CPE_CoreAnnotList(const CPE_CorePage& page);
    ~CPE_CoreAnnotList();
    CPE_CoreAnnotList(const CPE_CoreAnnotList&) = delete;
    CPE_CoreAnnotList& operator=(const CPE_CoreAnnotList&) = delete;

    int Count() const { return static_cast<int>(m_annots.size()); }
    CPE_CoreAnnot* GetAt(int index) const;
    int IndexOf(const CPE_CoreAnnot* annot) const;
    CPE_CoreAnnot* FindByDict(const qx::pdfcore::Object& dict) const;

    // Takes `annot`, puts it at `position` (clamped to 0..Count) and adds its dictionary to
    // /Annots at the matching place when it is not there yet.
    void Insert(int position, CPE_CoreAnnot* annot);
    // Gives up `annot` (the caller owns it afterwards) and removes it from /Annots.
    bool Remove(CPE_CoreAnnot* annot);
    // Removes `annot` from the list and /Annots and destroys it.
    bool Destroy(CPE_CoreAnnot* annot);
    // Moves `annot` to the front of the list and of /Annots.
    bool MoveToFront(CPE_CoreAnnot* annot);
    // As MoveToFront for each of `annots` in turn, in one pass.
    void MoveEachToFront(const std::vector<CPE_CoreAnnot*>& annots);

private:
    qx::pdfcore::Object annotsArray(bool create);
    int arrayIndexOf(const qx::pdfcore::Object& dict);

    qx::pdfcore::Object m_pageDict;
    qx::pdfcore::Document m_doc;
    std::vector<CPE_CoreAnnot*> m_annots;  // owned
};
