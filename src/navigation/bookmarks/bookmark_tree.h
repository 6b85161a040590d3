// The outline of one document as the bookmarks panel reads it: the first child and next sibling
// of a bookmark through the bookmark dictionaries, what one bookmark carries, and the
// destination that keeps the view's zoom.
#pragma once

#include "pdfcore/navigation.h"
#include "pdfcore/object.h"

#include <QString>

// The outline accessor of one document.
class CPDE_BookmarkTree {
public:
    explicit CPDE_BookmarkTree(qx::pdfcore::Document* document)
        : m_document(document)
    {}
    qx::pdfcore::Document* GetDocument() const { return m_document; }
    // The first child of `parent`; a null parent stands for the outline root. Null when there
    // is none.
    qx::pdfcore::Object GetFirstChild(const qx::pdfcore::Object& parent) const;
    qx::pdfcore::Object GetNextSibling(const qx::pdfcore::Object& bookmark) const;

private:
    qx::pdfcore::Document* m_document;
};

namespace qx::navigation {

// A colour as 0xRRGGBB, or kNoColor.
inline constexpr int kNoColor = -1;

// The /Title, control characters shown as blanks.
QString bookmarkTitle(const pdfcore::Object& bookmark);
// The /C colour; kNoColor when the entry is missing or not three numbers.
int bookmarkColor(const pdfcore::Object& bookmark);
// The /F flags: bit 0 italic, bit 1 bold.
int bookmarkStyle(const pdfcore::Object& bookmark);
// The /Dest entry resolved in the document; invalid when there is none or it names no page.
pdfcore::Destination bookmarkDestination(
    const pdfcore::Document& document, const pdfcore::Object& bookmark);
// The /A action dictionary, or null.
pdfcore::Object bookmarkAction(const pdfcore::Object& bookmark);
// The destination of a GoTo action resolved in the document; invalid for any other action.
pdfcore::Destination actionDestination(
    const pdfcore::Document& document, const pdfcore::Object& action);

// [page /XYZ left top zoom]: the place `dest` shows, at `zoom`. Left and top are the given
// destination's numbers truncated to integers, null where its kind has none; the /FitB kinds
// count as their /Fit counterparts.
pdfcore::Destination zoomKeepingDestination(const pdfcore::Destination& dest, double zoom);

}  // namespace qx::navigation
