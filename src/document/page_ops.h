// Hook of the document page operations: they are not undoable and drop both undo stacks of
// the document. The program installs the reset once the undo service is known.
#pragma once

class IPDE_PEDocument;

namespace qx::document {
using UndoResetHook = void (*)(IPDE_PEDocument* doc);
void setPageOpsUndoReset(UndoResetHook hook);
}  // namespace qx::document
