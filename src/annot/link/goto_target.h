// The route of an embedded go-to action ("GoToE") to a document opened from another one, found
// among the documents open in the program: the "T" target dictionary and, when the route starts
// in another file, the action's "F".
#pragma once

#include "host/host_types.h"
#include "pdfcore/object.h"

#include <QString>

#include <vector>

class IPDE_PEDocument;

// One candidate step of a route: an embedded file found in an open document.
struct STRGOTOE {
    virtual ~STRGOTOE() = default;
    IPDE_PEDocument* document = nullptr;
    int pageIndex = -1;   // page of the file attachment annotation; -1 for a name-tree entry
    int annotIndex = -1;  // its position in the page's "Annots"; -1 for a name-tree entry
    QString name;         // the embedded file's "UF"
    BOOL nameBased = 0;
    BOOL child = 0;       // the holding document is itself embedded
    QString path;         // comparison path of the holding document
    BOOL firstLevel = 0;  // the action's own document is embedded
};
using GoToETargetList = std::vector<STRGOTOE*>;

// The file path of a document; for one opened from another document its file name only.
QString GoToEComparisonPath(IPDE_PEDocument* document);
// Fills `target` (and may set the action's "F"); true when the caller shall give `target` its
// "R" and attach it as the action's "T".
BOOL ResolveGoToETarget(IPDE_PEDocument* actionDoc, IPDE_PEDocument* targetDoc,
    const QString& targetFileName, qx::pdfcore::Object action, qx::pdfcore::Object target);
BOOL BuildGoToETarget(IPDE_PEDocument* actionDoc, const QString& name, IPDE_PEDocument* targetDoc,
    qx::pdfcore::Object action, qx::pdfcore::Object target, GoToETargetList& list,
    qx::pdfcore::Object nested);
void ReleaseTargetList(GoToETargetList& list);
// Whether a resolved target names no way to its document: "R" alone where the target is not
// the action document's opener.
bool IsRoutelessGoToE(IPDE_PEDocument* actionDoc, IPDE_PEDocument* targetDoc,
    const qx::pdfcore::Object& action, const qx::pdfcore::Object& target);
