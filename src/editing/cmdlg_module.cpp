/*
 * Opens the editing dialogs on behalf of the host and owns what outlives a single call. Modal
 * edits such as EditURL and EditSubmitForm share one pattern: seed the dialog from the caller's
 * pointers, run it, and on OK write the results back through those that are not null and return 1.
 * Cancelling returns 0 and leaves the values unchanged. Two lists carry state between calls:
 * modeless dialogs with their owning view, and certificate stores that stay the module's property
 * until it is destroyed.
 */
#include "editing/cmdlg_module.h"

#include "editing/cmdlg_color_panel.h"
#include "editing/cmdlg_dialogs.h"
#include "editing/cmdlg_edits.h"
#include "editing/cmdlg_form_actions.h"
#include "editing/cmdlg_goto_page.h"
#include "editing/cmdlg_icon_browser.h"
#include "editing/cmdlg_js_dialog.h"
#include "editing/digital_id_store.h"
#include "editing/digital_id_wizard.h"
#include "host/app.h"
#include "host/lang.h"
#include "pdfcore/document.h"
#include "platform/prompts.h"
#include "ui/ui_manager.h"
#include "ui/ui_manager_services.h"

#include <QApplication>
#include <QFileInfo>

using namespace qx::editing;

namespace qx::editing {

// Filters are "name|pattern" pairs ended by "||". Kind 0 is returned whole, while kinds 1 and 2
// lose their first pair for saving or their last pair for opening.
QString FormDataFilter(IPDE_App* app, int kind, bool open)
{
    int id = 0;
    switch (kind) {
    case 0:
        id = kTextFormDataFilter;
        break;
    case 1:
        id = kTextDataFilesFilter;
        break;
    case 2:
        id = kTextXmlDataFilter;
        break;
    default:
        // An unknown kind gives an empty filter.
        return {};
    }
    QString filter = ProgramText(app, id);
    if (kind == 0)
        return filter;
    if (!open) {
        // Without the combined first entry: up to and including its second "|".
        const qsizetype first = filter.indexOf(u'|');
        // For saving, "All|*.a;*.b|A|*.a|B|*.b||" becomes "A|*.a|B|*.b||". Text with fewer than
        // two bars yields an empty filter.
        const qsizetype second = first < 0 ? -1 : filter.indexOf(u'|', first + 1);
        return second < 0 ? QString() : filter.mid(second + 1);
    }
    // Without the last entry.
    QStringList parts = filter.split(u'|');
    // The terminator splits into empty parts, which must go first so that the last two parts are a
    // real pair.
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    // For opening, "All|*.a;*.b|A|*.a|B|*.b||" has six parts here. Dropping two and joining again
    // gives "All|*.a;*.b|A|*.a||".
    if (parts.size() >= 2)
        parts.resize(parts.size() - 2);
    return parts.isEmpty() ? QString() : parts.join(u'|') + QStringLiteral("||");
}

}  // namespace qx::editing

CPDE_CMDlg_Module::~CPDE_CMDlg_Module()
{
    // Deleting a go-to-page dialog that is still open runs its destroy callback, but its sink is
    // not notified.
    for (Modeless& entry : m_modeless)
        delete entry.dialog.data();
    m_modeless.clear();
    // AdoptCertStore lists each store once, so none is deleted twice here.
    for (HCERTSTORE store : m_certStores)
        delete store;
    m_certStores.clear();
}

BOOL CPDE_CMDlg_Module::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    return 1;
}

BOOL CPDE_CMDlg_Module::PickColor(
    PDE_HWND parent, const QRect& anchor, COLORREF initial, COLORREF* color)
{
    CPDE_CMDlg_ColorPanel panel(m_app, parent, anchor, 0, initial, 0);
    if (panel.DoModal() != kIdOk)
        return 0;
    if (color)
        *color = panel.GetColor();
    return 1;
}

BOOL CPDE_CMDlg_Module::PickColorOrNone(PDE_HWND parent, const QRect& anchor, int initialNone,
    COLORREF initial, int* none, COLORREF* color)
{
    // Passes 1 where PickColor passes 0, and also reports the "none" state. The colour is written
    // whatever that state is, so callers should check none first.
    CPDE_CMDlg_ColorPanel panel(m_app, parent, anchor, 1, initial, initialNone);
    if (panel.DoModal() != kIdOk)
        return 0;
    if (none)
        *none = panel.GetNone();
    if (color)
        *color = panel.GetColor();
    return 1;
}

QString& CPDE_CMDlg_Module::BrowseIconImage(QString& path, PDE_HWND parent)
{
    CPDE_CMDlg_BrowseImagDlg dialog(m_app, parent);
    // Cancelling clears the caller's path instead of keeping it, so an empty result means nothing
    // was chosen. The returned reference is the argument itself.
    path = dialog.DoModal() == kIdOk ? dialog.m_path : QString();
    return path;
}

BOOL CPDE_CMDlg_Module::ChooseFileFormat(PDE_HWND parent, const QList<int>& formats, int* index)
{
    CPDE_CMDlg_FileFormatDlg dialog(m_app, parent, formats, index ? *index : 0);
    if (dialog.DoModal() != kIdOk)
        return 0;
    if (index)
        *index = dialog.GetFormat();
    return 1;
}

void CPDE_CMDlg_Module::ShowGoToPageDialog(IPDE_PageView* pageView, void* userData,
    PDE_GotoPageDestroyCallback onDestroy, IGW_GotoPageView_Notify* sink)
{
    // Allocated on the heap because the call returns while the dialog is still showing. The choice
    // arrives later through the sink, and the dialog deletes itself when finished.
    auto* dialog = new CPDE_CMDlg_GotoPageDlg(m_app, pageView, userData, onDestroy, sink);
    if (QWidget* main = m_app ? m_app->GetMainWindowHandle() : nullptr) {
        // Setting a parent resets the window flags, so Qt::Dialog is given again. Without it the
        // dialog would be embedded in the main window as a plain child.
        dialog->setParent(main, Qt::Dialog);
        // Sized before the move, since centring depends on the final size. A 300x100 dialog over a
        // 1000x800 window at the origin lands at (350, 350).
        dialog->adjustSize();
        dialog->move(main->geometry().center() - dialog->rect().center());
    }
    dialog->show();
    // Registered under its view, so CloseModelessDialogs for that view destroys it. With no page
    // view the owner is null.
    AddModelessDialog(dialog, pageView ? pageView->GetDocView() : nullptr);
}

BOOL CPDE_CMDlg_Module::BrowseForFile(PDE_HWND parent, QString* path)
{
    CPDE_CMDlg_FileDlg dialog(1, QString(), QString(),
        OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
        ProgramText(m_app, kTextAllFilesFilter), parent);
    if (dialog.DoModal() != kIdOk)
        return 0;
    if (path)
        *path = dialog.GetPathName();
    return 1;
}

BOOL CPDE_CMDlg_Module::EditURL(PDE_HWND parent, QString* url)
{
    CPDE_CMDlg_OpenURLDlg dialog(m_app, parent, url ? *url : QString());
    if (dialog.DoModal() != kIdOk)
        return 0;
    if (url)
        *url = dialog.m_url;
    return 1;
}

BOOL CPDE_CMDlg_Module::EditShowHideField(
    PDE_HWND parent, qx::pdfcore::Document* doc, int* show, PDE_FormField* field)
{
    // Without a pointer for it, show starts at 1 and the field starts default-constructed.
    CGW_ShowHideField dialog(
        m_app, parent, doc, show ? *show : 1, field ? *field : PDE_FormField());
    if (dialog.DoModal() != kIdOk)
        return 0;
    if (show)
        *show = dialog.m_show;
    if (field)
        *field = dialog.m_field;
    return 1;
}

BOOL CPDE_CMDlg_Module::SelectMenuCommand(PDE_HWND parent, QByteArray* menuItemName)
{
    CGW_SelectMenuTree dialog(m_app, parent, menuItemName ? *menuItemName : QByteArray());
    if (dialog.DoModal() != kIdOk)
        return 0;
    if (menuItemName)
        *menuItemName = dialog.m_name;
    return 1;
}

BOOL CPDE_CMDlg_Module::EditSubmitForm(PDE_HWND parent, qx::pdfcore::Document* doc, int* format,
    int* method, QString* address, int* allFields, PDE_FormFieldList* fields, int* anonymous,
    QString* userName, QString* password)
{
    // A null pointer means both that a default is used and that the result is not returned. The
    // defaults are 0 for format and method, 1 for allFields and anonymous, and empty for the rest.
    CGW_SubmitForm dialog(m_app, parent, doc, format ? *format : 0, method ? *method : 0,
        address ? *address : QString(), allFields ? *allFields : 1,
        fields ? *fields : PDE_FormFieldList(), anonymous ? *anonymous : 1,
        userName ? *userName : QString(), password ? *password : QString());
    if (dialog.DoModal() != kIdOk)
        return 0;
    if (format)
        *format = dialog.m_format;
    if (method)
        *method = dialog.m_method;
    if (address)
        *address = dialog.m_address;
    if (allFields)
        *allFields = dialog.m_allFields;
    if (fields)
        *fields = dialog.m_fields;
    if (anonymous)
        *anonymous = dialog.m_anonymous;
    if (userName)
        *userName = dialog.m_userName;
    if (password)
        *password = dialog.m_password;
    return 1;
}

BOOL CPDE_CMDlg_Module::EditResetForm(
    PDE_HWND parent, qx::pdfcore::Document* doc, int* allFields, PDE_FormFieldList* fields)
{
    CGW_ResetForm dialog(
        m_app, parent, doc, allFields ? *allFields : 1, fields ? *fields : PDE_FormFieldList());
    if (dialog.DoModal() != kIdOk)
        return 0;
    if (allFields)
        *allFields = dialog.m_allFields;
    if (fields)
        *fields = dialog.m_fields;
    return 1;
}

BOOL CPDE_CMDlg_Module::EditJavaScript(PDE_HWND parent, QString* script)
{
    CPDE_CMDlg_JSDlg dialog(m_app, parent, script ? *script : QString());
    if (dialog.DoModal() != kIdOk)
        return 0;
    if (script)
        *script = dialog.m_script;
    return 1;
}

BOOL CPDE_CMDlg_Module::EditCalculationOrder(PDE_HWND parent, PDE_FormFieldList* fields)
{
    CPDE_CMDlg_FormCtrlOrderDlg dialog(m_app, parent, fields ? *fields : PDE_FormFieldList());
    if (dialog.DoModal() != kIdOk)
        return 0;
    dialog.GetOrder(fields);
    return 1;
}

BOOL CPDE_CMDlg_Module::ChooseFormDataFile(PDE_HWND parent, BOOL open, QString* path, int kind)
{
    // The path is both the starting value and the result. The same open flag selects the dialog
    // mode and which filter entries are offered.
    CPDE_CMDlg_FileDlg dialog(open, QString(), path ? *path : QString(),
        OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING,
        FormDataFilter(m_app, kind, open != 0), parent);
    if (dialog.DoModal() != kIdOk)
        return 0;
    if (path)
        *path = dialog.GetPathName();
    return 1;
}

BOOL CPDE_CMDlg_Module::ReservedA(void*, void*)
{
    return 0;
}

BOOL CPDE_CMDlg_Module::ReservedB(void*, void*)
{
    return 0;
}

BOOL CPDE_CMDlg_Module::ReservedC(void*, void*, void*, void*, void*)
{
    return 0;
}

void CPDE_CMDlg_Module::CloseModelessDialogs(IPDE_DocView* owner)
{
    // Walks backwards because erasing shifts later entries down. Removing index 1 of three moves
    // entry 2 into its place, but that one has already been visited. An empty list ends the loop
    // at once.
    for (auto i = m_modeless.size(); i-- > 0;) {
        if (m_modeless[i].owner != owner)
            continue;
        delete m_modeless[i].dialog.data();
        m_modeless.erase(m_modeless.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

BOOL CPDE_CMDlg_Module::ReservedD(void*, void*, void*, void*, void*, void*, void*, void*, void*)
{
    return 0;
}

BOOL CPDE_CMDlg_Module::AskPassword(
    const QString& fileName, int kind, QString* password, const QString& message)
{
    // The password is output only: an incoming value is not passed to the dialog.
    CGW_PassWord dialog(
        m_app, fileName, kind, message, m_app ? m_app->GetMainWindowHandle() : nullptr);
    if (dialog.DoModal() != kIdOk)
        return 0;
    if (password)
        *password = dialog.m_password;
    return 1;
}

BOOL CPDE_CMDlg_Module::ReservedE(const QString&)
{
    return 0;
}

HCERTSTORE CPDE_CMDlg_Module::AddDigitalID(PDE_HWND parent, QString* filePath, QString* password)
{
    // Releasing the result hands ownership to the module's list, so the caller may use the
    // returned store but must not delete it. A null result passes through unlisted.
    return AdoptCertStore(RunDigitalIDWizard(m_app, parent, filePath, password).release());
}

BOOL CPDE_CMDlg_Module::PurgeDigitalIDStore()
{
    DigitalIDStore().Purge();
    return 1;
}

HCERTSTORE CPDE_CMDlg_Module::OpenDigitalIDStore()
{
    DigitalIDStore store;
    // Purged before opening, so the store handed out reflects the purge.
    store.Purge();
    return AdoptCertStore(store.OpenStoreFile().release());
}

BOOL CPDE_CMDlg_Module::FindDigitalIDFile(
    const QByteArray& certificate, QString* filePath, QString* password)
{
    return DigitalIDStore().FindIDFile(
               qx::platform::Certificate::fromDer(certificate), filePath, password)
        ? 1
        : 0;
}

// Returns 1 only when neither limit is exceeded. Otherwise it returns 0, even if the user answers
// yes, so the caller has to read the answer. When ask is 0, nothing is shown and the answer is
// left untouched.
BOOL CPDE_CMDlg_Module::ConfirmLargeFile(qx::pdfcore::Document* doc, const QString& path, BOOL ask,
    int* answer, BOOL offerKeepChoice, int* keepChoice, int pageLimit, int sizeLimitMB)
{
    const QString name = QFileInfo(path).fileName();
    int pages = 0;
    if (doc && !doc->isNull()) {
        try {
            pages = doc->pageCount();
        } catch (...) {
            // A document whose page count cannot be read counts as 0 pages, which leaves the
            // decision to the file size.
            pages = 0;
        }
    }
    QString message;
    // The page limit takes precedence, and the file size is examined only if it is not exceeded. A
    // count equal to the limit passes.
    if (doc && pages > pageLimit) {
        message = ProgramText(m_app, kTextLargeFilePages)
                      .replace(QLatin1String("%s"), name)
                      .replace(QLatin1String("%d"), QString::number(pageLimit));
    } else {
        const QFileInfo info(path);
        const qint64 size = info.exists() ? info.size() : 0;
        // Widened to 64 bits because a limit of 2048 MB already overflows int. With a limit of 50,
        // a file of exactly 52428800 bytes passes. A missing file counts as 0 bytes.
        if (size > static_cast<qint64>(sizeLimitMB) * 1048576)
            message = ProgramText(m_app, kTextLargeFileSize)
                          .replace(QLatin1String("%s"), name)
                          .replace(QLatin1String("%d"), QString::number(sizeLimitMB));
    }
    // Reset before the early returns, so the caller gets a defined value on each path.
    if (keepChoice)
        *keepChoice = 0;
    if (message.isEmpty())
        return 1;
    if (!ask)
        return 0;
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    PDE_MessageBoxCheckBox check;
    check.showCheckBox = keepChoice ? 1 : 0;
    check.checkBoxLabel = kTextKeepChoice;
    // Without a UI manager nobody can be asked, and the result is a no.
    const int result = ui ? ui->MessageBox(message, qx::platform::MB_YESNO, QString(), &check, 0,
                                QApplication::activeWindow())
                          : qx::platform::IDNO;
    if (answer)
        *answer = result;
    if (offerKeepChoice && keepChoice)
        *keepChoice = check.checked;
    return 0;
}

void CPDE_CMDlg_Module::AddModelessDialog(QWidget* dialog, IPDE_DocView* owner)
{
    if (dialog)
        m_modeless.push_back({dialog, owner});
}

HCERTSTORE CPDE_CMDlg_Module::AdoptCertStore(HCERTSTORE store)
{
    // The duplicate check matters because the destructor deletes every entry, and a store listed
    // twice would be freed twice.
    if (store && std::find(m_certStores.begin(), m_certStores.end(), store) == m_certStores.end())
        m_certStores.push_back(store);
    return store;
}

IPDE_Module* CreateCommonDialogsModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    return qx::host::plainModuleFactory<CPDE_CMDlg_Module>(instance, app);
}

IGlobalWnd* GetGlobalWndInterface(IPDE_App* app)
{
    if (!app)
        return nullptr;
    // The name is a lookup key and has to match the registered module name exactly, spelling
    // included. The cast gives null when the lookup finds nothing or finds a module of another
    // type.
    return dynamic_cast<CPDE_CMDlg_Module*>(app->GetModuleByName(QByteArrayLiteral("CommnCtrls")));
}
