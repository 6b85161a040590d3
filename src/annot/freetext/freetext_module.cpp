/*
 * Builds the free-text annotation handler and its three tools, registers them with the host, and
 * keeps the text format used as the default. CreateFreeTextAnnotModule constructs the module and
 * runs Load, which has to come before LoadToolbarUI because the buttons take their tools from it.
 * The format is read from the host's profile store on first request, copied to the format tools,
 * and written back when the module is destroyed. Page operations announced by the host reset the
 * tools through the pointers kept by SetTools.
 */
#include "annot/freetext/freetext_module.h"

#include "annot/annot_module.h"
#include "annot/freetext/callout_handler.h"
#include "annot/freetext/freetext_handler.h"
#include "annot/freetext/textbox_handler.h"
#include "annot/freetext/typewriter_handler.h"
#include "editing/format_tools.h"
#include "host/app.h"
#include "host/handlers.h"
#include "host/host_services.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "host/tool.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/number_format.h"
#include "ui/ui_manager.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class DocEvents : public IReader_DocEventHandler {
public:
    // Ends an open in-place edit with commit.
    void OnDocumentDeactivated(IPDE_PEDocument* doc) override
    {
        if (doc)
            doc->ClearSelection(1);
    }
};

// Registered with the host in Load, but it does nothing when the notification arrives.
class AppEvents : public IReader_AppEventHandler {
public:
    void OnUpdateUIText() override {}
};

// The six notifications arrive before the page operation, and each resets all the tools, so that
// no tool carries state over from the pages as they were. The module pointer is used without a
// test; Load passes the module itself, which also owns this object.
class POEvents : public IReader_POEventHandler {
public:
    explicit POEvents(CPDE_FreeTextAnnotModule* module)
        : m_module(module)
    {}
    void OnWillDeletePages(IPDE_PEDocument*, int, int) override { m_module->ResetTools(); }
    void OnWillReplacePages(IPDE_PEDocument*, Value, Value, Value) override
    {
        m_module->ResetTools();
    }
    void OnWillSwapPages(IPDE_PEDocument*, int, int) override { m_module->ResetTools(); }
    void OnWillRotatePage(IPDE_PEDocument*, int, int) override { m_module->ResetTools(); }
    void OnWillChangePage(
        IPDE_PEDocument*, int, const qx::pdfcore::Rect*, const qx::pdfcore::Rect*) override
    {
        m_module->ResetTools();
    }
    void OnWillExtractPages(IPDE_PEDocument*, Value, Value) override { m_module->ResetTools(); }

private:
    CPDE_FreeTextAnnotModule* m_module;
};

// Decimal text as the C library's atoi reads it, and floats from the byte form.
int toInt(const QString& text)
{
    // Reads leading digits and stops at the first other character, while toFloat rejects the whole
    // text: "12abc" gives 12 here but 0 there. Text without a number gives 0 in both.
    return std::atoi(text.toLatin1().constData());
}

float toFloat(const QString& text)
{
    return QByteArray(text.toLatin1()).trimmed().toFloat();
}

// "%.Nf" in the C locale.
QString printed(double value, int precision)
{
    return QString::fromStdString(qx::pdfcore::formatF(value, precision));
}

}  // namespace

CPDE_FreeTextAnnotModule::CPDE_FreeTextAnnotModule(PDE_HINSTANCE instance, IPDE_App* app)
    : m_instance(instance)
    , m_app(app)
{}

// The host has emptied its lists before it releases the module.
CPDE_FreeTextAnnotModule::~CPDE_FreeTextAnnotModule()
{
    // Saving comes first because it reads m_format. If nobody asked for the format during the
    // session, m_format is null and the stored values are left alone.
    if (m_format)
        SaveFormatDefaults();
    m_format.reset();
    m_handler.reset();
    m_calloutTool.reset();
    m_textBoxTool.reset();
    // The paste handler belongs to the typewriter tool, so it is taken off the clipboard list
    // before that tool is destroyed.
    if (IPE_HostLists* lists = qx::host::HostLists(m_app); lists && m_typewriterTool)
        lists->UnregisterClipboardHandler(m_typewriterTool->GetPasteHandler());
    m_typewriterTool.reset();
}

BOOL CPDE_FreeTextAnnotModule::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    // The handler is created first because the three tools receive a pointer to it.
    m_handler = std::make_unique<CPDE_FreeTextAnnotHandler>(app, this);
    m_calloutTool = std::make_unique<CPDE_FreeTextAnnotCOToolHandler>(app, this, m_handler.get());
    m_textBoxTool = std::make_unique<CPDE_FreeTextAnnotTBToolHandler>(app, this, m_handler.get());
    m_typewriterTool =
        std::make_unique<CPDE_FreeTextAnnotTWToolHandler>(app, this, m_handler.get());
    SetTools(m_calloutTool.get(), m_textBoxTool.get(), m_typewriterTool.get());
    m_docEvents = std::make_unique<DocEvents>();
    m_appEvents = std::make_unique<AppEvents>();
    m_poEvents = std::make_unique<POEvents>(this);
    // Without an application the objects still exist, but nothing is registered. The host gets raw
    // pointers throughout; ownership stays with the module.
    if (app) {
        app->RegisterDocEventHandler(m_docEvents.get());
        app->RegisterAppEventHandler(m_appEvents.get());
        app->RegisterPOEventHandler(m_poEvents.get());
        app->RegisterDocEventHandler(m_calloutTool.get());
        app->RegisterDocEventHandler(m_textBoxTool.get());
        app->RegisterDocEventHandler(m_typewriterTool.get());
        // The same paste handler is registered twice, for selections and for the clipboard.
        app->RegisterSelectionHandler(m_typewriterTool->GetPasteHandler());
        if (IPE_HostLists* lists = qx::host::HostLists(app))
            lists->RegisterClipboardHandler(m_typewriterTool->GetPasteHandler());
        app->RegisterTool(m_textBoxTool.get());
        app->RegisterTool(m_typewriterTool.get());
        app->RegisterTool(m_calloutTool.get());
    }
    if (IPDE_Annot* base = GetBaseAnnotInterface(app))
        base->RegisterAnnotHandler(m_handler.get());
    return 1;
}

void CPDE_FreeTextAnnotModule::SetTools(IPDE_FreeTextToolReset* callout,
    IPDE_FreeTextToolReset* textBox, IPDE_FreeTextToolReset* typewriter)
{
    // Raw pointers that are not owned here. ResetTools treats the slots alike and skips null ones,
    // so their order has no effect on it.
    m_tools[0] = callout;
    m_tools[1] = textBox;
    m_tools[2] = typewriter;
}

void CPDE_FreeTextAnnotModule::ResetTools()
{
    for (IPDE_FreeTextToolReset* tool : m_tools)
        if (tool)
            tool->Reset();
}

FreeTextFormat* CPDE_FreeTextAnnotModule::GetCurrentFormat()
{
    // Loading on demand also sets up the format tools, as LoadFormatDefaults copies each setting
    // to them. The returned object belongs to the module and must not be deleted or kept beyond
    // it.
    if (!m_format) {
        m_format = std::make_unique<FreeTextFormat>();
        LoadFormatDefaults();
    }
    return m_format.get();
}

void CPDE_FreeTextAnnotModule::LoadFormatDefaults()
{
    if (!m_format)
        m_format = std::make_unique<FreeTextFormat>();
    FreeTextFormat& f = *m_format;
    IReader_RegistryManager* store = m_app ? m_app->GetRegistryManager() : nullptr;
    const QString section = QString::fromLatin1(kFreeTextFormatSection);
    // Without a store the default comes back, which for most names is an empty string. The code
    // below takes an empty text to mean "not stored" and leaves the field as it was.
    auto read = [&](const char* name, const QString& def = QString()) {
        return store ? store->GetProfileString(section, QString::fromLatin1(name), def) : def;
    };
    IPDE_FormatTools* tools = GetFormatTools(m_app);

    QString name = read("FontName");
    if (name.isEmpty() && m_app) {
        m_app->GetUIFontName(name);
        if (IPDE_Toolbar* toolbar = GetToolbarInterface(m_app))
            if (IPDE_SysFont* fonts = toolbar->GetSysFont()) {
                // The canonical name replaces the interface font's name just when one is found;
                // otherwise the name stays as the application gave it.
                QString canonical;
                fonts->NormalizeFontName(canonical, name);
                if (!canonical.isEmpty())
                    name = canonical;
            }
    }
    f.fontName = name;
    if (tools) {
        // A font unknown to the tools is added to their list before it is selected. m_addedFonts
        // keeps earlier additions, and the whole list is handed over each time.
        if (tools->FindFontName(name) == -1) {
            m_addedFonts.append(name);
            tools->AddFontNames(m_addedFonts);
        }
        tools->SetFontName(name);
        tools->SetFontNameFlag(1);
    }

    QString value = read("FontSize", QStringLiteral("9"));
    // Limits a stored size to 0 through 300: "500" becomes 300, "-3" becomes 0, and text that is
    // not a number also becomes 0. The default "9" applies when the store has no value.
    if (!value.isEmpty())
        f.fontSize = std::clamp(toFloat(value), 0.0f, 300.0f);
    if (tools) {
        tools->SetFontSize(f.fontSize);
        tools->SetFontSizeFlag(1);
    }
    if (!(value = read("TextColor")).isEmpty())
        f.textColor = COLORREF(toInt(value));
    if (tools)
        tools->SetTextColor(f.textColor);
    if (!(value = read("BorderColor")).isEmpty())
        f.borderColor = COLORREF(toInt(value));
    if (tools)
        tools->SetBorderColor(f.borderColor, 0);
    const QString fill = read("BKColor");
    const QString noFill = read("NoBKColor");
    // The fill colour and its switch are accepted as a pair. If either is missing, both fields
    // keep their values, so a colour is not combined with a switch that does not belong to it.
    if (!fill.isEmpty() && !noFill.isEmpty()) {
        f.fillColor = COLORREF(toInt(fill));
        f.noFill = toInt(noFill);
    }
    if (tools)
        tools->SetFillColor(f.fillColor, f.noFill);
    if (!(value = read("Bold")).isEmpty())
        f.bold = toInt(value);
    if (tools)
        tools->SetBold(f.bold, f.bold);
    if (!(value = read("Italic")).isEmpty())
        f.italic = toInt(value);
    if (tools)
        tools->SetItalic(f.italic, f.italic);
    value = read("Align");
    // Unlike the other fields, a missing value sets the alignment to 0 instead of keeping the
    // current one.
    f.alignment = value.isEmpty() ? 0 : toInt(value);
    if (tools)
        tools->SetAlignment(f.alignment);
    if (!(value = read("HorzScale")).isEmpty())
        f.horzScale = toInt(value);
    if (tools)
        tools->SetHorzScale(f.horzScale);
    if (!(value = read("CharSpace")).isEmpty())
        f.charSpace = toFloat(value);
    if (tools)
        tools->SetCharSpacing(f.charSpace);
    if (!(value = read("LineLeading")).isEmpty())
        f.lineLeading = toFloat(value);
    if (tools)
        tools->SetLineLeading(f.lineLeading);
    if (!(value = read("CrossOut")).isEmpty())
        f.strikeOut = toInt(value);
    if (tools)
        tools->SetStrikeOut(f.strikeOut);
    if (!(value = read("Underline")).isEmpty()) {
        f.underline = toInt(value);
        if (tools)
            tools->SetUnderline(f.underline);
    }
    if (!(value = read("ScriptType")).isEmpty())
        f.scriptType = toInt(value);
    if (tools) {
        // One number holds two exclusive settings: 1 turns superscript on, 2 turns subscript on,
        // and any other value turns both off.
        tools->SetSubscript(f.scriptType == 2);
        tools->SetSuperscript(f.scriptType == 1);
    }
}

void CPDE_FreeTextAnnotModule::SaveFormatDefaults()
{
    // Needs both a loaded format and a store, and otherwise writes nothing.
    IReader_RegistryManager* store = m_app ? m_app->GetRegistryManager() : nullptr;
    if (!m_format || !store)
        return;
    const FreeTextFormat& f = *m_format;
    const QString section = QString::fromLatin1(kFreeTextFormatSection);
    auto write = [&](const char* name, const QString& text) {
        store->WriteProfileString(section, QString::fromLatin1(name), &text);
    };
    auto number = [](long long value) { return QString::number(value); };
    write("FontName", f.fontName);
    // printed and toFloat fit together whatever the system locale: 10.5 is stored as "10.500" and
    // read back as 10.5.
    write("FontSize", printed(f.fontSize, 3));
    // Colours pass through a signed int so that toInt can read them back. A 32-bit value of
    // 0xFF000000 is written as "-16777216", and the cast to COLORREF on loading restores the same
    // bits.
    write("TextColor", number(int(f.textColor)));
    write("BorderColor", number(int(f.borderColor)));
    write("BKColor", number(int(f.fillColor)));
    write("NoBKColor", number(f.noFill));
    write("Bold", number(f.bold));
    write("Italic", number(f.italic));
    write("Align", number(f.alignment));
    write("HorzScale", number(f.horzScale));
    write("CharSpace", printed(f.charSpace, 6));
    write("LineLeading", printed(f.lineLeading, 6));
    write("CrossOut", number(f.strikeOut));
    write("UnderLine", number(f.underline));
    write("ScriptType", number(f.scriptType));
}

// The constructor just stores its arguments, so Load has to follow before the module is of use.
// The caller receives the new object and with it the duty to release it.
IPDE_Module* CreateFreeTextAnnotModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    auto* module = new CPDE_FreeTextAnnotModule(instance, app);
    module->Load(instance, app);
    return module;
}

// Null without an application, when no module has this name, or when the module found is of
// another class.
CPDE_FreeTextAnnotModule* GetFreeTextModule(IPDE_App* app)
{
    return app ? dynamic_cast<CPDE_FreeTextAnnotModule*>(app->GetModuleByName("FreeText"))
               : nullptr;
}

namespace {

// A tool button's host and tool. The main tool pane keeps copies of its entries that may still
// be painted after the UI manager freed their data, so records live to the end of the program.
struct FreeTextToolButtonData {
    IPDE_App* app = nullptr;
    IPDE_Tool* tool = nullptr;
};

std::vector<std::unique_ptr<FreeTextToolButtonData>>& buttonDataPool()
{
    // Buttons keep raw addresses of the records. Since the vector holds unique_ptrs, its growth
    // moves the pointers but not the records, and the addresses stay valid.
    static std::vector<std::unique_ptr<FreeTextToolButtonData>> pool;
    return pool;
}

BOOL toolButtonEnabled(void* data)
{
    auto* d = static_cast<FreeTextToolButtonData*>(data);
    IPDE_PEDocument* doc = d && d->app ? d->app->GetActiveDocument() : nullptr;
    // All three conditions must hold: an open document, an XFA type other than 1, and the
    // permission asked for.
    return doc && doc->GetXFAType() != 1 && doc->CheckPermission(32) ? 1 : 0;
}

void toolButtonExecute(void* data)
{
    auto* d = static_cast<FreeTextToolButtonData*>(data);
    // After toolButtonFree the pointers are null, so a late call on a copied button does nothing.
    if (d && d->app && d->tool)
        d->app->SetCurrentTool(d->tool, 1, 0);
}

BOOL toolButtonChecked(void* data)
{
    auto* d = static_cast<FreeTextToolButtonData*>(data);
    return d && d->app && d->tool && d->app->GetCurrentTool() == d->tool ? 1 : 0;
}

void toolButtonFree(void* data)
{
    // Clears the record instead of deleting it, as the pool still owns it. The enabled and checked
    // callbacks then return 0 for it.
    if (auto* d = static_cast<FreeTextToolButtonData*>(data)) {
        d->app = nullptr;
        d->tool = nullptr;
    }
}

}  // namespace

BOOL CPDE_FreeTextAnnotModule::LoadToolbarUI()
{
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    // A host without a user interface manager is not an error, so the result is 1 as well.
    if (!ui)
        return 1;
    struct Button {
        const char* name;
        const char* caption;
        int image;
        int image2;
        IPDE_Tool* tool;
    };
    // Buttons are added in this order. A tool that does not exist yet gives a null pointer here,
    // and its button is skipped below.
    const Button buttons[] = {
        {"Typewriter", "Typewriter", 6902, 6903, m_typewriterTool.get()},
        {"Textbox", "Text box", 6904, 6905, m_textBoxTool.get()},
        {"Callout", "Callout", 6906, 6907, m_calloutTool.get()},
    };
    for (const Button& b : buttons) {
        if (!b.tool)
            continue;
        PDE_ToolPaneButtonInfo info;
        info.name = b.name;
        info.label = QString::fromLatin1(b.caption);
        info.tooltip = info.label;
        // copy() gives the button pixels of its own, independent of the cached bitmap. If the
        // image cannot be loaded, the field stays empty and the button is still added.
        if (qx::pdfcore::Bitmap* bitmap = m_app->LoadCachedImage(nullptr, b.image))
            info.image = qx::pdfcore::toQImage(*bitmap).copy();
        if (qx::pdfcore::Bitmap* bitmap = m_app->LoadCachedImage(nullptr, b.image2))
            info.image2 = qx::pdfcore::toQImage(*bitmap).copy();
        info.enabledFlag = 0;
        buttonDataPool().push_back(
            std::make_unique<FreeTextToolButtonData>(FreeTextToolButtonData {m_app, b.tool}));
        // The address is taken from the pool after the record was added, so the button refers to
        // the lasting record and not to the temporary it was built from.
        info.userData = buttonDataPool().back().get();
        info.onExecute = &toolButtonExecute;
        info.isEnabled = &toolButtonEnabled;
        info.isChecked = &toolButtonChecked;
        info.freeUserData = &toolButtonFree;
        ui->AddTaskPanelButton("Comment", "FreeText", info);
    }
    return 1;
}
