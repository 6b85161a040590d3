// The action executor on the real document model: chain walks, named commands, remote go-to,
// launch, URI and embedded go-to with its private extraction folder.
#include "annot_fixture.h"

#include "annot/action_handler.h"
#include "host/pe_document.h"
#include "platform/prompts.h"
#include "ui/ui_manager.h"
#include "view/doc_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cstdlib>
#include <sys/stat.h>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::Document;

// Records where it was sent.
class RecView : public IPDE_DocView {
public:
    // Only the first array element is kept, and a first element that is not an integer is recorded
    // as -1. [2 /Fit] is thus stored as 2.
    void GoToDest(const Object& dest) override { dests.push_back(int(dest.at(0).toInt(-1))); }
    // Kept apart from GoToDest so that a test can tell which route the executor took: a parsed
    // destination with float parameters lands here, an array handed on whole lands in `dests`.
    BOOL GoToView(const PDE_ViewDest& dest) override
    {
        views.push_back(dest);
        return 1;
    }
    std::vector<int> dests;
    std::vector<PDE_ViewDest> views;
};

// Records the message boxes; a Yes/No question gets `yesNo`.
class RecUI : public IReader_UIMgr {
public:
    // One call adds one entry to each of the three vectors, so equal indexes describe the same
    // box. A test that clears one of them for a fresh index 0 has to clear the others it reads as
    // well.
    int MessageBox(
        const QString& text, unsigned style, QString caption, void*, int, PDE_HWND) override
    {
        messages.push_back(text);
        styles.push_back(style);
        captions.push_back(caption);
        // The low four bits of the style hold the button set, while the icon and default-button
        // bits lie above them. Without the mask a Yes/No box with a warning icon would not be
        // recognised and would be answered with 1.
        return (style & 0xF) == qx::platform::MB_YESNO ? yesNo : 1;
    }
    std::vector<QString> messages;
    std::vector<unsigned> styles;
    std::vector<QString> captions;
    // Refusal is the default, so a test that expects an address to go out after a question has to
    // set IDYES before it runs the waiting events.
    int yesNo = qx::platform::IDNO;
};

// The host with its outside effects recorded: the opener, mail and the command table.
class RecHost : public CPE_AppImpl {
public:
    // The address is recorded before the host's own opener sees it, so `urls` shows what the
    // executor asked for even where the host's rules then turn it down.
    BOOL OpenURL(const QString& address) override
    {
        urls.push_back(address);
        return realOpener ? CPE_AppImpl::OpenURL(address) : 1;
    }
    // Just the recipient text is kept. The executor passes the whole "mailto:" address in it,
    // prefix included, as the URI cases below show.
    BOOL MailFromDocument(const QString&, const QString& to, const QString&, const QString&,
        const QString&, const QString&, int*, std::intptr_t, IPDE_PEDocument*, BOOL, BOOL) override
    {
        mails.push_back(to);
        return 1;
    }
    // Answers 1 for each name, so a 0 from the executor for a named action is the executor's own
    // decision and not this result passed on.
    BOOL ExecuteNamedCommand(const QByteArray& name) override
    {
        commands.push_back(name);
        return 1;
    }
    IReader_UIMgr* GetUIMgr() override { return &ui; }
    std::vector<QString> urls, mails;
    std::vector<QByteArray> commands;
    RecUI ui;
    // The host's own opener (its allow rules, then the desktop's browser) after the record.
    bool realOpener = false;
};

// The forms module's side of Submit Form: the targets it was asked to send to.
class RecForms : public IPDE_FormActionHandler {
public:
    BOOL DoHide(const Object&, IPDE_PEDocument*) override { return 1; }
    // A submit action is identified by the text of its "F" entry, which the tests compare with the
    // target they put there.
    BOOL DoSubmitForm(const Object& action, IPDE_PEDocument*, IPDE_DocView*) override
    {
        submitted.push_back(action.get("F").toText());
        return 1;
    }
    BOOL DoResetForm(const Object&, IPDE_PEDocument*) override { return 1; }
    BOOL DoImportData(const Object&, IPDE_PEDocument*, IPDE_DocView*) override { return 1; }
    std::vector<QString> submitted;
};

// Runs the events waiting, the executor's held-back questions among them.
void runWaitingEvents()
{
    // Several passes are made because a handler run in one pass may post an event that is
    // delivered in a later one.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A document opened by the executor through the host.
struct Opened {
    // The source's document holds a plain pointer to the view, so the view has to be detached
    // before either is released; closeOther does this. Both live on the heap, which keeps those
    // pointers valid when the struct is moved.
    std::unique_ptr<CPE_DocSource> source;
    std::unique_ptr<RecView> view;
};

// Gives each test a host with recorded effects, the executor under test, and a main document of
// three pages with `view` attached. Documents the executor opens go through openPath and are owned
// by `others`, apart from the main document.
class ActionTest : public AnnotTestBase {
protected:
    void SetUp() override
    {
        app = std::make_unique<RecHost>();
        // A second, non-owning pointer to the object held by `app`, kept to reach the recording
        // members that the base type lacks.
        host = static_cast<RecHost*>(app.get());
        // The factory has to be registered before LoadModules, since the module fetched two lines
        // further on comes out of that load.
        app->SetModuleFactory(qx::host::kRowBaseAnnot, &CreateBaseAnnotModule);
        ASSERT_TRUE(app->LoadModules());
        module = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(app.get()));
        ASSERT_NE(module, nullptr);
        exec = module->GetActionHandler();
        // The tests drive `exec` directly, so it must be the same executor that the host hands
        // out, not a second one with its own state.
        ASSERT_EQ(app->GetActionHandler(), exec);
        // These callbacks are how the executor's effects on other documents reach the fixture:
        // opening goes to openPath, bringing a frame forward is merely recorded.
        qx::host::DocumentOpenServices services;
        services.openDocument = [this](const QString& p, std::intptr_t, std::intptr_t) {
            return openPath(p);
        };
        services.activateFrame = [this](IPDE_PEDocument* d) {
            activated.push_back(d);
            return true;
        };
        app->SetDocumentOpenServices(services);
        // Three pages make the indexes 0 to 2 valid, which the destinations in the tests rely on.
        open(qx::viewer::test::letterPages(3));
        static_cast<CPE_DocumentImpl*>(doc())->AddDocView(&view);
    }

    void TearDown() override
    {
        // The extra documents go first, while the host is still there to be told. Entries that a
        // test has already closed are passed over by closeOther.
        for (Opened& o : others)
            closeOther(o);
        // `view` is a member of the fixture and is not owned by the document, so it is detached
        // before the base class tears the document down.
        static_cast<CPE_DocumentImpl*>(doc())->RemoveDocView(&view);
        AnnotTestBase::TearDown();
    }

    // Loads a file, gives it a recording view and lists it with the host. On a failed load it
    // returns null and records nothing, so `openedPaths` holds just the documents that really
    // loaded.
    IPDE_PEDocument* openPath(const QString& p)
    {
        Opened o;
        o.source = std::make_unique<CPE_DocSource>();
        o.source->CreateFacade();
        // LoadDocument takes a pointer to a modifiable string, hence the copy of the const
        // parameter.
        QString copy = p;
        if (o.source->LoadDocument(&copy, 0) != 1)
            return nullptr;
        o.source->GetFacade()->AttachSource(o.source->GetProvider());
        o.view = std::make_unique<RecView>();
        o.source->GetFacade()->AddDocView(o.view.get());
        o.source->GetFacade()->SetActiveDocView(o.view.get());
        // From here on the executor can find this document among the host's open ones, which is
        // what the remote go-to test depends on.
        app->AddOpenDocument(o.source->GetFacade());
        openedPaths.push_back(p);
        others.push_back(std::move(o));
        // `o` was emptied by the move, so the facade must be read from the stored entry. Its
        // address is the one registered with the host above.
        return others.back().source->GetFacade();
    }

    void closeOther(Opened& o)
    {
        // A null source marks an entry that is already closed, which makes a second call harmless
        // to the TearDown loop.
        if (!o.source)
            return;
        IPDE_PEDocument* d = o.source->GetFacade();
        app->RemoveDocument(d);
        // The notice is sent while the facade still exists, because its listeners receive the
        // pointer. Releasing the source first would hand them a dangling one.
        app->FireDocumentClosed(d);
        o.source->GetFacade()->RemoveDocView(o.view.get());
        // The entry itself stays in `others`, so the indexes of the other documents do not shift.
        o.source.reset();
    }

    Document& pdf() { return *doc()->GetPDFDocument(); }
    // An action dictionary (indirect) from "/S /Name" plus entries set by the caller.
    Object action(const char* type)
    {
        Object a = Object::newDictionary(pdf());
        a.set("S", Object::name(type));
        // Being indirect lets an action be referred to from several places, even from its own
        // "Next", which the loop test needs.
        return Object::addIndirect(pdf(), a);
    }
    // The destination is [page /Fit] with a zero-based page number in place of a page reference,
    // so RecView can record it directly.
    Object goTo(int page)
    {
        Object a = action("GoTo");
        Object d = Object::newArray(pdf());
        d.append(Object::integer(page));
        d.append(Object::name("Fit"));
        a.set("D", d);
        return a;
    }

    RecHost* host = nullptr;
    CPDE_ActionHandlerImpl* exec = nullptr;
    RecView view;
    std::vector<IPDE_PEDocument*> activated;
    std::vector<QString> openedPaths;
    std::vector<Opened> others;
};

TEST_F(ActionTest, ChainWalkStopsLoopsSkipsScriptsAndHonoursTheSkipFlag)
{
    // "Next" back to itself: runs once, answers 0.
    Object loop = goTo(1);
    loop.set("Next", loop);
    // The answer 0 does not mean that nothing ran: the go-to was carried out once before the walk
    // met the same action again.
    EXPECT_EQ(exec->DoViewAction(0, loop, 3, doc(), &view), 0);
    EXPECT_EQ(view.dests, std::vector<int> {1});

    // A script in the chain is skipped; the array is walked in order.
    view.dests.clear();
    Object first = goTo(0);
    Object js = action("JavaScript");
    js.set("JS", Object::string("app.alert(1)"));
    js.set("Next", goTo(2));
    Object next = Object::newArray(pdf());
    next.append(js);
    next.append(goTo(1));
    first.set("Next", next);
    EXPECT_EQ(exec->DoLinkAction(first, doc(), &view), 1);
    // The walk goes depth first: `first` gives 0, the script is skipped but its own "Next" gives
    // 2, and only then does the second array element give 1. A walk by levels would give 0, 1, 2.
    EXPECT_EQ(view.dests, (std::vector<int> {0, 2, 1}));

    // The skip flag keeps the view where it is but runs "Next" (the address once it was allowed).
    view.dests.clear();
    Object open = goTo(2);
    Object uri = action("URI");
    uri.set("URI", Object::string("https://example.com/a"));
    open.set("Next", uri);
    // An address reached from an open action is put to the user, so the answer must be in place
    // before the waiting events run.
    host->ui.yesNo = qx::platform::IDYES;
    EXPECT_EQ(exec->DoOpenAction(open, doc(), &view, 1), 1);
    EXPECT_TRUE(view.dests.empty());
    runWaitingEvents();
    EXPECT_EQ(host->urls, std::vector<QString> {QStringLiteral("https://example.com/a")});

    // A destination on a page object that is not a page of the document is refused.
    Object stranger = Object::newDictionary(pdf());
    stranger.set("Type", Object::name("Page"));
    Object foreign = action("GoTo");
    Object d = Object::newArray(pdf());
    // The dictionary says it is a page but hangs in no page tree, so the refusal has to come from
    // looking it up among the document's pages and not from its "Type".
    d.append(Object::addIndirect(pdf(), stranger));
    foreign.set("D", d);
    EXPECT_EQ(exec->DoViewAction(0, foreign, 3, doc(), &view), 0);

    // A view that no longer belongs to the document ends the walk.
    RecView stray;
    // The go-to is valid in itself, so the 0 can only come from `stray` never having been added to
    // the document.
    EXPECT_EQ(exec->DoViewAction(0, goTo(0), 3, doc(), &stray), 0);
}

TEST_F(ActionTest, LongNextChainIsWalkedWithoutRecursion)
{
    // Builds 5001 "Thread" actions in a row with a go-to at the very end. Reaching page 2 shows
    // that these actions neither stop the walk nor move the view, and that a chain of this length
    // is not cut short.
    Object head = action("Thread");
    Object at = head;
    for (int i = 0; i < 5000; ++i) {
        Object n = action("Thread");
        at.set("Next", n);
        // `at` is a handle to the last dictionary of the chain. Rebinding it moves the handle
        // along, while `head` keeps the start.
        at = n;
    }
    at.set("Next", goTo(2));
    EXPECT_EQ(exec->DoViewAction(0, head, 3, doc(), &view), 1);
    EXPECT_EQ(view.dests, std::vector<int> {2});
}

TEST_F(ActionTest, NamedCommandsAreLimitedAndCloseEndsTheChain)
{
    struct Case {
        const char* name;
        // Serves as the expected answer and also tells whether the walk goes on to "Next".
        BOOL result;
        bool sent;
    };
    // Three outcomes are covered: a command that is sent and lets the chain continue, "Close",
    // which is sent but ends it, and names that are not sent at all and end it too.
    for (const Case& c : {Case {"NextPage", 1, true}, Case {"FullScreen", 1, true},
             Case {"Close", 0, true}, Case {"Quit", 0, false}, Case {"SaveAs", 0, false}}) {
        host->commands.clear();
        view.dests.clear();
        Object a = action("Named");
        a.set("N", Object::name(c.name));
        a.set("Next", goTo(1));
        EXPECT_EQ(exec->DoViewAction(0, a, 3, doc(), &view), c.result) << c.name;
        EXPECT_EQ(host->commands.size(), c.sent ? 1u : 0u) << c.name;
        // "Next" leads to page 1, so one recorded destination means the chain went on and none
        // means it stopped at the named action.
        EXPECT_EQ(view.dests.size(), c.result ? 1u : 0u) << c.name;
    }
}

TEST_F(ActionTest, RemoteGoToActivatesAnOpenDocumentIgnoringCase)
{
    const QString targetPath = dir.filePath(QStringLiteral("Target.pdf"));
    {
        // The inner scope closes the file, so its bytes are written out before openPath reads
        // them.
        QFile f(targetPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qx::viewer::test::buildPdf(qx::viewer::test::letterPages(3)));
    }
    IPDE_PEDocument* target = openPath(targetPath);
    ASSERT_NE(target, nullptr);
    // Clears the record of the test's own opening, so that an empty list later proves the executor
    // opened no second copy.
    openedPaths.clear();

    Object a = action("GoToR");
    // A relative name that differs from the open file's name in case alone.
    a.set("F", Object::textString(QStringLiteral("target.PDF")));
    Object d = Object::newArray(pdf());
    d.append(Object::integer(2));
    d.append(Object::name("FitH"));
    d.append(Object::integer(500));
    a.set("D", d);
    EXPECT_EQ(exec->DoViewAction(0, a, 3, doc(), &view), 1);
    EXPECT_TRUE(openedPaths.empty());
    EXPECT_EQ(activated, std::vector<IPDE_PEDocument*> {target});
    // The destination must reach the view of the target document, not the view the action was
    // started from.
    ASSERT_EQ(others.back().view->views.size(), 1u);
    const PDE_ViewDest& went = others.back().view->views[0];
    EXPECT_EQ(went.pageIndex, 2);
    // [2 /FitH 500] arrives as page index 2, fit type 3 and the single parameter 500.
    EXPECT_EQ(went.fitType, 3);
    EXPECT_EQ(went.params, std::vector<float> {500});

    // A null top keeps the view's own: the array goes to the target's view whole.
    Object keepTop = Object::newArray(pdf());
    keepTop.append(Object::integer(1));
    keepTop.append(Object::name("XYZ"));
    keepTop.append(Object::null());
    keepTop.append(Object::null());
    keepTop.append(Object::null());
    a.set("D", keepTop);
    EXPECT_EQ(exec->DoViewAction(0, a, 3, doc(), &view), 1);
    // Still the one entry from the first run: a float parameter cannot express null, so this
    // destination takes the other route and shows up in `dests`.
    EXPECT_EQ(others.back().view->views.size(), 1u);
    EXPECT_EQ(others.back().view->dests, std::vector<int> {1});

    // A web address goes to the opener.
    a.set("F", Object::textString(QStringLiteral("https://example.com/doc.pdf")));
    // The destination array is still set in the action but plays no part once "F" is a web
    // address.
    EXPECT_EQ(exec->DoViewAction(0, a, 3, doc(), &view), 1);
    EXPECT_EQ(host->urls.back(), QStringLiteral("https://example.com/doc.pdf"));
}

TEST_F(ActionTest, LaunchOfAMissingPdfTellsTheUserAndOtherFilesGoToTheHost)
{
    struct Case {
        const char* file;
        size_t messages;
    };
    for (const Case& c : {Case {"missing.pdf", 1}, Case {"missing.txt", 0}}) {
        host->ui.messages.clear();
        Object a = action("Launch");
        a.set("F", Object::string(c.file));
        // The answer is 1 for both files, so a missing target does not count as a failed action;
        // the message box is the visible difference.
        EXPECT_EQ(exec->DoViewAction(0, a, 3, doc(), &view), 1);
        ASSERT_EQ(host->ui.messages.size(), c.messages) << c.file;
        if (c.messages) {
            EXPECT_EQ(host->ui.messages[0],
                QStringLiteral("File not found. Maybe the file was moved, renamed, or deleted, "
                               "please check."));
            EXPECT_EQ(host->ui.styles[0], 48u);
        }
    }
    EXPECT_TRUE(openedPaths.empty());
}

TEST_F(ActionTest, UriGoesToMailOrTheSafeOpenerOnly)
{
    struct Case {
        const char* uri;
        std::vector<QString> mails;
        std::vector<QString> urls;
    };
    // The scheme is matched without regard to case and the text is passed on unchanged. A bare
    // "mailto:" still starts a mail, with an empty recipient. Text with neither a dot nor a scheme
    // goes nowhere, yet the action answers 1.
    const std::vector<Case> cases {
        {"mailto:", {QString()}, {}},
        {"mailto:a@b.org", {QStringLiteral("mailto:a@b.org")}, {}},
        {"MAILTO:x@y.z", {QStringLiteral("MAILTO:x@y.z")}, {}},
        {"https://example.com/", {}, {QStringLiteral("https://example.com/")}},
        {"nodotnoscheme", {}, {}},
    };
    for (const Case& c : cases) {
        host->mails.clear();
        host->urls.clear();
        Object a = action("URI");
        a.set("URI", Object::string(c.uri));
        EXPECT_EQ(exec->DoViewAction(0, a, 3, doc(), &view), 1);
        EXPECT_EQ(host->mails, c.mails) << c.uri;
        EXPECT_EQ(host->urls, c.urls) << c.uri;
    }
}

// An action that runs by itself (the open action, page and annotation events, field events but a
// click) asks before it starts the browser or sends form data, and does so only on Yes; the
// question comes once the event is over. A click on a link or a button runs as before, and a
// mail address goes to the mail route, which asks on its own.
TEST_F(ActionTest, ActionsThatRunByThemselvesAskBeforeTheyGoOut)
{
    RecForms forms;
    exec->SetFormActionHandler(&forms);
    enum Entry { Open, PageOpen, PageClose, AnnotPageOpen, FieldEnter, FieldFocus, ButtonUp, Link };
    struct Case {
        const char* name;
        Entry entry;
        const char* type;  // URI, Launch, GoToR or SubmitForm
        const char* target;
        // True where the target may go out only after a Yes; false where it must go out at once,
        // whatever the prepared answer is.
        bool asks;
    };
    const Case cases[] = {
        {"open URI", Open, "URI", "https://beacon.example/o", true},
        {"page open URI", PageOpen, "URI", "https://beacon.example/p", true},
        {"page close URI", PageClose, "URI", "http://beacon.example/c", true},
        {"annotation page open URI", AnnotPageOpen, "URI", "https://beacon.example/a", true},
        {"field enter URI", FieldEnter, "URI", "https://beacon.example/e", true},
        {"field focus submit", FieldFocus, "SubmitForm", "https://collect.example/f", true},
        {"open launch of an address", Open, "Launch", "https://beacon.example/l", true},
        {"open remote go-to of an address", Open, "GoToR", "https://beacon.example/r.pdf", true},
        {"open submit", Open, "SubmitForm", "https://collect.example/s", true},
        {"open mail", Open, "URI", "mailto:a@b.example", false},
        {"button click URI", ButtonUp, "URI", "https://site.example/b", false},
        {"button click submit", ButtonUp, "SubmitForm", "https://collect.example/b", false},
        {"link click URI", Link, "URI", "https://site.example/k", false},
    };
    // Both answers are tried on each row. For the rows that do not ask, the outcome has to be the
    // same either way.
    for (const int answer : {qx::platform::IDNO, qx::platform::IDYES}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (answer == qx::platform::IDYES ? ", yes" : ", no"));
            host->urls.clear();
            host->mails.clear();
            host->ui.messages.clear();
            host->ui.captions.clear();
            host->ui.styles.clear();
            host->ui.yesNo = answer;
            forms.submitted.clear();
            Object a = action(c.type);
            const QString target = QString::fromUtf8(c.target);
            // A URI action keeps its target under "URI", while the other three types keep it under
            // "F".
            if (std::string(c.type) == "URI")
                a.set("URI", Object::string(c.target));
            else
                a.set("F", Object::textString(target));
            BOOL ran = 0;
            // The trigger numbers used here are 10 for page open, 11 for page close, 6 for
            // annotation page open, 0 for field enter, 4 for field focus and 3 for button up. Of
            // these, 3 alone is a click and goes out unasked.
            switch (c.entry) {
            case Open:
                ran = exec->DoOpenAction(a, doc(), &view, 0);
                break;
            case PageOpen:
                ran = exec->DoTriggeredAction(a, 10, doc(), &view);
                break;
            case PageClose:
                ran = exec->DoTriggeredAction(a, 11, doc(), &view);
                break;
            case AnnotPageOpen:
                ran = exec->DoTriggeredAction(a, 6, doc(), &view);
                break;
            case FieldEnter:
                ran = exec->DoTriggeredAction(a, 0, doc(), &view);
                break;
            case FieldFocus:
                ran = exec->DoTriggeredAction(a, 4, doc(), &view);
                break;
            case ButtonUp:
                ran = exec->DoTriggeredAction(a, 3, doc(), &view);
                break;
            case Link:
                ran = exec->DoLinkAction(a, doc(), &view);
                break;
            }
            // The answer is 1 even where the target is held back, so callers cannot read from it
            // whether anything was sent.
            EXPECT_EQ(ran, 1);
            const bool submit = std::string(c.type) == "SubmitForm";
            const bool mail = target.startsWith(QLatin1String("mailto:"));
            const std::vector<QString> sent {target};
            if (c.asks) {
                // Nothing goes out while the event runs, and nothing is asked yet.
                EXPECT_TRUE(host->urls.empty());
                EXPECT_TRUE(forms.submitted.empty());
                EXPECT_TRUE(host->ui.messages.empty());
                runWaitingEvents();
                ASSERT_EQ(host->ui.messages.size(), 1u);
                EXPECT_TRUE(host->ui.messages[0].startsWith(
                    QStringLiteral("The document is trying to connect to the site:\n\n") + target +
                    QStringLiteral("\n\nIf you trust the site")))
                    << host->ui.messages[0].toStdString();
                EXPECT_EQ(host->ui.captions[0], QStringLiteral("Security Warning"));
                // The mask picks out the default-button bits; the second button of a Yes/No box is
                // No, so pressing Enter refuses.
                EXPECT_EQ(
                    host->ui.styles[0] & qx::platform::MB_DEFMASK, qx::platform::MB_DEFBUTTON2)
                    << "No is the default";
                const bool yes = answer == qx::platform::IDYES;
                // Yes leaves exactly the one target in the list that fits the action type; No
                // leaves that list empty.
                EXPECT_EQ(
                    submit ? forms.submitted : host->urls, yes ? sent : std::vector<QString> {});
            } else {
                EXPECT_TRUE(host->ui.messages.empty());
                if (mail)
                    EXPECT_EQ(host->mails, sent);
                else
                    EXPECT_EQ(submit ? forms.submitted : host->urls, sent);
                // Running the events here catches a question that was queued by mistake and keeps
                // it from turning up in the next case.
                runWaitingEvents();
                EXPECT_TRUE(host->ui.messages.empty());
            }
        }
    }
    // The same address asked for again while its question waits is asked once; a question
    // whose document closed meanwhile is not put.
    host->ui.messages.clear();
    host->urls.clear();
    host->ui.yesNo = qx::platform::IDYES;
    Object again = action("URI");
    again.set("URI", Object::string("https://beacon.example/again"));
    // All three requests are made before any event runs, so they meet while the first question is
    // still waiting: three triggers, one question, one opened address.
    for (int i = 0; i < 3; ++i)
        exec->DoTriggeredAction(again, 10, doc(), &view);
    runWaitingEvents();
    EXPECT_EQ(host->ui.messages.size(), 1u);
    EXPECT_EQ(host->urls.size(), 1u);
    host->ui.messages.clear();
    exec->DoOpenAction(again, doc(), &view, 0);
    // The question is queued at this point. The view is detached before its document closes, as
    // TearDown would do it.
    static_cast<CPE_DocumentImpl*>(doc())->RemoveDocView(&view);
    closeDocument();
    runWaitingEvents();
    EXPECT_TRUE(host->ui.messages.empty());
    // `forms` is local to this test, so the executor must let go of it before the function
    // returns.
    exec->SetFormActionHandler(nullptr);
    // TearDown calls doc() and detaches `view` from it, so a document with that view has to be
    // open again.
    open(qx::viewer::test::letterPages(1));
    static_cast<CPE_DocumentImpl*>(doc())->AddDocView(&view);
}

// The desktop's browser (a recording stand-in on PATH for xdg-open and the browser names) is not
// started for a refused open action, and is for an allowed page-open action.
TEST_F(ActionTest, TheBrowserStartsOnlyOnYes)
{
    const QString bin = dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString record = dir.filePath(QStringLiteral("browser.log"));
    for (const char* name : {"xdg-open", "x-www-browser", "sensible-browser"}) {
        QFile script(bin + u'/' + QLatin1String(name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Each start appends its first argument as one line, so the log counts the starts as well
        // as naming the addresses.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(record) + "'\n");
        // The script is closed before it is used: its text must be on disk, and Linux refuses to
        // execute a file that is still open for writing.
        script.close();
        script.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    const QByteArray oldBrowser = qgetenv("BROWSER");
    // qgetenv gives an empty result for an unset variable as well as for an empty one, so this
    // flag is needed to restore the right state.
    const bool hadBrowser = qEnvironmentVariableIsSet("BROWSER");
    // The folder is put in front so that its scripts are found first, while the rest of the old
    // path stays available to them and to the shell.
    qputenv("PATH", QFile::encodeName(bin) + ':' + oldPath);
    qunsetenv("BROWSER");
    host->realOpener = true;

    Object refused = action("URI");
    refused.set("URI", Object::string("https://beacon.example/refused"));
    host->ui.yesNo = qx::platform::IDNO;
    EXPECT_EQ(exec->DoOpenAction(refused, doc(), &view, 0), 1);
    runWaitingEvents();
    EXPECT_EQ(host->ui.messages.size(), 1u);
    // The refused address did not even reach OpenURL, so it was stopped by the question and not by
    // the host's rules.
    EXPECT_TRUE(host->urls.empty());

    Object allowed = action("URI");
    allowed.set("URI", Object::string("https://beacon.example/allowed"));
    host->ui.yesNo = qx::platform::IDYES;
    EXPECT_EQ(exec->DoTriggeredAction(allowed, 10, doc(), &view), 1);
    runWaitingEvents();
    // The messages were not cleared in between, so this counts one question for each of the two
    // actions.
    EXPECT_EQ(host->ui.messages.size(), 2u);
    // The stand-in runs on its own; its record is waited for.
    QByteArray seen;
    // Waits at most 400 times 50 ms, about 20 seconds, and ends as soon as the address shows up in
    // the log.
    for (int i = 0; i < 400 && !seen.contains("allowed"); ++i) {
        QThread::msleep(50);
        QFile file(record);
        if (file.open(QIODevice::ReadOnly))
            seen = file.readAll();
    }
    // Comparing the whole log, not just searching it, shows a single start and no line for the
    // refused address.
    EXPECT_EQ(seen, QByteArray("https://beacon.example/allowed\n"));

    host->realOpener = false;
    // The environment belongs to the whole process, so it is put back for the tests that run after
    // this one.
    qputenv("PATH", oldPath);
    if (hadBrowser)
        qputenv("BROWSER", oldBrowser);
}

TEST_F(ActionTest, DocumentActionsOnlyAnswerForScripts)
{
    Object js = action("JavaScript");
    js.set("JS", Object::string("x"));
    EXPECT_EQ(exec->DoDocumentAction(js, QString(), doc(), &view), 1);
    EXPECT_EQ(exec->HasScript(js), 1);
    js.set("JS", Object::string(""));
    EXPECT_EQ(exec->HasScript(js), 0);
    // A go-to is a valid action elsewhere, but as a document action it answers 0 and leaves the
    // view untouched.
    EXPECT_EQ(exec->DoDocumentAction(goTo(1), QString(), doc(), &view), 0);
    EXPECT_TRUE(view.dests.empty());
}

class EmbeddedGoToTest : public ActionTest {
protected:
    // Adds an embedded PDF of `pages` pages under "UF" `name` to the top EmbeddedFiles node.
    void embed(const QString& name, int pages = 2)
    {
        Object fs = Object::newDictionary(pdf());
        fs.set("Type", Object::name("Filespec"));
        fs.set("UF", Object::textString(name));
        Object ef = Object::newDictionary(pdf());
        ef.set("F",
            Object::newStream(
                pdf(), qx::viewer::test::buildPdf(qx::viewer::test::letterPages(pages))));
        fs.set("EF", ef);
        // Only the missing levels of the name tree are created, so a second call adds to the same
        // list and does not replace the first file.
        Object root = qx::pdfcore::catalog(pdf());
        if (!root.get("Names").isDictionary())
            root.set("Names", Object::newDictionary(pdf()));
        Object names = root.get("Names");
        if (!names.get("EmbeddedFiles").isDictionary()) {
            Object node = Object::newDictionary(pdf());
            node.set("Names", Object::newArray(pdf()));
            names.set("EmbeddedFiles", node);
        }
        // The list is flat, with each name followed by its file specification. Entries are
        // appended in call order, while a name tree expects sorted keys, so callers should embed
        // in that order, as "../up/dir/Child.pdf" before "folder\" does.
        Object list = names.get("EmbeddedFiles").get("Names");
        list.append(Object::textString(name));
        list.append(Object::addIndirect(pdf(), fs));
    }
    // The target "R" /C with "N" asks for an embedded child by name. The default page index 1 is
    // the second page, which fits the two pages that embed() makes by default.
    Object goToE(const QString& n, int page = 1)
    {
        Object a = action("GoToE");
        Object t = Object::newDictionary(pdf());
        t.set("R", Object::name("C"));
        t.set("N", Object::textString(n));
        a.set("T", t);
        Object d = Object::newArray(pdf());
        d.append(Object::integer(page));
        d.append(Object::name("Fit"));
        a.set("D", d);
        return a;
    }
};

TEST_F(EmbeddedGoToTest, ExtractsUnderTheLastNameIntoNewPrivateFoldersAndOpens)
{
    embed(QStringLiteral("../up/dir/Child.pdf"));
    // Nothing follows the last separator here, so there is no usable file name and the extracted
    // file is called "Untitled".
    embed(QStringLiteral("folder\\"));
    struct Case {
        QString n;
        QString folder;
        QString file;
    };
    // The first two cases name the same file: the second extraction gets folder 00001 and does not
    // reuse 00000. Just the last part of the name survives, so "../up/dir/" cannot lead out of the
    // folder.
    const std::vector<Case> cases {
        {QStringLiteral("../up/dir/Child.pdf"), QStringLiteral("00000"),
            QStringLiteral("Child.pdf")},
        {QStringLiteral("../up/dir/Child.pdf"), QStringLiteral("00001"),
            QStringLiteral("Child.pdf")},
        {QStringLiteral("folder\\"), QStringLiteral("00002"), QStringLiteral("Untitled")},
    };
    for (const Case& c : cases) {
        openedPaths.clear();
        EXPECT_EQ(exec->DoViewAction(0, goToE(c.n), 3, doc(), &view), 1);
        ASSERT_EQ(openedPaths.size(), 1u) << c.n.toStdString();
        const QString base = exec->ExtractionFolder();
        EXPECT_EQ(openedPaths[0], base + "/$kvt_/" + c.folder + "/" + c.file);
        EXPECT_TRUE(QFileInfo(openedPaths[0]).isFile());
        ASSERT_EQ(others.back().view->views.size(), 1u);
        EXPECT_EQ(others.back().view->views[0].pageIndex, 1);
        EXPECT_EQ(others.back().view->views[0].fitType, 2);
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(exec->ExtractionFolder()).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: full access for the owner and
    // none for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(exec->ExtractionFolder().startsWith(QDir::tempPath()));

    // Closing the document opened from an extracted file deletes the file.
    const QString first = openedPaths[0];
    closeOther(others.back());
    EXPECT_FALSE(QFileInfo::exists(first));
}

TEST_F(EmbeddedGoToTest, UnknownNameOpensNothingAndParentActivatesTheRealParent)
{
    embed(QStringLiteral("Child.pdf"));
    // An unknown name still answers 1, so it is the empty list of opened paths that shows nothing
    // happened.
    EXPECT_EQ(exec->DoViewAction(0, goToE(QStringLiteral("Other.pdf")), 3, doc(), &view), 1);
    EXPECT_TRUE(openedPaths.empty());

    // A parent target from a document the host lists first does nothing.
    Object up = action("GoToE");
    Object t = Object::newDictionary(pdf());
    t.set("R", Object::name("P"));
    up.set("T", t);
    EXPECT_EQ(exec->DoViewAction(0, up, 3, doc(), &view), 1);
    EXPECT_TRUE(activated.empty());

    // From the child, the parent is the document it was extracted from, not the one listed
    // before it.
    ASSERT_EQ(exec->DoViewAction(0, goToE(QStringLiteral("Child.pdf")), 3, doc(), &view), 1);
    ASSERT_EQ(others.size(), 1u);
    // Taken as a pointer to the facade itself, it stays valid when openPath below grows `others`
    // and moves its entries.
    IPDE_PEDocument* child = others[0].source->GetFacade();
    EXPECT_EQ(child->GetOpenerDocument(), doc()) << "the child knows the document it came from";
    EXPECT_EQ(doc()->GetOpenerDocument(), nullptr);
    const QString unrelated = dir.filePath(QStringLiteral("unrelated.pdf"));
    {
        QFile f(unrelated);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qx::viewer::test::buildPdf(qx::viewer::test::letterPages(1)));
    }
    ASSERT_NE(openPath(unrelated), nullptr);
    Document* childPdf = child->GetPDFDocument();
    // This action belongs to the child's PDF, so it is built there by hand; action() would create
    // it in the main document.
    Object back = Object::newDictionary(*childPdf);
    back.set("S", Object::name("GoToE"));
    Object bt = Object::newDictionary(*childPdf);
    bt.set("R", Object::name("P"));
    back.set("T", bt);
    // The child's own view is passed, since a view that does not belong to the given document ends
    // the walk with 0.
    EXPECT_EQ(exec->DoViewAction(0, back, 3, child, others[0].view.get()), 1);
    // A single entry also shows that extracting and opening the child did not go through the
    // activation callback.
    EXPECT_EQ(activated, std::vector<IPDE_PEDocument*> {doc()});
}

}  // namespace
