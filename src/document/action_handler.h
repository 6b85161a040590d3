// The executor of PDF actions as the document model, the views and the modules hand actions to
// it. The annotation framework implements it and stores it with IPDE_App::SetActionHandler; every
// entry answers 0 here so that hosts without the framework run nothing.
#pragma once

#include "host/host_types.h"

#include <QString>

class IPDE_DocView;
class IPDE_PEDocument;

namespace qx::pdfcore {
class Object;
}

// An extension's own action handling, asked before the executor; each question answers
// nonzero when the extension handled the action.
class CReader_PluginActionHandler {
public:
    virtual ~CReader_PluginActionHandler() = default;
    virtual BOOL OnOpenAction(const qx::pdfcore::Object& action, IPDE_PEDocument* doc,
        IPDE_DocView* view, BOOL skipGoTo) = 0;
    virtual BOOL OnDocumentAction(const qx::pdfcore::Object& action, const QString& name,
        IPDE_PEDocument* doc, IPDE_DocView* view) = 0;
    virtual BOOL OnTriggeredAction(const qx::pdfcore::Object& action, int trigger,
        IPDE_PEDocument* doc, IPDE_DocView* view) = 0;
    virtual BOOL OnLinkAction(
        const qx::pdfcore::Object& action, IPDE_PEDocument* doc, IPDE_DocView* view) = 0;
};

class CPDE_ActionHandler {
public:
    virtual ~CPDE_ActionHandler() = default;
    // Deletes the plug-in action handlers and itself.
    virtual void Release() { delete this; }
    // The document's open action; with skipGoTo set go-to actions leave the view where it is.
    virtual BOOL DoOpenAction(
        const qx::pdfcore::Object& action, IPDE_PEDocument* doc, IPDE_DocView* view, BOOL skipGoTo)
    {
        (void)action;
        (void)doc;
        (void)view;
        (void)skipGoTo;
        return 0;
    }
    // A document-level script or a document trigger's action (empty name): only scripts count.
    virtual BOOL DoDocumentAction(const qx::pdfcore::Object& action, const QString& name,
        IPDE_PEDocument* doc, IPDE_DocView* view)
    {
        (void)action;
        (void)name;
        (void)doc;
        (void)view;
        return 0;
    }
    // An action a view runs (IPDE_DocView::DoAction passes 0 and 3).
    virtual BOOL DoViewAction(
        int a, const qx::pdfcore::Object& action, int b, IPDE_PEDocument* doc, IPDE_DocView* view)
    {
        (void)a;
        (void)action;
        (void)b;
        (void)doc;
        (void)view;
        return 0;
    }
    // A page or annotation event's action; the trigger code goes to plug-in handlers only.
    virtual BOOL DoTriggeredAction(
        const qx::pdfcore::Object& action, int trigger, IPDE_PEDocument* doc, IPDE_DocView* view)
    {
        (void)action;
        (void)trigger;
        (void)doc;
        (void)view;
        return 0;
    }
    virtual BOOL DoActionWithContext(
        const qx::pdfcore::Object& action, int a, IPDE_PEDocument* doc, IPDE_DocView* view, int b)
    {
        (void)action;
        (void)a;
        (void)doc;
        (void)view;
        (void)b;
        return 0;
    }
    // A link's action.
    virtual BOOL DoLinkAction(
        const qx::pdfcore::Object& action, IPDE_PEDocument* doc, IPDE_DocView* view)
    {
        (void)action;
        (void)doc;
        (void)view;
        return 0;
    }
    // Takes ownership of the handler.
    virtual BOOL AddPluginHandler(CReader_PluginActionHandler* handler)
    {
        delete handler;
        return 0;
    }
    // The action is a JavaScript action with a script.
    virtual BOOL HasScript(const qx::pdfcore::Object& action)
    {
        (void)action;
        return 0;
    }
};
