// The page organizer engine: page operations on the object tree of a document. One engine per
// operation: construct, Init, run one operation once or in a loop, ReleaseMap, destroy. The map
// from source to target object numbers lives for the whole run, so objects shared by several
// copied pages are copied once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "document/page_structure.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"

namespace qx::document {
class PageCopier;
}

class CPE_PageOrganizerMgr {
public:
    // `target` is the document the operations work on; its form is the catalog's /AcroForm.
    explicit CPE_PageOrganizerMgr(qx::pdfcore::Document target);
    virtual ~CPE_PageOrganizerMgr();
    CPE_PageOrganizerMgr(const CPE_PageOrganizerMgr&) = delete;
    CPE_PageOrganizerMgr& operator=(const CPE_PageOrganizerMgr&) = delete;

    // `other`: the source of inserted or replacing pages, or the destination of extracted pages;
    // a null document needs no initialisation (0). With `newTarget` the other document is made a
    // fresh, empty destination; 0 when that fails.
    int Init(const qx::pdfcore::Document& other, int newTarget);
    // Ends the run: the links of the pages replaced lead to the copies of their pages.
    void ReleaseMap();

    // Told of every widget the operations take out of the target (deleted or replaced pages).
    void SetWidgetRemoved(std::function<void(const qx::pdfcore::Object&)> removed)
    {
        widgetRemoved_ = std::move(removed);
    }
    // Removes the page and its form controls. 0 for an invalid index.
    int DeletePage(int index);
    // Removes `count` pages from `first` on, with their form controls, in one change of the page
    // tree. 0 (nothing removed) for an invalid range.
    int DeletePages(int first, int count);
    // A new page at the index with the entries of `pageDict` (a dictionary of the target);
    // null (and no page added) without a dictionary.
    qx::pdfcore::Object InsertNewPage(int index, qx::pdfcore::Object pageDict);
    // A copy of page `sourceIndex` of the other document at `targetIndex`; null on failure,
    // leaving the page tree unchanged.
    qx::pdfcore::Object InsertPage(int targetIndex, int sourceIndex);
    // Copies of the listed pages of the other document, in order, from `targetIndex` on, put
    // into the page tree at once. The number inserted: the pages up to the first that cannot
    // be copied.
    int InsertPages(int targetIndex, const std::vector<int>& sourcePages);
    // Appends a copy of the page to the other document.
    int ExtractPage(int index);
    // Appends copies of the listed pages to the other document, put into its page tree at once.
    // The number extracted: the pages up to the first that cannot be copied.
    int ExtractPages(const std::vector<int>& pages);
    // Replaces the contents of target page `targetIndex` by a copy of page `sourceIndex` of the
    // other document; the page keeps its object number and place. Null on failure, the target
    // page then unchanged.
    qx::pdfcore::Object ReplacePage(int targetIndex, int sourceIndex);
    int ExchangePages(int a, int b);
    // The listed pages (strictly ascending) end up as one block before the page that was at
    // `destination` (at the end when it is the page count).
    int MovePages(int destination, const std::vector<int>& pages);
    qx::pdfcore::Object SetMediaBox(int index, float left, float bottom, float right, float top);
    qx::pdfcore::Object SetCropBox(int index, float left, float bottom, float right, float top);
    // /Rotate = (quarterTurns mod 4) x 90, the remainder taken toward zero.
    qx::pdfcore::Object SetRotate(int index, int quarterTurns);

    // Adds the source's outline, as one new last top-level item titled `title`, to the target.
    void AddSourceOutline(const qx::pdfcore::Document& target, int insertIndex,
        const qx::pdfcore::Document& source, const std::vector<int>& sourcePages,
        const QString& title);
    // Lists the source fields whose names clash with the target's form.
    void PrepareFieldCopy(const qx::pdfcore::Document& target, const qx::pdfcore::Document& source);

    // Source fields found clashing by PrepareFieldCopy.
    const std::vector<qx::pdfcore::Object>& clashingFields() const { return clashingFields_; }

private:
    int PrepareNewTarget();
    void CheckSigFlags(const qx::pdfcore::Document& from);
    int CopyPage(qx::pdfcore::Object source, qx::pdfcore::Object destination);
    // Copies of `sources` (pages of `from`) as new page dictionaries of `to`, not yet in its page
    // tree; stops at the first page that cannot be copied.
    std::vector<qx::pdfcore::Object> CopyPages(const qx::pdfcore::Document& to,
        const qx::pdfcore::Document& from, const std::vector<qx::pdfcore::Object>& sources);
    void FixAnnots(qx::pdfcore::Object page);
    bool ensureCopier(const qx::pdfcore::Document& to, const qx::pdfcore::Document& from);
    // Notes a page copied by the current copier, for CarryStructure.
    void NoteCopied(const qx::pdfcore::Object& source, const qx::pdfcore::Object& copy);
    // Brings the structure of the pages copied since the last call into their target, once
    // every page is copied (the structure tree is read and written once per run).
    void CarryStructure();
    qx::pdfcore::Object SetBox(
        int index, const char* key, float left, float bottom, float right, float top);

    qx::pdfcore::Document other_;
    qx::pdfcore::Document target_;
    std::unique_ptr<qx::document::PageCopier> copier_;
    std::vector<qx::pdfcore::Object> clashingFields_;
    std::vector<qx::pdfcore::Object> pageControls_;
    std::vector<qx::pdfcore::Object> replacingPages_;         // sources of ReplacePage since Init
    std::vector<qx::document::CopiedPage> structPages_;       // copied since CarryStructure
    std::vector<qx::document::ReplacedPage> structReplaced_;  // replaced since CarryStructure
    int structTargetPages_ = -1;  // pages of the copies' target before them
    std::function<void(const qx::pdfcore::Object&)> widgetRemoved_;
    int hasClashingFields_ = 0;
    qx::pdfcore::Object pendingPage_;
    int skipSignatures_ = 0;
    int sigFlagsUnchecked_ = 1;
    int newTarget_ = 0;
};

namespace qx::document {
// Swaps two page dictionaries in the page tree; pages under different parents first take their
// inherited attributes into their own dictionaries. False when the tree is not as expected.
bool exchangePageDicts(pdfcore::Object a, pdfcore::Object b);
}  // namespace qx::document
