// The settings core of a printer driver library: one object per process owning the settings
// store, the language service, the property sheet and its page procedures, the font face
// pairs, the printer of the current sheet and the ordered list of plug-ins.
#pragma once

#include "fxc_printcore/fxc_data_exchange.h"
#include "fxc_printcore/fxc_devmode.h"
#include "fxc_printcore/fxc_language.h"
#include "fxc_printcore/fxc_property_sheet.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace qx::fxc {

class IFXC_PluginModule {
public:
    virtual ~IFXC_PluginModule() = default;
    // Deletes the plug-in's pages and the plug-in.
    virtual void Release() = 0;
    virtual void LoadDefaults() = 0;
    virtual void SaveDefaults() = 0;
    virtual BOOL IsEnabled() = 0;
    virtual BOOL ProcessDocument(void* document, int unused, BOOL suppress) = 0;
    virtual BOOL CreatePages(void* unused) = 0;
};

// The printer of the current property sheet.
struct FXC_PrinterInfo {
    HANDLE printer = nullptr;                 // as the caller gave it
    std::unique_ptr<CFXC_Printer> allAccess;  // opened by name with all access; null on failure
    BOOL saveAsDefault = 0;
    BOOL noOutputDevMode = 0;
    char16_t printerName[256] = {};
};

using FXC_FontFacePair = std::pair<QString, QString>;  // (listed name, paired name)

class IFXC_CoreModule {
public:
    virtual void Release() = 0;
    virtual ~IFXC_CoreModule() = default;
    virtual const std::vector<FXC_FontFacePair>& GetFontFaceList() = 0;
    virtual IFXC_PropertySheet* GetPropertySheet() = 0;
    virtual IFXC_DataExchange* GetDataExchange(int unused) = 0;
    // The mirror path of a file; 0 (the system has no file virtualisation).
    virtual BOOL GetVirtualizedPath(const char16_t* path, char16_t* out) = 0;
    virtual IFXC_PropertyProcMap* GetPropertyProcMap() = 0;
    virtual IFXC_Language* GetLanguage() = 0;
    virtual FXC_DEVMODE* GetDevMode() = 0;
    virtual void SetDevMode(FXC_DEVMODE* dm) = 0;
    virtual void SetDefaultsChanged() = 0;
    virtual void ClearDefaultsChanged() = 0;
    virtual BOOL AreDefaultsChanged() = 0;
    virtual void ApplyDefaults() = 0;
    virtual void SaveDefaults() = 0;
    virtual FXC_PrinterInfo* GetPrinterInfo() = 0;
    virtual void RegisterPlugin(IFXC_PluginModule* plugin) = 0;
    virtual int GetFirstPluginPosition() = 0;
    virtual IFXC_PluginModule* GetNextPlugin(int& position) = 0;
    virtual void FindFontFace(QString& out, const QString& name) = 0;
    virtual void FindFontFaceLoose(QString& out, const QString& name) = 0;
};

class CFXC_CoreModule : public IFXC_CoreModule {
public:
    CFXC_CoreModule();
    ~CFXC_CoreModule() override;
    // Starts the core: the window map emptied, the settings store, the language service of
    // `libraryFolder`, the font face pairs and the user's settings key.
    void Initialize(HINSTANCE instance, const QString& libraryFolder);

    void Release() override;
    const std::vector<FXC_FontFacePair>& GetFontFaceList() override;
    IFXC_PropertySheet* GetPropertySheet() override;
    IFXC_DataExchange* GetDataExchange(int) override { return m_dataExchange.get(); }
    BOOL GetVirtualizedPath(const char16_t* path, char16_t* out) override;
    IFXC_PropertyProcMap* GetPropertyProcMap() override;
    IFXC_Language* GetLanguage() override { return m_language.get(); }
    FXC_DEVMODE* GetDevMode() override { return m_devMode; }
    void SetDevMode(FXC_DEVMODE* dm) override { m_devMode = dm; }
    void SetDefaultsChanged() override { m_defaultsChanged = 1; }
    void ClearDefaultsChanged() override { m_defaultsChanged = 0; }
    BOOL AreDefaultsChanged() override { return m_defaultsChanged; }
    void ApplyDefaults() override;
    void SaveDefaults() override;
    FXC_PrinterInfo* GetPrinterInfo() override;
    void RegisterPlugin(IFXC_PluginModule* plugin) override;
    int GetFirstPluginPosition() override { return m_plugins.empty() ? 0 : 1; }
    IFXC_PluginModule* GetNextPlugin(int& position) override;
    void FindFontFace(QString& out, const QString& name) override;
    void FindFontFaceLoose(QString& out, const QString& name) override;

    // The pairs of a face-name list: each entry paired with itself; an entry that begins with a
    // blank pairs the next entry with its trimmed self. Duplicate pairs are dropped.
    static std::vector<FXC_FontFacePair> PairsOf(const std::vector<QString>& entries);
    // Sets the face-name list the pairs are built from (tests); the installed faces otherwise.
    void SetFaceNamesForTesting(const std::vector<QString>& entries);

private:
    BOOL m_defaultsChanged = 1;
    FXC_DEVMODE* m_devMode = nullptr;
    std::vector<FXC_FontFacePair> m_fontFaces;
    bool m_fontFacesBuilt = false;
    std::unique_ptr<FXC_PrinterInfo> m_printerInfo;
    std::unique_ptr<IFXC_Language> m_language;
    std::unique_ptr<IFXC_PropertySheet> m_propertySheet;
    std::unique_ptr<IFXC_DataExchange> m_dataExchange;
    std::unique_ptr<IFXC_PropertyProcMap> m_procMap;
    std::vector<IFXC_PluginModule*> m_plugins;
};

// The process's core, null when none was made; it never makes one.
IFXC_CoreModule* GetCoreModule();
// The process's core, made and initialised on the first call.
IFXC_CoreModule* GetCoreModuleInstance(HINSTANCE instance);

// The print module: the library's module instance (its resources).
class CFXC_PrintModule {
public:
    virtual ~CFXC_PrintModule();
    HINSTANCE Instance() { return m_resources.Instance(); }
    CFXC_Resources& Resources() { return m_resources; }
    bool initialised = false;

private:
    CFXC_Resources m_resources;
};
CFXC_PrintModule* GetPrintModule();
void DeletePrintModule();

// A plug-in's registration function: the plug-in made on first use and given the instance;
// null when it cannot be had (it is then not registered).
using FXC_PluginFactory = IFXC_PluginModule* (*)(HINSTANCE instance);
// The plug-ins of the subsystem. The user-interface driver registers them in this order, the
// graphics driver as header/footer, watermark, base, security.
enum class FXC_Plugin { Base, Watermark, HeadFoot, Security };
// Sets the registration function of a plug-in (null: none); each plug-in sets its own.
void SetPluginFactory(FXC_Plugin plugin, FXC_PluginFactory factory);
// Sets the registration functions of all four plug-ins (each driver library does so at load).
void SetPrinterPluginFactories();
// The registration functions set, in the user-interface driver's or the graphics driver's order.
std::vector<FXC_PluginFactory> UiPluginFactories();
std::vector<FXC_PluginFactory> DriverPluginFactories();

// ---- The user-interface driver's load, unload and exports ----
// At load: the core, a new settings file, the plug-ins registered, their pages made and their
// defaults loaded. At unload: the settings file deleted, the core released.
void LoadUiDriver(const QString& libraryFolder);
void UnloadUiDriver();
std::int32_t DocumentPropertySheets(
    qx::platform::UiPropSheetInfo* info, qx::platform::UiDocumentPropertyHeader* header);
std::int32_t DevicePropertySheets(qx::platform::UiPropSheetInfo* info);

}  // namespace qx::fxc
