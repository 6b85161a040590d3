// The document processor of a job: page sizes with UserUnit and Rotate, the load messages, the
// password tried once, the paper sizes and the page cache; and the content provider's prompt
// and permission words.
#include "print/printer_processer.h"

#include "document/content_provider.h"
#include "host/handlers.h"
#include "host/pe_document.h"
#include "print_fixture.h"

namespace {

class PrintProcessor : public qx::test::PrintFixture {};

TEST_F(PrintProcessor, PageSizesTakeTheUserUnitAndTheRotation)
{
    const struct {
        double unit;
        int rotate;
        float width, height;
    } cases[] = {{0, 0, 612, 792}, {2, 0, 1224, 1584}, {2, 90, 1584, 1224}, {1, 270, 792, 612}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unit << " " << c.rotate);
        qx::test::PdfSpec spec;
        spec.pages = 2;
        spec.userUnit = c.unit;
        spec.rotate = c.rotate;
        CPDE_PrinterProcesser processor;
        ASSERT_EQ(processor.LoadFile(makePdf(QStringLiteral("sizes.pdf"), spec), QByteArray()), 1);
        EXPECT_EQ(processor.GetPageCount(), 2);
        EXPECT_FLOAT_EQ(processor.GetPageWidth(1), c.width);
        EXPECT_FLOAT_EQ(processor.GetPageHeight(1), c.height);
        EXPECT_EQ(processor.GetPageRotation(1), c.rotate);
        EXPECT_EQ(processor.GetPaperSize(1), -1) << "no paper chosen yet";
        processor.SetPaperSize(1, 8);
        EXPECT_EQ(processor.GetPaperSize(1), 8);
        EXPECT_FLOAT_EQ(processor.GetPageWidth(-1), 0);
    }
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(PrintProcessor, LoadFailuresSayWhyOnce)
{
    qx::test::PdfSpec locked;
    locked.userPassword = QStringLiteral("right");
    const QString lockedPath = makePdf(QStringLiteral("locked.pdf"), locked);
    // A catalog whose page tree holds no page.
    const QString empty = writeFile(QStringLiteral("empty.pdf"),
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\n"
        "trailer<</Root 1 0 R>>\n%%EOF\n");
    const QString damaged = writeFile(QStringLiteral("damaged.pdf"), "not a pdf at all");
    const struct {
        QString path;
        QByteArray password;
        int result;
        QString message;
    } cases[] = {
        {lockedPath, "wrong", 0, QStringLiteral("Invalid password. Enter password again.")},
        {lockedPath, "", 0, QStringLiteral("Invalid password. Enter password again.")},
        {lockedPath, "right", 1, QString()},
        {empty, "", 0,
            QStringLiteral("This document is encrypted by an unsupported security handler. ")},
        {damaged, "", 0, QStringLiteral("Format Error: Not a PDF or corrupted.")},
        {m_dir.filePath(QStringLiteral("missing.pdf")), "", 0,
            QStringLiteral("file error: not found or could not be opened.")},
        {QString(), "", 0, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " " + c.password.toStdString());
        m_prompter.clear();
        CPDE_PrinterProcesser processor;
        EXPECT_EQ(processor.LoadFile(c.path, c.password), c.result);
        EXPECT_EQ(processor.GetDocument() != nullptr, c.result == 1);
        EXPECT_EQ(messages(), c.message.isEmpty() ? QStringList() : QStringList {c.message});
        if (!c.message.isEmpty())
            EXPECT_EQ(m_prompter.last().flags, unsigned(qx::platform::MB_ICONEXCLAMATION));
    }
}

TEST_F(PrintProcessor, WithoutADocumentNeutralAnswers)
{
    CPDE_PrinterProcesser processor;
    EXPECT_EQ(processor.GetPaperSize(0), 9);
    EXPECT_EQ(processor.CanPrint(), 1);
    EXPECT_EQ(processor.GetPage(0), nullptr);
    EXPECT_EQ(processor.GetPageRotation(0), 0);
    EXPECT_EQ(processor.AttachDocument(nullptr), 0);
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(PrintProcessor, ThePrintBitAndThePageCache)
{
    qx::test::PdfSpec denied;
    denied.pages = 3;
    denied.permissions = 0xFFFFFFFFu & ~4u;
    CPDE_PrinterProcesser processor;
    ASSERT_EQ(processor.LoadFile(makePdf(QStringLiteral("nopr.pdf"), denied), QByteArray()), 1);
    EXPECT_EQ(processor.CanPrint(), 0);
    ASSERT_NE(processor.GetPage(2), nullptr);
    EXPECT_EQ(processor.GetPage(2)->Parsed, 1);
    EXPECT_EQ(processor.GetPage(2)->FormPrepared, 1);
    EXPECT_EQ(processor.GetPage(3), nullptr);
    EXPECT_EQ(processor.RemovePage(2), 1);
    EXPECT_EQ(processor.RemovePage(2), 0);
    EXPECT_EQ(processor.GetPage(2), nullptr);
    processor.ResetPageCache();
    EXPECT_NE(processor.GetPage(2), nullptr);
    processor.Reset();
    EXPECT_EQ(processor.GetDocument(), nullptr);
    EXPECT_EQ(processor.GetPageCount(), 0);
    EXPECT_TRUE(processor.GetPath().isEmpty());
}

// A stamping component that accepts every document and counts what it was asked.
class AcceptAll : public IReader_PrintEventHandler {
public:
    BOOL AcceptDocument(qx::pdfcore::Document*) override { return ++asked, accept; }
    int CountImageItems(qx::pdfcore::Document*) override { return 0; }
    int CountTextItems(qx::pdfcore::Document*) override { return 0; }
    BOOL GetImageItem(qx::pdfcore::Document*, int, int, const QRect&, PrintImageItem&) override
    {
        return 0;
    }
    BOOL GetTextItem(qx::pdfcore::Document*, int, int, const QRect&, PrintTextItem&) override
    {
        return 0;
    }
    void OnPageRendered(qx::pdfcore::Document*, const float (&)[6], int, QPainter*) override {}
    int asked = 0;
    bool accept = true;
};

class HandlerProvider : public IReader_PrintProvider {
public:
    int CountPrintEventHandlers() override { return int(handlers.size()); }
    IReader_PrintEventHandler* GetPrintEventHandler(int i) override
    {
        return i >= 0 && i < int(handlers.size()) ? handlers[std::size_t(i)] : nullptr;
    }
    std::vector<IReader_PrintEventHandler*> handlers;
};

TEST_F(PrintProcessor, TheFirstHandlerThatAcceptsStamps)
{
    CPDE_PrinterProcesser processor;
    processor.ChooseStampHandler();
    EXPECT_EQ(processor.GetStampHandler(), nullptr) << "no provider, no handler";
    AcceptAll refuses, accepts, later;
    refuses.accept = false;
    HandlerProvider provider;
    provider.handlers = {&refuses, &accepts, &later};
    processor.SetProvider(&provider);
    processor.ChooseStampHandler();
    EXPECT_EQ(processor.GetStampHandler(), &accepts);
    EXPECT_EQ(refuses.asked + accepts.asked + later.asked, 2);
    // The interface's own answers for a view without a document.
    IReader_PrintProvider none;
    std::array<float, 4> area {};
    int page = 0;
    EXPECT_EQ(none.CreateDocumentWrapper(), nullptr);
    EXPECT_TRUE(none.GetDocumentName().isEmpty());
    EXPECT_EQ(none.CanPrint(), 0);
    EXPECT_EQ(none.GetSelectedArea(area, page, 0), 0);
    EXPECT_EQ(none.BeginSelectedPages(1), -1);
    EXPECT_EQ(none.ReservedE(nullptr, 0, nullptr), -1);
}

// A content handler with a permission word of its own.
class OwnRights : public IInner_ContentProvider {
public:
    std::uint32_t GetPermissions(IPDE_PEDocument*, std::uint32_t user) override
    {
        seen = user;
        return 0x0F0;
    }
    std::uint32_t seen = 0;
};

TEST_F(PrintProcessor, TheContentProvidersPromptAndPermissionWords)
{
    qx::test::PdfSpec locked;
    locked.userPassword = QStringLiteral("right");
    const QString path = makePdf(QStringLiteral("prompted.pdf"), locked);

    // Cancel at the first prompt: no message, the prompt flag drops.
    int dialogs = 0;
    const qx::document::PasswordDialog previous =
        qx::document::SetPasswordDialog([&dialogs](const QString&, QString*) {
            ++dialogs;
            return false;
        });
    {
        IReader_ContentProviderEx provider;
        EXPECT_EQ(provider.LoadFromFile(path, QString(), 0), 0);
        EXPECT_EQ(dialogs, 1);
        EXPECT_TRUE(messages().isEmpty());
        EXPECT_EQ(qx::document::PasswordPromptFlag(), 0);
    }
    // A wrong given password is tried once, then the message and the dialog.
    QStringList typed = {QStringLiteral("still wrong"), QStringLiteral("right")};
    qx::document::SetPasswordDialog([&typed](const QString&, QString* password) {
        *password = typed.takeFirst();
        return true;
    });
    {
        IReader_ContentProviderEx provider;
        EXPECT_EQ(provider.LoadFromFile(path, QStringLiteral("wrong"), 0), 1);
        EXPECT_EQ(messages(), QStringList(2, qx::document::ProgramText(5391)));
        EXPECT_EQ(qx::document::PasswordPromptFlag(), 1);
    }
    // A prompt that is not allowed gives up without a dialog; a module's callback answers.
    m_prompter.clear();
    qx::document::SetPasswordDialog([&dialogs](const QString&, QString*) {
        ++dialogs;
        return false;
    });
    dialogs = 0;
    {
        IReader_ContentProviderEx provider;
        provider.SetPromptAllowed(0);
        EXPECT_EQ(provider.LoadFromFile(path, QString(), 0), 0);
        IPDE_PEDocument document;
        IPDE_PEDocument* facade = &document;
        IReader_ContentProviderEx answered;
        answered.SetFacade(facade);
        qx::document::SetDocumentPasswordCallback(
            facade, [](IPDE_PEDocument*, QString* password, BOOL*) {
                *password = QStringLiteral("right");
                return true;
            });
        EXPECT_EQ(answered.LoadFromFile(path, QString(), 0), 1);
        qx::document::SetDocumentPasswordCallback(facade, {});
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(messages().isEmpty());
    qx::document::SetPasswordDialog(previous);

    // The five permission operations, with and without a content handler.
    IReader_ContentProviderEx words;
    words.SetUserPermissions(0x00C);
    words.SetOwnerPermissions(0x0A4);
    EXPECT_EQ(words.GetOwnerPermissions(), 0x0A4u);
    EXPECT_EQ(words.GetUserPermissions(), 0x00Cu);
    EXPECT_EQ(words.CheckPermission(0xFFF), 0x004u);
    EXPECT_EQ(words.CheckOwnerPermission(0x0F0), 0x0A0u);
    EXPECT_EQ(words.CheckUserPermission(0x0F8), 0x008u);
    OwnRights rights;
    words.SetHandler(&rights);
    EXPECT_EQ(words.GetOwnerPermissions(), 0x0F0u) << "the handler's word, not the owner's";
    EXPECT_EQ(rights.seen, 0x00Cu) << "asked with the user permissions";
    EXPECT_EQ(words.GetUserPermissions(), 0x0F0u);
    EXPECT_EQ(words.CheckPermission(0x0FF), 0x0F0u);
    EXPECT_EQ(words.CheckOwnerPermission(0x030), 0x030u);
}

TEST_F(PrintProcessor, AnOutsideRightsFilterOffersItsAddOnInsteadOfAMessage)
{
    const QByteArray body = "%PDF-1.6\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                            "2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\n"
                            "3 0 obj<</Filter /@FILTER@ /V 4 /R 4 /Length 128>>endobj\n"
                            "trailer<</Root 1 0 R/Encrypt 3 0 R/ID[<0102><0102>]>>\n%%EOF\n";
    for (const char* filter : {"QXWebRights", "SomeOtherRights"}) {
        SCOPED_TRACE(filter);
        m_prompter.clear();
        QByteArray bytes = body;
        bytes.replace("@FILTER@", filter);
        IReader_ContentProviderEx provider;
        EXPECT_EQ(provider.LoadFromMemory(bytes, QString(), 0), 0);
        const bool outside = QByteArray(filter) == "QXWebRights";
        EXPECT_EQ(
            messages(), outside ? QStringList() : QStringList {qx::document::ProgramText(5392)});
    }
}

}  // namespace
