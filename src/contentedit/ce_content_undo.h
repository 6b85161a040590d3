// The undo items of page content: page objects added, deleted, changed or restacked, the path
// objects of a rewritten paragraph, the page's paragraph structure and the paragraph links.
// Positions are indexes in the page's object list (drawing order).
#pragma once

#include "contentedit/ce_para_store.h"
#include "contentedit/ce_para_streams.h"
#include "document/marked_content.h"
#include "editing/undo.h"
#include "pdfcore/page_objects.h"

#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class CPDE_CE_Module;
class IPDE_App;
class IPDE_PEDocument;
class IPDE_PEPage;

namespace qx::contentedit {

// The page's object list kept by the paragraph store, read first when the page has none.
pdfcore::PageObjectList* PageObjectsOf(IPDE_App* app, IPDE_PEDocument* doc, IPDE_PEPage* page);
// Writes the page's content from its object list, reads its text again when asked and repaints
// the page where a view shows it.
void RegeneratePageContent(
    IPDE_PEDocument* doc, int pageIndex, const pdfcore::PageObjectList& objects, bool reparseText);

}  // namespace qx::contentedit

using CFX_PageObjectCopies = std::vector<std::unique_ptr<qx::pdfcore::PageObject>>;

class CFX_TCUndoItem final : public IPDE_UndoItem {
public:
    // Operation kinds.
    enum {
        kDelete = 3,
        kRotate = 4,
        kFlip = 6,
        kBringToFront = 7,
        kSendToBack = 8,
        kMove = 10,
        kAdd = 11,
        kCrop = 12,
        kScale = 14,
        kReplaceImage = 15,
    };

    // The object arrays are copied (cloned); absent arrays stay empty.
    CFX_TCUndoItem(void* creator, int kind, const std::vector<int>* positionsA,
        const std::vector<int>* positionsB, const CFX_PageObjectCopies* objectsA,
        const CFX_PageObjectCopies* objectsB, IPDE_PEPage* page, IPDE_PEDocument* doc);
    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override { return out = m_name; }
    void Release() override { delete this; }

    int Kind() const { return m_kind; }
    const std::vector<int>& PositionsA() const { return m_positionsA; }
    const std::vector<int>& PositionsB() const { return m_positionsB; }

private:
    ~CFX_TCUndoItem() = default;
    qx::pdfcore::PageObjectList* Objects() const;
    void Restore(const CFX_PageObjectCopies& saved);
    void Remove(const std::vector<int>& positions);
    void Insert(const std::vector<int>& positions, CFX_PageObjectCopies& saved);
    void Restack(const std::vector<int>& from, const std::vector<int>& to);
    void Finish(bool text);
    void AfterStep();

    int m_kind;
    std::vector<int> m_positionsA;
    std::vector<int> m_positionsB;
    CFX_PageObjectCopies m_objectsA;
    CFX_PageObjectCopies m_objectsB;
    int m_pageIndex = -1;
    IPDE_PEDocument* m_document;
    QString m_name;
    void* m_creator;
};

// Path objects of a rewritten paragraph (underline and strike-out bands) at their places in the
// page's object list, counted without the paragraph's new text objects.
class CPDE_CE_PathObjsUndoItem final : public IPDE_UndoItem {
public:
    CPDE_CE_PathObjsUndoItem(const CFX_PageObjectCopies& objects, const std::vector<int>* positions,
        IPDE_PEDocument* doc, int pageIndex);
    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override { return out = m_name; }
    void Release() override { delete this; }

private:
    ~CPDE_CE_PathObjsUndoItem() = default;

    QString m_name;
    IPDE_PEDocument* m_document;
    int m_pageIndex;
    CFX_PageObjectCopies m_objects;
    std::vector<int> m_positions;
};

// One change of a paragraph: its kind (1 added, 3 removed, 12 changed), id and objects with
// their indexes in the page's object list.
struct CPDE_CE_ParaStructAction {
    int kind = 0;
    int id = -1;
    std::vector<std::pair<qx::pdfcore::TextObject*, int>> objects;
};
using CPDE_CE_ParaStructActions = std::vector<CPDE_CE_ParaStructAction>;

class CPDE_CE_PageParaStructUndoItem final : public IPDE_UndoItem {
public:
    CPDE_CE_PageParaStructUndoItem(
        IPDE_App* app, IPDE_PEDocument* doc, IPDE_PEPage* page, QString name);
    void Undo() override { Apply(false); }
    void Redo() override { Apply(true); }
    QString& GetName(QString& out) override { return out = m_name; }
    void Release() override { delete this; }

    void SetUndoAction(const CPDE_CE_ParaList* records, int id, int kind);
    void SetUndoActions(const CPDE_CE_ParaList* records, const CPDE_CE_ParaStructActions& actions);
    void SetRedoAction(const CPDE_CE_ParaList* records, int id, int kind);
    void SetRedoActions(const CPDE_CE_ParaList* records, const CPDE_CE_ParaStructActions& actions);
    void SetLinkRecords(const CPDE_CE_ParaLinks& undoLinks, const CPDE_CE_ParaLinks& redoLinks);
    void SetParagraphsToCommit(const std::vector<int>& ids) { m_commit = ids; }

    // Ends the open edit of the paragraph of the item's page (rule shared with the item lists).
    void CommitParagraph(int id);
    void CommitSide(bool redo);

private:
    ~CPDE_CE_PageParaStructUndoItem() = default;
    struct Side {
        std::unique_ptr<CPDE_CE_ParaList> snapshot;
        CPDE_CE_ParaStructActions actions;
        CPDE_CE_ParaLinks links;
    };
    static void SetSide(Side& side, const CPDE_CE_ParaList* records, int id, int kind);
    void Apply(bool redo);
    IPDE_PEPage* Page() const;

    QString m_name;
    IPDE_App* m_app;
    IPDE_PEDocument* m_document;
    int m_pageIndex;
    Side m_undo;
    Side m_redo;
    std::vector<int> m_commit;
};

// The structure tree as an edit left it: undo puts back the marked content it took out, redo
// takes it out again.
class CPDE_CE_StructTreeUndoItem final : public IPDE_UndoItem {
public:
    explicit CPDE_CE_StructTreeUndoItem(qx::document::StructureChange change)
        : m_change(std::move(change))
    {}
    void Undo() override { m_change.undo(); }
    void Redo() override { m_change.redo(); }
    QString& GetName(QString& out) override { return out = QStringLiteral("structure tree"); }
    void Release() override { delete this; }

private:
    ~CPDE_CE_StructTreeUndoItem() = default;

    qx::document::StructureChange m_change;
};

// What the write-back of one paragraph records.
struct CPDE_CE_ParaWriteResult {
    IPDE_PEPage* page = nullptr;
    CFX_TCUndoItem* removal = nullptr;
    CFX_TCUndoItem* insertion = nullptr;
    CPDE_CE_PathObjsUndoItem* paths = nullptr;
    CPDE_CE_StructTreeUndoItem* tree = nullptr;  // the marked content the edit took out
    CPDE_CE_ParaList structureBefore;
    CPDE_CE_ParaList structureAfter;
    CPDE_CE_ParaStructActions changesBefore;
    CPDE_CE_ParaStructActions changesAfter;
    CPDE_CE_ParaRecord newRecord;
    qx::pdfcore::TextObject* lastObject = nullptr;        // the last new object, or null
    std::vector<const qx::pdfcore::PageObject*> written;  // the new text and path objects
};

// Appends {code, the record's id, its objects with their indexes}.
void RecordObjectPositions(
    const CPDE_CE_ParaRecord& record, int code, CPDE_CE_ParaStructActions& changes);

// The item-list operation of a finished structure change: 0 undo all (last first), 1 redo all,
// 2 free all and the list, 3 and 4 commit the open edits of the undo or redo sides.
void ApplyParaStructItems(std::vector<CPDE_CE_PageParaStructUndoItem*>* items, int code);

class CPDE_CE_LinUnlinkUndoItem final : public IPDE_UndoItem {
public:
    CPDE_CE_LinUnlinkUndoItem(
        IPDE_App* app, IPDE_PEDocument* doc, CPDE_CE_Module* module, int value);
    void Undo() override { Apply(false); }
    void Redo() override { Apply(true); }
    QString& GetName(QString& out) override { return out = m_name; }
    void Release() override { delete this; }

    using InfoMap = std::map<IPDE_PEPage*, std::vector<qx::pdfcore::Rect>>;
    void SetBefore(IPDE_PEPage* page, const CPDE_CE_ParaLinks& links,
        const CPDE_CE_ParaLinks& extraA, const CPDE_CE_ParaLinks& extraB, const InfoMap& info);
    void SetAfter(const CPDE_CE_ParaLinks& links, const CPDE_CE_ParaLinks& extraA,
        const CPDE_CE_ParaLinks& extraB, const InfoMap& info);
    void SetParagraphIds(const std::vector<int>& ids) { m_ids = ids; }

private:
    struct Side {
        CPDE_CE_ParaLinks links;
        CPDE_CE_ParaLinks extraA;
        CPDE_CE_ParaLinks extraB;
        InfoMap info;
    };
    void Apply(bool redo);

    QString m_name;
    IPDE_App* m_app;
    IPDE_PEDocument* m_document;
    int m_pageIndex = -1;
    CPDE_CE_Module* m_module;
    int m_value;
    Side m_before;
    Side m_after;
    std::vector<int> m_ids;
};
