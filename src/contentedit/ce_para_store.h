// The paragraphs of edited pages: a paragraph record (a rectangle and its text objects), what
// the tools collect under the mouse, and the module's store of the records of every page of
// every open document.
#pragma once

#include "pdfcore/geometry.h"

#include <map>
#include <memory>
#include <vector>

class IPDE_PEDocument;
class IPDE_PEPage;

namespace qx::pdfcore {
class TextObject;
}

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
    // The page's list, or null; never builds one.
    CPDE_CE_ParaList* FindPageParagraphs(IPDE_PEDocument* doc, IPDE_PEPage* page);
    // Stores a copy of the records as the page's list (append: after the stored ones).
    int SetPageParagraphs(
        IPDE_PEDocument* doc, IPDE_PEPage* page, bool append, const CPDE_CE_ParaList* list);
    // Frees the page's list and forgets the page.
    void RemovePageParagraphs(IPDE_PEDocument* doc, IPDE_PEPage* page);
    // Forgets every page of the document.
    void RemoveDocument(IPDE_PEDocument* doc);
    // A new id: 1, 2, 3 ...; never -1.
    int NewId();

private:
    std::map<IPDE_PEDocument*, std::map<IPDE_PEPage*, std::unique_ptr<CPDE_CE_ParaList>>> m_docs;
    int m_idCounter = 0;
};
