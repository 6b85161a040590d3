#include "host/app_impl.h"
#include "host/tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Gives a non-null pointer with no object behind it, 0x1000 for the default n. It may be passed
// along and compared with null, but nothing a test reaches may dereference it.
IPDE_PEDocument* fakeDoc(int n = 1)
{
    return reinterpret_cast<IPDE_PEDocument*>(static_cast<std::intptr_t>(0x1000 * n));
}

// An application/document/page-organizer handler that records every call it gets.
class Recorder : public IReader_AppEventHandler,
                 public IReader_DocEventHandler,
                 public IReader_POEventHandler {
public:
    Recorder(Log& log, std::string name)
        : m_log(log)
        , m_name(std::move(name))
    {}

    void OnFrameCreated() override { note("frame"); }
    BOOL OnDropFile(const QString&) override
    {
        note("drop");
        return answer;
    }
    BOOL OnOleDropFile(const QString&) override
    {
        note("oledrop");
        return answer;
    }
    BOOL OnOpenFile(const QString&) override
    {
        note("open");
        return answer;
    }
    void OnCopyDataTargetAdded(const QByteArray& name) override
    {
        note("addon " + name.toStdString());
    }
    void OnDocumentOpened(IPDE_PEDocument*) override { note("opened"); }
    BOOL OnQueryCloseDocument(IPDE_PEDocument*, std::intptr_t) override
    {
        note("query");
        return answer;
    }
    BOOL OnWillSaveEx(IPDE_PEDocument*, int flag) override
    {
        note("saveex " + std::to_string(flag));
        return answer;
    }
    void OnWillSave(IPDE_PEDocument*) override { note("save"); }
    void OnPagesDeleted(IPDE_PEDocument*, int a, int b) override
    {
        // The two page numbers are joined without a separator, so 1 and 2 are logged as "deleted
        // 12".
        note("deleted " + std::to_string(a) + std::to_string(b));
    }
    // Records the call and frees nothing, because the recorders are fixture members or locals of a
    // test.
    void Release() override { note("release"); }

    // Writes the log entry before running onCall, so the entry is already there when the callback
    // changes the handler lists.
    void note(const std::string& what)
    {
        m_log.push_back(m_name + ":" + what);
        if (onCall)
            onCall();
    }

    // A reference to the log that the fixture's recorders share; separate logs would lose the
    // order between handlers.
    Log& m_log;
    std::string m_name;
    // Returned by the handlers that answer yes or no. The default 0 lets a stopping broadcast go
    // on to the next handler.
    BOOL answer = 0;
    // Optional hook run inside each recorded call; tests use it to unregister or register handlers
    // in the middle of a walk.
    std::function<void()> onCall;
};

// One object that fits six handler lists under the same name. Each base has its own address inside
// the object, which is why the lookups below are compared with a static_cast to the matching
// interface.
struct Named : IReader_MousePtHandler,
               IReader_CaptureHandler,
               IPDE_SelectionHandler,
               IReader_TransHandler,
               IPDE_PanelHandler,
               IReader_WndProvider {
    explicit Named(QByteArray n, QString key = {})
        : name(std::move(n))
        , typeKey(std::move(key))
    {}
    QByteArray GetName() override { return name; }
    QString GetTypeKey() override { return typeKey; }
    // Keeps the application it is handed, so a test can see that registering a panel initialises
    // it.
    int Init(IPDE_App* app) override
    {
        registeredWith = app;
        return 1;
    }
    // Only counts, since most Named objects live on a test's stack and must not delete themselves.
    void Release() override { ++releases; }
    QByteArray name;
    QString typeKey;
    IPDE_App* registeredWith = nullptr;
    int releases = 0;
};

class HandlersTest : public ::testing::Test {
protected:
    // Declaration order matters: the recorders take a reference to log, so it comes first. app
    // comes last and is therefore destroyed first, while the recorders it may still hold exist.
    Log log;
    Recorder a {log, "a"}, b {log, "b"}, c {log, "c"};
    CPE_AppImpl app;
};

TEST_F(HandlersTest, DuplicatesAreCalledTwiceAndUnregisterRemovesTheLaterEntry)
{
    app.RegisterAppEventHandler(&a);
    app.RegisterAppEventHandler(&b);
    app.RegisterAppEventHandler(&a);
    app.FireFrameCreated();
    EXPECT_EQ(log, (Log {"a:frame", "b:frame", "a:frame"}));

    log.clear();
    // The list is a, b, a. Removing the later a leaves a, b; removing the earlier one would give
    // b, a in the log below.
    EXPECT_EQ(app.UnregisterAppEventHandler(&a), 1);
    app.FireFrameCreated();
    EXPECT_EQ(log, (Log {"a:frame", "b:frame"}));
}

TEST_F(HandlersTest, UnregisterAnswers)
{
    EXPECT_EQ(app.UnregisterAppEventHandler(&a), 0);
    EXPECT_EQ(app.UnregisterDocEventHandler(&a), 0);
    EXPECT_EQ(app.UnregisterPOEventHandler(&a), 1);  // always 1
    app.RegisterPOEventHandler(&a);
    EXPECT_EQ(app.UnregisterPOEventHandler(&a), 1);
    // The return value says nothing about success for this list, so the empty log is what proves
    // that the handler is gone.
    app.FirePagesDeleted(fakeDoc(), 1, 2);
    EXPECT_TRUE(log.empty());

    Named m("m");
    EXPECT_EQ(app.RegisterMousePtHandler(nullptr), 0);
    EXPECT_EQ(app.RegisterContentProvider(nullptr), 0);
    EXPECT_EQ(app.RegisterMousePtHandler(&m), 1);
    EXPECT_EQ(app.UnregisterMousePtHandler(&m), 1);
    EXPECT_EQ(app.UnregisterMousePtHandler(&m), 0);
}

TEST_F(HandlersTest, ByNameLookupsFindLaterOrEarlierEntry)
{
    Named first("same", "k1"), second("same", "k1"), other("other", "k2");
    // Both objects share name and key and go into each list in the same order, so a lookup shows
    // whether its list is searched from the front or the back.
    for (Named* n : {&first, &second}) {
        app.RegisterMousePtHandler(n);
        app.RegisterCaptureHandler(n);
        app.RegisterSelectionHandler(n);
        app.RegisterTransHandler(n);
        app.RegisterPanelHandler(n);
    }
    // The host deletes window providers at the end.
    auto* wnd1 = new Named("same");
    auto* wnd2 = new Named("same");
    app.RegisterWndProvider(wnd1);
    app.RegisterWndProvider(wnd2);
    // The null handler must not upset later capture lookups. The one for "Same" finds no match, so
    // it cannot stop early at a good entry.
    app.RegisterCaptureHandler(nullptr);
    app.RegisterTransHandler(&other);

    // Mouse, selection and window provider lookups give the later of two equal names; capture,
    // trans and panel lookups give the earlier. Code that registers a second handler under a used
    // name depends on this difference.
    EXPECT_EQ(app.GetMousePtHandlerByName("same"), static_cast<IReader_MousePtHandler*>(&second));
    EXPECT_EQ(app.GetSelectionHandlerByName("same"), static_cast<IPDE_SelectionHandler*>(&second));
    EXPECT_EQ(app.FindNamedHandler("same"), static_cast<IReader_WndProvider*>(wnd2));
    EXPECT_EQ(app.GetCaptureHandlerByName("same"), static_cast<IReader_CaptureHandler*>(&first));
    EXPECT_EQ(app.GetTransHandlerByName("same"), static_cast<IReader_TransHandler*>(&first));
    EXPECT_EQ(app.GetPanelHandlerByName("same"), static_cast<IPDE_PanelHandler*>(&first));
    EXPECT_EQ(app.GetTransHandlerByType(QStringLiteral("k2")),
        static_cast<IReader_TransHandler*>(&other));
    // Type keys and names are compared with case, so "K2" does not find "k2" and "Same" does not
    // find "same".
    EXPECT_EQ(app.GetTransHandlerByType(QStringLiteral("K2")), nullptr);
    EXPECT_EQ(app.GetCaptureHandlerByName("Same"), nullptr);
    EXPECT_EQ(app.GetMousePtHandlerByName("missing"), nullptr);
    // The trans list holds first, second and other at indexes 0 to 2, so 3 is the first index past
    // its end.
    EXPECT_EQ(app.GetTransHandler(3), nullptr);
}

TEST_F(HandlersTest, PanelsGetConsecutiveCommandIds)
{
    Named p1("p1"), p2("p2");
    EXPECT_EQ(app.RegisterPanelHandler(&p1), 1);
    EXPECT_EQ(app.RegisterPanelHandler(&p2), 1);
    EXPECT_EQ(p1.registeredWith, &app);
    // Command ids start at 45401 and follow the order of registration, while GetPanelHandler
    // counts from 0: p2 is command 45402 and index 1.
    EXPECT_EQ(app.FindNavPanelByCommand(45401), &p1);
    EXPECT_EQ(app.FindNavPanelByCommand(45402), &p2);
    EXPECT_EQ(app.FindNavPanelByCommand(45403), nullptr);
    EXPECT_EQ(app.GetPanelHandler(1), &p2);
    EXPECT_EQ(app.GetPanelHandler(2), nullptr);
}

TEST_F(HandlersTest, StoppingBroadcastsEndAtTheFirstYes)
{
    // A null entry ahead of the others checks that the application broadcasts step over it.
    app.RegisterAppEventHandler(nullptr);
    app.RegisterAppEventHandler(&a);
    app.RegisterAppEventHandler(&b);
    app.RegisterAppEventHandler(&c);
    app.RegisterDocEventHandler(&a);
    app.RegisterDocEventHandler(&b);
    app.RegisterDocEventHandler(&c);

    struct Case {
        // Doubles as the text a Recorder logs for this event, so the expected log can be built
        // from it.
        const char* event;
        std::function<BOOL()> fire;
    };
    const Case cases[] = {
        {"drop", [&] { return app.FireDropFile(QStringLiteral("/x.pdf")); }},
        {"oledrop", [&] { return app.NotifyOleDropFile(QStringLiteral("/x.pdf")); }},
        {"open", [&] { return app.FireOpenFile(QStringLiteral("/x.pdf")); }},
        {"query", [&] { return app.FireQueryCloseDocument(fakeDoc(), 0); }},
    };
    for (const Case& k : cases) {
        const std::string e = k.event;
        log.clear();
        // Clears the yes that b gave in the previous case, which would otherwise end this walk
        // before c.
        a.answer = b.answer = c.answer = 0;
        EXPECT_EQ(k.fire(), 0) << e;
        EXPECT_EQ(log, (Log {"a:" + e, "b:" + e, "c:" + e}));

        log.clear();
        // With b saying yes, the broadcast returns 1 and c is not asked.
        b.answer = 1;
        EXPECT_EQ(k.fire(), 1) << e;
        EXPECT_EQ(log, (Log {"a:" + e, "b:" + e})) << e;
    }
}

TEST_F(HandlersTest, DocumentBroadcastsSkipNullDocument)
{
    app.RegisterDocEventHandler(&a);
    app.FireDocumentOpened(nullptr);
    // A null document reaches no handler, and the query then gives 0, the same answer as when
    // nobody objects.
    EXPECT_EQ(app.FireQueryCloseDocument(nullptr, 0), 0);
    EXPECT_TRUE(log.empty());
    app.FireDocumentOpened(fakeDoc());
    EXPECT_EQ(log, (Log {"a:opened"}));
}

TEST_F(HandlersTest, WillSaveOffersOnWillSaveOnlyAfterNo)
{
    std::vector<int> triggers;
    app.SetDocumentServices(
        {{}, {}, [&](IPDE_PEDocument*, int trigger) { triggers.push_back(trigger); }});
    app.RegisterDocEventHandler(&a);
    app.RegisterDocEventHandler(&b);
    // A yes to OnWillSaveEx only spares that handler its OnWillSave; unlike the stopping
    // broadcasts, the walk goes on. So a gets one call, while b, answering 0, gets both.
    a.answer = 1;
    app.FireWillSave(fakeDoc(), 7);
    EXPECT_EQ(log, (Log {"a:saveex 7", "b:saveex 7", "b:save"}));
    app.FireDocumentWillClose(fakeDoc());
    // The save reports trigger 17 to the document services and the close reports 16, once each and
    // in that order.
    EXPECT_EQ(triggers, (std::vector<int> {17, 16}));
}

TEST_F(HandlersTest, HandlerUnregisteringDuringBroadcastIsSafe)
{
    app.RegisterAppEventHandler(&a);
    app.RegisterAppEventHandler(&b);
    app.RegisterAppEventHandler(&c);
    // a removes itself and c; a handler registered during the walk is not reached by it.
    Recorder late(log, "late");
    // Turns the list from a, b, c into b, late while a is being called. The running walk must
    // still reach b, must leave out the removed c and must not go on to late.
    a.onCall = [&] {
        app.UnregisterAppEventHandler(&a);
        app.UnregisterAppEventHandler(&c);
        app.RegisterAppEventHandler(&late);
        a.onCall = nullptr;
    };
    app.FireFrameCreated();
    EXPECT_EQ(log, (Log {"a:frame", "b:frame"}));
    log.clear();
    app.FireFrameCreated();
    EXPECT_EQ(log, (Log {"b:frame", "late:frame"}));
}

TEST_F(HandlersTest, AddonCallbackAnnouncedUnlessNameEmpty)
{
    app.RegisterAppEventHandler(&a);
    int owner = 0;
    app.RegisterAddonDownloadCallback(QByteArray(), &owner, nullptr);
    EXPECT_TRUE(log.empty());
    // An empty name is neither announced nor stored.
    EXPECT_EQ(app.FindAddonCallback(QByteArray()), nullptr);
    app.RegisterAddonDownloadCallback("OCR", &owner, nullptr);
    EXPECT_EQ(log, (Log {"a:addon OCR"}));
    ASSERT_NE(app.FindAddonCallback("OCR"), nullptr);
    EXPECT_EQ(app.FindAddonCallback("OCR")->owner, &owner);
}

TEST_F(HandlersTest, TeardownTellsEachHandlerFromLastToFirstOnce)
{
    app.RegisterAppEventHandler(&a);
    app.RegisterAppEventHandler(&b);
    app.RegisterDocEventHandler(&c);
    app.RegisterPOEventHandler(&a);
    Named panel("panel"), trans("trans");
    app.RegisterPanelHandler(&panel);
    app.RegisterTransHandler(&trans);
    // A handler that unregisters itself while it is told.
    b.onCall = [&] { app.UnregisterAppEventHandler(&b); };

    app.Teardown();
    // The application list goes first, then the document and page organizer lists. a appears twice
    // because it is registered in two of them, which means once for each registration.
    EXPECT_EQ(log, (Log {"b:release", "a:release", "c:release", "a:release"}));
    EXPECT_EQ(panel.releases, 1);
    EXPECT_EQ(trans.releases, 1);
    EXPECT_EQ(app.CountTransHandlers(), 0);
    EXPECT_EQ(app.CountPanelHandlers(), 0);

    log.clear();
    // The first call emptied the lists, so a second one tells nobody and the panel's count stays
    // at 1.
    app.Teardown();
    app.FireFrameCreated();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(panel.releases, 1);
}

TEST_F(HandlersTest, WindowProviderIsDeletedWhenUnregistered)
{
    struct Provider : IReader_WndProvider {
        explicit Provider(bool& flag)
            : deleted(flag)
        {}
        ~Provider() override { deleted = true; }
        // Refers to a flag outside the object, so it can still be read after the deletion it
        // reports.
        bool& deleted;
    };
    bool deleted = false;
    // Must come from new, because unregistering deletes it; p is dangling after that call.
    auto* p = new Provider(deleted);
    app.RegisterWndProvider(p);
    EXPECT_EQ(app.UnregisterWndProvider(p), 1);
    EXPECT_TRUE(deleted);
}

}  // namespace
