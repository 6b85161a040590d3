// Text search from the tool pane's find box in the running program: Find Next and Find
// Previous walk the matches across pages and select them, "Not Found" ends a round and the next
// click starts again from the page shown, the options menu changes what is found and keeps its
// choice over a restart, the advanced search page keeps its options, and one step message
// searches page after page for a slice of the search's clock.
#include "bookmark_outline.h"
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "navigation/search/find_adv_page.h"
#include "navigation/search/find_tool_module.h"
#include "navigation/search/find_tool_state.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/find_box.h"
#include "ui/progress.h"
#include "view/doc_view.h"
#include "view/view.h"
#include "view/view_commands.h"
#include "viewer/text_select.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>

#include <atomic>
#include <vector>

namespace {

using qx::test::ProgramFixture;

// One page of 300 x 1000 points per text, the text in Helvetica 20 at (40, 900); pages this tall
// are shown one at a time.
QByteArray textPdf(const QStringList& pages)
{
    QList<QByteArray> contents;
    for (const QString& text : pages)
        contents.append("BT /F1 20 Tf 40 900 Td (" + text.toLatin1() + ") Tj ET\n");
    return ProgramFixture::PdfBytesOf(contents, "[0 0 300 1000]");
}

// textPdf of the pages with a bookmark, a text field and a comment on page 1 whose title,
// appearance and contents hold "delta".
QByteArray markedPdf(const QStringList& pages)
{
    using qx::pdfcore::Object;
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::openMemory(textPdf(pages));
    if (!opened)
        return {};
    const qx::pdfcore::Document& doc = opened.document;
    qx::test::addBookmark(doc, {}, QStringLiteral("delta chapter"));
    auto rect = [&](std::initializer_list<double> v) {
        Object a = Object::newArray(doc);
        for (double x : v)
            a.append(Object::real(x));
        return a;
    };
    Object resources = Object::newDictionary(doc);
    Object fonts = Object::newDictionary(doc);
    fonts.set("F1", Object::reference(doc, 3));
    resources.set("Font", fonts);
    Object apDict = Object::newDictionary(doc);
    apDict.set("BBox", rect({0, 0, 120, 20}));
    apDict.set("Resources", resources);
    Object normal = Object::newStream(doc, "BT /F1 12 Tf 2 5 Td (delta field) Tj ET\n",
        qx::pdfcore::StreamEncoding::None, apDict);
    Object ap = Object::newDictionary(doc);
    ap.set("N", normal);
    Object field = Object::addIndirect(doc, Object::newDictionary(doc));
    field.set("Type", Object::name("Annot"));
    field.set("Subtype", Object::name("Widget"));
    field.set("FT", Object::name("Tx"));
    field.set("T", Object::textString(QStringLiteral("f1")));
    field.set("V", Object::textString(QStringLiteral("delta field")));
    field.set("Rect", rect({40, 100, 160, 120}));
    field.set("AP", ap);
    Object comment = Object::addIndirect(doc, Object::newDictionary(doc));
    comment.set("Type", Object::name("Annot"));
    comment.set("Subtype", Object::name("Text"));
    comment.set("Contents", Object::textString(QStringLiteral("delta note")));
    comment.set("Rect", rect({200, 950, 220, 970}));
    Object annots = Object::newArray(doc);
    annots.append(field);
    annots.append(comment);
    qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    return qx::pdfcore::saveToMemory(doc, {});
}

class TextSearchTest : public ::testing::Test {
protected:
    bool OpenBytes(const QByteArray& bytes)
    {
        const QString path = program.Folder() + QStringLiteral("/search.pdf");
        QFile file(path);
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly))
            return false;
        file.write(bytes);
        file.close();
        return program.Start() && program.Open(path);
    }
    bool OpenText(const QStringList& pages) { return OpenBytes(textPdf(pages)); }

    CFindToolModule* Module() const
    {
        return dynamic_cast<CFindToolModule*>(
            program.Host()->GetModuleByName("ModuleName_TextFindTool"));
    }
    CFindToolState* Record() const { return Module() ? Module()->FindRecord(nullptr) : nullptr; }
    CPE_MainToolPaneFindDlg* FindBox() const
    {
        for (QWidget* w : program.MainFrame()->findChildren<QWidget*>())
            if (auto* box = dynamic_cast<CPE_MainToolPaneFindDlg*>(w))
                return box;
        return nullptr;
    }

    // Types the text into the find field.
    void Type(const QString& text)
    {
        QLineEdit* edit = FindBox()->Edit();
        edit->setEnabled(true);
        edit->setText(text);
    }

    // Clicks a find button and waits for the search to report.
    void Click(int buttonId)
    {
        FindBox()->Button(buttonId)->click();
        ASSERT_TRUE(ProgramFixture::WaitFor([this] {
            CFindToolState* s = Record();
            return s && !s->IsWorkerRunning();
        }));
        ProgramFixture::ProcessEvents();
    }
    void Next() { Click(CPE_MainToolPaneFindDlg::kNextId); }
    void Previous() { Click(CPE_MainToolPaneFindDlg::kPreviousId); }

    QString Selected() const
    {
        IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
        IReader_TextSelectTool* tool = doc ? doc->GetTextSelectTool() : nullptr;
        return tool ? tool->GetSelectedText().trimmed() : QString();
    }
    int NotFoundCount() const
    {
        int n = 0;
        for (const auto& r : program.Prompter().records(qx::platform::PromptKind::MessageBox))
            n += r.text == QLatin1String("Not Found");
        return n;
    }

    ProgramFixture program;
};

TEST_F(TextSearchTest, FindNextWalksTheMatchesAcrossPagesAndRestartsAfterNotFound)
{
    ASSERT_TRUE(OpenText({"alpha beta", "gamma Delta delta", "delta end", "last"}));
    ASSERT_NE(Record(), nullptr);
    Type(QStringLiteral("  delta\t"));

    // (page shown after the click, selected text) for each click.
    const struct {
        int page;
        const char* selected;
    } walk[] = {{1, "Delta"}, {1, "delta"}, {2, "delta"}};
    for (const auto& step : walk) {
        Next();
        EXPECT_EQ(Record()->Result(), qx::navigation::kResultFound);
        EXPECT_EQ(program.PageIndex(), step.page);
        EXPECT_EQ(Selected(), QString::fromLatin1(step.selected));
    }
    EXPECT_EQ(NotFoundCount(), 0);
    Next();
    EXPECT_EQ(NotFoundCount(), 1);
    EXPECT_EQ(program.Prompter().last().caption, QStringLiteral("QuorixPDF"));
    // The round ended on the page where the search stopped; the next click starts there.
    const int shown = program.PageIndex();
    Next();
    EXPECT_EQ(Record()->Result(), qx::navigation::kResultFound);
    EXPECT_EQ(program.PageIndex(), shown == 0 ? 1 : shown);
    EXPECT_EQ(NotFoundCount(), 1);
}

TEST_F(TextSearchTest, FindPreviousGoesBackFromTheCurrentMatch)
{
    ASSERT_TRUE(OpenText({"delta one", "two", "delta three delta", "four"}));
    Type(QStringLiteral("delta"));
    Next();
    ASSERT_EQ(program.PageIndex(), 0);
    Next();
    ASSERT_EQ(program.PageIndex(), 2);
    Next();
    ASSERT_EQ(Record()->CurrentPage(), 2);
    // Back over the first match of page 3 and on to page 1.
    Previous();
    EXPECT_EQ(program.PageIndex(), 2);
    EXPECT_EQ(Record()->FoundKind(), qx::navigation::kFoundPageText);
    Previous();
    EXPECT_EQ(program.PageIndex(), 0);
    EXPECT_EQ(Selected(), QStringLiteral("delta"));
}

TEST_F(TextSearchTest, BookmarksTextFieldsAndCommentsComeInPageOrderAndBackwardReversed)
{
    ASSERT_TRUE(OpenBytes(markedPdf({"delta one", "nothing here"})));
    CFindToolState* s = Record();
    s->includeBookmarks = s->includeComments = s->includeFormFields = 1;
    Type(QStringLiteral("delta"));
    using namespace qx::navigation;
    const int order[] = {kFoundBookmark, kFoundPageText, kFoundFormField, kFoundComment};
    for (int kind : order) {
        Next();
        ASSERT_EQ(s->Result(), kResultFound) << kind;
        EXPECT_EQ(s->FoundKind(), kind);
        EXPECT_EQ(program.PageIndex(), 0);
    }
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    EXPECT_EQ(doc->CountSelectedAnnots(), 1);  // the comment, selected and focused
    Next();
    EXPECT_EQ(s->Result(), kResultNoFurther);
    EXPECT_EQ(NotFoundCount(), 1);

    // A fresh backward round meets them in the reverse order.
    for (auto it = std::rbegin(order); it != std::rend(order); ++it) {
        Previous();
        ASSERT_EQ(s->Result(), kResultFound) << *it;
        EXPECT_EQ(s->FoundKind(), *it);
    }
    EXPECT_EQ(s->CurrentBookmarkMatch(), 0);
}

// Watches the steps delivered to the record's window: when the step for `page` arrives it reads
// the progress text and presses the progress window's cancel button.
class StepWatcher : public QObject {
public:
    StepWatcher(CFindToolState* state, int page)
        : m_state(state)
        , m_page(page)
    {}
    QString text;
    bool sawProgress = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == qx::platform::MessageEvent::eventType() &&
            watched == m_state->MessageWnd() &&
            static_cast<qx::platform::MessageEvent*>(e)->message() == qx::navigation::kMsgStep &&
            m_state->CurrentPage() == m_page && text.isEmpty()) {
            auto* progress = dynamic_cast<CReader_UIProgressEx*>(m_state->Progress());
            sawProgress = progress && progress->Window();
            if (sawProgress) {
                text = progress->Window()->Label()->text();
                progress->Window()->OnCancel();
            }
        }
        return false;
    }

private:
    CFindToolState* m_state;
    int m_page;
};

TEST_F(TextSearchTest, ProgressShowsAfterOneSecondAndCancelStopsSilently)
{
    QStringList pages;
    for (int i = 0; i < 10; ++i)
        pages << (i == 8 ? QStringLiteral("delta") : QStringLiteral("page"));
    ASSERT_TRUE(OpenText(pages));
    Type(QStringLiteral("delta"));

    // A quick search shows no progress window.
    std::atomic<std::int64_t> now {0};
    qx::navigation::SetSearchClock([&now] { return now.load(); });
    StepWatcher quick(Record(), 3);
    qApp->installEventFilter(&quick);
    Next();
    qApp->removeEventFilter(&quick);
    EXPECT_FALSE(quick.sawProgress);
    EXPECT_EQ(program.PageIndex(), 8);

    // Each reading of the clock now moves it on by 600 ms: the window comes at the second poll.
    program.Host()->GetActiveDocument()->GetCurrentDocView()->GoToPage(0);
    ProgramFixture::ProcessEvents();
    qx::navigation::SetSearchClock([&now] { return now += 600; });
    StepWatcher slow(Record(), 3);
    qApp->installEventFilter(&slow);
    Next();
    qApp->removeEventFilter(&slow);
    qx::navigation::SetSearchClock({});
    EXPECT_EQ(slow.text, QStringLiteral("Searching 3/10"));
    EXPECT_EQ(Record()->Result(), qx::navigation::kResultIdle);
    EXPECT_EQ(Record()->Progress(), nullptr);
    EXPECT_EQ(NotFoundCount(), 0);
    EXPECT_EQ(program.PageIndex(), 0);
    // The next click searches again and finds the match.
    Next();
    EXPECT_EQ(program.PageIndex(), 8);
    EXPECT_EQ(Selected(), QStringLiteral("delta"));
}

// Counts the step messages delivered to the record's window and the pages they start on.
class StepCounter : public QObject {
public:
    explicit StepCounter(CFindToolState* state)
        : m_state(state)
    {}
    std::vector<int> pages;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == qx::platform::MessageEvent::eventType() &&
            watched == m_state->MessageWnd() &&
            static_cast<qx::platform::MessageEvent*>(e)->message() == qx::navigation::kMsgStep)
            pages.push_back(m_state->CurrentPage());
        return false;
    }

private:
    CFindToolState* m_state;
};

TEST_F(TextSearchTest, AStepMessageSearchesPagesUntilItsSliceOfTheSearchClockIsUsed)
{
    QStringList pages;
    for (int i = 0; i < 12; ++i)
        pages << (i == 10 ? QStringLiteral("delta") : QStringLiteral("page"));
    ASSERT_TRUE(OpenText(pages));
    Type(QStringLiteral("delta"));
    struct Restore {
        ~Restore() { qx::navigation::SetSearchClock({}); }
    } restore;
    std::atomic<std::int64_t> now {0};

    // (clock step per reading, the pages the step messages start on) for each search.
    const struct {
        int tick;
        std::vector<int> starts;
    } cases[] = {
        {0, {0}},  // a clock that stands still: one message walks every page to the match
        {600, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // each reading ends the slice: a page each
    };
    for (const auto& c : cases) {
        program.Host()->GetActiveDocument()->GetCurrentDocView()->GoToPage(0);
        ProgramFixture::ProcessEvents();
        const int tick = c.tick;
        qx::navigation::SetSearchClock([&now, tick] { return now += tick; });
        StepCounter counter(Record());
        qApp->installEventFilter(&counter);
        Next();
        qApp->removeEventFilter(&counter);
        qx::navigation::SetSearchClock({});
        EXPECT_EQ(counter.pages, c.starts) << c.tick;
        EXPECT_EQ(Record()->Result(), qx::navigation::kResultFound) << c.tick;
        EXPECT_EQ(program.PageIndex(), 10) << c.tick;
        EXPECT_EQ(Selected(), QStringLiteral("delta")) << c.tick;
    }
}

TEST_F(TextSearchTest, ClosingTheDocumentStopsARunningSearchAndASecondClickIsIgnored)
{
    ASSERT_TRUE(OpenText({"one", "two", "delta"}));
    Type(QStringLiteral("delta"));
    CPE_FindDlgBtn* next = FindBox()->Button(CPE_MainToolPaneFindDlg::kNextId);
    next->click();  // the steps wait for the event loop
    ASSERT_TRUE(Record()->IsWorkerRunning());
    next->click();
    EXPECT_TRUE(Record()->IsWorkerRunning());
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    EXPECT_TRUE(doc->IsSearchRunning());
    program.MainFrame()->OnCommand(qx::view::kCmdClose);
    ProgramFixture::ProcessEvents();
    EXPECT_FALSE(Record()->IsWorkerRunning());
    EXPECT_EQ(Record()->Document(), nullptr);
    EXPECT_EQ(Record()->Result(), qx::navigation::kResultIdle);
    EXPECT_EQ(NotFoundCount(), 0);

    // Another document searches from its start.
    ASSERT_TRUE(OpenText({"delta here"}));
    Next();
    EXPECT_EQ(Selected(), QStringLiteral("delta"));
}

TEST_F(TextSearchTest, BlankTextIsNotFoundWithoutSearching)
{
    ASSERT_TRUE(OpenText({"delta"}));
    for (const char* text : {"", "   ", " \t "}) {
        Type(QString::fromLatin1(text));
        const int before = NotFoundCount();
        FindBox()->Button(CPE_MainToolPaneFindDlg::kNextId)->click();
        EXPECT_FALSE(Record()->IsWorkerRunning()) << '"' << text << '"';
        ProgramFixture::ProcessEvents();
        EXPECT_EQ(NotFoundCount(), before + 1) << '"' << text << '"';
    }
    EXPECT_EQ(qx::navigation::TrimSearchText(QStringLiteral("\t\n\v\f\r a b \r\f\v\n\t")),
        QStringLiteral("a b"));
}

TEST_F(TextSearchTest, OptionsMenuChangesWhatIsFoundAndKeepsItsChoice)
{
    ASSERT_TRUE(OpenText({"Delta one", "two delta", "deltas", "four"}));
    Type(QStringLiteral("delta"));
    const QStringList texts = program.CaptureMenu(
        [this] { FindBox()->Button(CPE_MainToolPaneFindDlg::kOptionsId)->click(); },
        QStringLiteral("Match case"));
    EXPECT_EQ(
        texts, (QStringList {QStringLiteral("Match case"), QStringLiteral("Whole word only")}));
    ASSERT_EQ(Record()->matchCase, 1);
    Next();
    EXPECT_EQ(program.PageIndex(), 1);  // "Delta" on page 1 no longer matches
    program.CaptureMenu([this] { FindBox()->Button(CPE_MainToolPaneFindDlg::kOptionsId)->click(); },
        QStringLiteral("Whole word only"));
    Next();  // the changed option restarts from the page shown; "deltas" is no whole word
    EXPECT_EQ(program.PageIndex(), 1);
    Next();
    EXPECT_EQ(NotFoundCount(), 1);

    // The choice survives a restart of the program; the module writes all five options.
    program.Stop();
    ASSERT_TRUE(program.Start());
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->matchCase, 1);
    EXPECT_EQ(Record()->wholeWords, 1);
    IReader_RegistryManager* reg = program.Host()->GetRegistryManager();
    for (const char* name : {"Option_IncBmark", "Option_IncCom", "Option_IncForm"})
        EXPECT_EQ(reg->GetProfileInt(QStringLiteral("Find"), QString::fromLatin1(name), 7), 0)
            << name;
}

TEST_F(TextSearchTest, AdvancedPageHasNoWindowAndWritesItsOptionsWhenItGoes)
{
    ASSERT_TRUE(OpenText({"delta"}));
    IReader_RegistryManager* reg = program.Host()->GetRegistryManager();
    const QString find = QStringLiteral("Find");
    reg->WriteProfileInt(find, QStringLiteral("bShowReSearchDlg"), 5);
    CReader_SCHTaskPaneHandler* pane = Module()->GetTaskPaneHandler();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetName(), QByteArray("AdvSearchTaskPane"));
    EXPECT_EQ(pane->CreatePage(program.MainFrame()), nullptr);
    ASSERT_NE(Record()->GetAdvPage(), nullptr);
    // Taking the page down leaves the find box working.
    pane->DestroyPage(program.MainFrame());
    EXPECT_EQ(Record()->GetAdvPage(), nullptr);
    Type(QStringLiteral("delta"));
    Next();
    EXPECT_EQ(Selected(), QStringLiteral("delta"));

    pane->OnShow(program.MainFrame(), 1);
    ASSERT_NE(Record()->GetAdvPage(), nullptr);
    program.Stop();
    ASSERT_TRUE(program.Start());
    reg = program.Host()->GetRegistryManager();
    for (const char* name :
        {"AdvOpt_Case", "AdvOpt_WholeWord", "AdvOpt_IncBmark", "AdvOpt_IncCom", "AdvOpt_IncForm"})
        EXPECT_EQ(reg->GetProfileInt(find, QString::fromLatin1(name), 7), 0) << name;
    EXPECT_EQ(reg->GetProfileInt(find, QStringLiteral("bShowReSearchDlg"), 7), 7);
    EXPECT_EQ(reg->GetProfileInt(find, QStringLiteral("bSkippedDocWarning"), 7), 7);
}

}  // namespace
