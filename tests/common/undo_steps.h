// The name of the step that Undo would take next for a document (empty when there is none).
#pragma once

#include "editing/undo.h"
#include "editing/undo_impl.h"

#include <QString>

namespace qx::test {

inline QString nextUndoStepName(IPDE_App* app, IPDE_PEDocument* doc)
{
    auto* undo = dynamic_cast<CPDE_UndoImpl*>(GetUndoInterface(app));
    CPDE_DocUndoData* record = undo ? undo->GetDocData(doc) : nullptr;
    CPDE_DocUndo* stack = record ? record->documentStack : nullptr;
    QString name;
    if (stack && stack->position() > 0)
        stack->itemAt(stack->position() - 1)->GetName(name);
    return name;
}

// How many steps Undo could take for a document.
inline int undoStepCount(IPDE_App* app, IPDE_PEDocument* doc)
{
    auto* undo = dynamic_cast<CPDE_UndoImpl*>(GetUndoInterface(app));
    CPDE_DocUndoData* record = undo ? undo->GetDocData(doc) : nullptr;
    CPDE_DocUndo* stack = record ? record->documentStack : nullptr;
    return stack ? int(stack->position()) : 0;
}

}  // namespace qx::test
