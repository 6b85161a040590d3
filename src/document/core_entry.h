// Where the program's events and commands enter code that calls the PDF core (a command, a
// window's events with its painting, a panel's fill, a save): a core error ends that event or
// command there, and the document tells the user once that it is damaged.
#pragma once

#include "pdfcore/boundary.h"

#include <utility>

class IPDE_PEDocument;

namespace qx::document {

// The document's error message, once per document, shown after the current event; without a
// document, once per program.
void ReportCoreError(IPDE_PEDocument* document);

// Runs `f()`; on a core error the error is reported for `document` and the answer is false.
template <class F> bool RunAtEntry(IPDE_PEDocument* document, F&& f) noexcept
{
    if (qx::pdfcore::coreRun(std::forward<F>(f)))
        return true;
    ReportCoreError(document);
    return false;
}

}  // namespace qx::document
