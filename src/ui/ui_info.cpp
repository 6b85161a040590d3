/*
 * Answers the bars' questions by passing them on to the host application, its UI manager and main
 * window, or the hooks given at construction. The application is looked up again on each call that
 * needs it, and a missing link on the way gives an empty, zero or null answer. The free functions
 * at the end work through one process-wide hook pointer, so SetUIInfo has to run before shortcut
 * texts, the bar direction or dialog theming can take effect.
 */
#include "ui/ui_info.h"

#include "host/app.h"
#include "host/lang.h"
#include "host/registry_manager.h"
#include "host/shell_routines.h"
#include "ui/accelerator.h"
#include "ui/bar_frame.h"
#include "ui/toolbar_impl.h"
#include "ui/toolbar_set.h"
#include "ui/ui_manager_impl.h"
#include "ui/window_theme.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>

namespace {

IBCGUIInfo* g_uiInfo = nullptr;
int g_pngLoads = 0;

// The cast gives null both for a missing manager and for one of another class, so callers need a
// single null check.
CPE_UIMgrImpl* uiMgrOf(IPDE_App* app)
{
    return app ? dynamic_cast<CPE_UIMgrImpl*>(app->GetUIMgr()) : nullptr;
}

// The bar frame whose toolbars and accelerators answer: the in-place frame while a document is
// served in place, else the main frame.
IReader_BarFrame* activeBarFrame(IPDE_App* app)
{
    CPE_UIMgrImpl* mgr = uiMgrOf(app);
    if (!mgr)
        return nullptr;
    if (mgr->IsInPlaceActive() && mgr->InPlaceFrame())
        return mgr->InPlaceFrame();
    return mgr->MainFrame();
}

}  // namespace

CBCGUIInfo::CBCGUIInfo(AppHooks hooks)
    : m_hooks(std::move(hooks))
{}

IPDE_App* CBCGUIInfo::app() const
{
    // A given hook decides alone, even when it returns null; the host facade is asked only when
    // there is no hook.
    return m_hooks.app ? m_hooks.app() : qx::host::ProcessApp();
}

QString& CBCGUIInfo::GetToolBarName(QString& out, int toolbarId)
{
    out.clear();
    IReader_BarFrame* frame = activeBarFrame(app());
    CPE_ToolsUIMgr* set = frame ? frame->GetToolBarSet() : nullptr;
    if (!set)
        return out;
    // Runs from the last bar to the first, so when two bars share a control id the later one gives
    // the name. Bars with their own images are passed over.
    for (int i = set->GetCount() - 1; i >= 0; --i) {
        CPE_ToolBarImpl* bar = set->GetToolBar(i);
        if (bar && !bar->HasOwnImages() && bar->GetControlId() == toolbarId) {
            out = QString::fromUtf8(bar->GetName());
            break;
        }
    }
    return out;
}

PDE_AccelRecord& CBCGUIInfo::GetAccelerator(PDE_AccelRecord& out, int commandId)
{
    // Clearing first means that a command without an accelerator comes back with key 0, which
    // ShortcutTextOf reads as no shortcut.
    out = PDE_AccelRecord();
    CPE_UIMgrImpl* mgr = uiMgrOf(app());
    IReader_BarFrame* frame = mgr ? mgr->MainFrame() : nullptr;
    CPE_AccelMgr* accel = frame ? frame->GetAccelMgr() : nullptr;
    const CPE_AccelTable::Record* record = accel ? accel->m_effective.Lookup(commandId) : nullptr;
    if (record) {
        out.flags = record->flags;
        out.key = record->key;
        out.commandId = static_cast<std::uint32_t>(commandId);
    }
    return out;
}

BOOL CBCGUIInfo::IsClassicToolbarMode()
{
    IPDE_App* a = app();
    if (!a || !a->GetMainWindowHandle())
        return 0;
    // A missing registry or value counts as 0 and so as classic; any other number gives 0. Without
    // a main window the answer is 0 before the registry is read.
    IReader_RegistryManager* registry = a->GetRegistryManager();
    const int tabbed = registry ? registry->GetProfileInt(QStringLiteral("Windows\\Toolbars"),
                                      QStringLiteral("TabbedToolbar"), 0)
                                : 0;
    return tabbed == 0;
}

BOOL CBCGUIInfo::IsReadMode()
{
    CPE_UIMgrImpl* mgr = uiMgrOf(app());
    return mgr && mgr->MainFrame() ? mgr->MainFrame()->IsReadMode() : 0;
}

QWidget* CBCGUIInfo::GetMainWindow()
{
    IPDE_App* a = app();
    return a ? a->GetMainWindowHandle() : nullptr;
}

BOOL CBCGUIInfo::IsDefaultLanguage()
{
    return GetLanguageId() == 0;
}

BOOL CBCGUIInfo::IsRightToLeft()
{
    IPDE_App* a = app();
    return a ? a->IsRightToLeftLanguage() : 0;
}

int CBCGUIInfo::GetLanguageId()
{
    // Stays 0 without an application, so IsDefaultLanguage then answers yes.
    int id = 0;
    if (IPDE_App* a = app())
        a->QueryLanguageId(id);
    return id;
}

BOOL CBCGUIInfo::IsServerMode()
{
    return m_hooks.isServerMode ? m_hooks.isServerMode() : 0;
}

void* CBCGUIInfo::GetRecentFileList()
{
    return m_hooks.recentFileList ? m_hooks.recentFileList() : nullptr;
}

// Without an application the caller's string comes back as it was passed in, not emptied as in
// GetToolBarName.
QString& CBCGUIInfo::LoadString(QString& out, int stringId)
{
    if (IPDE_App* a = app())
        a->LoadModuleString(out, nullptr, QByteArray(qx::host::kProgramSection), stringId);
    return out;
}

int CBCGUIInfo::ApplyTheme(QWidget* window)
{
    IPDE_App* a = app();
    IReader_UIMgr* mgr = a ? a->GetUIMgr() : nullptr;
    IReader_Theme* theme = mgr ? mgr->GetTheme() : nullptr;
    return theme ? theme->ApplyTheme(window) : 0;
}

void CBCGUIInfo::LocalizeDialog(QWidget* dialog, int dialogId)
{
    if (dialog)
        TranslateDialogWindow(
            QByteArray(qx::host::kProgramSection), dialog, static_cast<unsigned>(dialogId));
}

PDE_HMODULE CBCGUIInfo::LoadLibrary(const QString& name, int location)
{
    IPDE_App* a = app();
    return a ? a->LoadLibraryFrom(name, location) : PDE_HMODULE();
}

BOOL CBCGUIInfo::FreeLibrary(PDE_HMODULE module)
{
    IPDE_App* a = app();
    return a ? a->FreeLibrary(module) : 0;
}

QImage CBCGUIInfo::LoadPngBitmap(int resourceId)
{
    if (resourceId <= 0)
        return {};
    // Counts attempts, whether or not an image results: calls with ids 0, 5 and 5 add 2.
    ++g_pngLoads;
    return LoadPngAsBitmapHandle(nullptr, static_cast<unsigned>(resourceId));
}

int CBCGUIInfo::PngLoads()
{
    return g_pngLoads;
}

QString& CBCGUIInfo::GetAppDataFolder(QString& out)
{
    if (IPDE_App* a = app())
        a->GetAppDataFolder(out);
    return out;
}

// ---------------------------------------------------------------------------------------------

IBCGUIInfo* qx::ui::UIInfo()
{
    return g_uiInfo;
}

// Stores the pointer without taking ownership; whoever deletes the object must first set null
// here.
void qx::ui::SetUIInfo(IBCGUIInfo* info)
{
    g_uiInfo = info;
}

QString qx::ui::ShortcutTextOf(int commandId)
{
    if (!g_uiInfo)
        return {};
    PDE_AccelRecord record;
    g_uiInfo->GetAccelerator(record, commandId);
    return record.key ? AcceleratorText(record.flags, record.key) : QString();
}

Qt::LayoutDirection qx::ui::BarLayoutDirection()
{
    return g_uiInfo && g_uiInfo->IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

namespace {

// Themes each dialog window of the program once, when it is first polished.
class DialogThemer : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            // A dialog polished while no hook is installed is not marked, so a later polish can
            // still theme it.
            if (dialog && dialog->isWindow() && !dialog->property("qx_themed").toBool() &&
                g_uiInfo) {
                // Marked before theming, so that another polish event raised by ApplyTheme does
                // not theme the dialog again.
                dialog->setProperty("qx_themed", true);
                g_uiInfo->ApplyTheme(dialog);
            }
        }
        // The event is only observed and goes on to the dialog.
        return false;
    }
};

// Becomes null when the filter is deleted, which lets ThemeProgramDialogs make a new one later.
QPointer<DialogThemer> g_dialogThemer;

}  // namespace

void qx::ui::ThemeProgramDialogs(bool on)
{
    if (on && !g_dialogThemer && qApp) {
        g_dialogThemer = new DialogThemer;
        qApp->installEventFilter(g_dialogThemer);
    } else if (!on && g_dialogThemer) {
        // Qt drops a deleted object from the application's event filters, so no separate removal
        // is needed.
        delete g_dialogThemer.data();
    }
}
