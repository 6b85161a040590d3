// The find module on the host: the tool pane's set-up makes the find box's record once, and the
// advanced search page is a window-less object of that record, which a task pane that takes its
// page down leaves to the find box.
#include "qx_test_app.h"

#include "host/app_impl.h"
#include "host/registry_manager.h"
#include "navigation/search/find_adv_page.h"
#include "navigation/search/find_tool_module.h"
#include "navigation/search/find_tool_state.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class FindToolModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::test::ensureApp();
        ::setenv("QX_SETTINGS_DIR", dir.path().toLocal8Bit().constData(), 1);
        qx::platform::SettingsStore::resetInstance();
        app = std::make_unique<CPE_AppImpl>();
    }
    void TearDown() override
    {
        app.reset();
        qx::platform::SettingsStore::resetInstance();
        ::unsetenv("QX_SETTINGS_DIR");
    }

    QTemporaryDir dir;
    std::unique_ptr<CPE_AppImpl> app;
};

TEST_F(FindToolModuleTest, TaskPanePageBelongsToTheFindBoxRecord)
{
    auto* module = static_cast<CFindToolModule*>(CreateFindToolModule(nullptr, app.get()));
    CReader_SCHTaskPaneHandler* pane = module->GetTaskPaneHandler();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetName(), QByteArray("AdvSearchTaskPane"));
    // No record yet: nothing is made.
    EXPECT_EQ(pane->CreatePage(nullptr), nullptr);
    module->LoadToolbarUI();
    module->LoadToolbarUI();  // one record only
    CFindToolState* state = module->FindRecord(nullptr);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(pane->CreatePage(nullptr), nullptr);  // the page has no window
    ASSERT_NE(state->GetAdvPage(), nullptr);
    EXPECT_EQ(state->advPageMode, 2);
    pane->OnShow(nullptr, 1);
    EXPECT_EQ(state->advPageMode, 0);
    EXPECT_EQ(state->pageShown, 0);
    pane->DestroyPage(nullptr);
    EXPECT_EQ(module->FindRecord(nullptr), state);  // the find box keeps its record
    EXPECT_EQ(state->GetAdvPage(), nullptr);
    pane->OnShow(nullptr, 1);
    EXPECT_NE(state->GetAdvPage(), nullptr);
    EXPECT_EQ(state->pageShown, 1);
    module->Release();
}

TEST_F(FindToolModuleTest, TrimRemovesTheSixBlanksAtBothEndsOnly)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""}, {" \t\n\v\f\r", ""}, {"\r\nword\t ", "word"},
        {" two  words ", "two  words"}, {"a\tb", "a\tb"}};
    for (const auto& c : cases)
        EXPECT_EQ(
            qx::navigation::TrimSearchText(QString::fromLatin1(c.in)), QString::fromLatin1(c.out))
            << c.in;
}

}  // namespace
