// CPE_PageImpl: the page facade. Created unloaded by the document facade; loads its page on the
// first request and keeps the annotation objects, the PDF-core annotation list and the page's
// /Annots array in step, and the form widgets in tab order.
#pragma once

#include "host/pe_document.h"
#include "pdfcore/geometry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CPE_DocumentImpl;
class CReader_AnnotHandlerMgr;

class CPE_PageImpl : public IPDE_PEPage {
public:
    CPE_PageImpl(CPE_DocumentImpl* doc, int pageIndex);
    ~CPE_PageImpl() override;
    CPE_PageImpl(const CPE_PageImpl&) = delete;
    CPE_PageImpl& operator=(const CPE_PageImpl&) = delete;

    IPDE_PEDocument* GetDocument() override;
    CPE_CorePage* GetPDFPage() override;
    BOOL ParsePage() override;
    CPE_CorePage* GetAnnotImportPage() override { return m_lightPage; }
    int GetPageIndex() override { return m_pageIndex; }
    CReader_Annot* AddAnnotDict(const qx::pdfcore::Object& dict, int index) override;
    CReader_Annot* CreateAnnot(const QByteArray& subtype, const qx::pdfcore::Rect& rect) override;
    CReader_Annot* ImportAnnotDict(const qx::pdfcore::Object& dict) override;
    BOOL DeleteAnnot(CReader_Annot* annot) override;
    int MoveAnnotToPage(IPDE_PEPage* target, CReader_Annot* annot) override;

    int CountAnnots() override { return static_cast<int>(m_annots.size()); }
    CReader_Annot* GetAnnot(int index) override;
    CReader_Annot* FindAnnotByDict(const qx::pdfcore::Object& dict) override;
    CReader_Annot* FindXFAWidgetAnnot(void* widget) override;
    BOOL IsPageAnnot(CReader_Annot* annot) override;
    CPE_CoreAnnotList* GetAnnotList() override { return m_annotList; }
    CReader_Annot* GetFocusAnnot() override;
    BOOL SetFocusAnnot(CReader_Annot* annot) override;
    CReader_Annot* GetLastAnnot(const QByteArray* subtype) override;
    CReader_Annot* GetFirstAnnot(const QByteArray* subtype) override;

    CReader_Annot* GetNextAnnot(CReader_Annot* annot, const QByteArray* subtype) override;
    CReader_Annot* GetPrevAnnot(CReader_Annot* annot, const QByteArray* subtype) override;
    int CountPageViews() override { return static_cast<int>(m_pageViews.size()); }
    IPDE_PageView* GetPageViewOfDocView(IPDE_DocView* view) override;
    IPDE_PageView* GetPageView(int index) override;
    BOOL HasPageView(IPDE_PageView* pv) override;
    int InvalidateAnnotInOtherViews(IPDE_PageView* skip, CReader_Annot* annot) override;
    int InvalidateRectsInOtherViews(
        IPDE_PageView* skip, const std::vector<qx::pdfcore::Rect>& rects) override;
    void BeginRendering() override { m_rendering = 1; }
    void EndRendering() override { m_rendering = 0; }

    BOOL IsRendering() override { return m_rendering; }
    BOOL IsParsed() override { return m_parsed; }
    void* GetXFAPage() override;
    BOOL IsXFAPage() override;
    void* CreateXFAPage() override { return nullptr; }
    CReader_Annot* AddXFAWidgetAnnot(void* widget) override;
    int GetAnnotTabOrder(CReader_Annot* annot) override;
    int SetAnnotTabOrder(CReader_Annot* annot, int order) override;
    void AttachAnnot(CReader_Annot* annot) override;
    CReader_Annot* AddAnnot(
        const QByteArray& subtype, const qx::pdfcore::Object& dict, int index) override;

    CReader_Annot* CreateAnnotObject(CPE_CoreAnnot* coreAnnot, int index) override;
    int LoadAnnots() override;
    int Reserved42() override { return 1; }
    CPE_CorePage* LoadPage() override;
    void ClearRenderCache() override {}
    void Reserved45() override {}
    int Reserved46() override { return 0; }
    std::vector<CReader_Annot*>* GetAnnotArray() override { return &m_annots; }
    BOOL AreAnnotsModified() override { return m_annotsModified; }
    BOOL AreWidgetsModified() override { return m_widgetsModified; }

    int AddHighlightRects(const std::vector<qx::pdfcore::Rect>& rects, BOOL draw) override;
    void ClearHighlightRects() override;
    int GetHighlightRects(std::vector<qx::pdfcore::Rect>& out) override;
    // The page's text, made once for its place in the document; null when the page cannot load.
    IReader_TextPage* GetTextPage() override;
    CReader_Annot* GetActiveAnnot() override;
    IPDE_PageView* GetPageViewByWnd(PDE_HWND pageWindow) override;

    // The page views of this page, one per page window; each is registered with the document
    // view and the page window it belongs to, which answer GetPageViewOfDocView and
    // GetPageViewByWnd.
    void AddPageView(
        IPDE_PageView* pv, IPDE_DocView* docView = nullptr, PDE_HWND pageWindow = nullptr);
    void RemovePageView(IPDE_PageView* pv);
    void SetPageIndex(int index) { m_pageIndex = index; }
    void ReorderAnnotList();
    // Both modified flags off (the document's ClearModified).
    // Nonzero, and new for each time, while the page tells the handlers of its annotations
    // that they are loaded: what they derive from the whole page holds through it.
    int AnnotLoadPass() const { return m_loadPass; }
    void ClearModifiedFlags();
    CPE_DocumentImpl* GetDocumentImpl() const { return m_doc; }

private:
    CReader_AnnotHandlerMgr* handlerMgr() const;
    // Steps shared by AddAnnot and ImportAnnotDict: the annotation is made over `dict` and put
    // at `position` of the list (and the arrays).
    CReader_Annot* insertAnnotDict(const qx::pdfcore::Object& dict, int position);
    void setModifiedFor(CReader_Annot* annot);
    // The page views of this page let go of an annotation that goes or leaves the page.
    void forgetInViews(CReader_Annot* annot);
    void removeFromTabOrder(CReader_Annot* annot);
    void recomputeTabRange();
    void insertByTabOrder(CReader_Annot* annot, int order);
    CReader_Annot* firstMatching(BOOL backward, CReader_Annot* after, const QByteArray* subtype);
    // After any change of m_annots: the dictionary index is built again when next asked.
    void annotsChanged() { m_dictIndex.clear(); }

    // Members in declaration order.
    std::vector<IPDE_PageView*> m_pageViews;
    struct PageViewOwner {
        IPDE_DocView* docView;
        PDE_HWND pageWindow;
    };
    std::vector<PageViewOwner> m_pageViewOwners;  // parallel to m_pageViews
    CPE_DocumentImpl* m_doc;
    int m_pageIndex;
    std::vector<CReader_Annot*> m_annots;
    std::vector<CReader_Annot*> m_widgets;  // tab order
    CReader_Annot* m_focusAnnot = nullptr;
    CPE_CorePage* m_page = nullptr;  // owned
    void* m_xfaPage = nullptr;
    BOOL m_parsed = 0;
    CPE_CoreAnnotList* m_annotList = nullptr;  // owned
    BOOL m_annotsModified = 0;
    BOOL m_widgetsModified = 0;
    BOOL m_rendering = 0;
    int m_highestTabOrder = 0;
    int m_lowestTabOrder = 0;
    std::vector<qx::pdfcore::Rect> m_highlights;
    std::unique_ptr<IReader_TextPage> m_textPage;
    int m_textPageIndex = -1;             // the page index m_textPage was made for
    CPE_CorePage* m_lightPage = nullptr;  // owned
    // identityKey() of each annotation's dictionary to its place in m_annots; empty when stale.
    std::map<std::pair<int, std::uintptr_t>, size_t> m_dictIndex;
    int m_loadPass = 0;  // while LoadAnnots tells the handlers of each annotation
};
