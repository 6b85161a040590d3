/*
 * Tests how key strokes become command numbers. The manager holds default, custom and effective
 * tables: defaults are loaded first, custom shortcuts from the settings store are laid over them,
 * and lookups use the effective result. LookupKey finds a command, TranslateKey decides whether it
 * may be posted, and the key filter applies this to events aimed at the frame. Changed shortcuts
 * reach the store only through SaveAccelerators.
 */
#include "ui_test_env.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QtEndian>

namespace qx::ui::test {
namespace {

// Windows virtual-key numbers. Letters and digits use their character codes there, which is why
// the tests can pass 'S' or 0x37 directly.
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_OEM_PLUS = 0xBB;

// Every test starts with the default shortcuts and whatever custom ones the store holds. The order
// matters, as the custom ones override the defaults.
class AcceleratorTest : public UiFixture {
protected:
    void SetUp() override
    {
        // Must come first, because accel() reaches the manager through the frame.
        UiFixture::SetUp();
        accel().LoadDefaults(DefaultAcceleratorResource());
        accel().LoadCustomAccelerators();
    }
    CPE_AccelMgr& accel() { return frame->accel; }
    // Reads the store directly, past the manager. A missing value or one of the wrong length gives
    // 0xFFFFFFFF, which keeps it apart from a stored 0, the mark of a removed shortcut.
    std::uint32_t stored(const char* name)
    {
        QByteArray data;
        platform::SettingsStore::instance().getBinary(
            platform::HKEY_CURRENT_USER, settingsKey("Accelerator"), name, &data);
        return data.size() == 4 ? qFromLittleEndian<quint32>(data.constData()) : 0xFFFFFFFFu;
    }
};

TEST_F(AcceleratorTest, DefaultResourceHas32EntriesAndFirstOfTwoWins)
{
    EXPECT_EQ(DefaultAcceleratorResource().size(), 32u);
    EXPECT_EQ(accel().m_default.Count(), 32);
    CPE_AccelMgr mgr2;
    // Two keys for one command: a table keeps a single record per command, and the later Ctrl+Plus
    // does not replace Ctrl+Z.
    mgr2.LoadDefaults(
        {{QX_FVIRTKEY | QX_FCONTROL, 'Z', 3237}, {QX_FVIRTKEY | QX_FCONTROL, VK_ADD, 3237}});
    const CPE_AccelTable::Record* r = mgr2.m_default.Lookup(3237);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->key, 'Z');
    EXPECT_EQ(mgr2.m_default.Count(), 1);
}

TEST_F(AcceleratorTest, KeyStrokesFindTheirCommands)
{
    struct Case {
        int key;
        bool ctrl, shift, alt;
        int command;  // looked up in the effective table
    };
    const Case cases[] = {
        {'S', true, false, false, 57603},
        {'S', true, true, false, 3160},
        {VK_ADD, true, false, false, 3237},       // keypad plus: 0xBB first, then VK_ADD
        {VK_OEM_PLUS, true, false, false, 3237},  // main keyboard plus
        {VK_SUBTRACT, true, false, false, 3238},
        {VK_ADD, true, true, false, 3239},
        {VK_ADD, false, false, false, 0},  // no retry without Ctrl or Shift
        {0x37, true, false, false, 0},     // Ctrl+7
        {0x77, false, false, true, 3203},  // Alt+F8
        {0x25, false, false, true, 3257},  // Alt+Left
        {'Q', false, false, false, 0},
    };
    for (const Case& c : cases) {
        PDE_KeyStroke k {c.key, c.ctrl, c.shift, c.alt, false};
        EXPECT_EQ(accel().LookupKey(k), c.command) << c.key << " " << c.ctrl << c.shift << c.alt;
    }
    // The last field marks AltGr, which arrives as Ctrl and Alt together. It types characters on
    // many layouts, so it must not set off a shortcut.
    PDE_KeyStroke altGr {'S', true, false, true, true};
    EXPECT_EQ(accel().LookupKey(altGr), 0);
}

TEST_F(AcceleratorTest, KeypadKeysAreNormalised)
{
    // Ctrl with 7 or 5 is given test commands here. Keypad 7 (0x67) is then looked up as 0x37, and
    // keypad 5 as 0x35 both as 0x65 and as 0x0C, the key it sends without Num Lock.
    accel().SetCustomAccelerator(4001, PackAccel(QX_FVIRTKEY | QX_FCONTROL, 0x37));
    accel().SetCustomAccelerator(4002, PackAccel(QX_FVIRTKEY | QX_FCONTROL, 0x35));
    struct Case {
        int key;
        int command;
    };
    const Case cases[] = {{0x67, 4001}, {0x37, 4001}, {0x65, 4002}, {0x0C, 4002}};
    for (const Case& c : cases)
        EXPECT_EQ(accel().LookupKey({c.key, true, false, false, false}), c.command) << c.key;
}

// Qt's keys as the keyboards give them: the main keyboard's "=/+" key is "=" alone and "+" with
// Shift, both zoom in with Ctrl; the keypad's plus zooms in, and rotates with Ctrl+Shift.
TEST_F(AcceleratorTest, BothPlusKeysOfTheMainKeyboardZoomInWithCtrl)
{
    // Shift is needed to type "+" on the main keyboard, so there it does not change the command.
    // On the keypad it is a real modifier, and the same Qt key gives 3239 instead of 3237.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int command;
    } cases[] = {
        {Qt::Key_Equal, Qt::ControlModifier, 3237},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 3237},
        {Qt::Key_Plus, Qt::ControlModifier, 3237},  // a layout with an unshifted "+"
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 3237},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier, 3239},
        {Qt::Key_Minus, Qt::ControlModifier, 3238},
    };
    for (const auto& c : cases)
        EXPECT_EQ(accel().LookupKey(qx::ui::KeyStrokeOf(c.key, c.mods)), c.command)
            << c.key << " " << int(c.mods);
}

TEST_F(AcceleratorTest, OnlyFunctionKeysArePostedWithoutCtrlOrAlt)
{
    // LookupKey would find all three; TranslateKey adds the rule on posting. Plain G and Shift+G
    // must stay typing, while F24, the last function key, may be posted alone.
    accel().SetCustomAccelerator(4010, PackAccel(QX_FVIRTKEY, 'G'));
    accel().SetCustomAccelerator(4011, PackAccel(QX_FVIRTKEY | QX_FSHIFT, 'G'));
    accel().SetCustomAccelerator(4012, PackAccel(QX_FVIRTKEY, 0x87));  // F24
    struct Case {
        PDE_KeyStroke key;
        int posted;
    };
    const Case cases[] = {
        {{0x77, false, false, false, false}, 3204},  // F8
        {{0x7A, false, false, false, false}, 3236},  // F11
        {{0x87, false, false, false, false}, 4012}, {{'G', false, false, false, false}, 0},
        {{'G', false, true, false, false}, 0},
        {{0x24, false, false, false, false}, 0},  // Home: First Page is never posted
        {{0x22, true, false, false, false}, 0},   // Ctrl+PgDn: Next Page likewise
        {{'O', true, false, false, false}, 57601},
        {{'C', true, false, false, false}, 0},  // Copy goes to the focused control
    };
    for (const Case& c : cases)
        EXPECT_EQ(accel().TranslateKey(c.key, {}), c.posted) << c.key.key;
    // The same Ctrl+C is posted once the callback answers true; the loop above passes an empty
    // one.
    EXPECT_EQ(
        accel().TranslateKey({'C', true, false, false, false}, [](int) { return true; }), 57634);
}

TEST_F(AcceleratorTest, CustomShortcutsAreStoredAsFourBytesAndSurviveARestart)
{
    accel().SetCustomAccelerator(57603, PackAccel(QX_FVIRTKEY | QX_FALT, 'S'));  // "Save"
    accel().SetCustomAccelerator(
        3186, PackAccel(QX_FVIRTKEY | QX_FCONTROL, 'L'));  // a command without a name
    // Zero is kept as an entry of its own. Were it merely dropped, the default Ctrl+P would return
    // at the next load.
    accel().SetCustomAccelerator(57607, 0);                // removes Ctrl+P
    ASSERT_TRUE(accel().SaveAccelerators());
    EXPECT_EQ(stored("Save"), PackAccel(QX_FVIRTKEY | QX_FALT, 'S'));
    EXPECT_EQ(stored("Print"), 0u);
    // A command without a name is stored under # and its number.
    EXPECT_EQ(stored("#3186"), PackAccel(QX_FVIRTKEY | QX_FCONTROL, 'L'));

    // A second manager shares only the command names and the store, so what it finds must have
    // been saved.
    CPE_AccelMgr restarted(&frame->names);
    restarted.LoadDefaults(DefaultAcceleratorResource());
    restarted.LoadCustomAccelerators();
    EXPECT_EQ(restarted.LookupKey({'S', false, false, true, false}), 57603);
    // The custom shortcut replaces the default for Save and is not added beside it.
    EXPECT_EQ(restarted.LookupKey({'S', true, false, false, false}), 0);
    EXPECT_EQ(restarted.m_effective.Lookup(57607), nullptr);
    EXPECT_EQ(restarted.LookupKey({'L', true, false, false, false}), 3186);
    // The removal of Print counts as a custom entry too.
    EXPECT_EQ(restarted.m_custom.Count(), 3);
    // Saving again keeps them.
    ASSERT_TRUE(restarted.SaveAccelerators());
    EXPECT_EQ(stored("Save"), PackAccel(QX_FVIRTKEY | QX_FALT, 'S'));
}

TEST_F(AcceleratorTest, UnknownStoredNamesAreSkipped)
{
    // The length is given because the data contains zero bytes, at which a plain string would end.
    // The size is valid, so the unknown name alone is the reason to skip it.
    platform::SettingsStore::instance().setBinary(platform::HKEY_CURRENT_USER,
        settingsKey("Accelerator"), "NoSuchCommand", QByteArray("\x09\0\x41\0", 4));
    accel().LoadCustomAccelerators();
    EXPECT_EQ(accel().m_custom.Count(), 0);
}

TEST_F(AcceleratorTest, TableOperations)
{
    CPE_AccelTable t;
    // Command 0 is not stored. The result tells whether an existing entry was overwritten, so
    // adding a new one also answers false.
    EXPECT_FALSE(t.UpdateEntry(PackAccel(1, 'A'), 0));
    EXPECT_FALSE(t.UpdateEntry(PackAccel(1, 'A'), 10));  // added
    EXPECT_TRUE(t.UpdateEntry(PackAccel(9, 'B'), 10));   // overwritten
    EXPECT_EQ(t.FindCommand(PackAccel(9, 'B')), 10);
    EXPECT_EQ(t.FindCommand(PackAccel(9 | 0x80, 'B')), 10);  // bits outside 0x1D do not count
    EXPECT_EQ(t.FindCommand(0), 0);
    // Copying a table onto itself must not empty it first.
    t.CopyFrom(t);
    EXPECT_EQ(t.Count(), 1);
    t.RemoveEntry(10);
    EXPECT_EQ(t.Lookup(10), nullptr);
}

TEST_F(AcceleratorTest, FilterPostsTheCommandOfAKeyAimedAtTheFrame)
{
    CPE_AccelKeyFilter filter(frame.get());
    filter.Install();
    // A child of the frame, so its key events belong to the frame's shortcuts although the edit is
    // the receiver.
    auto* edit = new QLineEdit(frame.get());
    QKeyEvent ctrlO(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier);
    QApplication::sendEvent(edit, &ctrlO);
    QKeyEvent plainG(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, "g");
    QApplication::sendEvent(edit, &plainG);
    QKeyEvent keypadPlus(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    QApplication::sendEvent(edit, &keypadPlus);
    // Has no parent and lies outside the frame, so its Ctrl+O must not add a second 57601 to the
    // list below.
    QLineEdit elsewhere;
    QApplication::sendEvent(&elsewhere, &ctrlO);
    EXPECT_TRUE(frame->commands.empty());  // posted, not sent
    // Delivers the queue: Ctrl+O and the keypad plus arrive in the order typed, while the plain G
    // went into the edit as text.
    platform::deliverPostedMessages(frame.get());
    EXPECT_EQ(frame->commands, (std::vector<int> {57601, 3237}));
    EXPECT_EQ(edit->text(), "g");
}

TEST_F(AcceleratorTest, KeyTexts)
{
    // Modifiers are written before the key, Ctrl ahead of Shift, and the keypad plus is named "Num
    // +" to tell it from the main one.
    EXPECT_EQ(AcceleratorText(QX_FVIRTKEY | QX_FCONTROL | QX_FSHIFT, 'S'), "Ctrl+Shift+S");
    EXPECT_EQ(AcceleratorText(QX_FVIRTKEY, 0x7A), "F11");
    EXPECT_EQ(AcceleratorText(QX_FVIRTKEY | QX_FCONTROL, VK_ADD), "Ctrl+Num +");
    EXPECT_EQ(AcceleratorText(QX_FVIRTKEY | QX_FALT, 0x25), "Alt+Left");
}

}  // namespace
}  // namespace qx::ui::test
