// Filling forms and bringing form data in as a person does: an FDF file chosen in File > Open
// fills the open form and brings its comments; an XFDF file named on the command line opens its
// PDF with its values and comments; Tab and Shift+Tab walk the fields while typing. Each saved
// file is checked by qpdf and the other renderers and what the person put in is read back.
#include "form_files.h"
#include "journey.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

namespace {

using qx::pdfcore::Document;
using qx::test::Journey;
using qx::test::ProgramFixture;

class FormsJourney : public ::testing::Test {
protected:
    IPDE_PEDocument* ActiveDocument() const
    {
        return program.Host() ? program.Host()->GetActiveDocument() : nullptr;
    }
    // File > Save (Ctrl+S), the saved file read back.
    qx::pdfcore::OpenResult SaveAndRead(const QString& path)
    {
        person.Key(Qt::Key_S, Qt::ControlModifier);
        person.Settle();
        EXPECT_TRUE(person.WaitUntil([&] { return !ActiveDocument()->IsModified(); }));
        qx::test::ExpectSoundFile(path);
        return Document::open(path);
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(FormsJourney, AnFdfChosenInFileOpenFillsTheOpenFormAndIsSavedWithIt)
{
    const QString form = person.WriteFile(QStringLiteral("form.pdf"), qx::test::FormFilesPdf());
    const QString fdf = person.WriteFile(QStringLiteral("data.fdf"),
        "%FDF-1.2\n1 0 obj\n<< /FDF << /F (form.pdf) /Fields [<< /T (first) /V (Ada) >> << /T "
        "(third) /V (Byron) >>] /Annots [2 0 R] >> >>\nendobj\n2 0 obj\n<< /Type /Annot "
        "/Subtype /Square /Rect [40 60 140 140] /NM (fdf-sq) /Page 0 /F 4 /C [1 0 0] >>\nendobj\n"
        "trailer\n<< /Root 1 0 R >>\n%%EOF\n");
    ASSERT_TRUE(person.Start({form}));
    // The open dialog answers with the data file, as the person picks it there.
    program.Prompter().answerOpenFile({fdf});
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
    ASSERT_TRUE(person.WaitUntil([&] {
        return ActiveDocument() &&
            qx::test::FormFieldValue(*ActiveDocument()->GetPDFDocument(), "third") ==
            QLatin1String("Byron");
    }));
    EXPECT_TRUE(person.MainWindow()->windowTitle().startsWith(QStringLiteral("form.pdf")))
        << "the open form took the data: " << person.MainWindow()->windowTitle().toStdString();
    EXPECT_EQ(qx::test::PageAnnotsOf(*ActiveDocument()->GetPDFDocument(), 0, "Square").size(), 1u);
    // What came in is not saved yet: the document and its form are modified, so that closing
    // would ask.
    EXPECT_TRUE(ActiveDocument()->IsModified());
    EXPECT_TRUE(ActiveDocument()->IsFormModified());
    EXPECT_TRUE(person.MainWindow()->windowTitle().contains(QLatin1Char('*')))
        << person.MainWindow()->windowTitle().toStdString();
    qx::pdfcore::OpenResult saved = SaveAndRead(form);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(qx::test::FormFieldValue(saved.document, "first"), QStringLiteral("Ada"));
    EXPECT_EQ(qx::test::FormFieldValue(saved.document, "third"), QStringLiteral("Byron"));
    EXPECT_EQ(qx::test::PageAnnotsOf(saved.document, 0, "Square").size(), 1u);
}

// FDF data that does not name its form (as pdftk's generate_fdf writes it, then edited), chosen
// in File > Open while the form is open: the open form takes it, nothing is asked and no second
// tab opens. Data whose fields no open form has is asked about, with a text and a caption that
// say what is wanted. The Open dialog lists PDF, FDF, XFDF and all files.
TEST_F(FormsJourney, AnFdfWithoutItsFormsNameFillsTheOpenFormItBelongsTo)
{
    const QString form = person.WriteFile(QStringLiteral("form.pdf"), qx::test::FormFilesPdf());
    const QString fdf = person.WriteFile(QStringLiteral("generated.fdf"),
        "%FDF-1.2\n%\xe2\xe3\xcf\xd3\n1 0 obj \n<<\n/FDF \n<<\n/Fields [\n<<\n/V (Edited)\n/T "
        "(first)\n>> \n<<\n/V ()\n/T (second)\n>> \n<<\n/V (Too)\n/T (third)\n>>]\n>>\n>>\n"
        "endobj \ntrailer\n\n<<\n/Root 1 0 R\n>>\n%%EOF\n");
    const QString stranger = person.WriteFile(QStringLiteral("stranger.fdf"),
        "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [<< /T (nowhere) /V (x) >>] >> >>\nendobj\n"
        "trailer\n<< /Root 1 0 R >>\n%%EOF\n");
    ASSERT_TRUE(person.Start({form}));
    program.Prompter().clear();
    program.Prompter().answerOpenFile({fdf});
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
    ASSERT_TRUE(person.WaitUntil([&] {
        return ActiveDocument() &&
            qx::test::FormFieldValue(*ActiveDocument()->GetPDFDocument(), "first") ==
            QLatin1String("Edited");
    }));
    person.Settle();
    EXPECT_EQ(qx::test::FormFieldValue(*ActiveDocument()->GetPDFDocument(), "third"),
        QStringLiteral("Too"));
    EXPECT_EQ(person.TabTitles().size(), 1) << person.TabTitles().join(u',').toStdString();
    EXPECT_TRUE(person.MainWindow()->windowTitle().startsWith(QStringLiteral("form.pdf")))
        << person.MainWindow()->windowTitle().toStdString();
    ASSERT_EQ(program.Prompter().count(), 1) << "only the Open dialog was shown";
    const QString filter = program.Prompter().records(qx::platform::PromptKind::OpenFile)[0].filter;
    for (const char* pattern : {"*.pdf", "*.fdf", "*.xfdf", "(*)"})
        EXPECT_TRUE(filter.contains(QLatin1String(pattern), Qt::CaseInsensitive))
            << pattern << " in " << filter.toStdString();

    // Data for no open form: the person is told what is asked, then picks the open form.
    program.Prompter().clear();
    program.Prompter().answerOpenFile({stranger});
    program.Prompter().answerMessageBox(qx::platform::IDOK);
    program.Prompter().answerOpenFile({form});
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
    person.Settle();
    const QList<qx::platform::PromptRecord> asked =
        program.Prompter().records(qx::platform::PromptKind::MessageBox);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("stranger.fdf")))
        << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("does not say which PDF form")));
    EXPECT_FALSE(asked[0].caption.isEmpty());
    const QList<qx::platform::PromptRecord> dialogs =
        program.Prompter().records(qx::platform::PromptKind::OpenFile);
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_TRUE(dialogs[1].caption.contains(QStringLiteral("stranger.fdf")))
        << dialogs[1].caption.toStdString();
    EXPECT_EQ(person.TabTitles().size(), 1) << "the open form was taken, not opened again";

    qx::pdfcore::OpenResult saved = SaveAndRead(form);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(qx::test::FormFieldValue(saved.document, "first"), QStringLiteral("Edited"));
    EXPECT_EQ(qx::test::FormFieldValue(saved.document, "third"), QStringLiteral("Too"));
}

// XFDF data that does not name its form, chosen in File > Open while the form is open: it fills
// the open form when that form has every field given a value (nested names joined with "."), as
// FDF data does; otherwise the person is asked for the form (here: cancelled, nothing changes).
TEST_F(FormsJourney, AnXfdfWithoutItsFormsNameFillsTheOpenFormItBelongsTo)
{
    const QString form = person.WriteFile(QStringLiteral("form.pdf"), qx::test::FormFilesPdf());
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                            "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><fields>";
    struct Row {
        const char* name;
        QByteArray xfdf;
        bool fills;
    };
    const Row rows[] = {
        {"own fields and comments",
            QByteArray(qx::test::FormFilesXfdf()).replace("<f href=\"form.pdf\"/>", ""), true},
        {"a field of no open form",
            head +
                "<field name=\"first\"><value>Changed</value></field><field name=\"nowhere\">"
                "<value>x</value></field></fields></xfdf>",
            false},
        {"a nested name the form lacks",
            head +
                "<field name=\"first\"><field name=\"inner\"><value>Changed</value></field>"
                "</field></fields></xfdf>",
            false},
        {"a list without values", head + "<field name=\"first\"/></fields></xfdf>", false},
    };
    ASSERT_TRUE(person.Start({form}));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString xfdf =
            person.WriteFile(QStringLiteral("data %1.xfdf").arg(QLatin1String(row.name)), row.xfdf);
        program.Prompter().clear();
        program.Prompter().answerOpenFile({xfdf});
        program.Prompter().answerMessageBox(qx::platform::IDCANCEL);
        ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
        person.Settle();
        // The first row fills the form; what the others hold reaches it nowhere.
        EXPECT_EQ(qx::test::FormFieldValue(*ActiveDocument()->GetPDFDocument(), "first"),
            QStringLiteral("Grace"));
        EXPECT_EQ(person.TabTitles().size(), 1) << person.TabTitles().join(u',').toStdString();
        const auto asked = program.Prompter().records(qx::platform::PromptKind::MessageBox);
        ASSERT_EQ(asked.size(), row.fills ? 0 : 1);
        if (!row.fills) {
            EXPECT_TRUE(asked[0].text.contains(QStringLiteral("does not say which PDF form")));
        }
    }
    EXPECT_EQ(qx::test::FormFieldValue(*ActiveDocument()->GetPDFDocument(), "third"),
        QStringLiteral("Hopper"));
    EXPECT_EQ(qx::test::PageAnnotsOf(*ActiveDocument()->GetPDFDocument(), 0, "Ink").size(), 1u);
}

TEST_F(FormsJourney, AnXfdfOnTheCommandLineOpensItsPdfWithItsValuesAndComments)
{
    const QString form = person.WriteFile(QStringLiteral("form.pdf"), qx::test::FormFilesPdf());
    const QString xfdf = person.WriteFile(QStringLiteral("data.xfdf"), qx::test::FormFilesXfdf());
    ASSERT_TRUE(person.Start({xfdf}));
    ASSERT_TRUE(person.WaitUntil([&] { return ActiveDocument() != nullptr; }));
    EXPECT_TRUE(person.MainWindow()->windowTitle().startsWith(QStringLiteral("form.pdf")))
        << person.MainWindow()->windowTitle().toStdString();
    EXPECT_TRUE(ActiveDocument()->IsModified()) << "the data is not in the file yet";
    qx::pdfcore::OpenResult saved = SaveAndRead(form);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(qx::test::FormFieldValue(saved.document, "first"), QStringLiteral("Grace"));
    EXPECT_EQ(qx::test::FormFieldValue(saved.document, "third"), QStringLiteral("Hopper"));
    ASSERT_EQ(qx::test::PageAnnotsOf(saved.document, 0, "Squiggly").size(), 1u);
    EXPECT_EQ(qx::test::PageAnnotsOf(saved.document, 0, "Squiggly")[0].get("QuadPoints").size(), 8);
    ASSERT_EQ(qx::test::PageAnnotsOf(saved.document, 0, "Ink").size(), 1u);
    EXPECT_EQ(qx::test::PageAnnotsOf(saved.document, 0, "Ink")[0].get("InkList").size(), 2);
    ASSERT_EQ(qx::test::PageAnnotsOf(saved.document, 0, "Text").size(), 1u);
    EXPECT_EQ(qx::test::PageAnnotsOf(saved.document, 0, "Text")[0].get("Contents").toText(),
        QStringLiteral("one\rtwo"));
}

// A value typed into a field marks the form changed: closing asks (Cancel keeps the document);
// after a save the mark is gone and closing asks nothing.
TEST_F(FormsJourney, AFieldEditMarksTheFormChangedUntilSavedAndClosingAsksMeanwhile)
{
    const QString form = person.WriteFile(QStringLiteral("form.pdf"), qx::test::FormFilesPdf());
    ASSERT_TRUE(person.Start({form}));
    EXPECT_FALSE(ActiveDocument()->IsFormModified());
    ASSERT_TRUE(person.ClickPage(0, 60, 355));
    person.Type(QStringLiteral("Ada"));
    person.Key(Qt::Key_Tab);
    person.Settle();
    EXPECT_TRUE(ActiveDocument()->IsFormModified());
    program.Prompter().clear();
    program.Prompter().answerMessageBox(qx::platform::IDCANCEL);
    person.Key(Qt::Key_W, Qt::ControlModifier);
    person.Settle();
    EXPECT_EQ(program.Prompter().records(qx::platform::PromptKind::MessageBox).size(), 1);
    ASSERT_EQ(person.TabTitles().size(), 1) << "Cancel kept the document";
    qx::pdfcore::OpenResult saved = SaveAndRead(form);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(qx::test::FormFieldValue(saved.document, "first"), QStringLiteral("Ada"));
    EXPECT_FALSE(ActiveDocument()->IsFormModified());
    program.Prompter().clear();
    person.Key(Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return person.TabTitles().isEmpty(); }));
    EXPECT_EQ(program.Prompter().records(qx::platform::PromptKind::MessageBox).size(), 0);
}

TEST_F(FormsJourney, TabAndShiftTabWalkTheFieldsWhileTyping)
{
    const QString form = person.WriteFile(QStringLiteral("form.pdf"), qx::test::FormFilesPdf());
    ASSERT_TRUE(person.Start({form}));
    ASSERT_TRUE(person.ClickPage(0, 60, 355));
    person.Type(QStringLiteral("Ada"));
    person.Key(Qt::Key_Tab);
    person.Type(QStringLiteral(" Lovelace"));
    person.Key(Qt::Key_Tab);
    person.Type(QStringLiteral("1815"));
    // Back to the first field, which gets more text at its end.
    person.Key(Qt::Key_Backtab, Qt::ShiftModifier);
    person.Key(Qt::Key_Backtab, Qt::ShiftModifier);
    person.Key(Qt::Key_End);
    person.Type(QStringLiteral("!"));
    person.Key(Qt::Key_Tab);
    person.Settle();
    qx::pdfcore::OpenResult saved = SaveAndRead(form);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(qx::test::FormFieldValue(saved.document, "first"), QStringLiteral("Ada!"));
    EXPECT_EQ(qx::test::FormFieldValue(saved.document, "second"), QStringLiteral(" Lovelace"));
    EXPECT_EQ(qx::test::FormFieldValue(saved.document, "third"), QStringLiteral("1815"));
}

// A multiline field holding a paragraph of 1 MB (pikepdf writes it): a click into it, letters
// typed at its start and its end, Tab to the next field and Ctrl+S. pikepdf reads the saved
// value back: the letters stand where they were typed and the rest is whole.
TEST_F(FormsJourney, ALongValueIsTypedIntoTabbedOutOfAndSavedWhole)
{
    const QString form = person.WriteFile(QStringLiteral("long.pdf"), {});
    const QString original = person.WriteFile(QStringLiteral("value.txt"), {});
    const QString script = QStringLiteral(QX_JOURNEY_DIR "/long_field_form.py");
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {script, form, original}) != 0)
        GTEST_SKIP() << "pikepdf could not write the form";
    QFile originalFile(original);
    ASSERT_TRUE(originalFile.open(QIODevice::ReadOnly));
    const QByteArray value = originalFile.readAll();
    ASSERT_GE(value.size(), 1 << 20);
    ASSERT_TRUE(person.Start({form}));
    ASSERT_TRUE(person.ClickPage(0, 60, 370));
    person.Key(Qt::Key_Home, Qt::ControlModifier);
    person.Type(QStringLiteral("Ada "));
    person.Key(Qt::Key_End, Qt::ControlModifier);
    person.Type(QStringLiteral("The end."));
    person.Key(Qt::Key_Tab);
    person.Type(QStringLiteral("next"));
    person.Key(Qt::Key_Tab);
    person.Settle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return !ActiveDocument()->IsModified(); }));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), form}), 0);
    // Lines of small text fill the field: judged at 144 dpi, where the renderers' differing
    // Helvetica faces weigh less than at 72.
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(form, 0, 144))
        EXPECT_TRUE(r.ran && r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    qx::pdfcore::OpenResult saved = Document::open(form);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(qx::test::FormFieldValue(saved.document, "after"), QStringLiteral("next"));

    const QString readBack = person.WriteFile(QStringLiteral("saved.txt"), {});
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("/usr/bin/python3"), {script, "--read", form, readBack}),
        0);
    QFile savedFile(readBack);
    ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
    const QByteArray got = savedFile.readAll();
    EXPECT_EQ(got.size(), value.size() + 12);
    EXPECT_TRUE(got.startsWith("Ada Sentence 1 tells")) << got.left(40).constData();
    EXPECT_TRUE(got.endsWith("lazy dog. The end.")) << got.right(40).constData();
    EXPECT_TRUE(got.mid(4, value.size()) == value) << "the value between the letters is whole";
}

}  // namespace
