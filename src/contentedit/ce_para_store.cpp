#include "contentedit/ce_para_store.h"

#include "contentedit/ce_para_streams.h"
#include "contentedit/ce_text_analyzer.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"

#include <algorithm>
#include <cmath>

using qx::contentedit::IntersectRect;
using qx::contentedit::RectsMatch;
using qx::contentedit::UnionRect;
using qx::pdfcore::Object;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;
using qx::pdfcore::TextObject;

namespace {

constexpr float kStoredTolerance = 0.001f;

struct PageRef {
    qx::pdfcore::Document* pdf = nullptr;
    int index = -1;
    Object dict;
    bool valid() const { return pdf && !dict.isNull(); }
};

PageRef pageRef(IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    PageRef ref;
    if (!doc || !page)
        return ref;
    ref.pdf = doc->GetPDFDocument();
    ref.index = page->GetPageIndex();
    if (!ref.pdf || ref.index < 0 || ref.index >= ref.pdf->pageCount())
        return {};
    try {
        ref.dict = qx::pdfcore::pageDictionary(*ref.pdf, ref.index);
    } catch (...) {
        return {};
    }
    return ref;
}

Rect boxOf(const TextObject* object)
{
    return object ? object->bounds() : Rect {};
}

bool containsInclusive(const Rect& r, float x, float y)
{
    return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
}

bool overlaps(const Rect& a, const Rect& b)
{
    auto test = [](const Rect& p, const Rect& q) {
        Rect i = IntersectRect(p, q);
        return i.width() > 0.001f && i.height() > 0.001f;
    };
    return test(a, b) || test(b, a);
}

}  // namespace

// Record-list operations

void RecomputeParagraphRect(CPDE_CE_ParaRecord& record, bool unite)
{
    bool any = false;
    Rect r;
    for (const TextObject* object : record.objects) {
        if (!object)
            continue;
        r = any ? UnionRect(r, object->bounds()) : object->bounds();
        any = true;
    }
    if (!any) {
        record.rect = {};
        return;
    }
    record.rect = unite ? UnionRect(r, record.rect) : r;
}

void CopyParagraphs(const CPDE_CE_ParaList& source, CPDE_CE_ParaList& destination)
{
    destination = source;
}

void ReplaceParagraphById(CPDE_CE_ParaList& list, const CPDE_CE_ParaRecord& record, int id)
{
    for (CPDE_CE_ParaRecord& r : list)
        if (r.id == id)
            r = record;
}

bool CopyParagraphById(const CPDE_CE_ParaList& list, int id, CPDE_CE_ParaRecord& out)
{
    for (const CPDE_CE_ParaRecord& r : list) {
        if (r.id == id) {
            out = r;
            return true;
        }
    }
    return false;
}

int FindParagraphIdByRect(const CPDE_CE_ParaList& list, const Rect& rect)
{
    for (const CPDE_CE_ParaRecord& r : list)
        if (RectsMatch(r.rect, rect, 0.5f))
            return r.id;
    return -1;
}

int FindParagraphIdOfObject(const CPDE_CE_ParaList& list, const TextObject* object)
{
    for (const CPDE_CE_ParaRecord& r : list)
        if (std::find(r.objects.begin(), r.objects.end(), object) != r.objects.end())
            return r.id;
    return -1;
}

bool IsRectInLinks(const CPDE_CE_ParaLinks& links, const Rect& rect)
{
    for (const CPDE_CE_ParaLinkGroup& group : links)
        for (const CPDE_CE_ParaLinkEntry& e : group)
            if (RectsMatch(e.rect, rect, kStoredTolerance))
                return true;
    return false;
}

bool IsDegenerateParagraph(const CPDE_CE_ParaRecord& record)
{
    for (const TextObject* object : record.objects) {
        Rect b = boxOf(object);
        if (!(b.height() < 0.0001f && b.width() < 0.0001f))
            return false;
    }
    return true;
}

bool SameParagraphId(const CPDE_CE_ParaRecord& a, const CPDE_CE_ParaRecord& b)
{
    return a.id != -1 && b.id != -1 && a.id == b.id;
}

int FindObjectPosition(const TextObject* object, const PageObjectList& objects)
{
    for (int i = 0; i < objects.count(); ++i)
        if (objects.at(i) == object)
            return i;
    return -1;
}

void RefreshObjectsFromIndices(const PageObjectList& objects, int id, CPDE_CE_ParaList& list)
{
    if (id == -1)
        return;
    for (CPDE_CE_ParaRecord& r : list) {
        if (r.id != id)
            continue;
        for (size_t k = 0; k < r.indices.size(); ++k) {
            qx::pdfcore::PageObject* object = objects.at(r.indices[k]);
            if (object && object->type() == qx::pdfcore::PageObjectType::Text) {
                r.objects[k] = static_cast<TextObject*>(object);
                r.positions[k] = FindObjectPosition(r.objects[k], objects);
            } else {
                r.objects[k] = nullptr;
                r.positions[k] = -1;
            }
        }
    }
}

void RefreshObjectsFromPositions(const PageObjectList& objects, CPDE_CE_ParaList& list)
{
    for (CPDE_CE_ParaRecord& r : list) {
        for (size_t k = 0; k < r.positions.size(); ++k) {
            qx::pdfcore::PageObject* object = objects.at(r.positions[k]);
            if (object && object->type() == qx::pdfcore::PageObjectType::Text) {
                r.objects[k] = static_cast<TextObject*>(object);
                r.indices[k] = r.positions[k];
            }
        }
    }
}

bool RemoveObjectFromParagraph(
    const TextObject* object, int id, CPDE_CE_ParaList& list, CPDE_CE_ParaRecord* out)
{
    for (CPDE_CE_ParaRecord& r : list) {
        if (r.id != id)
            continue;
        auto it = std::find(r.objects.begin(), r.objects.end(), object);
        bool removed = it != r.objects.end();
        if (removed) {
            size_t k = size_t(it - r.objects.begin());
            r.objects.erase(it);
            r.positions.erase(r.positions.begin() + long(k));
            r.indices.erase(r.indices.begin() + long(k));
        }
        if (out)
            *out = r;
        return removed;
    }
    return false;
}

// Paragraph building

bool ObjectBelongsToRect(const TextObject* object, const Rect& rect)
{
    const Rect b = boxOf(object);
    const Rect i = IntersectRect(rect, b);
    const bool small = b.height() < 1 || b.width() < 1;
    if (!small)
        return std::trunc(i.x0) != std::trunc(i.x1) && std::fabs(i.y1 - i.y0) > b.height() / 3;
    const bool v = i.x0 != i.x1 && i.y0 != i.y1;
    if ((b.width() < 0.01f || b.height() < 0.01f) &&
        containsInclusive(rect, b.x0 + b.width() / 2, b.y0 + b.height() / 2))
        return true;
    return v;
}

bool IsBlankText(const TextObject* object)
{
    if (!object)
        return true;
    const auto& font = object->text.font;
    for (const qx::pdfcore::TextObjectChar& c : object->chars) {
        // Codes the font gives no Unicode for leave the text unknown: not blank.
        if (!font || font->unicodeOfCode(int(c.code)) != U' ')
            return false;
    }
    return true;
}

void SortByTop(const std::vector<TextObject*>& objects, int first, int last,
    std::vector<int>& order, bool skipBlank)
{
    // Each object's top is taken once: its bounds are measured glyph by glyph.
    std::vector<float> tops(objects.size());
    std::vector<char> known(objects.size(), 0);
    const auto top = [&](int i) {
        if (!known[size_t(i)]) {
            tops[size_t(i)] = boxOf(objects[size_t(i)]).y1;
            known[size_t(i)] = 1;
        }
        return tops[size_t(i)];
    };
    for (int i = first; i <= last && i < int(objects.size()); ++i) {
        if (skipBlank && IsBlankText(objects[size_t(i)]))
            continue;
        const float t = top(i);
        auto at = std::upper_bound(order.begin(), order.end(), t,
            [&](float value, int entry) { return value > top(entry); });
        order.insert(at, i);
    }
}

void SortRange(
    const std::vector<TextObject*>& objects, std::vector<int>& order, int a, int b, bool byTop)
{
    if (a >= b)
        return;
    // The keys are taken once and move with their entries: the order is the exchange sort's,
    // without measuring an object's bounds at every comparison.
    std::vector<float> keys;
    keys.reserve(size_t(b - a + 1));
    for (int p = a; p <= b; ++p) {
        const Rect r = boxOf(objects[size_t(order[size_t(p)])]);
        keys.push_back(byTop ? -r.y1 : r.x0);  // lower is better
    }
    for (int p = a; p < b; ++p) {
        float& kp = keys[size_t(p - a)];
        for (int q = p + 1; q <= b; ++q)
            if (keys[size_t(q - a)] < kp) {
                std::swap(order[size_t(p)], order[size_t(q)]);
                std::swap(kp, keys[size_t(q - a)]);
            }
    }
}

bool StartsNewLine(const Rect& line, const Rect& object)
{
    const bool small = object.height() < 1 || object.width() < 1;
    Rect l = line, o = object;
    const bool objectWider = object.width() > line.width();
    const float left = objectWider ? object.x0 : line.x0;
    const float right = objectWider ? object.x1 : line.x1;
    l.x0 = o.x0 = left;
    l.x1 = o.x1 = right;
    o.y1 += 0.5f;
    l.y0 -= 0.5f;
    if (!small) {
        const float x = (left + right) / 2;
        const float yO = (o.y0 + o.y1) / 2, yL = (l.y0 + l.y1) / 2;
        return !(containsInclusive(l, x, yO) || containsInclusive(o, x, yL));
    }
    if (line.height() < 0.001f && object.height() < 0.001f && line.y1 - object.y0 < 0.001f)
        return false;
    o.y1 += 1.0f;
    return IntersectRect(o, l).isEmpty();
}

void FindLineStarts(const std::vector<TextObject*>& objects, const std::vector<int>& order, int a,
    int b, std::vector<int>& starts)
{
    if (a < 0 || a > b || b >= int(order.size()))
        return;
    Rect current = boxOf(objects[size_t(order[size_t(a)])]);
    starts.push_back(a);
    for (int p = a; p <= b; ++p) {
        const Rect box = boxOf(objects[size_t(order[size_t(p)])]);
        if (StartsNewLine(current, box)) {
            current = box;
            starts.push_back(p);
        }
        current.y0 = std::min(current.y0, box.y0);
        current.y1 = std::max(current.y1, box.y1);
    }
}

bool SplitLineGroup(const std::vector<TextObject*>& objects, std::vector<int>& order, int d, int e,
    std::vector<std::vector<int>>& groups)
{
    auto box = [&](int position) { return boxOf(objects[size_t(order[size_t(position)])]); };
    const float h0 = box(d).height();
    bool splits = false;
    for (int cur = d + 2; cur <= e && !splits; ++cur) {
        const Rect p = box(cur - 1), c = box(cur);
        splits = (p.y0 > c.y1 || c.y0 > p.y1) && !p.isEmpty() && !c.isEmpty() &&
            h0 >= std::fabs(c.height() + p.height());
    }
    if (!splits)
        return false;
    SortRange(objects, order, d + 1, e, true);
    std::vector<int> starts;
    FindLineStarts(objects, order, d + 1, e, starts);
    if (starts.size() < 2)
        return false;
    for (size_t k = 0; k < starts.size(); ++k) {
        const int from = starts[k];
        const int to = k + 1 < starts.size() ? starts[k + 1] - 1 : e;
        SortRange(objects, order, from, to, false);
        std::vector<int> group;
        if (k == 0)
            group.push_back(order[size_t(d)]);
        for (int p = from; p <= to; ++p)
            group.push_back(order[size_t(p)]);
        groups.push_back(std::move(group));
    }
    return true;
}

void GroupObjectsIntoLines(const std::vector<TextObject*>& objects, int first, int last,
    std::vector<int>& order, bool split, bool skipBlank, std::vector<std::vector<int>>* groups)
{
    SortByTop(objects, first, last, order, skipBlank);
    if (order.empty())
        return;
    std::vector<int> starts;
    FindLineStarts(objects, order, first, std::max(first, int(order.size()) - 1), starts);
    for (size_t k = 0; k < starts.size(); ++k) {
        const int from = starts[k];
        const int to = k + 1 < starts.size() ? starts[k + 1] - 1 : int(order.size()) - 1;
        SortRange(objects, order, from, to, false);
        bool didSplit = false;
        if (split && to - from + 1 > 2 && groups)
            didSplit = SplitLineGroup(objects, order, from, to, *groups);
        if (!didSplit && groups)
            groups->emplace_back(order.begin() + from, order.begin() + to + 1);
    }
}

void SplitParagraphs(const CPDE_CE_ParaList& records, int first, int count,
    std::vector<int>& replaced, CPDE_CE_ParaList& created)
{
    for (int i = first; i < first + count && i < int(records.size()); ++i) {
        const CPDE_CE_ParaRecord& record = records[size_t(i)];
        if (record.objects.size() < 2)
            continue;
        const auto& objects = record.objects;
        std::vector<int> order;
        SortByTop(objects, 0, int(objects.size()) - 1, order);
        std::vector<int> starts;
        FindLineStarts(objects, order, 0, int(order.size()) - 1, starts);
        std::vector<std::vector<int>> groups;
        int c = 0;
        for (size_t k = 0; k < starts.size(); ++k) {
            const int from = starts[k];
            const int to = k + 1 < starts.size() ? starts[k + 1] - 1 : int(order.size()) - 1;
            SortRange(objects, order, from, to, false);
            if (to - from + 1 >= 3 && SplitLineGroup(objects, order, from, to, groups)) {
                if (from - c >= 2)
                    groups.emplace_back(order.begin() + c, order.begin() + from);
                c = to + 1;
            }
        }
        if (groups.empty())
            continue;
        std::vector<bool> grouped(objects.size(), false);
        for (const auto& group : groups) {
            CPDE_CE_ParaRecord part;
            for (int k : group) {
                part.objects.push_back(objects[size_t(k)]);
                part.positions.push_back(record.positions[size_t(k)]);
                part.indices.push_back(record.indices[size_t(k)]);
                grouped[size_t(k)] = true;
            }
            RecomputeParagraphRect(part, false);
            created.push_back(std::move(part));
        }
        CPDE_CE_ParaRecord rest = record;
        rest.objects.clear();
        rest.positions.clear();
        rest.indices.clear();
        for (size_t k = 0; k < objects.size(); ++k) {
            if (grouped[k])
                continue;
            rest.objects.push_back(objects[k]);
            rest.positions.push_back(record.positions[k]);
            rest.indices.push_back(record.indices[k]);
        }
        if (!rest.objects.empty())
            created.push_back(std::move(rest));
        replaced.push_back(i);
    }
}

// The store

CPDE_CE_ParaStructStore::~CPDE_CE_ParaStructStore() = default;

CPDE_CE_ParaList* CPDE_CE_ParaStructStore::FindPageParagraphs(
    IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    auto d = m_docs.find(doc);
    if (d == m_docs.end())
        return nullptr;
    auto p = d->second.find(page);
    return p == d->second.end() ? nullptr : p->second.get();
}

PageObjectList* CPDE_CE_ParaStructStore::PageObjects(IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    auto d = m_objects.find(doc);
    if (d == m_objects.end())
        return nullptr;
    auto p = d->second.find(page);
    return p == d->second.end() ? nullptr : p->second.get();
}

int CPDE_CE_ParaStructStore::GetPageParagraphs(
    IPDE_PEDocument* doc, IPDE_PEPage* page, bool build, CPDE_CE_ParaList** out)
{
    (void)build;
    if (!FindPageParagraphs(doc, page))
        BuildPageParagraphs(doc, page);
    CPDE_CE_ParaList* list = FindPageParagraphs(doc, page);
    if (out)
        *out = list;
    return list ? 1 : 0;
}

CPDE_CE_ParaList* CPDE_CE_ParaStructStore::GetPageParagraphs(
    IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    CPDE_CE_ParaList* list = nullptr;
    GetPageParagraphs(doc, page, true, &list);
    return list;
}

bool CPDE_CE_ParaStructStore::CopyPageParagraphs(
    IPDE_PEDocument* doc, IPDE_PEPage* page, CPDE_CE_ParaList& out, bool build)
{
    CPDE_CE_ParaList* list = build ? GetPageParagraphs(doc, page) : FindPageParagraphs(doc, page);
    if (!list)
        return false;
    CopyParagraphs(*list, out);
    return true;
}

int CPDE_CE_ParaStructStore::SetPageParagraphs(
    IPDE_PEDocument* doc, IPDE_PEPage* page, bool append, const CPDE_CE_ParaList* list)
{
    if (!list)
        return 1;
    auto& pages = m_docs[doc];
    auto& stored = pages[page];
    if (!stored)
        stored = std::make_unique<CPDE_CE_ParaList>(*list);
    else if (append)
        stored->insert(stored->end(), list->begin(), list->end());
    else
        *stored = *list;
    return FindPageParagraphs(doc, page) ? 1 : 0;
}

int CPDE_CE_ParaStructStore::AddParagraph(
    IPDE_PEDocument* doc, IPDE_PEPage* page, CPDE_CE_ParaRecord& record, bool newId, bool persist)
{
    if (newId)
        record.id = NewId();
    CPDE_CE_ParaList* list = GetPageParagraphs(doc, page);
    if (!list) {
        CPDE_CE_ParaList one {record};
        SetPageParagraphs(doc, page, false, &one);
    } else {
        list->push_back(record);
    }
    if (persist) {
        PageRef ref = pageRef(doc, page);
        if (ref.valid()) {
            std::vector<Rect> stored;
            qx::contentedit::ReadParaInfoRects(ref.dict, stored);
            const bool known = std::any_of(stored.begin(), stored.end(),
                [&](const Rect& r) { return RectsMatch(r, record.rect, kStoredTolerance); });
            if (!known) {
                stored.push_back(record.rect);
                qx::contentedit::WriteParaInfoRects(*ref.pdf, ref.dict, stored);
            }
        }
    }
    return 1;
}

bool CPDE_CE_ParaStructStore::DeleteParagraph(IPDE_PEDocument* doc, IPDE_PEPage* page, int id)
{
    CPDE_CE_ParaList* list = FindPageParagraphs(doc, page);
    return list && DeleteParagraph(doc, page, id, *list);
}

bool CPDE_CE_ParaStructStore::DeleteParagraph(
    IPDE_PEDocument* doc, IPDE_PEPage* page, int id, CPDE_CE_ParaList& list)
{
    // The first record of that id only.
    bool found = false;
    return DeleteParagraphs(doc, page, list, [&](const CPDE_CE_ParaRecord& r) {
        if (found || r.id != id)
            return false;
        found = true;
        return true;
    }) > 0;
}

int CPDE_CE_ParaStructStore::DeleteParagraphs(IPDE_PEDocument* doc, IPDE_PEPage* page,
    CPDE_CE_ParaList& list, const std::function<bool(const CPDE_CE_ParaRecord&)>& drop)
{
    std::vector<Rect> rects;
    auto kept = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (drop(*it)) {
            rects.push_back(it->rect);
        } else {
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
        }
    }
    list.erase(kept, list.end());
    if (rects.empty())
        return 0;
    PageRef ref = pageRef(doc, page);
    if (ref.valid()) {
        // Every stored rectangle matching a deleted one goes; each deleted one takes the first
        // matching entry of every link group. Each stream is written once.
        std::vector<Rect> stored;
        qx::contentedit::ReadParaInfoRects(ref.dict, stored);
        const auto deleted = [&](const Rect& r) {
            return std::any_of(rects.begin(), rects.end(),
                [&](const Rect& d) { return RectsMatch(r, d, kStoredTolerance); });
        };
        auto end = std::remove_if(stored.begin(), stored.end(), deleted);
        if (end != stored.end()) {
            stored.erase(end, stored.end());
            qx::contentedit::WriteParaInfoRects(*ref.pdf, ref.dict, stored);
        }
        CPDE_CE_ParaLinks links;
        qx::contentedit::ReadParaLinks(ref.dict, links);
        bool changed = false;
        if (!links.empty()) {
            for (const Rect& rect : rects) {
                for (CPDE_CE_ParaLinkGroup& group : links) {
                    auto e = std::find_if(
                        group.begin(), group.end(), [&](const CPDE_CE_ParaLinkEntry& x) {
                            return RectsMatch(x.rect, rect, kStoredTolerance);
                        });
                    if (e != group.end()) {
                        group.erase(e);
                        changed = true;
                    }
                }
            }
        }
        if (changed) {
            std::erase_if(links, [](const CPDE_CE_ParaLinkGroup& g) { return g.size() < 2; });
            qx::contentedit::WriteParaLinks(*ref.pdf, ref.dict, links);
        }
    }
    return int(rects.size());
}

void CPDE_CE_ParaStructStore::UpdateParagraph(
    IPDE_PEDocument* doc, IPDE_PEPage* page, const CPDE_CE_ParaRecord& record)
{
    CPDE_CE_ParaList* list = GetPageParagraphs(doc, page);
    if (!list)
        return;
    for (CPDE_CE_ParaRecord& r : *list) {
        if (r.id != record.id)
            continue;
        UpdateStoredRect(doc, page, r, record);
        r = record;
    }
}

void CPDE_CE_ParaStructStore::UpdateStoredRect(IPDE_PEDocument* doc, IPDE_PEPage* page,
    const CPDE_CE_ParaRecord& oldRecord, const CPDE_CE_ParaRecord& newRecord)
{
    const Rect from = oldRecord.rect, to = newRecord.rect;
    if (RectsMatch(from, to, kStoredTolerance))
        return;
    PageRef ref = pageRef(doc, page);
    if (!ref.valid())
        return;
    std::vector<Rect> stored;
    qx::contentedit::ReadParaInfoRects(ref.dict, stored);
    for (Rect& r : stored) {
        if (RectsMatch(r, from, kStoredTolerance)) {
            r = to;
            qx::contentedit::WriteParaInfoRects(*ref.pdf, ref.dict, stored);
        }
    }
    CPDE_CE_ParaLinks links;
    qx::contentedit::ReadParaLinks(ref.dict, links);
    for (CPDE_CE_ParaLinkGroup& group : links) {
        for (CPDE_CE_ParaLinkEntry& e : group) {
            if (RectsMatch(e.rect, from, kStoredTolerance)) {
                e.rect = to;
                qx::contentedit::WriteParaLinks(*ref.pdf, ref.dict, links);
            }
        }
    }
}

bool CPDE_CE_ParaStructStore::FindParagraphAtPoint(
    IPDE_PEDocument* doc, IPDE_PEPage* page, bool build, Point point, CPDE_CE_ParaRecord** out)
{
    (void)build;
    if (out)
        *out = nullptr;
    CPDE_CE_ParaList* list = GetPageParagraphs(doc, page);
    if (!list)
        return false;
    CPDE_CE_ParaRecord* best = nullptr;
    long long bestSize = 0;
    for (CPDE_CE_ParaRecord& r : *list) {
        if (!containsInclusive(r.rect, point.x, point.y))
            continue;
        const auto size = static_cast<long long>(std::trunc(r.rect.height() + r.rect.width()));
        if (!best || size < bestSize) {
            best = &r;
            bestSize = size;
        }
    }
    if (out)
        *out = best;
    return best != nullptr;
}

void CPDE_CE_ParaStructStore::LoadParagraphLinks(
    IPDE_PEDocument* doc, IPDE_PEPage* page, CPDE_CE_ParaLinks& out, bool validate)
{
    PageRef ref = pageRef(doc, page);
    if (!ref.valid())
        return;
    CPDE_CE_ParaLinks links;
    qx::contentedit::ReadParaLinks(ref.dict, links);
    for (CPDE_CE_ParaLinkGroup& group : links) {
        for (CPDE_CE_ParaLinkEntry& e : group) {
            e.page = page;
            e.pageIndex = ref.index;
        }
    }
    if (validate) {
        const Rect box = qx::pdfcore::pageBox(*ref.pdf, ref.index, qx::pdfcore::PageBox::Crop);
        bool removed = false;
        for (CPDE_CE_ParaLinkGroup& group : links) {
            for (int k = int(group.size()) - 1; k >= 0; --k) {
                const Rect r = group[size_t(k)].rect;
                const bool keep = r.isEmpty()
                    ? r.x0 <= box.x1 && box.x0 <= r.x1 && r.y0 <= box.y1 && r.y1 >= box.y0
                    : !IntersectRect(r, box).isEmpty();
                if (!keep) {
                    group.erase(group.begin() + k);
                    removed = true;
                }
            }
        }
        std::erase_if(links, [](const CPDE_CE_ParaLinkGroup& g) { return g.empty(); });
        if (removed)
            qx::contentedit::WriteParaLinks(*ref.pdf, ref.dict, links);
    }
    out.insert(out.end(), links.begin(), links.end());
}

bool CPDE_CE_ParaStructStore::FindLinkChainAtPoint(
    IPDE_PEDocument* doc, IPDE_PEPage* page, Point point, std::vector<CPDE_CE_ParaLinkEntry>& out)
{
    CPDE_CE_ParaLinks links;
    LoadParagraphLinks(doc, page, links, false);
    for (const CPDE_CE_ParaLinkGroup& group : links) {
        for (const CPDE_CE_ParaLinkEntry& e : group) {
            if (containsInclusive(e.rect, point.x, point.y)) {
                out.insert(out.end(), group.begin(), group.end());
                return true;
            }
        }
    }
    return false;
}

int CPDE_CE_ParaStructStore::CollectParagraphsAtPoint(IPDE_PEDocument* doc, IPDE_PEPage* page,
    bool build, Point point, std::vector<CPDE_CE_ParaHit>& out)
{
    auto hit = [&](const CPDE_CE_ParaRecord& r) { out.push_back({page, r, r.rect, r.rect}); };
    const size_t before = out.size();
    std::vector<CPDE_CE_ParaLinkEntry> chain;
    if (FindLinkChainAtPoint(doc, page, point, chain)) {
        CPDE_CE_ParaList* list = GetPageParagraphs(doc, page);
        if (!list)
            return 0;
        for (const CPDE_CE_ParaLinkEntry& e : chain)
            for (const CPDE_CE_ParaRecord& r : *list)
                if (RectsMatch(r.rect, e.rect, kStoredTolerance))
                    hit(r);
    } else {
        CPDE_CE_ParaRecord* record = nullptr;
        if (FindParagraphAtPoint(doc, page, build, point, &record))
            hit(*record);
    }
    return int(out.size() - before);
}

void CPDE_CE_ParaStructStore::RemovePageParagraphs(IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    auto d = m_docs.find(doc);
    if (d != m_docs.end()) {
        d->second.erase(page);
        if (d->second.empty())
            m_docs.erase(d);
    }
    auto o = m_objects.find(doc);
    if (o != m_objects.end()) {
        o->second.erase(page);
        if (o->second.empty())
            m_objects.erase(o);
    }
    if (m_dropObserver)
        m_dropObserver(doc, page);
}

void CPDE_CE_ParaStructStore::RemoveDocument(IPDE_PEDocument* doc)
{
    m_docs.erase(doc);
    m_objects.erase(doc);
}

int CPDE_CE_ParaStructStore::NewId()
{
    int id = m_idCounter + 1;
    if (id == -1)
        id = 0;
    m_idCounter = id;
    return id;
}

void CPDE_CE_ParaStructStore::BuildPageParagraphs(IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    PageRef ref = pageRef(doc, page);
    auto objects = std::make_unique<PageObjectList>();
    if (ref.valid()) {
        try {
            *objects = qx::pdfcore::readPageObjects(*ref.pdf, ref.index);
        } catch (...) {
            *objects = PageObjectList();
        }
    }
    CPDE_CE_ParaList records;
    auto addRecord = [&](const Rect& rect) {
        CPDE_CE_ParaRecord r;
        r.rect = rect;
        r.id = NewId();
        records.push_back(std::move(r));
    };

    // Stored rectangles, then two analysis passes (the second adds what overlaps nothing).
    if (ref.valid()) {
        std::vector<Rect> stored;
        qx::contentedit::ReadParaInfoRects(ref.dict, stored);
        for (const Rect& r : stored)
            addRecord(r);
    }
    std::unique_ptr<CPDE_CE_PageTextAnalyzer> analyzer;
    std::vector<Rect> blocks;
    GetPageBlockRects(objects.get(), analyzer, blocks);
    analyzer.reset();
    for (const Rect& r : blocks)
        addRecord(r);
    GetPageBlockRects(objects.get(), analyzer, blocks);
    analyzer.reset();
    const size_t beforeSecond = records.size();
    for (const Rect& r : blocks) {
        bool any = false;
        for (size_t k = 0; k < beforeSecond && !any; ++k)
            any = overlaps(r, records[k].rect);
        if (!any)
            addRecord(r);
    }

    // Top-level text objects go to the first record they belong to, else to one of their own.
    const size_t candidates = records.size();
    for (int n = 0; n < objects->count(); ++n) {
        qx::pdfcore::PageObject* object = objects->at(n);
        if (object->type() != qx::pdfcore::PageObjectType::Text)
            continue;
        auto* text = static_cast<TextObject*>(object);
        CPDE_CE_ParaRecord* target = nullptr;
        for (size_t k = 0; k < candidates && !target; ++k)
            if (ObjectBelongsToRect(text, records[k].rect))
                target = &records[k];
        if (!target) {
            addRecord(text->bounds());
            target = &records.back();
        }
        target->objects.push_back(text);
        target->positions.push_back(n);
        target->indices.push_back(n);
    }

    CPDE_CE_ParaLinks links;
    LoadParagraphLinks(doc, page, links, true);

    // Empty records that no link names go.
    DeleteParagraphs(doc, page, records, [&](const CPDE_CE_ParaRecord& r) {
        return r.objects.empty() && !IsRectInLinks(links, r.rect);
    });

    m_docs[doc][page] = std::make_unique<CPDE_CE_ParaList>(std::move(records));
    m_objects[doc][page] = std::move(objects);
    CPDE_CE_ParaList& list = *m_docs[doc][page];

    std::vector<int> replaced;
    CPDE_CE_ParaList created;
    SplitParagraphs(list, 0, int(list.size()), replaced, created);
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
        DeleteParagraph(doc, page, list[size_t(*it)].id, list);
    for (CPDE_CE_ParaRecord& r : created)
        AddParagraph(doc, page, r, true, false);

    for (CPDE_CE_ParaRecord& r : list) {
        const CPDE_CE_ParaRecord old = r;
        RecomputeParagraphRect(r, false);
        if (RectsMatch(r.rect, old.rect, kStoredTolerance))
            continue;
        if (r.objects.empty() && IsRectInLinks(links, old.rect))
            r.rect = old.rect;
        else
            UpdateStoredRect(doc, page, old, r);
    }

    for (CPDE_CE_ParaRecord& r : list) {
        if ((r.rect.isEmpty() || IsDegenerateParagraph(r)) && IsRectInLinks(links, r.rect) &&
            !r.rect.isEmpty()) {
            r.objects.clear();
            r.positions.clear();
            r.indices.clear();
        }
    }
    DeleteParagraphs(doc, page, list, [&](const CPDE_CE_ParaRecord& r) {
        return (r.rect.isEmpty() || IsDegenerateParagraph(r)) && !IsRectInLinks(links, r.rect);
    });
}
