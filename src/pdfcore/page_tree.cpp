#include "pdfcore/page_tree.h"

#include "pdfcore/form_nesting.h"

#include <climits>
#include <cstring>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace qx::pdfcore::detail {

namespace {

// The ancestors MuPDF reads a page's inherited entries through: a page below more that does not
// hold them all itself it refuses to load, so its look-up fails alike.
constexpr int kInheritedReach = 100;
constexpr int kUnregistered = -2;
constexpr int kLeaf = -1;

// MuPDF's test for an inner node of the page tree.
bool isInnerNode(fz_context* ctx, pdf_obj* kid)
{
    pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
    if (type)
        return pdf_name_eq(ctx, type, PDF_NAME(Pages));
    return pdf_dict_get(ctx, kid, PDF_NAME(Kids)) && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
}

// The slot of the node `ref` (an indirect reference), registering it on first sight; -1 when
// the index cannot hold it (then t.unusable is set).
int nodeSlot(fz_context* ctx, PageTree& t, pdf_obj* ref)
{
    const int num = pdf_to_num(ctx, ref);
    if (num <= 0 || num >= t.objects) {
        t.unusable = true;
        return -1;
    }
    if (t.nodeOf[num])
        return t.nodeOf[num] - 1;
    pdf_obj* kids = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, ref, PDF_NAME(Kids)));
    const int len = pdf_array_len(ctx, kids);
    if (len <= 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "malformed page tree");
    if (t.nodeCount == t.nodeCap) {
        const int cap = t.nodeCap ? t.nodeCap * 2 : 16;
        t.nodes = static_cast<PageTreeNode*>(
            fz_realloc(ctx, t.nodes, sizeof(PageTreeNode) * static_cast<size_t>(cap)));
        t.nodeCap = cap;
    }
    PageTreeNode& n = t.nodes[t.nodeCount];
    n = PageTreeNode {};
    ++t.nodeCount;  // forget() frees what is made below, also when it throws
    n.kids = pdf_keep_obj(ctx, kids);
    n.ends = static_cast<int*>(fz_malloc(ctx, sizeof(int) * static_cast<size_t>(len)));
    n.child = static_cast<int*>(fz_malloc(ctx, sizeof(int) * static_cast<size_t>(len)));
    n.kidCount = len;
    t.nodeOf[num] = t.nodeCount;
    return t.nodeCount - 1;
}

// Whether `page` holds every entry MuPDF's page loading looks up through the ancestors.
bool holdsInheritedEntries(fz_context* ctx, pdf_obj* page)
{
    for (pdf_obj* key :
        {PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate), PDF_NAME(Resources)})
        if (!pdf_dict_get(ctx, page, key))
            return false;
    return true;
}

// A new walk through the tree: no node is passed yet.
void beginWalk(PageTree& t)
{
    if (++t.walks == 0) {
        for (int i = 0; i < t.nodeCount; ++i)
            t.nodes[i].walk = 0;
        t.walks = 1;
    }
}

// Marks node `slot` as passed by this walk; throws when it was passed already (a loop).
void pass(fz_context* ctx, PageTree& t, int slot, const char* loop)
{
    if (t.nodes[slot].walk == t.walks)
        fz_throw(ctx, FZ_ERROR_GENERIC, "%s", loop);
    t.nodes[slot].walk = t.walks;
}

// Classifies the kids of node `slot` until `kid` is (or all are) classified.
void scanKids(fz_context* ctx, PageTree& t, int slot, int kid)
{
    while (!t.unusable && t.nodes[slot].scanned <= kid &&
        t.nodes[slot].scanned < t.nodes[slot].kidCount) {
        PageTreeNode& n = t.nodes[slot];
        const int k = n.scanned;
        pdf_obj* ref = pdf_array_get(ctx, n.kids, k);
        const int num = pdf_to_num(ctx, ref);
        if (num <= 0 || num >= t.objects) {
            t.unusable = true;
            return;
        }
        int pages = 1;
        int child = kLeaf;
        if (isInnerNode(ctx, ref)) {
            pages = pdf_dict_get_int(ctx, ref, PDF_NAME(Count));
            if (pages < 0)
                pages = 0;
            child = kUnregistered;
        }
        const int before = k ? n.ends[k - 1] : 0;
        n.ends[k] = pages > INT_MAX / 2 - before ? INT_MAX / 2 : before + pages;
        n.child[k] = child;
        n.scanned = k + 1;
    }
}

// Classifies the kids of node `slot` until one holds page `skip` of the node.
void scanPages(fz_context* ctx, PageTree& t, int slot, int skip)
{
    while (!t.unusable) {
        const PageTreeNode& n = t.nodes[slot];
        if (n.scanned == n.kidCount || (n.scanned > 0 && n.ends[n.scanned - 1] > skip))
            return;
        scanKids(ctx, t, slot, n.scanned);
    }
}

// The index made for the document as it is now (forgotten and remade when its page tree is
// not the one it was made for).
PageTree& prepared(fz_context* ctx, PageTree& t, pdf_document* doc)
{
    pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
    const int rootNum = pdf_to_num(ctx, root);
    const int count = pdf_count_pages(ctx, doc);
    if (t.doc == doc && t.rootNum == rootNum && t.count == count)
        return t;
    t.forget(ctx);
    t.rootNum = rootNum;
    t.count = count;
    t.objects = pdf_xref_len(ctx, doc);
    if (rootNum <= 0 || count <= 0 || doc->file_reading_linearly || doc->linear_page_count) {
        t.unusable = true;
        t.doc = doc;
        return t;
    }
    const size_t pages = static_cast<size_t>(count);
    const size_t objects = static_cast<size_t>(t.objects);
    t.pageNode = static_cast<int*>(fz_malloc(ctx, sizeof(int) * pages));
    std::memset(t.pageNode, 0xff, sizeof(int) * pages);
    t.pageKid = static_cast<int*>(fz_malloc(ctx, sizeof(int) * pages));
    t.nodeOf = static_cast<int*>(fz_calloc(ctx, objects, sizeof(int)));
    t.indexOf = static_cast<int*>(fz_calloc(ctx, objects, sizeof(int)));
    t.posOf = static_cast<int*>(fz_calloc(ctx, objects, sizeof(int)));
    if (nodeSlot(ctx, t, root) != 0)
        t.unusable = true;
    t.doc = doc;  // only once made: a throw above leaves it to be made again
    return t;
}

// The position of the kid numbered `num` in node `slot`, or -1.
int kidPosition(fz_context* ctx, PageTree& t, int slot, int num)
{
    const PageTreeNode& n = t.nodes[slot];
    const int hint = t.posOf[num] - 1;
    if (hint >= 0 && hint < n.kidCount && pdf_to_num(ctx, pdf_array_get(ctx, n.kids, hint)) == num)
        return hint;
    for (int k = 0; k < n.kidCount; ++k)
        if (pdf_to_num(ctx, pdf_array_get(ctx, n.kids, k)) == num) {
            t.posOf[num] = k + 1;
            return k;
        }
    return -1;
}

}  // namespace

void PageTree::forget(fz_context* ctx)
{
    if (ctx) {
        for (int i = 0; i < nodeCount; ++i) {
            pdf_drop_obj(ctx, nodes[i].kids);
            fz_free(ctx, nodes[i].ends);
            fz_free(ctx, nodes[i].child);
        }
        fz_free(ctx, nodes);
        fz_free(ctx, pageNode);
        fz_free(ctx, pageKid);
        fz_free(ctx, numbers);
        fz_free(ctx, nodeOf);
        fz_free(ctx, indexOf);
        fz_free(ctx, posOf);
    }
    *this = PageTree {};
}

pdf_obj* lookupPageObject(fz_context* ctx, PageTree& tree, pdf_document* doc, int index)
{
    PageTree& t = prepared(ctx, tree, doc);
    if (t.unusable)
        return pdf_lookup_page_obj(ctx, doc, index);
    if (index < 0 || index >= t.count)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot find page %d in page tree", index + 1);
    if (t.pageNode[index] >= 0)
        return pdf_array_get(ctx, t.nodes[t.pageNode[index]].kids, t.pageKid[index]);
    int slot = 0;
    int skip = index;
    beginWalk(t);
    for (int depth = 0;; ++depth) {
        pass(ctx, t, slot, "cycle in page tree");
        scanPages(ctx, t, slot, skip);
        if (t.unusable)
            return pdf_lookup_page_obj(ctx, doc, index);
        const PageTreeNode& n = t.nodes[slot];
        // The first kid whose pages end after `skip`.
        int lo = 0;
        int hi = n.scanned;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (n.ends[mid] > skip)
                hi = mid;
            else
                lo = mid + 1;
        }
        if (lo == n.scanned)
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot find page %d in page tree", index + 1);
        pdf_obj* kid = pdf_array_get(ctx, n.kids, lo);
        const int before = lo ? n.ends[lo - 1] : 0;
        if (n.child[lo] == kLeaf) {
            if (depth >= kInheritedReach && !holdsInheritedEntries(ctx, kid))
                fz_throw(ctx, FZ_ERROR_GENERIC, "too much recursion in tree (parents)");
            const int num = pdf_to_num(ctx, kid);
            t.pageNode[index] = slot;
            t.pageKid[index] = lo;
            t.indexOf[num] = index + 1;
            t.posOf[num] = lo + 1;
            return kid;
        }
        if (n.child[lo] == kUnregistered) {
            const int child = nodeSlot(ctx, t, kid);  // may move t.nodes
            if (child < 0)
                return pdf_lookup_page_obj(ctx, doc, index);
            t.nodes[slot].child[lo] = child;
        }
        slot = t.nodes[slot].child[lo];
        skip -= before;
    }
}

int lookupPageNumber(fz_context* ctx, PageTree& tree, pdf_document* doc, pdf_obj* page)
{
    PageTree& t = prepared(ctx, tree, doc);
    const int num = pdf_to_num(ctx, page);
    if (t.unusable || num <= 0 || num >= t.objects)
        return pdf_lookup_page_number(ctx, doc, page);
    const int known = t.indexOf[num] - 1;
    if (known >= 0 && known < t.count && t.pageNode[known] >= 0 &&
        pdf_to_num(ctx, pdf_array_get(ctx, t.nodes[t.pageNode[known]].kids, t.pageKid[known])) ==
            num)
        return known;
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, page, PDF_NAME(Type)), PDF_NAME(Page))) {
        fz_warn(ctx, "invalid page object");
        return -1;
    }
    // Up the /Parent chain, adding the pages before each node's kid on the way.
    int total = 0;
    int needle = num;
    pdf_obj* parent = pdf_dict_get(ctx, page, PDF_NAME(Parent));
    beginWalk(t);
    while (pdf_is_dict(ctx, parent)) {
        const int slot = nodeSlot(ctx, t, parent);
        if (slot < 0)
            return pdf_lookup_page_number(ctx, doc, page);
        pass(ctx, t, slot, "cycle in page tree (parents)");
        const int k = kidPosition(ctx, t, slot, needle);
        if (k < 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "kid not found in parent's kids array");
        if (k > 0) {
            scanKids(ctx, t, slot, k - 1);
            if (t.unusable)
                return pdf_lookup_page_number(ctx, doc, page);
            total += t.nodes[slot].ends[k - 1];
        }
        needle = pdf_to_num(ctx, parent);
        parent = pdf_dict_get(ctx, parent, PDF_NAME(Parent));
    }
    return total;
}

namespace {

// MuPDF's page loading, its questions of deeply nested resources answered first.
pdf_page* loadWithResources(fz_context* ctx, pdf_document* doc, int index, pdf_obj* page)
{
    if (!page)
        page = pdf_lookup_page_obj(ctx, doc, index);
    answerResourceQuestions(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)));
    return pdf_load_page(ctx, doc, index);
}

}  // namespace

pdf_page* loadPage(fz_context* ctx, PageTree& tree, pdf_document* doc, int index)
{
    // A page still open comes from MuPDF's list without a look-up (the list changes under
    // MuPDF's allocation lock, also when another thread drops a page).
    bool open = false;
    fz_lock(ctx, FZ_LOCK_ALLOC);
    for (fz_page* p = doc->super.open; p && !open; p = p->next)
        open = p->chapter == 0 && p->number == index;
    fz_unlock(ctx, FZ_LOCK_ALLOC);
    if (open)
        return pdf_load_page(ctx, doc, index);
    if (doc->fwd_page_map)
        return loadWithResources(ctx, doc, index, nullptr);
    pdf_obj* ref = lookupPageObject(ctx, tree, doc, index);
    PageTree& t = tree;
    if (t.unusable)
        return loadWithResources(ctx, doc, index, nullptr);
    if (!t.numbers)
        t.numbers = static_cast<int*>(fz_calloc(ctx, static_cast<size_t>(t.count), sizeof(int)));
    t.numbers[index] = pdf_to_num(ctx, ref);
    pdf_obj* dict = pdf_resolve_indirect(ctx, ref);
    const int refs = pdf_obj_refs(ctx, dict);
    // MuPDF reads the page's number from a forward map that holds it; its look-up through
    // the map keeps the page object once more, which is given back below.
    doc->fwd_page_map = t.numbers;
    doc->map_page_count = t.count;
    pdf_page* page = nullptr;
    fz_var(page);
    fz_try(ctx)
    {
        page = loadWithResources(ctx, doc, index, dict);
    }
    fz_always(ctx)
    {
        doc->fwd_page_map = nullptr;
        doc->map_page_count = 0;
        if (pdf_obj_refs(ctx, dict) > refs + (page ? 1 : 0))
            pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return page;
}

}  // namespace qx::pdfcore::detail
