// The page tree: page dictionaries, boxes, rotation, and inserting, deleting, moving and copying
// pages. Page indexes start at 0; a bad index is a PdfError(InvalidArgument).
#pragma once

#include <string_view>
#include <vector>

#include "pdfcore/document.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

namespace qx::pdfcore {

enum class PageBox { Media, Crop, Bleed, Trim, Art };

Object pageDictionary(const Document& document, int index);
// Index of a page dictionary (or a reference to it); -1 when it is not a page of the document.
int pageIndexOf(const Document& document, const Object& page);

// The entry of the page or, when missing there, of the nearest ancestor that has it.
Object inheritedPageAttribute(const Object& page, std::string_view key);
Object pageResources(const Document& document, int index);  // inherited; null when none

// The box as the page defines it, normalised (x0 < x1, y0 < y1): the media box defaults to
// US Letter, the crop box to the media box, the others to the crop box; all are clipped to
// the media box.
Rect pageBox(const Document& document, int index, PageBox box);
void setPageBox(const Document& document, int index, PageBox box, const Rect& rect);

// /Rotate normalised to 0, 90, 180 or 270 (inherited; invalid values read as 0).
int pageRotation(const Document& document, int index);

// Every page's dictionary in index order, read in one walk of the page tree (page by page,
// pageDictionary() walks the tree again for each page). A tree that MuPDF numbers otherwise
// (wrong /Count entries) is read page by page; a page MuPDF cannot find is a null object.
std::vector<Object> pageDictionaries(const Document& document);

// Reads the page dictionaries in page-tree order, a few at a time, without keeping what it
// parses: a page not loaded before is read from the file and dropped with its Object (the
// document keeps every page it loads), so that the boxes of every page of a long document cost
// a few bytes a page. Pages in object streams are loaded as by pageDictionary().
class TransientPageReader {
public:
    explicit TransientPageReader(const Document& document);
    ~TransientPageReader();
    TransientPageReader(const TransientPageReader&) = delete;
    TransientPageReader& operator=(const TransientPageReader&) = delete;

    // Appends up to `count` more pages to `out` (read-only dictionaries); false once every
    // page is read or when the tree cannot be read in MuPDF's order (see failed()).
    bool next(int count, std::vector<Object>& out);
    // The tree is damaged, or holds other pages or another order than the document's index
    // says: what was read must not be taken for the pages'.
    bool failed() const { return failed_; }
    int pagesRead() const { return read_; }

private:
    struct Frame {
        Object kids;  // of an inner node, held
        int position = 0;
        int first = 0;  // the index of its first page
        int pages = 0;  // its /Count
    };
    Document document_;
    std::vector<Frame> stack_;
    std::vector<int> nodes_;  // numbers of the inner nodes entered (a cycle enters one twice)
    int count_ = 0;
    int read_ = 0;
    bool failed_ = false;
    bool started_ = false;
};

// pageBox() and pageRotation() of a page dictionary.
Rect pageBoxOf(const Object& page, PageBox box);
int pageRotationOf(const Object& page);
// degrees: a multiple of 90 (any sign).
void setPageRotation(const Document& document, int index, int degrees);

// index == pageCount() appends.
void insertBlankPage(const Document& document, int index, const Rect& mediaBox);
// Inserts an existing page dictionary of the same document that is not in the page tree.
void insertPage(const Document& document, int index, const Object& page);
// Inserts page dictionaries of the same document that are in no page tree, in the given order,
// before index `index`, all into the node that holds the page there (or the last page), in one
// pass: the cost grows with the size of that node and the number of pages inserted.
void insertPages(const Document& document, int index, const std::vector<Object>& pages);
void deletePage(const Document& document, int index);
void deletePages(const Document& document, int first, int count);
// Moves page `from` so that it ends up at index `to`. Inherited attributes stay with the page.
void movePage(const Document& document, int from, int to);
// Rearranges every page at once: the page at index order[i] before ends up at index i (`order`
// is a permutation of the page indexes). The tree keeps its shape; a page that lands under
// another node takes its inherited attributes along. A tree that MuPDF numbers otherwise is a
// PdfError(Damaged), the document then unchanged.
void reorderPages(const Document& document, const std::vector<int>& order);

// Copies pages of `source` into `target` before index `at` (at == pageCount() appends), in the
// given order, with their annotations. Objects the pages share (fonts, images) are copied once
// per call. Links and actions to pages not copied are dropped; form fields come along as
// top-level fields of the target's form.
void copyPages(
    const Document& target, int at, const Document& source, const std::vector<int>& pages);

}  // namespace qx::pdfcore
