// CBF_FiledsCopy: gives pages copied from another document their form fields. Each source
// control becomes a control of the same type under the same full name in the target form, with
// the widget's and the field's properties; every PDF object taken over is copied once through
// the core's object copier (pages copied alongside lead to their copies, other pages are
// dropped).
#pragma once

#include "pdfcore/document.h"
#include "pdfcore/form.h"
#include "pdfcore/object.h"

#include <memory>
#include <vector>

namespace qx::forms {
class FieldObjectCopier;
}

class CBF_FiledsCopy {
public:
    CBF_FiledsCopy(qx::pdfcore::Document target, qx::pdfcore::Document source,
        qx::pdfcore::InterForm* targetForm);
    virtual ~CBF_FiledsCopy();
    CBF_FiledsCopy(const CBF_FiledsCopy&) = delete;
    CBF_FiledsCopy& operator=(const CBF_FiledsCopy&) = delete;

    // References to `sourcePage` lead to `targetPage` (a page copied alongside).
    void MapPage(const qx::pdfcore::Object& sourcePage, const qx::pdfcore::Object& targetPage);
    // The new control in the target form, or null (a signed signature, no name, another kind
    // of field under the name).
    qx::pdfcore::FormControl* CopyControl(qx::pdfcore::FormControl* source);
    // A copy owned by the target document; null stays null.
    qx::pdfcore::Object CopyObject(const qx::pdfcore::Object& source);

private:
    qx::pdfcore::Object newWidget(
        const QString& fullName, qx::pdfcore::FormFieldType type, qx::pdfcore::FormField* existing);
    void copyCommon(
        qx::pdfcore::FormControl* source, qx::pdfcore::Object widget, qx::pdfcore::Object field);
    void copyOptions(qx::pdfcore::FormField* source, qx::pdfcore::FormField* target,
        const std::vector<std::pair<QString, QString>>& before, bool select);

    qx::pdfcore::InterForm* m_targetForm;
    qx::pdfcore::Document m_target;
    qx::pdfcore::Document m_source;
    std::unique_ptr<qx::forms::FieldObjectCopier> m_copies;
};

namespace qx::forms {

// Gives the target pages `targetFirst`... the fields of the widgets of `sourcePages` (one
// target page for each, in order); the widgets that were copied.
int CopyPagesWidgets(qx::pdfcore::InterForm* target, int targetFirst,
    const qx::pdfcore::Document& source, const std::vector<int>& sourcePages);

}  // namespace qx::forms
