// The undo step of page-object changes: objects added, deleted, changed in place or restacked in
// a page's object list. Each step names nothing; the creating tool names its undo group.
#pragma once

#include "editing/undo.h"

#include <QString>

#include <memory>
#include <vector>

class IPDE_App;
class IPDE_PEDocument;
class IPDE_PEPage;

namespace qx::pdfcore {
class PageObject;
class PageObjectList;
}  // namespace qx::pdfcore

using CFX_PageObjectCopies = std::vector<std::unique_ptr<qx::pdfcore::PageObject>>;

class CFX_TCUndoItem final : public IPDE_UndoItem {
public:
    // Kinds: 3 deleted; 4, 6, 10, 12, 14, 15 changed in place; 7, 8 restacked; 11 added. The
    // arrays are copied (the objects cloned); absent arrays stay empty. The creator is kept and
    // plays no part.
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
    void Step(bool redo);
    bool Restore(const CFX_PageObjectCopies& side);
    bool Remove(const std::vector<int>& positions);
    bool Insert(const std::vector<int>& positions, CFX_PageObjectCopies& side);
    void Restack(const std::vector<int>& from, const std::vector<int>& to);

    void* m_creator;
    int m_kind;
    std::vector<int> m_positionsA;
    std::vector<int> m_positionsB;
    CFX_PageObjectCopies m_objectsA;
    CFX_PageObjectCopies m_objectsB;
    int m_pageIndex = -1;
    IPDE_PEDocument* m_doc;
    QString m_name;
};

namespace qx::contentedit {

// The page's editable object list (the one the paragraph store keeps, read when first asked);
// null without a PDF-core page.
qx::pdfcore::PageObjectList* EditablePageObjects(IPDE_PEDocument* doc, IPDE_PEPage* page);
// The object's position in the list; -1 when it is not there.
int PageObjectIndex(const qx::pdfcore::PageObjectList& list, const qx::pdfcore::PageObject* object);
// Copies everything of `from` into `to` (same kind); false when the kinds differ.
bool AssignPageObject(qx::pdfcore::PageObject& to, const qx::pdfcore::PageObject& from);
// Writes the page's content from its object list and repaints the page where a view shows it.
// After a change of text objects the page's text is read again and its paragraphs and list are
// dropped, to be built again from the new content.
void CommitPageObjects(IPDE_PEDocument* doc, IPDE_PEPage* page, bool textChanged);

}  // namespace qx::contentedit
