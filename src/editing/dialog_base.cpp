/*
 * Builds a dialog from its template and runs its start-up on the first show. The constructor only
 * stores the options and, given a pack, loads the template; showEvent then mirrors the dialog,
 * attaches scroll bars, applies the theme and sets the texts. The hooks are shared by all dialogs
 * and read at that moment, so they must be installed before a dialog is shown, not before it is
 * constructed.
 */
#include "editing/dialog_base.h"

#include "host/app.h"

#include <QShowEvent>

#include <utility>

namespace qx::editing {

namespace {

DialogHooks& hooks()
{
    static DialogHooks instance;
    return instance;
}

}  // namespace

void setDialogHooks(DialogHooks h)
{
    hooks() = std::move(h);
}

const DialogHooks& dialogHooks()
{
    return hooks();
}

}  // namespace qx::editing

CPDE_Dialog::CPDE_Dialog(std::uint32_t templateId, QWidget* parent, IPDE_App* app,
    IPDE_ResourcePack* pack, QByteArray section, BOOL applyTheme, BOOL attachScrollBar,
    BOOL localize)
    : CPDE_Dialog(Kind::Modal, templateId, parent, app, pack, std::move(section), applyTheme,
          attachScrollBar, localize)
{}

CPDE_Dialog::CPDE_Dialog(Kind kind, std::uint32_t templateId, QWidget* parent, IPDE_App* app,
    IPDE_ResourcePack* pack, QByteArray section, BOOL applyTheme, BOOL attachScrollBar,
    BOOL localize)
    : QDialog(parent)
    , m_templateId(templateId)
    , m_section(std::move(section))
    , m_applyTheme(applyTheme)
    , m_attachScrollBar(attachScrollBar)
    , m_localize(localize)
    , m_app(app)
    , m_kind(kind)
{
    // The localisation id keeps the low 16 bits of the template id: 0x10005 becomes 5.
    if (templateId != 0)
        m_localizeId = static_cast<std::uint16_t>(templateId);
    if (!pack)
        return;
    m_resourceMgr = new CPDE_ResourceMgrEx(pack);
    // Only a modal dialog keeps template memory. Null afterwards means that loading failed, which
    // DoModal tests; for a page it is the normal state.
    if (kind == Kind::Modal)
        m_templateMemory = m_resourceMgr->InitModalDialog(this, templateId, parent);
    else
        m_resourceMgr->CreateDialogPage(this, templateId, parent);
}

CPDE_Dialog::~CPDE_Dialog()
{
    if (m_resourceMgr) {
        // The manager has to free the entry, so this comes before its release.
        m_resourceMgr->FreeEntry(m_templateMemory);
        m_templateMemory = nullptr;
        m_resourceMgr->Release();
        m_resourceMgr = nullptr;
    }
}

int CPDE_Dialog::DoModal()
{
    if (m_kind == Kind::Modal && m_resourceMgr && !m_templateMemory)
        return -1;
    return exec();
}

void CPDE_Dialog::showEvent(QShowEvent* event)
{
    if (!m_started) {
        // Set before the steps, so a show event raised by one of them cannot start them again.
        // Running here rather than in the constructor lets the virtual calls reach the overrides
        // of derived dialogs.
        m_started = true;
        OnNcCreate();
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

BOOL CPDE_Dialog::OnNcCreate()
{
    // The frame that owns the dialog: the parent's window, else the main frame.
    QWidget* frame = parentWidget() ? parentWidget()->window() : nullptr;
    if (!frame && m_app)
        frame = m_app->GetMainWindowHandle();
    // Only ever switches to right-to-left; a dialog already laid out that way stays so under a
    // left-to-right frame.
    if (frame && frame != this && frame->layoutDirection() == Qt::RightToLeft &&
        layoutDirection() != Qt::RightToLeft)
        setLayoutDirection(Qt::RightToLeft);
    return 1;
}

BOOL CPDE_Dialog::OnInitDialog()
{
    // The hooks and the language service all work through the program object, so without one the
    // dialog keeps its template's look and texts.
    if (!m_app)
        return 1;
    const qx::editing::DialogHooks& h = qx::editing::dialogHooks();
    if (m_attachScrollBar && h.attachScrollBar)
        h.attachScrollBar(m_app, this);
    if (m_applyTheme && h.applyTheme)
        h.applyTheme(m_app, this);
    if (m_localize)
        localizeTexts();
    return 1;
}

void CPDE_Dialog::localizeTexts()
{
    if (!m_app)
        return;
    const qx::editing::DialogHooks& h = qx::editing::dialogHooks();
    if (h.localizeDialog) {
        h.localizeDialog(m_app, m_resourceMgr, m_section, this, m_localizeId);
        return;
    }
    // The host's provider type is its own; a pack dialog is re-texted from the language file only.
    if (m_resourceMgr)
        m_app->LocalizeDialog(nullptr, m_section, this, m_localizeId);
    else
        m_app->LocalizeModuleDialog(nullptr, m_section, this, m_localizeId);
}

CPDE_PageDialog::CPDE_PageDialog(std::uint32_t templateId, QWidget* parent, IPDE_App* app,
    IPDE_ResourcePack* pack, QByteArray section, BOOL applyTheme, BOOL attachScrollBar,
    BOOL localize)
    : CPDE_Dialog(Kind::Page, templateId, parent, app, pack, std::move(section), applyTheme,
          attachScrollBar, localize)
{}
