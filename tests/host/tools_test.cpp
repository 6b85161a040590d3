#include "host/app_impl.h"
#include "host/builtin_tools.h"
#include "host/tool.h"
#include "platform/messages.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

class FakeTool : public IPDE_Tool {
public:
    FakeTool(Log& log, QByteArray name, BOOL keep = 0)
        : m_log(log)
        , m_name(std::move(name))
        , m_keep(keep)
    {}
    void OnRegister(IPDE_App* app) override { registeredWith = app; }
    QByteArray GetName() override { return m_name; }
    void OnActivate(int parameter) override
    {
        m_log.push_back("activate " + m_name.toStdString() + " " + std::to_string(parameter));
    }
    void OnDeactivate() override { m_log.push_back("deactivate " + m_name.toStdString()); }
    BOOL KeepOnDocumentSwitch() override { return m_keep; }
    IReader_MousePtHandler* GetMousePtHandler() override { return mousePt; }
    void Release() override { ++releases; }

    Log& m_log;
    QByteArray m_name;
    BOOL m_keep;
    IPDE_App* registeredWith = nullptr;
    IReader_MousePtHandler* mousePt = nullptr;
    int releases = 0;
};

class ToolChanges : public IReader_AppEventHandler {
public:
    void OnToolChanged(IPDE_Tool* oldTool, IPDE_Tool* newTool) override
    {
        changes.emplace_back(oldTool, newTool);
    }
    std::vector<std::pair<IPDE_Tool*, IPDE_Tool*>> changes;
};

class ToolsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "test_host";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
    void SetUp() override
    {
        app.RegisterAppEventHandler(&events);
        app.RegisterBuiltinTools();
        hand = app.GetToolByName("Hand");
        zoom = app.GetToolByName("Marquee Zoom");
        ASSERT_NE(hand, nullptr);
        ASSERT_NE(zoom, nullptr);
        events.changes.clear();
    }
    void TearDown() override { app.Teardown(); }

    // Tools live until the fixture is gone, after the host's teardown has told them.
    FakeTool& tool(const char* name, BOOL keep = 0)
    {
        tools.push_back(std::make_unique<FakeTool>(log, name, keep));
        return *tools.back();
    }

    Log log;
    std::vector<std::unique_ptr<FakeTool>> tools;
    ToolChanges events;
    CPE_AppImpl app;
    IPDE_Tool* hand = nullptr;
    IPDE_Tool* zoom = nullptr;
};

IPDE_PEDocument* fakeDoc()
{
    return reinterpret_cast<IPDE_PEDocument*>(std::intptr_t(0x1000));
}

TEST_F(ToolsTest, HostToolsRegisteredAndHandCurrent)
{
    ASSERT_EQ(app.CountTools(), 2);
    EXPECT_EQ(app.GetTool(0)->GetName(), QByteArray("Hand"));
    EXPECT_EQ(app.GetTool(1)->GetName(), QByteArray("Marquee Zoom"));
    EXPECT_EQ(app.GetTool(2), nullptr);
    EXPECT_EQ(app.GetTool(-1), nullptr);
    EXPECT_EQ(app.GetCurrentTool(), hand);
    EXPECT_EQ(app.GetPreviousTool(), nullptr);
    EXPECT_TRUE(app.IsHandToolCurrent());
    for (const char* name : {"TextLink", "Annotation&TextLink&GuidesLine", "GuidesLine"})
        EXPECT_NE(app.GetMousePtHandlerByName(name), nullptr) << name;
}

TEST_F(ToolsTest, SwitchDeactivatesActivatesAndAnnouncesOnce)
{
    FakeTool& a = tool("A");
    FakeTool& b = tool("B");
    app.RegisterTool(&a);
    app.RegisterTool(&b);
    EXPECT_EQ(a.registeredWith, &app);

    app.SetCurrentTool(&a, 3, 0);
    app.SetCurrentToolByName("B", 4);
    EXPECT_EQ(log, (Log {"activate A 3", "deactivate A", "activate B 4"}));
    ASSERT_EQ(events.changes.size(), 2u);
    EXPECT_EQ(events.changes[0], std::make_pair(hand, static_cast<IPDE_Tool*>(&a)));
    EXPECT_EQ(events.changes[1],
        std::make_pair(static_cast<IPDE_Tool*>(&a), static_cast<IPDE_Tool*>(&b)));
    EXPECT_EQ(app.GetCurrentTool(), &b);
    EXPECT_EQ(app.GetPreviousTool(), &a);
    EXPECT_FALSE(app.IsHandToolCurrent());

    app.SetCurrentTool(zoom, 0, 0);
    EXPECT_EQ(app.GetPreviousTool(), &b);
}

TEST_F(ToolsTest, SwitchToCurrentToolChangesOnlyThePreviousTool)
{
    app.SetCurrentTool(zoom, 0, 0);
    events.changes.clear();
    app.SetCurrentTool(zoom, 5, 0);
    EXPECT_TRUE(events.changes.empty());
    EXPECT_EQ(app.GetCurrentTool(), zoom);
    EXPECT_EQ(app.GetPreviousTool(), zoom);
}

TEST_F(ToolsTest, UnknownNameSelectsNoTool)
{
    FakeTool& a = tool("A");
    app.RegisterTool(&a);
    app.SetCurrentTool(&a, 0, 0);
    log.clear();
    app.SetCurrentToolByName("a", 0);
    EXPECT_EQ(log, (Log {"deactivate A"}));
    EXPECT_EQ(app.GetCurrentTool(), nullptr);
    EXPECT_EQ(app.GetPreviousTool(), &a);
    EXPECT_EQ(events.changes.back(),
        std::make_pair(static_cast<IPDE_Tool*>(&a), static_cast<IPDE_Tool*>(nullptr)));
}

TEST_F(ToolsTest, DuplicateRegistrationCountsTwiceAndNameFindsFirst)
{
    FakeTool& a = tool("Dup");
    FakeTool& b = tool("Dup");
    app.RegisterTool(&a);
    app.RegisterTool(&a);
    app.RegisterTool(&b);
    EXPECT_EQ(app.CountTools(), 5);
    EXPECT_EQ(app.GetToolByName("Dup"), &a);
}

TEST_F(ToolsTest, DocumentSwitchKeepsOnlyToolsThatAskToStay)
{
    FakeTool& staying = tool("Stay", 1);
    FakeTool& leaving = tool("Leave", 0);
    app.RegisterTool(&staying);
    app.RegisterTool(&leaving);

    app.SetCurrentTool(&staying, 0, 0);
    app.SetActiveDocument(fakeDoc());
    EXPECT_EQ(app.GetActiveDocument(), fakeDoc());
    EXPECT_EQ(app.GetCurrentTool(), &staying);

    app.SetCurrentTool(&leaving, 0, 0);
    app.SetActiveDocument(fakeDoc());
    EXPECT_EQ(app.GetCurrentTool(), hand);

    app.SetCurrentTool(&leaving, 0, 0);
    app.SetActiveDocument(nullptr);  // no document: the tool stays
    EXPECT_EQ(app.GetCurrentTool(), &leaving);
}

TEST_F(ToolsTest, SwitchWithActiveDocumentClearsSelectionAndTellsListener)
{
    struct Listener : IReader_ViewChangeListener {
        void OnViewChange() override { ++calls; }
        int calls = 0;
    } listener;
    int selectionsCleared = 0, focusCleared = 0;
    app.SetDocumentServices({[&](IPDE_PEDocument*) { ++selectionsCleared; },
        [&](IPDE_PEDocument*) { ++focusCleared; }, {}});
    app.SetViewChangeListener(&listener);

    app.SetCurrentTool(zoom, 0, 0);  // no document yet
    EXPECT_EQ(selectionsCleared, 0);
    app.SetActiveDocumentQuietly(fakeDoc());
    app.SetCurrentTool(hand, 0, 0);
    app.SetCurrentTool(hand, 0, 0);  // same tool: nothing
    EXPECT_EQ(selectionsCleared, 1);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(focusCleared, 0);  // there was an old tool

    app.SetCurrentToolByName("none", 0);
    app.SetCurrentTool(zoom, 0, 0);  // from no tool
    EXPECT_EQ(focusCleared, 1);
}

TEST_F(ToolsTest, PostedSwitchGoesToTheMainWindow)
{
    qx::platform::MessageWindow frame;
    std::vector<std::pair<IPDE_Tool*, int>> posted;
    frame.setMessageHandler(qx::host::kMsgSwitchTool,
        [&](qx::platform::MessageId, qx::platform::WParam w, qx::platform::LParam l) {
            posted.emplace_back(qx::platform::fromWParam<IPDE_Tool>(w), int(l));
            return qx::platform::LResult(0);
        });
    app.SetMainFrame(nullptr, nullptr, &frame);
    app.SetCurrentTool(zoom, 7, 1);
    EXPECT_EQ(app.GetCurrentTool(), hand);  // not yet
    qx::platform::deliverPostedMessages(&frame);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], std::make_pair(zoom, 7));
    app.SetMainFrame(nullptr, nullptr, nullptr);
}

TEST_F(ToolsTest, MouseInputReachesCurrentToolsHandlerOnlyWithObject)
{
    struct Handler : IReader_MousePtHandler {
        BOOL OnLButtonDown(IPDE_PageView*, void*, unsigned flags, const QPoint&) override
        {
            return BOOL(flags);
        }
    } handler;
    FakeTool& a = tool("A");
    a.mousePt = &handler;
    app.RegisterTool(&a);
    int object = 0;
    EXPECT_EQ(app.ForwardLButtonDown(nullptr, &object, 9, {}), 0);  // hand has no handler
    app.SetCurrentTool(&a, 0, 0);
    EXPECT_EQ(app.GetCurrentMousePtHandler(), &handler);
    EXPECT_EQ(app.ForwardLButtonDown(nullptr, &object, 9, {}), 9);
    EXPECT_EQ(app.ForwardLButtonDown(nullptr, nullptr, 9, {}), 0);
}

TEST_F(ToolsTest, TeardownReleasesToolsOnceAndForgetsHostObjects)
{
    FakeTool& a = tool("A");
    app.RegisterTool(&a);
    app.SetCurrentTool(&a, 0, 0);
    app.Teardown();
    app.Teardown();
    EXPECT_EQ(a.releases, 1);
    EXPECT_EQ(app.CountTools(), 0);
    EXPECT_EQ(app.GetCurrentTool(), nullptr);
    EXPECT_EQ(app.GetPreviousTool(), nullptr);
    // No list keeps the host's deleted mouse-point handlers.
    EXPECT_EQ(app.GetMousePtHandlerByName("TextLink"), nullptr);
    EXPECT_FALSE(app.IsHandToolCurrent());
}

}  // namespace

namespace {

// Stand-ins for the view's classes that count their deaths and the events they get.
struct Deaths {
    int hand = 0, textLink = 0, linkAndAnnot = 0, guides = 0;
};

class MadeHand : public CReader_HandToolHandler {
public:
    explicit MadeHand(Deaths& d)
        : deaths(d)
    {}
    ~MadeHand() override { ++deaths.hand; }
    void OnDocumentDeactivated(IPDE_PEDocument*) override { ++deactivations; }
    Deaths& deaths;
    int deactivations = 0;
};
class MadeTextLink : public CTextLinkMousePtHandler {
public:
    explicit MadeTextLink(Deaths& d)
        : deaths(d)
    {}
    ~MadeTextLink() override { ++deaths.textLink; }
    Deaths& deaths;
};
class MadeLinkAndAnnot : public CLinkAndAnnotMousePtHandler {
public:
    MadeLinkAndAnnot(Deaths& d, IPDE_App* app)
        : deaths(d)
        , app(app)
    {}
    ~MadeLinkAndAnnot() override { ++deaths.linkAndAnnot; }
    Deaths& deaths;
    IPDE_App* app;
};
class MadeGuides : public CGuidesLinkMousePtHandler {
public:
    explicit MadeGuides(Deaths& d)
        : deaths(d)
    {}
    ~MadeGuides() override { ++deaths.guides; }
    Deaths& deaths;
};

}  // namespace

TEST_F(ToolsTest, BuiltinFactoryMakesTheHostsHandToolAndPointerHandlers)
{
    app.ReleaseBuiltinTools();
    Deaths deaths;
    MadeHand* madeHand = nullptr;
    MadeTextLink* madeTextLink = nullptr;
    MadeLinkAndAnnot* madeLinkAndAnnot = nullptr;
    MadeGuides* madeGuides = nullptr;
    qx::host::BuiltinToolFactory factory;
    factory.handTool = [&]() -> CReader_HandToolHandler* {
        return madeHand = new MadeHand(deaths);
    };
    factory.textLinkHandler = [&]() -> CTextLinkMousePtHandler* {
        return madeTextLink = new MadeTextLink(deaths);
    };
    factory.linkAndAnnotHandler = [&](IPDE_App* host) -> CLinkAndAnnotMousePtHandler* {
        return madeLinkAndAnnot = new MadeLinkAndAnnot(deaths, host);
    };
    factory.guidesLinkHandler = [&]() -> CGuidesLinkMousePtHandler* {
        return madeGuides = new MadeGuides(deaths);
    };
    app.SetBuiltinToolFactory(factory);
    app.RegisterBuiltinTools();

    // The made objects are the ones found by name, and the hand tool is current and hears
    // document events.
    ASSERT_NE(madeHand, nullptr);
    EXPECT_EQ(app.GetToolByName("Hand"), madeHand);
    EXPECT_EQ(app.GetCurrentTool(), madeHand);
    EXPECT_TRUE(app.IsHandToolCurrent());
    EXPECT_EQ(app.GetMousePtHandlerByName("TextLink"), madeTextLink);
    EXPECT_EQ(app.GetMousePtHandlerByName("Annotation&TextLink&GuidesLine"), madeLinkAndAnnot);
    EXPECT_EQ(app.GetMousePtHandlerByName("GuidesLine"), madeGuides);
    ASSERT_NE(madeLinkAndAnnot, nullptr);
    EXPECT_EQ(madeLinkAndAnnot->app, &app);
    app.FireDocumentDeactivated(fakeDoc());
    EXPECT_EQ(madeHand->deactivations, 1);

    // Teardown deletes each once and leaves no list pointing at them.
    app.Teardown();
    EXPECT_EQ(deaths.hand, 1);
    EXPECT_EQ(deaths.textLink, 1);
    EXPECT_EQ(deaths.linkAndAnnot, 1);
    EXPECT_EQ(deaths.guides, 1);
    EXPECT_EQ(app.CountTools(), 0);
    EXPECT_EQ(app.GetCurrentTool(), nullptr);
    for (const char* name : {"TextLink", "Annotation&TextLink&GuidesLine", "GuidesLine"})
        EXPECT_EQ(app.GetMousePtHandlerByName(name), nullptr) << name;
    app.FireDocumentDeactivated(fakeDoc());
    app.Teardown();
    EXPECT_EQ(deaths.hand, 1);

    // A maker that gives nothing leaves the plain object in its place.
    qx::host::BuiltinToolFactory partial;
    partial.handTool = [] { return static_cast<CReader_HandToolHandler*>(nullptr); };
    app.SetBuiltinToolFactory(partial);
    app.RegisterBuiltinTools();
    EXPECT_NE(app.GetToolByName("Hand"), nullptr);
    EXPECT_NE(app.GetMousePtHandlerByName("GuidesLine"), nullptr);
}
