// The advanced search task-pane page "AdvSearchTaskPane": its handler and the window-less page
// object of a search record, which keeps its own options and writes them when it goes.
#pragma once

#include "host/host_types.h"
#include "ui/ui_manager_services.h"

#include <QByteArray>
#include <QString>

class IPDE_App;
class CFindToolModule;
class CFindToolState;

class CFindToolDlgAdv {
public:
    CFindToolDlgAdv(IPDE_App* app, CFindToolState* state);
    // Writes "AdvOpt_*", "bSkippedDocWarning" and "bShowReSearchDlg" under "Find".
    ~CFindToolDlgAdv();
    CFindToolDlgAdv(const CFindToolDlgAdv&) = delete;
    CFindToolDlgAdv& operator=(const CFindToolDlgAdv&) = delete;

    // The page has no window of its own.
    PDE_HWND GetSafeHwnd() const { return nullptr; }
    CFindToolState* GetState() const { return m_state; }

    int wholeWords = 0;
    int matchCase = 0;
    int includeBookmarks = 0;
    int includeComments = 0;
    int includeFormFields = 0;
    int showReSearchDialog = 1;
    int skippedDocWarning = 0;

private:
    IPDE_App* m_app;
    CFindToolState* m_state;
};

class CReader_SCHTaskPaneHandler : public IReader_TaskPaneToolHandler {
public:
    CReader_SCHTaskPaneHandler(IPDE_App* app, CFindToolModule* module)
        : m_app(app)
        , m_module(module)
    {}

    // The UI manager keeps the handler until it releases its task-pane tools, which may come
    // after the module has gone: the module lets go of it, and this deletes it.
    void Release() override;
    void Detach() { m_module = nullptr; }
    QByteArray GetName() override { return QByteArrayLiteral("AdvSearchTaskPane"); }
    QString GetTitle() override { return {}; }
    QString GetMenuText() override { return {}; }
    QString GetMenuTooltip() override { return {}; }
    // Makes the page object of the pane's record; the page has no window (null).
    PDE_HWND CreatePage(PDE_HWND pane) override;
    // Destroys the page object of the pane's record (the record stays for the find box).
    void DestroyPage(PDE_HWND pane) override;
    void OnShow(PDE_HWND pane, BOOL show) override;

private:
    CFindToolState* recordOf(PDE_HWND pane) const;

    IPDE_App* m_app;
    CFindToolModule* m_module;
};
