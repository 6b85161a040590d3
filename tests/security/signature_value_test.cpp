// Signature values on PDFs signed here: the entries signing writes, the verification states over
// the byte range, and the change detector on incremental updates written after a signature.
#include "qx_test_app.h"
#include "signed_pdf.h"

#include "annot/annot.h"
#include "document/core_annot.h"
#include "host/doc_view.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/revisions.h"
#include "pdfcore/save.h"
#include "security/signature/sig_detector.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_signatures.h"
#include "security/signature/sig_style.h"
#include "security/signature/sig_value.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qx::security::test;
using qx::pdfcore::Document;
using qx::pdfcore::Object;

// The key is a function-local static, so the slow RSA generation runs once, on the first call, and
// later callers in the same process share the one key. Its length of 2048 bits is fixed here, so
// the signatures made with it have one size whatever the test.
const PrivateKey& testKey()
{
    static const PrivateKey key = PrivateKey::generateRsa(2048);
    return key;
}

// Built on first use from testKey(), which is thereby initialised first, so the certificate and
// the key passed beside it to signedPdf() belong together. A test that signed with another key
// would no longer match this certificate.
const Certificate& testCert()
{
    static const Certificate cert = makeCertificate(testKey(), {});
    return cert;
}

// Opens a PDF from memory and reports a failure without stopping, because EXPECT_TRUE is not
// fatal: the caller still gets whatever document the result holds. The tests then find objects by
// fixed number: 3 is the page, 4 the signed field, 5 its signature dictionary and 6 the second
// signature field.
Document open(const QByteArray& bytes)
{
    qx::pdfcore::OpenResult r = Document::openMemory(bytes);
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
    return r.document;
}

// Verifies field 4 of a freshly opened copy of the bytes. No facade is passed, so there is no
// open, modified document behind the value, and the state comes from the bytes alone. This lets a
// test compare a saved file with the live document it was saved from.
int stateAfterOpen(const QByteArray& bytes, ISG_SignatureModule* module)
{
    Document doc = open(bytes);
    CSG_SignatureV value(qx::pdfcore::objectByNumber(doc, 4), nullptr);
    return value.Verify(module);
}

// An update that adds a text annotation (object 7) to the page.
QByteArray withLaterAnnotation(const QByteArray& pdf)
{
    // A later revision replaces an object as a whole, so the page is written out again with the
    // two widgets it already had; leaving 4 0 R or 6 0 R out of /Annots would add a removed widget
    // to the change under test.
    return appendRevision(pdf,
        {{3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 6 0 R 7 0 R] >>"},
            {7,
                "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (note) /P 3 0 R "
                ">>"}});
}

// An update that fills the unsigned field (object 6) with a new appearance.
QByteArray withFieldFilled(const QByteArray& pdf)
{
    // Object 6 is written again complete, with its name and rectangle and with a /V. The page and
    // the catalog stay untouched, so the judgement depends on this one field.
    return appendRevision(pdf,
        {{6,
            "<< /Type /Annot /Subtype /Widget /FT /Sig /F 4 /P 3 0 R /T (empty) /Ff 0 "
            "/V (filled) /Rect [160 300 280 360] >>"}});
}

// An update that changes the page's contents.
QByteArray withPageChanged(const QByteArray& pdf)
{
    // The page keeps its box and both widgets and differs by /Contents, which now names the new
    // stream, object 7. That makes the drawn page itself the change, which the tests expect to be
    // refused even at level 3.
    return appendRevision(pdf,
        {{3,
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 6 0 R] "
             "/Contents 7 0 R >>"},
            {7, "<< /Length 10 >>\nstream\n0 0 m 9 9 l\nendstream"}});
}

// The catalog written again with the entries it had and `extra`.
QByteArray catalogText(const QByteArray& pdf, const std::string& fields, const std::string& extra)
{
    // The whole catalog is rebuilt as text, because an update cannot patch part of an object.
    // /Perms is repeated when the signed file has it, pointing at signature dictionary 5; dropping
    // it would itself be a change to a certified file and would blur what the test measures.
    return QByteArray::fromStdString("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" +
        fields + "] /SigFlags 3 >> " +
        (pdf.contains("/Perms") ? std::string("/Perms << /DocMDP 5 0 R >> ") : std::string()) +
        extra + " >>");
}

// An update in which the catalog gains /Extensions: the reading stays the same, only the rule
// on changed objects judges it.
QByteArray withExtensions(const QByteArray& pdf)
{
    // Object 1 is replaced by a catalog with the same two fields and the same permissions entry,
    // plus /Extensions. The expected result is therefore valid with changes at level 2, and
    // invalid at level 1.
    return appendRevision(pdf,
        {{1,
            catalogText(pdf, "4 0 R 6 0 R",
                "/Extensions << /ADBE << /BaseVersion /1.7 /ExtensionLevel 8 >> >>")
                .toStdString()}});
}

// An update of new objects only: a new catalog (object 7) whose form has a new signature field
// that draws nothing; no object of the signed revision changes, only the reading judges it.
QByteArray withNewRootAndField(const QByteArray& pdf)
{
    // The new catalog takes the free number 7 and the new field number 8, so catalog 1 stays in
    // the file as it was signed. Field 8 has no rectangle and no appearance, which is why it draws
    // nothing.
    QByteArray out = appendRevision(pdf,
        {{7, catalogText(pdf, "4 0 R 6 0 R 8 0 R", "").toStdString()},
            {8, "<< /FT /Sig /T (later) >>"}});
    // The last /Root belongs to the trailer just appended, so the signed trailer keeps pointing at
    // object 1. Old and new text are both 11 bytes long, so no byte offset in the file moves.
    // Replacing the first match instead would alter signed bytes.
    out.replace(out.lastIndexOf("/Root 1 0 R"), 11, "/Root 7 0 R");
    return out;
}

// The same with a field that paints (a box filled by its appearance) and is not signed: at
// level 2 a new signature field passes only signed or drawing nothing.
QByteArray withNewRootAndPaintingField(const QByteArray& pdf)
{
    // The content stream fills a blue box of 90 by 30, the same size as /BBox and as the field's
    // rectangle [10 10 100 40]. Keeping the text in a string lets /Length be computed from it,
    // here 23.
    const std::string box = "0 0 1 rg 0 0 90 30 re f";
    QByteArray out = appendRevision(pdf,
        {{7, catalogText(pdf, "4 0 R 6 0 R 8 0 R", "").toStdString()},
            {8, "<< /FT /Sig /T (later) /Rect [10 10 100 40] /AP << /N 9 0 R >> >>"},
            {9,
                "<< /Type /XObject /Subtype /Form /BBox [0 0 90 30] /Length " +
                    std::to_string(box.size()) + " >>\nstream\n" + box + "\nendstream"}});
    // The same swap of equal length as above, made in the appended trailer; without it the file
    // would still open with catalog 1, and field 8 would not be part of the form.
    out.replace(out.lastIndexOf("/Root 1 0 R"), 11, "/Root 7 0 R");
    return out;
}

// One row of the table below: the certification level to sign with, the update to append, and the
// state Verify() must then give. A null update means that the file is verified exactly as it was
// signed.
struct VerifyCase {
    const char* name;
    int level;  // 0: no certification
    QByteArray (*update)(const QByteArray&);
    int state;
};

// Signs a fresh file for each row, appends the row's update and verifies the field. Pairs of rows
// share an update and differ by level, so a wrong state points at the level rule rather than at
// the update: the annotation passes at level 3 and fails at 2 and 1.
TEST(SignatureValueVerify, StatesOfSignedAndUpdatedFiles)
{
    const VerifyCase cases[] = {
        {"unchanged", 0, nullptr, kSigStateValid},
        {"annotation, plain signature", 0, withLaterAnnotation, kSigStateValidChanged},
        {"annotation at level 3", 3, withLaterAnnotation, kSigStateValidChanged},
        {"annotation at level 2", 2, withLaterAnnotation, kSigStateInvalid},
        {"annotation at level 1", 1, withLaterAnnotation, kSigStateInvalid},
        {"field filled at level 2", 2, withFieldFilled, kSigStateValidChanged},
        {"field filled at level 1", 1, withFieldFilled, kSigStateInvalid},
        {"page changed at level 2", 2, withPageChanged, kSigStateInvalid},
        {"page changed at level 3", 3, withPageChanged, kSigStateInvalid},
        // Each guard of level 1 alone: one on changed objects, one on the reading.
        {"catalog gains /Extensions", 0, withExtensions, kSigStateValidChanged},
        {"catalog gains /Extensions at level 2", 2, withExtensions, kSigStateValidChanged},
        {"catalog gains /Extensions at level 1", 1, withExtensions, kSigStateInvalid},
        {"new root with a blank field at level 2", 2, withNewRootAndField, kSigStateValidChanged},
        {"new root with a blank field at level 1", 1, withNewRootAndField, kSigStateInvalid},
        {"new root with a painting unsigned field at level 2", 2, withNewRootAndPaintingField,
            kSigStateInvalid},
        {"new root with a painting unsigned field at level 3", 3, withNewRootAndPaintingField,
            kSigStateInvalid},
    };
    // One module serves the whole table, so a row must not depend on what verifying an earlier row
    // left in it.
    VerifyingModule module;
    for (const VerifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain signature uses the default layout. certifiedLayout() is called just for levels 1
        // to 3, since 0 is this table's own mark for no certification.
        const SignedPdfLayout layout = c.level ? certifiedLayout(c.level) : SignedPdfLayout {};
        QByteArray pdf = signedPdf(testCert(), testKey(), layout);
        // The signed bytes are kept before the update so that the prefix check below has something
        // to compare with.
        const QByteArray signedBytes = pdf;
        if (c.update)
            pdf = c.update(pdf);
        // An incremental update may only append. If an update function touched the signed part,
        // the digest would fail and a row expecting an invalid state would pass for the wrong
        // reason, so the test stops here.
        ASSERT_TRUE(pdf.startsWith(signedBytes));
        Document doc = open(pdf);
        CSG_SignatureV value(qx::pdfcore::objectByNumber(doc, 4), nullptr);
        // A signature without certification reports level 3, the widest of the three, so a row
        // with level 0 expects 3 here.
        EXPECT_EQ(value.GetPermissionLevel(), c.level ? c.level : 3);
        EXPECT_EQ(value.Verify(&module), c.state)
            << value.GetVerifyResult()->m_sReason.toStdString();
        ASSERT_NE(value.GetVerifyResult(), nullptr);
        // The state that Verify() returns must also be the one kept in the result, because other
        // readers, such as the status icon, take the stored result and do not verify again.
        EXPECT_EQ(value.GetVerifyResult()->m_nState, c.state);
        EXPECT_TRUE(value.IsVerified());
        EXPECT_FALSE(value.GetVerifyResult()->m_sText.isEmpty());
    }
}

// The sub-filter and the kind of message are varied apart from each other. An unknown sub-filter
// is still verified when there is a message to read, whether detached or sha1; with no message the
// state stays unknown.
TEST(SignatureValueVerify, HandlersBySubFilter)
{
    VerifyingModule module;
    struct Case {
        const char* name;
        std::string subFilter;
        bool sha1;
        bool sign;
        int state;
    } cases[] = {
        {"sha1 sub-filter", "adbe.pkcs7.sha1", true, true, kSigStateValid},
        {"unknown sub-filter, detached message", "x.unknown", false, true, kSigStateValid},
        {"unknown sub-filter, sha1 message", "x.unknown", true, true, kSigStateValid},
        {"unknown sub-filter, no message", "x.unknown", false, false, kSigStateUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignedPdfLayout layout;
        layout.subFilter = c.subFilter;
        layout.sha1 = c.sha1;
        // An empty certificate makes signedPdf() leave the signature message out, which gives the
        // row without a message; the key is passed along all the same.
        Document doc = open(signedPdf(c.sign ? testCert() : Certificate(), testKey(), layout));
        CSG_SignatureV value(qx::pdfcore::objectByNumber(doc, 4), nullptr);
        EXPECT_EQ(value.Verify(&module), c.state);
        if (c.state == kSigStateUnknown) {
            EXPECT_EQ(value.GetVerifyResult()->m_sText, QStringLiteral("Never"));
            // An unknown state does not count as verified, although Verify() was called and a
            // result object exists. Code that wants to know whether a judgement was reached must
            // therefore ask IsVerified(), not test the result for null.
            EXPECT_FALSE(value.IsVerified());
        }
    }
}

// An outside signer that answers as told and keeps what it was given.
class TestSigner : public ISG_OutsideSigner {
public:
    // Signing is not exercised through this class; the override is here because the interface asks
    // for it.
    int Sign(const Certificate*, const std::uint8_t*, int, QByteArray*) override { return 0; }
    int Verify(const std::uint8_t* signature, int signatureLength, const std::uint8_t* data,
        int dataLength) override
    {
        ++calls;
        // The bytes are copied into members, so the test can compare them after Verify() has
        // returned, whatever became of the caller's buffers. The parameter hides the member of the
        // same name, hence the this->.
        this->signature = QByteArray(reinterpret_cast<const char*>(signature), signatureLength);
        this->data = QByteArray(reinterpret_cast<const char*>(data), dataLength);
        return answer;
    }
    // The value handed back to the caller: in the table below 0 leads to a valid signature and 1
    // to an invalid one.
    int answer = 0;
    int calls = 0;
    QByteArray signature;
    QByteArray data;
};

// A module that also offers an outside signer. The interface passes it as void*, so the member is
// typed ISG_OutsideSigner*: the address given out is then that of the interface, which is what a
// receiver casting back to that type needs. Null, the default, means that there is none.
class WithOutsideSigner : public VerifyingModule {
public:
    void* GetOutsideSigner() const override { return signer; }
    ISG_OutsideSigner* signer = nullptr;
};

// With an outside signer present its answer decides, even against a signature that is
// mathematically valid. The test also checks the exact bytes handed over. For an unknown
// sub-filter the signer is not asked at all, unlike the module's own checks above, which do read
// such a message.
TEST(SignatureValueVerify, OutsideSignerDecides)
{
    struct Case {
        const char* name;
        std::string subFilter;
        int answer;
        int state;
        int calls;
        // It has a default so that the rows which do not need it can leave it out of their
        // initialiser.
        bool zeroTail = false;  // the message's own encoding ends in two zero bytes
    } cases[] = {
        {"accepted", "adbe.pkcs7.detached", 0, kSigStateValid, 1},
        {"accepted, the message ending in zeros", "adbe.pkcs7.detached", 0, kSigStateValid, 1,
            true},
        {"refused over a valid signature", "adbe.pkcs7.detached", 1, kSigStateInvalid, 1},
        {"sha1 sub-filter", "adbe.pkcs7.sha1", 0, kSigStateValid, 1},
        {"no handler for the sub-filter", "x.unknown", 0, kSigStateUnknown, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignedPdfLayout layout;
        layout.subFilter = c.subFilter;
        layout.sha1 = c.subFilter == "adbe.pkcs7.sha1";
        layout.zeroTail = c.zeroTail;
        const QByteArray bytes = signedPdf(testCert(), testKey(), layout);
        Document doc = open(bytes);
        TestSigner signer;
        signer.answer = c.answer;
        WithOutsideSigner module;
        // The signer is a local of this pass of the loop and the module just points to it, so the
        // signer is declared first and outlives the module.
        module.signer = &signer;
        CSG_SignatureV value(qx::pdfcore::objectByNumber(doc, 4), nullptr);
        EXPECT_EQ(value.Verify(&module), c.state);
        EXPECT_EQ(signer.calls, c.calls);
        ASSERT_NE(value.GetVerifyResult(), nullptr);
        // Without a call there are no recorded bytes to compare, and the result must read like
        // that of a signature never verified, even though the signer's prepared answer was 0.
        if (!c.calls) {
            EXPECT_EQ(value.GetVerifyResult()->m_sText, QStringLiteral("Never"));
            continue;
        }
        // The two signed ranges joined, and the CMS message as long as its own encoding says
        // (its DER header: 0x30 0x82 and two length bytes), without the zero padding.
        const Object range = value.GetDict().get("ByteRange");
        // /ByteRange holds two pairs of offset and length. With [0 100 300 50] the signed data
        // would be bytes 0 to 99 followed by bytes 300 to 349; the gap of 200 bytes holds
        // /Contents itself.
        const QByteArray signedBytes = bytes.mid(range.at(0).toInt(), range.at(1).toInt()) +
            bytes.mid(range.at(2).toInt(), range.at(3).toInt());
        EXPECT_EQ(signer.data, signedBytes);
        const QByteArray contents = value.GetDict().get("Contents").toBytes();
        ASSERT_GT(contents.size(), 4);
        // The value 0x82 says that two length bytes follow. The arithmetic below holds for that
        // form alone, so any other form stops the test.
        ASSERT_EQ(quint8(contents[1]), 0x82);
        // Four header bytes plus the big-endian length: a header of 30 82 05 DC gives 4 + 1500 =
        // 1504 bytes. The quint8 casts keep bytes above 0x7F from being taken as negative where
        // char is signed.
        const int length = 4 + (quint8(contents[2]) << 8 | quint8(contents[3]));
        EXPECT_EQ(signer.signature, contents.left(length));
        // A message whose own last bytes are zero must keep them. Cutting the padding by stripping
        // trailing zeros would pass the other rows and fail this one, so the length has to come
        // from the header.
        EXPECT_EQ(signer.signature.endsWith(QByteArray(2, '\0')), c.zeroTail);
        EXPECT_LT(signer.signature.size(), contents.size()) << "the padding is cut";
    }
}

// Covers two kinds of failure with different states: readable ranges over altered bytes give an
// invalid signature, while a /ByteRange or /Contents of the wrong shape gives the range error.
TEST(SignatureValueVerify, TamperedBytesAndUnreadableRanges)
{
    VerifyingModule module;
    QByteArray pdf = signedPdf(testCert(), testKey());
    // The replacement is as long as the text it replaces, 8 bytes, so offsets and ranges still fit
    // the file and just the digest differs. The file opens normally and the change is caught by
    // verification alone.
    pdf.replace(pdf.indexOf("(signed)"), 8, "(sIgned)");
    {
        Document doc = open(pdf);
        CSG_SignatureV value(qx::pdfcore::objectByNumber(doc, 4), nullptr);
        EXPECT_EQ(value.Verify(&module), kSigStateInvalid);
    }
    // /ByteRange values that cannot be read give 4; the document still opens and edits.
    const char* ranges[] = {"[0 10 -5 20]", "[0 10 5 20]", "[0 10 20 999999999]", "[0 10 20]",
        "[0 10.5 20 30]", "(0 10 20 30)"};
    for (const char* range : ranges) {
        SCOPED_TRACE(range);
        Document doc = open(signedPdf(testCert(), testKey()));
        // The damage is done to the dictionary in the open document, not to the file's bytes, so a
        // single signing layout serves for all these values.
        Object sig = qx::pdfcore::objectByNumber(doc, 5);
        Object array = Object::newArray(doc);
        // The first and last characters are cut off and the rest is split at spaces, so "[0 10
        // 20]" becomes three parts. The parts go unused for the string case.
        const QList<QByteArray> parts = QByteArray(range).mid(1).chopped(1).split(' ');
        if (range[0] == '[') {
            for (const QByteArray& part : parts)
                array.append(part.contains('.') ? Object::real(part.toDouble())
                                                : Object::integer(part.toLongLong()));
            sig.set("ByteRange", array);
        } else {
            sig.set("ByteRange", Object::string(range));
        }
        CSG_SignatureV value(qx::pdfcore::objectByNumber(doc, 4), nullptr);
        EXPECT_EQ(value.Verify(&module), kSigStateRangeError);
        // An edit after the failed verification, to show that a bad range leaves the document
        // usable.
        qx::pdfcore::catalog(doc).set("Edited", Object::boolean(true));
    }
    Document doc = open(signedPdf(testCert(), testKey()));
    // An integer cannot hold a message, so /Contents of the wrong type gives the same state as a
    // bad range although /ByteRange is intact here.
    qx::pdfcore::objectByNumber(doc, 5).set("Contents", Object::integer(3));
    CSG_SignatureV value(qx::pdfcore::objectByNumber(doc, 4), nullptr);
    EXPECT_EQ(value.Verify(&module), kSigStateRangeError);
}

// Writes times in the PDF date form and reads them back. A zero offset is written as Z00'00' and
// others with a sign; the reading side returns the zone packed in one integer.
TEST(SignatureValueEntries, SigningTimeZones)
{
    const QDate date(2026, 7, 1);
    const QTime time(12, 30, 5);
    struct Case {
        QDateTime when;
        const char* text;
    } cases[] = {
        {QDateTime(date, time, QTimeZone(0)), "D:20260701123005Z00'00'"},
        {QDateTime(date, time, Qt::UTC), "D:20260701123005Z00'00'"},
        {QDateTime(date, time, QTimeZone(5 * 3600 + 1800)), "D:20260701123005+05'30'"},
        {QDateTime(date, time, QTimeZone(-5 * 3600)), "D:20260701123005-05'00'"},
        // Summer time: the instant's own offset, not the standard one.
        {QDateTime(date, time, QTimeZone("Europe/Berlin")), "D:20260701123005+02'00'"},
        {QDateTime(QDate(2026, 1, 1), time, QTimeZone("Europe/Berlin")), "D:20260101123005+01'00'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSG_SignatureV::FormatSigningTime(c.when), QByteArray(c.text));

    Document doc = Document::createBlank();
    Object field = Object::addIndirect(doc, Object::newDictionary(doc));
    CSG_SignatureV value(field, nullptr);
    value.GetSigningRecord();
    // An offset of -3600 seconds is written as -01'00', and the checks below expect the local time
    // of 12:30:05 back, not one converted to UTC.
    value.WriteSigningEntries(QDateTime(date, time, QTimeZone(-3600)));
    SG_SigningTime t;
    int offset = 0;
    value.GetSigningTime(t, offset);
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 7);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 12);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.second, 5);
    // The upper 16 bits hold the hours as a signed number and the lower 16 the minutes. Minus one
    // hour is therefore 0xFFFF0000, and the cast to short brings back -1; without it the sign
    // would depend on how the shift treats a negative integer.
    EXPECT_EQ(short(offset >> 16), -1);
    EXPECT_EQ(offset & 0xFFFF, 0);
    // Writes /M directly, past the formatter, so that parsing is tested alone. The copied Object
    // still refers to the value's own dictionary, as the next read shows.
    Object(value.GetDict()).set("M", Object::string("D:20260701123005+05'30'"));
    value.GetSigningTime(t, offset);
    // For +05'30' the packed value is 5 << 16 | 30, which is 0x0005001E.
    EXPECT_EQ(short(offset >> 16), 5);
    EXPECT_EQ(offset & 0xFFFF, 30);
}

// Two rules read from dictionaries built by hand: how the references set the permission level, and
// which entries make a value count as a signature.
TEST(SignatureValueEntries, LevelsReferencesAndWhatCountsAsSigned)
{
    Document doc = Document::createBlank();
    // Builds one entry of /Reference with its method and its /P, the two things the level is read
    // from in this test.
    auto reference = [&](const char* method, int p) {
        Object r = Object::newDictionary(doc);
        r.set("TransformMethod", Object::name(method));
        Object params = Object::newDictionary(doc);
        params.set("P", Object::integer(p));
        r.set("TransformParams", params);
        return r;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> references;
        int level;
        bool certification;
    } cases[] = {
        {"DocMDP 3 and FieldMDP 1", {{"DocMDP", 3}, {"FieldMDP", 1}}, 1, true},
        {"FieldMDP 2 and DocMDP 1", {{"FieldMDP", 2}, {"DocMDP", 1}}, 1, true},
        {"FieldMDP alone", {{"FieldMDP", 2}}, 2, false},
        {"none", {}, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new field in the same document, so no reference from an earlier case
        // remains on it.
        Object field = Object::addIndirect(doc, Object::newDictionary(doc));
        Object sig = Object::newDictionary(doc);
        Object refs = Object::newArray(doc);
        for (const auto& [method, p] : c.references)
            refs.append(reference(method, p));
        sig.set("Reference", refs);
        field.set("V", sig);
        CSG_SignatureV value(field, nullptr);
        EXPECT_EQ(value.GetPermissionLevel(), c.level);
        EXPECT_EQ(value.IsCertification() != 0, c.certification);
    }
    // A placeholder value is unsigned; a value with anything more is a signature, broken or not.
    struct Signed {
        const char* name;
        Object contents;
        Object byteRange;
        bool isSigned;
    };
    // A well-formed range is enough for this test; no bytes are read through it, as the question
    // is just whether the entry carries data.
    Object range = Object::newArray(doc);
    for (int n : {0, 10, 20, 30})
        range.append(Object::integer(n));
    const Signed values[] = {
        {"zero /Contents, name /ByteRange", Object::string(QByteArray(64, '\0')),
            Object::name(kByteRangePlaceholder), false},
        {"no /Contents, no /ByteRange", Object(), Object(), false},
        {"a value without /ByteRange", Object::string("\x30\x82"), Object(), true},
        {"a /ByteRange without /Contents", Object(), range, true},
    };
    for (const Signed& v : values) {
        SCOPED_TRACE(v.name);
        Object field = Object::addIndirect(doc, Object::newDictionary(doc));
        Object sig = Object::addIndirect(doc, Object::newDictionary(doc));
        sig.set("Type", Object::name("Sig"));
        // A null Object in the table means that the entry is absent, so it is skipped instead of
        // being stored as a null value.
        if (!v.contents.isNull())
            sig.set("Contents", v.contents);
        if (!v.byteRange.isNull())
            sig.set("ByteRange", v.byteRange);
        field.set("V", sig);
        // The field's answer and the static check on the dictionary are tested together, because
        // they must not disagree about the same value.
        EXPECT_EQ(CSG_SignatureF(field, nullptr).IsSigned() != 0, v.isSigned);
        EXPECT_EQ(CSG_SignatureV::CarriesSignatureData(sig), v.isSigned);
    }
}

// Follows a signature value from an empty field to the entries written for signing and back to
// nothing, then repeats the writing for the other levels. In each case the level is set first,
// since WriteSigningEntries() derives the references, the lock and /Perms from it.
TEST(SignatureValueEntries, NewDictionaryAndLevels)
{
    Document doc = Document::createBlank();
    Object parent = Object::addIndirect(doc, Object::newDictionary(doc));
    parent.set("T", Object::textString(QStringLiteral("form")));
    Object field = Object::addIndirect(doc, Object::newDictionary(doc));
    field.set("T", Object::textString(QStringLiteral("sig")));
    field.set("Parent", parent);
    {
        // The field has no /V yet, and the value still has a dictionary to offer, filled with the
        // default handler, sub-filter and type. These defaults do not count as signature data.
        CSG_SignatureV value(field, nullptr);
        EXPECT_TRUE(value.GetDict().get("Filter").isName("Adobe.PPKLite"));
        EXPECT_TRUE(value.GetDict().get("SubFilter").isName("adbe.pkcs7.detached"));
        EXPECT_TRUE(value.GetDict().get("Type").isName("Sig"));
        EXPECT_FALSE(value.HasSignatureData());
        EXPECT_EQ(value.GetPermissionLevel(), 3);
        const QString reason = QStringLiteral("I agree");
        value.SetReason(&reason);
        QString out;
        EXPECT_TRUE(value.GetReason(out));
        EXPECT_EQ(out, reason);
        // Null removes the reason; afterwards reading returns false and empties the output string,
        // so a caller does not keep the former text.
        value.SetReason(nullptr);
        EXPECT_FALSE(value.GetReason(out));
        EXPECT_TRUE(out.isEmpty());
        EXPECT_FALSE(value.GetContactInfo(out));

        // Level 2: FieldMDP "Include" with the full name, DocMDP P 2, Perms, Lock "Include".
        value.SetPermissionLevel(2);
        value.SetPermissionLevel(kSigLevelLockApplied);  // keeps 2
        EXPECT_EQ(value.GetSigningRecord()->level, 2);
        EXPECT_TRUE(value.IsCertification());
        value.WriteSigningEntries(QDateTime::currentDateTime());
        const Object refs = value.GetDict().get("Reference");
        // DocMDP stands first and FieldMDP second at level 2. The checks below, and the loop over
        // levels 1 and 3, rely on DocMDP being at index 0.
        ASSERT_EQ(refs.size(), 2);
        EXPECT_TRUE(refs.at(0).get("TransformMethod").isName("DocMDP"));
        EXPECT_EQ(refs.at(0).get("TransformParams").get("P").toInt(), 2);
        EXPECT_TRUE(refs.at(1).get("TransformMethod").isName("FieldMDP"));
        const Object params = refs.at(1).get("TransformParams");
        EXPECT_TRUE(params.isIndirect());
        EXPECT_TRUE(params.get("Action").isName("Include"));
        // The lock names the field by its full name, the parent's "form" joined to its own "sig"
        // by a dot. The partial name alone would not identify a field inside a hierarchy.
        EXPECT_EQ(params.get("Fields").at(0).toText(), QStringLiteral("form.sig"));
        EXPECT_TRUE(value.GetDict().isIndirect());
        // The catalog refers to the signature dictionary by object number, so the dictionary has
        // to be an indirect object by now. Both entries must name the same one.
        EXPECT_EQ(qx::pdfcore::catalog(doc).get("Perms").get("DocMDP").objectNumber(),
            value.GetDict().objectNumber());
        const Object lock = field.get("Lock");
        EXPECT_TRUE(lock.isIndirect());
        EXPECT_TRUE(lock.get("Action").isName("Include"));
        EXPECT_EQ(lock.get("Fields").at(0).toText(), QStringLiteral("form.sig"));
        // The name stands in for the four numbers of the range, and the level is already readable
        // from the references while it is there.
        EXPECT_TRUE(value.GetDict().get("ByteRange").isName(kByteRangePlaceholder));
        EXPECT_EQ(value.GetPermissionLevel(), 2);
        // Removing the value also takes /Perms out of the catalog; otherwise the document would go
        // on naming a certification that its field no longer holds.
        value.RemoveValue();
        EXPECT_TRUE(qx::pdfcore::catalog(doc).get("Perms").isNull());
        EXPECT_TRUE(field.get("V").isNull());
    }
    // Lock document: FieldMDP "All" with P 1, Lock "All" with P 1, no DocMDP.
    Object other = Object::addIndirect(doc, Object::newDictionary(doc));
    other.set("T", Object::textString(QStringLiteral("plain")));
    CSG_SignatureV value(other, nullptr);
    // Without a level set before, the same constant that kept 2 above now turns into locking the
    // document. That is a strict lock, level 1 when read back, but no certification, so /Perms
    // stays absent.
    value.SetPermissionLevel(kSigLevelLockApplied);
    EXPECT_EQ(value.GetSigningRecord()->level, kSigLevelLockDocument);
    EXPECT_FALSE(value.IsCertification());
    value.WriteSigningEntries(QDateTime::currentDateTime());
    const Object refs = value.GetDict().get("Reference");
    ASSERT_EQ(refs.size(), 1);
    EXPECT_TRUE(refs.at(0).get("TransformMethod").isName("FieldMDP"));
    EXPECT_TRUE(refs.at(0).get("TransformParams").get("Action").isName("All"));
    EXPECT_EQ(refs.at(0).get("TransformParams").get("P").toInt(), 1);
    EXPECT_TRUE(other.get("Lock").get("Action").isName("All"));
    EXPECT_EQ(other.get("Lock").get("P").toInt(), 1);
    EXPECT_TRUE(qx::pdfcore::catalog(doc).get("Perms").isNull());
    EXPECT_EQ(value.GetPermissionLevel(), 1);

    // Level 1: DocMDP P 1 and a Lock "All"; level 3: DocMDP P 3 and Perms /DocMDP.
    for (int level : {1, 3}) {
        SCOPED_TRACE(level);
        // Each level gets its own document, because the catalog has a single /Perms /DocMDP entry
        // and a second certification would meet the first one's.
        Document d = Document::createBlank();
        Object f = Object::addIndirect(d, Object::newDictionary(d));
        f.set("T", Object::textString(QStringLiteral("cert")));
        CSG_SignatureV certifying(f, nullptr);
        certifying.SetPermissionLevel(level);
        certifying.WriteSigningEntries(QDateTime::currentDateTime());
        const Object docMdp = certifying.GetDict().get("Reference").at(0);
        EXPECT_TRUE(docMdp.get("TransformMethod").isName("DocMDP"));
        EXPECT_EQ(docMdp.get("TransformParams").get("P").toInt(), level);
        EXPECT_EQ(qx::pdfcore::catalog(d).get("Perms").get("DocMDP").objectNumber(),
            certifying.GetDict().objectNumber());
        // Just level 1 locks the whole form with "All"; level 3 uses "Include", as level 2 did.
        EXPECT_TRUE(f.get("Lock").get("Action").isName(level == 1 ? "All" : "Include"));
        EXPECT_EQ(certifying.GetPermissionLevel(), level);
    }
}

// Tests the detector apart from the digest check. By the rows, 0 means nothing was added, 2
// additions the level permits, 3 additions it refuses, 4 ranges that do not begin at the start of
// the file, and 5 data that belongs to no revision after the signed one.
TEST(SignatureDetector, AnswersOnUpdates)
{
    struct Case {
        const char* name;
        int level;
        int firstOffset;
        QByteArray (*update)(const QByteArray&);
        int answer;
    } cases[] = {
        {"nothing after", 0, 0, nullptr, 0},
        {"first offset not 0", 0, 1, nullptr, 4},
        {"first offset not 0, permitted changes after it", 3, 1, withLaterAnnotation, 4},
        {"annotation at level 3", 3, 0, withLaterAnnotation, 2},
        {"annotation at level 2", 2, 0, withLaterAnnotation, 3},
        {"annotation at level 1", 1, 0, withLaterAnnotation, 3},
        {"new objects and a changed Info", 1, 0,
            [](const QByteArray& pdf) {
                // Two updates in a row. Object 7 is added as the /Info dictionary and then
                // rewritten, and the second update adds an object 8 to which nothing refers. Even
                // level 1 accepts both, as neither changes what the document shows.
                const QByteArray once =
                    appendRevision(pdf, {{7, "<< /Producer (one) >>"}}, {}, "/Info 7 0 R");
                return appendRevision(
                    once, {{7, "<< /Producer (two) >>"}, {8, "<< /A 1 >>"}}, {}, "/Info 7 0 R");
            },
            2},
        // An update whose cross-reference reaches into the gap is no update of its own: the
        // signed revision shows the same, and unsigned data follows it.
        {"object in the gap", 0, 0,
            [](const QByteArray& pdf) {
                // The text "/Contents <" is 11 characters long, so 20 past its start lies 9 digits
                // into the hex string, within the gap that the signature does not cover. The new
                // cross-reference places object 7 there.
                const int inGap = int(pdf.indexOf("/Contents <")) + 20;
                return appendRevision(pdf, {}, {{7, inGap}});
            },
            5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignedPdfLayout layout = c.level ? certifiedLayout(c.level) : SignedPdfLayout {};
        layout.firstOffset = c.firstOffset;
        QByteArray pdf = signedPdf(testCert(), testKey(), layout);
        if (c.update)
            pdf = c.update(pdf);
        Document doc = open(pdf);
        CSG_DMDetector detector(doc, nullptr);
        // The detector takes the signature dictionary, object 5, and not the field, object 4,
        // which is what CSG_SignatureV is given.
        EXPECT_EQ(detector.Detect(qx::pdfcore::objectByNumber(doc, 5)), c.answer)
            << detector.GetReason().toStdString();
    }
}

// Numbers in arrays may differ slightly, as writers round them differently: 0.00005 is accepted
// and 0.1 is not. Arrays of four and of six numbers, the shapes of a rectangle and a matrix, are
// both tried.
TEST(SignatureDetector, ObjectsEqualWithinTolerance)
{
    Document doc = Document::createBlank();
    auto array = [&](std::initializer_list<double> values) {
        Object a = Object::newArray(doc);
        for (double v : values)
            a.append(Object::real(v));
        return a;
    };
    EXPECT_TRUE(CSG_DMDetector::ObjectsEqual(array({0, 0, 100, 50}), array({0.00005, 0, 100, 50})));
    EXPECT_FALSE(CSG_DMDetector::ObjectsEqual(array({0, 0, 100, 50}), array({0, 0, 100, 50.1})));
    EXPECT_TRUE(CSG_DMDetector::ObjectsEqual(
        array({2, 0, 0, 2, 10, 10}), array({2, 0, 0, 2.00005, 10, 10})));
    // The identity and a scaling by 2 are compared in both orders, so a comparison that gives
    // special treatment to the identity on one side is noticed.
    EXPECT_FALSE(
        CSG_DMDetector::ObjectsEqual(array({1, 0, 0, 1, 0, 0}), array({2, 0, 0, 2, 0, 0})));
    EXPECT_FALSE(
        CSG_DMDetector::ObjectsEqual(array({2, 0, 0, 2, 0, 0}), array({1, 0, 0, 1, 0, 0})));
    EXPECT_FALSE(CSG_DMDetector::ObjectsEqual(array({0, 0, 100, 50}), Object::integer(1)));
    EXPECT_TRUE(CSG_DMDetector::ObjectsEqual(Object::name("A"), Object::name("A")));
}

}  // namespace

namespace {

// A document facade over an open PDF-core document with permissions and save flags.
class FacadeOf : public IPDE_PEDocument {
public:
    explicit FacadeOf(Document document)
        : m_document(std::move(document))
    {}
    // The pointer refers to the member, so the facade has to live longer than whatever keeps it.
    // The tests declare the facade before the collections and fields that use it.
    qx::pdfcore::Document* GetPDFDocument() override { return &m_document; }
    std::uint32_t GetUserPermissions() override { return m_permissions; }
    void SetUserPermissions(std::uint32_t permissions) override { m_permissions = permissions; }
    // Returns the granted part of the mask, not a yes or no: a mask of 0x108 with just 0x100
    // granted gives 0x100, which is nonzero.
    std::uint32_t CheckPermission(std::uint32_t mask) override { return mask & m_permissions; }
    void SetSaveFlags(std::uint32_t flags) override { m_saveFlags = flags; }
    std::uint32_t GetSaveFlags() override { return m_saveFlags; }
    void SetSkipPrepareSave(BOOL skip) override { m_skip = skip; }
    BOOL GetSkipPrepareSave() override { return m_skip; }
    // Counts the calls instead of keeping a flag, so a test can tell how often an operation
    // reported a change.
    void SetModified() override { ++m_modified; }

    Document m_document;
    // Starts with every bit set except the lowest two, so a bit that signing takes away shows up
    // as a difference.
    std::uint32_t m_permissions = 0xFFFFFFFCu;
    std::uint32_t m_saveFlags = 0;
    BOOL m_skip = 0;
    int m_modified = 0;
};

// Loads the fields of signed files into a collection and follows what signing, clearing and
// removing a field do to the permissions, the save settings and /SigFlags.
TEST(SignatureCollection, FilingPermissionsAndSigFlags)
{
    VerifyingModule module;
    struct Case {
        int level;
        std::uint32_t removed;
    } cases[] = {{0, 0x408}, {1, 0x528}, {2, 0x428}, {3, 0x408}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        FacadeOf facade(open(signedPdf(
            testCert(), testKey(), c.level ? certifiedLayout(c.level) : SignedPdfLayout {})));
        CSG_Signatures signatures(&facade);
        // Load() returns the number of signature fields, signed and unsigned together. The second
        // argument, 1, has the signed ones verified while loading, which is why a result is ready
        // below without a call to Verify().
        EXPECT_EQ(signatures.Load(&module, 1), 2);
        ASSERT_EQ(signatures.CountSigned(), 1);
        EXPECT_EQ(signatures.CountUnsigned(), 1);
        CSG_SignatureF* field = signatures.GetSigned(0);
        ASSERT_NE(field->FindSignatureV(), nullptr);
        EXPECT_EQ(field->FindSignatureV()->GetVerifyResult()->m_nState, kSigStateValid);
        EXPECT_EQ(signatures.GetPermissions(), facade.m_permissions & ~c.removed);
        // A certification has to be the first signature, and here the document is already signed,
        // so the answer separates the plain file, where signing is still possible, from the
        // certified ones.
        EXPECT_EQ(signatures.CanSign(0), c.level ? 0 : 1);
        EXPECT_EQ(CSG_Signatures::DeriveSkipPrepareSave(facade.m_document), c.level == 2 ? 1 : 0);
        EXPECT_EQ(signatures.FindField(qx::pdfcore::objectByNumber(facade.m_document, 4)), field);
    }

    // A signable field: the unsigned one, unless it is read-only or filling is not allowed.
    {
        FacadeOf plain(open(signedPdf(testCert(), testKey())));
        CSG_Signatures list(&plain);
        list.Load(&module, 0);
        EXPECT_EQ(list.HasSignableField(), 1);
        // Takes away the permission to fill in fields on the facade alone. The list is not loaded
        // again, so HasSignableField() has to ask for the current permissions.
        plain.m_permissions &= ~0x100u;
        EXPECT_EQ(list.HasSignableField(), 0);
        FacadeOf readOnly(open(signedPdf(testCert(), testKey(), false, 1)));
        CSG_Signatures none(&readOnly);
        none.Load(&module, 0);
        EXPECT_EQ(none.HasSignableField(), 0);
    }

    // Clearing the last signed field gives the permissions back and sets /SigFlags 1.
    FacadeOf facade(open(signedPdf(testCert(), testKey(), certifiedLayout(2))));
    CSG_Signatures signatures(&facade);
    signatures.Load(&module, 0);
    CSG_SignatureF* field = signatures.GetSigned(0);
    // The field still has its value, so this reports a signing: saving must now be incremental, as
    // rewriting the file would move the signed bytes, and the preparation before saving is
    // skipped.
    signatures.OnFieldSigned(field);
    EXPECT_EQ(facade.m_saveFlags, kSaveIncremental);
    EXPECT_EQ(facade.m_skip, 1);
    // The value is removed behind the collection's back. The second call of OnFieldSigned() must
    // look at the dictionary again and file the field as unsigned; it cannot assume from its name
    // that the field is signed.
    field->GetFieldDict().remove("V");
    signatures.OnFieldSigned(field);
    EXPECT_EQ(signatures.CountSigned(), 0);
    EXPECT_EQ(signatures.GetPermissions(), facade.m_permissions);
    const Object form = qx::pdfcore::catalog(facade.m_document).get("AcroForm");
    // The signed file has /SigFlags 3. The bit of value 2, which asks for append-only saving, goes
    // with the last signature, while the bit of value 1 stays as long as signature fields exist.
    EXPECT_EQ(form.get("SigFlags").toInt(), 1);
    EXPECT_EQ(facade.m_saveFlags, 0u);
    EXPECT_EQ(facade.m_skip, 0);

    // Removing the last field removes /SigFlags.
    std::unique_ptr<CSG_SignatureF> first(signatures.RemoveField(signatures.GetUnsigned(0)));
    EXPECT_TRUE(form.contains("SigFlags"));
    std::unique_ptr<CSG_SignatureF> second(signatures.RemoveField(signatures.GetUnsigned(0)));
    EXPECT_FALSE(form.contains("SigFlags"));
    EXPECT_EQ(signatures.CountFields(), 0);
    EXPECT_EQ(facade.m_modified, 2);
}

// Starts from a document without a form: asking for it creates one with an empty /Fields. Unique
// names are then formed from a base and the first free number.
TEST(SignatureCollection, UniqueNamesAndNewForm)
{
    FacadeOf facade(Document::createBlank());
    CSG_Signatures signatures(&facade);
    Object form = signatures.GetInterForm();
    ASSERT_TRUE(form.isDictionary());
    EXPECT_EQ(form.get("Fields").size(), 0);
    EXPECT_EQ(signatures.MakeUniqueName(nullptr), QStringLiteral("Signature_0"));
    Object field = Object::addIndirect(facade.m_document, Object::newDictionary(facade.m_document));
    field.set("T", Object::textString(QStringLiteral("Signature_0")));
    form.get("Fields").append(field);
    // The name Signature_0 is now taken by a field appended directly to the form, so the search
    // must read the form's fields rather than the collection's list, which has not been loaded.
    EXPECT_EQ(signatures.MakeUniqueName(nullptr), QStringLiteral("Signature_1"));
    const QString base = QStringLiteral("Approval");
    EXPECT_EQ(signatures.MakeUniqueName(&base), QStringLiteral("Approval_0"));
    // The appended field has a name but no /FT, so it is not a signature field and is not counted,
    // though its name is still reserved.
    EXPECT_EQ(signatures.Load(nullptr, 0), 0);
}

}  // namespace

namespace {

// The page is found through the widget's /P. Object 6 is still listed in the page's /Annots after
// /P is removed, and the index is -1 all the same.
TEST(SignatureField, PageOfTheWidget)
{
    FacadeOf facade(open(signedPdf(testCert(), testKey())));
    CSG_SignatureF onPage(qx::pdfcore::objectByNumber(facade.m_document, 4), &facade);
    EXPECT_EQ(onPage.GetPageIndex(), 0);
    EXPECT_EQ(onPage.GetFullName(), QStringLiteral("signed"));
    Object widget = qx::pdfcore::objectByNumber(facade.m_document, 6);
    widget.remove("P");
    CSG_SignatureF noPage(widget, &facade);
    EXPECT_EQ(noPage.GetPageIndex(), -1);
    EXPECT_EQ(noPage.GetPage(), nullptr);
    // The number 3 equals the page's object number, yet a plain integer is not a reference and
    // must not be resolved as one.
    widget.set("P", Object::integer(3));
    EXPECT_EQ(noPage.GetPageIndex(), -1) << "not a reference";
}

// A lock may set the read-only bit but not clear it. Field a is read-only from the start and ends
// with 1 in every row, even where the lock excludes it by name.
TEST(SignatureField, LocksOnlySetReadOnly)
{
    // Fields a (read-only by its author), b and c; the lock of the signed field names b.
    struct Case {
        const char* action;
        const char* fields;  // the lock's /Fields, or null for none
        int a, b, c;         // /Ff bit 1 afterwards
    } cases[] = {
        {"All", nullptr, 1, 1, 1},
        {"Include", "[(b)]", 1, 1, 0},
        {"Include", "[]", 1, 0, 0},
        {"Exclude", "[(a) (b)]", 1, 0, 1},
        {"Exclude", nullptr, 1, 0, 0},
        {"Other", "[(b)]", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + (c.fields ? c.fields : "-"));
        const std::string lock = std::string("/Lock << /Type /SigFieldLock /Action /") + c.action +
            (c.fields ? std::string(" /Fields ") + c.fields : std::string()) + " >>";
        // The objects are numbered by their place in this list, starting at 1: the page is 3,
        // fields a, b and c are 4, 5 and 6, and the signature field with the lock is 7.
        const QByteArray pdf = qx::forms::test::makePdf({
            "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R] >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
            "<< /FT /Tx /T (a) /Ff 1 >>",
            "<< /FT /Tx /T (b) >>",
            "<< /FT /Tx /T (c) /Ff 4096 >>",
            "<< /Type /Annot /Subtype /Widget /FT /Sig /T (sig) /P 3 0 R " + lock + " >>",
        });
        FacadeOf facade(open(pdf));
        CSG_SignatureF field(qx::pdfcore::objectByNumber(facade.m_document, 7), &facade);
        // The return value is 1 even for rows where no field gets locked, so it does not tell
        // whether something changed.
        EXPECT_EQ(field.ApplyLock(), 1);
        // Reads /Ff from the document each time and keeps bit 1 alone; a field without /Ff, as b
        // is at first, counts as 0.
        auto readOnly = [&](int number) {
            return int(
                qx::pdfcore::objectByNumber(facade.m_document, number).get("Ff").toInt() & 1);
        };
        EXPECT_EQ(readOnly(4), c.a);
        EXPECT_EQ(readOnly(5), c.b);
        EXPECT_EQ(readOnly(6), c.c);
        // The lock has to be merged into the flags, not written over them: a locked c goes from
        // 4096 to 4097, and an unlocked c keeps 4096.
        EXPECT_EQ(qx::pdfcore::objectByNumber(facade.m_document, 6).get("Ff").toInt() & 4096, 4096);
    }
}

// Clearing gives back the bits that signing at that level takes away, and undoes the widget's
// locking as well as its value. The masks are the ones from the collection test above.
TEST(SignatureField, ClearingWidensByTheLevel)
{
    VerifyingModule module;
    struct Case {
        int level;  // 0: no certification
        std::uint32_t widened;
    } cases[] = {{0, 0x408}, {2, 0x428}, {1, 0x528}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        FacadeOf facade(open(signedPdf(
            testCert(), testKey(), c.level ? certifiedLayout(c.level) : SignedPdfLayout {})));
        // The low twelve bits start cleared, so the bits given back become visible: at level 1,
        // 0xFFFFF000 becomes 0xFFFFF528. With the default permissions they would be set already
        // and the test would prove nothing.
        facade.m_permissions = 0xFFFFF000u;
        CSG_Signatures signatures(&facade);
        signatures.Load(&module, 0);
        ASSERT_EQ(signatures.CountSigned(), 1);
        CSG_SignatureF* field = signatures.GetSigned(0);
        Object widget = field->GetWidgetDict();
        // The widget gets flags 4 and 128, together 132, with read-only and a lock added below, as
        // a locked signature would have. Clearing must drop 128 and keep 4, the print flag.
        widget.set("F", Object::integer(4 | 128));
        widget.set("Ff", Object::integer(1));
        widget.set("Lock", Object::newDictionary(facade.m_document));
        const std::uint32_t before = facade.m_permissions;
        // No signature is left, so the widened permissions stay.
        field->ClearSignature();
        EXPECT_EQ(signatures.CountSigned(), 0);
        EXPECT_TRUE(widget.get("V").isNull());
        EXPECT_FALSE(widget.contains("Lock"));
        EXPECT_EQ(widget.get("F").toInt(), 4);
        EXPECT_EQ(widget.get("Ff").toInt() & 1, 0);
        EXPECT_TRUE(qx::pdfcore::catalog(facade.m_document).get("Perms").isNull());
        EXPECT_EQ(
            qx::pdfcore::catalog(facade.m_document).get("AcroForm").get("SigFlags").toInt(), 1);
        EXPECT_EQ(facade.m_permissions, before | c.widened);
    }
}

}  // namespace

namespace {

// Reports the document as modified, which makes Verify() judge the changes in memory and not just
// the bytes the document was opened from.
class ModifiedFacade : public FacadeOf {
public:
    using FacadeOf::FacadeOf;
    BOOL IsModified() override { return 1; }
};

// Changes an open certified document, verifies it, then saves it incrementally and verifies the
// reopened file. Both ways must agree, so a user is not shown one state before saving and another
// after.
TEST(SignatureValueVerify, ModifiedOpenDocumentIsCheckedAsItWouldBeSaved)
{
    VerifyingModule module;
    struct Case {
        const char* name;
        void (*change)(const Document&);
        int state;
    } cases[] = {
        {"field filled in",
            [](const Document& d) {
                qx::pdfcore::objectByNumber(d, 6).set("V", Object::textString(QStringLiteral("x")));
            },
            kSigStateValidChanged},
        {"field's tooltip changed",
            [](const Document& d) {
                qx::pdfcore::objectByNumber(d, 6).set(
                    "TU", Object::textString(QStringLiteral("x")));
            },
            kSigStateInvalid},
        {"page changed",
            [](const Document& d) {
                qx::pdfcore::objectByNumber(d, 3).set("Rotate", Object::integer(90));
            },
            kSigStateInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray signedBytes = signedPdf(testCert(), testKey(), certifiedLayout(2));
        ModifiedFacade facade(open(signedBytes));
        c.change(facade.m_document);
        CSG_SignatureV value(qx::pdfcore::objectByNumber(facade.m_document, 4), &facade);
        EXPECT_EQ(value.Verify(&module), c.state);
        const QByteArray saved = qx::pdfcore::saveToMemory(facade.m_document, [] {
            qx::pdfcore::SaveOptions o;
            // Appending keeps the signed bytes at the front of the output, which the next check
            // confirms. A full rewrite would break the signature whatever had been changed.
            o.incremental = true;
            return o;
        }());
        EXPECT_TRUE(saved.startsWith(signedBytes));
        EXPECT_EQ(stateAfterOpen(saved, &module), c.state);
    }
}

}  // namespace

namespace {

// Each generation creates a new form object and draws the former appearance beneath as /Fm0. The
// first has nothing to draw on and stays empty; the second must refer to the first and not to
// itself.
TEST(SignatureField, GeneratingKeepsTheFormerAppearanceAsBackground)
{
    FacadeOf facade(open(signedPdf(Certificate(), testKey())));
    Object widget = qx::pdfcore::objectByNumber(facade.m_document, 6);
    CSG_SignatureF field(widget, &facade);
    field.GenerateAppearance(nullptr);
    const Object first = widget.get("AP").get("N");
    ASSERT_TRUE(first.isStream());
    // The box starts from the widget's size: a rectangle of [160 300 280 360] gives 280 - 160 =
    // 120 by 360 - 300 = 60.
    EXPECT_EQ(first.get("BBox").at(2).toReal(), 120);
    EXPECT_EQ(first.get("BBox").at(3).toReal(), 60);
    EXPECT_TRUE(first.readDecoded().isEmpty());
    field.GenerateAppearance(nullptr);
    const Object second = widget.get("AP").get("N");
    EXPECT_EQ(widget.get("AP").size(), 1) << "one /N";
    // The appearance needs a new object number. Writing into the first object again would lose the
    // background and make the form draw itself.
    EXPECT_NE(second.objectNumber(), first.objectNumber());
    EXPECT_EQ(
        second.get("Resources").get("XObject").get("Fm0").objectNumber(), first.objectNumber());
    EXPECT_EQ(second.readDecoded(), QByteArray("q 1 0 0 1 0 0 cm /Fm0 Do Q"));
    EXPECT_EQ(facade.m_modified, 2);

    widget.set("MK", Object::newDictionary(facade.m_document));
    // Rotations are brought into the range from 0 up to a full turn: -270 + 360 = 90.
    widget.get("MK").set("R", Object::integer(-270));
    EXPECT_EQ(field.GetRotation(), 90);
    tagSG_SIGSTYLE style;
    style.bShowName = 1;
    field.SetAppearanceStyle(style);
    ASSERT_NE(field.GetAppearanceStyle(), nullptr);
    EXPECT_EQ(field.GetAppearanceStyle()->bShowName, 1);
}

}  // namespace

namespace {

// The icon operations asked of the provider: 's' state, 'r' result.
class RecordingIcons : public ISG_IconsProvider {
public:
    QIcon GetStateIcon(int state, int size) override
    {
        asked = 's';
        this->state = state;
        this->size = size;
        return QIcon();
    }
    QIcon GetResultIcon(CSG_PKIVerifyResult* result, BOOL certification, int size) override
    {
        asked = 'r';
        this->result = result;
        this->certification = certification;
        this->size = size;
        return QIcon();
    }
    // Zero means that neither operation has been asked for, which is how the test sees that a call
    // did not reach the provider.
    char asked = 0;
    int state = -1;
    int size = 0;
    CSG_PKIVerifyResult* result = nullptr;
    // Starts at -1, so a certification of 0 passed by the caller differs from a value never
    // passed.
    BOOL certification = -1;
};

// Walks a field through its stages and checks which icon is asked for: state 0 when unsigned, 1
// when prepared for signing, 2 when signed but not verified, and the icon of the result once it
// has been verified.
TEST(SignatureField, StatusIconFromTheProvider)
{
    VerifyingModule module;
    for (int level : {0, 2}) {
        SCOPED_TRACE(level);
        FacadeOf facade(open(
            signedPdf(testCert(), testKey(), level ? certifiedLayout(level) : SignedPdfLayout {})));
        CSG_Signatures signatures(&facade);
        signatures.Load(&module, 0);
        ASSERT_EQ(signatures.CountSigned(), 1);
        ASSERT_EQ(signatures.CountUnsigned(), 1);
        CSG_SignatureF* unsigned_ = signatures.GetUnsigned(0);
        CSG_SignatureF* signed_ = signatures.GetSigned(0);
        RecordingIcons icons;
        // The recorder exists but is not yet installed, so this call must manage without a
        // provider.
        signed_->GetStatusIcon(16);
        EXPECT_EQ(icons.asked, 0) << "no provider";

        // Set on the collection after loading, the provider must still reach fields that already
        // exist; they have to ask for it at the time of the call.
        signatures.SetIconsProvider(&icons);
        unsigned_->GetStatusIcon(16);
        EXPECT_EQ(icons.asked, 's');
        EXPECT_EQ(icons.state, 0);
        EXPECT_EQ(icons.size, 16);
        // Prepared: a signing certificate and a style.
        unsigned_->GetSignatureV()->SetSigner(testCert());
        EXPECT_EQ(unsigned_->IsPreparedForSigning(), 0) << "no style yet";
        unsigned_->SetAppearanceStyle(tagSG_SIGSTYLE {});
        EXPECT_EQ(unsigned_->IsPreparedForSigning(), 1);
        unsigned_->GetStatusIcon(24);
        EXPECT_EQ(icons.state, 1);

        signed_->GetStatusIcon(16);
        EXPECT_EQ(icons.asked, 's') << "signed, not verified";
        EXPECT_EQ(icons.state, 2);
        // From here on a result exists and the state icon no longer applies. Load() was called
        // with 0 above, so nothing had verified the field earlier.
        signed_->GetSignatureV()->Verify(&module);
        signed_->GetStatusIcon(32);
        EXPECT_EQ(icons.asked, 'r');
        // The provider must get the very result kept by the value, compared here by address, not a
        // copy.
        EXPECT_EQ(icons.result, signed_->GetSignatureV()->GetVerifyResult());
        EXPECT_NE(icons.result, nullptr);
        EXPECT_EQ(icons.certification, level ? 1 : 0);
        EXPECT_EQ(icons.size, 32);
    }
}

// A page that records what going to a field does to it: whether it was parsed, which annotation
// has the focus and which rectangles were repainted.
class FocusPage : public IPDE_PEPage {
public:
    BOOL IsParsed() override { return parsed; }
    BOOL ParsePage() override
    {
        parsed = 1;
        return 1;
    }
    CReader_Annot* FindAnnotByDict(const Object& dict) override
    {
        for (CPDE_Annot* annot : annots)
            if (annot->GetAnnotDict().objectNumber() == dict.objectNumber())
                return annot;
        return nullptr;
    }
    CReader_Annot* GetFocusAnnot() override { return focus; }
    BOOL SetFocusAnnot(CReader_Annot* annot) override
    {
        focus = annot;
        return 1;
    }
    int InvalidateRectsInOtherViews(
        IPDE_PageView* skip, const std::vector<qx::pdfcore::Rect>& rects) override
    {
        // Null for the view to skip means that none is left out, so the view the user works in is
        // repainted too.
        EXPECT_EQ(skip, nullptr);
        invalidated.insert(invalidated.end(), rects.begin(), rects.end());
        return 1;
    }
    BOOL parsed = 0;
    std::vector<CPDE_Annot*> annots;
    CReader_Annot* focus = nullptr;
    std::vector<qx::pdfcore::Rect> invalidated;
};

class GoToView : public IPDE_DocView {
public:
    BOOL GoToAnnot(CReader_Annot* annot) override
    {
        reached.push_back(annot);
        return 1;
    }
    std::vector<CReader_Annot*> reached;
};

// A document with one page and a list of views that it does not own; the test keeps the views
// alive. Indices other than 0 give no page.
class ViewsFacade : public FacadeOf {
public:
    using FacadeOf::FacadeOf;
    int GetPageCount() override { return 1; }
    IPDE_PEPage* GetPage(int index) override { return index == 0 ? &page : nullptr; }
    int CountDocViews() override { return int(views.size()); }
    IPDE_DocView* GetDocView(int index) override { return views[size_t(index)]; }
    FocusPage page;
    std::vector<IPDE_DocView*> views;
};

// Going to a field parses its page, moves the focus, repaints and tells the views, in three
// situations: a widget the page does not know, a normal change of focus, and a widget without a
// page.
TEST(SignatureField, GoingToTheField)
{
    ViewsFacade facade(open(signedPdf(testCert(), testKey())));
    GoToView first, second;
    facade.views = {&first, &second};
    const Object signedWidget = qx::pdfcore::objectByNumber(facade.m_document, 4);
    const Object otherWidget = qx::pdfcore::objectByNumber(facade.m_document, 6);
    // The annotations point to these cores and to the facade's page, so the cores are declared
    // first and are destroyed after them.
    CPE_CoreAnnot signedCore(signedWidget), otherCore(otherWidget);
    CPDE_Annot signedAnnot(&signedCore, &facade.page), otherAnnot(&otherCore, &facade.page);

    // Not among the page's annotations: nothing changes but the page is parsed.
    CSG_SignatureF field(signedWidget, &facade);
    field.GoToField();
    EXPECT_EQ(facade.page.parsed, 1);
    EXPECT_EQ(facade.page.focus, nullptr);
    EXPECT_TRUE(first.reached.empty());

    // A focused widget before: both rectangles repainted, every view goes to the field.
    facade.page.annots = {&signedAnnot, &otherAnnot};
    facade.page.focus = &otherAnnot;
    field.GoToField();
    EXPECT_EQ(facade.page.focus, &signedAnnot);
    // A single rectangle enclosing both the old and the new widget is expected, so one repaint
    // removes the old focus mark and draws the new one.
    ASSERT_EQ(facade.page.invalidated.size(), 1u);
    EXPECT_EQ(facade.page.invalidated[0], signedAnnot.GetRect().united(otherAnnot.GetRect()));
    EXPECT_EQ(first.reached, std::vector<CReader_Annot*> {&signedAnnot});
    EXPECT_EQ(second.reached, std::vector<CReader_Annot*> {&signedAnnot});

    // Without /P: no page, nothing happens.
    Object widget = otherWidget;
    // The copied handle refers to the same dictionary, so this takes /P from object 6 in the
    // document itself, which otherWidget sees as well.
    widget.remove("P");
    CSG_SignatureF noPage(widget, &facade);
    noPage.GoToField();
    // The focus and the list of reached annotations must be as the previous step left them, which
    // shows that the call returned before touching page or views.
    EXPECT_EQ(facade.page.focus, &signedAnnot);
    EXPECT_EQ(first.reached.size(), 1u);
}

}  // namespace
