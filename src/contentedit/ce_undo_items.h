// The "Typing" steps of an open content edit: one inner undo step of one paragraph edit, or of
// the chain of paragraph edits. They live on the document's undo stack only while the content
// edit lasts.
#pragma once

#include "editing/undo.h"

#include "pdfcore/geometry.h"

#include <QString>

#include <vector>

class CPDE_CE_EditToolHandler;
class IFX_Edit;
class IFX_EditCombiation;
class IPDE_App;
class IPDE_PageView;

class CPDE_CE_ParaUndoItem final : public IPDE_UndoItem {
public:
    CPDE_CE_ParaUndoItem(IPDE_App* app, IFX_Edit* edit, QString name, IPDE_PageView* pageView);
    void Undo() override { Step(false); }
    void Redo() override { Step(true); }
    QString& GetName(QString& out) override { return out = m_name; }
    void Release() override { delete this; }

private:
    ~CPDE_CE_ParaUndoItem() = default;
    void Step(bool redo);

    IFX_Edit* m_edit;
    QString m_name;
    IPDE_PageView* m_pageView;
    IPDE_App* m_app;
    CPDE_CE_EditToolHandler* m_tool;
};

class CPDE_CE_ParaCombinationUndoItem final : public IPDE_UndoItem {
public:
    CPDE_CE_ParaCombinationUndoItem(IPDE_App* app, QString name);
    void SetChain(IFX_EditCombiation* chain, int focusIndex)
    {
        m_chain = chain;
        m_focusIndex = focusIndex;
    }
    void Undo() override { Step(false); }
    void Redo() override { Step(true); }
    QString& GetName(QString& out) override { return out = m_name; }
    void Release() override { delete this; }

private:
    ~CPDE_CE_ParaCombinationUndoItem() = default;
    void Step(bool redo);

    QString m_name;
    IPDE_App* m_app;
    CPDE_CE_EditToolHandler* m_tool;
    IFX_EditCombiation* m_chain = nullptr;
    int m_focusIndex = -1;
};

// The boxes of a chain's paragraphs before or after a resize or move by a box handle (1 to 8
// resize, 9 move). Undo shows the before side, Redo the after side.
class CPDE_CE_ParaResizeUndoItem final : public IPDE_UndoItem {
public:
    CPDE_CE_ParaResizeUndoItem(IFX_EditCombiation* chain, int focusIndex, IPDE_PageView* pageView,
        int draggedId, std::vector<int> paragraphIds, CPDE_CE_EditToolHandler* tool, int handle);
    void SetBefore(const std::vector<qx::pdfcore::Rect>& boxes,
        const std::vector<qx::pdfcore::Rect>& plates, int caret);
    void SetAfter(const std::vector<qx::pdfcore::Rect>& boxes,
        const std::vector<qx::pdfcore::Rect>& plates, int caret);
    void SetName(QString name) { m_name = std::move(name); }
    void Undo() override { Step(false); }
    void Redo() override { Step(true); }
    QString& GetName(QString& out) override { return out = m_name; }
    void Release() override { delete this; }

private:
    ~CPDE_CE_ParaResizeUndoItem() = default;
    struct Side {
        std::vector<qx::pdfcore::Rect> boxes;
        std::vector<qx::pdfcore::Rect> plates;
        int caret = -1;
    };
    void Step(bool redo);

    IFX_EditCombiation* m_chain;
    int m_focusIndex;
    IPDE_PageView* m_pageView;
    Side m_before;
    Side m_after;
    std::vector<int> m_paragraphIds;
    CPDE_CE_EditToolHandler* m_tool;
    int m_draggedId;
    int m_handle;
    QString m_name;
};
