// The module "FreeText" (CPDE_FreeTextAnnotModule): the current text format of free-text
// annotations with its settings section, the added-font list of the format toolbar, and the
// document, application and page-organizer event handlers of free text.
#pragma once

#include "annot/freetext/freetext_format.h"
#include "host/host_types.h"
#include "host/module.h"

#include <QStringList>

#include <memory>

class CPDE_FreeTextAnnotCOToolHandler;
class CPDE_FreeTextAnnotHandler;
class CPDE_FreeTextAnnotTBToolHandler;
class CPDE_FreeTextAnnotTWToolHandler;
class IPDE_App;
class IReader_AppEventHandler;
class IReader_DocEventHandler;
class IReader_POEventHandler;

// Settings section of the current text format.
inline constexpr const char* kFreeTextFormatSection = "Annotation\\Freetext\\Format";

// Drop a tool's drag state before a page changes under it.
class IPDE_FreeTextToolReset {
public:
    virtual void Reset() = 0;

protected:
    ~IPDE_FreeTextToolReset() = default;
};

class CPDE_FreeTextAnnotModule : public IPDE_Module {
public:
    CPDE_FreeTextAnnotModule(PDE_HINSTANCE instance, IPDE_App* app);
    ~CPDE_FreeTextAnnotModule() override;
    CPDE_FreeTextAnnotModule(const CPDE_FreeTextAnnotModule&) = delete;
    CPDE_FreeTextAnnotModule& operator=(const CPDE_FreeTextAnnotModule&) = delete;

    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArrayLiteral("FreeText"); }
    BOOL LoadFrameUI() override { return 1; }
    // The "Typewriter", "Textbox" and "Callout" buttons in the Comment pane.
    BOOL LoadToolbarUI() override;
    void Reserved() override {}

    // Never null: made with its initial values and the stored settings on the first call.
    FreeTextFormat* GetCurrentFormat();
    void LoadFormatDefaults();
    void SaveFormatDefaults();
    bool HasCurrentFormat() const { return m_format != nullptr; }

    // Font names added to the format toolbar's list for the format or an edit.
    QStringList& AddedFonts() { return m_addedFonts; }
    IPDE_App* GetApp() const { return m_app; }
    CPDE_FreeTextAnnotHandler* GetHandler() const { return m_handler.get(); }
    CPDE_FreeTextAnnotTBToolHandler* GetTextBoxTool() const { return m_textBoxTool.get(); }
    CPDE_FreeTextAnnotTWToolHandler* GetTypewriterTool() const { return m_typewriterTool.get(); }
    CPDE_FreeTextAnnotCOToolHandler* GetCalloutTool() const { return m_calloutTool.get(); }

    // The callout, text-box and typewriter tools, reset in that order before page changes.
    void SetTools(IPDE_FreeTextToolReset* callout, IPDE_FreeTextToolReset* textBox,
        IPDE_FreeTextToolReset* typewriter);
    void ResetTools();

private:
    QStringList m_addedFonts;
    PDE_HINSTANCE m_instance;
    IPDE_App* m_app;
    IPDE_FreeTextToolReset* m_tools[3] = {};
    std::unique_ptr<CPDE_FreeTextAnnotHandler> m_handler;
    std::unique_ptr<CPDE_FreeTextAnnotCOToolHandler> m_calloutTool;
    std::unique_ptr<CPDE_FreeTextAnnotTBToolHandler> m_textBoxTool;
    std::unique_ptr<CPDE_FreeTextAnnotTWToolHandler> m_typewriterTool;
    std::unique_ptr<FreeTextFormat> m_format;
    std::unique_ptr<IReader_DocEventHandler> m_docEvents;
    std::unique_ptr<IReader_AppEventHandler> m_appEvents;
    std::unique_ptr<IReader_POEventHandler> m_poEvents;
};

IPDE_Module* CreateFreeTextAnnotModule(PDE_HINSTANCE instance, IPDE_App* app);
CPDE_FreeTextAnnotModule* GetFreeTextModule(IPDE_App* app);
