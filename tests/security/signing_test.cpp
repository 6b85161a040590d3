// Signing written bytes: the byte range filled in over the name placeholder, the signature's
// digits in the reserved gap (the rest of it kept "0"), refusals that leave the bytes alone,
// and the output dialog's proposal.
#include "pdf_objects.h"
#include "qx_test_app.h"
#include "signed_pdf.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/cert_viewer.h"
#include "security/signature/sig_sign_doc_dlg.h"
#include "security/signature/sig_signing.h"
#include "security/signature/sig_tool.h"
#include "security/signature/sig_value.h"
#include "security/signature/signature_handler.h"

#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qx::security::test;
using qx::pdfcore::Document;
using qx::pdfcore::Object;

// Generated on the first call and then shared, since making an RSA key takes noticeable time. It
// lives until the program ends, so a case table can store its address.
const PrivateKey& signingKey()
{
    static const PrivateKey key = PrivateKey::generateRsa(2048);
    return key;
}

// One page, a signature field (object 5) whose value (object 4) holds the placeholders: a
// /Contents of `digits` "0" and, unless `placeholder` is off, the /ByteRange name.
QByteArray placeholderPdf(int digits, bool placeholder = true)
{
    const std::string range =
        placeholder ? std::string("/") + kByteRangePlaceholder : std::string("[0 0 0 0]");
    // Objects are numbered by their place in this list, so moving an entry breaks the references.
    // The gap is a literal string in parentheses here; once signed it stands between angle
    // brackets, which take the same two bytes, so no offset shifts.
    return qx::forms::test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /SigFlags 3 >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [5 0 R] >>",
        "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange " + range +
            " /Contents (" + std::string(size_t(digits), '0') + ") >>",
        "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature_0) /Rect [10 10 210 60] "
        "/P 3 0 R /F 132 /V 4 0 R >>",
    });
}

struct Patched {
    SG_PatchResult result = SG_PatchResult::NoPlaceholders;
    QByteArray bytes;
};

// Signs a copy, so the caller can still compare the result with input. Signer and gap length must
// be set before PatchAndSign, which is given only the buffer. Passing digits that differ from the
// real gap provokes a mismatch.
Patched patch(const QByteArray& input, int digits, const Certificate& cert, const PrivateKey& key)
{
    Patched out;
    qx::pdfcore::OpenResult opened = Document::openMemory(input);
    EXPECT_TRUE(opened.ok());
    CSG_SignatureV value(qx::pdfcore::objectByNumber(opened.document, 5), nullptr);
    value.SetSigner(cert, key);
    value.GetSigningRecord()->placeholderLength = digits;
    out.bytes = input;
    out.result = value.PatchAndSign(out.bytes);
    return out;
}

int signatureSize(const Certificate& cert)
{
    // SignDetached returns hexadecimal text, two digits for each byte, hence the half. One byte of
    // content is enough, as a detached signature holds a digest of the content and does not grow
    // with the file.
    return int(CSG_SignatureV::SignDetached("x", cert, signingKey()).size() / 2);
}

TEST(SigningPatch, ByteRangeAndDigitsFillThePlaceholders)
{
    const Certificate cert = makeCertificate(signingKey(), {});
    const int s = signatureSize(cert);
    ASSERT_GT(s, 0);
    struct Case {
        const char* name;
        int digits;
    };
    // N = 4 S (the estimate), N = 2 S (exactly the signature), a large default gap.
    for (const Case& c : {Case {"four times", 4 * s}, Case {"exactly", 2 * s},
             Case {"default", kDefaultPlaceholderLength}}) {
        SCOPED_TRACE(c.name);
        const QByteArray input = placeholderPdf(c.digits);
        const Patched p = patch(input, c.digits, cert, signingKey());
        ASSERT_EQ(p.result, SG_PatchResult::Signed);
        ASSERT_EQ(p.bytes.size(), input.size()) << "patched in place";
        // The 10 is the length of "/Contents " with its blank, so lt is the offset of the opening
        // bracket. If the text is not found, indexOf gives -1 and lt becomes 9, which the
        // ASSERT_GT below rejects.
        const qsizetype lt = p.bytes.indexOf("/Contents <") + 10;
        const qsizetype gt = p.bytes.indexOf('>', lt);
        ASSERT_GT(lt, 10);
        EXPECT_EQ(gt - lt - 1, c.digits);
        // The range covers everything except the string with both its brackets. In a file of 1000
        // bytes with lt 300 and 400 digits, gt is 701 and b is 702, so the array must read [0 300
        // 702 298].
        const qsizetype b = gt + 1;
        const QByteArray expected = "/ByteRange [0 " + QByteArray::number(lt) + ' ' +
            QByteArray::number(b) + ' ' + QByteArray::number(input.size() - b) + "]";
        const qsizetype at = p.bytes.indexOf("/ByteRange [");
        ASSERT_GE(at, 0);
        EXPECT_EQ(p.bytes.mid(at, expected.size()), expected);
        // Blanks up to the old placeholder's end, then the next key.
        const qsizetype end = at + 11 + qsizetype(sizeof(kByteRangePlaceholder));
        // In end, 11 is the length of "/ByteRange ", and sizeof counts the terminating null, which
        // makes up for the slash before the name. The blanks absorb the difference in length
        // between name and array, so later bytes keep their offsets.
        EXPECT_EQ(p.bytes.mid(at + expected.size(), end - at - expected.size()),
            QByteArray(end - at - expected.size(), ' '));
        EXPECT_EQ(p.bytes.mid(end, 10), QByteArray(" /Contents"));
        // 2 S digits of signature (upper-case hexadecimal), the rest "0".
        const QByteArray digits = p.bytes.mid(lt + 1, c.digits);
        const QByteArray signature = digits.left(2 * s);
        EXPECT_EQ(signature, signature.toUpper());
        EXPECT_NE(signature, QByteArray(2 * s, '0'));
        // In the "exactly" case both sides are empty.
        EXPECT_EQ(digits.mid(2 * s), QByteArray(c.digits - 2 * s, '0'));
        // Our verifier and the core find it valid and total.
        qx::pdfcore::OpenResult opened = Document::openMemory(p.bytes);
        ASSERT_TRUE(opened.ok());
        CSG_AdobePPKLiteHandler verifier;
        // Starts as null so that the delete below is harmless if the call sets nothing. The check
        // in between is an EXPECT, which does not return early and so cannot skip the delete.
        CSG_PKIVerifyResult* raw = nullptr;
        EXPECT_EQ(VerifySignatureOfFile(
                      &verifier, qx::pdfcore::objectByNumber(opened.document, 4), p.bytes, &raw),
            0);
        delete raw;
    }
}

TEST(SigningPatch, RefusalsLeaveTheBytesAlone)
{
    const Certificate cert = makeCertificate(signingKey(), {});
    // The certificate carries the public half of signingKey(), so a signature made with this key
    // cannot match it.
    const PrivateKey other = PrivateKey::generateRsa(2048);
    const int s = signatureSize(cert);
    struct Case {
        const char* name;
        QByteArray input;
        int digits;
        const PrivateKey* key;
        SG_PatchResult expected;
    };
    // The first gap is one byte less than the signature needs: with S = 1500 it has 2998 digits
    // instead of 3000. The fourth has room enough but is 2 digits shorter than the recorded
    // length, so it does not count as the placeholder.
    const Case cases[] = {
        {"gap too short", placeholderPdf(2 * s - 2), 2 * s - 2, &signingKey(),
            SG_PatchResult::TooLong},
        {"key of another certificate", placeholderPdf(4 * s), 4 * s, &other,
            SG_PatchResult::SignFailed},
        {"byte range already an array", placeholderPdf(4 * s, false), 4 * s, &signingKey(),
            SG_PatchResult::NoPlaceholders},
        {"gap length not the recorded one", placeholderPdf(4 * s), 4 * s + 2, &signingKey(),
            SG_PatchResult::NoPlaceholders},
        {"not a PDF", QByteArray("plain text"), 4 * s, &signingKey(),
            SG_PatchResult::NoPlaceholders},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Patched p;
        if (c.input.startsWith("%PDF")) {
            p = patch(c.input, c.digits, cert, *c.key);
        } else {
            // Plain text cannot supply a signature field, so the value comes from a proper
            // document and only the buffer to be patched is the plain text.
            qx::pdfcore::OpenResult opened = Document::openMemory(placeholderPdf(4 * s));
            CSG_SignatureV value(qx::pdfcore::objectByNumber(opened.document, 5), nullptr);
            value.SetSigner(cert, *c.key);
            value.GetSigningRecord()->placeholderLength = c.digits;
            p.bytes = c.input;
            p.result = value.PatchAndSign(p.bytes);
        }
        EXPECT_EQ(p.result, c.expected);
        // The whole buffer is compared, so a range or digit written before the refusal would show
        // here too.
        EXPECT_EQ(p.bytes, c.input);
    }
}

TEST(SigningPatch, SignatureIsSha256WithSignedAttributesAndPdfsigAcceptsIt)
{
    const Certificate cert = makeCertificate(signingKey(), {});
    const int s = signatureSize(cert);
    const Patched p = patch(placeholderPdf(4 * s), 4 * s, cert, signingKey());
    ASSERT_EQ(p.result, SG_PatchResult::Signed);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("signed.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(p.bytes);
    // Closing flushes the data, which the two programs started below must find complete on disk.
    file.close();
    QProcess pdfsig;
    pdfsig.start(QStringLiteral("pdfsig"), {path});
    // Fails as well when pdfsig is not installed, since a process that never started cannot
    // finish.
    ASSERT_TRUE(pdfsig.waitForFinished(20000));
    const QString out = QString::fromUtf8(pdfsig.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("Signature is Valid."))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Total document signed"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Signing Hash Algorithm: SHA-256")))
        << out.toStdString();
    // execute returns the program's exit code, or a negative number if it crashed or could not
    // start, so 0 also proves that qpdf ran.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

TEST(SigningCommand, OutputProposalAddsSignedOnlyWhenAsked)
{
    CSG_SignatureC signing(nullptr);
    EXPECT_EQ(
        signing.ProposeOutputName(QStringLiteral("/d/report.pdf")), QStringLiteral("/d/report.pdf"))
        << "without the module's NameSigned the document's own path";
    // A byte below 16 must keep its leading zero, or the rule of two digits per byte that the gap
    // lengths rest on would fail.
    EXPECT_EQ(CSG_SignatureV::ToHex(QByteArray::fromHex("00ff1a")), QByteArray("00FF1A"));
}

}  // namespace

namespace {

TEST(SigningTool, DoubleClickBoxKeepsItsSizeInsideThePage)
{
    const qx::pdfcore::IntRect page {0, 0, 600, 800};
    struct Case {
        const char* name;
        QPoint at;
        float zoom;
        qx::pdfcore::IntRect expected;
    };
    // The 200 by 50 box is scaled by the zoom and starts at the click. If it would cross the
    // page's edge it is moved back, not shrunk: from 550 it would reach 750, so it starts at 600 -
    // 200 = 400. At zoom 2, 790 + 100 passes 800, so the top becomes 700.
    const Case cases[] = {
        {"zoom 1", {10, 20}, 1.0f, {10, 20, 210, 70}},
        {"zoom 2", {10, 20}, 2.0f, {10, 20, 410, 120}},
        {"near the right edge", {550, 20}, 1.0f, {400, 20, 600, 70}},
        {"near the bottom edge", {10, 790}, 2.0f, {10, 700, 410, 800}},
        {"zoom 1.5 truncated", {1, 1}, 1.5f, {1, 1, 301, 76}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSG_ToolHandler::DoubleClickRect(c.at, 200, 50, c.zoom, page), c.expected);
    }
}

TEST(SigningTool, GridSnappingMovesTheEdgesOutward)
{
    const qx::pdfcore::IntRect page {0, 0, 600, 800};
    const std::vector<int> xs {100, 200, 300}, ys {150, 250};
    struct Case {
        const char* name;
        QPoint a, b;
        qx::pdfcore::IntRect expected;
    };
    // The smaller coordinate goes to the nearest line at or before it, the larger to the nearest
    // at or after it: 120 to 280 becomes 100 to 300, whichever way the drag went. Where no line
    // lies on that side the page's edge is used, so 50 gives 0 and 350 gives 600.
    const Case cases[] = {
        {"between lines", {120, 160}, {280, 240}, {100, 150, 300, 250}},
        {"dragged up and left", {280, 240}, {120, 160}, {100, 150, 300, 250}},
        {"on a line it stays", {100, 150}, {200, 250}, {100, 150, 200, 250}},
        {"no line before or after: the page's edges", {50, 100}, {350, 300}, {0, 0, 600, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSG_ToolHandler::SnapOutward(c.a, c.b, xs, ys, page), c.expected);
    }
}

TEST(SigningTool, PageBitmapOffsetIsTheCropBoxCornerInTheMediaBox)
{
    struct Case {
        const char* name;
        const char* boxes;
        QPoint expected;
    };
    // The offset is measured from the media box's lower-left corner and rounded to the nearest
    // whole number, 10.4 to 10 and 20.6 to 21. Corners are put in order first. The last row shows
    // the subtraction: 15 - 5 = 10 and 25 - 5 = 20.
    const Case cases[] = {
        {"no crop box", "/MediaBox [0 0 300 400]", {0, 0}},
        {"crop box equal to the media box", "/MediaBox [0 0 300 400] /CropBox [0 0 300 400]",
            {0, 0}},
        {"rounded", "/MediaBox [0 0 300 400] /CropBox [10.4 20.6 200 300]", {10, 21}},
        {"corners given the other way", "/MediaBox [0 0 300 400] /CropBox [200 300 10.4 20.6]",
            {10, 21}},
        {"media box away from the origin", "/MediaBox [5 5 305 405] /CropBox [15 25 100 100]",
            {10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = std::string("<< /Type /Page /Parent 2 0 R ") + c.boxes + " >>";
        qx::pdfcore::OpenResult opened =
            Document::openMemory(qx::test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page}));
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ(CSG_ToolHandler::CropOffset(qx::pdfcore::pageDictionary(opened.document, 0)),
            c.expected);
    }
}

TEST(SigningDialog, IssuerKeepsTenCharactersAndReasonsMatchByPrefix)
{
    // Font metrics need a Qt application object, so this has to come before the font is used.
    qx::test::ensureApp();
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    const QFontMetrics metrics(font);
    const QString longName(200, u'W');
    const QString cut = CSG_SignDocDlg::CutIssuerText(longName, metrics, 20);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("...")));
    EXPECT_EQ(cut.size(), 13) << "ten characters before the dots even when they do not fit";
    const QString fits = CSG_SignDocDlg::CutIssuerText(longName, metrics, 270);
    // The dots are not counted in the width: without them the text fits in 270, and one more
    // letter would overflow, so the cut keeps the longest part that fits.
    EXPECT_LE(metrics.horizontalAdvance(fits.chopped(3)), 270);
    EXPECT_GT(metrics.horizontalAdvance(fits.chopped(3) + u'W'), 270);
    EXPECT_EQ(CSG_SignDocDlg::CutIssuerText(QStringLiteral("Short CA"), metrics, 270),
        QStringLiteral("Short CA"));

    QComboBox reasons;
    reasons.addItems({QStringLiteral("I am the author of this document"),
        QStringLiteral("I have reviewed this document")});
    // Letter case is ignored. The result is the entry's index, or -1 when none begins with the
    // text.
    EXPECT_EQ(CSG_SignDocDlg::FindPrefix(&reasons, QStringLiteral("i HAVE rev")), 1);
    EXPECT_EQ(CSG_SignDocDlg::FindPrefix(&reasons, QStringLiteral("Approved")), -1);
}

}  // namespace

namespace {

TEST(SigningCertificateView, ShowsTheCertificatesRows)
{
    qx::test::ensureApp();
    struct Case {
        QByteArray usage;
        QString usageLine;
    };
    const Case cases[] = {
        {"digitalSignature,nonRepudiation",
            QStringLiteral("Key usage: Digital Signature, Non-Repudiation")},
        {QByteArray(), QStringLiteral("Key usage: (no key usage extension)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usage.toStdString());
        const Certificate cert = makeCertificate(
            signingKey(), CertRequest().name(QStringLiteral("Ann Lee")).usage(c.usage));
        const qx::platform::CertificateViewer viewer(cert, QString());
        EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Certificate"));
        const QStringList lines = viewer.text().split(u'\n');
        // Rows 0, 1 and 4 are checked by position, while the usage line may stand anywhere.
        // value() gives an empty string past the end, so a text that is too short fails the check
        // instead of stopping the program.
        EXPECT_EQ(lines.value(0), QStringLiteral("Issued to: Ann Lee"));
        EXPECT_EQ(lines.value(1), QStringLiteral("Issued by: Ann Lee"));
        EXPECT_EQ(lines.value(4), QStringLiteral("Serial number: 01 02"));
        EXPECT_TRUE(lines.contains(c.usageLine)) << viewer.text().toStdString();
    }
}

}  // namespace
