// What a page viewer reads of a document. A document offers one (its render content provider);
// a viewer does not own it.
#pragma once

#include <QImage>

#include "host/host_types.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"

// Supplies page sizes in points for documents whose pages have no PDF page object.
class IPDE_ViewerPageSizeSource {
public:
    virtual ~IPDE_ViewerPageSizeSource() = default;
    virtual BOOL GetPageSize(int index, float& width, float& height) = 0;
};

// Draws pages that have no PDF page object into the viewer's bitmap.
class IPDE_ViewerPageRenderer {
public:
    virtual ~IPDE_ViewerPageRenderer() = default;
    virtual BOOL RenderPage(
        int index, QImage* bitmap, int left, int top, int width, int height) = 0;
};

// What a viewer reads of its document (one per document; not owned by the viewer).
class IPDE_ViewerContentProvider {
public:
    virtual ~IPDE_ViewerContentProvider() = default;
    virtual qx::pdfcore::Document GetDocument() = 0;
    // The page's dictionary, or null when the page has no PDF page object.
    virtual qx::pdfcore::Object GetPage(int index)
    {
        (void)index;
        return {};
    }
    virtual void ParsePage(int index) { (void)index; }
    virtual BOOL IsPageRendering(int index)
    {
        (void)index;
        return 0;
    }
    virtual BOOL IsXFADocument() { return 0; }
    virtual BOOL GetXFAPage(int index)
    {
        (void)index;
        return 0;
    }
    virtual int ReservedA() { return 0; }
    virtual IPDE_ViewerPageSizeSource* GetPageSizeSource() { return nullptr; }
    virtual IPDE_ViewerPageRenderer* GetPageRenderer() { return nullptr; }
    virtual int ReservedB() { return 0; }
    virtual int ReservedC() { return 400; }
};
