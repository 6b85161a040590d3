// The groups and buttons of the main tool pane and the operations of its built-in buttons.
#include "ui/find_box.h"
#include "ui/goto_page_box.h"
#include "ui/theme_image_cache.h"
#include "ui/tool_pane.h"
#include "ui/tool_pane_host.h"
#include "ui/ui_manager.h"

#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "platform/messages.h"

#include <QIcon>
#include <QMenu>
#include <QStandardPaths>

#include <cstdint>
#include <initializer_list>

namespace {

// Passed as the section name to LoadString, LoadLangString and LocalizeMenu, so the texts of the
// pane are all looked up under this one key.
constexpr char kSection[] = "QelPDF";

// The button callbacks receive only a void pointer, so they reach the app through the process-wide
// pane instance. The result is null while no pane exists, and callers have to check it.
IPDE_App* paneApp()
{
    return CPE_MainToolPane::Instance() ? CPE_MainToolPane::Instance()->App() : nullptr;
}
// The button's tool while the program still has it registered (the host's teardown releases
// the tools before the pane goes); null otherwise.
IPDE_Tool* liveTool(void* userData)
{
    // The pointer is only compared with the registered tools and not dereferenced before a match,
    // so a tool that has already been released yields null instead of being read. The scan runs on
    // every call, so nothing is remembered between state updates.
    IPDE_App* app = paneApp();
    if (!userData || !app)
        return nullptr;
    for (int i = 0, n = app->CountTools(); i < n; ++i)
        if (app->GetTool(i) == userData)
            return static_cast<IPDE_Tool*>(userData);
    return nullptr;
}
IPE_ToolPaneHost* paneHost()
{
    return CPE_MainToolPane::Instance() ? CPE_MainToolPane::Instance()->Host() : nullptr;
}
IPE_ToolPaneView* activeView()
{
    return paneHost() ? paneHost()->GetActiveView() : nullptr;
}

// The command id travels inside the user-data pointer itself: 3229 becomes a pointer of value 3229
// and comes back as 3229. Such a pointer addresses no object, so it must not be dereferenced or
// freed.
int commandOf(void* userData)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(userData));
}
void* userDataOf(int commandId)
{
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(commandId));
}

// Enabled callback of the command buttons and of the two embedded boxes. An id without a case here
// is reported as disabled, so a new command needs an entry both here and in
// ExecuteToolPaneCommand.
BOOL ToolPaneCommandEnabled(void* userData)
{
    int id = commandOf(userData);
    // Open is answered before the view check because it has to work when no document is open. The
    // commands below it are refused without an active view.
    if (id == 57601)
        return 1;
    if (!activeView())
        return 0;
    IPDE_App* app = paneApp();
    IPDE_PEDocument* doc = app ? app->GetActiveDocument() : nullptr;
    switch (id) {
    // Save and Save As share one rule: both need an active document with unsaved changes.
    case 57603:
    case 3160:
        return doc && doc->IsModified() ? 1 : 0;
    // The host's answer wins when it is 0 or 1. Only a negative answer, or a missing host, falls
    // through to the document's permission check.
    case 57607:
        // Print follows the menu's rule.
        if (IPE_ToolPaneHost* host = paneHost(); host && host->QueryCommandEnabled(id) >= 0)
            return host->QueryCommandEnabled(id);
        return doc && doc->CheckPermission(0x804) ? 1 : 0;
    // The zoom and rotation commands need nothing beyond the active view already checked above.
    // The embedded boxes borrow 3230 and so get the same rule.
    case 3229:
    case 3230:
    case 3231:
    case 3232:
    case 3239:
    case 3251:
        return 1;
    case 3253:
    case 3254:
        return activeView()->QueryPageNavigation(id);
    default:
        return 0;
    }
}

// Commands take one of two routes: the file commands go to the main window as WM_COMMAND, the
// zoom, rotation and page commands to the active view. A missing receiver or an unknown id makes
// the click do nothing. The enabled state is not tested again here.
void ExecuteToolPaneCommand(void* userData)
{
    int id = commandOf(userData);
    switch (id) {
    case 57601:
    case 57603:
    case 3160:
    case 57607:
        if (IPE_ToolPaneHost* host = paneHost())
            qx::platform::sendMessage(
                host->GetMainWindow(), WM_COMMAND, static_cast<qx::platform::WParam>(id), 0);
        break;
    case 3229:
    case 3230:
    case 3231:
    case 3232:
    case 3239:
    case 3251:
    case 3253:
    case 3254:
        if (IPE_ToolPaneView* view = activeView())
            view->SendCommand(id);
        break;
    default:
        break;
    }
}

// Checked callback of every command button, not just the zoom ones; ids without a zoom mode take
// the default branch and stay unchecked. With the view in mode 3 only 3230 shows as checked, and
// in a mode not listed here none does.
BOOL ToolPaneZoomChecked(void* userData)
{
    IPE_ToolPaneView* view = activeView();
    if (!view || !view->HasPageWindow())
        return 0;
    int mode = 0;
    switch (commandOf(userData)) {
    case 3229:
        mode = 2;
        break;
    case 3230:
        mode = 3;
        break;
    case 3231:
        mode = 4;
        break;
    case 3232:
        mode = 7;
        break;
    default:
        return 0;
    }
    return view->GetZoomMode() == mode ? 1 : 0;
}

// A non-null result from liveTool implies that the app exists, so paneApp() needs no check of its
// own here.
void SelectToolButtonTool(void* userData)
{
    if (IPDE_Tool* tool = liveTool(userData))
        paneApp()->SetCurrentTool(tool, 1, 0);
}

BOOL ToolButtonEnabled(void* userData)
{
    // liveTool has to come first, because GetName is called on its result and may only touch a
    // tool that is still registered.
    IPDE_Tool* tool = liveTool(userData);
    IPE_ToolPaneView* view = activeView();
    if (!tool || !view || !view->HasPageWindow())
        return 0;
    QByteArray name = tool->GetName();
    // Only these two tool names can be enabled. A button built for another tool would stay
    // disabled until its name is added here.
    return name == "Hand" || name == "Select Text" ? 1 : 0;
}

// The pointers are compared without being dereferenced, so no search through the registered tools
// is needed. The test of userData keeps a button whose tool was not found from matching when no
// tool is current.
BOOL IsToolButtonToolCurrent(void* userData)
{
    return userData && paneApp() && paneApp()->GetCurrentTool() == static_cast<IPDE_Tool*>(userData)
        ? 1
        : 0;
}

// The user data is the head button itself. Its checked look is derived from the visibility of its
// sub-group, so there is no separate open flag to keep in step.
BOOL IsHeadButtonOpen(void* userData)
{
    auto* button = static_cast<CPE_ToolBtn*>(userData);
    return button && button->subGroup && button->subGroup->IsVisible() ? 1 : 0;
}

// The user data must be the IPE_ToolPaneHost pointer that BuildGroups stores. Without a host the
// click has no effect, and the return value is 0 either way.
int ShowCreatePdfDropDown(void* userData, int l, int t, int r, int b)
{
    if (auto* host = static_cast<IPE_ToolPaneHost*>(userData))
        host->ShowCreatePdfMenu(l, t, r, b);
    return 0;
}

int ShowConvertDropDown(void* userData, int l, int t, int r, int b)
{
    if (auto* host = static_cast<IPE_ToolPaneHost*>(userData))
        host->ShowConvertDropDown(l, t, r, b);
    return 0;
}

// The id is recorded twice, once on the Qt action and once for the host's menu functions, and the
// two must agree. Menu entries that carry a command should be made here so that neither is
// forgotten. The menu owns the returned action.
QAction* addCommand(QMenu* menu, int id, const QString& text)
{
    QAction* a = menu->addAction(text);
    qx::ui::setCommandIdOf(a, id);
    qx::host::SetMenuCommandId(a, static_cast<unsigned>(id));
    return a;
}

}  // namespace

// The main menu (resource 6748): its popup "MainMenu".
QMenu* CreateToolPaneMainMenu(QWidget* parent)
{
    // The outer menu is only a container. ShowMainMenuDropDown finds its parts by position: the
    // popup is action 0 here and the recent list is action 0 of the popup, so nothing may be
    // inserted before either. The submenus are children of this menu and are deleted with it.
    auto* bar = new QMenu(parent);
    QMenu* popup = bar->addMenu(QStringLiteral("MainMenu"));
    QMenu* recent = popup->addMenu(QStringLiteral("Recent Documents"));
    // The placeholder already carries the id of recent file 0. ShowMainMenuDropDown replaces its
    // text when that file exists and otherwise leaves it showing.
    addCommand(recent, 58000, QStringLiteral("No Recent Items"));
    popup->addSeparator();
    addCommand(popup, 3241, QStringLiteral("Set to Default PDF Reader "));
    popup->addSeparator();
    addCommand(popup, 3269, QStringLiteral("Free back"));
    addCommand(popup, 33374, QStringLiteral("Support"));
    popup->addSeparator();
    QMenu* language = popup->addMenu(QStringLiteral("Language"));
    // The ids do not form one run (21583 to 21589, 33383 to 33385, then 33392), so each is listed
    // beside its text and cannot be computed from the position.
    const std::pair<int, const char16_t*> languages[] = {{21583, u"English"}, {21584, u"Français"},
        {21585, u"Deutsch"}, {21586, u"Italiano"}, {21587, u"Español"}, {21588, u"Português"},
        {21589, u"Nederlands"}, {33383, u"中文简体"}, {33384, u"中文繁體"}, {33385, u"日本語"},
        {33392, u"العربية"}};
    for (const auto& [id, text] : languages)
        addCommand(language, id, QString::fromUtf16(text));
    popup->addSeparator();
    addCommand(popup, 3185, QStringLiteral("Properties..."));
    popup->addSeparator();
    addCommand(popup, 57664, QStringLiteral("About"));
    return bar;
}

namespace {

// Builds a new menu on each opening, localizes it, fills in the recent files, shows it and passes
// the choice to the main window. It hangs from the button's right and bottom edges; the left and
// top values are ignored.
int ShowMainMenuDropDown(void* userData, int, int, int right, int bottom)
{
    auto* pane = static_cast<CPE_MainToolPane*>(userData);
    IPDE_App* app = pane ? pane->App() : nullptr;
    IPE_ToolPaneHost* host = pane ? pane->Host() : nullptr;
    if (!app)
        return 0;
    QMenu* menu = CreateToolPaneMainMenu(pane);
    // Localizing comes before the recent files are added, so it works on the fixed entries and
    // leaves file names alone.
    app->LocalizeMenu(1, QByteArray(kSection), menu, 6748);
    // The entries are found by position because their titles may be translated by now. value(0)
    // gives null on an empty list, so an unexpected menu shape leaves popup or recent null.
    QMenu* popup = menu->actions().value(0) ? menu->actions().value(0)->menu() : nullptr;
    QMenu* recent =
        popup && popup->actions().value(0) ? popup->actions().value(0)->menu() : nullptr;
    // Without a host the capacity is 0, which is also what keeps the loop below from using a null
    // host.
    int capacity = host ? host->RecentFileCapacity() : 0;
    for (int i = 0; recent && i < capacity; ++i) {
        // The lookup by command goes first and the ordinary entry of the same index is the
        // fallback. For i = 2 that means command 58002, then entry 2.
        QString path = host->RecentFilePathByCommand(58000 + i);
        if (path.isEmpty())
            path = host->RecentFileEntry(i);
        // Without a slash lastIndexOf returns -1, so mid starts at 0 and keeps the whole text.
        // "/docs/a.pdf" gives "a.pdf".
        QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        // An empty slot is skipped without ending the loop or renumbering, so a later file keeps
        // the id 58000 + i by which it was looked up.
        if (name.isEmpty())
            continue;
        if (i == 0) {
            QAction* first = recent->actions().value(0);
            first->setText(name);
        } else {
            addCommand(recent, 58000 + i, name);
        }
    }
    int chosen = 0;
    if (popup)
        chosen = app->ShowContextMenu(
            popup, right, bottom, 1, host ? host->GetMainWindowHandle() : nullptr, nullptr, 1);
    if (host)
        qx::platform::sendMessage(
            host->GetMainWindow(), WM_COMMAND, static_cast<qx::platform::WParam>(chosen), 0);
    // The menu is a child of the pane, so without this each opening would leave another menu alive
    // until the pane is destroyed.
    delete menu;
    return 0;
}

// Gives an empty text when there is no app, so the button is still built, just without a tooltip.
QString tooltipOf(IPDE_App* app, int id)
{
    QString text;
    if (app)
        app->LoadString(text, nullptr, QByteArray(kSection), id);
    return text;
}

// A button whose image did not load shows its name: the tooltip's last line.
QString labelWithoutImage(const QImage& image, const QString& tooltip)
{
    // An empty label means the image stands alone, so a button shows either its picture or its
    // name.
    if (!image.isNull())
        return {};
    // A tooltip "Save\nSave the file" gives "Save the file"; one without a line break is used
    // whole.
    return tooltip.section(QLatin1Char('\n'), -1).trimmed();
}

// The freedesktop icon names that stand in for the pane's image resources without them; the
// first name the theme has is used.
struct ThemeImage {
    // The same number that BuildGroups passes to its image lambdas; it is the key of the table.
    int resourceId;
    // Asks Qt for the icon's disabled rendering, so the normal and grey images of a button can
    // share the same icon names.
    bool disabled;
    std::initializer_list<const char*> names;
};
const ThemeImage kThemeImages[] = {{6751, false, {"document-open"}},
    {6752, false, {"document-save"}}, {6753, true, {"document-save"}},
    {6754, false, {"document-save-as"}}, {6755, true, {"document-save-as"}},
    {6756, false, {"document-print"}}, {6757, true, {"document-print"}},
    {6758, false, {"zoom-original"}}, {6759, true, {"zoom-original"}},
    {6760, false, {"zoom-fit-best"}}, {6761, true, {"zoom-fit-best"}},
    {6762, false, {"zoom-fit-width", "view-restore"}},
    {6763, true, {"zoom-fit-width", "view-restore"}},
    {6764, false, {"zoom-fit-visible", "view-fullscreen"}},
    {6765, true, {"zoom-fit-visible", "view-fullscreen"}}, {6766, false, {"object-rotate-right"}},
    {6767, true, {"object-rotate-right"}}, {6768, false, {"object-rotate-left"}},
    {6769, true, {"object-rotate-left"}}, {6770, false, {"go-previous"}},
    {6771, true, {"go-previous"}}, {6772, false, {"go-next"}}, {6773, true, {"go-next"}},
    {6774, false, {"open-menu", "emblem-system"}}, {6775, false, {"edit-select-all"}},
    {6776, true, {"edit-select-all"}}, {6684, false, {"document-new"}},
    {6683, false, {"document-export", "document-send"}},
    {6685, false, {"document-edit", "accessories-text-editor"}},
    {6688, false, {"document-page-setup"}}, {6689, false, {"security-high"}},
    {6687, false, {"document-sign", "mail-signed"}}, {6682, false, {"mail-message-new"}}};
constexpr int kThemeIconSize = 22;

QImage themeImage(int resourceId)
{
    // Runs once per process, at the first image request and before the cache is asked. It changes
    // QIcon's global settings, so theme lookups elsewhere in the program are affected too.
    static const bool themeChosen = [] {
        // Without a desktop theme the icons come from Adwaita, which the set-up installs; a
        // platform without a theme of its own searches no system folder.
        QStringList paths = QIcon::themeSearchPaths();
        // The folders are appended, so search paths already set keep priority, and a folder
        // already in the list is not added twice.
        for (const QString& dir :
            QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            const QString icons = dir + QStringLiteral("/icons");
            if (!paths.contains(icons))
                paths.append(icons);
        }
        QIcon::setThemeSearchPaths(paths);
        // hicolor is the base theme that others fall back on, so having only that counts as having
        // no theme. A real desktop theme is kept, and Adwaita then only fills its gaps.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        else
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        // The value has no meaning; it exists so that the static variable's initializer runs the
        // set-up.
        return true;
    }();
    (void)themeChosen;
    // For 6763 the loader tries "zoom-fit-width", then "view-restore", and renders the first one
    // found in disabled mode. If no name is found it returns a null image.
    return qx::ui::programThemeImages(kThemeIconSize).image(resourceId, [resourceId]() -> QImage {
        for (const ThemeImage& entry : kThemeImages) {
            if (entry.resourceId != resourceId)
                continue;
            for (const char* name : entry.names) {
                const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
                if (icon.isNull())
                    continue;
                return icon
                    .pixmap(QSize(kThemeIconSize, kThemeIconSize),
                        entry.disabled ? QIcon::Disabled : QIcon::Normal)
                    .toImage();
            }
        }
        return {};
    });
}

// Unlike tooltipOf this needs no app pointer, so it also works while the pane has none.
QString langText(int id)
{
    QString text;
    LoadLangString(text, QByteArray(kSection), static_cast<unsigned>(id));
    return text;
}

}  // namespace

// Creates the groups from left to right, each filled through the lambdas below and then handed to
// finish. The module buttons are looked up once, here, so the modules must have registered theirs
// beforehand. A missing app, UI manager or host leaves out images, texts or buttons but does not
// stop the build.
void CPE_MainToolPane::BuildGroups()
{
    IPDE_App* app = m_app;
    IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr;
    // The program's own image has priority; the theme is asked only when that one is null.
    auto image = [app](int id) {
        QImage loaded = app ? app->LoadImageBitmap(nullptr, id) : QImage();
        return loaded.isNull() ? themeImage(id) : loaded;
    };

    auto command = [&](CPE_ToolGroup* g, const char* name, int normal, int disabled, int id,
                       bool narrow) {
        auto* b = new CPE_ToolBtn;
        const QString tip = tooltipOf(app, id);
        const QImage normalImage = image(normal);
        // The label depends on the normal image alone, so a missing disabled image does not bring
        // up a text. The release callback is null because the user data is a number and not an
        // allocation.
        b->Setup(name, labelWithoutImage(normalImage, tip), tip, id, 0, normalImage,
            image(disabled), nullptr, ExecuteToolPaneCommand, ToolPaneCommandEnabled,
            ToolPaneZoomChecked, nullptr, userDataOf(id));
        g->AddButton(b);
        // This is a second reference to a button the group already holds, so the list must not
        // delete it.
        if (narrow)
            m_narrowButtons.push_back(b);
    };
    auto separator = [&](CPE_ToolGroup* g, const char* name, bool narrow) {
        auto* b = new CPE_ToolBtn;
        b->Setup(name, QString(), QString(), -1, 1, QImage(), QImage(), nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr);
        g->AddButton(b);
        if (narrow)
            m_narrowButtons.push_back(b);
    };
    // A new group starts hidden, so it has to be shown explicitly. AddGroup appends, which makes
    // the order of the finish calls the order of the groups.
    auto finish = [&](CPE_ToolGroup* g) {
        g->SetVisible(1);
        AddGroup(g);
    };
    // Bypasses Setup and fills only the fields a hosted widget needs. Borrowing id 3230 enables
    // the box whenever a view is active; no click callback is set.
    auto embedded = [&](CPE_ToolGroup* g, const char* name, QWidget* window,
                        IPE_ToolPaneCmdUIUpdater* updater) {
        auto* b = new CPE_ToolBtn(name, window, updater);
        b->commandId = 3230;
        b->userData = userDataOf(3230);
        b->isEnabled = ToolPaneCommandEnabled;
        g->AddButton(b);
        return b;
    };

    auto* file = new CPE_ToolGroup("File");
    command(file, "Open", 6751, 6751, 57601, false);
    command(file, "Save", 6752, 6753, 57603, false);
    command(file, "SaveAs", 6754, 6755, 3160, false);
    command(file, "Print", 6756, 6757, 57607, false);
    separator(file, "Sep1", false);
    finish(file);

    auto* zoom = new CPE_ToolGroup("Zoom");
    command(zoom, "ActualSize", 6758, 6759, 3229, false);
    command(zoom, "FitPage", 6760, 6761, 3230, true);
    command(zoom, "FitWidth", 6762, 6763, 3231, true);
    command(zoom, "FitVisible", 6764, 6765, 3232, false);
    separator(zoom, "Sep2", false);
    finish(zoom);

    auto* rotation = new CPE_ToolGroup("Rotation");
    command(rotation, "RotateL", 6768, 6769, 3251, true);
    command(rotation, "RotateR", 6766, 6767, 3239, true);
    // The separator is marked narrow like both rotation buttons, so it does not stay behind alone
    // when they give way.
    separator(rotation, "Sep3", true);
    finish(rotation);

    auto* navigation = new CPE_ToolGroup("Navigation");
    command(navigation, "PrevPage", 6770, 6771, 3253, false);
    command(navigation, "NextPage", 6772, 6773, 3254, false);
    m_gotoBox = new CPE_MainToolPaneGotoPageDlg(m_host);
    m_gotoBox->Create(this);
    // The box is passed twice, as the widget to place and as the receiver of enable changes. The
    // returned button is added to the narrow list by hand because embedded has no parameter for
    // it.
    m_narrowButtons.push_back(embedded(navigation, "GotoPageBtn", m_gotoBox, m_gotoBox));
    finish(navigation);

    auto* edit = new CPE_ToolGroup("Edit");
    auto frameImage = [this](int id) {
        QImage loaded = m_host ? m_host->LoadFrameImage(id) : QImage();
        return loaded.isNull() ? themeImage(id) : loaded;
    };
    // The tooltip is always set, the label only when the icon is missing. The host is the user
    // data that both drop-down callbacks cast back, so a new callback used here must expect the
    // same type.
    auto dropDown = [&](const char* name, int img, int text, PDE_DropDownProc proc) {
        auto* b = new CPE_ToolBtn;
        QImage i = frameImage(img);
        b->Setup(name, i.isNull() ? langText(text) : QString(), langText(text), -1, 0, i, i, proc,
            nullptr, nullptr, nullptr, nullptr, m_host);
        edit->AddButton(b);
    };
    dropDown("CreatePDF", 6684, 19716, ShowCreatePdfDropDown);
    dropDown("Convert", 6683, 19717, ShowConvertDropDown);

    // The first name identifies the button within the pane; the other three are the lookup key in
    // the UI manager and must match the registration letter for letter. The two can differ:
    // "InsertFile" in the pane is "InsertPage" in the key.
    struct ModuleButton {
        const char* paneName;
        const char* page;
        const char* group;
        const char* button;
    };
    auto moduleButton = [&](CPE_ToolGroup* g, const ModuleButton& m) {
        PDE_ToolPaneButtonInfo* info =
            ui ? ui->FindTaskPanelButton(m.page, m.group, m.button) : nullptr;
        if (!info)
            return;  // the module did not register it: no button
        auto* b = new CPE_ToolBtn;
        b->Setup(m.paneName, info->label, info->tooltip, -1, 0, info->image, info->image2,
            // The UI manager keeps the entry and frees its user data.
            info->onDropDown, info->onExecute, info->isEnabled, info->isChecked, nullptr,
            info->userData);
        g->AddButton(b);
    };
    auto separatorIn = [&](CPE_ToolGroup* g, const char* name) { separator(g, name, false); };
    // Builds an upper-row button with the sub-group it opens. It has neither a click nor a
    // drop-down callback; the attached sub-group is what makes it a head button.
    auto head = [&](const char* name, int img, int label, int tip, const QByteArray& subName,
                    bool open, const std::vector<ModuleButton>& members, bool sepAnnots) {
        auto* b = new CPE_ToolBtn;
        QImage i = frameImage(img);
        // With an icon the label is the tooltip's; without one it stands in for the icon.
        b->Setup(name, i.isNull() ? langText(label) : QString(),
            i.isNull() ? langText(tip) : langText(label) + u'\n' + langText(tip), -1, 0, i, i,
            nullptr, nullptr, nullptr, IsHeadButtonOpen, nullptr, nullptr);
        // IsHeadButtonOpen expects the button itself as user data, while Setup was given null, so
        // this must come after Setup.
        b->userData = b;
        auto* sub = new CPE_ToolGroup(subName);
        // In the Comment list entry 7, AnnotLine, is the first of group "MarkupAnnots" after one
        // of "Annotations", so the separator goes before it. Entries 8 to 12 follow a member of
        // their own group and get none. The test reads the list, not the buttons actually created.
        for (std::size_t k = 0; k < members.size(); ++k) {
            // The text-markup buttons and the shapes are parted by a separator.
            if (sepAnnots && k > 0 && qstrcmp(members[k].group, "MarkupAnnots") == 0 &&
                qstrcmp(members[k - 1].group, "MarkupAnnots") != 0)
                separatorIn(sub, "SepAnnots");
            moduleButton(sub, members[k]);
        }
        // The sub-group is not passed to finish, so it does not enter m_groups and is reached only
        // through its head button.
        b->subGroup = sub;
        sub->SetVisible(open ? 1 : 0);
        edit->AddButton(b);
    };
    // The only head built open. The lower row shows a single category, so the other calls must
    // pass false.
    head("EditContent", 6685, 19778, 33485, "EditSub", true,
        {{"EditTextAndImg", "EditingTools", "ContentEditing", "ParaEdit"},
            {"AddText", "EditingTools", "ContentEditing", "AddText"},
            {"AddImg", "EditingTools", "ContentEditing", "AddImage"},
            {"InsertRectLink", "EditingTools", "Link", "RectLink"},
            {"Header and Footer", "Pages", "Pages", "Header and Footer"},
            {"Background", "Pages", "Pages", "Background"},
            {"Watermark", "Pages", "Pages", "Watermark"},
            {"Bates Number", "Pages", "Pages", "Bates Number"}},
        false);
    head("Pages", 6688, 19718, 33486, QByteArray(), false,
        {{"InsertFile", "Pages", "Pages", "InsertPage"},
            {"InsertBlank", "Pages", "Pages", "InsertBlank"},
            {"DeletePage", "Pages", "Pages", "DeletePage"},
            {"ExtractPages", "Pages", "Pages", "ExtractPage"},
            {"RepalcePage", "Pages", "Pages", "RepalcePage"},
            {"SplitDocument", "Pages", "Pages", "SplitDocument"},
            {"CropPage", "Pages", "Pages", "CropPage"},
            {"RotatePage", "Pages", "Pages", "RotatePage"}},
        false);
    head("ProtectBtn", 6689, 19719, 33487, "ProtectSub", false,
        {{"AddPwd", "Protection", "Protection", "AddPwd"},
            {"RemovePwd", "Protection", "Protection", "RemovePwd"}},
        false);
    head("Sign", 6687, 20085, 33488, "SignSub", false,
        {{"Place Signature", "Sign", "Sign", "Place Signature"},
            {"CertifywithCertificate", "Sign", "Sign", "CertifywithCertificate"}},
        false);
    head("Comment", 6682, 19720, 33489, "CommentSub", false,
        {{"AnnotNote", "Comment", "Annotations", "AnnotNote"},
            {"AnnotHighlight", "Comment", "Annotations", "AnnotHighlight"},
            {"AnnotUnderline", "Comment", "Annotations", "AnnotUnderline"},
            {"AnnotStrikeout", "Comment", "Annotations", "AnnotStrikeout"},
            {"AnnotSquiggly", "Comment", "Annotations", "AnnotSquiggly"},
            {"AnnotReplace", "Comment", "Annotations", "AnnotReplace"},
            {"AnnotInsert", "Comment", "Annotations", "AnnotInsert"},
            {"AnnotLine", "Comment", "MarkupAnnots", "AnnotLine"},
            {"AnnotArrow", "Comment", "MarkupAnnots", "AnnotArrow"},
            {"AnnotOval", "Comment", "MarkupAnnots", "AnnotOval"},
            {"AnnotRectangle", "Comment", "MarkupAnnots", "AnnotRectangle"},
            {"AnnotPolygon", "Comment", "MarkupAnnots", "AnnotPolygon"},
            {"AnnotPolyline", "Comment", "MarkupAnnots", "AnnotPolyline"},
            {"Typewriter", "Comment", "FreeText", "Typewriter"},
            {"Textbox", "Comment", "FreeText", "Textbox"},
            {"Callout", "Comment", "FreeText", "Callout"}},
        true);
    finish(edit);

    auto* find = new CPE_ToolGroup("Find");
    m_findBox = new CPE_MainToolPaneFindDlg(app);
    // The three entries stay null when there is no UI manager or the module did not register them.
    // They are assigned before Create so that the box has them when it is built.
    if (ui) {
        m_findBox->options =
            ui->FindTaskPanelButton("EditingTools", "ContentEditing", "TextFindOpt");
        m_findBox->findNext =
            ui->FindTaskPanelButton("EditingTools", "ContentEditing", "TextFindDown");
        m_findBox->findPrevious =
            ui->FindTaskPanelButton("EditingTools", "ContentEditing", "TextFindUp");
    }
    if (m_findBox->findNext) {
        // This writes to the entry the UI manager keeps and not to a copy, so other users of that
        // entry see the values too.
        m_findBox->findNext->reserved4 = 6777;
        m_findBox->findNext->reserved5 = 6778;
    }
    if (m_findBox->findPrevious) {
        m_findBox->findPrevious->reserved4 = 6779;
        m_findBox->findPrevious->reserved5 = 6780;
    }
    m_findBox->Create(this);
    embedded(find, "Find", m_findBox, m_findBox);
    finish(find);

    auto* basic = new CPE_ToolGroup("Basic");
    // The tool is resolved by name once and its pointer kept as user data. If it is not found, the
    // button is still created but stays disabled and unchecked.
    auto tool = [&](const char* name, int normal, int disabled, int tip, const char* toolName) {
        auto* b = new CPE_ToolBtn;
        const QString tipText = langText(tip);
        const QImage normalImage = image(normal);
        b->Setup(name, labelWithoutImage(normalImage, tipText), tipText, -1, 0, normalImage,
            image(disabled), nullptr, SelectToolButtonTool, ToolButtonEnabled,
            IsToolButtonToolCurrent, nullptr, app ? app->GetToolByName(toolName) : nullptr);
        basic->AddButton(b);
    };
    tool("Hand", 365, 365, 33490, "Hand");
    tool("TextSelect", 6775, 6776, 33491, "Select Text");
    finish(basic);

    auto* mainMenu = new CPE_ToolGroup("MainMenu");
    auto* menuButton = new CPE_ToolBtn;
    const QImage menuImage = image(6774);
    // The pane passes itself as user data, and ShowMainMenuDropDown casts it back to
    // CPE_MainToolPane, so the pointer must be of exactly that type.
    menuButton->Setup("MainMenu", labelWithoutImage(menuImage, langText(33492)), langText(33492),
        -1, 0, menuImage, menuImage, ShowMainMenuDropDown, nullptr, nullptr, nullptr, nullptr,
        this);
    mainMenu->AddButton(menuButton);
    finish(mainMenu);
    // The next start reads the theme's images from the cache instead of the theme.
    qx::ui::programThemeImages(kThemeIconSize).save();
}
