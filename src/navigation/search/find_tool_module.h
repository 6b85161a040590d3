// The module "ModuleName_TextFindTool" (CFindToolModule): the find box's buttons of the main tool
// pane, its options menu, the search records and the advanced search task-pane page.
#pragma once

#include "host/handlers.h"
#include "host/module.h"
#include "ui/ui_manager_services.h"

#include <map>
#include <memory>

class CFindToolState;
class CReader_SCHTaskPaneHandler;
class CFindToolModule;

class CReader_SCHEventHandler : public IReader_AppEventHandler {
public:
    CReader_SCHEventHandler(IPDE_App* app, CFindToolModule* module)
        : m_app(app)
        , m_module(module)
    {}
    void OnUpdateUIText() override {}

private:
    IPDE_App* m_app;
    CFindToolModule* m_module;
};

class CReader_SCHStartPageHandler : public IReader_StartPageEventHandler {
public:
    CReader_SCHStartPageHandler(IPDE_App* app, CFindToolState* state)
        : m_app(app)
        , m_state(state)
    {}
    void OnReset() override {}
    void OnRefresh() override {}

private:
    IPDE_App* m_app;
    CFindToolState* m_state;
};

class CFindCmdMsgEventHandler : public IReader_CmdMsgEventHandler {
public:
    CFindCmdMsgEventHandler(IPDE_App* app, CFindToolState* state)
        : m_app(app)
        , m_state(state)
    {}
    BOOL OnCmdMsg(QByteArray commandName, int code, void* extra, void* handlerInfo) override;

private:
    IPDE_App* m_app;
    CFindToolState* m_state;
};

// A search of a document stops when the document is deactivated or closes.
class CFind_DocEventHandler : public IReader_DocEventHandler {
public:
    CFind_DocEventHandler(IPDE_App* app, CFindToolModule* module)
        : m_app(app)
        , m_module(module)
    {}
    void OnDocumentOpened(IPDE_PEDocument* doc) override;
    void OnDocumentWillClose(IPDE_PEDocument* doc) override;
    void OnDocumentClosed(IPDE_PEDocument* doc) override { (void)doc; }
    void OnWillSave(IPDE_PEDocument* doc) override { (void)doc; }
    void OnDocumentSaved(IPDE_PEDocument* doc) override { (void)doc; }
    void OnDocumentActivated(CPE_Document* doc) override { (void)doc; }
    void OnDocumentDeactivated(IPDE_PEDocument* doc) override;
    void OnDocumentModified(IPDE_PEDocument* doc) override;

private:
    IPDE_App* m_app;
    CFindToolModule* m_module;
};

class CFindToolModule : public IPDE_Module {
public:
    static constexpr int kOptionsMenuId = 6747;
    static constexpr int kCmdMatchCase = 33396;
    static constexpr int kCmdWholeWord = 33397;
    static constexpr int kImageFindNext = 3386;
    static constexpr int kImageFindPrevious = 3387;

    CFindToolModule();
    ~CFindToolModule() override;

    // Registers the application, task-pane and document handlers; answers 1.
    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArrayLiteral("ModuleName_TextFindTool"); }
    BOOL LoadFrameUI() override { return 0; }
    // Creates the find box's record and adds its three buttons.
    BOOL LoadToolbarUI() override;
    void Reserved() override {}

    // The record of a window key, or null.
    CFindToolState* FindRecord(PDE_HWND key) const;
    IPDE_App* GetApp() const { return m_app; }

    // The options menu at a screen point (the right edge of the options button).
    void ShowOptionsMenu(PDE_HWND key, int x, int y);

    // Document events for every record.
    void OnDocumentGone(IPDE_PEDocument* doc);
    void OnDocumentClosing(IPDE_PEDocument* doc);

    CReader_SCHTaskPaneHandler* GetTaskPaneHandler() const { return m_taskPane; }
    // The UI manager deleted the task-pane handler.
    void OnTaskPaneHandlerReleased() { m_taskPane = nullptr; }

private:
    std::unique_ptr<CReader_SCHEventHandler> m_appEvents;
    std::unique_ptr<CReader_SCHStartPageHandler> m_startPage;
    CReader_SCHTaskPaneHandler* m_taskPane = nullptr;  // owned until a UI manager holds it
    bool m_taskPaneRegistered = false;
    IPDE_App* m_app = nullptr;
    std::unique_ptr<CFindCmdMsgEventHandler> m_cmdMsg;
    std::unique_ptr<CFind_DocEventHandler> m_docEvents;
    std::map<PDE_HWND, std::unique_ptr<CFindToolState>> m_records;
};

// The module factory of the module table's row "ModuleName_TextFindTool".
IPDE_Module* CreateFindToolModule(PDE_HINSTANCE instance, IPDE_App* app);
