// Combining files as a person does from the start page: "Combine PDF", the files added through
// the Add Files dialog's menu and the desktop's file dialog, a row moved up, OK; the combined
// document opens as "Combine1.pdf" and is saved under a chosen name. The saved file is checked by
// qpdf and the other renderers, its pages are read back in order by their text, and the form
// field of one of the files is kept.
#include "form_files.h"
#include "journey.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/textpage.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>

#include <cstring>
#include <string>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// Pages showing "Alpha 1", "Alpha 2".
QByteArray alphaPages()
{
    return ProgramFixture::PdfBytesOf(
        {"BT /F1 18 Tf 40 40 Td (Alpha 1) Tj ET\n", "BT /F1 18 Tf 40 40 Td (Alpha 2) Tj ET\n"});
}

// One page showing "Beta 1" with the text field "name" (value "Ada", drawn by its appearance).
QByteArray betaFormPage()
{
    const char* content = "BT /F1 18 Tf 40 40 Td (Beta 1) Tj ET";
    const std::string page = std::string("<< /Length ") + std::to_string(std::strlen(content)) +
        " >>stream\n" + content + "\nendstream";
    return qx::forms::test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) /DR "
        "<< /Font << /Helv 5 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 5 0 R "
        ">> >> /Contents 7 0 R /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /P 3 0 R /F 4 /FT /Tx /T (name) /V (Ada) /DA (/Helv 14 "
        "Tf 0 g) /Rect [20 300 220 330] /AP << /N 6 0 R >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 200 30] /Resources << /Font << /Helv 5 0 R "
        ">> >> /Length 33 >>stream\nBT /Helv 14 Tf 2 9 Td (Ada) Tj ET\nendstream",
        page,
    });
}

// The label each page of the file shows ("Alpha 1", "Beta 1").
QStringList combinedPageLabels(const qx::pdfcore::Document& doc)
{
    static const QRegularExpression label(QStringLiteral("(Alpha|Beta) \\d"));
    QStringList out;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QString text = qx::pdfcore::TextPage::load(doc, i).text();
        const QRegularExpressionMatch m = label.match(text);
        out << (m.hasMatch() ? m.captured(0) : text.simplified());
    }
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CombineJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};
};

TEST_F(CombineJourney, CombinePdfOnTheStartPageJoinsTheAddedFilesInListOrder)
{
    const QString alpha = person.WriteFile(QStringLiteral("alpha.pdf"), alphaPages());
    const QString beta = person.WriteFile(QStringLiteral("beta.pdf"), betaFormPage());
    const QString saved = program.Folder() + QStringLiteral("/combined.pdf");
    const QByteArray alphaBytes = readAll(alpha);
    const QByteArray betaBytes = readAll(beta);
    ASSERT_TRUE(person.Start());
    ASSERT_EQ(person.PageBox(), QStringLiteral("0 / 0"));
    for (const char* command : {"Edit PDF", "Create PDFs", "Combine PDF"})
        EXPECT_TRUE(person.IsShown(QString::fromLatin1(command))) << command;

    bool dialogShown = false;
    person.WhenWindowShown([&](QWidget* dialog) {
        dialogShown = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add Files"));
        // "Add Files..." opens a menu whose "Add Files..." asks the desktop for the files.
        program.Prompter().answerOpenFile({alpha, beta});
        person.WhenMenuShown([&](QMenu* menu) {
            ASSERT_NE(menu, nullptr);
            ASSERT_TRUE(person.ClickOn(person.FindIn(menu, QStringLiteral("Add Files..."))));
        });
        ASSERT_TRUE(person.Click(QStringLiteral("Add Files...")));
        ASSERT_TRUE(person.WaitUntil([&] {
            return person.IsShown(QStringLiteral("alpha.pdf")) &&
                person.IsShown(QStringLiteral("beta.pdf"));
        }));
        // The form's file goes first.
        ASSERT_TRUE(person.Click(QStringLiteral("beta.pdf")));
        ASSERT_TRUE(person.Click(QStringLiteral("Move Up")));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    ASSERT_TRUE(person.Click(QStringLiteral("Combine PDF")));
    ASSERT_TRUE(person.WaitUntil([&] { return dialogShown && program.PageCount() == 3; }));
    person.Settle();
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::OpenFile), 1);
    // The new, unsaved document's tab is marked as changed.
    EXPECT_EQ(person.TabTitles(), QStringList {QStringLiteral("Combine1.pdf *")});
    EXPECT_EQ(person.PageBox(), QStringLiteral("1 / 3"));
    // The listed files are read, never written.
    EXPECT_EQ(readAll(alpha), alphaBytes);
    EXPECT_EQ(readAll(beta), betaBytes);

    // A new document is saved under the name the person gives.
    program.Prompter().answerSaveFile(saved);
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return QFileInfo(saved).size() > 0; }));
    person.Settle();
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::SaveFile), 1);
    EXPECT_EQ(person.TabTitles(), QStringList {QStringLiteral("combined.pdf")});

    qx::test::ExpectSoundFile(saved);
    qx::pdfcore::OpenResult result = qx::pdfcore::Document::open(saved);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(combinedPageLabels(result.document),
        (QStringList {
            QStringLiteral("Beta 1"), QStringLiteral("Alpha 1"), QStringLiteral("Alpha 2")}));
    EXPECT_EQ(qx::test::PageAnnotsOf(result.document, 0, "Widget").size(), 1u);
    EXPECT_EQ(
        qx::test::FormFieldValue(result.document, QStringLiteral("name")), QStringLiteral("Ada"));
    EXPECT_TRUE(qx::test::PageAnnotsOf(result.document, 1, "Widget").empty());
}

// Combine is offered on the start page only, which shows while no document is open: a document
// open in a tab can never be in a combine's list, and stays as it was.
TEST_F(CombineJourney, CombineIsNotOfferedWhileADocumentIsOpen)
{
    const QString alpha = person.WriteFile(QStringLiteral("alpha.pdf"), alphaPages());
    ASSERT_TRUE(person.Start({alpha}));
    ASSERT_TRUE(person.WaitUntil([&] { return program.PageCount() == 2; }));
    person.Settle();
    EXPECT_FALSE(person.IsShown(QStringLiteral("Combine PDF")));
    EXPECT_EQ(person.TabTitles(), QStringList {QStringLiteral("alpha.pdf")});
    // With the last tab closed the start page and its Combine PDF are back.
    person.Key(Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return person.IsShown(QStringLiteral("Combine PDF")); }));
    EXPECT_TRUE(person.TabTitles().isEmpty());
}

}  // namespace
