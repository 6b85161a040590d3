/*
 * Lets the user roam through open documents while the dialog stays up, then reports the view in
 * front at the moment of acceptance. The constructor records the starting document, document view
 * and destination, and RestoreView uses them to undo the roaming. Both accept and reject restore
 * first, then notify the sink, then call Finish, which drops the sink and schedules deletion. The
 * destructor runs the destroy callback last, so the user data must stay valid until then.
 */
#include "editing/cmdlg_goto_page.h"

#include "editing/cmdlg_dialogs.h"
#include "editing/cmdlg_edits.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "view/doc_view.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace qx::editing;

CPDE_CMDlg_GotoPageDlg::CPDE_CMDlg_GotoPageDlg(IPDE_App* app, IPDE_PageView* pageView,
    void* userData, PDE_GotoPageDestroyCallback onDestroy, IGW_GotoPageView_Notify* sink)
    : CPDE_DialogEx(2177, nullptr, app, nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_app(app)
    , m_pageView(pageView)
    , m_userData(userData)
    , m_onDestroy(onDestroy)
    , m_sink(sink)
    , m_prompt(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Go to a page"));
    // With a null page view, m_doc stays null and RestoreView later returns without touching
    // anything.
    if (m_pageView) {
        m_docView = m_pageView->GetDocView();
        if (IPDE_PEPage* page = m_pageView->GetPage())
            m_doc = page->GetDocument();
        m_pageView->GetViewDestination(m_dest);
    }
    qx::host::SetDlgCtrlID(m_prompt, 2180);
    m_prompt->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* set =
        buttons->addButton(QStringLiteral("&Set here"), QDialogButtonBox::AcceptRole);
    qx::host::SetDlgCtrlID(set, kIdOk);
    set->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    qx::host::SetDlgCtrlID(cancel, kIdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CPDE_CMDlg_GotoPageDlg::~CPDE_CMDlg_GotoPageDlg()
{
    // The callback is skipped when the user data is null, even if a callback was given.
    if (m_onDestroy && m_userData)
        m_onDestroy(m_userData);
}

BOOL CPDE_CMDlg_GotoPageDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    m_prompt->setText(ProgramText(m_app, kTextGotoPagePrompt));
    return 1;
}

void CPDE_CMDlg_GotoPageDlg::wheelEvent(QWheelEvent* event)
{
    // Accepted before the early return, so the event does not propagate to the parent even when
    // there is no view to scroll.
    event->accept();
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    QWidget* window = view ? view->GetHwnd() : nullptr;
    if (!window)
        return;
    // The position goes from dialog to screen to target window coordinates, since the receiver
    // reads it relative to itself.
    const QPointF local = window->mapFromGlobal(mapToGlobal(event->position()));
    QWheelEvent forwarded(local, window->mapToGlobal(local), event->pixelDelta(),
        event->angleDelta(), event->buttons(), event->modifiers(), event->phase(),
        event->inverted());
    QApplication::sendEvent(window, &forwarded);
}

void CPDE_CMDlg_GotoPageDlg::RestoreView()
{
    // These are raw pointers kept across user activity, so both must be confirmed by the
    // application before either is dereferenced.
    if (!m_app || !m_doc || !m_app->IsDocumentOpen(m_doc) || !m_app->IsPageViewValid(m_pageView))
        return;
    if (m_app->GetActiveDocument() != m_doc)
        m_app->ActivateDocument(m_doc);
    if (m_docView && m_doc->GetCurrentDocView() == m_docView) {
        // A copy keeps m_dest as it was recorded, while the page index is read afresh from the
        // page in case it has changed since the opening.
        PDE_ViewDest dest = m_dest;
        if (IPDE_PEPage* page = m_pageView->GetPage())
            dest.pageIndex = page->GetPageIndex();
        m_docView->GoToView(dest);
    }
}

void CPDE_CMDlg_GotoPageDlg::accept()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    IPDE_PageView* pageView = view ? view->GetCurrentPageView() : nullptr;
    // With no current page view the dialog stays open and the sink hears nothing.
    if (!pageView)
        return;
    // Must be read before RestoreView moves the view. Opened at page index 3 and scrolled to 10,
    // the destination holds 10 although the view is back at 3 when the sink is called.
    PDE_ViewDest dest;
    pageView->GetViewDestination(dest);
    RestoreView();
    if (m_sink)
        m_sink->OnPageViewChosen(1, m_userData, doc, pageView, dest);
    Finish();
}

void CPDE_CMDlg_GotoPageDlg::reject()
{
    hide();
    RestoreView();
    if (m_sink)
        m_sink->OnPageViewChosen(0, m_userData, nullptr, nullptr, PDE_ViewDest());
    Finish();
}

void CPDE_CMDlg_GotoPageDlg::Finish()
{
    hide();
    // Clearing the sink rules out a second notification before the deferred deletion, which is
    // deferred because this runs inside a button's signal.
    m_sink = nullptr;
    deleteLater();
}
