// The view's commands that change how the document is displayed: page layout, cover page, reverse
// order, rotation, rulers, guides, automatic scrolling, line weights, full screen, read mode and
// the navigation panels, with their update rules.
#include "view/view.h"

#include "host/app.h"
#include "host/handlers.h"
#include "host/host_services.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/preferences.h"
#include "platform/prompts.h"
#include "view/page_container.h"
#include "view/page_wnd.h"
#include "view/splitter.h"
#include "viewer/page_viewer.h"

using namespace qx::view;

namespace {

// Turns display command ids into changes on the view's preview, its container and the surrounding
// frames, and reports the matching menu states. ExecuteDisplayCommand reads a current state and
// flips it, copying some results to the other panes, while UpdateDisplayCommand reads the same
// states without changing them. Full screen works as a pair: ApplyFullScreenLayout may save zoom
// and layout before replacing them, and RestoreViewAfterFullScreen puts them back, with
// m_fullScreenLayoutApplied telling whether the layout is in force. Both command handlers return
// false for ids they do not own.
constexpr unsigned kFullScreenPromptText = 5507;
constexpr unsigned kShowPanelsText = 5536;
constexpr unsigned kHidePanelsText = 5537;
constexpr unsigned kFullScreenCaptionText = 6063;
constexpr unsigned kPromptStyle = qx::platform::MB_YESNO | qx::platform::MB_ICONINFORMATION;

QString langText(unsigned id)
{
    QString text;
    LoadLangString(text, qx::host::kProgramSection, id);
    return text;
}

// A null app counts as not in full screen, so callers pass GetApp() without a check.
BOOL appInFullScreen(IPDE_App* app)
{
    return app && app->IsFullScreen();
}

// The four layout ids are consecutive, so the offset from the first is the layout mode itself:
// 3169 gives 0 and 3171 gives 2. Renumbering one of them would change the mode that reaches the
// viewer.
int layoutOfCommand(int id)
{
    return id - kCmdSinglePage;
}

}  // namespace

// Falls back to the child frame when there is no main frame. The result can still be null, so
// callers test it.
IPE_ViewFrame* CPE_View::mainFrame() const
{
    return MainFrame() ? MainFrame() : GetChildFrame();
}

// Pane widgets that are not a CPE_View fail the cast and are left out, and so is this view, which
// callers change separately. Without a child frame the list is empty and loops over it do nothing.
QList<CPE_View*> CPE_View::otherPanes() const
{
    QList<CPE_View*> panes;
    if (IPE_ViewFrame* frame = GetChildFrame())
        for (QWidget* w : frame->GetPaneViews())
            if (auto* view = dynamic_cast<CPE_View*>(w); view && view != this)
                panes.append(view);
    return panes;
}

// Returns true for an id it owns even when a missing preview, container or frame left nothing to
// do.
bool CPE_View::ExecuteDisplayCommand(int id)
{
    const bool panelToggle = id >= kCmdPanelFirst && id <= kCmdPanelLast;
    // This switch only settles ownership, so a foreign id leaves before anything is looked up. A
    // new command needs a label here and in the switch below: without this one it is refused,
    // without the other it would be taken for a panel toggle.
    switch (id) {
    case kCmdSinglePage:
    case kCmdEnableScrolling:
    case kCmdTwoPageView:
    case kCmdTwoPageScrolling:
    case kCmdCoverPage:
    case kCmdReverseView:
    case kCmdRotateRight:
    case kCmdRotateLeft:
    case kCmdRulers:
    case kCmdGuides:
    case kCmdAutoScroll:
    case kCmdLineWeights:
    case kCmdFullScreen:
    case kCmdExitFullScreen:
    case kCmdReadMode:
    case kCmdNavPanels:
    case kCmdResetPanels:
        break;
    default:
        if (!panelToggle)
            return false;
    }
    CPE_Preview* preview = GetPreview();
    IPDE_PEDocument* doc = GetDocFacade();
    // In an embedded document, ruler and line-weight changes stay in this pane and are not copied
    // to the others.
    const bool embedded = doc && doc->IsEmbedded();
    switch (id) {
    case kCmdSinglePage:
    case kCmdEnableScrolling:
    case kCmdTwoPageView:
    case kCmdTwoPageScrolling:
        // A split pane gets mode 0 whichever of the four ids arrives, in line with the update rule
        // that greys the other three there.
        if (preview)
            preview->ChangeLayoutMode(m_splitPane ? 0 : layoutOfCommand(id));
        break;
    case kCmdCoverPage:
        if (preview)
            preview->ToggleCoverPage();
        break;
    case kCmdReverseView:
        if (preview && preview->GetViewer()) {
            // The new order is worked out once, from this pane's viewer, and then given to the
            // others, so panes that differed before end up the same.
            const BOOL reverse = !preview->GetViewer()->IsReverseOrder();
            preview->SetReverseOrder(reverse);
            for (CPE_View* pane : otherPanes())
                if (CPE_Preview* other = pane->GetPreview())
                    other->SetReverseOrder(reverse);
            // The current page is shown again once the order of the pages has changed.
            GoToPage(m_currentPage, nullptr);
        }
        break;
    case kCmdRotateRight:
    case kCmdRotateLeft:
        if (!preview)
            break;
        // Other panes turn along only in a split; otherwise the loop runs over an empty list. No
        // common value is passed, unlike with the reverse order: each pane is told the direction.
        for (CPE_View* pane : m_splitPane ? otherPanes() : QList<CPE_View*>())
            if (CPE_Preview* other = pane->GetPreview()) {
                if (id == kCmdRotateRight)
                    other->RotateClockwise();
                else
                    other->RotateCounterclockwise();
            }
        if (id == kCmdRotateRight)
            preview->RotateClockwise();
        else
            preview->RotateCounterclockwise();
        // Sent once, after the panes have turned, so the panels react to the final state.
        NotifyPanelsOfRotation();
        break;
    case kCmdRulers:
        if (m_container) {
            const BOOL show = !m_container->GetRulerVisible();
            m_container->SetRulersVisible(show);
            m_container->update();
            if (!embedded)
                for (CPE_View* pane : otherPanes())
                    if (CPE_ShowView* other = pane->GetContainer())
                        other->SetRulersVisible(show);
        }
        break;
    case kCmdGuides:
        if (m_container) {
            // Guides belong to this pane's container alone; unlike the rulers, the setting is not
            // passed on.
            if (!m_container->AreGuidesShown())
                m_container->ShowGuides();
            else
                m_container->HideGuides();
        }
        break;
    case kCmdAutoScroll:
        if (preview) {
            if (preview->IsAutoScrolling())
                StopAutoScroll();
            else
                preview->StartAutoScroll();
        }
        break;
    case kCmdLineWeights:
        // Repeats the condition of the update rule, so the command does nothing with a custom
        // viewer even if it arrives while greyed.
        if (preview && !hasCustomViewer()) {
            const BOOL show = !preview->IsShowLineWeights();
            preview->SetShowLineWeights(show);
            if (!embedded)
                for (CPE_View* pane : otherPanes())
                    if (CPE_Preview* other = pane->GetPreview())
                        other->SetShowLineWeights(show);
        }
        break;
    // Both ids share one handler, which takes the direction from the application's state and not
    // from the id.
    case kCmdFullScreen:
    case kCmdExitFullScreen:
        OnFullScreenCommand();
        break;
    case kCmdReadMode:
        onReadModeCommand();
        break;
    case kCmdNavPanels:
        onPanelsCommand();
        break;
    case kCmdResetPanels:
        if (IPE_ViewFrame* frame = GetChildFrame())
            frame->ResetPanels();
        break;
    // Only panel ids get here, because the first switch has turned away the rest.
    default:
        onPanelToggle(id);
        break;
    }
    return true;
}

// Returns true for an id it rules on even when it sets nothing; the request then keeps its
// defaults, enabled and unchecked.
bool CPE_View::UpdateDisplayCommand(int id, PDE_CmdUI& ui)
{
    CPE_Preview* preview = GetPreview();
    IPDE_PDViewer* viewer = preview ? preview->GetViewer() : nullptr;
    IPDE_PEDocument* doc = GetDocFacade();
    const int count = GetPageCount();
    IPE_ViewFrame* frame = GetChildFrame();
    switch (id) {
    case kCmdSinglePage:
        // With no page or one page, single page shows as checked whatever layout mode the viewer
        // holds.
        if (viewer)
            ui.SetCheck(count <= 1 || viewer->GetLayoutMode() == 0);
        return true;
    case kCmdEnableScrolling:
    case kCmdTwoPageView:
    case kCmdTwoPageScrolling:
        if (m_splitPane) {
            ui.Enable(false);
        } else if (viewer) {
            ui.Enable(count > 1);
            ui.SetCheck(viewer->GetLayoutMode() == layoutOfCommand(id));
        }
        return true;
    case kCmdCoverPage:
        if (viewer)
            ui.SetCheck(viewer->IsCoverPage());
        return true;
    case kCmdReverseView:
        if (viewer) {
            ui.Enable(count > 1);
            ui.SetCheck(viewer->IsReverseOrder());
        }
        return true;
    case kCmdRotateRight:
    case kCmdRotateLeft:
        ui.Enable(true);
        return true;
    case kCmdRulers:
        ui.Enable(true);
        ui.SetCheck(m_container && m_container->GetRulerVisible());
        return true;
    case kCmdGuides:
        ui.Enable(true);
        ui.SetCheck(m_container && m_container->AreGuidesShown());
        return true;
    case kCmdAutoScroll:
        if (m_splitPane)
            ui.Enable(false);
        else
            ui.SetCheck(preview && preview->IsAutoScrolling());
        return true;
    case kCmdLineWeights:
        if (preview && !hasCustomViewer()) {
            ui.Enable(true);
            ui.SetCheck(preview->IsShowLineWeights());
        } else {
            ui.Enable(false);
        }
        return true;
    case kCmdFullScreen:
    case kCmdExitFullScreen:
        ui.Enable(!(doc && doc->IsEmbedded()));
        return true;
    case kCmdReadMode:
        // In full screen the entry is only greyed and its check mark is left unset.
        if (appInFullScreen(GetApp())) {
            ui.Enable(false);
        } else {
            IPE_ViewFrame* main = mainFrame();
            ui.SetCheck(main && main->IsReadMode());
        }
        return true;
    case kCmdNavPanels:
        // The text names what the command would do next, so hidden panels give the "show" text.
        if (!frame || frame->ArePanelsDisabled())
            ui.Enable(false);
        else
            ui.SetText(langText(frame->AreAllPanelsHidden() ? kShowPanelsText : kHidePanelsText));
        return true;
    case kCmdResetPanels:
        if (!frame || frame->ArePanelsDisabled())
            ui.Enable(false);
        return true;
    default:
        break;
    }
    if (id >= kCmdPanelFirst && id <= kCmdPanelLast) {
        updatePanelToggle(id, ui);
        return true;
    }
    // Toolbar ids are known to the update side only; ExecuteDisplayCommand returns false for them.
    if (id >= kCmdToolbarFirst && id <= kCmdToolbarLast) {
        if (appInFullScreen(GetApp())) {
            ui.Enable(false);
        } else {
            IPE_ViewFrame* main = mainFrame();
            ui.SetCheck(main && main->IsToolbarShown(id));
        }
        return true;
    }
    return false;
}

void CPE_View::StopAutoScroll()
{
    if (CPE_Preview* preview = GetPreview())
        preview->StopAutoScroll();
}

// ---- Full screen ----

void CPE_View::OnFullScreenCommand()
{
    IPDE_App* app = GetApp();
    // A value of 1 marks a waiting request to enter full screen, which asks the user first if the
    // preference says so. It is cleared whatever the answer, and also when the application is
    // already in full screen, so the next command is a plain toggle.
    if (m_pendingFullScreen == 1) {
        if (!appInFullScreen(GetApp())) {
            bool enter = true;
            if (thePreferences().showFullScreenPrompt) {
                QString product;
                if (app)
                    app->GetProductDisplayName(product);
                qx::platform::MessageBoxRequest request;
                request.text = langText(kFullScreenPromptText);
                // Replaces every "%s" in the text; without an application the product name is
                // empty.
                request.text.replace(QLatin1String("%s"), product);
                request.caption = langText(kFullScreenCaptionText);
                request.flags = kPromptStyle;
                enter =
                    qx::platform::prompter().messageBox(request, window()) == qx::platform::IDYES;
            }
            if (enter)
                EnterFullScreen();
        }
        m_pendingFullScreen = 0;
        return;
    }
    if (appInFullScreen(GetApp())) {
        ExitFullScreen();
        return;
    }
    // Full screen shows a single pane. The waiting request above skips this step and relies on
    // ApplyFullScreenLayout, which does the same.
    if (IPE_ViewFrame* frame = GetChildFrame())
        frame->KeepOnlyPane(this);
    EnterFullScreen();
}

// The frame makes the switch, and the view's layout follows only if the frame reports success.
// Without a frame the result is 0.
BOOL CPE_View::EnterFullScreen()
{
    m_fullScreen = 1;
    IPE_ViewFrame* main = mainFrame();
    const BOOL entered = main ? main->EnterFullScreen() : 0;
    if (entered)
        ApplyFullScreenLayout();
    return entered;
}

void CPE_View::showScrollBars(BOOL show)
{
    // The splitter and the preview change their bars first and the container is laid out
    // afterwards, so that it works with the new state of the bars.
    if (CPE_Splitter* splitter = CPE_Splitter::Of(this))
        splitter->ShowScrollBar(3, show);
    CPE_Preview* preview = GetPreview();
    if (preview)
        preview->SetScrollBarsShown(show);
    if (m_container)
        m_container->Relayout();
    // Shown again, the bars take the pages' extent (a bar that is not needed goes again).
    if (show && preview)
        preview->UpdateScrollBars();
}

void CPE_View::ApplyFullScreenLayout()
{
    m_fullScreen = 1;
    // A second call must stop here. By then the viewer may already hold layout 0 and zoom mode 3,
    // and saving those would lose the values to return to.
    if (m_fullScreenLayoutApplied)
        return;
    const CPE_Preferences& prefs = thePreferences();
    IPE_ViewFrame* frame = GetChildFrame();
    if (frame) {
        // Preference 0 and 1 act on the panels, 1 only when all of them are hidden; any other
        // value leaves them as they are.
        if (prefs.fullScreenDisplayBookmark == 0)
            frame->ShowAllPanels(0, 1);
        else if (prefs.fullScreenDisplayBookmark == 1 && frame->AreAllPanelsHidden())
            frame->ShowAllPanels(1, 1);
        frame->KeepOnlyPane(this);
    }
    showScrollBars(0);
    CPE_Preview* preview = GetPreview();
    if (preview) {
        preview->SetTransitionState(1);
        preview->ForgetTransitionSnapshot();
    }
    // Set even when the display mode below saves nothing, which is why the restore tests the
    // preference as well as this flag.
    m_fullScreenLayoutApplied = 1;
    if (prefs.fullScreenDisplayMode == 1 && preview && preview->GetViewer()) {
        IPDE_PDViewer* viewer = preview->GetViewer();
        // The three values must be read before SetLayoutMode and SetZoom replace them.
        m_fullScreenZoomMode = viewer->GetZoomMode();
        m_fullScreenZoom = viewer->GetZoom();
        m_fullScreenLayout = viewer->GetLayoutMode();
        preview->SetLayoutMode(0);
        SetZoom(3, 1.0);
    }
    // Repeated because layout and zoom may have changed since the first call; the bars end hidden
    // and the container is laid out for the final state.
    showScrollBars(0);
    GoToPage(m_currentPage, nullptr);
}

void CPE_View::ExitFullScreen()
{
    m_fullScreen = 0;
    if (CPE_Preview* preview = GetPreview())
        preview->SetTransitionState(3);
    // With a frame, leaving is handed over to it and nothing is restored here; without one, the
    // view restores itself.
    if (IPE_ViewFrame* main = mainFrame())
        main->ExitFullScreen();
    else
        RestoreViewAfterFullScreen();
}

void CPE_View::RestoreViewAfterFullScreen()
{
    m_fullScreen = 0;
    const CPE_Preferences& prefs = thePreferences();
    // Preference 1 is left out because that setting does not hide the panels on entry. A frame in
    // panel mode is left alone too.
    if (IPE_ViewFrame* frame = GetChildFrame())
        if (prefs.fullScreenDisplayBookmark != 1 && !frame->GetPanelMode())
            frame->ShowAllPanels(1, 0);
    CPE_Preview* preview = GetPreview();
    // Without the flag the saved values would be unset or left from an earlier full screen. Layout
    // goes before zoom, the same order as on entry.
    if (prefs.fullScreenDisplayMode == 1 && m_fullScreenLayoutApplied && preview) {
        preview->SetLayoutMode(m_fullScreenLayout);
        SetZoom(m_fullScreenZoomMode, m_fullScreenZoom);
    }
    GoToPage(m_currentPage, nullptr);
    showScrollBars(1);
    // Cleared last, since the test above needs it; from here on the next full screen saves afresh.
    m_fullScreenLayoutApplied = 0;
}

// ---- Read mode and panels ----

void CPE_View::onReadModeCommand()
{
    IPDE_PEDocument* doc = GetDocFacade();
    if (doc && doc->IsEmbedded())
        return;
    IPE_ViewFrame* main = mainFrame();
    if (!main)
        return;
    if (main->IsReadMode())
        main->RestoreToolbars();
    else
        main->EnterReadMode();
}

void CPE_View::onPanelsCommand()
{
    IPE_ViewFrame* frame = GetChildFrame();
    if (!frame)
        return;
    // The direction comes from what the frame shows now, not from m_panelsShown, which is only
    // written here.
    if (frame->AreAllPanelsHidden()) {
        // Showing the panels ends read mode first, except in full screen. Hiding them leaves read
        // mode as it is.
        IPE_ViewFrame* main = mainFrame();
        if (main && main->IsReadMode() && !appInFullScreen(GetApp()))
            main->RestoreToolbars();
        m_panelsShown = 1;
        frame->SetPanelsVisible(1);
    } else {
        m_panelsShown = 0;
        frame->SetPanelsVisible(0);
    }
}

void CPE_View::onPanelToggle(int id)
{
    // Read mode ends even if no panel turns out to belong to the id.
    IPE_ViewFrame* main = mainFrame();
    if (main && main->IsReadMode())
        main->RestoreToolbars();
    IPE_HostLists* lists = qx::host::HostLists(GetApp());
    // The command id leads to the panel's handler, and the handler's name is the key the frame
    // uses for it.
    IPDE_PanelHandler* handler = lists ? lists->FindNavPanelByCommand(id) : nullptr;
    IPE_ViewFrame* frame = GetChildFrame();
    if (!handler || !frame)
        return;
    const QByteArray name = handler->GetName();
    if (frame->IsPanelHidden(name))
        frame->ShowNavPanel(name.constData(), 1);
    else
        frame->CollapsePanelBar(name);
}

void CPE_View::updatePanelToggle(int id, PDE_CmdUI& ui)
{
    IPE_HostLists* lists = qx::host::HostLists(GetApp());
    IPDE_PanelHandler* handler = lists ? lists->FindNavPanelByCommand(id) : nullptr;
    IPE_ViewFrame* frame = GetChildFrame();
    // An id without a registered panel is unchecked but not greyed.
    if (!handler || !frame) {
        ui.SetCheck(false);
        return;
    }
    const QByteArray name = handler->GetName();
    // Two different tests: IsPanelNameHidden greys the entry, while IsPanelHidden is the on and
    // off state that onPanelToggle flips.
    if (frame->ArePanelsDisabled() || frame->IsPanelNameHidden(name)) {
        ui.Enable(false);
        return;
    }
    ui.SetCheck(!frame->IsPanelHidden(name));
}
