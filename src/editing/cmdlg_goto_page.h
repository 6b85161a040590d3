// "Go to a page": a modeless picker over the main window. The user scrolls and zooms any open
// document; "Set here" hands the current view to the result sink as a destination, Cancel hands
// back nothing. Either way the view of the opening is put back first.
#pragma once

#include "editing/dialog_base.h"
#include "editing/global_wnd.h"
#include "view/page_view.h"

class IPDE_PEDocument;
class QLabel;

namespace qx::editing {
inline constexpr int kTextGotoPagePrompt = 6471;
}

class CPDE_CMDlg_GotoPageDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_CMDlg_GotoPageDlg(IPDE_App* app, IPDE_PageView* pageView, void* userData,
        PDE_GotoPageDestroyCallback onDestroy, IGW_GotoPageView_Notify* sink);
    // The destroy callback gets the user data.
    ~CPDE_CMDlg_GotoPageDlg() override;

    BOOL OnInitDialog() override;
    // "Set here".
    void accept() override;
    void reject() override;
    // The opening document back in front, its view at the remembered destination; skipped when
    // the document was closed or the page view is gone.
    void RestoreView();

    const PDE_ViewDest& GetStartDestination() const { return m_dest; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void Finish();

    IPDE_App* m_app;
    IPDE_PageView* m_pageView;
    void* m_userData;
    PDE_GotoPageDestroyCallback m_onDestroy;
    IGW_GotoPageView_Notify* m_sink;
    IPDE_PEDocument* m_doc = nullptr;
    IPDE_DocView* m_docView = nullptr;
    PDE_ViewDest m_dest;
    QLabel* m_prompt;
};
