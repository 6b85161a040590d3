// The "Typing" steps of an open content edit: one inner undo step of one paragraph edit, or of
// the chain of paragraph edits. They live on the document's undo stack only while the content
// edit lasts.
#pragma once

#include "editing/undo.h"

#include <QString>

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
