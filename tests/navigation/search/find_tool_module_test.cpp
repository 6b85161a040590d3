// The find module on the host: the find box's record reads the five options when the tool pane
// is set up and writes them back when the module goes; the advanced page writes its own values
// only when it was made; a task pane that takes its page down leaves the record to the find box.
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

const QString kFind = QStringLiteral("Find");
const char* const kOptions[] = {
    "Option_Case", "Option_WholeWord", "Option_IncBmark", "Option_IncCom", "Option_IncForm"};
const char* const kAdvOptions[] = {
    "AdvOpt_Case", "AdvOpt_WholeWord", "AdvOpt_IncBmark", "AdvOpt_IncCom", "AdvOpt_IncForm"};

class FindToolModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::test::ensureApp();
        ::setenv("QX_SETTINGS_DIR", dir.path().toLocal8Bit().constData(), 1);
        qx::platform::SettingsStore::resetInstance();
        app = std::make_unique<CPE_AppImpl>();
        reg = app->GetRegistryManager();
    }
    void TearDown() override
    {
        app.reset();
        qx::platform::SettingsStore::resetInstance();
        ::unsetenv("QX_SETTINGS_DIR");
    }

    int Value(const char* name) { return reg->GetProfileInt(kFind, QString::fromLatin1(name), -7); }

    QTemporaryDir dir;
    std::unique_ptr<CPE_AppImpl> app;
    IReader_RegistryManager* reg = nullptr;
};

TEST_F(FindToolModuleTest, RecordReadsTheOptionsAndTheModuleWritesThemBack)
{
    for (int i = 0; i < 5; ++i)
        reg->WriteProfileInt(kFind, QString::fromLatin1(kOptions[i]), i % 2);
    auto* module = static_cast<CFindToolModule*>(CreateFindToolModule(nullptr, app.get()));
    EXPECT_EQ(module->FindRecord(nullptr), nullptr);
    module->LoadToolbarUI();
    module->LoadToolbarUI();  // once only
    CFindToolState* state = module->FindRecord(nullptr);
    ASSERT_NE(state, nullptr);
    const int read[] = {state->matchCase, state->wholeWords, state->includeBookmarks,
        state->includeComments, state->includeFormFields};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(read[i], i % 2) << kOptions[i];
    state->matchCase = 1;
    state->includeFormFields = 1;
    module->Release();
    const int written[] = {1, 1, 0, 1, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Value(kOptions[i]), written[i]) << kOptions[i];
    // Without the advanced page none of its values are written.
    for (const char* name : kAdvOptions)
        EXPECT_EQ(Value(name), -7) << name;
}

TEST_F(FindToolModuleTest, AdvancedPageWritesItsValuesWhenTheRecordGoes)
{
    reg->WriteProfileInt(kFind, QStringLiteral("bShowReSearchDlg"), 3);
    auto* module = static_cast<CFindToolModule*>(CreateFindToolModule(nullptr, app.get()));
    CReader_SCHTaskPaneHandler* pane = module->GetTaskPaneHandler();
    ASSERT_NE(pane, nullptr);
    // No record yet: nothing is made.
    EXPECT_EQ(pane->CreatePage(nullptr), nullptr);
    module->LoadToolbarUI();
    CFindToolState* state = module->FindRecord(nullptr);
    EXPECT_EQ(pane->CreatePage(nullptr), nullptr);  // the page has no window
    ASSERT_NE(state->GetAdvPage(), nullptr);
    EXPECT_EQ(state->advPageMode, 2);
    pane->OnShow(nullptr, 1);
    EXPECT_EQ(state->advPageMode, 0);
    pane->DestroyPage(nullptr);
    EXPECT_EQ(module->FindRecord(nullptr), state);  // the find box keeps its record
    EXPECT_EQ(state->GetAdvPage(), nullptr);
    EXPECT_EQ(Value("bShowReSearchDlg"), -7);
    EXPECT_EQ(Value("bSkippedDocWarning"), -7);
    for (const char* name : kAdvOptions)
        EXPECT_EQ(Value(name), 0) << name;

    reg->WriteProfileInt(kFind, QStringLiteral("bShowReSearchDlg"), 3);
    pane->OnShow(nullptr, 1);
    ASSERT_NE(state->GetAdvPage(), nullptr);
    EXPECT_EQ(state->pageShown, 1);
    state->GetAdvPage()->showReSearchDialog = 0;
    state->GetAdvPage()->skippedDocWarning = 1;
    module->Release();
    EXPECT_EQ(Value("bShowReSearchDlg"), 0);
    EXPECT_EQ(Value("bSkippedDocWarning"), 1);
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
