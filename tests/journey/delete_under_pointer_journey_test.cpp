// Removing what the pointer rests on as a person does: each comment kind clicked with the hand
// tool, then Delete, Ctrl+X, Ctrl+Z and Ctrl+Y with the pointer left on it, each followed by the
// pointer moving away and back. The program keeps running, the comment goes and comes back as
// asked, and the file saved at the end holds what is left.
#include "form_files.h"
#include "journey.h"
#include "pdf_objects.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// One comment of the file and a point on it (page space).
struct Kind {
    const char* subtype;
    std::string dict;  // the keys after /Type /Annot /Subtype
    float x, y;
    bool cut = true;  // text markups go with Delete only: they are not cut or copied
};

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        {"Highlight",
            "/Rect [40 500 120 520] /QuadPoints [40 520 120 520 40 500 120 500] /C [1 1 0]", 80,
            510, false},
        {"Underline",
            "/Rect [160 500 240 520] /QuadPoints [160 520 240 520 160 500 240 500] /C [0 0 1]", 200,
            510, false},
        {"StrikeOut",
            "/Rect [280 500 360 520] /QuadPoints [280 520 360 520 280 500 360 500] /C [1 0 0]", 320,
            510, false},
        {"Squiggly",
            "/Rect [400 500 480 520] /QuadPoints [400 520 480 520 400 500 480 500] /C [0 1 0]", 440,
            510, false},
        {"Square", "/Rect [40 380 120 460] /C [1 0 0] /BS << /W 3 >>", 80, 381.5f},
        {"Circle", "/Rect [160 380 240 460] /C [0 0 1] /IC [0 0 1]", 200, 420},
        {"Line", "/Rect [275 375 365 465] /L [280 380 360 460] /C [1 0 0] /BS << /W 3 >>", 320,
            420},
        {"Polygon",
            "/Rect [395 375 485 465] /Vertices [400 380 480 380 440 460] /C [1 0 0] /IC [1 0 0]",
            440, 400},
        {"PolyLine",
            "/Rect [35 255 125 345] /Vertices [40 260 120 260 120 340] /C [1 0 0] /BS << /W 3 >>",
            80, 260},
        {"Ink", "/Rect [155 255 245 345] /InkList [[160 300 240 300]] /C [1 0 0] /BS << /W 3 >>",
            200, 300},
        {"Text", "/Rect [280 300 300 320] /Contents (A note) /C [1 1 0]", 290, 310},
        {"FreeText", "/Rect [400 260 480 340] /Contents (Boxed) /DA (/Helv 12 Tf 0 g)", 440, 300},
    };
    return all;
}

QByteArray commentsPdf()
{
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "",
    };
    std::string annots;
    for (size_t i = 0; i < kinds().size(); ++i) {
        annots += std::to_string(i + 4) + " 0 R ";
        objects.push_back("<< /Type /Annot /Subtype /" + std::string(kinds()[i].subtype) +
            " /P 3 0 R /F 4 /NM (c" + std::to_string(i) + ") " + kinds()[i].dict + " >>");
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 520 560] /Annots [" + annots + "] >>";
    return qx::forms::test::makePdf(objects);
}

class DeleteUnderPointerJourney : public ::testing::Test {
protected:
    int count(const char* subtype) const
    {
        IPDE_PEDocument* doc = program.Host() ? program.Host()->GetActiveDocument() : nullptr;
        return doc ? int(qx::test::PageAnnotsOf(*doc->GetPDFDocument(), 0, subtype).size()) : -1;
    }
    // The pointer moves away from the comment and back onto it, in steps as a hand does.
    void wiggle(const Kind& k)
    {
        for (const QPointF& p : {QPointF(k.x + 3, k.y), QPointF(k.x + 60, k.y - 40),
                 QPointF(k.x + 1, k.y), QPointF(k.x, k.y)})
            ASSERT_TRUE(person.HoverAt(person.PageWindow(), program.ClientPoint(0, p.x(), p.y())));
        person.Settle();
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(DeleteUnderPointerJourney, EachCommentKindDeletedCutUndoneAndRedoneUnderThePointer)
{
    const QString path = person.WriteFile(QStringLiteral("kinds.pdf"), commentsPdf());
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Actual Size")));
    ASSERT_TRUE(person.Click(QStringLiteral("Hand tool")));
    person.Settle();
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.subtype);
        ASSERT_EQ(count(k.subtype), 1);
        ASSERT_TRUE(person.ClickPage(0, k.x, k.y));
        person.Settle();
        person.Key(Qt::Key_Delete);
        wiggle(k);
        ASSERT_EQ(count(k.subtype), 0) << "Delete removed it";
        person.Key(Qt::Key_Z, Qt::ControlModifier);
        wiggle(k);
        ASSERT_EQ(count(k.subtype), 1) << "Ctrl+Z brought it back";
        person.Key(Qt::Key_Y, Qt::ControlModifier);
        wiggle(k);
        ASSERT_EQ(count(k.subtype), 0) << "Ctrl+Y removed it again";
        person.Key(Qt::Key_Z, Qt::ControlModifier);
        wiggle(k);
        ASSERT_EQ(count(k.subtype), 1);
        // Cut: the comment goes, comes back with Ctrl+Z, goes again with Ctrl+Y and back.
        ASSERT_TRUE(person.ClickPage(0, k.x, k.y));
        person.Settle();
        person.Key(Qt::Key_X, Qt::ControlModifier);
        wiggle(k);
        ASSERT_EQ(count(k.subtype), k.cut ? 0 : 1) << "Ctrl+X";
        if (k.cut) {
            person.Key(Qt::Key_Z, Qt::ControlModifier);
            wiggle(k);
            ASSERT_EQ(count(k.subtype), 1);
            person.Key(Qt::Key_Y, Qt::ControlModifier);
            wiggle(k);
            ASSERT_EQ(count(k.subtype), 0);
            person.Key(Qt::Key_Z, Qt::ControlModifier);
            wiggle(k);
            ASSERT_EQ(count(k.subtype), 1);
        }
        // Last: deleted for good, the pointer on its place.
        ASSERT_TRUE(person.ClickPage(0, k.x, k.y));
        person.Settle();
        person.Key(Qt::Key_Delete);
        wiggle(k);
        EXPECT_EQ(count(k.subtype), 0);
    }
    person.Key(Qt::Key_S, Qt::ControlModifier);
    person.Settle();
    qx::test::ExpectSoundFile(path);
    qx::pdfcore::OpenResult saved = qx::pdfcore::Document::open(path);
    ASSERT_TRUE(saved.ok());
    for (const Kind& k : kinds())
        EXPECT_TRUE(qx::test::PageAnnotsOf(saved.document, 0, k.subtype).empty()) << k.subtype;
}

// The pointer rests on a form field, a click types into it, and the document is closed with
// Ctrl+W (its changes not kept) while the pointer stays; then the pointer moves over what is
// left, and a second form document is opened and closed the same way.
TEST_F(DeleteUnderPointerJourney, AFormFieldUnderThePointerGoesWithItsDocument)
{
    const QString first = person.WriteFile(QStringLiteral("form.pdf"), qx::test::FormFilesPdf());
    const QString second = person.WriteFile(QStringLiteral("form2.pdf"), qx::test::FormFilesPdf());
    ASSERT_TRUE(person.Start({first}));
    for (const QString& path : {first, second}) {
        if (path == second) {
            program.Prompter().answerOpenFile({second});
            ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
            ASSERT_TRUE(person.WaitUntil([&] { return person.TabTitles().size() == 1; }));
            person.Settle();
        }
        const Kind field {"Widget", "", 60, 355};
        ASSERT_TRUE(person.ClickPage(0, field.x, field.y));
        person.Type(QStringLiteral("typed"));
        wiggle(field);
        // Closing asks whether to keep the change: no.
        program.Prompter().answerMessageBox(qx::platform::IDNO);
        person.Key(Qt::Key_W, Qt::ControlModifier);
        ASSERT_TRUE(person.WaitUntil([&] { return person.TabTitles().isEmpty(); }));
        for (const QPoint& p : {QPoint(300, 300), QPoint(310, 305), QPoint(200, 200)})
            ASSERT_TRUE(person.HoverAt(person.MainWindow(), p));
        person.Settle();
    }
    EXPECT_EQ(
        qx::test::FormFieldValue(qx::pdfcore::Document::open(first).document, "first"), QString())
        << "the change was not kept";
}

// A 400 x 400 page with a green 100 x 80 image at (220, 200), selected with the "Add Image"
// tool, then deleted, undone and redone with the pointer resting on it.
TEST_F(DeleteUnderPointerJourney, APageObjectDeletedUndoneAndRedoneUnderThePointer)
{
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /XObject << /ImG 5 "
        "0 R >> >> /Contents 4 0 R >>",
        "<< /Length 33 >>\nstream\nq 100 0 0 80 220 200 cm /ImG Do Q\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Length 3 >>\nstream\n\x10\xc0\x10\nendstream",
    };
    const QString path =
        person.WriteFile(QStringLiteral("image.pdf"), qx::test::pdfFromObjects(objects));
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Add Image")));
    person.Settle();
    const Kind image {"Image", "", 270, 240};
    auto green = [&] {
        const QRgb c = person.GrabPage().pixel(program.ClientPoint(0, 240, 220));
        return qGreen(c) > 150 && qRed(c) < 100;
    };
    ASSERT_TRUE(green());
    ASSERT_TRUE(person.ClickPage(0, image.x, image.y));
    person.Settle();
    person.Key(Qt::Key_Delete);
    wiggle(image);
    EXPECT_FALSE(green()) << "Delete removed it";
    person.Key(Qt::Key_Z, Qt::ControlModifier);
    wiggle(image);
    EXPECT_TRUE(green()) << "Ctrl+Z brought it back";
    person.Key(Qt::Key_Y, Qt::ControlModifier);
    wiggle(image);
    EXPECT_FALSE(green()) << "Ctrl+Y removed it again";
    person.Key(Qt::Key_Z, Qt::ControlModifier);
    wiggle(image);
    ASSERT_TRUE(green());
    ASSERT_TRUE(person.ClickPage(0, image.x, image.y));
    person.Settle();
    person.Key(Qt::Key_X, Qt::ControlModifier);
    wiggle(image);
    EXPECT_FALSE(green()) << "Ctrl+X removed it";
    person.Key(Qt::Key_Z, Qt::ControlModifier);
    wiggle(image);
    EXPECT_TRUE(green());
    person.Key(Qt::Key_S, Qt::ControlModifier);
    person.Settle();
    qx::test::ExpectSoundFile(path);
}

}  // namespace
