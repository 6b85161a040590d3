// Internal to src/pdfcore: writing back the objects liftFormText lifted out of their forms.
#pragma once

#include "pdfcore/page_objects.h"

namespace qx::pdfcore::detail {

bool holdsLiftedObjects(const PageObjectList& list);
// The list with each lifted form's objects put back into a form object at the place of the
// first of them; a changed form's stream (or its private copy's) is written on the way.
PageObjectList restoreLiftedForms(
    const Document& document, int pageIndex, const PageObjectList& list);

}  // namespace qx::pdfcore::detail
