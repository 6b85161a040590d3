// Internal to src/pdfcore: where each page of a document sits in its page tree, learnt as
// look-ups need it. A flat tree (one node holding every page) is read once up to the page asked
// for; a balanced one node by node along the way down; a deep one level by level, each node
// once per walk (a node met again is a loop). Any change to the tree forgets it all.
#pragma once

// MuPDF's types (its headers stay out of those that include this one).
struct fz_context;
struct pdf_document;
struct pdf_obj;
struct pdf_page;

namespace qx::pdfcore::detail {

struct PageTreeNode {
    pdf_obj* kids = nullptr;  // the node's /Kids, kept
    int kidCount = 0;
    int scanned = 0;       // kids classified so far
    int* ends = nullptr;   // pages in kids 0..k
    int* child = nullptr;  // node slot of a /Pages kid, -1 for a page
    unsigned walk = 0;     // the last walk that passed the node (a node met twice is a loop)
};

// Plain data: its functions run inside MuPDF's error frames (they may fz_throw).
struct PageTree {
    pdf_document* doc = nullptr;  // what it was made for; null: not made
    int rootNum = 0;
    int count = 0;            // the root's /Count when made
    int* pageNode = nullptr;  // page index -> node slot holding it, -1 while not known
    int* pageKid = nullptr;   // page index -> its position in that node's /Kids
    int* numbers = nullptr;   // page index -> object number, for MuPDF's page loading
    int objects = 0;          // the size of the tables by object number below
    int* nodeOf = nullptr;    // object number -> node slot + 1
    int* indexOf = nullptr;   // object number -> page index + 1
    int* posOf = nullptr;     // object number -> position in its node's /Kids + 1
    PageTreeNode* nodes = nullptr;
    int nodeCount = 0;
    int nodeCap = 0;
    unsigned walks = 0;            // walks down or up the tree so far
    bool unusable = false;         // a shape the index does not handle: MuPDF's own walk answers
    void forget(fz_context* ctx);  // never throws
};

// pdf_lookup_page_obj through the index of `doc` (a borrowed object).
pdf_obj* lookupPageObject(fz_context* ctx, PageTree& tree, pdf_document* doc, int index);
// pdf_lookup_page_number through the index.
int lookupPageNumber(fz_context* ctx, PageTree& tree, pdf_document* doc, pdf_obj* page);
// pdf_load_page through the index.
pdf_page* loadPage(fz_context* ctx, PageTree& tree, pdf_document* doc, int index);

}  // namespace qx::pdfcore::detail
