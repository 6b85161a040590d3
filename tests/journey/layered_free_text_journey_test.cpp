// Free text of another producer's file as a person meets it: a stamp in a layer that is off is
// neither seen nor opened by a double click where it lies, and text without an appearance opens
// for editing at the size its /DA names, as the format toolbar's size box shows.
#include "journey.h"
#include "pdf_objects.h"

#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <string>
#include <vector>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// A 300 x 400 page: a blue "Paid in full" stamp at (50, 320)-(250, 360) in the layer "Stamps",
// which the file turns off, and two free texts without appearances in the layer "Notes": 24 pt
// "Big print" at (40, 220)-(280, 270) and 8 pt "Small print" at (40, 120)-(280, 170).
QByteArray layeredPdf()
{
    const std::string stamp =
        "0 0 1 rg 0 0 200 40 re f BT /Helv 20 Tf 1 1 1 rg 10 12 Td (Paid in full) Tj ET";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [4 0 R 5 0 R] /D << /OFF [4 0 R] "
        "/Order [4 0 R 5 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [6 0 R 8 0 R 9 0 R] "
        "/Resources << >> >>",
        "<< /Type /OCG /Name (Stamps) >>",
        "<< /Type /OCG /Name (Notes) >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [50 320 250 360] /F 4 /OC 4 0 R /Contents "
        "(Paid in full) /DA (/Helv 20 Tf 0 g) /AP << /N 7 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 200 40] /Resources << /Font << /Helv 10 0 R "
        ">> >> /Length " +
            std::to_string(stamp.size()) + " >>\nstream\n" + stamp + "\nendstream",
        "<< /Type /Annot /Subtype /FreeText /Rect [40 220 280 270] /F 4 /OC 5 0 R /Contents (Big "
        "print) /DA (/Helv 24 Tf 0 g) >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [40 120 280 170] /F 4 /OC 5 0 R /Contents "
        "(Small print) /DA (/Helv 8 Tf 0 g) >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    return qx::test::pdfFromObjects(objects);
}

// Blue pixels of a picture inside a rectangle.
int bluePixels(const QImage& image, const QRect& rect)
{
    int blue = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            blue += qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 80;
        }
    return blue;
}

class LayeredFreeTextJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};
};

TEST_F(LayeredFreeTextJourney, AStampOfALayerThatIsOffStaysUnseenAndTextOpensAtItsOwnSize)
{
    ASSERT_TRUE(person.Start({person.WriteFile(QStringLiteral("layers.pdf"), layeredPdf())}));
    ASSERT_TRUE(person.Click(QStringLiteral("Fit Page")));
    person.Settle();
    const QImage page = person.GrabPage();
    const QRect stamp(program.ClientPoint(0, 50, 360), program.ClientPoint(0, 250, 320));
    ASSERT_TRUE(page.rect().contains(stamp));
    EXPECT_EQ(bluePixels(page, stamp), 0) << "the stamp is not drawn";

    // A double click where the stamp lies opens nothing.
    const QString sizeTip = QStringLiteral("Change font size of selected text");
    ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, 150, 340)));
    person.Idle();
    EXPECT_FALSE(person.IsShown(sizeTip)) << "no text was opened for editing";

    const struct {
        const char* name;
        float y;  // a point inside its text
        const char* size;
    } texts[] = {{"Big print", 255, "24"}, {"Small print", 165, "8"}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, 50, t.y)));
        person.Idle();
        auto* size = person.FindWidget<QComboBox>(sizeTip);
        ASSERT_NE(size, nullptr) << "the format toolbar is shown";
        EXPECT_EQ(size->currentText(), QString::fromLatin1(t.size));
        person.Key(Qt::Key_Escape);
        person.Idle();
    }
    // The appearances the program made name those sizes too.
    ASSERT_NE(program.ActiveView(), nullptr);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_TRUE(doc && doc->GetPDFDocument());
    const qx::pdfcore::Object annots =
        qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).get("Annots");
    ASSERT_EQ(annots.size(), 3);
    for (int i = 1; i < 3; ++i) {
        const QByteArray content = annots.at(i).get("AP").get("N").readDecoded();
        EXPECT_TRUE(content.contains(QByteArray(" ") + texts[i - 1].size + " Tf"))
            << content.constData();
    }
}

}  // namespace
