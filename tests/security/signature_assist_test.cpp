// The Signature tool with the forms module's designer assist in the running program: a hover
// finds the drawn box under the pointer and a still click places the field on it; widgets and
// boxes over 40000 square points offer nothing; without the assist a still click creates nothing
// and with it a double click does nothing.
#include "journey.h"
#include "pdf_objects.h"
#include "program_fixture.h"
#include "signed_pdf.h"

#include "forms/base_form.h"
#include "host/app_impl.h"
#include "host/doc_view.h"
#include "host/page_view.h"
#include "host/pe_document.h"
#include "pdfcore/object.h"
#include "platform/cert_keys.h"
#include "security/signature/sig_annot_handler.h"
#include "security/signature/sig_event_handler.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_sign_doc_dlg.h"
#include "security/signature/sig_signatures.h"
#include "security/signature/sig_signing.h"
#include "security/signature/sig_tool.h"
#include "security/signature/sig_ui_mgr.h"

#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace qx::security::test;
using qx::pdfcore::IntRect;
using qx::pdfcore::Rect;
using qx::test::ProgramFixture;

// A 400 x 200 page with three stroked boxes: 100 x 40 at (30, 120), one under a text field
// at (160, 120), and a 370 x 170 frame around everything.
QByteArray boxesPdf()
{
    const std::string content =
        "1 w 0 0 0 RG 30 120 100 40 re S 160 120 100 40 re S 10 10 370 170 re S";
    return qx::test::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R /Annots [5 0 R] "
        ">>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [160 120 260 160] /P 3 0 R /F 4 "
        ">>",
    });
}

bool near(const IntRect& a, const IntRect& b, int by)
{
    return std::abs(a.x0 - b.x0) <= by && std::abs(a.y0 - b.y0) <= by &&
        std::abs(a.x1 - b.x1) <= by && std::abs(a.y1 - b.y1) <= by;
}

class SignatureAssist : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(person.Start());
        module = GetSignatureModule(program.Host());
        ASSERT_NE(module, nullptr);
        const QString path = program.Folder() + QStringLiteral("/boxes.pdf");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(boxesPdf());
        file.close();
        ASSERT_TRUE(program.Open(path));
        ASSERT_TRUE(program.WaitForRendering());
        document = program.Host()->GetActiveDocument();
        ASSERT_NE(document, nullptr);
        pageView = document->GetCurrentDocView()->GetPageView(0);
        ASSERT_NE(pageView, nullptr);
        forms = GetBaseFormInterface(program.Host());
        ASSERT_NE(forms, nullptr);
        tool = module->GetUIMgr()->GetTool();
        tool->SetMode(0);
        tool->Activate();
        ASSERT_TRUE(tool->IsCurrent());
        // A signing ID; a placed field is signed in the open document, with no note.
        const PrivateKey key = PrivateKey::generateRsa(2048);
        QFile id(qx::platform::userStoreFolder(QStringLiteral("My")) + QStringLiteral("/id.p12"));
        ASSERT_TRUE(id.open(QIODevice::WriteOnly));
        id.write(qx::platform::exportPkcs12(makeCertificate(key, {}), key, QString()));
        id.close();
        module->SetInstantlySign(0);
        module->SetShowPESPDialog(0);
        CSG_SignatureC::SetDialogRunner([this](CSG_SignDocDlg& dialog) {
            ++dialogs;
            dialog.show();
            dialog.GetSignButton()->click();
            return dialog.result() == QDialog::Accepted;
        });
    }
    void TearDown() override { CSG_SignatureC::SetDialogRunner({}); }

    CSG_Signatures* collection() const
    {
        return module->GetEventHandler()->GetSigsMgr()->Find(document);
    }
    // The pointer rests at a page point until the tool has looked for a box there.
    void HoverAt(float x, float y)
    {
        ASSERT_TRUE(person.HoverAt(person.PageWindow(), program.ClientPoint(0, x, y)));
        EXPECT_TRUE(ProgramFixture::WaitFor([&] { return !tool->IsHoverPending(); }));
    }
    IntRect DeviceBox(const Rect& box) const
    {
        IntRect out;
        pageView->PageRectToDevice(box, &out);
        return out;
    }

    ProgramFixture program;
    qx::test::Journey person {program};
    CSG_Module* module = nullptr;
    IPDE_PEDocument* document = nullptr;
    IPDE_PageView* pageView = nullptr;
    IBaseForm* forms = nullptr;
    CSG_ToolHandler* tool = nullptr;
    int dialogs = 0;
};

TEST_F(SignatureAssist, AHoverFindsTheDrawnBoxAndAStillClickPlacesTheFieldOnIt)
{
    ASSERT_TRUE(forms->IsDesignerAssist()) << "on by default";
    const int slack = int(std::ceil(2 * pageView->GetZoom()));
    const IntRect box = DeviceBox({30, 120, 130, 160});
    struct Case {
        const char* name;
        float x, y;
        bool found;
    };
    const Case cases[] = {
        {"inside the box", 60, 140, true},
        {"over a text field", 210, 140, false},
        {"inside the large frame only", 300, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HoverAt(80, 140);
        ASSERT_TRUE(near(tool->GetFoundRect(), box, slack)) << "the box is offered first";
        HoverAt(c.x, c.y);
        if (c.found)
            EXPECT_TRUE(near(tool->GetFoundRect(), box, slack));
        else
            EXPECT_TRUE(tool->GetFoundRect().isEmpty());
    }

    HoverAt(80, 140);
    ASSERT_FALSE(tool->GetFoundRect().isEmpty());
    ASSERT_TRUE(person.ClickPage(0, 80, 140));
    person.Settle();
    EXPECT_EQ(dialogs, 1) << "the found box asks for the signer";
    ASSERT_EQ(collection()->CountFields(), 1);
    // (The box's edges fall on the first pixels inside its lines, then on whole device pixels.)
    const qx::pdfcore::Object placed = collection()->GetUnsigned(0)->GetWidgetDict().get("Rect");
    EXPECT_NEAR(placed.at(0).toReal(), 30, 1.5);
    EXPECT_NEAR(placed.at(1).toReal(), 120, 1.5);
    EXPECT_NEAR(placed.at(2).toReal(), 130, 1.5);
    EXPECT_NEAR(placed.at(3).toReal(), 160, 1.5);
    EXPECT_TRUE(tool->GetFoundRect().isEmpty()) << "the highlight goes with the placing";

    // With the assist a double click does nothing.
    ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, 300, 100)));
    person.Settle();
    EXPECT_EQ(dialogs, 1);
}

TEST_F(SignatureAssist, WithoutTheAssistAStillClickOnABoxCreatesNothing)
{
    forms->SetDesignerAssist(false);
    ASSERT_TRUE(person.HoverAt(person.PageWindow(), program.ClientPoint(0, 80, 140)));
    EXPECT_FALSE(tool->IsHoverPending()) << "no box is looked for";
    ASSERT_TRUE(person.ClickPage(0, 80, 140));
    person.Settle();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(collection()->CountFields(), 0);
}

}  // namespace
