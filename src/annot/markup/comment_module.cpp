/*
 * Sets up the text-markup comments in the host and holds the colour and opacity they currently
 * use. Loading creates the annotation handlers, the tools and the event listeners, and the module
 * keeps ownership while the host receives raw pointers. A toolbar click or a command of the
 * selection menu finds its tool by kind, then marks the selected text; a click with nothing
 * selected makes the tool current instead. Defaults come from the registry with built-in
 * fallbacks. The current values follow the focused comment, or those defaults when none has the
 * focus, and are passed on to the property tools.
 */
#include "annot/markup/comment_module.h"

#include "annot/annot_module.h"
#include "annot/markup/comment_annot.h"
#include "annot/markup/comment_annot_handler.h"
#include "annot/markup/comment_notify.h"
#include "annot/markup/comment_tools.h"
#include "annot/markup/ink_annot.h"
#include "annot/markup/markup_module.h"
#include "editing/format_tools.h"
#include "host/app.h"
#include "host/handlers.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "host/tool.h"
#include "pdfcore/bitmap_qimage.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"
#include "viewer/text_select.h"

#include <QAction>
#include <QMenu>

namespace {

// The PDF permission bit for adding and changing annotations.
constexpr std::uint32_t kPermissionAnnots = 32;
const QString kSection = QStringLiteral("Comments");

struct DefaultColor {
    const char* tool;
    COLORREF color;
};

// The values are COLORREFs in decimal with red in the low byte: 60927 is 0x00EDFF, so red 255,
// green 237, blue 0, a yellow. The names must equal the tools' names, because the lookup compares
// them exactly.
constexpr DefaultColor kDefaultColors[] = {
    {"Underline", 40499},
    {"Highlight", 60927},
    {"AreaHighlight", 60927},
    {"Squiggly", 16750923},
    {"StrikeOut", 4473593},
    {"Caret", 15248295},
    {"Replace", 10066503},
};

class AppEvents : public IReader_AppEventHandler {};

// Keeps the property tools and the current tool in step with the active document. The application
// pointer is used unchecked, which holds because Load registers this listener only when it has an
// application.
class DocEvents : public IReader_DocEventHandler {
public:
    explicit DocEvents(IPDE_App* app)
        : m_app(app)
    {}
    void OnDocumentActivated(CPE_Document*) override
    {
        IPDE_Tool* tool = m_app->GetCurrentTool();
        // Other tools are left alone here, so the state of the property tools is changed only
        // while a comment tool is current.
        if (tool && IsCommentKind(tool->GetName()))
            if (IPDE_PropertyTools* tools = GetPropertyTools(m_app))
                tools->SetEnabled(tool->KeepOnDocumentSwitch());
    }
    void OnDocumentWillClose(IPDE_PEDocument*) override { disable(); }
    void OnDocumentDeactivated(IPDE_PEDocument*) override { disable(); }
    void OnPermissionsChanged(IPDE_PEDocument* doc) override
    {
        IPDE_Tool* tool = m_app->GetCurrentTool();
        const QByteArray name = tool ? tool->GetName() : QByteArray();
        if (!doc || name.isEmpty() || name == "AreaHighlight" || !IsCommentKind(name))
            return;
        // A comment tool cannot stay current in a document of XFA type 1 or one without the
        // annotation permission, so the "Annot" tool takes over. AreaHighlight has already left
        // above and is not switched.
        if (doc->GetXFAType() == 1 || !doc->CheckPermission(kPermissionAnnots))
            m_app->SetCurrentToolByName("Annot", 0);
    }

private:
    void disable()
    {
        if (IPDE_PropertyTools* tools = GetPropertyTools(m_app))
            tools->SetEnabled(0);
    }
    IPDE_App* m_app;
};

// The button outlives the module when the host is torn down: its tool is looked up each time.
struct ButtonData {
    IPDE_App* app;
    QByteArray kind;
};

// Gives null when the data is null, the module is gone or the kind is unknown; each button
// callback must test for that.
CPDE_CommentAnnotToolHandler* toolOf(void* data)
{
    auto* d = static_cast<ButtonData*>(data);
    CPDE_CommentAnnotModule* module = d ? GetCommentAnnotModule(d->app) : nullptr;
    return module ? module->GetTool(d->kind) : nullptr;
}

BOOL buttonEnabled(void* data)
{
    CPDE_CommentAnnotToolHandler* tool = toolOf(data);
    return tool ? tool->KeepOnDocumentSwitch() : 0;
}

BOOL buttonPressed(void* data)
{
    CPDE_CommentAnnotToolHandler* tool = toolOf(data);
    // A non-null tool proves that data is non-null too, so the cast result can be used without
    // another check.
    return tool && static_cast<ButtonData*>(data)->app->GetCurrentTool() == tool ? 1 : 0;
}

// Marks the active document's text selection with the tool's kind in its default colour.
bool markSelection(IPDE_App* app, CPDE_CommentAnnotToolHandler* tool)
{
    IPDE_PEDocument* doc = app ? app->GetActiveDocument() : nullptr;
    IReader_TextSelectTool* engine = doc ? doc->GetTextSelectTool() : nullptr;
    if (!tool || !engine || !engine->HasSelection())
        return false;
    if (CPDE_CommentAnnotModule* module = GetCommentAnnotModule(app)) {
        const QByteArray name = tool->GetName();
        // The current colour and opacity may still be those of a comment that had the focus, so
        // the tool's defaults replace them before the new comment is made.
        module->SetCurrentColor(module->GetToolDefaultColor(name));
        module->SetCurrentOpacity(module->GetToolDefaultOpacity(name));
    }
    // The document is marked as modified only when a comment was really created, but the selection
    // is cleared either way. The result true means that a selection was there, not that marking it
    // succeeded.
    if (tool->CreateFromSelection(doc))
        doc->SetModified();
    engine->ClearSelection();
    return true;
}

void buttonClicked(void* data)
{
    CPDE_CommentAnnotToolHandler* tool = toolOf(data);
    if (!tool)
        return;
    IPDE_App* app = static_cast<ButtonData*>(data)->app;
    // With text selected, the click marks it and the current tool stays; only without a selection
    // does the button switch tools.
    if (!markSelection(app, tool))
        app->SetCurrentTool(tool, 1, 0);
}

void freeButtonData(void* data)
{
    // The cast back to the real type is needed for the byte array inside to be destroyed. This is
    // the counterpart of the new in LoadToolbarUI.
    delete static_cast<ButtonData*>(data);
}

// The markup commands of the text-selection menu, after a separator at position 4.
void selectMenuAddition(void* data, QMenu* menu, const QByteArray&)
{
    auto* module = static_cast<CPDE_CommentAnnotModule*>(data);
    IPDE_App* app = module ? module->GetApp() : nullptr;
    IPDE_PEDocument* doc = app ? app->GetActiveDocument() : nullptr;
    if (!menu || !doc || !doc->CheckPermission(kPermissionAnnots))
        return;
    const QList<QAction*> actions = menu->actions();
    // Position 4 exists only from five actions on. With fewer, before stays null, and inserting
    // before null appends, so the same loop serves both cases.
    QAction* before = actions.size() > 4 ? actions.at(4) : nullptr;
    if (before)
        menu->insertSeparator(before);
    else
        menu->addSeparator();
    static const struct {
        const char* text;
        const char* kind;
    } kCommands[] = {
        {"&Highlight", "Highlight"},
        {"&Underline", "Underline"},
        {"&Strikeout", "StrikeOut"},
        {"S&quiggly", "Squiggly"},
        {"&Replace", "Replace"},
    };
    for (const auto& c : kCommands) {
        CPDE_CommentAnnotToolHandler* tool = module->GetTool(c.kind);
        if (!tool)
            continue;
        auto* action = new QAction(QString::fromLatin1(c.text), menu);
        // The menu is both parent and context, so the action and its connection end with it. The
        // lambda keeps a raw tool pointer owned by the module, so the menu must not outlive the
        // module.
        QObject::connect(
            action, &QAction::triggered, menu, [app, tool] { markSelection(app, tool); });
        // Each action goes in front of the same existing one, which keeps the commands in table
        // order.
        menu->insertAction(before, action);
    }
}

}  // namespace

CPDE_CommentAnnotModule::CPDE_CommentAnnotModule() = default;

// The property tools belong to a module the host releases first: they are not touched here.
CPDE_CommentAnnotModule::~CPDE_CommentAnnotModule() = default;

IPDE_PropertyTools* CPDE_CommentAnnotModule::GetPropertyToolsObject()
{
    // The lookup is repeated until it succeeds, so property tools that appear after loading are
    // still found; from then on the pointer is kept.
    if (!m_propertyTools)
        m_propertyTools = GetPropertyTools(m_app);
    return m_propertyTools;
}

BOOL CPDE_CommentAnnotModule::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_app = app;
    m_instance = instance;
    // The getter has just filled the member, so it can be used directly. The notifier is owned
    // here and the property tools get only its address.
    if (GetPropertyToolsObject()) {
        m_notify = std::make_unique<CPDE_CommentAnnotPropertyTools_Notify>(app);
        m_propertyTools->SetNotify(m_notify.get());
    }
    m_appEvents = std::make_unique<AppEvents>();
    m_docEvents = std::make_unique<DocEvents>(app);
    if (app) {
        app->RegisterAppEventHandler(m_appEvents.get());
        app->RegisterDocEventHandler(m_docEvents.get());
    }
    static const struct {
        const char* subtype;
        const char* name;
    } kHandlers[] = {
        {"Underline", "Underline tool"},
        {"Highlight", "Highlight tool"},
        {"StrikeOut", "Strikeout tool"},
        {"Caret", "Insert tool"},
        {"Replace", "Replace tool"},
        // Squiggly comments are offered too: they need their handler to be comment objects.
        {"Squiggly", "Squiggly tool"},
    };
    IPDE_Annot* base = GetBaseAnnotInterface(app);
    for (const auto& h : kHandlers) {
        // The registered addresses stay valid while the vector grows, because growth moves the
        // unique pointers and not the handlers they own.
        m_handlers.push_back(std::make_unique<CPDE_CommentAnnotHandler>(app, h.subtype, h.name));
        if (base)
            base->RegisterAnnotHandler(m_handlers.back().get());
    }
    // Freehand comments keep their strokes and appearance.
    m_inkHandler = std::make_unique<CPDE_InkAnnotHandler>(app);
    if (base)
        base->RegisterAnnotHandler(m_inkHandler.get());
    m_areaTool = std::make_unique<CPDE_CommentAnnotHilightAreaToolHandler>(app);
    for (const char* kind : {"Highlight", "Underline", "StrikeOut", "Squiggly", "Replace", "Caret"})
        m_tools.push_back(std::make_unique<CPDE_CommentAnnotToolHandler>(app, kind));
    // The callback casts its data back to this class, so exactly this pointer has to be passed.
    if (IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr)
        ui->AddContextMenuAddition("Select", &selectMenuAddition, this);
    return 1;
}

// The area tool lives in its own member and is answered first; the others are searched by name.
// The module keeps ownership, and an unknown kind gives null.
CPDE_CommentAnnotToolHandler* CPDE_CommentAnnotModule::GetTool(const QByteArray& kind) const
{
    if (kind == "AreaHighlight")
        return m_areaTool.get();
    for (const auto& tool : m_tools)
        if (tool->GetName() == kind)
            return tool.get();
    return nullptr;
}

BOOL CPDE_CommentAnnotModule::LoadToolbarUI()
{
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    if (!ui)
        return 1;
    static const struct {
        const char* name;
        const char* label;
        int tooltip;
        int image;
        int image2;
        const char* tool;
    } kButtons[] = {
        {"AnnotHighlight", "Highlight", 33493, 455, 6809, "Highlight"},
        {"AnnotUnderline", "Underline", 33494, 458, 6814, "Underline"},
        {"AnnotStrikeout", "Strikeout", 33495, 461, 6813, "StrikeOut"},
        {"AnnotSquiggly", "Squiggly", 0, 6900, 6901, "Squiggly"},
        {"AnnotReplace", "Replace", 33496, 464, 6811, "Replace"},
        {"AnnotInsert", "Insert", 33497, 467, 6810, "Caret"},
    };
    for (const auto& b : kButtons) {
        PDE_ToolPaneButtonInfo info;
        info.name = b.name;
        info.label = QString::fromLatin1(b.label);
        // A zero means that there is no string resource, so the fixed text is used; in this table
        // only Squiggly has it.
        if (b.tooltip)
            m_app->LoadString(info.tooltip, nullptr, "QelPDF", b.tooltip);
        else
            info.tooltip = QStringLiteral("Squiggly underline");
        // copy() gives the button its own pixels, so its image does not depend on the cached
        // bitmap's memory. A missing bitmap leaves the image empty.
        if (qx::pdfcore::Bitmap* bitmap = m_app->LoadCachedImage(nullptr, b.image))
            info.image = qx::pdfcore::toQImage(*bitmap).copy();
        if (qx::pdfcore::Bitmap* bitmap = m_app->LoadCachedImage(nullptr, b.image2))
            info.image2 = qx::pdfcore::toQImage(*bitmap).copy();
        info.kind = 1;
        // Each button gets its own data, released through the freeUserData callback set below. The
        // kind comes from the last column, not from the button's name: AnnotInsert drives the
        // Caret tool.
        info.userData = new ButtonData {m_app, QByteArray(b.tool)};
        info.onExecute = &buttonClicked;
        info.isEnabled = &buttonEnabled;
        info.isChecked = &buttonPressed;
        info.freeUserData = &freeButtonData;
        ui->AddTaskPanelButton("Comment", "Annotations", info);
    }
    return 1;
}

COLORREF CPDE_CommentAnnotModule::GetToolDefaultColor(const QByteArray& toolName)
{
    IReader_RegistryManager* settings = m_app ? m_app->GetRegistryManager() : nullptr;
    if (!settings)
        return 0;
    // The key is the tool name plus a suffix, such as HighlightCommentsAPColor, so each tool keeps
    // its own value. A non-zero stored value wins over the built-in table, and a tool in neither
    // gets 0.
    const QString name = QString::fromLatin1(toolName) + QStringLiteral("CommentsAPColor");
    const int stored = settings->GetProfileInt(kSection, name, 0);
    if (stored != 0)
        return COLORREF(stored);
    // A stored 0 counts as absent: black cannot be a tool default.
    for (const DefaultColor& d : kDefaultColors)
        if (toolName == d.tool)
            return d.color;
    return 0;
}

int CPDE_CommentAnnotModule::GetToolDefaultOpacity(const QByteArray& toolName)
{
    IReader_RegistryManager* settings = m_app ? m_app->GetRegistryManager() : nullptr;
    // Without settings the opacity is 100, the same value that is used when the key is absent.
    if (!settings)
        return 100;
    return settings->GetProfileInt(
        kSection, QString::fromLatin1(toolName) + QStringLiteral("CommentsAPOpacity"), 100);
}

QString CPDE_CommentAnnotModule::GetToolDefaultAuthor(const QByteArray& toolName)
{
    IPDE_Markup* markup = GetMarkupInterface(m_app);
    const QString author = markup ? markup->GetDefaultAuthor() : QString();
    IReader_RegistryManager* settings = m_app ? m_app->GetRegistryManager() : nullptr;
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    // A stored author for the tool, such as under Highlight_Author, counts only when the active
    // document's author mode is 0 or no document is active. Otherwise the general default author
    // is used, which is also the fallback for an absent key.
    if (!settings || (doc && doc->GetAuthorMode() != 0))
        return author;
    return settings->GetProfileString(
        kSection, QString::fromLatin1(toolName) + QStringLiteral("_Author"), author);
}

// Refreshes the current colour and opacity, then shows them in the property tools. Nothing changes
// unless a document is active and a comment tool is current; a missing tool gives an empty name
// and stops here too.
void CPDE_CommentAnnotModule::UpdatePropertyTools()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc)
        return;
    IPDE_Tool* tool = m_app->GetCurrentTool();
    const QByteArray name = tool ? tool->GetName() : QByteArray();
    if (!IsCommentKind(name))
        return;
    auto* focus = dynamic_cast<CPDE_CommentAnnot*>(doc->GetFocusAnnot());
    if (focus && IsCommentKind(focus->GetSubtype())) {
        COLORREF color = 0;
        // A comment without a colour leaves the previous current colour in place, whereas a
        // missing opacity is reset to 100.
        if (focus->GetColor(&color))
            m_color = color;
        int opacity = 100;
        m_opacity = focus->GetOpacity(&opacity) ? opacity : 100;
    } else {
        m_color = GetToolDefaultColor(name);
        m_opacity = GetToolDefaultOpacity(name);
    }
    if (IPDE_PropertyTools* tools = GetPropertyToolsObject()) {
        tools->SetColor(m_color);
        tools->SetValue(m_opacity);
    }
}

void CPDE_CommentAnnotModule::SetCurrentColor(COLORREF color)
{
    // The value is stored even when there are no property tools to show it.
    m_color = color;
    if (IPDE_PropertyTools* tools = GetPropertyToolsObject())
        tools->SetColor(color);
}

void CPDE_CommentAnnotModule::SetCurrentOpacity(int opacity)
{
    m_opacity = opacity;
    if (IPDE_PropertyTools* tools = GetPropertyToolsObject())
        tools->SetValue(opacity);
}

// The argument works against the method's name: zero connects the notifier and non-zero removes
// it. The notifier object survives a disconnect, so a later call can attach it again.
void CPDE_CommentAnnotModule::ConnectPropertyTools(BOOL disconnect)
{
    IPDE_PropertyTools* tools = GetPropertyToolsObject();
    if (!tools)
        return;
    // Load creates the notifier only if it finds the property tools, so it may have to be made
    // here.
    if (!m_notify)
        m_notify = std::make_unique<CPDE_CommentAnnotPropertyTools_Notify>(m_app);
    tools->SetNotify(disconnect ? nullptr : m_notify.get());
}

IPDE_Module* CreateCommentAnnotModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    // A module already known under this name is returned as it is, so a second call does not load
    // the handlers and tools twice.
    if (app)
        if (IPDE_Module* existing = app->GetModuleByName("CommentAnnot"))
            return existing;
    auto* module = new CPDE_CommentAnnotModule();
    if (!module->Load(instance, app)) {
        delete module;
        return nullptr;
    }
    return module;
}

CPDE_CommentAnnotModule* GetCommentAnnotModule(IPDE_App* app)
{
    // The result is null for a null application, an unknown name or a module of another class, so
    // callers check it before use.
    return app ? dynamic_cast<CPDE_CommentAnnotModule*>(app->GetModuleByName("CommentAnnot"))
               : nullptr;
}
