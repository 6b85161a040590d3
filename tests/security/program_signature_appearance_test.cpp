// The signature module in the running program: found by its name in its row, its preferences,
// folder, handlers, outside-signer slot and page bitmaps; the Standard Style of a test
// certificate written into a signature widget's appearance, saved, checked by other PDF tools,
// reopened and shown by the view, and painted the same by the Signature Preview control.
#include "program_fixture.h"
#include "saved_file_check.h"
#include "signed_pdf.h"

#include "document/core_annot.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "security/signature/sig_ctrl.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_preview.h"
#include "security/signature/sig_style.h"
#include "view/doc_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace qx::security::test;
using qx::test::ProgramFixture;

// Dark pixels of the image inside the rectangle.
int inkIn(const QImage& image, const QRect& rect)
{
    // The rectangle is clipped to the image, so one that reaches outside is counted only where it
    // overlaps. Both ends are inclusive, as QRect's bottom() and right() name the last row and
    // column inside.
    int ink = 0;
    for (int y = std::max(0, rect.top()); y <= std::min(image.height() - 1, rect.bottom()); ++y)
        for (int x = std::max(0, rect.left()); x <= std::min(image.width() - 1, rect.right()); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return ink;
}

// The text pdftotext finds in a rectangle of page 1 (points, from the top left).
QString textIn(const QString& pdf, int x, int y, int w, int h)
{
    // pdftotext takes the area in pixels at its default of 72 dpi, where a pixel is a point, so
    // the numbers can be passed on as they are. The final "-" sends the text to standard output,
    // and simplified() joins wrapped lines with single spaces so that phrases can be matched
    // whole.
    QProcess run;
    run.start(QStringLiteral("pdftotext"),
        {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
            QStringLiteral("-x"), QString::number(x), QStringLiteral("-y"), QString::number(y),
            QStringLiteral("-W"), QString::number(w), QStringLiteral("-H"), QString::number(h), pdf,
            QStringLiteral("-")});
    run.waitForFinished(30000);
    return QString::fromUtf8(run.readAllStandardOutput()).simplified();
}

// Null when the host has no module of that name or when it is of another type.
CSG_Module* signatureModule(ProgramFixture& program)
{
    return dynamic_cast<CSG_Module*>(program.Host()->GetModuleByName("Signature"));
}

// The steps share one module and build on each other: defaults are read before anything is stored,
// and render counts are compared with a number taken just before the first render.
TEST(ProgramSignatureModuleTest, TheModuleAndItsServices)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CPE_AppImpl* host = program.Host();
    CSG_Module* module = signatureModule(program);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetName(), QByteArray("Signature"));
    EXPECT_EQ(CreateSignatureModule(nullptr, host), module) << "a second factory call";
    EXPECT_EQ(GetSignatureModule(host), module);

    // No values stored: the defaults.
    EXPECT_EQ(module->IsInstantlySign(), 1);
    EXPECT_EQ(module->IsShowNoCertPrompt(), 1);
    EXPECT_EQ(module->IsShowPESPDialog(), 1);
    EXPECT_EQ(module->IsNameSigned(), 0);
    EXPECT_EQ(module->IsOpenWithCheck(), 0);
    EXPECT_TRUE(module->GetDefaultSigner().isEmpty());
    EXPECT_TRUE(module->GetDefaultSigStyles().isEmpty());
    // Each value is the opposite of the default checked above, so a setter that stores nothing
    // would be noticed. The names are the keys as stored; "ShowNoCertPromet" is not spelled like
    // its accessors and has to match the stored key exactly.
    const struct {
        const char* name;
        void (CSG_Module::*set)(BOOL);
        BOOL (CSG_Module::*get)();
        BOOL value;
    } flags[] = {
        {"InstantlySign", &CSG_Module::SetInstantlySign, &CSG_Module::IsInstantlySign, 0},
        {"NameSigned", &CSG_Module::SetNameSigned, &CSG_Module::IsNameSigned, 1},
        {"OpenWithCheck", &CSG_Module::SetOpenWithCheck, &CSG_Module::IsOpenWithCheck, 1},
        {"ShowNoCertPromet", &CSG_Module::SetShowNoCertPrompt, &CSG_Module::IsShowNoCertPrompt, 0},
        {"ShowPESPDialog", &CSG_Module::SetShowPESPDialog, &CSG_Module::IsShowPESPDialog, 0},
    };
    IReader_RegistryManager* registry = host->GetRegistryManager();
    ASSERT_NE(registry, nullptr);
    for (const auto& f : flags) {
        (module->*f.set)(f.value);
        // Reads each flag back twice, through the getter and straight from the registry, so that a
        // value kept only in memory fails. The fallback -1 is neither 0 nor 1 and shows a missing
        // key.
        EXPECT_EQ((module->*f.get)(), f.value) << f.name;
        EXPECT_EQ(
            registry->GetProfileInt(QStringLiteral("Signature"), QString::fromLatin1(f.name), -1),
            f.value)
            << f.name;
    }
    // Stores a value the setter was not used for: any 7 in the registry has to be read as a plain
    // 1.
    registry->WriteProfileInt(QStringLiteral("Signature"), QStringLiteral("NameSigned"), 7);
    EXPECT_EQ(module->IsNameSigned(), 1) << "0 or 1";
    module->SetDefaultSigner(QStringLiteral("Ann Lee"));
    module->SetDefaultSigStyles(QStringLiteral("Standard Style"));
    EXPECT_EQ(module->GetDefaultSigner(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(module->GetDefaultSigStyles(), QStringLiteral("Standard Style"));

    QString folder;
    module->GetSignatureFolder(folder);
    QString appData;
    host->GetAppDataFolder(appData);
    EXPECT_TRUE(folder.startsWith(appData));
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/Signature/")));
    // Asking for the folder is enough to have it on disk; nothing here creates it.
    EXPECT_TRUE(QDir(folder).exists());

    // The handlers, and the outside-signer slot through the host.
    ISG_SignatureHandlersMgr* handlers = module->GetHandlersMgr();
    ASSERT_NE(handlers, nullptr);
    EXPECT_NE(handlers->FindHandlerByName(kSubFilterDetached), nullptr);
    EXPECT_NE(handlers->FindHandlerByName(kSubFilterSha1), nullptr);
    EXPECT_EQ(host->GetSignature3Handler(), module);
    EXPECT_EQ(host->CallSignature3Handler(nullptr), 0);
    EXPECT_EQ(module->GetOutsideSigner(), nullptr);
    // A stand-alone signer that does no work. The test compares only its address, to see which
    // object the slot holds.
    struct NoSigner : ISG_OutsideSigner {
        int Sign(const Certificate*, const std::uint8_t*, int, QByteArray*) override { return 1; }
        int Verify(const std::uint8_t*, int, const std::uint8_t*, int) override { return 1; }
    } signer;
    EXPECT_EQ(host->CallSignature3Handler(&signer), 1);
    EXPECT_EQ(module->GetOutsideSigner(), &signer);
    EXPECT_EQ(host->CallSignature3Handler(nullptr), 0);
    EXPECT_EQ(module->GetOutsideSigner(), &signer) << "null changes nothing";

    // A page bitmap is rendered once and kept until the cache is emptied.
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    CPE_CorePage* page = doc->GetPage(0)->GetPDFPage();
    ASSERT_NE(page, nullptr);
    // A slice no loaded machine runs out of, so that only the zero slice below leaves null.
    constexpr int kGenerousSliceMs = 60000;
    module->SetPageRenderSlice(kGenerousSliceMs);
    // Later counts are relative to this one, so renders made while the program opened the file do
    // not matter.
    const int renders = module->GetPageRenderCount();
    const qx::pdfcore::Bitmap* bitmap = module->GetPageBitmap(page);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width(), 300);
    EXPECT_EQ(bitmap->height(), 400);
    EXPECT_EQ(bitmap->pixel(2, 2), 0xffffffffu) << "white paper";
    // The same pointer and a count raised by only one show that the second request was served from
    // the cache.
    EXPECT_EQ(module->GetPageBitmap(page), bitmap);
    EXPECT_EQ(module->GetPageRenderCount(), renders + 1);
    // The earlier bitmap pointer is not used past this call, since the cache that handed it out
    // has been emptied.
    module->ClearPageBitmaps();
    ASSERT_NE(module->GetPageBitmap(page), nullptr);
    EXPECT_EQ(module->GetPageRenderCount(), renders + 2);

    // A render that does not finish in its slice leaves null, and null stays: a page of
    // 100000 rectangles, which no machine draws in no time (a blank page may finish at once).
    std::string rects;
    // Each pass adds one 1 by 1 rectangle and keeps it on the page: i = 301 gives "1 301 1 1 re
    // f".
    for (int i = 0; i < 100000; ++i)
        rects += std::to_string(i % 300) + " " + std::to_string(i % 400) + " 1 1 re f\n";
    // An object's number is its place in this list, starting at 1, so the page's /Contents 4 0 R
    // is the fourth entry. /Length is taken from the string itself and stays right if the count of
    // rectangles changes.
    const QByteArray heavy = qx::forms::test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(rects.size()) + " >>\nstream\n" + rects + "endstream",
    });
    const QString heavyPath = program.Folder() + QStringLiteral("/heavy.pdf");
    QFile heavyFile(heavyPath);
    ASSERT_TRUE(heavyFile.open(QIODevice::WriteOnly));
    heavyFile.write(heavy);
    // Closing flushes the bytes to disk before the program reads the file.
    heavyFile.close();
    ASSERT_TRUE(program.Open(heavyPath));
    CPE_CorePage* heavyPage = program.ActiveView()->GetDocFacade()->GetPage(0)->GetPDFPage();
    ASSERT_NE(heavyPage, nullptr);
    // The cache is emptied before the slice is cut to zero, so the next request has to render and
    // cannot be answered by an older bitmap.
    module->ClearPageBitmaps();
    module->SetPageRenderSlice(0);
    EXPECT_EQ(module->GetPageBitmap(heavyPage), nullptr);
    EXPECT_EQ(module->GetPageBitmap(heavyPage), nullptr);
    // Two requests but only one more render: the failed result is kept like a finished one, so an
    // unfinishable page is not started again on each request.
    EXPECT_EQ(module->GetPageRenderCount(), renders + 3);
    module->SetPageRenderSlice(kGenerousSliceMs);
    EXPECT_EQ(module->GetPageBitmap(heavyPage), nullptr) << "until the cache is emptied";
    module->ClearPageBitmaps();
    EXPECT_NE(module->GetPageBitmap(heavyPage), nullptr);
}

// Follows one appearance from the style through the saved file to text extraction, two other
// renderers, the program's own view and the preview control. All of them look at the same 200 by
// 50 field, each in its own coordinates.
TEST(ProgramSignatureModuleTest, StandardStyleWrittenIntoAWidgetShowsEverywhere)
{
    ProgramFixture program;
    // Object 4 is the widget, 5 its empty normal appearance and 6 the signature value. The test
    // writes into object 5 by number below, so the order of entries must stay. The widget's /Rect
    // and the form's /BBox are both 200 by 50, so the appearance is shown unscaled.
    const QByteArray file = qx::forms::test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature_0) /F 4 /P 3 0 R "
        "/Rect [50 300 250 350] /AP << /N 5 0 R >> /V 6 0 R >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 200 50] /Resources << >> /Length 0 >>\n"
        "stream\n\nendstream",
        // A value: MuPDF draws its own mark on signature fields without one.
        "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
        "/ByteRange [0 10 20 10] /Contents <3000> >>",
    });
    const QString path = program.Folder() + QStringLiteral("/field.pdf");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    CSG_Module* module = signatureModule(program);
    ASSERT_NE(module, nullptr);

    // Static, so the slow RSA key generation happens once per process even when the test is
    // repeated.
    static const PrivateKey key = PrivateKey::generateRsa(2048);
    // The preview and the control are both given this object's address, so it has to live until
    // the end of the test.
    const Certificate cert = makeCertificate(key, CertRequest());
    CSG_SigStyleData styles(module);
    const std::unique_ptr<tagSG_SIGSTYLE> standard = styles.CreateDefaultStyle();
    ASSERT_EQ(standard->sTitle, QStringLiteral("Standard Style"));
    CSG_SignaturePreview preview(nullptr, false, doc, module);
    // The box has the size of the form's /BBox, which is why the plain PWL_Matrix passed to
    // WriteAppearance is enough.
    ASSERT_EQ(preview.Create(QStringLiteral("Helvetica"), {0, 0, 200, 50}), 1);
    preview.ApplyStyle(*standard);
    preview.SetCertificate(&cert);
    // The object belongs to the open document, so what is written into it goes out with the save
    // that follows.
    const qx::pdfcore::Object appearance = qx::pdfcore::objectByNumber(*doc->GetPDFDocument(), 5);
    ASSERT_EQ(preview.WriteAppearance(appearance, PWL_Matrix()), 1);

    // At 288 dpi: the 25-point name's edges, drawn by the renderers' own Helvetica substitutes,
    // weigh less against its ink than at lower resolutions.
    const QString saved =
        qx::test::SaveChecked(program, doc, QStringLiteral("appearance.pdf"), 288);

    // The name in the left half, the lines with their labels in the right one.
    const QString left = textIn(saved, 50, 50, 100, 50);
    // pdftotext counts from the top: on the 400-point page the field's upper edge at 350 becomes y
    // = 50. The field runs from x = 50 to 250, so its halves start at 50 and 150.
    const QString right = textIn(saved, 150, 50, 100, 50);
    EXPECT_TRUE(left.contains(QStringLiteral("Ann Lee"))) << left.toStdString();
    // The label must be missing on the left, otherwise both halves could hold the same text and
    // the checks on the right would prove little.
    EXPECT_FALSE(left.contains(QStringLiteral("Digitally"))) << left.toStdString();
    EXPECT_TRUE(right.contains(QStringLiteral("Digitally signed by Ann Lee")))
        << right.toStdString();
    EXPECT_TRUE(right.contains(QStringLiteral("DN: "))) << right.toStdString();
    EXPECT_TRUE(right.contains(QStringLiteral("CN=Ann Lee"))) << right.toStdString();
    EXPECT_TRUE(right.contains(QStringLiteral("Date:"))) << right.toStdString();

    // pdftoppm and mutool draw ink in both halves of the field.
    const QRect leftHalf(52, 52, 96, 46);
    const QRect rightHalf(152, 52, 96, 46);
    QImage mutool;
    for (const QString tool : {QStringLiteral("pdftoppm"), QStringLiteral("mutool")}) {
        QString error;
        // At 72 dpi one pixel is one point, so the rectangles above can be used on the image
        // directly.
        const QImage page = qx::test::renderWithOther(tool, saved, 0, 72, &error);
        ASSERT_FALSE(page.isNull()) << error.toStdString();
        EXPECT_GT(inkIn(page, leftHalf), 20) << tool.toStdString();
        EXPECT_GT(inkIn(page, rightHalf), 20) << tool.toStdString();
        // Rows 120 to 399 lie below the field and must stay white, which shows that the appearance
        // does not spill out of its place.
        EXPECT_EQ(inkIn(page, QRect(0, 120, 300, 280)), 0) << tool.toStdString();
        if (tool == QLatin1String("mutool"))
            mutool = page.copy(50, 50, 200, 50);
    }

    // Reopened, the view shows it.
    program.Stop();
    ASSERT_TRUE(program.Start({saved}));
    ASSERT_TRUE(program.WaitForRendering());
    const QImage shot = program.PageWindow()->grab().toImage();
    // These are page coordinates with y pointing up, so the top left corner takes the larger y,
    // 350. ClientPoint turns them into window pixels, which keeps the check independent of zoom
    // and scroll position.
    const QPoint topLeft = program.ClientPoint(0, 50, 350);
    const QPoint bottomRight = program.ClientPoint(0, 250, 300);
    const QPoint middle = program.ClientPoint(0, 150, 325);
    EXPECT_GT(
        inkIn(shot, QRect(topLeft + QPoint(2, 2), QPoint(middle.x() - 2, bottomRight.y() - 2))),
        20);
    EXPECT_GT(
        inkIn(shot, QRect(QPoint(middle.x() + 2, topLeft.y() + 2), bottomRight - QPoint(2, 2))),
        20);

    // The Signature Preview control paints the same picture.
    CSG_Module* again = signatureModule(program);
    ASSERT_NE(again, nullptr);
    CSG_SignatureCtrl control(again, QStringLiteral("Helvetica"));
    // 200 by 50 for the picture plus a frame one pixel wide on each side. The two pixels tested
    // below lie on that frame, in the top left corner and in the last row, 51.
    control.resize(202, 52);
    control.ApplyStyle(*standard);
    control.SetCertificate(&cert);
    const QImage painted = control.grab().toImage();
    EXPECT_EQ(painted.pixel(0, 0) & 0xffffff, 0u) << "the frame";
    EXPECT_EQ(painted.pixel(100, 51) & 0xffffff, 0u);
    // Cuts the frame away, leaving the same 200 by 50 area that was copied from mutool's page, so
    // the two pictures can be compared pixel for pixel.
    const QImage inside = painted.copy(1, 1, 200, 50);
    EXPECT_GT(inkIn(inside, QRect(2, 2, 96, 46)), 20);
    EXPECT_GT(inkIn(inside, QRect(102, 2, 96, 46)), 20);
    ASSERT_FALSE(mutool.isNull());
    // Compared with a limit and not for equality, because the two renderers smooth and shape the
    // letters differently.
    EXPECT_LT(qx::test::pictureDifference(inside, mutool), 0.35);
}

}  // namespace
