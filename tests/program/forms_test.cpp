// Interactive forms in the running program: a form that asks for appearances gets them when it
// is saved, and an open action that hides a field leaves it hidden in the saved file.
#include "page_ink.h"
#include "program_fixture.h"

#include "../forms/pdf_objects.h"

#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/messages.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/ui_types.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <string>
#include <vector>

namespace {

using qx::forms::test::makePdf;
using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

// Text, check box, radio pair, combo box and list box without appearance streams; the open
// action hides the text field "secret".
QByteArray formPdf()
{
    // The widget dictionaries share these entries. "/P 3 0 R" names the page, so the page has to
    // stay the third object in the list below.
    const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R ";
    // Objects are numbered by their place in this list, starting at 1: catalog 1, pages 2, page 3,
    // "name" 4, up to "secret" 11. A new object belongs at the end, or the references and the
    // lookup of object 11 in the test must change too. The radio field, 6, has no widget of its
    // own but two kids, 7 and 8. That is why the page lists seven annotations while the form lists
    // six fields.
    return makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 9 0 R 10 0 R 11 "
        "0 R] /NeedAppearances true /DA (/Helv 0 Tf 0 g) >> /OpenAction << /S /Hide /T (secret) "
        ">> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 5 0 R 7 0 R 8 0 R 9 "
        "0 R 10 0 R 11 0 R] >>",
        "<< " + w + "/FT /Tx /T (name) /V (WWWWWW) /Rect [20 340 220 380] /DA (/Helv 24 Tf 0 g) >>",
        "<< " + w +
            "/FT /Btn /T (agree) /V /Yes /AS /Yes /Rect [20 300 40 320] /DA (/ZaDb 0 Tf 0 g) /MK "
            "<< /BC [0] >> >>",
        "<< /FT /Btn /Ff 49152 /T (pick) /V /b /Kids [7 0 R 8 0 R] >>",
        "<< " + w + "/Parent 6 0 R /Rect [20 260 40 280] /AS /Off /MK << /BC [0] >> >>",
        "<< " + w + "/Parent 6 0 R /Rect [60 260 80 280] /AS /Off /MK << /BC [0] >> >>",
        "<< " + w +
            "/FT /Ch /Ff 131072 /T (color) /Opt [(red) (green)] /V (green) /Rect [20 200 200 "
            "230] /DA (/Helv 14 Tf 0 g) >>",
        "<< " + w +
            "/FT /Ch /T (size) /Opt [(Small) (Medium) (Large)] /I [1] /V (Medium) /Rect [20 100 "
            "200 180] /DA (/Helv 14 Tf 0 g) >>",
        "<< " + w + "/FT /Tx /T (secret) /V (hidden) /Rect [20 20 200 60] /DA (/Helv 12 Tf 0 g) >>",
    });
}

// The result is checked in the saved file three ways: by its objects, by how other programs draw
// it, and by how a second run of this program draws it.
TEST(ProgramForms, SavingAFormThatNeedsAppearancesWritesThemAndKeepsTheHiddenField)
{
    ProgramFixture program;
    const QString path = program.Folder() + QStringLiteral("/form.pdf");
    {
        // The block ends the life of the QFile, which flushes and closes it before the program
        // opens the path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(formPdf());
    }
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetReaderInterForm(), nullptr);
    // Polling keeps the test independent of when the open action runs. The save must come after
    // it, or the copy could be written while the field still shows.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] {
        const Object secret = qx::pdfcore::objectByNumber(*doc->GetPDFDocument(), 11);
        // The value 2 in "F" is the annotation's Hidden flag.
        return (secret.get("F").toInt() & 2) != 0;
    }));

    const QString copy = program.Folder() + QStringLiteral("/saved.pdf");
    // The answer is set up before the command is sent, because the command asks for the file name
    // while it runs.
    program.Prompter().answerSaveFile(copy, 1);
    // The Save As command, as the tool pane's button sends it.
    qx::platform::sendMessage(program.MainFrame(), WM_COMMAND, 3160, 0);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return QFileInfo::exists(copy); }));
    program.Stop();
    // An exit code of 0 means that qpdf found neither errors nor warnings. If qpdf can't be
    // started, execute() returns a negative number and the test stops here as well.
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);

    qx::pdfcore::OpenResult saved = Document::open(copy);
    ASSERT_TRUE(saved.ok());
    const Object acroForm = qx::pdfcore::catalog(saved.document).get("AcroForm");
    // With the appearances stored, the request to build them has to go, or a reader would still be
    // told to make its own.
    EXPECT_FALSE(acroForm.contains("NeedAppearances"));
    const Object annots = qx::pdfcore::pageDictionary(saved.document, 0).get("Annots");
    // The count is asserted first, because the loops below would pass on an empty array.
    ASSERT_EQ(annots.size(), 7);
    for (int i = 0; i < annots.size(); ++i)
        EXPECT_FALSE(annots.at(i).get("AP").get("N").isNull()) << "widget " << i;
    for (int i = 0; i < annots.size(); ++i) {
        // The field is looked up by name, so its object number in the saved file doesn't matter.
        if (annots.at(i).get("T").toText() == QLatin1String("secret")) {
            EXPECT_NE(annots.at(i).get("F").toInt() & 2, 0);
        }
    }

    // Other programs draw the stored values: the text field's and the list box's text.
    const std::vector<QImage> renderings = qx::test::OtherRenderings(copy, program.Folder());
    ASSERT_EQ(renderings.size(), 2u);
    for (const QImage& image : renderings) {
        ASSERT_FALSE(image.isNull());
        // The four numbers are the field's /Rect from formPdf, in page units with y going up.
        EXPECT_GT(qx::test::InkIn(image, 20, 340, 220, 380), 50);  // "WWWWWW"
        EXPECT_GT(qx::test::InkIn(image, 20, 100, 200, 180), 50);  // the list box
        // This field has a value and, as checked above, an appearance stream. No ink therefore
        // means that the Hidden flag is obeyed, not that there was nothing to draw.
        EXPECT_EQ(qx::test::InkIn(image, 20, 20, 200, 60), 0);     // the hidden field
    }

    // Our own view draws the stored appearances too.
    ProgramFixture again;
    ASSERT_TRUE(again.Start());
    ASSERT_TRUE(again.Open(copy));
    ASSERT_TRUE(again.WaitForRendering());
    const QImage shot = again.PageWindow()->grab().toImage();
    // Page y 380 is the upper edge of the field, so it gives the top corner in the window. The cut
    // with the picture keeps the pixel reads below inside it.
    const QRect field = QRect(again.ClientPoint(0, 20, 380), again.ClientPoint(0, 220, 340))
                            .normalized()
                            .intersected(shot.rect());
    ASSERT_FALSE(field.isEmpty());
    int ink = 0;
    // QRect's bottom() and right() are the last pixels inside, hence "<=".
    for (int y = field.top(); y <= field.bottom(); ++y)
        for (int x = field.left(); x <= field.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 128)
                ++ink;
    EXPECT_GT(ink, 50);  // "WWWWWW"
}

TEST(ProgramForms, AFieldWithoutAppearanceShowsItsValueAndLeavesTheFileUnchanged)
{
    // No "NeedAppearances" in the form and no "AP" in the widget: only "V" and "DA".
    const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R ";
    const QByteArray pdf = makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R] >>",
        "<< " + w + "/FT /Tx /T (name) /V (WWWWWW) /Rect [20 340 220 380] /DA (/Helv 24 Tf 0 g) >>",
    });
    ProgramFixture program;
    const QString path = program.Folder() + QStringLiteral("/plain.pdf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf);
    }
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    const QRect field =
        QRect(program.ClientPoint(0, 20, 380), program.ClientPoint(0, 220, 340)).normalized();
    int ink = 0;
    ASSERT_TRUE(ProgramFixture::WaitFor(
        [&] {
            ProgramFixture::ProcessEvents();
            const QImage shot = program.PageWindow()->grab().toImage();
            const QRect inside = field.intersected(shot.rect());
            // The count starts again for each picture. Otherwise faint ink from several attempts
            // could add up to more than 50.
            ink = 0;
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    if (qGray(shot.pixel(x, y)) < 128)
                        ++ink;
            return ink > 50;
        },
        5000))
        << ink;  // "WWWWWW", before any click
    // Drawing the value must not mark the document as modified. The check comes after the ink was
    // seen, so the drawing has already happened.
    EXPECT_FALSE(program.ActiveView()->GetDocFacade()->IsModified());
}

}  // namespace
