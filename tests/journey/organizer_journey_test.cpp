// Organizing pages as a person does, from the Pages buttons of the tool pane: Extract writes
// separate files whose pages keep their form fields (a widget that /Fields does not list among
// them), and Delete removes the typed pages. Each written file is checked by qpdf and the other
// renderers and its fields are read back.
#include "form_files.h"
#include "journey.h"

#include "editing/page_input_edit.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace {

using qx::pdfcore::Document;
using qx::test::Journey;
using qx::test::ProgramFixture;

const QString kPagesHead =
    QStringLiteral("Pages\nClick to show the Page organize and Page design buttons");

class OrganizerJourney : public ::testing::Test {
protected:
    // Types the range into the dialog's page field, ticks the boxes and presses OK.
    void AnswerRange(const QString& range, const QStringList& boxes)
    {
        person.WhenWindowShown([this, range, boxes](QWidget*) {
            auto* edit = person.FindWidget<CGW_PageInputEdit>();
            ASSERT_NE(edit, nullptr);
            ASSERT_TRUE(person.ClickAt(edit, edit->rect().center()));
            person.Key(Qt::Key_A, Qt::ControlModifier);
            person.Type(range);
            for (const QString& box : boxes)
                ASSERT_TRUE(person.Click(box));
            ASSERT_TRUE(person.Click(QStringLiteral("OK")));
        });
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(OrganizerJourney, ExtractIntoSeparateFilesKeepsTheFormFields)
{
    const QString form = person.WriteFile(QStringLiteral("form.pdf"), qx::test::FormFilesPdf());
    const QString folder = program.Folder() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(person.Start({form}));
    ASSERT_TRUE(person.Click(kPagesHead));
    AnswerRange(QStringLiteral("1-2"), {QStringLiteral("Extract Pages As Separate Files")});
    program.Prompter().answerFolder(folder);
    ASSERT_TRUE(person.Click(QStringLiteral("Extract")));
    const QString first = folder + QStringLiteral("/form 1.pdf");
    const QString second = folder + QStringLiteral("/form 2.pdf");
    ASSERT_TRUE(person.WaitUntil([&] { return QFileInfo::exists(second); }));
    for (const QString& path : {first, second})
        qx::test::ExpectSoundFile(path);
    qx::pdfcore::OpenResult one = Document::open(first);
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(qx::test::PageAnnotsOf(one.document, 0, "Widget").size(), 3u);
    EXPECT_EQ(qx::test::FormFieldValue(one.document, "second"), QString());
    qx::pdfcore::OpenResult two = Document::open(second);
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(qx::test::PageAnnotsOf(two.document, 0, "Widget").size(), 1u);
    EXPECT_EQ(qx::test::FormFieldValue(two.document, "loose"), QStringLiteral("kept"));
}

TEST_F(OrganizerJourney, DeleteRemovesTheTypedPageAndTheSaveKeepsTheRest)
{
    const QString form = person.WriteFile(QStringLiteral("form.pdf"), qx::test::FormFilesPdf());
    ASSERT_TRUE(person.Start({form}));
    ASSERT_TRUE(person.Click(kPagesHead));
    AnswerRange(QStringLiteral("1"), {});
    ASSERT_TRUE(person.Click(QStringLiteral("Delete")));
    ASSERT_TRUE(person.WaitUntil([&] { return person.PageBox() == QStringLiteral("1 / 1"); }))
        << person.PageBox().toStdString();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
    qx::test::ExpectSoundFile(form);
    qx::pdfcore::OpenResult saved = Document::open(form);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.document.pageCount(), 1);
    const std::vector<qx::pdfcore::Object> widgets =
        qx::test::PageAnnotsOf(saved.document, 0, "Widget");
    ASSERT_EQ(widgets.size(), 1u);
    EXPECT_EQ(widgets[0].get("V").toText(), QStringLiteral("kept"));
}

}  // namespace
