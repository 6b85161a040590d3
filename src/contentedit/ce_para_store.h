// The paragraphs of edited pages: a paragraph record (a rectangle and its text objects), what
// the tools collect under the mouse, and the module's store of the records of every page of
// every open document.
#pragma once

#include "contentedit/ce_para_streams.h"
#include "pdfcore/geometry.h"
#include "pdfcore/page_objects.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class IPDE_PEDocument;
class IPDE_PEPage;

// A paragraph of a page. The three lists correspond element by element.
struct CPDE_CE_ParaRecord {
    qx::pdfcore::Rect rect;
    std::vector<qx::pdfcore::TextObject*> objects;  // not owned; null after a refresh
    std::vector<int> positions;                     // places in the page's object list
    std::vector<int> indices;                       // indexes in that list
    int id = -1;
};

// A paragraph under the mouse.
struct CPDE_CE_ParaHit {
    IPDE_PEPage* page = nullptr;
    CPDE_CE_ParaRecord paragraph;
    qx::pdfcore::Rect startRect;
    qx::pdfcore::Rect currentRect;
};

using CPDE_CE_ParaList = std::vector<CPDE_CE_ParaRecord>;

class CPDE_CE_ParaStructStore {
public:
    ~CPDE_CE_ParaStructStore();

    // The page's list, or null; never builds one.
    CPDE_CE_ParaList* FindPageParagraphs(IPDE_PEDocument* doc, IPDE_PEPage* page);
    // The page's list, built first when there is none (the build flag is not looked at).
    int GetPageParagraphs(
        IPDE_PEDocument* doc, IPDE_PEPage* page, bool build, CPDE_CE_ParaList** out);
    CPDE_CE_ParaList* GetPageParagraphs(IPDE_PEDocument* doc, IPDE_PEPage* page);
    // Replaces out's records by copies of the page's; false when the page has no list.
    bool CopyPageParagraphs(
        IPDE_PEDocument* doc, IPDE_PEPage* page, CPDE_CE_ParaList& out, bool build);
    // Stores a copy of the records as the page's list (append: after the stored ones).
    int SetPageParagraphs(
        IPDE_PEDocument* doc, IPDE_PEPage* page, bool append, const CPDE_CE_ParaList* list);
    // Appends a copy of the record (with a new id when asked); persist stores its rectangle in
    // "xmlParaInfo" unless a stored one matches.
    int AddParagraph(IPDE_PEDocument* doc, IPDE_PEPage* page, CPDE_CE_ParaRecord& record,
        bool newId, bool persist);
    // Deletes the record with the id and its rectangle from the page's streams.
    bool DeleteParagraph(IPDE_PEDocument* doc, IPDE_PEPage* page, int id);
    bool DeleteParagraph(IPDE_PEDocument* doc, IPDE_PEPage* page, int id, CPDE_CE_ParaList& list);
    // Deletes every record of `list` that `drop` picks, with its stored rectangle and link
    // entries, rewriting the page's streams once; the number deleted.
    int DeleteParagraphs(IPDE_PEDocument* doc, IPDE_PEPage* page, CPDE_CE_ParaList& list,
        const std::function<bool(const CPDE_CE_ParaRecord&)>& drop);
    void UpdateParagraph(IPDE_PEDocument* doc, IPDE_PEPage* page, const CPDE_CE_ParaRecord& record);
    // Replaces the old rectangle by the new one in both streams.
    void UpdateStoredRect(IPDE_PEDocument* doc, IPDE_PEPage* page,
        const CPDE_CE_ParaRecord& oldRecord, const CPDE_CE_ParaRecord& newRecord);
    // The smallest record under the point (the earlier on equal sizes).
    bool FindParagraphAtPoint(IPDE_PEDocument* doc, IPDE_PEPage* page, bool build,
        qx::pdfcore::Point point, CPDE_CE_ParaRecord** out);
    // The page's link groups; validate drops entries off the page and rewrites the stream.
    void LoadParagraphLinks(
        IPDE_PEDocument* doc, IPDE_PEPage* page, CPDE_CE_ParaLinks& out, bool validate);
    bool FindLinkChainAtPoint(IPDE_PEDocument* doc, IPDE_PEPage* page, qx::pdfcore::Point point,
        std::vector<CPDE_CE_ParaLinkEntry>& out);
    int CollectParagraphsAtPoint(IPDE_PEDocument* doc, IPDE_PEPage* page, bool build,
        qx::pdfcore::Point point, std::vector<CPDE_CE_ParaHit>& out);
    // Frees the page's list and forgets the page.
    void RemovePageParagraphs(IPDE_PEDocument* doc, IPDE_PEPage* page);
    // Told of each page RemovePageParagraphs forgets.
    using PageDropObserver = std::function<void(IPDE_PEDocument*, IPDE_PEPage*)>;
    void SetPageDropObserver(PageDropObserver observer) { m_dropObserver = std::move(observer); }
    // Forgets every page of the document.
    void RemoveDocument(IPDE_PEDocument* doc);
    void RemoveDocumentParagraphs(IPDE_PEDocument* doc) { RemoveDocument(doc); }
    // A new id: 1, 2, 3 ...; never -1.
    int NewId();

    // The page's object list the records point into (read when the list was built); null
    // when the page has no list.
    qx::pdfcore::PageObjectList* PageObjects(IPDE_PEDocument* doc, IPDE_PEPage* page);

private:
    void BuildPageParagraphs(IPDE_PEDocument* doc, IPDE_PEPage* page);

    std::map<IPDE_PEDocument*, std::map<IPDE_PEPage*, std::unique_ptr<CPDE_CE_ParaList>>> m_docs;
    std::map<IPDE_PEDocument*, std::map<IPDE_PEPage*, std::unique_ptr<qx::pdfcore::PageObjectList>>>
        m_objects;
    int m_idCounter = 0;
    PageDropObserver m_dropObserver;
};

// Record-list operations.
void RecomputeParagraphRect(CPDE_CE_ParaRecord& record, bool unite);
void CopyParagraphs(const CPDE_CE_ParaList& source, CPDE_CE_ParaList& destination);
void ReplaceParagraphById(CPDE_CE_ParaList& list, const CPDE_CE_ParaRecord& record, int id);
bool CopyParagraphById(const CPDE_CE_ParaList& list, int id, CPDE_CE_ParaRecord& out);
int FindParagraphIdByRect(const CPDE_CE_ParaList& list, const qx::pdfcore::Rect& rect);
int FindParagraphIdOfObject(const CPDE_CE_ParaList& list, const qx::pdfcore::TextObject* object);
bool IsRectInLinks(const CPDE_CE_ParaLinks& links, const qx::pdfcore::Rect& rect);
bool IsDegenerateParagraph(const CPDE_CE_ParaRecord& record);
bool SameParagraphId(const CPDE_CE_ParaRecord& a, const CPDE_CE_ParaRecord& b);
// After the page's content was read again: entries follow their indexes (null when the index
// holds no text object now).
void RefreshObjectsFromIndices(
    const qx::pdfcore::PageObjectList& objects, int id, CPDE_CE_ParaList& list);
void RefreshObjectsFromPositions(
    const qx::pdfcore::PageObjectList& objects, CPDE_CE_ParaList& list);
// The object's place in the list; -1 when it is not there.
int FindObjectPosition(
    const qx::pdfcore::TextObject* object, const qx::pdfcore::PageObjectList& objects);
bool RemoveObjectFromParagraph(
    const qx::pdfcore::TextObject* object, int id, CPDE_CE_ParaList& list, CPDE_CE_ParaRecord* out);

// Paragraph building.
bool ObjectBelongsToRect(const qx::pdfcore::TextObject* object, const qx::pdfcore::Rect& rect);
void SplitParagraphs(const CPDE_CE_ParaList& records, int first, int count,
    std::vector<int>& replaced, CPDE_CE_ParaList& created);
void GroupObjectsIntoLines(const std::vector<qx::pdfcore::TextObject*>& objects, int first,
    int last, std::vector<int>& order, bool split, bool skipBlank,
    std::vector<std::vector<int>>* groups);
void SortByTop(const std::vector<qx::pdfcore::TextObject*>& objects, int first, int last,
    std::vector<int>& order, bool skipBlank = false);
// Sorts order positions a..b by top (highest first) or by left (lowest first).
void SortRange(const std::vector<qx::pdfcore::TextObject*>& objects, std::vector<int>& order, int a,
    int b, bool byTop);
void FindLineStarts(const std::vector<qx::pdfcore::TextObject*>& objects,
    const std::vector<int>& order, int a, int b, std::vector<int>& starts);
bool StartsNewLine(const qx::pdfcore::Rect& line, const qx::pdfcore::Rect& object);
bool SplitLineGroup(const std::vector<qx::pdfcore::TextObject*>& objects, std::vector<int>& order,
    int d, int e, std::vector<std::vector<int>>& groups);
bool IsBlankText(const qx::pdfcore::TextObject* object);
