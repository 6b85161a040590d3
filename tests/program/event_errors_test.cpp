// Errors that no entry point caught, in the running program: the application's catch ends only
// the event they came with, the active document says once that it is damaged, and the program
// goes on working. An error caught where a command or a window's event enters does the same.
#include "program_fixture.h"

#include "document/core_entry.h"
#include "host/pe_document.h"
#include "pdfcore/context.h"
#include "platform/prompts.h"
#include "shell/application.h"
#include "shell/main_frame.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <new>
#include <stdexcept>

namespace {

using qx::test::ProgramFixture;

// Throws what it was given from its event handler, for each event of type User.
class ThrowingReceiver : public QObject {
public:
    enum Kind { kCoreError, kMemory, kOther };
    explicit ThrowingReceiver(Kind kind)
        : m_kind(kind)
    {}
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        switch (m_kind) {
        case kCoreError:
            throw qx::pdfcore::PdfError(
                qx::pdfcore::Status::Damaged, std::string("cycle in page tree"));
        case kMemory:
            throw std::bad_alloc();
        default:
            throw 7;
        }
    }

private:
    Kind m_kind;
};

int damagedMessages(ProgramFixture& program)
{
    int count = 0;
    for (const qx::platform::PromptRecord& r :
        program.Prompter().records(qx::platform::PromptKind::MessageBox))
        count += r.text.contains(QStringLiteral("The file is corrupted")) ? 1 : 0;
    return count;
}

TEST(ProgramEventErrors, AnErrorReachingTheEventLoopEndsOnlyItsEventAndIsReportedOnce)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    ASSERT_NE(dynamic_cast<CPE_Application*>(QCoreApplication::instance()), nullptr)
        << "the program runs on its own application object";
    const int before = CPE_Application::CaughtErrors();

    struct Case {
        ThrowingReceiver::Kind kind;
        const char* message;
    };
    const Case cases[] = {{ThrowingReceiver::kCoreError, "cycle in page tree"},
        {ThrowingReceiver::kMemory, "std::bad_alloc"}, {ThrowingReceiver::kOther, "unknown error"}};
    for (const Case& c : cases) {
        ThrowingReceiver receiver(c.kind);
        // Twice, posted as the event loop delivers them.
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        ProgramFixture::ProcessEvents();
        EXPECT_EQ(CPE_Application::LastCaughtError(), QString::fromLatin1(c.message));
    }
    // A timer's work that throws ends the same way.
    QTimer::singleShot(0, program.MainFrame(),
        [] { throw qx::pdfcore::PdfError(qx::pdfcore::Status::Damaged, std::string("late")); });
    ProgramFixture::ProcessEvents();
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(CPE_Application::CaughtErrors() - before, 7);
    EXPECT_EQ(damagedMessages(program), 1) << "the document says so once";

    // The program still works: another document opens and shows its pages, and both close.
    ASSERT_TRUE(program.Open(program.MakePdf(3, QStringLiteral("other.pdf"))));
    EXPECT_EQ(program.PageCount(), 3);
    program.MainFrame()->CloseAllFrames();
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(program.ActiveView(), nullptr);
    EXPECT_EQ(damagedMessages(program), 1);
}

TEST(ProgramEventErrors, ACoreErrorAtAnEntryEndsTheWorkThereAndTheDocumentReportsItOnce)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    const int before = CPE_Application::CaughtErrors();
    int ran = 0;
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(qx::document::RunAtEntry(doc, [&] {
            ++ran;
            throw qx::pdfcore::PdfError(qx::pdfcore::Status::Damaged, std::string("bad object"));
        }));
    EXPECT_TRUE(qx::document::RunAtEntry(doc, [&] { ++ran; }));
    EXPECT_EQ(ran, 3);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(damagedMessages(program), 1);
    EXPECT_EQ(CPE_Application::CaughtErrors(), before) << "nothing reached the event loop";
    // The page window still draws and answers keys.
    program.PageWindow()->update();
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_EQ(program.PageCount(), 1);
}

}  // namespace
