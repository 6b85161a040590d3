#include "fxc_printcore/fxc_core_module.h"

#include "fxc_printcore/fxc_profile.h"
#include "fxc_printcore/fxc_window.h"

#include "pdfcore/installed_faces.h"

#include <QFile>

#include <array>
#include <cstring>

namespace qx::fxc {

using namespace qx::platform;

namespace {

CFXC_CoreModule*& theCore()
{
    static CFXC_CoreModule* core = nullptr;
    return core;
}

CFXC_PrintModule*& thePrintModule()
{
    static CFXC_PrintModule* module = nullptr;
    return module;
}

std::optional<std::vector<QString>>& faceNamesForTesting(CFXC_CoreModule* core)
{
    static std::map<CFXC_CoreModule*, std::optional<std::vector<QString>>> names;
    return names[core];
}

QString withoutBlanksAndDashes(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (c != u' ' && c != u'-')
            out += c;
    return out;
}

}  // namespace

// ---- CFXC_CoreModule ----

CFXC_CoreModule::CFXC_CoreModule() = default;

CFXC_CoreModule::~CFXC_CoreModule()
{
    if (theCore() == this)
        theCore() = nullptr;
}

void CFXC_CoreModule::Initialize(HINSTANCE instance, const QString& libraryFolder)
{
    CFXC_Window::ClearWindowMap();
    m_dataExchange = std::make_unique<CFXC_DataExchange>();
    auto language = std::make_unique<CFXC_Language>();
    language->SetInstance(instance);
    language->LoadLanguageFile(libraryFolder);
    m_language = std::move(language);
    GetFontFaceList();
    CreateUserSettingsKey();
}

void CFXC_CoreModule::Release()
{
    for (IFXC_PluginModule* plugin : std::vector<IFXC_PluginModule*>(m_plugins))
        plugin->Release();
    CFXC_Window::ClearWindowMap();
    m_plugins.clear();
    faceNamesForTesting(this).reset();
    delete this;
}

std::vector<FXC_FontFacePair> CFXC_CoreModule::PairsOf(const std::vector<QString>& entries)
{
    std::vector<FXC_FontFacePair> pairs;
    auto add = [&pairs](const QString& listed, const QString& paired) {
        for (const FXC_FontFacePair& p : pairs)
            if (p.first == listed && p.second == paired)
                return;
        pairs.emplace_back(listed, paired);
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const QString& entry = entries[i];
        if (entry.startsWith(u' ') && i + 1 < entries.size()) {
            add(entries[i + 1], entry.trimmed());
            continue;  // the next entry is also taken as an entry of its own
        }
        add(entry, entry);
    }
    return pairs;
}

void CFXC_CoreModule::SetFaceNamesForTesting(const std::vector<QString>& entries)
{
    faceNamesForTesting(this) = entries;
    m_fontFacesBuilt = false;
    m_fontFaces.clear();
}

const std::vector<FXC_FontFacePair>& CFXC_CoreModule::GetFontFaceList()
{
    if (!m_fontFacesBuilt) {
        std::vector<QString> entries;
        if (faceNamesForTesting(this)) {
            entries = *faceNamesForTesting(this);
        } else {
            for (const std::string& name : qx::pdfcore::installedTrueTypeFaceNames())
                entries.push_back(QString::fromStdString(name));
        }
        m_fontFaces = PairsOf(entries);
        m_fontFacesBuilt = true;
    }
    return m_fontFaces;
}

IFXC_PropertySheet* CFXC_CoreModule::GetPropertySheet()
{
    if (!m_propertySheet)
        m_propertySheet = std::make_unique<CFXC_PropertySheet>();
    return m_propertySheet.get();
}

BOOL CFXC_CoreModule::GetVirtualizedPath(const char16_t*, char16_t*)
{
    return 0;  // no file virtualisation on this system: no path has a mirror
}

IFXC_PropertyProcMap* CFXC_CoreModule::GetPropertyProcMap()
{
    if (!m_procMap)
        m_procMap = std::make_unique<CFXC_PropertyProcMap>();
    return m_procMap.get();
}

void CFXC_CoreModule::ApplyDefaults()
{
    if (!m_defaultsChanged)
        return;
    for (IFXC_PluginModule* plugin : m_plugins)
        plugin->LoadDefaults();
    // The settings file has no mirror to be copied over.
    m_defaultsChanged = 0;
}

void CFXC_CoreModule::SaveDefaults()
{
    for (IFXC_PluginModule* plugin : m_plugins)
        plugin->SaveDefaults();
}

FXC_PrinterInfo* CFXC_CoreModule::GetPrinterInfo()
{
    if (!m_printerInfo)
        m_printerInfo = std::make_unique<FXC_PrinterInfo>();
    return m_printerInfo.get();
}

void CFXC_CoreModule::RegisterPlugin(IFXC_PluginModule* plugin)
{
    if (plugin)
        m_plugins.push_back(plugin);
}

IFXC_PluginModule* CFXC_CoreModule::GetNextPlugin(int& position)
{
    if (position <= 0 || std::size_t(position) > m_plugins.size()) {
        position = 0;
        return nullptr;
    }
    IFXC_PluginModule* plugin = m_plugins[std::size_t(position) - 1];
    position = std::size_t(position) == m_plugins.size() ? 0 : position + 1;
    return plugin;
}

void CFXC_CoreModule::FindFontFace(QString& out, const QString& name)
{
    out.clear();
    const auto& pairs = GetFontFaceList();
    for (const FXC_FontFacePair& p : pairs) {
        if (p.first == name) {
            out = p.second;
            return;
        }
    }
    if (name.isEmpty())
        return;
    for (const FXC_FontFacePair& p : pairs) {
        if (!p.first.isEmpty() && (p.first.contains(name) || name.contains(p.first))) {
            out = p.second;
            return;
        }
    }
}

void CFXC_CoreModule::FindFontFaceLoose(QString& out, const QString& name)
{
    out.clear();
    const QString wanted = withoutBlanksAndDashes(name);
    for (const FXC_FontFacePair& p : GetFontFaceList()) {
        if (withoutBlanksAndDashes(p.first) == wanted ||
            withoutBlanksAndDashes(p.second) == wanted) {
            out = p.first;
            return;
        }
    }
}

IFXC_CoreModule* GetCoreModule()
{
    return theCore();
}

IFXC_CoreModule* GetCoreModuleInstance(HINSTANCE instance)
{
    if (!theCore()) {
        auto* core = new CFXC_CoreModule;
        theCore() = core;
        core->Initialize(instance, ModuleFolder());
    }
    return theCore();
}

// ---- CFXC_PrintModule ----

CFXC_PrintModule::~CFXC_PrintModule()
{
    if (thePrintModule() == this)
        thePrintModule() = nullptr;
}

CFXC_PrintModule* GetPrintModule()
{
    if (!thePrintModule())
        thePrintModule() = new CFXC_PrintModule;
    return thePrintModule();
}

void DeletePrintModule()
{
    delete thePrintModule();
}

namespace {

std::array<FXC_PluginFactory, 4>& pluginFactories()
{
    static std::array<FXC_PluginFactory, 4> factories {};
    return factories;
}

std::vector<FXC_PluginFactory> factoriesInOrder(std::initializer_list<FXC_Plugin> order)
{
    std::vector<FXC_PluginFactory> out;
    for (FXC_Plugin plugin : order)
        if (FXC_PluginFactory f = pluginFactories()[std::size_t(plugin)])
            out.push_back(f);
    return out;
}

}  // namespace

void SetPluginFactory(FXC_Plugin plugin, FXC_PluginFactory factory)
{
    pluginFactories()[std::size_t(plugin)] = factory;
}

std::vector<FXC_PluginFactory> UiPluginFactories()
{
    return factoriesInOrder(
        {FXC_Plugin::Base, FXC_Plugin::Watermark, FXC_Plugin::HeadFoot, FXC_Plugin::Security});
}

std::vector<FXC_PluginFactory> DriverPluginFactories()
{
    return factoriesInOrder(
        {FXC_Plugin::HeadFoot, FXC_Plugin::Watermark, FXC_Plugin::Base, FXC_Plugin::Security});
}

// ---- Load, unload and the property-sheet exports ----

void LoadUiDriver(const QString& libraryFolder)
{
    CFXC_PrintModule* module = GetPrintModule();
    if (!module->initialised) {
        module->initialised = true;
        if (!theCore()) {
            auto* core = new CFXC_CoreModule;
            theCore() = core;
            core->Initialize(module->Instance(), libraryFolder);
        }
    }
    IFXC_CoreModule* core = GetCoreModule();
    if (!core)
        return;
    core->GetDataExchange(0)->CreateSettingsFile();
    core->GetLanguage()->SetInstance(module->Instance());
    for (FXC_PluginFactory make : UiPluginFactories())
        if (IFXC_PluginModule* plugin = make(module->Instance()))
            core->RegisterPlugin(plugin);
    int position = core->GetFirstPluginPosition();
    while (position) {
        IFXC_PluginModule* plugin = core->GetNextPlugin(position);
        plugin->CreatePages(nullptr);
        plugin->LoadDefaults();
    }
}

void UnloadUiDriver()
{
    if (IFXC_CoreModule* core = GetCoreModule()) {
        core->GetDataExchange(0)->DeleteSettingsFile();
        core->Release();
    }
    DeletePrintModule();
}

namespace {

// Adds a page through the host's callback; the host's handle of the page.
std::intptr_t addPage(UiPropSheetInfo* info, CFXC_PropertyPage* page, HINSTANCE instance,
    IFXC_PropertyProcMap* procs, bool withTitle, char16_t* title)
{
    UiPropSheetPage record {};
    record.dwSize = sizeof(UiPropSheetPage);
    record.dwFlags = withTitle ? PSP_USETITLE : 0;
    record.hInstance = instance;
    record.pszTemplate = page->GetTemplateId();
    record.pfnDlgProc = procs->GetPageProc(page->GetPageId());
    if (withTitle) {
        page->GetTitle(title, 64);
        record.pszTitle = title;
    }
    record.lParam = 0;
    return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
        UiLParam(reinterpret_cast<std::intptr_t>(&record)), 0);
}

}  // namespace

std::int32_t DocumentPropertySheets(UiPropSheetInfo* info, UiDocumentPropertyHeader* header)
{
    IFXC_CoreModule* core = GetCoreModule();
    if (!core)
        return 0;
    IFXC_DataExchange* store = core->GetDataExchange(0);
    FXC_PrinterInfo* printerInfo = core->GetPrinterInfo();
    if (!store || !printerInfo)
        return 0;
    if (!info) {
        if (!header)
            return 0;
        printerInfo->printer = header->hPrinter;
        if (header->fMode == 0 || !header->pdmOut) {
            header->cbOut = kFullDevModeSize;
            return std::int32_t(kFullDevModeSize);
        }
        CFXC_Printer* printer = FromHandle(header->hPrinter);
        FXC_DEVMODE result {};
        if (!FillDefaultDevMode(&result.pub, printer))
            return 0;
        const auto* in = static_cast<const DevMode*>(header->pdmIn);
        if ((header->fMode & DM_IN_BUFFER) && in && in->dmSize >= sizeof(DevMode))
            MergeDevMode(&result.pub, in, printer);
        if (header->fMode & DM_OUT_BUFFER) {
            if (header->cbOut < kFullDevModeSize)
                return 0;  // the buffer cannot hold the device mode
            copyWide(result.filePath, 260, QString::fromUtf16(store->GetFilePath()));
            std::memcpy(header->pdmOut, &result, sizeof(result));
        }
        return 1;
    }
    IFXC_PropertySheet* sheet = core->GetPropertySheet();
    CFXC_PrintModule* module = GetPrintModule();
    if (!sheet || !module)
        return 0;
    sheet->SetHostHandle(info->hComPropSheet);
    sheet->SetHostCallback(info->pfnComPropSheet);
    if (info->Reason != PROPSHEETUI_REASON_INIT)
        return info->Reason == PROPSHEETUI_REASON_DESTROY ? 1 : 0;
    if (!header || !info->pfnComPropSheet)
        return 0;
    printerInfo->printer = header->hPrinter;
    std::memset(printerInfo->printerName, 0, sizeof(printerInfo->printerName));
    const QString name = header->pszPrinterName
        ? QString::fromUtf16(header->pszPrinterName,
              qsizetype(std::min<std::uint32_t>(wideLength(header->pszPrinterName), 255)))
        : QString();
    copyWide(printerInfo->printerName, 256, name);
    printerInfo->allAccess = CFXC_Printer::Open(name, true);
    auto* out =
        header->cbOut >= kFullDevModeSize ? static_cast<FXC_DEVMODE*>(header->pdmOut) : nullptr;
    core->SetDevMode(out);
    printerInfo->noOutputDevMode = out ? 0 : 1;
    if (out) {
        FillDefaultDevMode(&out->pub, FromHandle(header->hPrinter));
        std::memset(out->filePath, 0, sizeof(out->filePath));
        copyWide(out->filePath, 260, QString::fromUtf16(store->GetFilePath()));
    }
    IFXC_PropertyProcMap* procs = core->GetPropertyProcMap();
    CFXC_PropertyPage* about = nullptr;
    char16_t titles[16][64] = {};
    int slot = 0;
    int position = sheet->GetFirstPagePosition();
    while (position) {
        CFXC_PropertyPage* page = sheet->GetNextPage(position);
        if (page->GetPageId() == kAboutPage) {
            about = page;
            continue;
        }
        addPage(info, page, module->Instance(), procs, true, titles[slot]);
        slot = (slot + 1) % 16;
    }
    if (about)
        about->SetPageHandle(reinterpret_cast<void*>(
            addPage(info, about, module->Instance(), procs, true, titles[slot])));
    return 1;
}

std::int32_t DevicePropertySheets(UiPropSheetInfo* info)
{
    if (!info)
        return 0;
    if (info->Reason != PROPSHEETUI_REASON_INIT)
        return info->Reason == PROPSHEETUI_REASON_DESTROY ? 1 : 0;
    IFXC_CoreModule* core = GetCoreModule();
    CFXC_PrintModule* module = GetPrintModule();
    if (!core || !info->pfnComPropSheet)
        return 0;
    IFXC_PropertySheet* sheet = core->GetPropertySheet();
    int position = sheet->GetFirstPagePosition();
    while (position) {
        CFXC_PropertyPage* page = sheet->GetNextPage(position);
        if (page->GetPageId() == kAboutPage)
            addPage(info, page, module->Instance(), core->GetPropertyProcMap(), false, nullptr);
    }
    return 1;
}

}  // namespace qx::fxc
