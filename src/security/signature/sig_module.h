// CSG_Module: the module "Signature". It owns the signature handler manager and a cache of page
// bitmaps, answers the preferences of the settings section "Signature", names the folder of the
// appearance styles, shows the signature message boxes and holds the slot through which an
// outside signer is plugged in.
#pragma once

#include "host/handlers.h"
#include "host/module.h"
#include "pdfcore/bitmap.h"
#include "security/signature/sig_annot_handler.h"
#include "security/signature/signature_handler.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class CPE_CorePage;
class CPDE_UndoImpl;
class CSG_EventHandler;
class SG_UIMGR;

inline constexpr char kSignatureModuleName[] = "Signature";
inline constexpr char kSignatureSection[] = "Signature";
// The message-box styles of the signature side.
inline constexpr unsigned kSigMessageError = 16;
inline constexpr unsigned kSigMessageInformation = 64;
// The status the platform gives an operation the user cancelled.
inline constexpr int kSigStatusCancelled = 1223;
inline constexpr int kPageRenderSliceMs = 500;

class CSG_Module : public IPDE_Module, public ISG_SignatureModule, public ISignature3Handler {
public:
    // The loaded "Signature" module of the host, else a new one; null when it cannot be set up.
    static CSG_Module* Create(IPDE_App* app);

    explicit CSG_Module(IPDE_App* app);
    ~CSG_Module() override;
    CSG_Module(const CSG_Module&) = delete;
    CSG_Module& operator=(const CSG_Module&) = delete;

    // IPDE_Module
    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArray(kSignatureModuleName); }
    BOOL LoadFrameUI() override { return 1; }
    BOOL LoadToolbarUI() override;
    void Reserved() override {}

    // ISG_SignatureModule
    IPDE_App* GetApp() override { return m_app; }
    ISG_SignatureHandlersMgr* GetHandlersMgr() override { return m_handlersMgr.get(); }
    int CountSignatures(IPDE_PEDocument* document) override;
    CSG_SignatureF* GetSignature(IPDE_PEDocument* document, int index) override;
    CSG_SignatureF* FindSignature(CPDE_Annot* annot) override;
    void RemoveSignature(CPDE_Annot* annot) override;
    void ClearSignature(CSG_SignatureF* field) override;
    IPDE_AnnotFiller* CreateFiller(CSG_AnnotHandler* handler) override;
    IPDE_AnnotDesigner* CreateDesigner(CSG_AnnotHandler* handler) override;

    // ISignature3Handler: the host's CallSignature3Handler sets the outside signer.
    int Call(void* argument) override { return SetOutsideSigner(argument); }
    // 0 for null (nothing changes), else stores the object and answers 1.
    int SetOutsideSigner(void* signer);
    void* GetOutsideSigner() const override { return m_outsideSigner; }

    // Preferences of the section "Signature".
    BOOL IsInstantlySign();
    void SetInstantlySign(BOOL value);
    BOOL IsNameSigned();
    void SetNameSigned(BOOL value);
    BOOL IsOpenWithCheck();
    void SetOpenWithCheck(BOOL value);
    BOOL IsShowNoCertPrompt();
    void SetShowNoCertPrompt(BOOL value);
    BOOL IsShowPESPDialog();
    void SetShowPESPDialog(BOOL value);
    QString GetDefaultSigner();
    void SetDefaultSigner(const QString& value);
    QString GetDefaultSigStyles();
    void SetDefaultSigStyles(const QString& value);

    // The UI manager's message box, every argument passed on.
    int MessageBox(const QString& text, unsigned style, const QString& caption,
        void* checkBox = nullptr, int value = 0, PDE_HWND owner = nullptr);
    // The host's application-data folder, then "Signature/"; the folder is made on every call.
    QString& GetSignatureFolder(QString& out);
    // The page drawn at one pixel per point over white, made once and kept; null (kept too)
    // when its rendering does not finish in the first 500 ms slice.
    const qx::pdfcore::Bitmap* GetPageBitmap(CPE_CorePage* page);
    void ClearPageBitmaps();
    // The number of page renders started (for the cache's users to tell a kept bitmap).
    int GetPageRenderCount() const { return m_pageRenders; }
    // How long a page render may take before it is given up (500 ms).
    void SetPageRenderSlice(int ms) { m_pageRenderSliceMs = ms; }
    CPDE_UndoImpl* GetUndo();
    CSG_EventHandler* GetEventHandler() const { return m_eventHandler.get(); }
    // The commands, the "Sign" buttons and the Signature tool; made with the module.
    SG_UIMGR* GetUIMgr() const { return m_uiMgr.get(); }

    int GetLastSignStatus() const { return m_lastSignStatus; }
    void SetLastSignStatus(int status) { m_lastSignStatus = status; }

private:
    BOOL Init();
    int readInt(const char* name, int defaultValue);
    void writeInt(const char* name, BOOL value);

    IPDE_App* m_app;
    int m_lastSignStatus = 0;
    std::unique_ptr<CSG_SigHandlersMgr> m_handlersMgr;
    std::unique_ptr<CSG_EventHandler> m_eventHandler;
    std::unique_ptr<SG_UIMGR> m_uiMgr;
    std::map<CPE_CorePage*, std::unique_ptr<qx::pdfcore::Bitmap>> m_pageBitmaps;
    int m_pageRenders = 0;
    int m_pageRenderSliceMs = kPageRenderSliceMs;
    void* m_outsideSigner = nullptr;
    bool m_menuAdded = false;
    // Field objects made on first use for widgets that no document collection holds.
    std::vector<std::unique_ptr<CSG_SignatureF>> m_fields;
};

// The module-table factory of the row "Signature".
IPDE_Module* CreateSignatureModule(PDE_HINSTANCE instance, IPDE_App* app);
// The host's "Signature" module, or null.
CSG_Module* GetSignatureModule(IPDE_App* app);
