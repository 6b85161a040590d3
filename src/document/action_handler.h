// The executor of PDF actions as the document model hands actions to it. The annotation
// framework implements it and stores it with IPDE_App::SetActionHandler.
#pragma once

#include "host/host_types.h"

#include <QString>

class IPDE_DocView;
class IPDE_PEDocument;

namespace qx::pdfcore {
class Object;
}

class CPDE_ActionHandler {
public:
    virtual ~CPDE_ActionHandler() = default;
    // The document's open action.
    virtual int DoDocumentOpenAction(
        const qx::pdfcore::Object& action, IPDE_PEDocument* doc, IPDE_DocView* view)
    {
        (void)action;
        (void)doc;
        (void)view;
        return 0;
    }
    // A document-level script or a document trigger's action (empty name).
    virtual int DoDocumentAction(const qx::pdfcore::Object& action, const QString& name,
        IPDE_PEDocument* doc, IPDE_DocView* view)
    {
        (void)action;
        (void)name;
        (void)doc;
        (void)view;
        return 0;
    }
    // Deletes the plug-in action handlers and itself.
    virtual void Release() { delete this; }
};
