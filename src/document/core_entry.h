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

// Reports for `document` a core error that a boundary call noted (answering with its fallback)
// since the last clearBoundaryError(), and forgets it; true when there was one.
inline bool ReportNotedCoreError(IPDE_PEDocument* document)
{
    if (qx::pdfcore::lastBoundaryError().isEmpty())
        return false;
    qx::pdfcore::clearBoundaryError();
    ReportCoreError(document);
    return true;
}

// Runs `f()`; on a core error the error is reported for `document` and the answer is false.
template <class F> bool RunAtEntry(IPDE_PEDocument* document, F&& f) noexcept
{
    if (qx::pdfcore::coreRun(std::forward<F>(f)))
        return true;
    ReportCoreError(document);
    return false;
}

}  // namespace qx::document
