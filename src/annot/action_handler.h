// The one executor of PDF actions (CPDE_ActionHandlerImpl): walks an action and its "Next"
// chain and performs go-to, remote go-to, embedded go-to, launch, URI, named and form actions.
// The "BaseAnnot" module creates it and hands it to the host.
#pragma once

#include "document/action_handler.h"
#include "host/handlers.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class IPDE_App;
class QObject;

// The forms module's handling of form actions.
class IPDE_FormActionHandler {
public:
    virtual ~IPDE_FormActionHandler() = default;
    virtual BOOL DoHide(const qx::pdfcore::Object& action, IPDE_PEDocument* doc) = 0;
    virtual BOOL DoSubmitForm(
        const qx::pdfcore::Object& action, IPDE_PEDocument* doc, IPDE_DocView* view) = 0;
    virtual BOOL DoResetForm(const qx::pdfcore::Object& action, IPDE_PEDocument* doc) = 0;
    virtual BOOL DoImportData(
        const qx::pdfcore::Object& action, IPDE_PEDocument* doc, IPDE_DocView* view) = 0;
};

// Action types by the "S" name; a missing or unlisted name is Unknown.
enum PDE_ActionType {
    kActUnknown = 0,
    kActGoTo,
    kActGoToR,
    kActGoToE,
    kActLaunch,
    kActThread,
    kActURI,
    kActSound,
    kActMovie,
    kActHide,
    kActNamed,
    kActSubmitForm,
    kActResetForm,
    kActImportData,
    kActJavaScript,
    kActSetOCGState,
    kActRendition,
    kActTrans,
    kActGoTo3DView
};
int GetActionType(const qx::pdfcore::Object& action);

// The named commands a document may run: page navigation, history, zoom, full screen, Close.
bool IsDocumentNamedCommandAllowed(const QByteArray& name);

// The last name component of an attachment's "UF" text: what follows the last of
// " * / : < > ? \ |; "Untitled" when nothing (or only "." or "..") follows.
QString CleanAttachmentName(const QString& name);

class CPDE_ActionHandlerImpl : public CPDE_ActionHandler {
public:
    explicit CPDE_ActionHandlerImpl(IPDE_App* app);
    ~CPDE_ActionHandlerImpl() override;
    CPDE_ActionHandlerImpl(const CPDE_ActionHandlerImpl&) = delete;
    CPDE_ActionHandlerImpl& operator=(const CPDE_ActionHandlerImpl&) = delete;

    void Release() override;
    BOOL DoOpenAction(const qx::pdfcore::Object& action, IPDE_PEDocument* doc, IPDE_DocView* view,
        BOOL skipGoTo) override;
    BOOL DoDocumentAction(const qx::pdfcore::Object& action, const QString& name,
        IPDE_PEDocument* doc, IPDE_DocView* view) override;
    BOOL DoViewAction(int a, const qx::pdfcore::Object& action, int b, IPDE_PEDocument* doc,
        IPDE_DocView* view) override;
    BOOL DoTriggeredAction(const qx::pdfcore::Object& action, int trigger, IPDE_PEDocument* doc,
        IPDE_DocView* view) override;
    BOOL DoActionWithContext(const qx::pdfcore::Object& action, int a, IPDE_PEDocument* doc,
        IPDE_DocView* view, int b) override;
    BOOL DoLinkAction(
        const qx::pdfcore::Object& action, IPDE_PEDocument* doc, IPDE_DocView* view) override;
    BOOL AddPluginHandler(CReader_PluginActionHandler* handler) override;
    BOOL HasScript(const qx::pdfcore::Object& action) override;

    // Not owned; set once by the forms module.
    void SetFormActionHandler(IPDE_FormActionHandler* handler) { m_formHandler = handler; }
    // Performs one action (no chain).
    BOOL ExecuteAction(
        const qx::pdfcore::Object& action, IPDE_PEDocument* doc, IPDE_DocView* view, BOOL skipGoTo);

    // ---- Embedded go-to ----
    // The file specification of the action's target file; null when none is found.
    qx::pdfcore::Object ResolveEmbeddedTarget(
        IPDE_PEDocument* doc, const qx::pdfcore::Object& action);
    // Follows the target chain from one level down; `fileSpec` is the one found so far.
    void WalkTargetChain(const qx::pdfcore::Object& target, qx::pdfcore::Object& fileSpec,
        qx::pdfcore::Document searchDoc);
    // Writes the embedded file into a new job folder of the private extraction folder; the path
    // written, or empty.
    QString ExtractEmbeddedFile(const qx::pdfcore::Object& fileSpec);
    static void CountTargetLevels(const qx::pdfcore::Object& target, int* count);
    // The private extraction folder (0700), made on first use; empty when it cannot be made.
    QString ExtractionFolder() const { return m_privateDir; }

    // The question put before an action that runs by itself goes out to `address` (a web
    // address, a server or a file a form is sent to); true for Yes.
    bool ConfirmConnection(const QString& address);

private:
    class DocEvents;
    // While an action runs by itself (the document's open action, page and annotation events,
    // every field event but a click), what would start the browser or send form data is held
    // back and asked about once the running event is over; true when it was held back. `go`
    // runs on Yes, while the document is still open.
    bool heldForQuestion(IPDE_PEDocument* doc, const QString& address, std::function<void()> go);
    // Opens a web address the document asks for, asking first when the action runs by itself.
    void openAddress(IPDE_PEDocument* doc, const QString& address);
    BOOL walkUnattended(
        const qx::pdfcore::Object& action, IPDE_PEDocument* doc, IPDE_DocView* view, BOOL skipGoTo);
    BOOL walk(
        const qx::pdfcore::Object& action, IPDE_PEDocument* doc, IPDE_DocView* view, BOOL skipGoTo);
    void doGoToR(const qx::pdfcore::Object& action, IPDE_PEDocument* doc);
    void doGoToE(const qx::pdfcore::Object& action, IPDE_PEDocument* doc);
    void doLaunch(const qx::pdfcore::Object& action, IPDE_PEDocument* doc);
    void doURI(const qx::pdfcore::Object& action, IPDE_PEDocument* doc);
    BOOL doNamed(const qx::pdfcore::Object& action);
    IPDE_PEDocument* findOpenDocument(const QString& path);
    void goToDestArray(IPDE_PEDocument* target, const qx::pdfcore::Object& dest);
    bool ensurePrivateFolder();
    void documentClosed(IPDE_PEDocument* doc);
    void removeExtracted(const QString& path);

    IPDE_App* m_app = nullptr;
    std::vector<CReader_PluginActionHandler*> m_plugins;
    IPDE_FormActionHandler* m_formHandler = nullptr;
    // Documents parsed while following embedded targets; kept until the executor goes.
    std::vector<qx::pdfcore::Document> m_parsers;
    QString m_privateDir;
    // The documents opened from extracted files: their file and the document they came from.
    std::map<IPDE_PEDocument*, QString> m_extractedFiles;
    std::map<IPDE_PEDocument*, IPDE_PEDocument*> m_parents;
    std::vector<QString> m_writtenFiles;
    std::unique_ptr<DocEvents> m_docEvents;
    // Above 0 while an action runs by itself.
    int m_unattended = 0;
    // The questions waiting (document and address), and the context their calls run in (gone
    // with the executor, so that no call outlives it).
    std::set<std::pair<IPDE_PEDocument*, QString>> m_questions;
    std::unique_ptr<QObject> m_questionContext;
};
