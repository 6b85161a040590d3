#include "host/app_impl.h"
#include "host/data_collector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FacadeTest, OneProcessWideInstance)
{
    EXPECT_EQ(CPE_AppImpl::Get(), nullptr);
    {
        CPE_AppImpl app;
        EXPECT_EQ(CPE_AppImpl::Get(), &app);
        EXPECT_NE(GetDataCollector(), nullptr);
        EXPECT_NE(app.GetRegistryManager(), nullptr);
        EXPECT_EQ(app.GetCurrentTool(), nullptr);
        EXPECT_FALSE(app.AreModulesLoaded());
    }
    EXPECT_EQ(CPE_AppImpl::Get(), nullptr);
    EXPECT_EQ(GetDataCollector(), nullptr);
}

TEST(FacadeTest, TitleAndNesting)
{
    CPE_AppImpl app;
    QString title;
    EXPECT_EQ(app.GetAppTitle(title), QStringLiteral("QuorixPDF"));
    app.SetMainTitle(QStringLiteral("Mine"), 1);  // no main frame: stored only
    EXPECT_EQ(app.GetAppTitle(title), QStringLiteral("Mine"));

    EXPECT_FALSE(app.IsNestingActive());
    app.IncrementNestingCount();
    app.IncrementNestingCount();
    app.DecrementNestingCount();
    EXPECT_TRUE(app.IsNestingActive());
    app.DecrementNestingCount();
    EXPECT_FALSE(app.IsNestingActive());
}

TEST(FacadeTest, ScriptRuntimeCreatedOnceAndHandedBackAtTeardown)
{
    struct Provider : IReader_JSRuntimeProvider {
        IReader_JSRuntime* CreateRuntime(IPDE_App* app, int a, int b, int c) override
        {
            calls.push_back("create");
            EXPECT_NE(app, nullptr);
            EXPECT_EQ(a | b | c, 0);
            return reinterpret_cast<IReader_JSRuntime*>(&calls);
        }
        void ReleaseRuntime(IReader_JSRuntime* rt) override
        {
            EXPECT_EQ(rt, reinterpret_cast<IReader_JSRuntime*>(&calls));
            calls.push_back("release runtime");
        }
        void Release() override { calls.push_back("release"); }
        std::vector<std::string> calls;
    } provider;

    CPE_AppImpl app;
    EXPECT_EQ(app.GetJSRuntime(), nullptr);  // no provider
    app.SetJSRuntimeProvider(&provider);
    IReader_JSRuntime* rt = app.GetJSRuntime();
    EXPECT_EQ(app.GetJSRuntime(), rt);
    app.Teardown();
    app.Teardown();
    EXPECT_EQ(provider.calls, (std::vector<std::string> {"create", "release runtime", "release"}));
    EXPECT_EQ(app.GetJSRuntimeProvider(), nullptr);
}

}  // namespace
