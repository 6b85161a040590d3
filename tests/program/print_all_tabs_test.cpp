// Print All Tabs in the running program with a recording printing module: the confirmation and
// its check box, the documents refused for lack of permission, the silent print with the stored
// choices in their order, the Print command per document, and the printed document's events.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/handlers.h"
#include "host/preferences.h"
#include "host/print_mgr.h"
#include "host/registry_manager.h"
#include "pdfcore/document.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

namespace {

using qx::platform::IDNO;
using qx::platform::IDYES;
using qx::test::ProgramFixture;
namespace pc = qx::pdfcore;

using Log = std::shared_ptr<QStringList>;

class Provider : public IReader_PrintProvider {};

class RecordingMgr : public IReader_PrintMgr {
public:
    explicit RecordingMgr(Log log)
        : m_log(std::move(log))
    {}
    int Print() override
    {
        note(QStringLiteral("print"));
        return 1;
    }
    void Release() override
    {
        note(QStringLiteral("release"));
        delete this;
    }
    void SetOwnerObject(void* owner) override
    {
        note(QStringLiteral("silent %1").arg(owner ? 1 : 0));
    }
    void SetPageRange(int k, int a, int b) override
    {
        note(QStringLiteral("range %1 %2 %3").arg(k).arg(a).arg(b));
    }
    void SetScaling(int mode, float scale) override
    {
        note(QStringLiteral("scaling %1 %2").arg(mode).arg(scale));
    }
    void SetAutoCenter(int v) override { note(QStringLiteral("center %1").arg(v)); }
    void SetGrayscale(int v) override { note(QStringLiteral("gray %1").arg(v)); }
    void SetCollate(int v) override { note(QStringLiteral("collate %1").arg(v)); }
    void SetPageOrder(int v) override { note(QStringLiteral("order %1").arg(v)); }
    void SetPrintWhat(int v) override { note(QStringLiteral("what %1").arg(v)); }
    void SetPagesPerSheet(int m, int a, int d) override
    {
        note(QStringLiteral("nup %1 %2 %3").arg(m).arg(a).arg(d));
    }
    void SetPaperSizeByPage(int v) override { note(QStringLiteral("paper %1").arg(v)); }
    void SetReversePages(int v) override { note(QStringLiteral("reverse %1").arg(v)); }
    void SetMargins(float v) override { note(QStringLiteral("margins %1").arg(v)); }
    void SetPrintAsImage(int v) override { note(QStringLiteral("image %1").arg(v)); }

private:
    void note(const QString& text) { *m_log << text; }
    Log m_log;
};

class PrintEvents : public IReader_DocEventHandler {
public:
    void OnDidPrint(void* target) override { printed << target; }
    QList<void*> printed;
};

class ProgramPrintAllTabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.Start());
        Log shared = log;
        qx::view::PrintServices services;
        services.createProvider = [](CPE_View*) { return new Provider; };
        services.createPrinterMgr = [shared](IReader_PrintProvider*, void*,
                                        const QString&) -> IReader_PrintMgr* {
            *shared << QStringLiteral("manager");
            return new RecordingMgr(shared);
        };
        qx::view::SetPrintServices(std::move(services));
        program.Host()->RegisterDocEventHandler(&events);
        prefs().showBatchJobPrompt = 1;
        prefs().showBatchPrintSettingPrompt = 0;
    }
    void TearDown() override
    {
        qx::view::SetPrintServices({});
        program.Host()->UnregisterDocEventHandler(&events);
    }
    static CPE_Preferences& prefs() { return thePreferences(); }
    // Opens a document; `printable` false: print permission withheld.
    IPDE_PEDocument* open(const QString& name, bool printable)
    {
        QByteArray bytes = ProgramFixture::PdfBytes(1);
        if (!printable) {
            pc::SaveOptions options;
            options.encryption = pc::Encryption::Aes128;
            options.ownerPassword = QStringLiteral("owner");
            options.permissions = 0xFFFFFFFFu & ~4u;
            bytes = pc::saveToMemory(pc::Document::openMemory(bytes).document, options);
        }
        const QString path = program.Folder() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EXPECT_TRUE(program.Open(path));
        return program.Host()->GetActiveDocument();
    }
    void setPrinter(const char* key, const char* value)
    {
        const QString text = QString::fromLatin1(value);
        program.Host()->GetRegistryManager()->WriteProfileString(
            QStringLiteral("printer"), QString::fromLatin1(key), &text);
    }
    int prints() const { return int(log->count(QStringLiteral("print"))); }

    ProgramFixture program;
    Log log = std::make_shared<QStringList>();
    PrintEvents events;
};

TEST_F(ProgramPrintAllTabs, PrintsThePrintableDocumentSilentlyAndCountsTheRefusedOne)
{
    IPDE_PEDocument* printable = open(QStringLiteral("one.pdf"), true);
    IPDE_PEDocument* refused = open(QStringLiteral("two.pdf"), false);
    ASSERT_NE(printable, refused);
    ASSERT_EQ(program.Host()->GetActiveDocument(), refused);
    ASSERT_TRUE(program.MainFrame()->IsCommandEnabled(3293));
    program.Prompter().answerMessageBox(IDYES);
    program.MainFrame()->OnCommand(3293);

    const QList<qx::platform::PromptRecord> boxes =
        program.Prompter().records(qx::platform::PromptKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Are you sure you want to print all open tabs?"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Batch Printing"));
    EXPECT_TRUE(boxes[0].checkBox);
    EXPECT_EQ(boxes[0].checkText, QStringLiteral("Don't show this message again"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("There is 1 document with no printing permissions. "));
    EXPECT_EQ(*log,
        QStringList({"manager", "silent 1", "range 0 0 0", "scaling 0 1", "center 1", "gray 0",
            "collate 1", "order 0", "what 1", "paper 0", "print", "release"}));
    // The handlers hear of the printed document, not of the active one.
    EXPECT_EQ(events.printed, QList<void*>({printable}));
    EXPECT_EQ(prefs().showBatchJobPrompt, 1);
}

TEST_F(ProgramPrintAllTabs, TheConfirmationDecidesAndItsCheckBoxTurnsItOff)
{
    open(QStringLiteral("one.pdf"), true);
    open(QStringLiteral("two.pdf"), true);
    program.Prompter().answerMessageBox(IDNO);
    program.MainFrame()->OnCommand(3293);
    EXPECT_EQ(prints(), 0);

    program.Prompter().answerMessageBox(IDYES, 1);
    program.MainFrame()->OnCommand(3293);
    EXPECT_EQ(prints(), 2);
    EXPECT_EQ(prefs().showBatchJobPrompt, 0);
    EXPECT_EQ(program.Host()->GetRegistryManager()->GetProfileString(
                  QStringLiteral("CmnSettings\\Print"), QStringLiteral("bShowBatchPrintMsg"), {}),
        QStringLiteral("0"));

    // No question any more; with the setting prompt each view runs its own Print.
    program.Prompter().clear();
    log->clear();
    prefs().showBatchPrintSettingPrompt = 1;
    program.MainFrame()->OnCommand(3293);
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 0);
    EXPECT_EQ(prints(), 2);
    EXPECT_FALSE(log->contains(QStringLiteral("silent 1")));
    EXPECT_EQ(events.printed.size(), 4);
    EXPECT_NE(events.printed[2], events.printed[3]);
}

TEST_F(ProgramPrintAllTabs, StoredChoicesApplyOnlyWhenPresent)
{
    open(QStringLiteral("one.pdf"), true);
    open(QStringLiteral("two.pdf"), false);
    prefs().showBatchJobPrompt = 0;
    setPrinter("ZoomMode", "2");
    setPrinter("LayoutScale", "0.5");
    setPrinter("HorzFacingCount", "2");
    setPrinter("Margins", "12.5");
    program.MainFrame()->OnCommand(3293);
    EXPECT_EQ(*log,
        QStringList({"manager", "silent 1", "range 0 0 0", "scaling 2 0.5", "center 1", "gray 0",
            "collate 1", "order 0", "what 1", "paper 0", "margins 12.5", "print", "release"}));

    log->clear();
    setPrinter("VertFacingCount", "3");
    setPrinter("PagesPerSheetMode", "1");
    setPrinter("ReversePages", "1");
    setPrinter("PrintAsImage", "1");
    program.MainFrame()->OnCommand(3293);
    EXPECT_EQ(*log,
        QStringList({"manager", "silent 1", "range 0 0 0", "scaling 2 0.5", "center 1", "gray 0",
            "collate 1", "order 0", "what 1", "nup 1 2 3", "paper 0", "reverse 1", "margins 12.5",
            "image 1", "print", "release"}));
}

}  // namespace
