// Saving as a person does: Save As moves the tab to the new file, Save As a Copy writes a copy
// and leaves the tab on its own file, and a second save after more edits goes to the tab's file
// only. Each saved file is checked by qpdf and the other renderers and the typed values are read
// back from it.
#include "form_files.h"
#include "journey.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

using qx::pdfcore::Document;
using qx::test::Journey;
using qx::test::ProgramFixture;

class SaveJourney : public ::testing::Test {
protected:
    IPDE_PEDocument* ActiveDocument() const
    {
        return program.Host() ? program.Host()->GetActiveDocument() : nullptr;
    }
    // Types into the field at that height of the first page and leaves it with Tab.
    void Fill(float y, const QString& text)
    {
        ASSERT_TRUE(person.ClickPage(0, 60, y));
        person.Type(text);
        person.Key(Qt::Key_Tab);
        person.Settle();
    }
    // The main window's caption: the document's file name first.
    QString Caption() const { return person.MainWindow()->windowTitle(); }
    QString Value(const QString& path, const char* field)
    {
        qx::pdfcore::OpenResult opened = Document::open(path);
        return opened.ok() ? qx::test::FormFieldValue(opened.document, field)
                           : QStringLiteral("<unreadable>");
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(SaveJourney, SaveAsSaveAsACopyAndASecondSaveEachWriteWhereThePersonExpects)
{
    const QString form = person.WriteFile(QStringLiteral("form.pdf"), qx::test::FormFilesPdf());
    const QString as = program.Folder() + QStringLiteral("/renamed.pdf");
    const QString copy = program.Folder() + QStringLiteral("/copy.pdf");
    ASSERT_TRUE(person.Start({form}));

    Fill(355, QStringLiteral("one"));
    program.Prompter().answerSaveFile(as);
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As")}));
    ASSERT_TRUE(person.WaitUntil([&] { return QFileInfo::exists(as); }));
    ASSERT_TRUE(person.WaitUntil([&] {
        return Caption().startsWith(QStringLiteral("renamed.pdf"));
    })) << Caption().toStdString();
    EXPECT_EQ(Value(as, "first"), QStringLiteral("one"));
    EXPECT_EQ(Value(form, "first"), QString()) << "the first file stays as it was";

    Fill(305, QStringLiteral("two"));
    program.Prompter().answerSaveFile(copy);
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As a Copy...")}));
    ASSERT_TRUE(person.WaitUntil([&] { return QFileInfo::exists(copy); }));
    person.Settle();
    EXPECT_TRUE(Caption().startsWith(QStringLiteral("renamed.pdf")))
        << "the document stays on its own file: " << Caption().toStdString();
    EXPECT_EQ(Value(copy, "second"), QStringLiteral("two"));
    EXPECT_EQ(Value(as, "second"), QString());

    // More edits and a second save go to the tab's file, not to the copy.
    Fill(255, QStringLiteral("three"));
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return !ActiveDocument()->IsModified(); }));
    EXPECT_EQ(Value(as, "first"), QStringLiteral("one"));
    EXPECT_EQ(Value(as, "second"), QStringLiteral("two"));
    EXPECT_EQ(Value(as, "third"), QStringLiteral("three"));
    EXPECT_EQ(Value(copy, "third"), QString());
    for (const QString& path : {as, copy})
        qx::test::ExpectSoundFile(path);
}

}  // namespace
