// The thumbnail view of a pages panel as other code sees it: its pages' places and counts and
// the parsed core pages. The view registers itself with the document view it follows
// (IPDE_DocView::SetUserData) and hands itself to the host's draw hooks.
#pragma once

#include <QRect>

class CPE_CorePage;

class IReader_ThumbnailView {
public:
    virtual ~IReader_ThumbnailView() = default;
    // The page's image rectangle in client pixels; empty for an index outside the page list.
    virtual QRect& GetPageRect(QRect& out, int page) = 0;
    // The first displayed page and the page before the first undisplayed one after it; a value
    // not found is left as it was.
    virtual void GetVisibleRange(int* first, int* last) = 0;
    // The parsed core page of the active document's current view; null when any link is
    // missing.
    virtual CPE_CorePage* GetCorePage(int page) = 0;
    // The pages of the view's viewer (0 without one) and the displayed ones among them.
    virtual int CountPages() const = 0;
    virtual int CountVisiblePages() = 0;
};
