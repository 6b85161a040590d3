// Print in the running program with a recording printing module: the document's print actions
// and events around the job, the pages chosen in the "Pages" panel, the page range and silent
// flag, further jobs with their temporary files, and Print greyed while no module is installed.
#include "program_fixture.h"

#include "../forms/pdf_objects.h"

#include "document/action_handler.h"
#include "document/content_provider.h"
#include "document/document_impl.h"
#include "host/app_impl.h"
#include "host/handlers.h"
#include "host/print_mgr.h"
#include "navigation/thumbnails/pages_panel_handler.h"
#include "navigation/thumbnails/thumb_view.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "view/view.h"
#include "view/view_commands.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

namespace {

using qx::pdfcore::Object;
using qx::test::ProgramFixture;

struct PrintLog {
    QStringList calls;
    int managers = 0;
    int furtherJobs = 0;  // answered by the next managers' IsSummarizeComments, one each
    IPDE_PEDocument* watched = nullptr;  // Print notes whether it has a focused annotation
};
using Log = std::shared_ptr<PrintLog>;

class RecordingProvider : public IReader_PrintProvider {
public:
    explicit RecordingProvider(Log log)
        : m_log(std::move(log))
    {
        m_log->calls << QStringLiteral("provider");
    }

private:
    Log m_log;
};

class RecordingMgr : public IReader_PrintMgr {
public:
    explicit RecordingMgr(Log log)
        : m_log(std::move(log))
        , m_id(QString::number(++m_log->managers))
    {}
    void SetPageList(const std::vector<int>& pages) override
    {
        QStringList text;
        for (int page : pages)
            text << QString::number(page);
        note(QStringLiteral("pages ") + text.join(u','));
    }
    void SetPageRange(int kind, int first, int second) override
    {
        note(QStringLiteral("range %1 %2 %3").arg(kind).arg(first).arg(second));
    }
    void SetOwnerObject(void* owner) override
    {
        note(QStringLiteral("silent %1").arg(owner ? 1 : 0));
    }
    void SetFilePasswords(const QList<QByteArray>& first, const QList<QByteArray>& second) override
    {
        QStringList text;
        for (const QByteArray& password : first + second)
            text << QString::fromLatin1(password.isEmpty() ? QByteArray("-") : password);
        note(QStringLiteral("passwords ") + text.join(u','));
    }
    int Print() override
    {
        const bool focused = m_log->watched && m_log->watched->GetFocusAnnot();
        note(focused ? QStringLiteral("print focused") : QStringLiteral("print"));
        return 1;
    }
    int IsSummarizeComments() override
    {
        if (m_log->furtherJobs <= 0)
            return 0;
        --m_log->furtherJobs;
        return 1;
    }
    void Release() override
    {
        note(QStringLiteral("release"));
        delete this;
    }

private:
    void note(const QString& what) { m_log->calls << m_id + u' ' + what; }
    Log m_log;
    QString m_id;
};

// Records the document trigger actions by their script text.
class ActionRecorder : public CReader_PluginActionHandler {
public:
    explicit ActionRecorder(Log log)
        : m_log(std::move(log))
    {}
    BOOL OnOpenAction(const Object&, IPDE_PEDocument*, IPDE_DocView*, BOOL) override { return 0; }
    BOOL OnDocumentAction(
        const Object& action, const QString&, IPDE_PEDocument*, IPDE_DocView*) override
    {
        m_log->calls << QString::fromLatin1(action.get("JS").toBytes());
        return 1;
    }
    BOOL OnTriggeredAction(const Object&, int, IPDE_PEDocument*, IPDE_DocView*) override
    {
        return 0;
    }
    BOOL OnLinkAction(const Object&, IPDE_PEDocument*, IPDE_DocView*) override { return 0; }

private:
    Log m_log;
};

class PrintEvents : public IReader_DocEventHandler {
public:
    explicit PrintEvents(Log log)
        : m_log(std::move(log))
    {}
    void OnWillPrint(void*) override { m_log->calls << QStringLiteral("will print"); }
    void OnDidPrint(void*) override { m_log->calls << QStringLiteral("did print"); }

private:
    Log m_log;
};

// An active document that hands out prepared jobs, each with a temporary file.
class PreparedJobs : public IPDE_PEDocument {
public:
    PreparedJobs(Log log, QString folder)
        : m_log(std::move(log))
        , m_folder(std::move(folder))
    {}
    IReader_PrintMgr* QueryReservedD(QString& tempPath) override
    {
        tempPath = QDir(m_folder).filePath(QStringLiteral("job%1.tmp").arg(files.size()));
        QFile f(tempPath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        files << tempPath;
        return new RecordingMgr(m_log);
    }
    QStringList files;

private:
    Log m_log;
    QString m_folder;
};

// The host's portfolio member lists.
class MemberLists : public IReader_PrintSettingsHandler {
public:
    BOOL GetPrintLists(IPDE_PEDocument*, QStringList& a, QStringList& b) override
    {
        a = first;
        b = second;
        return 1;
    }
    QStringList first;
    QStringList second;
};

class PrintCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.OpenPdf(5));
        view = program.ActiveView();
        ASSERT_NE(view, nullptr);
        program.Host()->RegisterDocEventHandler(&events);
    }
    void TearDown() override
    {
        qx::view::SetPrintServices({});
        program.Host()->UnregisterDocEventHandler(&events);
    }
    void installPrinting()
    {
        qx::view::PrintServices services;
        Log shared = log;
        services.createProvider = [shared](CPE_View*) { return new RecordingProvider(shared); };
        services.createPrinterMgr = [shared](IReader_PrintProvider* provider, void* owner,
                                        const QString& name) -> IReader_PrintMgr* {
            EXPECT_NE(provider, nullptr);
            EXPECT_EQ(owner, nullptr);
            EXPECT_TRUE(name.isEmpty());
            return new RecordingMgr(shared);
        };
        services.createPrinterMgrEx = [shared](const QStringList& first, const QStringList& second,
                                          int flag) -> IReader_PrintMgr* {
            shared->calls << QStringLiteral("members %1 of %2, %3")
                                 .arg(first.join(u','), second.join(u','))
                                 .arg(flag);
            return new RecordingMgr(shared);
        };
        qx::view::SetPrintServices(std::move(services));
    }
    bool enabled()
    {
        qx::view::PDE_CmdUI ui;
        EXPECT_TRUE(view->UpdateCommand(qx::view::kCmdPrint, ui));
        return ui.enabled;
    }

    Log log = std::make_shared<PrintLog>();
    PrintEvents events {log};
    ProgramFixture program;
    CPE_View* view = nullptr;
};

TEST_F(PrintCommandTest, ThePrintActionsAndEventsSurroundOneJobOfTheWholeDocument)
{
    // The document's will-print and did-print actions.
    qx::pdfcore::Document* core = view->GetCoreDocument();
    ASSERT_NE(core, nullptr);
    Object aa = Object::newDictionary(*core);
    for (const char* key : {"WP", "DP"}) {
        Object action = Object::newDictionary(*core);
        action.set("S", Object::name("JavaScript"));
        action.set("JS", Object::string(QByteArray(key)));
        aa.set(key, action);
    }
    qx::pdfcore::catalog(*core).set("AA", aa);
    ASSERT_NE(program.Host()->GetActionHandler(), nullptr);
    program.Host()->GetActionHandler()->AddPluginHandler(new ActionRecorder(log));

    // No printing module: Print is grey and does nothing.
    qx::view::SetPrintServices({});
    EXPECT_FALSE(enabled());
    EXPECT_FALSE(program.MainFrame()->IsCommandEnabled(kCmdFilePrint));
    program.MainFrame()->OnCommand(kCmdFilePrint);
    EXPECT_TRUE(log->calls.isEmpty());

    installPrinting();
    EXPECT_TRUE(enabled());
    EXPECT_TRUE(program.MainFrame()->IsCommandEnabled(kCmdFilePrint));
    program.MainFrame()->OnCommand(kCmdFilePrint);
    EXPECT_EQ(log->calls,
        QStringList({"WP", "will print", "provider", "1 print", "1 release", "did print", "DP"}));

    // The view keeps its provider for the next job.
    log->calls.clear();
    program.MainFrame()->OnCommand(kCmdFilePrint);
    EXPECT_EQ(
        log->calls, QStringList({"WP", "will print", "2 print", "2 release", "did print", "DP"}));
}

TEST_F(PrintCommandTest, ARangeNeedsBothEndsAndTheSilentFlagSkipsTheDialog)
{
    installPrinting();
    struct Case {
        BOOL silent;
        int first;
        int last;
        QStringList calls;
    };
    const Case cases[] = {
        {0, 0, 0, {"print", "release"}},
        {0, 0, 4, {"print", "release"}},
        {0, 2, 0, {"print", "release"}},
        {0, 1, 3, {"range 3 2 4", "print", "release"}},
        {1, 0, 4, {"silent 1", "print", "release"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.silent << " " << c.first << " " << c.last);
        log->calls.clear();
        view->PrintDocument(c.silent, c.first, c.last);
        QStringList expected;
        const QString id = QString::number(log->managers);
        for (const QString& call : c.calls)
            expected << id + u' ' + call;
        log->calls.removeAll(QStringLiteral("provider"));
        EXPECT_EQ(log->calls, expected);
    }
}

TEST_F(PrintCommandTest, ThePagesSelectedInThePagesPanelAreThePagesPrinted)
{
    installPrinting();
    program.ActiveFrame()->ShowNavPanel("ShowHideThumbnails", 1);
    IPDE_PanelHandler* handler = program.Host()->GetPanelHandlerByName("Pages");
    ASSERT_NE(handler, nullptr);
    CPDE_ThumbView* thumbs = nullptr;
    ASSERT_TRUE(ProgramFixture::WaitFor([&] {
        IPDE_PanelWnd* wnd = handler->GetCurrentPanelWnd(view->GetCoreDocument());
        thumbs = wnd ? static_cast<CPDE_PagesPanelWnd*>(wnd)->ThumbView() : nullptr;
        return thumbs && thumbs->isVisible() && thumbs->width() > 0;
    }));
    for (int page : {1, 3}) {
        thumbs->ScrollPageIntoView(page);
        QTest::mouseClick(
            thumbs, Qt::LeftButton, Qt::ControlModifier, thumbs->PageRect(page).center());
    }
    ASSERT_EQ(thumbs->GetSortedSelection(), (std::vector<std::uint32_t> {1, 3}));

    program.MainFrame()->OnCommand(kCmdFilePrint);
    EXPECT_EQ(log->calls,
        QStringList(
            {"will print", "provider", "1 pages 1,3", "1 print", "1 release", "did print"}));
}

TEST_F(PrintCommandTest, FurtherJobsEachPrintAndEveryManagerAndTemporaryFileIsFreed)
{
    installPrinting();
    // The program's own document prepares no job: each further job is a new manager.
    log->furtherJobs = 2;
    view->PrintDocument(0, 0, 0);
    EXPECT_EQ(log->calls,
        QStringList(
            {"provider", "1 print", "1 release", "2 print", "2 release", "3 print", "3 release"}));

    // An active document with prepared jobs: their temporary files go after each job.
    PreparedJobs prepared(log, program.Folder());
    IPDE_PEDocument* active = program.Host()->GetActiveDocument();
    program.Host()->SetActiveDocumentQuietly(&prepared);
    log->calls.clear();
    log->furtherJobs = 2;
    view->PrintDocument(0, 0, 0);
    program.Host()->SetActiveDocumentQuietly(active);
    EXPECT_EQ(log->calls,
        QStringList({"4 print", "4 release", "5 print", "5 release", "6 print", "6 release"}));
    ASSERT_EQ(prepared.files.size(), 2);
    for (const QString& file : prepared.files)
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
}

TEST_F(PrintCommandTest, APortfolioPrintsTheHostsMembersOrSaysOnlyPdfFilesPrint)
{
    installPrinting();
    const qx::host::DocumentOpenServices saved = program.Host()->GetDocumentOpenServices();
    qx::host::DocumentOpenServices services = saved;
    services.isPortfolio = [](qx::pdfcore::Document*) { return true; };
    program.Host()->SetDocumentOpenServices(services);

    // No handler, then one with empty lists: the message and no job.
    MemberLists lists;
    for (IReader_PrintSettingsHandler* handler :
        {static_cast<IReader_PrintSettingsHandler*>(nullptr),
            static_cast<IReader_PrintSettingsHandler*>(&lists)}) {
        program.Host()->SetPrintSettingsHandler(handler);
        program.Prompter().clear();
        log->calls.clear();
        program.MainFrame()->OnCommand(kCmdFilePrint);
        EXPECT_EQ(log->calls, QStringList({"will print", "did print"}));
        ASSERT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 1);
        const auto box = program.Prompter().records(qx::platform::PromptKind::MessageBox).value(0);
        EXPECT_EQ(box.text, qx::document::ProgramText(5172));
        EXPECT_EQ(box.flags, unsigned(qx::platform::MB_ICONINFORMATION));
    }

    // The member pass: a.pdf, a protected b.pdf (its password typed once) and c.txt, which is no
    // PDF and drops out with its message; the members that remain go to a manager over the lists.
    const QString a = program.MakePdf(1, QStringLiteral("a.pdf"));
    const QString b = program.Folder() + QStringLiteral("/b.pdf");
    {
        auto opened = qx::pdfcore::Document::openMemory(ProgramFixture::PdfBytes(1));
        qx::pdfcore::SaveOptions options;
        options.encryption = qx::pdfcore::Encryption::Aes128;
        options.userPassword = QStringLiteral("pw");
        qx::pdfcore::saveToFile(opened.document, b, options);
    }
    const QString c = program.Folder() + QStringLiteral("/c.txt");
    {
        QFile text(c);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("plain text\n");
    }
    int asked = 0;
    const qx::document::PasswordDialog previous =
        qx::document::SetPasswordDialog([&asked](const QString& name, QString* password) {
            ++asked;
            EXPECT_EQ(name, QStringLiteral("b.pdf"));
            *password = QStringLiteral("pw");
            return true;
        });
    lists.first = QStringList({a, b, c});
    lists.second = QStringList({a, b, c});
    program.Prompter().clear();
    log->calls.clear();
    view->PrintDocument(1, 0, 0);
    EXPECT_EQ(log->calls,
        QStringList({QStringLiteral("members %1,%2 of %1,%2,%3, 0").arg(a, b, c),
            "1 passwords -,pw,-,pw,-", "1 silent 1", "1 print", "1 release"}));
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 1);
    EXPECT_EQ(program.Prompter().last().text, qx::document::ProgramText(5390));

    // Every member refused: a file that may not be printed and the text file; no job.
    const QString denied = program.Folder() + QStringLiteral("/nopr.pdf");
    {
        auto opened = qx::pdfcore::Document::openMemory(ProgramFixture::PdfBytes(1));
        qx::pdfcore::SaveOptions options;
        options.encryption = qx::pdfcore::Encryption::Aes128;
        options.ownerPassword = QStringLiteral("owner");
        options.permissions = 0xFFFFFFFFu & ~4u;
        qx::pdfcore::saveToFile(opened.document, denied, options);
    }
    lists.first = QStringList({denied, c});
    lists.second = lists.first;
    program.Prompter().clear();
    log->calls.clear();
    view->PrintDocument(1, 0, 0);
    EXPECT_TRUE(log->calls.isEmpty()) << log->calls.join(u'|').toStdString();
    const auto boxes = program.Prompter().records(qx::platform::PromptKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes.value(0).text, qx::document::ProgramText(5390));
    EXPECT_EQ(boxes.value(1).text, qx::document::ProgramText(5172));
    qx::document::SetPasswordDialog(previous);

    program.Host()->SetPrintSettingsHandler(nullptr);
    program.Host()->SetDocumentOpenServices(saved);
}

TEST_F(PrintCommandTest, AFieldBeingEditedLosesTheFocusBeforeTheJob)
{
    const std::string widget = "/Type /Annot /Subtype /Widget /P 3 0 R ";
    const QString path = program.Folder() + QStringLiteral("/form.pdf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qx::forms::test::makePdf({
            "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) >> "
            ">>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R] >>",
            "<< " + widget +
                "/FT /Tx /T (name) /V (abc) /Rect [20 300 280 380] /DA (/Helv 24 Tf 0 g) >>",
        }));
    }
    ASSERT_TRUE(program.Open(path));
    view = program.ActiveView();
    IPDE_PEDocument* doc = view->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    program.WaitForRendering();
    IPDE_PEPage* page = doc->GetPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->CountAnnots(), 1);
    doc->SetFocusAnnot(page->GetAnnot(0), 0);
    ASSERT_NE(doc->GetFocusAnnot(), nullptr);

    installPrinting();
    log->watched = doc;
    view->PrintDocument(0, 0, 0);
    EXPECT_EQ(log->calls, QStringList({"provider", "1 print", "1 release"}));
    EXPECT_EQ(doc->GetFocusAnnot(), nullptr);
}

}  // namespace
