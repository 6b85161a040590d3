/*
 * Builds dialogs on Qt's offscreen platform and checks what they do when constructed and when
 * first shown. A fake host records each localisation request, a fake pack serves one compressed
 * template, and the fixture installs hooks that write their step names into a list. A test
 * constructs a dialog with some flags, shows it, then compares the two records with what the flags
 * ask for. The hooks are shared by the whole process, so the fixture installs them before each
 * test and clears them after it.
 */
#include "editing/dialog_base.h"
#include "host/app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A platform chosen by the caller wins; the offscreen one lets the tests run without a
        // display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!qApp)
            m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    // Runs after the last test but before main returns, so the application is not left to static
    // destruction.
    void TearDown() override { m_app.reset(); }

private:
    // QApplication keeps references to argc and argv, so these members are declared before m_app
    // and outlive it.
    int m_argc = 1;
    char m_name[13] = "test_editing";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

// The initialiser registers the environment before main starts the tests; GoogleTest takes
// ownership and deletes it.
const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

struct LocalizeCall {
    std::string kind;  // "module" or "pack"
    QByteArray section;
    QWidget* dialog;
    int id;
};

// The two localisation routes record different kinds, which lets a test tell whether the dialog
// went through a pack or a module.
class FakeApp : public IPDE_App {
public:
    void LocalizeDialog(
        IReader_ResourceProvider*, const QByteArray& section, PDE_HWND dialog, int id) override
    {
        calls.push_back({"pack", section, dialog, id});
    }
    void LocalizeModuleDialog(
        PDE_HINSTANCE, const QByteArray& section, PDE_HWND dialog, int id) override
    {
        calls.push_back({"module", section, dialog, id});
    }
    PDE_HWND GetMainWindowHandle() override { return mainWindow; }

    std::vector<LocalizeCall> calls;
    QWidget* mainWindow = nullptr;
};

// A one-entry pack holding the dialog template 300.
class DialogPack : public IPDE_ResourcePack {
public:
    DialogPack()
    {
        // qCompress puts a four-byte length before the zlib stream; mid(4) drops it and leaves the
        // bare stream.
        const QByteArray stored = qCompress(QByteArray("template bytes")).mid(4);
        // Appends four 32-bit values, lowest byte first: 300 is 0x12C and becomes 2C 01 00 00.
        for (std::uint32_t v : {300u, kResTypeDialog, 0u, std::uint32_t(stored.size())})
            for (int i = 0; i < 4; ++i)
                m_table.append(char((v >> (8 * i)) & 0xFF));
        m_data = stored;
    }
    // Points into a member, as GetDataBlock does, so the pack has to outlive the dialogs built on
    // it.
    const void* GetEntryTable() override { return m_table.constData(); }
    std::uint32_t GetEntryTableLength() override { return 4; }
    const void* GetDataBlock() override { return m_data.constData(); }
    std::uintptr_t GetReserved() override { return 0; }

private:
    QByteArray m_table;
    QByteArray m_data;
};

class TestDialog : public CPDE_Dialog {
public:
    using CPDE_Dialog::CPDE_Dialog;
    // Counts the call, then forwards it, because the start-up steps under test run in the base
    // class.
    BOOL OnInitDialog() override
    {
        ++initCalls;
        return CPDE_Dialog::OnInitDialog();
    }
    int initCalls = 0;
};

class DialogBaseTest : public ::testing::Test {
protected:
    DialogBaseTest()
    {
        qx::editing::DialogHooks hooks;
        // A wrong host or a null widget records "?", which makes the comparison of steps fail.
        hooks.attachScrollBar = [this](IPDE_App* a, QWidget* w) {
            steps.push_back(a == &app && w ? "scroll" : "?");
        };
        hooks.applyTheme = [this](IPDE_App* a, QWidget* w) {
            steps.push_back(a == &app && w ? "theme" : "?");
        };
        qx::editing::setDialogHooks(hooks);
    }
    // The hooks capture this fixture, so they must be gone before it is destroyed.
    ~DialogBaseTest() override { qx::editing::setDialogHooks({}); }

    FakeApp app;
    std::vector<std::string> steps;
};

TEST_F(DialogBaseTest, StartUpRunsTheFlaggedStepsOnceInOrder)
{
    struct Case {
        BOOL theme, scroll, localize;
        std::vector<std::string> steps;
        size_t localizeCalls;
    };
    const Case cases[] = {
        {1, 1, 1, {"scroll", "theme"}, 1},
        {1, 0, 0, {"theme"}, 0},
        {0, 1, 0, {"scroll"}, 0},
        {0, 0, 1, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.theme << c.scroll << c.localize);
        steps.clear();
        app.calls.clear();
        TestDialog dialog(6734, nullptr, &app, nullptr, "QelPDF", c.theme, c.scroll, c.localize);
        // The second show must not repeat the start-up: initCalls stays 1 and no step is recorded
        // twice.
        dialog.show();
        dialog.hide();
        dialog.show();
        EXPECT_EQ(dialog.initCalls, 1);
        EXPECT_EQ(steps, c.steps);
        ASSERT_EQ(app.calls.size(), c.localizeCalls);
        if (c.localizeCalls) {
            EXPECT_EQ(app.calls[0].kind, "module");
            EXPECT_EQ(app.calls[0].section, "QelPDF");
            EXPECT_EQ(app.calls[0].dialog, &dialog);
            EXPECT_EQ(app.calls[0].id, 6734);
        }
    }
}

TEST_F(DialogBaseTest, WithoutAHostTheStartUpStepsAreSkipped)
{
    // All three flags are set and the hooks are installed, so only the null host can stop the
    // steps.
    TestDialog dialog(6734, nullptr, nullptr, nullptr, "QelPDF", 1, 1, 1);
    dialog.show();
    EXPECT_EQ(dialog.initCalls, 1);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(app.calls.empty());
}

TEST_F(DialogBaseTest, TheLocalisationIdIsTheTemplateIdsLow16Bits)
{
    // 0x12345 & 0xFFFF is 0x2345, while GetTemplateId still returns the full value.
    const std::pair<std::uint32_t, int> cases[] = {{0, 0}, {6745, 6745}, {0x12345, 0x2345}};
    for (auto [templateId, localizeId] : cases) {
        app.calls.clear();
        TestDialog dialog(templateId, nullptr, &app, nullptr, "", 0, 0, 1);
        EXPECT_EQ(dialog.GetTemplateId(), templateId);
        dialog.show();
        ASSERT_EQ(app.calls.size(), 1u);
        EXPECT_EQ(app.calls[0].id, localizeId) << templateId;
        EXPECT_EQ(app.calls[0].section, "");
    }
}

TEST_F(DialogBaseTest, ADialogFollowsAMirroredFrame)
{
    struct Case {
        Qt::LayoutDirection frame;
        bool parented;  // else owned by the main window
        Qt::LayoutDirection dialogBefore;
        Qt::LayoutDirection expected;
    };
    const Case cases[] = {
        {Qt::RightToLeft, true, Qt::LeftToRight, Qt::RightToLeft},
        {Qt::RightToLeft, false, Qt::LeftToRight, Qt::RightToLeft},
        {Qt::LeftToRight, true, Qt::LeftToRight, Qt::LeftToRight},
        {Qt::LeftToRight, true, Qt::RightToLeft, Qt::RightToLeft},  // already mirrored: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << c.parented << c.dialogBefore);
        QMainWindow frame;
        frame.setLayoutDirection(c.frame);
        QWidget child(&frame);
        app.mainWindow = c.parented ? nullptr : &frame;
        // Declared after frame and child, so it is destroyed first and its parent never deletes
        // this stack object.
        TestDialog dialog(1, c.parented ? &child : nullptr, &app, nullptr, "", 0, 0, 0);
        // An explicit direction stops Qt from passing the parent's on, so a change can come only
        // from the dialog's own code.
        dialog.setLayoutDirection(c.dialogBefore);
        dialog.show();
        EXPECT_EQ(dialog.layoutDirection(), c.expected);
    }
    app.mainWindow = nullptr;
}

TEST_F(DialogBaseTest, APackGivesTheModalDialogItsTemplate)
{
    DialogPack pack;
    QWidget owner;
    TestDialog found(300, &owner, &app, &pack, "QelPDF", 0, 0, 1);
    ASSERT_NE(found.GetResourceMgr(), nullptr);
    ASSERT_NE(found.GetTemplateMemory(), nullptr);
    // The stored stream comes back decompressed, before the dialog is shown; the text is 14 bytes
    // long.
    EXPECT_EQ(std::memcmp(found.GetTemplateMemory(), "template bytes", 14), 0);
    EXPECT_EQ(found.parentWidget(), &owner);
    EXPECT_TRUE(found.isWindow());
    found.show();
    ASSERT_EQ(app.calls.size(), 1u);
    EXPECT_EQ(app.calls[0].kind, "pack");
    EXPECT_EQ(app.calls[0].id, 300);

    // The pack has no entry 301, so the template stays null and DoModal returns before
    // OnInitDialog.
    TestDialog missing(301, nullptr, &app, &pack, "QelPDF", 0, 0, 1);
    EXPECT_EQ(missing.GetTemplateMemory(), nullptr);
    EXPECT_EQ(missing.DoModal(), -1);  // fails at once instead of running
    EXPECT_EQ(missing.initCalls, 0);
}

TEST_F(DialogBaseTest, APackPageIsAChildOfItsParentAtOnce)
{
    DialogPack pack;
    QWidget sheet;
    // The page becomes a child widget during construction, without being shown, and its template
    // memory is already null.
    CPDE_PageDialog page(300, &sheet, &app, &pack, "", 0, 0, 0);
    EXPECT_EQ(page.parentWidget(), &sheet);
    EXPECT_FALSE(page.isWindow());
    EXPECT_EQ(page.GetTemplateMemory(), nullptr);

    CPDE_PageDialog orphan(301, &sheet, &app, &pack, "", 0, 0, 0);  // no template: stays a window
    EXPECT_TRUE(orphan.isWindow());
}

TEST_F(DialogBaseTest, TranslateTextsIgnoresTheLocaliseFlag)
{
    CPDE_PageDialog page(555, nullptr, &app, nullptr, "Forms", 0, 0, 0);
    page.TranslateTexts();
    ASSERT_EQ(app.calls.size(), 1u);
    EXPECT_EQ(app.calls[0].section, "Forms");
    EXPECT_EQ(app.calls[0].id, 555);
    CPDE_PageDialog hostless(555, nullptr, nullptr, nullptr, "Forms", 0, 0, 0);
    hostless.TranslateTexts();
    // The count is still 1, so the page without a host made no request.
    EXPECT_EQ(app.calls.size(), 1u);
}

TEST_F(DialogBaseTest, AnInstalledLocaliserReplacesTheHostsAndSeesTheManager)
{
    std::vector<std::pair<CFX_ResourceMgr*, int>> seen;
    qx::editing::DialogHooks hooks;
    hooks.localizeDialog = [&seen](IPDE_App*, CFX_ResourceMgr* mgr, const QByteArray&, QWidget*,
                               int id) { seen.emplace_back(mgr, id); };
    // Replaces the whole set of hooks, so the fixture's scroll and theme hooks are gone for this
    // test.
    qx::editing::setDialogHooks(hooks);
    DialogPack pack;
    TestDialog packed(300, nullptr, &app, &pack, "", 0, 0, 1);
    TestDialog plain(42, nullptr, &app, nullptr, "", 0, 0, 1);
    packed.show();
    plain.show();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, packed.GetResourceMgr());
    EXPECT_NE(seen[0].first, nullptr);
    // The cast gives make_pair the pointer type that the vector's pairs hold; a dialog without a
    // pack passes a null manager.
    EXPECT_EQ(seen[1], std::make_pair(static_cast<CFX_ResourceMgr*>(nullptr), 42));
    EXPECT_TRUE(app.calls.empty());
}

}  // namespace
