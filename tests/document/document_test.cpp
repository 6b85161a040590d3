// Loading engine, document and page facades, annotation iterator and the host's document lists.
#include "document/annot.h"
#include "document/annot_iterator.h"
#include "document/content_provider.h"
#include "document/core_annot.h"
#include "document/doc_source.h"
#include "document/document_impl.h"
#include "document/file_lock.h"
#include "document/page_impl.h"
#include "host/app_impl.h"
#include "host/owner_file_type.h"
#include "pdfcore/metadata.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "qx_test_app.h"

// A macro reaches just the text after its definition, so this has to stay above the fixture header
// for that header to see it.
#define QX_PDFCORE_TEST_DATA ""
#include "../pdfcore/pdfcore_fixture.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::test::MiniPdf;
using qx::platform::ScriptedPrompter;

namespace {

// The framework runs a global environment's SetUp before the first test, so the Qt application
// exists by the time a test creates a QWidget.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { qx::test::ensureApp(); }
};
// Registration happens while the initializer of this constant runs, ahead of the test run itself.
// The framework takes ownership of the object, so nothing here may delete it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Annotation objects by subtype: links layer 2, widgets layer 3, the rest 5.
class TestAnnot : public CReader_Annot {
public:
    using CReader_Annot::CReader_Annot;
    // The layer decides where the iterator shows an annotation: links come out first, then
    // widgets, then the rest. The expected orders in the iterator and save tests rest on this
    // mapping.
    int GetCategory() override
    {
        const QByteArray s = GetSubtype();
        return s == "Link" ? kAnnotLayerLink : s == "Widget" ? kAnnotLayerWidget : kAnnotLayerOther;
    }
};
class TestAnnotMgr : public CReader_AnnotHandlerMgr {
public:
    // The fixture registers this manager with the host, which is how annotations made on a page
    // come to answer GetCategory with the layers above.
    CReader_Annot* CreateAnnotObject(CPE_CoreAnnot* core, IPDE_PEPage* page) override
    {
        return new TestAnnot(core, page);
    }
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        app = std::make_unique<CPE_AppImpl>();
        app->SetAnnotHandlerMgr(&mgr);
        // Stands in for the password dialog: it hands out the prepared answers from the front, and
        // returning false acts as the user cancelling. The lambda captures this, so TearDown has
        // to take it out again.
        previousDialog = qx::document::SetPasswordDialog([this](const QString&, QString* pw) {
            // Counted before the check for answers, so a cancelled dialog counts as well: one
            // prepared answer that is wrong gives two dialogs.
            ++dialogs;
            if (answers.empty())
                return false;
            *pw = answers.front();
            answers.erase(answers.begin());
            return true;
        });
    }
    // Both hooks are set through static functions and outlive the fixture. Left in place, the
    // dialog lambda would point to a destroyed object, and the command line values of one test
    // would change how the next one opens its files.
    void TearDown() override
    {
        qx::document::SetPasswordDialog(previousDialog);
        CPE_DocSource::SetCommandLineValues({});
    }
    // WriteOnly truncates, so writing the same name again replaces the contents; the looped cases
    // and the file lock test depend on that. The file is closed when f leaves scope, before the
    // caller uses the path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Loads and attaches as the document object does.
    std::unique_ptr<CPE_DocSource> load(const QString& path, int* result = nullptr)
    {
        auto source = std::make_unique<CPE_DocSource>();
        // The facade has to exist by the time the provider is attached to it below, and the tests
        // reach the document through it afterwards.
        source->CreateFacade();
        const int r = source->LoadDocument(&path, 0);
        if (result)
            *result = r;
        // A result of 0 means that loading failed. Nothing is attached then, but the source is
        // still returned, so a test that cares about failure has to pass result and look at it.
        if (r)
            source->GetFacade()->AttachSource(source->GetProvider());
        return source;
    }
    // Covers message boxes alone. Password dialogs run through the function set in SetUp and are
    // counted in dialogs instead.
    QList<QString> messageTexts() const
    {
        QList<QString> out;
        for (const auto& r : prompter.records(qx::platform::PromptKind::MessageBox))
            out << r.text;
        return out;
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    // Members are destroyed in reverse order, so this scope ends while the prompter it points to
    // is still alive. Keep it below prompter.
    qx::platform::ScopedPrompter scoped {&prompter};
    TestAnnotMgr mgr;
    // Declared after mgr because it holds the address of mgr, and so has to be destroyed first.
    std::unique_ptr<CPE_AppImpl> app;
    qx::document::PasswordDialog previousDialog;
    std::vector<QString> answers;
    int dialogs = 0;
};

// Builds a one-page file in memory and saves it encrypted with the given user password. The owner
// password is the same for every file made here and differs from the passwords the tests type in.
QByteArray encrypted(const QString& user)
{
    Document doc = Document::openMemory(MiniPdf::withPages(1).bytes()).document;
    qx::pdfcore::SaveOptions o;
    o.encryption = qx::pdfcore::Encryption::Aes128;
    o.userPassword = user;
    o.ownerPassword = QStringLiteral("owner");
    return qx::pdfcore::saveToMemory(doc, o);
}

// ---- Loading ----

TEST_F(DocumentTest, ParseErrorsShowTheirTexts)
{
    MiniPdf unsupported = MiniPdf::withPages(1);
    // add returns the number of the new object, which the trailer then refers to as an indirect
    // object. Adobe.PubSec names certificate security, which the loader is expected to turn down
    // with a text of its own instead of asking for a password.
    const int enc = unsupported.add("<< /Filter /Adobe.PubSec /V 4 /R 4 >>");
    unsupported.setTrailerExtra(
        "/Encrypt " + std::to_string(enc) + " 0 R /ID [<00112233> <00112233>]");
    struct Case {
        const char* name;
        QByteArray bytes;  // empty: no file
        unsigned text;
    } cases[] = {
        {"missing.pdf", {}, qx::document::kTextFileError},
        {"damaged.pdf", QByteArray("%PDF-1.4\nthis is not a PDF at all\n"),
            qx::document::kTextFormatError},
        {"pubsec.pdf", unsupported.bytes(), qx::document::kTextUnsupportedSecurity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing for each case lets the count of 1 below mean one message for this file, not a
        // running total.
        prompter.clear();
        // A case without bytes is not written at all, so the path points to a file that does not
        // exist.
        const QString path = c.bytes.isEmpty() ? dir.filePath(c.name) : write(c.name, c.bytes);
        auto source = std::make_unique<CPE_DocSource>();
        source->CreateFacade();
        auto provider = std::make_unique<IReader_ContentProviderEx>();
        EXPECT_EQ(provider->LoadFromFile(path, {}, 0), 0);
        ASSERT_EQ(prompter.count(), 1);
        EXPECT_EQ(prompter.last().text, qx::document::ProgramText(c.text));
    }
    // Pins one literal number to its wording. The cases above look both sides up through program
    // texts, so they alone would not notice a changed text.
    EXPECT_EQ(qx::document::ProgramText(5405),
        QStringLiteral("file error: not found or could not be opened."));
}

TEST_F(DocumentTest, PasswordLoopTriesTheGivenPasswordOnceThenPromptsUntilCancelled)
{
    const QString path = write("secret.pdf", encrypted(QStringLiteral("right")));
    // Given password wrong: message 5391, dialog (wrong again), message, dialog cancelled.
    answers = {QStringLiteral("bad2")};
    IReader_ContentProviderEx provider;
    // The given password is used up by the first attempt. After that each wrong answer brings a
    // message and a new dialog, and the cancelled dialog makes the load return 0.
    EXPECT_EQ(provider.LoadFromFile(path, QStringLiteral("bad1"), 0), 0);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(messageTexts(),
        (QList<QString> {qx::document::ProgramText(5391), qx::document::ProgramText(5391)}));

    // No given password: the dialog comes first, without a message.
    prompter.clear();
    // Both counters restart here, because the second half checks that a right answer at the first
    // dialog needs one dialog and no message.
    dialogs = 0;
    answers = {QStringLiteral("right")};
    IReader_ContentProviderEx second;
    EXPECT_EQ(second.LoadFromFile(path, {}, 0), 1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(prompter.count(), 0);
    // The provider keeps the password that opened the file, here the one typed into the dialog, as
    // none was passed in.
    EXPECT_EQ(second.GetUsedPassword(), QStringLiteral("right"));
}

// The name matches in either case, but position matters: an earlier page=3 or a bare nolock keeps
// a later nolock=1 from counting, while an earlier nolock=0 does not. An empty list or a missing
// value gives 0.
TEST(NoLockSwitch, ScanOfTheValues)
{
    struct Case {
        QStringList values;
        int expected;
    } cases[] = {
        {{"nolock=1"}, 1},
        {{"NOLOCK=1"}, 1},
        {{"page=3", "nolock=1"}, 0},
        {{"nolock=0", "nolock=1"}, 1},
        {{"nolock", "nolock=1"}, 0},
        {{"nolock="}, 0},
        {{"=1"}, 0},
        {{"nolock=0"}, 0},
        {{}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPE_DocSource::NoLockRequestedIn(c.values), c.expected)
            << c.values.join(',').toStdString();
}

TEST_F(DocumentTest, NoLockOpensAPrivateCopyThatCloseDeletes)
{
    const QString path = write("user.pdf", MiniPdf::withPages(2).bytes());
    // Has to be set before load, since the switch decides during loading whether the file is
    // copied. TearDown clears it.
    CPE_DocSource::SetCommandLineValues([] { return QStringList {"nolock=1"}; });
    // Declared outside the inner block so that the name of the copy is still known after the
    // source has been destroyed.
    QString copy;
    {
        auto source = load(path);
        ASSERT_TRUE(source->IsNoLock());
        source->GetPathName(copy);
        EXPECT_NE(copy, path);
        EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QLatin1String("rlx")));
        // The facade goes on reporting the path the user opened, while the source's own path is
        // that of the copy. Code that shows or saves a path must not mix up the two.
        EXPECT_EQ(source->GetFacade()->GetFilePath(1, 1), path);
        EXPECT_EQ(source->GetFacade()->GetPageCount(), 2);
        QFile user(path);
        EXPECT_TRUE(user.open(QIODevice::ReadWrite));  // the user's file stays writable
    }
    // Leaving the block destroyed the source, and with it the private copy has to go.
    EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST_F(DocumentTest, NoPagesIsCorruptedUnlessXfaDecidesTheKind)
{
    MiniPdf empty;
    // Starts at 1 so that the 0 checked below must come from the failed load and not from the
    // initial value.
    int result = 1;
    auto none = load(write("empty.pdf", empty.bytes()), &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(messageTexts(), QList<QString> {qx::document::ProgramText(5128)});

    struct Case {
        const char* catalogExtra;
        // With a form that has an /XFA entry, a document without pages still loads. The kind is 1
        // when /NeedsRendering is true, and 2 when it is false or absent.
        int kind;
    } cases[] = {{"/NeedsRendering true", 1}, {"/NeedsRendering false", 2}, {"", 2}};
    for (const Case& c : cases) {
        MiniPdf xfa;
        // The form refers to the template as object 4 before that object exists, so the stream
        // must be the next object added. Adding another one in between would make the reference
        // point elsewhere.
        const int form = xfa.add("<< /Fields [] /XFA [(template) 4 0 R] >>");
        xfa.addStream("<template/>");
        xfa.setObject(1,
            "<< /Type /Catalog /Pages 2 0 R /AcroForm " + std::to_string(form) + " 0 R " +
                c.catalogExtra + " >>");
        auto source = load(write("xfa.pdf", xfa.bytes()), &result);
        EXPECT_EQ(result, 1) << c.catalogExtra;
        EXPECT_EQ(source->GetXFAType(), c.kind) << c.catalogExtra;
        EXPECT_EQ(source->GetFacade()->GetXFAType(), c.kind);
    }
}

TEST_F(DocumentTest, BlankDocumentBoxAndInfo)
{
    struct Case {
        // The edges are in the argument order of NewDocument: left, right, bottom, top. The
        // expected box is in PDF order, so 10, 110, 20, 220 becomes 10, 20, 110, 220. An empty
        // box, or one whose left edge lies beyond its right as in 100, 10, falls back to 612 by
        // 792.
        float l, r, b, t;
        qx::pdfcore::Rect box;
    } cases[] = {{0, 0, 0, 0, {0, 0, 612, 792}}, {100, 10, 0, 50, {0, 0, 612, 792}},
        {10, 110, 20, 220, {10, 20, 110, 220}}};
    for (const Case& c : cases) {
        CPE_DocSource source;
        ASSERT_EQ(source.NewDocument(c.l, c.r, c.b, c.t), 1);
        Document* doc = source.GetDocument();
        ASSERT_EQ(doc->pageCount(), 1);
        EXPECT_EQ(qx::pdfcore::pageBox(*doc, 0, qx::pdfcore::PageBox::Media), c.box);
        EXPECT_EQ(qx::pdfcore::pageBox(*doc, 0, qx::pdfcore::PageBox::Crop), c.box);
        EXPECT_EQ(
            qx::pdfcore::infoText(*doc, "Producer"), QStringLiteral("QuorixPDF - QuorixSoft."));
        EXPECT_EQ(qx::pdfcore::infoText(*doc, "Title"), QStringLiteral("Untitled"));
        // The rest of the date depends on when the test runs, so just the prefix of a PDF date is
        // compared.
        EXPECT_TRUE(
            qx::pdfcore::infoDictionary(*doc).get("CreationDate").toBytes().startsWith("D:"));
    }
}

// A view that records what the loading engine sets.
struct RecordingView : IPDE_DocSourceView {
    // Tests compare the whole list, so the order of the calls counts and an unexpected extra call
    // fails as well.
    QStringList calls;
    void SetLayoutMode(int mode) override { calls << QStringLiteral("layout %1").arg(mode); }
    // The second argument is not recorded, so these tests say nothing about its value.
    void SetZoomMode(int mode, BOOL) override { calls << QStringLiteral("zoom %1").arg(mode); }
    void SetCoverPage(BOOL on) override { calls << QStringLiteral("cover %1").arg(on); }
    // Records the bare panel name without a prefix, which is how it appears in the expected lists.
    void ShowNavPanel(const char* name) override { calls << QString::fromLatin1(name); }
    void RequestFullScreen() override { calls << QStringLiteral("fullscreen"); }
};

TEST_F(DocumentTest, ViewerPreferencesAndLayout)
{
    struct Case {
        std::string catalogExtra;
        std::string mediaBox;
        // The cover setting comes before the layout, and the panel before full screen. With no
        // preferences, a landscape first page of 792 by 612 sets layout 0 and zoom 3, while a
        // portrait page of 200 by 300 leaves the view as it is.
        QStringList calls;
    } cases[] = {
        {"/PageLayout /TwoPageRight", "[0 0 200 300]", {"cover 1", "layout 2"}},
        {"/PageLayout /TwoColumnRight", "[0 0 200 300]", {"cover 1", "layout 3"}},
        {"/PageLayout /OneColumn", "[0 0 200 300]", {"layout 1"}},
        {"", "[0 0 792 612]", {"layout 0", "zoom 3"}},
        {"", "[0 0 200 300]", {}},
        {"/PageMode /FullScreen /ViewerPreferences << /NonFullScreenPageMode /UseThumbs >>",
            "[0 0 200 300]", {"ShowHideThumbnails", "fullscreen"}},
    };
    for (const Case& c : cases) {
        MiniPdf pdf;
        const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox " + c.mediaBox + " >>");
        // Object 2 is replaced after the page was added, because the page's number has to be known
        // for /Kids. The page in turn names object 2 as its parent.
        pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
        pdf.setObject(1, "<< /Type /Catalog /Pages 2 0 R " + c.catalogExtra + " >>");
        auto source = load(write("prefs.pdf", pdf.bytes()));
        RecordingView view;
        source->ApplyViewerPreferences(&view, 0);
        EXPECT_EQ(view.calls, c.calls) << c.catalogExtra;
    }
}

TEST_F(DocumentTest, PageSizeWithUserUnitAndRotation)
{
    MiniPdf pdf;
    // The user unit scales both sides: 612 times 2 is 1224 and 792 times 2 is 1584.
    const int a = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /UserUnit 2 >>");
    // A quarter turn swaps the sides, so this page reports 792 wide and 612 high although its
    // media box is upright.
    const int b = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 >>");
    pdf.setObject(2,
        "<< /Type /Pages /Kids [" + std::to_string(a) + " 0 R " + std::to_string(b) +
            " 0 R] /Count 2 >>");
    auto source = load(write("units.pdf", pdf.bytes()));
    EXPECT_FLOAT_EQ(source->GetPageWidth(0), 1224);
    EXPECT_FLOAT_EQ(source->GetPageHeight(0), 1584);
    EXPECT_FLOAT_EQ(source->GetPageWidth(1), 792);
    EXPECT_FLOAT_EQ(source->GetPageHeight(1), 612);
    // There are two pages, so index 2 is one past the end; the answer is a width of 0 instead of a
    // failure.
    EXPECT_FLOAT_EQ(source->GetPageWidth(2), 0);
}

// ---- Document facade ----

TEST_F(DocumentTest, PageCacheBounds)
{
    auto source = load(write("three.pdf", MiniPdf::withPages(3).bytes()));
    CPE_DocumentImpl* doc = source->GetFacade();
    // Indexes run from 0, so with three pages both -1 and 3 lie just outside and give null.
    EXPECT_EQ(doc->GetPage(-1), nullptr);
    EXPECT_EQ(doc->GetPage(3), nullptr);
    IPDE_PEPage* page = doc->GetPage(1);
    ASSERT_NE(page, nullptr);
    // Asking twice gives the same object, so pages can be compared by address and annotations
    // added through one call are seen through the next.
    EXPECT_EQ(doc->GetPage(1), page);
    EXPECT_EQ(page->GetPageIndex(), 1);
    EXPECT_TRUE(doc->IsValidPage(page));
}

TEST_F(DocumentTest, PageLabelsPlain)
{
    struct Case {
        std::string labels;
        // Labels are plain when they read the same as ordinary page numbers 1, 2, 3. A range at
        // index 3 that starts at 4 just continues the count, as index 3 is the fourth page. A
        // first label of 5, roman digits, a prefix or a range without a style breaks this. A tree
        // with /Kids counts as not plain even beside a plain /Nums.
        BOOL plain;
    } cases[] = {
        {"", 1},
        {"<< /Nums [0 << /S /D >>] >>", 1},
        {"<< /Nums [0 << /S /D /St 5 >>] >>", 0},
        {"<< /Nums [0 << /S /r >>] >>", 0},
        {"<< /Nums [0 << /S /D >> 3 << /S /D /St 4 >>] >>", 1},
        {"<< /Nums [0 << /S /D /P (A-) >>] >>", 0},
        {"<< /Nums [0 << >>] >>", 0},
        {"<< /Nums [] >>", 1},
        {"<< /Kids [] >>", 0},
        {"<< /Nums [0 << /S /D >>] /Kids [] >>", 0},
    };
    for (const Case& c : cases) {
        // Four pages, so that the range beginning at index 3 falls on a real page.
        MiniPdf pdf = MiniPdf::withPages(4);
        if (!c.labels.empty())
            pdf.setObject(1, "<< /Type /Catalog /Pages 2 0 R /PageLabels " + c.labels + " >>");
        auto source = load(write("labels.pdf", pdf.bytes()));
        EXPECT_EQ(source->GetFacade()->CheckPageLabelsPlain(), c.plain) << c.labels;
        EXPECT_EQ(source->GetFacade()->IsPageLabelsPlain(), c.plain) << c.labels;
    }
}

TEST_F(DocumentTest, PermissionMasksAndEncryptedPermissions)
{
    auto source = load(write("plain.pdf", MiniPdf::withPages(1).bytes()));
    CPE_DocumentImpl* doc = source->GetFacade();
    // The question 0x24 is made of the bits 0x20 and 4. The user mask grants both and the owner
    // mask just 4, so the user check answers 0x24, while the owner check and the combined check
    // answer 4.
    doc->SetUserPermissions(0xFFFFFFFFu);
    doc->SetOwnerPermissions(4);
    EXPECT_EQ(doc->CheckPermission(0x24), 4u);
    EXPECT_EQ(doc->CheckUserPermission(0x24), 0x24u);
    EXPECT_EQ(doc->CheckOwnerPermission(0x24), 4u);

    // A handler answers every question from its permission query.
    struct Handler : IInner_ContentProvider {
        // Ignores what was asked and returns 0x20, a bit the owner mask above does not grant. An
        // answer of 0x20 can therefore not come from the stored masks.
        std::uint32_t GetPermissions(IPDE_PEDocument*, std::uint32_t) override { return 0x20; }
    } handler;
    source->SetContentProvider(&handler);
    EXPECT_EQ(doc->CheckPermission(0x24), 0x20u);
    EXPECT_EQ(doc->GetOwnerPermissions(), 0x20u);
}

TEST_F(DocumentTest, ModifiedStateAndValueStores)
{
    auto source = load(write("mod.pdf", MiniPdf::withPages(2).bytes()));
    CPE_DocumentImpl* doc = source->GetFacade();
    EXPECT_FALSE(doc->IsModified());
    doc->SetModified();
    // Set twice on purpose: a single ClearModified below has to undo both.
    doc->SetModified();
    EXPECT_TRUE(doc->IsModified());
    // Marks the page's annotations as changed, so that the checks below show ClearModified
    // resetting the pages along with the document.
    doc->GetPage(1)->CreateAnnot("Text", {10, 10, 30, 30});
    doc->ClearModified();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->GetPage(1)->AreAnnotsModified());

    Object dict = Object::newDictionary(*doc->GetPDFDocument());
    // Nothing was stored for this new dictionary, and the lookup answers with the pointer value 1,
    // not with null. A caller has to tell that value from a real object before using it.
    EXPECT_EQ(doc->LookupFormXObject(dict), reinterpret_cast<void*>(std::uintptr_t {1}));
    doc->SetPageState(2, 0);
    // Page 7 is set but lies above the limit of 5, so it does not count; setting page 2 then does.
    // The document has two pages, so these state numbers are not tied to its page count.
    doc->SetPageState(7, 1);
    EXPECT_TRUE(doc->IsPageStateClearBelow(5));
    doc->SetPageState(2, 1);
    EXPECT_FALSE(doc->IsPageStateClearBelow(5));
}

TEST_F(DocumentTest, FileLockIgnoresPathsThatDifferInCase)
{
    const QString path = write("Locked.pdf", MiniPdf::withPages(1).bytes());
    auto source = load(path);
    CPE_DocumentImpl* doc = source->GetFacade();
    // The name differs from the locked file just in the case of its first letter, and the lock
    // must stay open. The exact path below is what releases it.
    doc->ReleaseFileLock(dir.filePath("locked.pdf"));
    EXPECT_TRUE(source->GetFileLock()->IsOpen());
    doc->ReleaseFileLock(path);
    EXPECT_FALSE(source->GetFileLock()->IsOpen());
    doc->RestoreFileLock(path);
    EXPECT_TRUE(source->GetFileLock()->IsOpen());
    EXPECT_FALSE(source->GetFileLock()->ChangedOutside());
    // Writes three pages over one, so the contents and the length of the file differ from what the
    // restored lock saw.
    write("Locked.pdf", MiniPdf::withPages(3).bytes());
    EXPECT_TRUE(source->GetFileLock()->ChangedOutside());
}

// ---- Page facade and iterator ----

class AnnotPageTest : public DocumentTest {
protected:
    void SetUp() override
    {
        // Must run first: loading needs the temporary directory and the prompter, and the
        // annotations made later need the registered manager.
        DocumentTest::SetUp();
        source = load(write("annots.pdf", MiniPdf::withPages(2).bytes()));
        doc = source->GetFacade();
        page = static_cast<CPE_PageImpl*>(doc->GetPage(0));
    }
    // All annotations get the same rectangle, so the orders tested depend on subtype and creation
    // order and not on position.
    CReader_Annot* add(const char* subtype) { return page->CreateAnnot(subtype, {0, 0, 10, 10}); }
    std::vector<CReader_Annot*> walk(BOOL keepActive, BOOL reverse = 0)
    {
        // The last argument turns wrapping off. With it on, Next goes from the last annotation
        // back to the first, and the loop below would not end.
        CReader_AnnotIteratorEx it(page, reverse, keepActive, 0);
        std::vector<CReader_Annot*> out;
        // -1 stands for the place before the first annotation. Next moves the position along
        // itself, so the loop must not change it.
        int pos = -1;
        while (CReader_Annot* a = it.Next(&pos))
            out.push_back(a);
        return out;
    }
    // Owns the document; doc and page just point into it. As a member of the derived class it is
    // destroyed before the host, the manager and the directory in the base, so closing still finds
    // them alive.
    std::unique_ptr<CPE_DocSource> source;
    CPE_DocumentImpl* doc = nullptr;
    CPE_PageImpl* page = nullptr;
};

TEST_F(AnnotPageTest, IteratorDisplayOrder)
{
    CReader_Annot* a = add("Text");
    CReader_Annot* l = add("Link");
    CReader_Annot* b = add("Square");
    // The link comes first by its layer. Square and Text share a layer, where the later one comes
    // first, giving l, b, a.
    EXPECT_EQ(walk(0), (std::vector<CReader_Annot*> {l, b, a}));
    EXPECT_EQ(walk(0, 1), (std::vector<CReader_Annot*> {a, b, l}));
    // An active annotation is brought to the front of the walk unless keepActive is set, in which
    // case it stays in its usual place.
    doc->SetActiveAnnot(b);
    EXPECT_EQ(walk(0), (std::vector<CReader_Annot*> {b, l, a}));
    EXPECT_EQ(walk(1), (std::vector<CReader_Annot*> {l, b, a}));

    CReader_AnnotIteratorEx wrap(page, 0, 1, 1);
    // Position 2 is the last of the three, so with wrapping on Next returns to the first. The
    // page's own GetNextAnnot below does not wrap and ends with null.
    int pos = 2;
    EXPECT_EQ(wrap.Next(&pos), l);
    EXPECT_EQ(wrap.NextAfter(nullptr), l);
    EXPECT_EQ(page->GetNextAnnot(a, nullptr), nullptr);  // last in display order
    // A null subtype means no filter. The square is still active here and yet the link is first,
    // so this lookup does not bring the active annotation forward.
    EXPECT_EQ(page->GetFirstAnnot(nullptr), l);
    const QByteArray square("Square");
    EXPECT_EQ(page->GetLastAnnot(&square), b);

    std::vector<CReader_Annot*> none;
    // The list passed in replaces the page's annotations. Even with wrapping on, an empty one
    // yields null at once and leaves the position untouched.
    CReader_AnnotIteratorEx empty(page, 0, 0, 1, &none);
    pos = -1;
    EXPECT_EQ(empty.Next(&pos), nullptr);
    EXPECT_EQ(pos, -1);
}

TEST_F(AnnotPageTest, AddPositionsAndModifiedFlags)
{
    CReader_Annot* first = add("Text");
    EXPECT_TRUE(page->AreAnnotsModified());
    EXPECT_FALSE(page->AreWidgetsModified());
    Object dict = Object::newDictionary(*doc->GetPDFDocument());
    // The dictionary's own subtype decides, not the name passed to AddAnnot. The second call shows
    // it: it passes Text with a Widget dictionary, and the page's widgets count as modified.
    dict.set("Subtype", Object::name("Circle"));
    CReader_Annot* front = page->AddAnnot("ignored", dict, 0);
    Object dict2 = Object::newDictionary(*doc->GetPDFDocument());
    dict2.set("Subtype", Object::name("Widget"));
    // Position 99 is beyond the end, so the annotation is appended. The result is front, first,
    // end, and /Annots in the PDF has to keep the same order as the object array.
    CReader_Annot* end = page->AddAnnot("Text", dict2, 99);
    EXPECT_EQ(*page->GetAnnotArray(), (std::vector<CReader_Annot*> {front, first, end}));
    EXPECT_TRUE(page->AreWidgetsModified());
    const Object annots = qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).get("Annots");
    ASSERT_EQ(annots.size(), 3);
    EXPECT_TRUE(annots.at(0) == front->GetPDFAnnot()->dictionary());
    EXPECT_TRUE(annots.at(2) == end->GetPDFAnnot()->dictionary());

    auto* other = static_cast<CPE_PageImpl*>(doc->GetPage(1));
    // Clears what the additions above set, so that the flags on both pages can only come from the
    // move.
    doc->ClearModified();
    page->MoveAnnotToPage(other, first);
    EXPECT_TRUE(page->AreAnnotsModified());
    EXPECT_TRUE(other->AreAnnotsModified());
    EXPECT_TRUE(other->IsPageAnnot(first));
    // The moved annotation is no longer on this page, so it has no successor here even though two
    // others remain.
    EXPECT_EQ(page->GetNextAnnot(first, nullptr), nullptr);

    // Deleting has to remove the object and its /Annots entry together. Of the three additions one
    // was moved away and one is deleted, which leaves one in both places.
    EXPECT_TRUE(page->DeleteAnnot(front));
    EXPECT_EQ(page->CountAnnots(), 1);
    EXPECT_EQ(qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).get("Annots").size(), 1);
}

TEST_F(AnnotPageTest, WidgetTabOrder)
{
    CReader_Annot* w1 = add("Widget");
    CReader_Annot* w2 = add("Widget");
    CReader_Annot* w3 = add("Widget");
    // Tab indexes start at 1 and follow creation, while the walk returns the latest widget first.
    ASSERT_EQ(w3->GetTabIndex(), 3);
    EXPECT_EQ(walk(1), (std::vector<CReader_Annot*> {w3, w2, w1}));

    // A new widget given order 2 goes second; the former holder of 2 moves to the end as 4.
    auto* fresh = new TestAnnot(nullptr, page);
    EXPECT_EQ(page->SetAnnotTabOrder(fresh, 2), 2);
    EXPECT_EQ(w2->GetTabIndex(), 4);
    // The widget already holds order 2, so asking again must not push another one to the end.
    page->SetAnnotTabOrder(fresh, 2);
    EXPECT_EQ(w1->GetTabIndex(), 1);
    EXPECT_EQ(w3->GetTabIndex(), 3);
    // This widget was given a tab order but not added to the page's annotations, so the test frees
    // it itself.
    delete fresh;
}

TEST_F(AnnotPageTest, TabOrderBeyondTheCountAndDeletion)
{
    CReader_Annot* w1 = add("Widget");
    CReader_Annot* w2 = add("Widget");
    CReader_Annot* w3 = add("Widget");
    // With three widgets, an order past the end is cut to one more than the count, so 9 comes back
    // as 4.
    EXPECT_EQ(page->SetAnnotTabOrder(w3, 9), 4);
    // Brings the indexes back to 1, 2, 3. Deleting the second then has to close the gap, moving
    // the last from 3 to 2.
    page->SetAnnotTabOrder(w3, 3);
    EXPECT_TRUE(page->DeleteAnnot(w2));
    EXPECT_EQ(w1->GetTabIndex(), 1);
    EXPECT_EQ(w3->GetTabIndex(), 2);
}

TEST_F(AnnotPageTest, ImportDoesNotParseAndLoadingKeepsImportedObjects)
{
    auto* other = static_cast<CPE_PageImpl*>(doc->GetPage(1));
    Object dict = Object::newDictionary(*doc->GetPDFDocument());
    dict.set("Subtype", Object::name("Text"));
    CReader_Annot* imported = other->ImportAnnotDict(dict);
    ASSERT_NE(imported, nullptr);
    EXPECT_FALSE(other->IsParsed());
    EXPECT_NE(other->GetAnnotImportPage(), nullptr);
    // Asking for the PDF page triggers the loading that the import avoided. It now meets a
    // dictionary that already has an object.
    other->GetPDFPage();
    EXPECT_EQ(other->CountAnnots(), 1);  // not wrapped a second time
    EXPECT_EQ(other->GetXFAPage(), nullptr);
}

TEST_F(AnnotPageTest, PrepareSaveOrdersAnnotsForSaving)
{
    CReader_Annot* a = add("Text");
    CReader_Annot* l = add("Link");
    CReader_Annot* w = add("Widget");
    // Creation order was Text, Link, Widget. Moving L, W and A to the front in turn gives A, W, L,
    // and since later entries of a layer are shown first, the display order stays L, W, A.
    doc->PrepareSave();
    // The iterator's forward order is L, W, A; /Annots ends in its reverse.
    const Object annots = qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).get("Annots");
    ASSERT_EQ(annots.size(), 3);
    EXPECT_TRUE(annots.at(0) == a->GetPDFAnnot()->dictionary());
    EXPECT_TRUE(annots.at(1) == w->GetPDFAnnot()->dictionary());
    EXPECT_TRUE(annots.at(2) == l->GetPDFAnnot()->dictionary());
    EXPECT_EQ(walk(1), (std::vector<CReader_Annot*> {l, w, a}));
}

// /Annots of page 0 made from `spec`: a letter is an indirect annotation dictionary named by it
// (a letter twice is the same object twice), a digit a number; "d" is a direct dictionary.
static void setAnnots(const qx::pdfcore::Document& pdf, const std::string& spec)
{
    Object annots = Object::newArray(pdf);
    // Remembers the object made for each letter, so that a repeated letter appends the same
    // indirect object and not a copy.
    std::map<char, Object> made;
    for (char c : spec) {
        // The cast matters because isdigit is undefined for negative values, which a plain char
        // may hold.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            annots.append(Object::integer(c - '0'));
            continue;
        }
        auto it = made.find(c);
        if (it == made.end()) {
            Object dict = Object::newDictionary(pdf);
            // The name doubles as the label that annotsOrder and listOrder read back.
            dict.set("NM", Object::string(QByteArray(1, c)));
            it = made.emplace(c, c == 'd' ? dict : Object::addIndirect(pdf, dict)).first;
        }
        annots.append(it->second);
    }
    qx::pdfcore::pageDictionary(pdf, 0).set("Annots", annots);
}

// Writes the array in the notation of setAnnots, so that an expected result can be compared as a
// string.
static std::string annotsOrder(const qx::pdfcore::Document& pdf)
{
    const Object annots = qx::pdfcore::pageDictionary(pdf, 0).get("Annots");
    std::string out;
    for (int i = 0; i < annots.size(); ++i) {
        const Object e = annots.at(i);
        out += e.isDictionary() ? e.get("NM").toBytes().toStdString() : std::to_string(e.toInt());
    }
    return out;
}

// Shows the list alone. Numbers in /Annots have no entry there, so a1b2c reads as abc.
static std::string listOrder(const CPE_CoreAnnotList& list)
{
    std::string out;
    for (int i = 0; i < list.Count(); ++i)
        out += list.GetAt(i)->dictionary().get("NM").toBytes().toStdString();
    return out;
}

TEST_F(DocumentTest, MovingEachToFrontInOnePassMatchesMovingThemInTurn)
{
    // `moves` lists indexes into the list; -1 is an annotation of no list.
    struct Case {
        std::string annots;
        // Moves apply one after another: with abcd and 1, 3, first b goes to the front, giving
        // bacd, then d, giving dbac. With a1b2c and 2, 0, index 2 is c because the numbers have no
        // place in the list.
        std::vector<int> moves;
        std::string wantAnnots, wantList;
    } cases[] = {
        {"abc", {}, "abc", "abc"},
        {"abc", {2, 1, 0}, "abc", "abc"},
        {"abc", {0, 1, 2}, "cba", "cba"},
        {"abcd", {1, 3}, "dbac", "dbac"},
        {"abc", {1, 0, 1}, "bac", "bac"},   // the last move of one counts
        {"a1b2c", {2, 0}, "ac1b2", "acb"},  // numbers stay behind, in order
        {"abab", {1}, "baab", "baab"},      // the first entry of a twice-listed object moves
        {"abab", {3, 2}, "abab", "abab"},   // the second list entry is the same object again
        {"adb", {1}, "dab", "dab"},         // a direct dictionary
        {"a", {-1, 0}, "a", "a"},
        {"", {-1}, "", ""},
    };
    auto source = load(write("order.pdf", MiniPdf::withPages(1).bytes()));
    const qx::pdfcore::Document& pdf = *source->GetFacade()->GetPDFDocument();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.annots);
        std::string annotsInTurn, listInTurn;
        // The step by step pass has to come first, as it records the results the single pass is
        // then compared with.
        for (bool onePass : {false, true}) {
            // The moves rewrite /Annots, so each pass sets the array anew before the page and the
            // list are built from it.
            setAnnots(pdf, c.annots);
            CPE_CorePage page(pdf, 0, qx::pdfcore::pageDictionary(pdf, 0));
            CPE_CoreAnnotList list(page);
            // Belongs to no list, so moving it must leave both orders as they are.
            CPE_CoreAnnot stranger(Object::newDictionary(pdf));
            std::vector<CPE_CoreAnnot*> moves;
            // Indexes are turned into pointers before anything moves, so they refer to the
            // starting order in both passes.
            for (int m : c.moves)
                moves.push_back(m < 0 ? &stranger : list.GetAt(m));
            if (onePass) {
                list.MoveEachToFront(moves);
                EXPECT_EQ(annotsOrder(pdf), annotsInTurn);
                EXPECT_EQ(listOrder(list), listInTurn);
            } else {
                for (CPE_CoreAnnot* a : moves)
                    list.MoveToFront(a);
                annotsInTurn = annotsOrder(pdf);
                listInTurn = listOrder(list);
                EXPECT_EQ(annotsInTurn, c.wantAnnots);
                EXPECT_EQ(listInTurn, c.wantList);
            }
        }
    }
}

// ---- Host: documents and owner file types ----

class FilterHandler : public IOwnerFileTypeHandler {
public:
    FilterHandler(std::vector<QByteArray> filters, QString ext)
        : m_filters(std::move(filters))
        , m_ext(std::move(ext))
    {}
    int CountFilters() override { return static_cast<int>(m_filters.size()); }
    // The index goes straight into the vector, so it has to be from 0 to one less than
    // CountFilters.
    QByteArray& GetFilter(QByteArray& out, int index) override
    {
        out = m_filters[static_cast<size_t>(index)];
        return out;
    }
    // Text files have a fixed extension, and the handler's other filters share the one given to
    // the constructor. That lets two handlers compete for txt and still have a type of their own.
    QString& GetFilterExtension(QString& out, const QByteArray& filter) override
    {
        out = filter == "txt" ? QStringLiteral("txt") : m_ext;
        return out;
    }
    BOOL CanOpenFile(const QByteArray&, const QString&) override { return 1; }
    int OpenFile(const QByteArray& filter, const QString&) override
    {
        opened = filter;
        // An unusual result, so the test can tell that the host hands back the handler's own
        // answer.
        return 7;
    }
    BOOL CanSaveDocument(const QByteArray&, IPDE_PEDocument*) override { return 1; }
    int SaveDocument(const QByteArray& filter, const QString&) override
    {
        saved = filter;
        return 1;
    }
    QByteArray opened, saved;

private:
    std::vector<QByteArray> m_filters;
    QString m_ext;
};

TEST_F(DocumentTest, OwnerFiltersBelongToTheFirstHandler)
{
    auto* first = new FilterHandler({"txt", "png"}, QStringLiteral("png"));
    auto* second = new FilterHandler({"txt", "tif"}, QStringLiteral("tif"));
    EXPECT_EQ(app->RegisterOwnerFileTypeHandler(nullptr), 0);
    EXPECT_EQ(app->RegisterOwnerFileTypeHandler(first), 1);
    EXPECT_EQ(app->RegisterOwnerFileTypeHandler(second), 1);
    // The txt filter already belongs to the first handler, so the second one is left with tif
    // alone.
    EXPECT_EQ(app->CountOwnerFilters(second), 1);
    // The extension is matched without regard to case, and the file goes to the handler that
    // registered txt first.
    EXPECT_EQ(app->OpenOwnedFile(QStringLiteral("/x/Notes.TXT")), 7);
    EXPECT_EQ(first->opened, QByteArray("txt"));
    EXPECT_TRUE(app->IsOwnedFileType(QStringLiteral("scan.Tif")));
    EXPECT_FALSE(app->IsOwnedFileType(QStringLiteral("file.pdf")));
    // Filter numbers: 1 PDF, 2 txt, 3 png, 4 tif.
    EXPECT_EQ(app->SaveWithFormatHandler(1, QStringLiteral("a.pdf")), 0);
    // The second handler's txt takes no number, which is why its tif follows the first handler's
    // png as 4. Number 1 is the PDF format itself and has no handler, and 5 is past the end; both
    // give 0.
    EXPECT_EQ(app->SaveWithFormatHandler(4, QStringLiteral("a.tif")), 1);
    EXPECT_EQ(second->saved, QByteArray("tif"));
    EXPECT_EQ(app->SaveWithFormatHandler(5, QStringLiteral("a.x")), 0);
}

TEST_F(DocumentTest, HostDocumentList)
{
    auto source = load(write("list.pdf", MiniPdf::withPages(1).bytes()));
    CPE_DocumentImpl* doc = source->GetFacade();
    EXPECT_EQ(app->IsDocumentOpen(nullptr), 0);
    EXPECT_EQ(app->IsPageViewValid(nullptr), 0);
    app->AddOpenDocument(doc);
    EXPECT_EQ(app->CountDocuments(), 1);
    EXPECT_EQ(app->GetDocumentByPDFDoc(doc->GetPDFDocument()), doc);
    // An empty path opens nothing and gives null.
    EXPECT_EQ(app->OpenDocumentAs(QString(), QStringLiteral("t")), nullptr);
    EXPECT_EQ(app->ActivateDocument(doc), 0);  // no view to activate
    // The document becomes the active one even though ActivateDocument answered 0.
    EXPECT_EQ(app->GetActiveDocument(), doc);
    // This destroys the document that doc points to, so doc must not be used from here on. The
    // host has to forget it both in the list and as the active document.
    source.reset();  // closing removes it from the list
    EXPECT_EQ(app->CountDocuments(), 0);
    EXPECT_EQ(app->GetActiveDocument(), nullptr);
}

}  // namespace

TEST_F(AnnotPageTest, PageViewsAreFoundByTheirDocumentViewAndWindow)
{
    // Page views and document views stay opaque here: only their addresses matter.
    int a = 0, b = 0, viewA = 0, viewB = 0;
    auto* pvA = reinterpret_cast<IPDE_PageView*>(&a);
    auto* pvB = reinterpret_cast<IPDE_PageView*>(&b);
    auto* dvA = reinterpret_cast<IPDE_DocView*>(&viewA);
    auto* dvB = reinterpret_cast<IPDE_DocView*>(&viewB);
    QWidget windowA, windowB;
    // Each page view is stored with two owners, its document view and its window, and can be
    // looked up by either.
    page->AddPageView(pvA, dvA, &windowA);
    page->AddPageView(pvB, dvB, &windowB);
    EXPECT_EQ(page->CountPageViews(), 2);
    EXPECT_EQ(page->GetPageViewOfDocView(dvA), pvA);
    EXPECT_EQ(page->GetPageViewOfDocView(dvB), pvB);
    EXPECT_EQ(page->GetPageViewByWnd(&windowB), pvB);
    // Null is no key: it finds nothing even while page views are present.
    EXPECT_EQ(page->GetPageViewOfDocView(nullptr), nullptr);
    EXPECT_EQ(page->GetPageViewByWnd(nullptr), nullptr);
    QWidget stranger;
    EXPECT_EQ(page->GetPageViewByWnd(&stranger), nullptr);

    // Removing one keeps the other's owners in step.
    page->RemovePageView(pvA);
    EXPECT_EQ(page->GetPageViewOfDocView(dvA), nullptr);
    EXPECT_EQ(page->GetPageViewByWnd(&windowA), nullptr);
    EXPECT_EQ(page->GetPageViewOfDocView(dvB), pvB);
    EXPECT_EQ(page->GetPageViewByWnd(&windowB), pvB);
    // Removing a view that is already gone must do nothing, and in particular must not take the
    // other one out.
    page->RemovePageView(pvA);
    page->RemovePageView(pvB);
    // The page has to be empty by now, since the views and windows are locals of this test and end
    // before the page does.
    EXPECT_EQ(page->CountPageViews(), 0);
    EXPECT_EQ(page->GetPageViewOfDocView(dvB), nullptr);
}
