// IGlobalWnd: the dialogs that many features share (colour pickers, file boxes, the URL editor,
// form-action editors, the password prompt, the digital IDs, the large-file confirmation),
// offered by the built-in module "CommnCtrls". A modal operation copies its results into the
// caller's variables only when the dialog ends with OK, and then answers 1; otherwise 0 and the
// caller's values stay as they were.
#pragma once

#include "host/host_types.h"
#include "pdfcore/object.h"
#include "platform/cert_store.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>

class IPDE_App;
class IPDE_PageView;
class IPDE_DocView;
class IPDE_PEDocument;
struct PDE_ViewDest;

namespace qx::pdfcore {
class Document;
}

// Colours between modules: red in the low byte, then green, then blue.
using COLORREF = std::uint32_t;

// A certificate store that the module hands out; the module owns it and deletes it when it goes.
using CPDE_CertStore = qx::platform::CertStore;
using HCERTSTORE = CPDE_CertStore*;

// A form field of the PDF core (its field dictionary) and an ordered list of them.
using PDE_FormField = qx::pdfcore::Object;
using PDE_FormFieldList = QList<qx::pdfcore::Object>;

// Called with the user data when a go-to-page dialog goes.
using PDE_GotoPageDestroyCallback = void (*)(void* userData);

// Told when a go-to-page dialog ends: chosen with the document, page view and destination of
// "Set here", or not chosen with nulls and an empty destination.
class IGW_GotoPageView_Notify {
public:
    virtual ~IGW_GotoPageView_Notify() = default;
    virtual void OnPageViewChosen(BOOL chosen, void* userData, IPDE_PEDocument* doc,
        IPDE_PageView* pageView, const PDE_ViewDest& dest) = 0;
};

class IGlobalWnd {
public:
    virtual BOOL PickColor(
        PDE_HWND parent, const QRect& anchor, COLORREF initial, COLORREF* color) = 0;
    virtual BOOL PickColorOrNone(PDE_HWND parent, const QRect& anchor, int initialNone,
        COLORREF initial, int* none, COLORREF* color) = 0;
    // The chosen icon file, empty when cancelled.
    virtual QString& BrowseIconImage(QString& path, PDE_HWND parent) = 0;
    virtual BOOL ChooseFileFormat(PDE_HWND parent, const QList<int>& formats, int* index) = 0;
    virtual void ShowGoToPageDialog(IPDE_PageView* pageView, void* userData,
        PDE_GotoPageDestroyCallback onDestroy, IGW_GotoPageView_Notify* sink) = 0;
    virtual BOOL BrowseForFile(PDE_HWND parent, QString* path) = 0;
    virtual BOOL EditURL(PDE_HWND parent, QString* url) = 0;
    virtual BOOL EditShowHideField(
        PDE_HWND parent, qx::pdfcore::Document* doc, int* show, PDE_FormField* field) = 0;
    virtual BOOL SelectMenuCommand(PDE_HWND parent, QByteArray* menuItemName) = 0;
    virtual BOOL EditSubmitForm(PDE_HWND parent, qx::pdfcore::Document* doc, int* format,
        int* method, QString* address, int* allFields, PDE_FormFieldList* fields, int* anonymous,
        QString* userName, QString* password) = 0;
    virtual BOOL EditResetForm(
        PDE_HWND parent, qx::pdfcore::Document* doc, int* allFields, PDE_FormFieldList* fields) = 0;
    virtual BOOL EditJavaScript(PDE_HWND parent, QString* script) = 0;
    virtual BOOL EditCalculationOrder(PDE_HWND parent, PDE_FormFieldList* fields) = 0;
    // kind 0 form data (FDF), 1 every data-file type, 2 XML, XDP and CSV.
    virtual BOOL ChooseFormDataFile(PDE_HWND parent, BOOL open, QString* path, int kind) = 0;
    virtual BOOL ReservedA(void* a, void* b) = 0;
    virtual BOOL ReservedB(void* a, void* b) = 0;
    virtual BOOL ReservedC(void* a, void* b, void* c, void* d, void* e) = 0;
    // Closes every modeless dialog of the owner (the document view it was opened for).
    virtual void CloseModelessDialogs(IPDE_DocView* owner) = 0;
    virtual BOOL ReservedD(
        void* a, void* b, void* c, void* d, void* e, void* f, void* g, void* h, void* i) = 0;
    // kind 0 the document open password, any other the permission password; a non-empty message
    // replaces the prompt's own text.
    virtual BOOL AskPassword(
        const QString& fileName, int kind, QString* password, const QString& message) = 0;
    virtual BOOL ReservedE(const QString& text) = 0;
    virtual HCERTSTORE AddDigitalID(PDE_HWND parent, QString* filePath, QString* password) = 0;
    virtual BOOL PurgeDigitalIDStore() = 0;
    virtual HCERTSTORE OpenDigitalIDStore() = 0;
    // The certificate in its DER form.
    virtual BOOL FindDigitalIDFile(
        const QByteArray& certificate, QString* filePath, QString* password) = 0;
    // 1 when the file lies within both limits (pages, megabytes); otherwise 0, after asking
    // when `ask` is set (the Yes or No answer in *answer, the check box in *keepChoice).
    virtual BOOL ConfirmLargeFile(qx::pdfcore::Document* doc, const QString& path, BOOL ask,
        int* answer, BOOL offerKeepChoice, int* keepChoice, int pageLimit, int sizeLimitMB) = 0;

protected:
    IGlobalWnd() = default;
    ~IGlobalWnd() = default;
    IGlobalWnd(const IGlobalWnd&) = default;
    IGlobalWnd& operator=(const IGlobalWnd&) = default;
};

// The dialogs of the module "CommnCtrls", looked up at each call; null when it is not loaded.
IGlobalWnd* GetGlobalWndInterface(IPDE_App* app);
