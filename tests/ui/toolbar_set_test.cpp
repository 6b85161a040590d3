/*
 * Exercises the toolbars of one UI manager as a group: the built-in Basic and View bars, and
 * module bars that the tests create through the manager. Bars made through the manager are reached
 * again through the set, which shows, hides, restores, resets and lists them together. The tests
 * usually bring bars into a known state, make one set-wide call and then read the state back from
 * the single bars. Order matters for the save and restore pair, since a restore has something to
 * do only after a save.
 */
#include "ui_test_env.h"

#include "ui/menu_impl.h"
#include "ui/toolbar_impl.h"

#include <QMenu>

namespace qx::ui::test {
namespace {

class ToolbarSetTest : public UiFixture {
protected:
    // The name doubles as the title, and neither a frame nor a handler is given. Passing -1 as the
    // position appends, so buttons keep the order of the list. With an empty list the bar is
    // created but has no window, which the lock test relies on.
    CPE_ToolBarImpl* barWith(const char* name, std::initializer_list<const char*> buttons)
    {
        auto* bar = static_cast<CPE_ToolBarImpl*>(
            mgr->CreateToolBarWithHandler(name, name, nullptr, nullptr, 1));
        for (const char* b : buttons) {
            PDE_ToolbarButtonInfo info;
            info.name = b;
            info.largeBitmap = &image;
            bar->AddButton(info, -1);
        }
        return bar;
    }
    // Only the size matters: 24 x 24 is what a large bitmap must measure. The pixels are left
    // uninitialized, so no test may compare them.
    QImage image = QImage(24, 24, QImage::Format_ARGB32);
};

// Names and labels are applied in separate calls after the bars exist. They have to come before
// the table check, which finds its buttons by name.
TEST_F(ToolbarSetTest, BuiltInBarsCarryTheirTables)
{
    ASSERT_TRUE(set()->CreateBuiltInBars(frame.get()));
    set()->ApplyBuiltInNames();
    set()->ApplyBuiltInLabels();
    struct Row {
        const char* bar;
        const char* name;
        int commandId;
        const char* label;
    };
    // A selection, not the full content: 8 of the 10 entries in Basic and 9 of the 12 in View.
    // GoToPage is listed with an empty label on purpose, so a label is not guaranteed for a named
    // button.
    const Row rows[] = {
        {"Basic", "Open", 57601, "Open"},
        {"Basic", "Save", 57603, "Save"},
        {"Basic", "Print", 57607, "Print"},
        {"Basic", "Email", 3272, "Email"},
        {"Basic", "PrevPage", 3253, "Prev Page"},
        {"Basic", "NextPage", 3254, "Next Page"},
        {"Basic", "GoToPage", 3364, ""},
        {"Basic", "Hand", 3266, "Hand"},
        {"View", "GoBack", 3257, "Previous View"},
        {"View", "GoForward", 3258, "Next View"},
        {"View", "ActualSize", 3229, "Actual Size"},
        {"View", "FitPage", 3230, "Fit Page"},
        {"View", "FitWidth", 3231, "Fit Width"},
        {"View", "FitVisible", 3232, "Fit Visible"},
        {"View", "ScaleIn", 3238, "Zoom Out"},
        {"View", "ScaleOut", 3237, "Zoom In"},
        {"View", "RotateCW", 3239, "Rotate Right"},
    };
    for (const Row& r : rows) {
        CPE_ToolBarImpl* bar = set()->FindToolBarByName(r.bar);
        ASSERT_NE(bar, nullptr);
        auto* b = static_cast<CPE_ToolBarBtnImpl*>(bar->FindButton(r.name));
        ASSERT_NE(b, nullptr) << r.name;
        EXPECT_EQ(b->GetCommandId(), r.commandId) << r.name;  // built-in bars keep the resource ids
        EXPECT_EQ(b->GetLabel(), QString::fromLatin1(r.label)) << r.name;
    }
    CPE_ToolBarImpl* basic = set()->BasicBar();
    CPE_ToolBarImpl* view = set()->ViewBar();
    // The counts include entries without a command, such as the one at position 4 of Basic, whose
    // command id is 0. Positions therefore cannot be worked out from the named buttons alone.
    EXPECT_EQ(basic->CountButtons(), 10);
    EXPECT_EQ(view->CountButtons(), 12);
    EXPECT_EQ(basic->GetTitle(), "Basic");
    EXPECT_EQ(view->GetDisplayTitle(), "&View");
    EXPECT_EQ(basic->ButtonAt(4)->GetCommandId(), 0);
    EXPECT_TRUE(basic->m_builtIn);
}

// One image index addresses both shared lists, so large and small images must be added in step. If
// one list gained or lost an entry, a button would show its neighbour's picture in that size.
// Names are not applied here, so the button is found by its resource id.
TEST_F(ToolbarSetTest, BuiltInBarsGetTheirImagesInButtonOrder)
{
    ASSERT_TRUE(set()->CreateBuiltInBars(frame.get()));
    CPE_ToolBarImpl* view = set()->ViewBar();
    CPE_ToolBarBtnImpl* fitVisible = view->FindButtonBySourceId(3232);
    ASSERT_NE(fitVisible, nullptr);
    QImage large = CPE_ToolBarImageList::SharedLarge().Get(fitVisible->ImageIndex());
    QImage small = CPE_ToolBarImageList::SharedSmall().Get(fitVisible->ImageIndex());
    // QColor::fromRgb makes the colour opaque, whatever the upper byte holds. 436 is 256 + 180,
    // giving red 0, green 1, blue 180; 435 differs only in blue, 179, so swapped lists would be
    // noticed.
    EXPECT_EQ(large.pixel(0, 0), QColor::fromRgb(436).rgb());
    EXPECT_EQ(small.pixel(0, 0), QColor::fromRgb(435).rgb());
}

TEST_F(ToolbarSetTest, HidingAllRemembersOnlyVisibleBars)
{
    CPE_ToolBarImpl* a = barWith("A", {"a"});
    CPE_ToolBarImpl* b = barWith("B", {"b"});
    b->GetToolBarWnd()->hide();
    // Nothing has been saved yet, so there is nothing to restore and the call answers false.
    EXPECT_FALSE(set()->RestoreVisibleToolBars());
    set()->SaveVisibleToolBars();
    set()->ShowToolBars(frame.get(), 0);
    EXPECT_FALSE(set()->AnyToolbarVisible());
    EXPECT_TRUE(set()->RestoreVisibleToolBars());
    EXPECT_TRUE(a->IsVisible());
    // B was already hidden when the state was saved, so restoring must not bring it up along with
    // A.
    EXPECT_FALSE(b->IsVisible());
    // A restore uses up the saved state: the second call finds nothing and answers false.
    EXPECT_FALSE(set()->RestoreVisibleToolBars());
}

TEST_F(ToolbarSetTest, LockRemovesGrippersAndUnlockRestoresThem)
{
    CPE_ToolBarImpl* a = barWith("A", {"a"});
    CPE_ToolBarImpl* empty = barWith("Empty", {});
    // Gives the bar its default style first, so that the lock has a style to take the gripper from
    // and the unlock one to put it back on.
    a->ApplyDefaultStyle();
    mgr->LockToolBars(1, 1);
    EXPECT_TRUE(mgr->AreToolBarsLocked());
    EXPECT_FALSE(a->Style() & QX_CBRS_GRIPPER);
    EXPECT_FALSE(a->GetToolBarWnd()->isMovable());
    // A bar without buttons has no window, so locking has to get past a null window while it walks
    // the bars.
    EXPECT_EQ(empty->GetToolBarWnd(), nullptr);
    mgr->LockToolBars(0, 1);
    EXPECT_TRUE(a->Style() & QX_CBRS_GRIPPER);
    EXPECT_TRUE(a->GetToolBarWnd()->isMovable());
}

// Each bar stands for one case of the reset. Basic ends up default visible without being told to,
// Wanted is marked by hand, Extra has a settings key but no mark, Emptied has all its buttons
// hidden, and the find bar has a button that the reset itself hides.
TEST_F(ToolbarSetTest, ResetHidesUnsavedBarsUnlessDefaultVisibleAndRestoresEmptiedBars)
{
    CPE_ToolBarImpl* basic = barWith("Basic", {"Open", "Save"});
    CPE_ToolBarImpl* extra = barWith("Extra", {"x"});
    CPE_ToolBarImpl* wanted = barWith("Wanted", {"w"});
    CPE_ToolBarImpl* emptied = barWith("Emptied", {"e1", "e2"});
    CPE_ToolBarImpl* find = barWith("ShowHideToolBarFind", {"Find Next", "Rotate"});
    wanted->SetDefaultVisible(1);
    emptied->HideButton("e1", 1);
    emptied->HideButton("e2", 1);
    platform::SettingsStore::instance().createKey(
        platform::HKEY_CURRENT_USER, settingsKey("Windows\\Toolbars\\Toolbar\\Extra"));

    set()->ApplyDefaultLayout(frame.get(), 1);
    EXPECT_TRUE(basic->IsVisible());
    EXPECT_TRUE(basic->IsDefaultVisible());
    EXPECT_TRUE(wanted->IsVisible());
    EXPECT_FALSE(extra->IsVisible());
    // Hiding is not the whole effect: the bar is also marked as still needing a place.
    EXPECT_TRUE(extra->m_needsPlacement);
    EXPECT_FALSE(emptied->IsVisible());
    // The buttons of an emptied bar become visible again although the bar itself stays hidden, so
    // showing it later does not bring up an empty strip.
    EXPECT_TRUE(static_cast<CPE_ToolBarBtnImpl*>(emptied->FindButton("e1"))->IsBarButtonVisible());
    EXPECT_TRUE(find->IsVisible());
    EXPECT_FALSE(
        static_cast<CPE_ToolBarBtnImpl*>(find->FindButton("Rotate"))->IsBarButtonVisible());
}

// The flags select bars by name: 0x200 brings up Forms but leaves Drawing hidden. Passing 0 does
// not mean no bars; it reuses the flags of the earlier call, so Forms, hidden again in between,
// comes back.
TEST_F(ToolbarSetTest, ShowByFlagsUsesTheStoredFlags)
{
    CPE_ToolBarImpl* forms = barWith("Forms", {"f"});
    CPE_ToolBarImpl* drawing = barWith("Drawing", {"d"});
    forms->GetToolBarWnd()->hide();
    drawing->GetToolBarWnd()->hide();
    set()->ShowToolBarsByFlags(frame.get(), 0x200);
    EXPECT_TRUE(forms->IsVisible());
    EXPECT_FALSE(drawing->IsVisible());
    forms->GetToolBarWnd()->hide();
    set()->ShowToolBarsByFlags(frame.get(), 0);
    EXPECT_TRUE(forms->IsVisible());
}

TEST_F(ToolbarSetTest, ToolbarsMenusListTheModuleBars)
{
    barWith("A", {"a"});
    CPE_ToolBarImpl* b = barWith("B", {"b"});
    b->SetDescription("&Bee");
    QMenu popup;
    QAction* placeholder = popup.addAction("placeholder");
    // The placeholder is found by its command id, not its text, and the bar entries go in directly
    // after it.
    setCommandIdOf(placeholder, 999);
    popup.addAction("after");
    set()->FillToolbarsMenu(frame.get(), &popup, nullptr, 999, 0);
    QStringList texts;
    for (QAction* a : popup.actions())
        texts << a->text();
    // Entries follow creation order. A has no description and is listed as "A", while B is listed
    // by its description.
    EXPECT_EQ(texts, (QStringList {"placeholder", "A", "&Bee", "after"}));
    set()->FillToolbarsMenu(frame.get(), &popup, nullptr, 999, 0);
    // Filling the same menu again must not pile up entries: still placeholder, two bars and
    // "after".
    EXPECT_EQ(popup.actions().size(), 4);

    auto* menu = static_cast<CPE_MenuImpl*>(mgr->CreateMenu());
    set()->FillToolbarsMenu(frame.get(), nullptr, menu, 0, 0);
    ASSERT_EQ(menu->CountItems(), 2);
    // The entry carries the bar's own id, 45051 plus its index: B is the second bar, so 45051 + 1
    // = 45052.
    EXPECT_EQ(menu->GetItem(1)->GetCommandId(), 45052);
    EXPECT_EQ(menu->GetItem(1)->GetTitle(), "&Bee");
    // The tooltip says plain "B", not the description, so the mnemonic ampersand does not get into
    // it.
    EXPECT_EQ(menu->GetItem(1)->GetTooltip(), "Show or hide B toolbar");
    mgr->DestroyMenu(menu);
}

// The manager stores its own copy, since changing the caller's struct after the first add does not
// alter the stored label. Duplicate names are kept, so the count is 2, but a lookup returns the
// first one. Lookup is case-sensitive, and the extra name is dropped on the way in.
TEST_F(ToolbarSetTest, ToolPaneButtonsAreCopiedWithoutTheExtraName)
{
    PDE_ToolPaneButtonInfo info;
    EXPECT_EQ(info.enabledFlag, 1);
    info.name = "Insert";
    info.label = "first";
    info.extraName = "extra";
    mgr->AddToolPaneButton(info);
    info.label = "second";
    mgr->AddToolPaneButton(info);
    EXPECT_EQ(mgr->CountToolPaneButtons(), 2);
    ASSERT_NE(mgr->FindToolPaneButton("Insert"), nullptr);
    EXPECT_EQ(mgr->FindToolPaneButton("Insert")->label, "first");
    EXPECT_TRUE(mgr->FindToolPaneButton("Insert")->extraName.isEmpty());
    EXPECT_EQ(mgr->FindToolPaneButton("insert"), nullptr);
}

}  // namespace
}  // namespace qx::ui::test
