// A person laying out a form with the Annot tool (a placed note hands over to it): drags
// the unsigned signature field 50 pixels right, pulls its corner grip, copies it, pastes it into
// a second open document, and presses Ctrl+Z twice in the first one: the field is back where it
// was; the pasted field survives Ctrl+S in the second and is in the saved file.
#include "journey.h"
#include "pdf_objects.h"
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/registry_manager.h"
#include "host/tool.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"

#include <QProcess>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qx::pdfcore::Object;
using qx::test::Journey;
using qx::test::ProgramFixture;

QByteArray formPdf()
{
    return qx::test::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Sig /F 4 /P 3 0 R /T (Approval) "
        "/Rect [60 200 180 260] /MK << /BC [0 0 1] /BG [1 1 0.6] >> >>",
    });
}

QByteArray plainPdf()
{
    return qx::test::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
    });
}

// The /Rect of the first signature widget of page 0 of the document, or empty.
std::vector<double> signatureRect(const qx::pdfcore::Document& document)
{
    const Object annots = qx::pdfcore::pageDictionary(document, 0).get("Annots");
    for (int i = 0; i < annots.size(); ++i) {
        const Object annot = annots.at(i);
        if (!annot.get("FT").isName("Sig"))
            continue;
        const Object rect = annot.get("Rect");
        std::vector<double> out;
        for (int k = 0; k < rect.size(); ++k)
            out.push_back(rect.at(k).toReal());
        return out;
    }
    return {};
}

// Clicks the tab of the document (its title, with " *" once modified).
bool clickTab(Journey& person, const QString& name)
{
    for (const QString& title : person.TabTitles())
        if (title == name || title == name + QStringLiteral(" *"))
            return person.Click(title);
    ADD_FAILURE() << "no tab " << name.toStdString();
    return false;
}

qx::pdfcore::Document* activeDocument(ProgramFixture& program)
{
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    return doc ? doc->GetPDFDocument() : nullptr;
}

TEST(SignatureDesignJourney, MoveResizeCopyPasteAndUndo)
{
    ProgramFixture program;
    Journey person(program);
    const QString form = person.WriteFile(QStringLiteral("form.pdf"), formPdf());
    const QString other = person.WriteFile(QStringLiteral("other.pdf"), plainPdf());
    ASSERT_TRUE(person.Start({other, form}));
    person.Settle();
    // The person keeps no comment tool selected: a placed note hands over to the Annot tool,
    // which no control on screen selects directly.
    program.Host()->GetRegistryManager()->WriteProfileInt(
        QStringLiteral("Keep Tool"), QStringLiteral("Keep Tool Selected"), 0);
    ASSERT_TRUE(clickTab(person, QStringLiteral("form.pdf")));
    person.Settle();
    if (!person.IsShown(QStringLiteral("Highlight")))
        ASSERT_TRUE(person.Click(QStringLiteral("Comment")));
    person.Settle();
    ASSERT_TRUE(person.Click(QStringLiteral("Note")));
    ASSERT_TRUE(person.ClickPage(0, 20, 380));
    person.Settle();
    IPDE_Tool* tool = program.Host()->GetCurrentTool();
    ASSERT_TRUE(tool && tool->GetName() == "Annot");

    // Drag the field 50 pixels to the right.
    QWidget* page = person.PageWindow();
    ASSERT_NE(page, nullptr);
    const QPoint centre = program.ClientPoint(0, 120, 230);
    ASSERT_TRUE(person.DragAt(page, centre, centre + QPoint(50, 0)));
    person.Settle();
    const std::vector<double> moved = signatureRect(*activeDocument(program));
    ASSERT_EQ(moved.size(), 4u);
    const double pixelsPerPoint =
        program.ClientPoint(0, 100, 0).x() - program.ClientPoint(0, 0, 0).x();
    EXPECT_NEAR((moved[0] - 60) * pixelsPerPoint / 100, 50, 2);
    EXPECT_NEAR(moved[2] - moved[0], 120, 1);

    // Pull the top-right grip 30 pixels up and right.
    const QPoint corner = program.ClientPoint(0, float(moved[2]), float(moved[3]));
    ASSERT_TRUE(person.DragAt(page, corner, corner + QPoint(30, -30)));
    person.Settle();
    const std::vector<double> resized = signatureRect(*activeDocument(program));
    ASSERT_EQ(resized.size(), 4u);
    EXPECT_GT(resized[2] - resized[0], 125);
    EXPECT_GT(resized[3], moved[3] + 5);

    // Copy it and paste it into the other document.
    person.Key(Qt::Key_C, Qt::ControlModifier);
    person.Settle();
    ASSERT_TRUE(clickTab(person, QStringLiteral("other.pdf")));
    person.Settle();
    ASSERT_TRUE(person.ClickPage(0, 150, 340));
    person.Key(Qt::Key_V, Qt::ControlModifier);
    person.Settle();
    EXPECT_EQ(signatureRect(*activeDocument(program)).size(), 4u);

    // Two undos in the first document: the field is back at its rectangle.
    ASSERT_TRUE(clickTab(person, QStringLiteral("form.pdf")));
    person.Settle();
    person.Key(Qt::Key_Z, Qt::ControlModifier);
    person.Settle();
    person.Key(Qt::Key_Z, Qt::ControlModifier);
    person.Settle();
    const std::vector<double> back = signatureRect(*activeDocument(program));
    ASSERT_EQ(back.size(), 4u);
    const double want[4] = {60, 200, 180, 260};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(back[size_t(k)], want[k], 0.5) << k;

    // The pasted field is saved with the other document.
    ASSERT_TRUE(clickTab(person, QStringLiteral("other.pdf")));
    person.Settle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    person.Settle();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), other}), 0);
    const qx::pdfcore::OpenResult reopened = qx::pdfcore::Document::open(other);
    ASSERT_TRUE(reopened.ok());
    const qx::pdfcore::Document& saved = reopened.document;
    EXPECT_EQ(signatureRect(saved).size(), 4u);
    EXPECT_EQ(qx::pdfcore::catalog(saved).get("AcroForm").get("Fields").size(), 1);
}

}  // namespace
