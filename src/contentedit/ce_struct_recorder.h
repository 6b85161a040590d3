// Paragraph-structure changes made by other features: Begin snapshots a page's paragraphs
// before its objects change, End brings the paragraphs, their stored rectangles and links up to
// date and hands out the undo item of the change.
#pragma once

#include "contentedit/ce_para_store.h"

#include <cstdint>
#include <vector>

class CPDE_CE_PageParaStructUndoItem;
class IPDE_App;
class IPDE_PEDocument;
class IPDE_PEPage;

// One announced change of a page object. Kind bits: 1 added, 2 removed, 4 and 128 replaced in
// one paragraph, 8 rewritten, 16, 32 and 64 replaced one for one, 256 regenerated in place.
struct CPDE_CE_ObjChange {
    qx::pdfcore::PageObject* object = nullptr;
    int kind = 0;
    std::intptr_t index = -1;  // the object's index in the page's object list
    std::intptr_t extra = 0;
    int position = -1;
    int paragraphId = -1;
};

// A structure-change reference or record handed to ITouchup.
struct CPDE_CE_StructChange {
    std::uintptr_t id = 0;
    IPDE_PEDocument* document = nullptr;
    IPDE_PEPage* page = nullptr;
    std::vector<CPDE_CE_ObjChange> objectChanges;
};

using CPDE_CE_ParaStructItems = std::vector<CPDE_CE_PageParaStructUndoItem*>;

// What Begin and End answer: the entry's id, the undo items of a finished change (null when
// there are none) and the routine that undoes (0), redoes (1), frees (2) or commits them.
struct CPDE_CE_StructChangeResult {
    std::uintptr_t id = 0;
    std::uintptr_t reserved = 0;
    CPDE_CE_ParaStructItems* items = nullptr;
    void (*apply)(CPDE_CE_ParaStructItems* items, int code) = nullptr;
};

struct CPDE_CE_ParaStructEntry;

class CPDE_CE_ParaStructRecorder {
public:
    CPDE_CE_ParaStructRecorder(IPDE_App* app, CPDE_CE_ParaStructStore* store);
    ~CPDE_CE_ParaStructRecorder();

    void Begin(const CPDE_CE_StructChange& page, CPDE_CE_StructChangeResult& out);
    void End(const CPDE_CE_StructChange& record, CPDE_CE_StructChangeResult& out);
    size_t CountOpenEntries() const { return m_entries.size(); }

private:
    void Finish(CPDE_CE_ParaStructEntry* entry, CPDE_CE_StructChangeResult& out, bool handOut);

    IPDE_App* m_app;
    CPDE_CE_ParaStructStore* m_store;
    std::vector<CPDE_CE_ParaStructEntry*> m_entries;
};
