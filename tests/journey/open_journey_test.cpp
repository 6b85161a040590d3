// Opening a document as a person does: from the command line, through the Open dialog, by
// dropping the file on the window; the document's first page and its page box are shown, and a
// page that can be read only in part is told once; a picture from the command line or the Open
// dialog opens as a new document made by the program's image route.
// Any other file is told to be no PDF.
#include "journey.h"

#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "shell/pdf_creator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

class OpenJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};
};

TEST_F(OpenJourney, CommandLineShowsTheFirstPageAndItsNumber)
{
    const QString path = person.WriteFile(QStringLiteral("three.pdf"), ProgramFixture::PdfBytes(3));
    ASSERT_TRUE(person.Start({path}));
    EXPECT_EQ(person.PageBox(), QStringLiteral("1 / 3"));
    EXPECT_GT(qx::test::SampledDarkPixels(person.GrabPage()), 20);
}

TEST_F(OpenJourney, APageReadOnlyInPartIsToldOnceAndTheDocumentGoesOn)
{
    const QString path = person.WriteFile(QStringLiteral("part.pdf"),
        ProgramFixture::PdfBytesOf({"BT /F1 18 Tf 40 300 Td (Before) Tj ET\n/Missing Do\n"
                                    "BT /F1 18 Tf 40 200 Td (After) Tj ET\n",
            "BT /F1 18 Tf 40 300 Td (Whole) Tj ET\n"}));
    ASSERT_TRUE(person.Start({path}));
    // Zoomed in with the main keyboard's "=/+" key: the page is drawn again each time.
    for (int i = 0; i < 3; ++i) {
        person.Key(Qt::Key_Equal, Qt::ControlModifier);
        person.Settle();
    }
    const auto boxes = program.Prompter().records(qx::platform::PromptKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(
        QStringLiteral("Page 1 could be read only in part; it shows what could be read.\n\n")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Missing"))) << boxes[0].text.toStdString();
    EXPECT_GT(qx::test::SampledDarkPixels(person.GrabPage()), 20);
    // The person goes on through the document.
    person.Key(Qt::Key_End);
    EXPECT_TRUE(person.WaitUntil([&] { return person.PageBox() == QStringLiteral("2 / 2"); }));
}

// A text file from the command line, then through File > Open: each time the person is told that
// it is not a PDF, and no tab opens.
TEST_F(OpenJourney, ATextFileIsToldToBeNoPdf)
{
    const QString notes = person.WriteFile(QStringLiteral("notes.txt"), "Shopping: bread, milk\n");
    ASSERT_TRUE(person.Start({notes}));
    ASSERT_TRUE(person.WaitUntil(
        [&] { return program.Prompter().count(qx::platform::PromptKind::MessageBox) == 1; }));
    EXPECT_EQ(program.Prompter().records(qx::platform::PromptKind::MessageBox)[0].text,
        QStringLiteral("Format Error: Not a PDF or corrupted."));
    program.Prompter().answerOpenFile({notes});
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
    ASSERT_TRUE(person.WaitUntil(
        [&] { return program.Prompter().count(qx::platform::PromptKind::MessageBox) == 2; }));
    EXPECT_EQ(program.Prompter().records(qx::platform::PromptKind::MessageBox)[1].text,
        QStringLiteral("Format Error: Not a PDF or corrupted."));
    EXPECT_TRUE(person.TabTitles().isEmpty()) << person.TabTitles().join(u',').toStdString();
}

// A red and white picture: from the command line, then through File > Open, each in a tab of its
// own whose document holds the picture on one page; Ctrl+S asks where to save it, starting in
// the picture's folder (not the program's working folder).
TEST_F(OpenJourney, APictureOpensAsANewDocument)
{
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(0, 0, 80, 120, QColor(220, 20, 20));
    const QString pictures = program.Folder() + QStringLiteral("/pictures");
    ASSERT_TRUE(QDir().mkpath(pictures));
    ASSERT_NE(QDir(pictures).absolutePath(), QDir::currentPath());
    const QString photo = pictures + QStringLiteral("/photo.jpg");
    const QString scan = pictures + QStringLiteral("/scan.png");
    ASSERT_TRUE(picture.save(photo, "JPEG"));
    ASSERT_TRUE(picture.save(scan, "PNG"));
    const struct {
        QString path;
        bool commandLine;
    } cases[] = {{photo, true}, {scan, false}};
    int tabs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        if (c.commandLine) {
            ASSERT_TRUE(person.Start({c.path}));
        } else {
            program.Prompter().answerOpenFile({c.path});
            ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
        }
        ++tabs;
        ASSERT_TRUE(person.WaitUntil([&] { return person.TabTitles().size() == tabs; }, 60000))
            << person.TabTitles().join(u',').toStdString();
        person.Settle();
        EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 0);
        EXPECT_EQ(person.PageBox(), QStringLiteral("1 / 1"));
        // The page shows the picture's red.
        const QImage page = person.GrabPage();
        int red = 0;
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2) {
                const QRgb p = page.pixel(x, y);
                red += qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90;
            }
        EXPECT_GT(red, 100);
        const auto& entries = program.MainFrame()->PDFCreator()->Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].source, c.path);
        qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(entries[0].output);
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ(opened.document.pageCount(), 1);

        const auto asked = [&] {
            return program.Prompter().records(qx::platform::PromptKind::SaveFile);
        };
        const size_t before = asked().size();
        person.Key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(person.WaitUntil([&] { return asked().size() == before + 1; }));
        EXPECT_EQ(asked().back().folder, pictures);
    }
}

}  // namespace
