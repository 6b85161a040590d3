/*
 * Runs the host's module table against fake modules and checks loading, lookup, the user interface
 * passes and teardown. The fixture puts one fake per table row into a global array, and the
 * factory for a row reads its slot when it is called. A test can therefore swap or clear a slot
 * after installAll and still change what LoadModules gets. Release appends to a shared event list,
 * from which the teardown test reads the order. The fixture owns the fakes, so their counters stay
 * readable after the app has released them.
 */
#include "host/app_impl.h"
#include "host/tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shared record of what the fake modules were asked, in order.
std::vector<std::string> g_events;

// Counts calls and keeps its arguments in public fields, so that tests can read them directly.
class FakeModule : public IPDE_Module {
public:
    explicit FakeModule(QByteArray name)
        : m_name(std::move(name))
    {}
    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override
    {
        m_instance = instance;
        m_app = app;
        ++loads;
        return 1;
    }
    // Only records the call and does not delete the object, so a second release would show up as a
    // count of 2.
    void Release() override
    {
        g_events.push_back("release " + m_name.toStdString());
        // A module that looks another one up while it is released.
        if (m_app)
            lookedUpWhileReleased = m_app->GetModuleByName(QByteArrayLiteral("SystemHandle"));
        ++releases;
    }
    QByteArray GetName() override { return m_name; }
    BOOL LoadFrameUI() override
    {
        ++frameUI;
        return 1;
    }
    BOOL LoadToolbarUI() override
    {
        ++toolbarUI;
        return 1;
    }
    void Reserved() override {}

    QByteArray m_name;
    PDE_HINSTANCE m_instance = nullptr;
    IPDE_App* m_app = nullptr;
    int loads = 0, releases = 0, frameUI = 0, toolbarUI = 0;
    // Starts at a non-null marker that is only compared, not dereferenced. A null here after
    // teardown proves that the lookup ran and found nothing, not that the field was left
    // untouched.
    IPDE_Module* lookedUpWhileReleased = reinterpret_cast<IPDE_Module*>(1);
};

// One fake module object per row, kept by the test so nothing is freed twice.
FakeModule* g_rowModules[qx::host::kModuleRowCount];

// The factory signature has no parameter for a row, so the row is a template argument and each row
// gets its own function.
template <int Row> IPDE_Module* fakeFactory(PDE_HINSTANCE instance, IPDE_App* app)
{
    // The slot is read at call time. An empty slot skips Load and answers null, which is how a
    // test plays a factory that fails.
    FakeModule* module = g_rowModules[Row];
    if (module)
        module->Load(instance, app);
    return module;
}

// Expands the sequence 0 to count - 1, so that element n of the array is the factory reading slot
// n.
template <int... Rows> constexpr auto makeFactories(std::integer_sequence<int, Rows...>)
{
    return std::array<PDE_ModuleFactory, sizeof...(Rows)> {&fakeFactory<Rows>...};
}

const auto kFactories = makeFactories(std::make_integer_sequence<int, qx::host::kModuleRowCount>());

class ModuleTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_events.clear();
        for (int row = 0; row < qx::host::kModuleRowCount; ++row) {
            g_rowModules[row] = new FakeModule(qx::host::kModuleTable[row].registeredName);
            // Ownership sits apart from the array, so a test may overwrite a slot without leaking
            // a fake or freeing one twice.
            owned.emplace_back(g_rowModules[row]);
        }
    }
    void TearDown() override
    {
        // The app goes first, while the fakes it may still point to are alive.
        app.reset();
        for (FakeModule*& m : g_rowModules)
            m = nullptr;
    }
    void installAll()
    {
        for (int row = 0; row < qx::host::kModuleRowCount; ++row)
            ASSERT_TRUE(app->SetModuleFactory(row, kFactories[row]));
    }

    std::vector<std::unique_ptr<FakeModule>> owned;
    std::unique_ptr<CPE_AppImpl> app = std::make_unique<CPE_AppImpl>();
};

TEST_F(ModuleTableTest, RowsInTableOrder)
{
    // Spelled out instead of taken from the table, so that a moved or renamed row fails here. The
    // size is asserted before the loop indexes this array.
    const char* expected[] = {"SystemHandle", "PropertyBox", "Undo", "Clipboard", "BaseAnnot",
        "Toolbar", "Pages", "NavPanel_Bookmark", "BaseForm", "CommnCtrls", "FormFiller",
        "LinkAnnot", "MarkupAnnot", "FreeText", "jkw_drawingannot", "CommentAnnot", "TextAnnot",
        "Select Text", "PageDesign", "PageOrganizer", "Security", "EditContent", "Signature",
        "ConvertPDF", "ModuleName_TextFindTool"};
    ASSERT_EQ(std::size(expected), std::size_t(qx::host::kModuleRowCount));
    for (int row = 0; row < qx::host::kModuleRowCount; ++row) {
        EXPECT_STREQ(qx::host::kModuleTable[row].registeredName, expected[row]) << row;
        const bool lookUpFirst = row == qx::host::kRowCommentAnnot ||
            row == qx::host::kRowPageDesign || row == qx::host::kRowSignature;
        EXPECT_EQ(qx::host::kModuleTable[row].lookUpFirst, lookUpFirst) << row;
    }
    // Valid rows run from 0 to count - 1, so the values just outside both ends must be refused.
    EXPECT_FALSE(app->SetModuleFactory(-1, kFactories[0]));
    EXPECT_FALSE(app->SetModuleFactory(qx::host::kModuleRowCount, kFactories[0]));
}

TEST_F(ModuleTableTest, LoadsEveryRowInOrderWithInstanceAndFacade)
{
    installAll();
    // Only the address matters: it serves as a unique handle to compare with what the modules
    // received.
    int instanceMarker = 0;
    app->SetInstanceHandle(&instanceMarker);
    EXPECT_FALSE(app->AreModulesLoaded());
    EXPECT_EQ(app->LoadModules(), 1);
    EXPECT_TRUE(app->AreModulesLoaded());
    ASSERT_EQ(app->CountModules(), qx::host::kModuleRowCount);
    for (int row = 0; row < qx::host::kModuleRowCount; ++row) {
        EXPECT_EQ(app->GetModuleName(row), QByteArray(qx::host::kModuleTable[row].registeredName));
        EXPECT_EQ(g_rowModules[row]->loads, 1);
        EXPECT_EQ(g_rowModules[row]->m_instance, &instanceMarker);
        EXPECT_EQ(g_rowModules[row]->m_app, app.get());
    }
    // The host's own tools come first.
    EXPECT_EQ(app->GetCurrentTool(), app->GetToolByName("Hand"));
}

TEST_F(ModuleTableTest, MissingFactoryOrNullModuleShiftsNothing)
{
    installAll();
    app->SetModuleFactory(qx::host::kRowUndo, nullptr);  // module not built
    g_rowModules[qx::host::kRowBaseForm] = nullptr;      // factory answers null
    app->LoadModules();
    ASSERT_EQ(app->CountModules(), qx::host::kModuleRowCount - 2);
    // Counts loaded modules while row counts table rows. Clipboard is row 3 but sits at index 2
    // once Undo is skipped, and CommnCtrls, row 9, sits at index 7 after BaseForm is skipped too.
    int index = 0;
    for (int row = 0; row < qx::host::kModuleRowCount; ++row) {
        if (row == qx::host::kRowUndo || row == qx::host::kRowBaseForm)
            continue;
        EXPECT_EQ(
            app->GetModuleName(index), QByteArray(qx::host::kModuleTable[row].registeredName));
        EXPECT_EQ(
            app->GetModuleByName(qx::host::kModuleTable[row].registeredName), g_rowModules[row]);
        ++index;
    }
    EXPECT_EQ(app->GetModuleByName("Undo"), nullptr);
    EXPECT_EQ(app->GetModuleByName("BaseForm"), nullptr);
}

TEST_F(ModuleTableTest, LookupIsExactAndFindsTheFirstOfAName)
{
    installAll();
    // A second module reporting an existing name is kept, but lookups find the first.
    g_rowModules[qx::host::kRowClipboard]->m_name = "Undo";
    app->LoadModules();
    // Undo comes before Clipboard in the table, so its module wins the lookup although both report
    // the same name.
    EXPECT_EQ(app->GetModuleByName("Undo"), g_rowModules[qx::host::kRowUndo]);
    EXPECT_EQ(app->GetModuleName(qx::host::kRowClipboard), QByteArray("Undo"));
    // Case, a trailing space and an empty name each have to miss, which rules out trimming and
    // case folding.
    for (const char* miss : {"undo", "UNDO", "Undo ", "", "Select text"})
        EXPECT_EQ(app->GetModuleByName(miss), nullptr) << miss;
    EXPECT_EQ(app->GetModuleByName("Select Text"), g_rowModules[qx::host::kRowTextSelect]);
}

TEST_F(ModuleTableTest, ModuleReturnedAgainIsListedOnce)
{
    installAll();
    // A look-up-first factory handing back an already loaded module.
    g_rowModules[qx::host::kRowSignature] = g_rowModules[qx::host::kRowSecurity];
    app->LoadModules();
    // Two rows answer the same pointer, so the list is one shorter than the table. Listing it
    // twice would also release it twice.
    EXPECT_EQ(app->CountModules(), qx::host::kModuleRowCount - 1);
    app->Teardown();
    EXPECT_EQ(g_rowModules[qx::host::kRowSecurity]->releases, 1);
}

TEST_F(ModuleTableTest, UserInterfacePassesVisitEveryModule)
{
    installAll();
    app->LoadModules();
    app->LoadModuleFrameUI();
    app->LoadModuleToolbars();
    // The toolbar pass can be repeated and visits the modules again, hence 2 toolbar calls against
    // 1 frame call below.
    app->LoadModuleToolbars();  // again for the in-place frame
    for (int row = 0; row < qx::host::kModuleRowCount; ++row) {
        EXPECT_EQ(g_rowModules[row]->frameUI, 1);
        EXPECT_EQ(g_rowModules[row]->toolbarUI, 2);
    }
}

TEST_F(ModuleTableTest, TeardownReleasesEachModuleOnceInCreationOrder)
{
    installAll();
    app->LoadModules();
    EXPECT_EQ(app->Teardown(), 1);
    EXPECT_FALSE(app->AreModulesLoaded());
    EXPECT_EQ(app->CountModules(), 0);
    // Asserted before indexing. The exact size also shows that no module was released a second
    // time.
    ASSERT_EQ(g_events.size(), std::size_t(qx::host::kModuleRowCount));
    for (int row = 0; row < qx::host::kModuleRowCount; ++row) {
        EXPECT_EQ(
            g_events[row], "release " + std::string(qx::host::kModuleTable[row].registeredName));
        // The lists are gone before the first release: no lookup reaches a released module.
        EXPECT_EQ(g_rowModules[row]->lookedUpWhileReleased, nullptr);
    }
    EXPECT_EQ(app->GetModuleByName("Undo"), nullptr);
    EXPECT_EQ(app->GetCurrentTool(), nullptr);
    EXPECT_EQ(app->GetToolByName("Hand"), nullptr);

    // A second teardown finds an empty list, so the release counts must stay at 1.
    app->Teardown();
    for (int row = 0; row < qx::host::kModuleRowCount; ++row)
        EXPECT_EQ(g_rowModules[row]->releases, 1);
}

}  // namespace
