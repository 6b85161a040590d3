// The built-in module "CommnCtrls": a service module that adds nothing to the frame and offers the
// shared dialogs through IGlobalWnd.
#pragma once

#include "editing/global_wnd.h"
#include "host/module.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace qx::editing {

// Texts of the module (section "QelPDF").
inline constexpr int kTextAllFilesFilter = 4473;
inline constexpr int kTextFormDataFilter = 4474;
inline constexpr int kTextDataFilesFilter = 4478;
inline constexpr int kTextXmlDataFilter = 6416;
inline constexpr int kTextLargeFileSize = 6493;
inline constexpr int kTextLargeFilePages = 6496;
inline constexpr int kTextKeepChoice = 6497;

// The filter of the form-data box for a kind, cut for the open or the save box.
QString FormDataFilter(IPDE_App* app, int kind, bool open);

}  // namespace qx::editing

// One heap object serves both interfaces, so a caller may hold it as IPDE_Module or as IGlobalWnd,
// and Release ends it for both. It keeps two lists of resources, the open modeless dialogs and the
// certificate stores it has handed out, so a caller must be done with such a store before the
// module goes.
class CPDE_CMDlg_Module : public IPDE_Module, public IGlobalWnd {
public:
    CPDE_CMDlg_Module() = default;
    ~CPDE_CMDlg_Module() override;
    // Copying is ruled out because two modules would then list the same dialogs and store handles,
    // and both would try to delete them.
    CPDE_CMDlg_Module(const CPDE_CMDlg_Module&) = delete;
    CPDE_CMDlg_Module& operator=(const CPDE_CMDlg_Module&) = delete;

    // IPDE_Module
    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    // There is no reference count: one call destroys the module, so it must have been made with
    // new, and no pointer to it may be used afterwards, the IGlobalWnd one included.
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArrayLiteral("CommnCtrls"); }
    BOOL LoadFrameUI() override { return 1; }
    BOOL LoadToolbarUI() override { return 1; }
    void Reserved() override {}

    // IGlobalWnd
    BOOL PickColor(
        PDE_HWND parent, const QRect& anchor, COLORREF initial, COLORREF* color) override;
    BOOL PickColorOrNone(PDE_HWND parent, const QRect& anchor, int initialNone, COLORREF initial,
        int* none, COLORREF* color) override;
    QString& BrowseIconImage(QString& path, PDE_HWND parent) override;
    BOOL ChooseFileFormat(PDE_HWND parent, const QList<int>& formats, int* index) override;
    void ShowGoToPageDialog(IPDE_PageView* pageView, void* userData,
        PDE_GotoPageDestroyCallback onDestroy, IGW_GotoPageView_Notify* sink) override;
    BOOL BrowseForFile(PDE_HWND parent, QString* path) override;
    BOOL EditURL(PDE_HWND parent, QString* url) override;
    BOOL EditShowHideField(
        PDE_HWND parent, qx::pdfcore::Document* doc, int* show, PDE_FormField* field) override;
    BOOL SelectMenuCommand(PDE_HWND parent, QByteArray* menuItemName) override;
    BOOL EditSubmitForm(PDE_HWND parent, qx::pdfcore::Document* doc, int* format, int* method,
        QString* address, int* allFields, PDE_FormFieldList* fields, int* anonymous,
        QString* userName, QString* password) override;
    BOOL EditResetForm(PDE_HWND parent, qx::pdfcore::Document* doc, int* allFields,
        PDE_FormFieldList* fields) override;
    BOOL EditJavaScript(PDE_HWND parent, QString* script) override;
    BOOL EditCalculationOrder(PDE_HWND parent, PDE_FormFieldList* fields) override;
    BOOL ChooseFormDataFile(PDE_HWND parent, BOOL open, QString* path, int kind) override;
    BOOL ReservedA(void* a, void* b) override;
    BOOL ReservedB(void* a, void* b) override;
    BOOL ReservedC(void* a, void* b, void* c, void* d, void* e) override;
    void CloseModelessDialogs(IPDE_DocView* owner) override;
    BOOL ReservedD(
        void* a, void* b, void* c, void* d, void* e, void* f, void* g, void* h, void* i) override;
    BOOL AskPassword(
        const QString& fileName, int kind, QString* password, const QString& message) override;
    BOOL ReservedE(const QString& text) override;
    HCERTSTORE AddDigitalID(PDE_HWND parent, QString* filePath, QString* password) override;
    BOOL PurgeDigitalIDStore() override;
    HCERTSTORE OpenDigitalIDStore() override;
    BOOL FindDigitalIDFile(
        const QByteArray& certificate, QString* filePath, QString* password) override;
    BOOL ConfirmLargeFile(qx::pdfcore::Document* doc, const QString& path, BOOL ask, int* answer,
        BOOL offerKeepChoice, int* keepChoice, int pageLimit, int sizeLimitMB) override;

    // The open modeless dialogs: the module owns them until their owner closes them or the
    // module goes.
    void AddModelessDialog(QWidget* dialog, IPDE_DocView* owner);
    // Counts list entries, not living widgets: an entry whose dialog was destroyed elsewhere still
    // counts for as long as it stays in m_modeless.
    int CountModelessDialogs() const { return static_cast<int>(m_modeless.size()); }
    // Takes the store into the handed-out stores (at most once); the module deletes them.
    HCERTSTORE AdoptCertStore(HCERTSTORE store);
    // AdoptCertStore lists a store at most once, so this is the number of different handles, even
    // if the same one is adopted twice.
    int CountCertStores() const { return static_cast<int>(m_certStores.size()); }

    // Null on a newly constructed module, until m_app is set.
    IPDE_App* GetApp() const { return m_app; }

private:
    struct Modeless {
        // A QPointer turns null by itself when the widget is deleted, for instance by its parent
        // widget, so test it before use.
        QPointer<QWidget> dialog;
        // A plain pointer that nothing clears when the view goes, unlike the dialog beside it. It
        // tells whose dialog this is, so compare it rather than call through it unless the view is
        // known to exist.
        IPDE_DocView* owner;
    };

    PDE_HINSTANCE m_instance = nullptr;
    IPDE_App* m_app = nullptr;
    std::vector<Modeless> m_modeless;
    // Raw handles: destroying the vector closes none of them, so the module's destructor has to go
    // through them itself.
    std::vector<HCERTSTORE> m_certStores;
};

// The factory of the host's "CommnCtrls" row.
IPDE_Module* CreateCommonDialogsModule(PDE_HINSTANCE instance, IPDE_App* app);
