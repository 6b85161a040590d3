/*
 * Checks single toolbars and their buttons: how they are created and found, which command ids they
 * get, and how clicks, images, hidden state and embedded combo boxes behave. The tests create a
 * bar through the manager, add buttons from an info struct or from resource bytes, and then look
 * at the button object or at the action that stands for it on the Qt bar. A button can have two
 * ids, the routed one that commands carry and the source one it came from, and several tests pin
 * down which of them a call expects. Button names are shared state, because a name taken on one
 * bar is refused on another bar of the same frame.
 */
#include "ui_test_env.h"

#include "ui/toolbar_impl.h"

#include <QComboBox>
#include <QToolBar>
#include <QtEndian>

namespace qx::ui::test {
namespace {

// Filled, because QImage leaves its pixels uninitialized.
QImage solid(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

// Builds toolbar resource bytes: a header of four little-endian 16-bit values, the last being the
// number of ids, followed by one 16-bit value per id. An id of 0 makes a separator. For {57601, 0,
// 57603} that gives 8 + 6 = 14 bytes, a count of 3, and the ids at offsets 8, 10 and 12. Ids must
// fit in 16 bits or the cast cuts them off.
QByteArray resource(const std::vector<int>& ids)
{
    QByteArray data(8 + 2 * static_cast<int>(ids.size()), '\0');
    auto* p = reinterpret_cast<uchar*>(data.data());
    qToLittleEndian<quint16>(1, p);
    qToLittleEndian<quint16>(16, p + 2);
    qToLittleEndian<quint16>(16, p + 4);
    qToLittleEndian<quint16>(static_cast<quint16>(ids.size()), p + 6);
    for (std::size_t i = 0; i < ids.size(); ++i)
        qToLittleEndian<quint16>(static_cast<quint16>(ids[i]), p + 8 + 2 * i);
    return data;
}

class ToolbarTest : public UiFixture {
protected:
    // Asking twice for the same name yields the same bar, not a second one, so a test that wants
    // several bars needs distinct names.
    CPE_ToolBarImpl* bar(const char* name)
    {
        return static_cast<CPE_ToolBarImpl*>(
            mgr->CreateToolBarWithHandler(name, "T", frame.get(), nullptr, 1));
    }
    // Returns null when the bar refuses the button, and the tests depend on that answer. The large
    // bitmap is filled in for separators too, so a refusal cannot come from a missing image.
    CPE_ToolBarBtnImpl* add(CPE_ToolBarImpl* toolbar, const char* name, bool separator = false)
    {
        PDE_ToolbarButtonInfo info;
        info.name = name;
        info.label = QString::fromLatin1(name);
        info.separator = separator;
        info.largeBitmap = &large;
        return static_cast<CPE_ToolBarBtnImpl*>(toolbar->AddButton(info, -1));
    }
    QImage large = solid(24);
};

// The id is 45051 plus the bar's position in the manager: A at index 0 gets 45051, B at index 1
// gets 45052.
TEST_F(ToolbarTest, ToolbarCommandIdsAreFirstIdPlusIndex)
{
    EXPECT_EQ(bar("A")->m_commandId, 45051u);
    EXPECT_EQ(bar("B")->m_commandId, 45052u);
    EXPECT_EQ(set()->FindToolbarById(45052)->GetName(), "B");
    EXPECT_EQ(mgr->CountToolBars(), 2);
}

// The two ways to create a bar differ on a taken name. CreateToolBar answers null, while
// CreateToolBarWithHandler hands back the existing bar and does not notify the handler again, so
// the created count stays at 1.
TEST_F(ToolbarTest, CreationAndLookupThroughTheManager)
{
    struct Handler : CReader_ToolbarHandler {
        void OnToolBarCreated(CReader_Toolbar*) override { ++created; }
        int created = 0;
    } handler;
    EXPECT_EQ(mgr->CreateToolBar("Own", "T", nullptr), nullptr);  // needs a frame
    CReader_Toolbar* own = mgr->CreateToolBar("Own", "T", frame.get());
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->HasOwnImages());
    EXPECT_EQ(mgr->CreateToolBar("Own", "T", frame.get()), nullptr);  // name taken

    CReader_Toolbar* shared = mgr->CreateToolBarWithHandler("Shared", "T", nullptr, &handler, 1);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(handler.created, 1);
    EXPECT_EQ(mgr->CreateToolBarWithHandler("Shared", "X", nullptr, &handler, 1), shared);
    EXPECT_EQ(handler.created, 1);
    EXPECT_EQ(mgr->GetToolBarHandler("Shared", nullptr), &handler);

    EXPECT_EQ(mgr->FindToolBar("Missing", nullptr, 0), nullptr);
    // A last argument of 1 turns the lookup into find-or-create. The bar made this way has a
    // single space as its title and gets its window at once, before it has any buttons.
    CReader_Toolbar* made = mgr->FindToolBar("Missing", nullptr, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTitle(), " ");
    EXPECT_NE(static_cast<CPE_ToolBarImpl*>(made)->GetToolBarWnd(), nullptr);
    // The bar was made without a frame, yet asking with the main frame finds it again instead of
    // making a second one.
    EXPECT_EQ(mgr->FindToolBar("Missing", frame.get(), 1), made);
    EXPECT_EQ(mgr->GetToolBar(0, nullptr), own);
    // An index past the end answers null.
    EXPECT_EQ(mgr->GetToolBar(9, nullptr), nullptr);
}

TEST_F(ToolbarTest, DuplicateButtonNameInOneFrameIsRefusedExceptOnFavorite)
{
    CPE_ToolBarImpl* a = bar("A");
    CPE_ToolBarImpl* b = bar("B");
    CPE_ToolBarImpl* favorite = bar("Favorite");
    ASSERT_NE(add(a, "Zoom"), nullptr);
    EXPECT_EQ(add(a, "Zoom"), nullptr);
    // The name is refused although it sits on a different bar: uniqueness holds across the bars of
    // a frame, so that a name identifies one button.
    EXPECT_EQ(add(b, "Zoom"), nullptr);
    EXPECT_NE(add(favorite, "Zoom"), nullptr);
    EXPECT_NE(add(b, ""), nullptr);  // an empty name never matches
    EXPECT_NE(add(b, ""), nullptr);
    EXPECT_EQ(a->FindButton(""), nullptr);
}

// Ids are 48001 plus a running index, so the 1000 buttons b0 to b999 use 48001 to 49000 exactly.
// The refused button without an image takes no id: b2 is added afterwards, and position 999 still
// gets 48001 + 999 = 49000.
TEST_F(ToolbarTest, ButtonIdsGrowFrom48001AndRunOutAt49000)
{
    CPE_ToolBarImpl* a = bar("A");
    EXPECT_EQ(add(a, "b0")->GetCommandId(), 48001);
    EXPECT_EQ(add(a, "b1")->GetCommandId(), 48002);
    PDE_ToolbarButtonInfo noImage;
    noImage.name = "b2";
    EXPECT_EQ(a->AddButton(noImage, -1), nullptr);  // a large bitmap is required
    for (int i = 2; i < 1000; ++i)
        ASSERT_NE(add(a, QByteArray("b" + QByteArray::number(i)).constData()), nullptr);
    EXPECT_EQ(a->ButtonAt(999)->GetCommandId(), 49000);
    // The next id would reach past the routed range: no button rather than a colliding id.
    EXPECT_EQ(add(a, "overflow"), nullptr);
}

// A separator shows only if the next visible item after it is a button. Of a run, the last one
// therefore stays, and a trailing run disappears completely.
TEST_F(ToolbarTest, SeparatorRunsShowAtMostOneAndNoneAtTheEnd)
{
    struct Case {
        const char* layout;  // 'b' button, 'h' hidden button, 's' separator
        const char* shown;   // visibility of the separators after the layout, in order
    };
    // In "bssbs" the first separator is followed by another and hides, the second is followed by a
    // button and shows, and the last has nothing after it: 010, written here as two adjacent
    // literals. In "bshsb" the hidden button does not count, so both separators form one run. A
    // leading separator, as in "sb", does show.
    const Case cases[] = {
        {"bssbs",
            "01"
            "0"},
        {"bsbsb", "11"},
        {"bshsb", "01"},
        {"bss", "00"},
        {"sb", "1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The temporary byte array lives until the end of the full expression, so the pointer from
        // constData is valid for the duration of the call.
        CPE_ToolBarImpl* t = bar(QByteArray("L" + QByteArray::number(n++)).constData());
        std::vector<CPE_ToolBarBtnImpl*> separators;
        int k = 0;
        for (const char* p = c.layout; *p; ++p) {
            // Names start with the bar's name because all the bars share one frame, where a
            // repeated name would be refused: the first bar has L00, L01 and so on, the second
            // L10, L11.
            QByteArray name = t->GetName() + QByteArray::number(k++);
            CPE_ToolBarBtnImpl* b = add(t, name.constData(), *p == 's');
            ASSERT_NE(b, nullptr);
            if (*p == 'h')
                t->HideButton(name, 1);
            if (*p == 's')
                separators.push_back(b);
        }
        // Runs after all buttons are added and hidden, because a separator's visibility depends on
        // what follows it.
        t->UpdateLayout(0);
        QByteArray shown;
        // This reads the action's own flag, so the bar need not be on screen.
        for (CPE_ToolBarBtnImpl* s : separators)
            shown += s->BarButton()->isVisible() ? '1' : '0';
        EXPECT_EQ(shown, QByteArray(c.shown)) << c.layout;
    }
}

// Only hidden buttons are written, as a value of 0 named after the button, under a key named after
// the bar. Visible buttons leave no value, which is why Copy is the only name found.
TEST_F(ToolbarTest, HiddenButtonsPersistAsZeroUnderTheToolbarKey)
{
    CPE_ToolBarImpl* a = bar("Edit");
    add(a, "Cut");
    add(a, "Copy");
    add(a, "Paste");
    a->HideButton("Copy", 1);
    auto& store = platform::SettingsStore::instance();
    // A key for a bar that does not exist; saving has to remove it, not just add new values.
    const QString stale = settingsKey("Windows\\Toolbars\\ToolBarButtons\\Gone");
    store.setDword(platform::HKEY_CURRENT_USER, stale, "Old", 0);

    set()->SaveAllHiddenButtons();
    const QString key = settingsKey("Windows\\Toolbars\\ToolBarButtons\\Edit");
    EXPECT_EQ(store.valueNames(platform::HKEY_CURRENT_USER, key), QStringList {"Copy"});
    // Starts at 1 so that reading 0 proves the value came from the store.
    std::uint32_t value = 1;
    ASSERT_EQ(
        store.getDword(platform::HKEY_CURRENT_USER, key, "Copy", &value), platform::Status::Ok);
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(store.keyExists(platform::HKEY_CURRENT_USER, stale));

    // Showing the button again in memory while the store still says hidden makes the load do
    // visible work. The value for an unknown button must be skipped without disturbing the rest.
    a->HideButton("Copy", 0);
    store.setDword(platform::HKEY_CURRENT_USER, key, "NoSuchButton", 0);
    set()->LoadAllHiddenButtons(frame.get());
    EXPECT_FALSE(static_cast<CPE_ToolBarBtnImpl*>(a->FindButton("Copy"))->IsBarButtonVisible());
    EXPECT_TRUE(static_cast<CPE_ToolBarBtnImpl*>(a->FindButton("Cut"))->IsBarButtonVisible());
}

// Loaded buttons get a fresh routed id by position, here 48001 and 48003, while the resource ids
// 57601 and 57603 remain their source ids. The action on the Qt bar carries the routed id, whereas
// hiding by command looks for the source id, so 48001 finds nothing.
TEST_F(ToolbarTest, ResourceBarsRouteFreshIdsButAnswerToResourceIds)
{
    CPE_ToolBarImpl* a = bar("Res");
    ASSERT_TRUE(a->LoadResourceToolBar(resource({57601, 0, 57603}), 0));
    ASSERT_EQ(a->CountButtons(), 3);
    EXPECT_EQ(a->ButtonAt(0)->GetCommandId(), 48001);
    EXPECT_EQ(a->ButtonAt(1)->GetCommandId(), 0);
    EXPECT_EQ(a->ButtonAt(2)->GetCommandId(), 48003);  // the separator was registered too
    EXPECT_EQ(commandIdOf(a->ButtonAt(0)->BarButton()), 48001);
    EXPECT_TRUE(a->HideButtonByCommand(57601, 1));
    EXPECT_FALSE(a->ButtonAt(0)->BarButton()->isVisible());
    EXPECT_FALSE(a->HideButtonByCommand(48001, 1));
    // The length is given explicitly because of the zero byte. Two bytes cannot hold the 8-byte
    // header, so the load is refused.
    EXPECT_FALSE(a->LoadResourceToolBar(QByteArray("\1\0", 2), 0));
}

// The update list gains an entry with each non-null callback set on a loaded button, so setting it
// twice gives two entries, and clearing it removes one of them. A button added through AddButton
// never enters the list here.
TEST_F(ToolbarTest, EnabledCallbackTracksOnlyResourceButtons)
{
    CPE_ToolBarImpl* a = bar("Res");
    ASSERT_TRUE(a->LoadResourceToolBar(resource({57601}), 0));
    CPE_ToolBarBtnImpl* loaded = a->ButtonAt(0);
    CPE_ToolBarBtnImpl* added = add(a, "Added");
    auto enabled = [](void*) -> BOOL { return 1; };
    added->SetEnabledCallback(enabled);
    EXPECT_TRUE(mgr->ToolBarButtonsToUpdate().empty());
    loaded->SetEnabledCallback(enabled);
    loaded->SetEnabledCallback(enabled);
    EXPECT_EQ(mgr->ToolBarButtonsToUpdate().size(), 2u);
    loaded->SetEnabledCallback(nullptr);
    EXPECT_EQ(mgr->ToolBarButtonsToUpdate().size(), 1u);
    EXPECT_TRUE(added->IsEnabled());
}

// Copy and source share one user data block, and the release function runs when the last of them
// is destroyed. It adds the pointed-to 5, so a release per button would give 10 instead of 5.
TEST_F(ToolbarTest, CopiedButtonSharesUserDataReleasedOnce)
{
    CPE_ToolBarImpl* a = bar("A");
    CPE_ToolBarBtnImpl* source = add(a, "Src");
    // Static because the release callback captures nothing, and set to 0 separately so that a
    // repeated run in one process starts clean.
    static int released = 0;
    released = 0;
    int data = 5;
    source->SetUserData(&data, [](void* p) { released += *static_cast<int*>(p); });
    auto* copy = new CPE_ToolBarBtnImpl;
    copy->CopyFrom(*source);
    // The copy keeps the id of its source and does not draw a new one from the range.
    EXPECT_EQ(copy->GetCommandId(), source->GetCommandId());
    EXPECT_EQ(copy->SourceCommandId(), source->GetCommandId());
    mgr.reset();  // deletes the toolbar and its source button
    EXPECT_EQ(released, 0);
    EXPECT_EQ(copy->GetUserData(), &data);
    delete copy;
    EXPECT_EQ(released, 5);
}

TEST_F(ToolbarTest, BitmapsNeedTheRightSizes)
{
    CPE_ToolBarBtnImpl* b = add(bar("A"), "B");
    QImage small = solid(16);
    QImage wrong = solid(20);
    EXPECT_FALSE(b->SetBitmaps(&wrong, nullptr));
    EXPECT_FALSE(b->SetBitmaps(&large, &wrong));
    // The shared list outlives a single test, so only the growth is compared, not an absolute
    // count.
    int before = CPE_ToolBarImageList::SharedSmall().Count();
    EXPECT_TRUE(b->SetBitmaps(&large, nullptr));  // the 16 x 16 image is derived
    EXPECT_EQ(CPE_ToolBarImageList::SharedSmall().Count(), before + 1);
    EXPECT_EQ(CPE_ToolBarImageList::SharedSmall().Get(b->ImageIndex()).size(), QSize(16, 16));
    EXPECT_TRUE(b->ReplaceBitmaps(&large, &small));
    // A button that belongs to no bar refuses even images of the right sizes.
    CPE_ToolBarBtnImpl unbound;
    EXPECT_FALSE(unbound.SetBitmaps(&large, &small));
}

TEST_F(ToolbarTest, ClickSendsTheCommandToTheMainWindow)
{
    CPE_ToolBarBtnImpl* b = add(bar("A"), "B");
    EXPECT_EQ(b->Click(), 7);
    EXPECT_EQ(frame->commands, std::vector<int> {48001});
    // Triggering the action takes the same way as Click, so the frame receives a second command.
    b->BarButton()->trigger();
    EXPECT_EQ(frame->commands.size(), 2u);
}

// Running a command by its id calls the button's execute callback and also tells the bar's
// handler, so neither replaces the other. 48500 lies within the id range but belongs to no button,
// so the call answers false.
TEST_F(ToolbarTest, ModuleCommandRunsButtonThenItsHandler)
{
    struct Handler : CReader_ToolbarHandler {
        void OnButtonClick(int id) override { clicked = id; }
        int clicked = 0;
    } handler;
    auto* a = static_cast<CPE_ToolBarImpl*>(
        mgr->CreateToolBarWithHandler("H", "T", nullptr, &handler, 1));
    CPE_ToolBarBtnImpl* b = add(a, "B");
    static int executed = 0;
    executed = 0;
    b->SetExecuteCallback([](void*) { ++executed; });
    EXPECT_TRUE(mgr->RunModuleCommand(48001));
    EXPECT_EQ(executed, 1);
    EXPECT_EQ(handler.clicked, 48001);
    EXPECT_FALSE(mgr->RunModuleCommand(48500));
}

// The box is made lazily by one of two events, and the factory must run exactly once whichever
// comes first. The flag doubles as an index: false picks the bar "Shown", true the bar "Asked".
TEST_F(ToolbarTest, AComboBoxMadeWhenNeededWaitsForTheBarToShowOrTheBoxToBeAskedFor)
{
    CPE_ToolBarImpl* bars[] = {bar("Shown"), bar("Asked")};
    CPE_ToolBarBtnImpl* buttons[] = {add(bars[0], "B"), add(bars[1], "C")};
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked for" : "shown");
        CPE_ToolBarBtnImpl* b = buttons[asked];
        QToolBar* window = bars[asked]->GetToolBarWnd();
        ASSERT_NE(window, nullptr);
        int made = 0;
        b->MakeEditableComboBoxWhenNeeded(80, [&](QComboBox* box) {
            ++made;
            box->addItem(QStringLiteral("12"));
        });
        EXPECT_EQ(made, 0);
        EXPECT_EQ(window->findChild<QComboBox*>(), nullptr);
        if (!asked)
            frame->show();  // the bar shows with its window
        QComboBox* box = asked ? b->ListWindow() : window->findChild<QComboBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(box->count(), 1);
        EXPECT_EQ(box->width(), 80);
        EXPECT_TRUE(box->isEditable());
        // In the button's place on the bar, once.
        EXPECT_EQ(window->widgetForAction(b->BarButton()), box);
        b->SetEditText(QStringLiteral("9"));
        EXPECT_EQ(b->GetEditText(), QStringLiteral("9"));
        // Showing the bar again would be the moment for a second box if the request were not
        // cleared after the first.
        frame->hide();
        frame->show();
        EXPECT_EQ(b->ListWindow(), box);
        EXPECT_EQ(made, 1);
        // Leaves the frame hidden for the second pass, so that there only the ListWindow call can
        // create the box.
        frame->hide();
    }
}

TEST_F(ToolbarTest, EnableHideAndEmbeddedFlagsByName)
{
    CPE_ToolBarImpl* a = bar("A");
    add(a, "B");
    EXPECT_TRUE(a->EnableButton("B", 0));
    EXPECT_FALSE(a->ButtonAt(0)->BarButton()->isEnabled());
    // For a button from AddButton the routed id also works as the source id, unlike for one loaded
    // from a resource.
    EXPECT_TRUE(a->EnableButtonByCommand(48001, 1));
    EXPECT_TRUE(a->ButtonAt(0)->BarButton()->isEnabled());
    EXPECT_FALSE(a->EnableButton("None", 0));
    EXPECT_TRUE(a->SetButtonEmbeddedOnly("B", 1));
    app.inPlace = 1;  // no in-place frame: not in-place active, nothing removed
    a->UpdateLayout(0);
    EXPECT_EQ(a->CountButtons(), 1);
}

}  // namespace
}  // namespace qx::ui::test
