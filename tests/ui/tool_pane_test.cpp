/*
 * Drives a real CPE_MainToolPane with hand-made Qt events and fakes in place of the application,
 * host, view and document. The fixture registers button descriptions, connects the fakes and
 * creates the pane. A test then changes a fake, calls UpdateStates or resizes the pane, and reads
 * the outcome from button states and rectangles or from what the fakes recorded. Commands reach
 * the fake main window as WM_COMMAND, while buttons with a registered description raise g_clicks.
 * Clicks aim at button rectangles, so a layout has to come before them, and a disabled button
 * ignores them.
 */
#include "ui_test_env.h"

#include "host/pe_document.h"
#include "host/tool.h"
#include "ui/find_box.h"
#include "ui/goto_page_box.h"
#include "ui/tool_pane.h"
#include "ui/tool_pane_host.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace qx::ui::test {
namespace {

class FakeDoc : public IPDE_PEDocument {
public:
    BOOL IsModified() override { return modified; }
    // Returns the granted part of the mask, so a caller asking for several bits gets a nonzero
    // answer if one of them is granted. The default grants all 32 bits.
    std::uint32_t CheckPermission(std::uint32_t mask) override { return permissions & mask; }
    BOOL modified = 0;
    std::uint32_t permissions = 0xFFFFFFFFu;
};

class FakeTool : public IPDE_Tool {
public:
    explicit FakeTool(QByteArray n)
        : name(std::move(n))
    {}
    QByteArray GetName() override { return name; }
    QByteArray name;
};

// Task-panel button descriptions as the modules register them.
class FakeUIMgr : public IReader_UIMgr {
public:
    // Looks the description up under page/group/button, for example
    // EditingTools/ContentEditing/AddText, and gives null for one that was not registered. The
    // pointer leads into infos and holds only as long as the map keeps that entry.
    PDE_ToolPaneButtonInfo* FindTaskPanelButton(
        QByteArray page, QByteArray group, QByteArray button) override
    {
        auto it = infos.find(page + '/' + group + '/' + button);
        return it == infos.end() ? nullptr : &it.value();
    }
    QMap<QByteArray, PDE_ToolPaneButtonInfo> infos;
};

class PaneApp : public FakeApp {
public:
    IPDE_PEDocument* GetActiveDocument() override { return doc; }
    IPDE_Tool* GetToolByName(const QByteArray& n) override
    {
        return n == "Hand" ? &hand : n == "Select Text" ? &select : nullptr;
    }
    // The released flag shows up here alone: GetTool and GetToolByName go on returning their
    // pointers. The pane therefore has to consult the count to notice that the tools are gone.
    int CountTools() override { return released ? 0 : 2; }
    IPDE_Tool* GetTool(int index) override
    {
        return index == 0 ? &hand : index == 1 ? &select : nullptr;
    }
    IPDE_Tool* GetCurrentTool() override { return current; }
    void SetCurrentTool(IPDE_Tool* tool, int, BOOL) override { current = tool; }
    IReader_UIMgr* GetUIMgr() override { return &ui; }
    // Opens no menu. It notes the position and alignment, copies the entries of the submenu under
    // the first action, and answers with the command the test chose in advance.
    int ShowContextMenu(QMenu* menu, int x, int y, BOOL, PDE_HWND, void*, BOOL rightAlign) override
    {
        shownAt = QPoint(x, y);
        shownRightAligned = rightAlign;
        recentItems.clear();
        // value(0) gives null for an empty action list, so a menu without entries, or one whose
        // first action has no submenu, leaves recentItems empty.
        if (QMenu* recent = menu->actions().value(0) ? menu->actions().value(0)->menu() : nullptr)
            for (QAction* a : recent->actions())
                recentItems.push_back({commandIdOf(a), a->text()});
        return chosenCommand;
    }

    IPDE_PEDocument* doc = nullptr;
    FakeTool hand {"Hand"}, select {"Select Text"};
    IPDE_Tool* current = nullptr;
    bool released = false;  // the host's teardown has released the tools
    FakeUIMgr ui;
    QPoint shownAt;
    BOOL shownRightAligned = 0;
    std::vector<std::pair<int, QString>> recentItems;
};

class FakeView : public IPE_ToolPaneView {
public:
    void SendCommand(int id) override { commands.push_back(id); }
    // 3254 asks about the next page; each other id is answered as a question about the previous
    // one.
    BOOL QueryPageNavigation(int id) override { return id == 3254 ? hasNext : hasPrevious; }
    BOOL HasPageWindow() override { return 1; }
    int GetZoomMode() override { return zoomMode; }
    void GoToPage(int index) override { pages.push_back(index); }
    std::vector<int> commands, pages;
    // The defaults match a view on its first page: forward is possible, back is not. Tests of page
    // buttons therefore expect PrevPage to be disabled.
    BOOL hasNext = 1, hasPrevious = 0;
    int zoomMode = 4;
};

class MainWindowTarget : public qx::platform::MessageWindow {
public:
    // Keeps the command number from WM_COMMAND and ignores other messages, so commands lists what
    // the pane sent in order.
    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam) override
    {
        if (msg == WM_COMMAND)
            commands.push_back(static_cast<int>(w));
        return 0;
    }
    std::vector<int> commands;
};

class FakeHost : public IPE_ToolPaneHost {
public:
    IPE_ToolPaneView* GetActiveView() override { return view; }
    qx::platform::MessageTarget* GetMainWindow() override { return &main; }
    // Each number yields the same opaque 24 x 24 image, which gives buttons a real size to lay
    // out.
    QImage LoadFrameImage(int) override
    {
        QImage image(24, 24, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        return image;
    }
    BOOL OpenTaskPanePage(const QByteArray& page) override
    {
        opened.push_back(page);
        return 1;
    }
    // Counts calls without looking at the argument, so hidden goes up for a request to show the
    // pane as well.
    BOOL ShowTaskPane(BOOL) override
    {
        ++hidden;
        return 1;
    }
    int RecentFileCapacity() override { return static_cast<int>(recent.size()); }
    // QStringList::value gives an empty string for an index out of range, so asking past the end
    // does no harm.
    QString RecentFileEntry(int i) override { return recent.value(i); }
    IPE_ToolPaneView* view = nullptr;
    MainWindowTarget main;
    std::vector<QByteArray> opened;
    int hidden = 0;
    QStringList recent;
};

// These are globals because the callbacks that write them are lambdas without captures. SetUp
// resets the two counters before each test; the rectangle keeps its last value.
int g_clicks = 0;
int g_dropDowns = 0;
QRect g_dropDownRect;

class ToolPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        g_clicks = g_dropDowns = 0;
        // Each registered description gets an image and a handler that raises the same counter.
        // The names are those of the registry: the pane itself is asked for AddImg and
        // EditTextAndImg, while AddImage and ParaEdit are registered here.
        auto add = [this](const char* page, const char* group, const char* name) {
            PDE_ToolPaneButtonInfo info;
            info.name = name;
            info.image = QImage(24, 24, QImage::Format_ARGB32);
            info.image.fill(Qt::green);
            info.onExecute = [](void*) { ++g_clicks; };
            app.ui.infos.insert(QByteArray(page) + '/' + group + '/' + name, info);
        };
        for (const char* n : {"ParaEdit", "AddText", "AddImage"})
            add("EditingTools", "ContentEditing", n);
        for (const char* n : {"AddPwd", "RemovePwd"})
            add("Protection", "Protection", n);
        // Descriptions for the find box. None is registered for its options button, which is why
        // FindBoxButtonsAndText expects options to be null.
        add("EditingTools", "ContentEditing", "TextFindDown");
        add("EditingTools", "ContentEditing", "TextFindUp");
        host.view = &view;
        app.doc = &doc;
        pane = std::make_unique<CPE_MainToolPane>(&app, &host);
        ASSERT_TRUE(pane->Create(nullptr, QRect(0, 0, 400, 90), 96550));
    }
    // The pane was given pointers to app and host, so it is destroyed before either of them.
    void TearDown() override { pane.reset(); }

    // Qt holds back the resize event of a widget that is not shown, so the event is sent by hand
    // and the layout has run by the time this returns. The old size in the event is read after the
    // resize, so it does not tell the previous width.
    void resizeTo(int width)
    {
        pane->resize(width, 90);
        QResizeEvent e(QSize(width, 90), pane->size());
        QCoreApplication::sendEvent(pane.get(), &e);
    }
    void mouse(QEvent::Type type, const QPoint& pt)
    {
        // The last button argument is the set still held down after the event, so it is empty for
        // a release.
        QMouseEvent e(type, QPointF(pt), QPointF(pane->mapToGlobal(pt)), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane.get(), &e);
    }
    // Presses in the middle of one button and releases in the middle of the other. Passing the
    // same button twice is an ordinary click; two different ones make a drag.
    void click(CPE_ToolBtn* down, CPE_ToolBtn* up)
    {
        mouse(QEvent::MouseButtonPress, down->rect.center());
        mouse(QEvent::MouseButtonRelease, up->rect.center());
    }
    CPE_ToolBtn* button(const char* name) { return pane->FindButton(name); }

    PaneApp app;
    FakeHost host;
    FakeView view;
    FakeDoc doc;
    std::unique_ptr<CPE_MainToolPane> pane;
};

TEST_F(ToolPaneTest, ButtonMeasures)
{
    CPE_ToolBtn sep;
    // The fifth argument, 1 here and 0 for the buttons below, makes a separator, which has a fixed
    // size whatever its other content.
    sep.Setup("S", {}, {}, -1, 1, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(sep.Measure(), QSize(3, 32));

    QImage image(24, 20, QImage::Format_ARGB32);
    CPE_ToolBtn plain, dropDown, bare;
    plain.Setup(
        "P", {}, {}, -1, 0, image, image, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    dropDown.Setup(
        "D", {}, {}, -1, 0, image, image, [](void*, int, int, int, int) { return 0; }, nullptr,
        nullptr, nullptr, nullptr, nullptr);
    bare.Setup("B", {}, {}, -1, 0, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Width is 2 + 24 + 2 + 2 = 30 and height 2 + 20 + 2 = 24. A drop-down adds 18 for its arrow,
    // making 48. Without an image the same sums leave 6 by 4.
    EXPECT_EQ(plain.Measure(), QSize(2 + 24 + 2 + 2, 2 + 20 + 2));
    EXPECT_EQ(dropDown.Measure().width(), plain.Measure().width() + 18);
    EXPECT_EQ(dropDown.Measure().height(), plain.Measure().height());
    EXPECT_EQ(bare.Measure(), QSize(6, 4));
    // A label with an image adds no height; a label without one is not clipped away.
    CPE_ToolBtn labelled, textOnly;
    labelled.Setup("L", QStringLiteral("Open"), {}, -1, 0, image, image, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr);
    textOnly.Setup("T", QStringLiteral("Open"), {}, -1, 0, {}, {}, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr);
    EXPECT_EQ(labelled.Measure().height(), plain.Measure().height());
    ASSERT_NE(CPE_MainToolPane::LabelFont(), nullptr);
    EXPECT_EQ(
        textOnly.Measure().height(), 2 + QFontMetrics(*CPE_MainToolPane::LabelFont()).height() + 2);

    // A grey image of another size (as the icon theme may give it) is drawn in the enabled
    // image's place: the button keeps its size and its label is drawn whole after the image.
    QImage grey(32, 32, QImage::Format_ARGB32);
    grey.fill(Qt::gray);
    CPE_ToolBtn greyed;
    greyed.Setup("G", QStringLiteral("Delete"), {}, -1, 0, image, grey, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr);
    const QSize enabledSize = greyed.Measure();
    // The slot comes from the enabled image, 24 x 20, not from the 32 x 32 grey one, so a state
    // change cannot shift the layout.
    EXPECT_EQ(greyed.ImageSlot(), image.size());
    greyed.rect = QRect(QPoint(0, 0), enabledSize);
    greyed.SetState(CPE_ToolBtn::Disabled, 0);
    EXPECT_EQ(greyed.Measure(), enabledSize);
    // The canvas is larger than the button by 40 x 20, so grey pixels that spill past the button
    // are still caught by the scan below.
    QImage drawn(enabledSize + QSize(40, 20), QImage::Format_ARGB32);
    drawn.fill(Qt::white);
    {
        QPainter dc(&drawn);
        greyed.Draw(dc);
    }
    // Nothing grey beyond the image's place.
    for (int x = 2 + image.width(); x < drawn.width(); ++x)
        for (int y = 0; y < drawn.height(); ++y)
            ASSERT_NE(drawn.pixel(x, y), QColor(Qt::gray).rgb()) << x << "," << y;

    // An embedded box: its window's size plus 2, kept over repeated layouts.
    CPE_ToolBtn* box = button("GotoPageBtn");
    QSize first = box->Measure();
    // Laid out twice at the same width on purpose: a layout that added the 2 pixels to an already
    // enlarged box would grow it on each pass.
    resizeTo(3000);
    resizeTo(3000);
    EXPECT_EQ(box->Measure(), first);
    EXPECT_EQ(box->rect.size(), first);
}

TEST_F(ToolPaneTest, CollapseOrderAndOneResizeBringsEverythingBack)
{
    struct Case {
        int width;
        BOOL narrow, view, find;
    };
    // The full width can only be measured while nothing is collapsed, so the pane is first made
    // far wider than its content.
    resizeTo(3000);
    int full = pane->TotalWidth();
    // An exact fit still counts as fitting; one pixel less triggers the first level.
    resizeTo(full);
    EXPECT_FALSE(pane->NarrowCollapsed());
    resizeTo(full - 1);
    ASSERT_TRUE(pane->NarrowCollapsed());
    // The width left after the first level is the threshold of the second. The cases then go
    // downwards, so each starts from the state the previous width left behind.
    int t1 = pane->TotalWidth();
    const Case cases[] = {{full, 0, 0, 0}, {full - 1, 1, 0, 0}, {t1 - 1, 1, 1, 0}, {60, 1, 1, 1}};
    for (const Case& c : cases) {
        resizeTo(c.width);
        SCOPED_TRACE(c.width);
        EXPECT_EQ(pane->NarrowCollapsed(), c.narrow);
        EXPECT_EQ(pane->ViewCollapsed(), c.view);
        EXPECT_EQ(pane->FindCollapsed(), c.find);
    }
    // Level 1 hides exactly the narrow-hide buttons, level 2 the view groups, level 3 Find.
    for (const char* n : {"FitPage", "FitWidth", "RotateL", "RotateR", "Sep3", "GotoPageBtn"})
        EXPECT_FALSE(button(n)->visible) << n;
    for (const char* n : {"Zoom", "Rotation", "Navigation", "Find"})
        EXPECT_FALSE(pane->FindGroup(n)->IsVisible()) << n;
    EXPECT_TRUE(button("Open")->visible);
    // isVisibleTo asks whether the box would show if the pane did, so the answer does not depend
    // on the pane being on screen.
    EXPECT_FALSE(pane->FindBox()->isVisibleTo(pane.get()));

    // Goes from 60 straight to the full width: all three levels have to be undone in a single
    // layout, not one level per resize.
    resizeTo(full);
    EXPECT_FALSE(pane->NarrowCollapsed() || pane->ViewCollapsed() || pane->FindCollapsed());
    for (const char* n : {"FitPage", "ActualSize", "PrevPage", "GotoPageBtn", "Find"})
        EXPECT_TRUE(button(n)->visible) << n;
    EXPECT_TRUE(pane->GotoPageBox()->isVisibleTo(pane.get()));
    EXPECT_EQ(pane->TotalWidth(), full);
}

TEST_F(ToolPaneTest, ClickRunsOnlyWhenReleasedOverThePressedButton)
{
    resizeTo(3000);
    // The states have to be current first, since a button left disabled would swallow the clicks.
    pane->UpdateStates();
    CPE_ToolBtn* addText = button("AddText");
    CPE_ToolBtn* addImg = button("AddImg");
    ASSERT_TRUE(addText && addImg && addText->visible);

    // Pressed on one button and released on the other: neither handler runs.
    click(addText, addImg);
    EXPECT_EQ(g_clicks, 0);
    click(addImg, addImg);
    EXPECT_EQ(g_clicks, 1);
    EXPECT_EQ(host.hidden, 1);  // another button than the content-editing ones hides the task pane
    click(addText, addText);
    EXPECT_EQ(g_clicks, 2);
    // The second entry of this run, AddText, opens the task pane page by name; the click on AddImg
    // before it opened none.
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0], "ContentEditing");

    // A release over a head button opens its category even when the press began elsewhere.
    CPE_ToolBtn* protect = button("ProtectBtn");
    CPE_ToolBtn* edit = button("EditContent");
    EXPECT_FALSE(protect->subGroup->IsVisible());
    // The press lands on Open, whose own command is not meant to run. The switch also closes the
    // category that was open, so one sub-group is shown at a time.
    click(button("Open"), protect);
    EXPECT_TRUE(protect->subGroup->IsVisible());
    EXPECT_FALSE(edit->subGroup->IsVisible());
    // Its buttons get their tooltips; the closed category's buttons lose theirs.
    EXPECT_TRUE(pane->TooltipTools().contains(button("AddPwd")->toolId));
    // Closing a category takes the tooltip away but leaves the button its id.
    EXPECT_NE(addText->toolId, 0);
    EXPECT_FALSE(pane->TooltipTools().contains(addText->toolId));

    // A disabled button takes no click.
    doc.modified = 0;
    pane->UpdateStates();
    // Emptied so that only the two clicks below can add to it: Save is disabled without changes
    // and sends nothing, Open sends 57601.
    host.main.commands.clear();
    click(button("Save"), button("Save"));
    EXPECT_TRUE(host.main.commands.empty());
    click(button("Open"), button("Open"));
    EXPECT_EQ(host.main.commands, std::vector<int> {57601});
}

// The category open from the start has ids for its buttons but no registered tooltips. They are
// added when a category is opened by a click, as the click test shows for AddPwd.
TEST_F(ToolPaneTest, OpenCategoryButtonsHaveToolIdsButNoTooltipsAtStart)
{
    resizeTo(3000);
    CPE_ToolBtn* paraEdit = button("EditTextAndImg");
    EXPECT_NE(paraEdit->toolId, 0);
    EXPECT_FALSE(pane->TooltipTools().contains(paraEdit->toolId));
    EXPECT_TRUE(pane->TooltipTools().contains(button("Open")->toolId));
}

TEST_F(ToolPaneTest, CommandStatesFollowTheDocument)
{
    struct Case {
        bool view;
        BOOL modified;
        std::uint32_t permissions;
        // Expected states in the order of the checks below. Print is disabled only when both bits
        // of 0x804 are withheld or there is no view: with 0x004 alone it stays enabled. SaveAs
        // follows the modified flag just as Save does.
        int open, save, saveAs, print, next, prev, gotoBox;
    };
    const int N = CPE_ToolBtn::Normal, D = CPE_ToolBtn::Disabled;
    const Case cases[] = {
        {true, 0, 0xFFFFFFFFu, N, D, D, N, N, D, N},
        {true, 1, 0xFFFFFFFFu, N, N, N, N, N, D, N},
        {true, 1, 0xFFFFFFFFu & ~0x804u, N, N, N, D, N, D, N},
        {true, 0, 0x004u, N, D, D, N, N, D, N},
        {false, 1, 0xFFFFFFFFu, N, D, D, D, D, D, D},
    };
    for (const Case& c : cases) {
        // Without a view only Open stays enabled, even though the document is modified.
        host.view = c.view ? &view : nullptr;
        doc.modified = c.modified;
        doc.permissions = c.permissions;
        pane->UpdateStates();
        SCOPED_TRACE(testing::Message() << c.view << c.modified << std::hex << c.permissions);
        EXPECT_EQ(button("Open")->state, c.open);
        EXPECT_EQ(button("Save")->state, c.save);
        EXPECT_EQ(button("SaveAs")->state, c.saveAs);
        EXPECT_EQ(button("Print")->state, c.print);
        EXPECT_EQ(button("NextPage")->state, c.next);
        EXPECT_EQ(button("PrevPage")->state, c.prev);
        EXPECT_EQ(button("GotoPageBtn")->state, c.gotoBox);
        // The edit fields are real child widgets, so their enabled state is checked apart from the
        // button state. Both follow the same condition.
        EXPECT_EQ(pane->GotoPageBox()->Edit()->isEnabled(), c.gotoBox != D);
        EXPECT_EQ(pane->FindBox()->Edit()->isEnabled(), c.gotoBox != D);
    }
}

TEST_F(ToolPaneTest, ZoomButtonCheckedByZoomMode)
{
    const std::pair<int, const char*> cases[] = {{2, "ActualSize"}, {3, "FitPage"}, {4, "FitWidth"},
        {7, "FitVisible"}, {1, nullptr}, {5, nullptr}};
    // All four buttons are checked for every mode, so a mark left over from the previous mode
    // fails too. Modes 1 and 5 have no button, and the null test keeps QByteArray from being
    // compared in those cases.
    for (const auto& [mode, checked] : cases) {
        view.zoomMode = mode;
        pane->UpdateStates();
        for (const char* n : {"ActualSize", "FitPage", "FitWidth", "FitVisible"})
            EXPECT_EQ(button(n)->state == CPE_ToolBtn::Checked, checked && QByteArray(checked) == n)
                << mode << n;
    }
}

TEST_F(ToolPaneTest, ToolButtonsSelectTheirTool)
{
    resizeTo(3000);
    pane->UpdateStates();
    EXPECT_EQ(button("Hand")->state, CPE_ToolBtn::Normal);
    click(button("TextSelect"), button("TextSelect"));
    EXPECT_EQ(app.current, &app.select);
    // The click changes the application's current tool; the check mark is verified after the next
    // state update, which reads it back.
    pane->UpdateStates();
    EXPECT_EQ(button("TextSelect")->state, CPE_ToolBtn::Checked);
    EXPECT_EQ(button("Hand")->state, CPE_ToolBtn::Normal);
    // A checked button never becomes hot.
    mouse(QEvent::MouseMove, button("TextSelect")->rect.center());
    EXPECT_EQ(button("TextSelect")->state, CPE_ToolBtn::Checked);
    mouse(QEvent::MouseMove, button("Hand")->rect.center());
    EXPECT_EQ(button("Hand")->state, CPE_ToolBtn::Hot);
}

TEST_F(ToolPaneTest, AToolTheHostReleasedIsNeitherAskedNorSelected)
{
    resizeTo(3000);
    // Released after the pane was created and laid out, as in a teardown with the pane still
    // alive. The button has to turn disabled, and the click must leave the current tool null.
    app.released = true;
    pane->UpdateStates();
    EXPECT_EQ(button("TextSelect")->state, CPE_ToolBtn::Disabled);
    click(button("TextSelect"), button("TextSelect"));
    EXPECT_EQ(app.current, nullptr);
}

TEST_F(ToolPaneTest, DropDownGetsScreenRectangleAndNoClick)
{
    resizeTo(3000);
    CPE_ToolBtn* b = button("Open");
    // The handler gets right and bottom as exclusive edges, whereas QRect takes inclusive corners,
    // hence the - 1. Edges 100 and 130 give corners 100 and 129 and a width of 30.
    b->onDropDown = [](void*, int l, int t, int r, int bo) {
        ++g_dropDowns;
        g_dropDownRect = QRect(QPoint(l, t), QPoint(r - 1, bo - 1));
        return 0;
    };
    host.main.commands.clear();
    click(b, b);
    EXPECT_EQ(g_dropDowns, 1);
    // With a drop-down handler set, Open no longer sends its 57601.
    EXPECT_TRUE(host.main.commands.empty());
    EXPECT_EQ(g_dropDownRect, QRect(pane->mapToGlobal(b->rect.topLeft()), b->rect.size()));
}

TEST_F(ToolPaneTest, MainMenuListsRecentFiles)
{
    struct Case {
        QStringList recent;
        std::vector<std::pair<int, QString>> items;
    };
    // Ids are 58000 plus the position in the host's list. An empty entry is skipped without
    // renumbering, so the third file keeps 58002. Entries show the file name without its folder,
    // and an empty list gets a placeholder under 58000.
    const Case cases[] = {
        {{}, {{58000, "No Recent Items"}}},
        {{"/a/one.pdf", "", "/b/three.pdf"}, {{58000, "one.pdf"}, {58002, "three.pdf"}}},
        {{"plain.pdf"}, {{58000, "plain.pdf"}}},
    };
    CPE_ToolBtn* menu = button("MainMenu");
    for (const Case& c : cases) {
        host.recent = c.recent;
        app.chosenCommand = 3185;
        host.main.commands.clear();
        // Called directly with the button rectangle 0, 0, 10, 10. The menu is asked for at the
        // bottom right corner and aligned right, and the command chosen there is passed on to the
        // main window.
        menu->onDropDown(menu->userData, 0, 0, 10, 10);
        EXPECT_EQ(app.recentItems, c.items);
        EXPECT_EQ(app.shownAt, QPoint(10, 10));
        EXPECT_TRUE(app.shownRightAligned);
        EXPECT_EQ(host.main.commands, std::vector<int> {3185});
    }
    // The structure itself.
    std::unique_ptr<QMenu> bar(CreateToolPaneMainMenu(nullptr));
    QMenu* popup = bar->actions().value(0)->menu();
    ASSERT_TRUE(popup);
    QMenu* recent = popup->actions().value(0)->menu();
    ASSERT_TRUE(recent);
    EXPECT_EQ(commandIdOf(recent->actions().value(0)), 58000);
    // Separators and submenus are left out, so the list pins the order of the plain commands
    // alone.
    QList<int> ids;
    for (QAction* a : popup->actions())
        if (!a->isSeparator() && !a->menu())
            ids << commandIdOf(a);
    EXPECT_EQ(ids, (QList<int> {3241, 3269, 33374, 3185, 57664}));
}

TEST_F(ToolPaneTest, GotoPageEnter)
{
    CPE_MainToolPaneGotoPageDlg* box = pane->GotoPageBox();
    EXPECT_EQ(box->Edit()->text(), "0");
    EXPECT_EQ(box->CountLabel()->text(), " / 0");
    pane->SetPageIndicator(2, 9);
    EXPECT_EQ(box->Edit()->text(), "2");
    EXPECT_EQ(box->CountLabel()->text(), " / 9");

    // The user types page numbers from 1, the view takes an index from 0: 3 becomes 2, and 12 with
    // spaces around it becomes 11. The box does not limit the number to the 9 pages shown. A page
    // of -1 here means that no jump may happen.
    const std::pair<const char*, int> cases[] = {
        {"0", -1}, {"-2", -1}, {"abc", -1}, {"", -1}, {"3", 2}, {" 12 ", 11}};
    for (const auto& [text, page] : cases) {
        view.pages.clear();
        box->Edit()->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box->Edit(), &enter);
        if (page < 0)
            EXPECT_TRUE(view.pages.empty()) << text;
        else
            EXPECT_EQ(view.pages, std::vector<int> {page}) << text;
    }
    // Enter with a valid number but no active view has to be ignored.
    host.view = nullptr;
    view.pages.clear();
    box->Edit()->setText("3");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box->Edit(), &enter);
    EXPECT_TRUE(view.pages.empty());
}

TEST_F(ToolPaneTest, FindBoxButtonsAndText)
{
    CPE_MainToolPaneFindDlg* box = pane->FindBox();
    ASSERT_TRUE(box->findNext && box->findPrevious);
    EXPECT_EQ(box->findNext->reserved4, 6777);
    EXPECT_EQ(box->findPrevious->reserved5, 6780);
    EXPECT_EQ(box->options, nullptr);

    box->Edit()->setText("needle");
    // The marker text tells a call that wrote nothing from one that wrote an empty string.
    QString out = "unchanged";
    pane->GetFindText(out);
    EXPECT_EQ(out, "needle");

    // Enter finds the next match and Shift+Enter the previous one; the key stops at the box, and
    // its release starts nothing more.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_TRUE(QCoreApplication::sendEvent(box->Edit(), &enter));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box->Edit(), &release);
    EXPECT_EQ(g_clicks, 1);
    // The keypad key with Shift, so both key codes for Enter are covered.
    QKeyEvent shiftEnter(QEvent::KeyPress, Qt::Key_Enter, Qt::ShiftModifier);
    QCoreApplication::sendEvent(box->Edit(), &shiftEnter);
    EXPECT_EQ(g_clicks, 2);
    EXPECT_EQ(box->Edit()->text(), "needle");

    box->Button(CPE_MainToolPaneFindDlg::kNextId)->click();
    box->Button(CPE_MainToolPaneFindDlg::kPreviousId)->click();
    box->Button(CPE_MainToolPaneFindDlg::kOptionsId)->click();  // no description: nothing
    // Two keys and two buttons make 4; the options button adds nothing.
    EXPECT_EQ(g_clicks, 4);

    // A disabled box leaves the caller's text alone and runs nothing, by button or by key, so the
    // count stays at 4.
    box->EnableUI(0);
    out = "unchanged";
    pane->GetFindText(out);
    EXPECT_EQ(out, "unchanged");
    box->Button(CPE_MainToolPaneFindDlg::kNextId)->click();
    QCoreApplication::sendEvent(box->Edit(), &enter);
    EXPECT_EQ(g_clicks, 4);
}

TEST_F(ToolPaneTest, SubGroupCentredOnlyWhenNarrowerThanTheRow)
{
    resizeTo(3000);
    CPE_ToolGroup* sub = button("EditContent")->subGroup;
    int width = sub->rect.width();
    EXPECT_EQ(sub->rect.x(), (3000 - width) / 2);
    // Three spare pixels would give an offset of 1 if simply halved, yet the group is expected at
    // 0: so small a gap does not centre it.
    resizeTo(width + 3);
    EXPECT_EQ(sub->rect.x(), 0);
}

TEST_F(ToolPaneTest, ARowWiderThanThePaneScrollsWithItsArrows)
{
    resizeTo(3000);
    CPE_ToolGroup* sub = button("EditContent")->subGroup;
    ASSERT_TRUE(sub->visible);
    const int width = sub->rect.width();
    // Makes sure that a pane 10 pixels narrower than the row still has a usable width.
    ASSERT_GT(width, 60);
    resizeTo(width + 3);
    // The arrows may not exist yet or may exist hidden; both count as having none.
    EXPECT_TRUE(!pane->RowScrollButton(true) || pane->RowScrollButton(true)->isHidden())
        << "a row that fits has no arrows";
    resizeTo(width - 10);
    // Fetched after the resize that needs them, since the pointers may be null before it.
    QToolButton* on = pane->RowScrollButton(true);
    QToolButton* back = pane->RowScrollButton(false);
    ASSERT_TRUE(on && back);
    // isHidden reports the arrow's own flag, so the check works even if the pane is not on screen.
    EXPECT_TRUE(!on->isHidden() && !back->isHidden());
    EXPECT_FALSE(back->isEnabled());
    CPE_ToolBtn* first = sub->buttons.front();
    CPE_ToolBtn* last = sub->buttons.back();
    EXPECT_GE(first->rect.x(), back->geometry().right());
    EXPECT_GT(last->rect.right(), on->geometry().x());
    // The limit of 10 ends the loop if the arrow never becomes disabled; the check after it then
    // fails instead of the test hanging.
    for (int i = 0; i < 10 && on->isEnabled(); ++i)
        on->click();
    EXPECT_FALSE(on->isEnabled());
    EXPECT_TRUE(back->isEnabled());
    EXPECT_LE(last->rect.right(), on->geometry().x()) << "the row's end is reached";
    // At the far end the first button has moved past the pane's left edge, which proves that the
    // row itself was shifted.
    EXPECT_LT(first->rect.x(), 0);
    for (int i = 0; i < 10 && back->isEnabled(); ++i)
        back->click();
    EXPECT_GE(first->rect.x(), back->geometry().right());
    // A new layout keeps the row where it was scrolled to, not shifted twice.
    on->click();
    // Remembers the position after one step, so the next layout at the same width can be compared
    // with it.
    const int x = first->rect.x();
    resizeTo(width - 10);
    EXPECT_EQ(first->rect.x(), x);
    // Once the row fits again the scroll offset must be gone, or the group would be off centre.
    resizeTo(3000);
    EXPECT_TRUE(on->isHidden());
    EXPECT_EQ(sub->rect.x(), (3000 - width) / 2);
}

}  // namespace
}  // namespace qx::ui::test
