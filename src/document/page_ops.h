// Hook of the document page operations: they are not undoable and drop both undo stacks of
// the document. The program installs the reset once the undo service is known.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class IPDE_PEDocument;

namespace qx::pdfcore {
class Document;
}

namespace qx::document {
using UndoResetHook = void (*)(IPDE_PEDocument* doc);
void setPageOpsUndoReset(UndoResetHook hook);
// Gives pages inserted from another document the form fields of their widgets: (document,
// first inserted page, source, source page of each inserted page). The forms module installs it.
using PageWidgetCopier = std::function<void(IPDE_PEDocument* doc, int firstPage,
    qx::pdfcore::Document* source, const std::vector<int>& sourcePages)>;
void setPageWidgetCopier(PageWidgetCopier copier);
// The same for pages extracted into a document that is not open: (target, first extracted page
// of the target, source, source page of each extracted page).
using PageWidgetExtractor = std::function<void(qx::pdfcore::Document& target, int firstPage,
    const qx::pdfcore::Document& source, const std::vector<int>& sourcePages)>;
void setPageWidgetExtractor(PageWidgetExtractor extractor);
}  // namespace qx::document
