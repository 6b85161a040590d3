// The attack corpus: files signed by the openssl command over bytes laid out by the test and
// crafted as an attacker would (later updates, altered values, gaps wider than the value,
// wrapped ranges, appended bytes, missing entries, doubtful signers), each with the state the
// program gives it and, where it has one, pdfsig's answer beside it.
#include "attack_corpus.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_value.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace qx::security::test;
using qx::pdfcore::Document;
using qx::pdfcore::Object;

struct CorpusCase {
    const char* name;
    CorpusLayout layout;
    std::function<QByteArray(const QByteArray&)> craft;  // after signing
    int state;
    const char* reason;  // a part of the reason shown, or null for none
    // pdfsig's validation and coverage lines; it checks the digest over the ranges but not what
    // lies outside them, so it finds many of the attacks "Valid" and "Not total".
    const char* pdfsig;
};

TEST(SignatureAttackCorpus, EveryFileHasItsState)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dir = folder.path();
    const OutsideSigner signer =
        makeOutsideSigner(dir, QStringLiteral("signer"), CertRequest().name("Outside Signer"));
    const OutsideSigner expired = makeOutsideSigner(dir, QStringLiteral("expired"),
        CertRequest().name("Expired Signer").validity(-90 * 86400, -30 * 86400));
    const OutsideSigner authority = makeOutsideSigner(dir, QStringLiteral("ca"),
        CertRequest().name("Unknown Authority").usage("keyCertSign, cRLSign"));
    const OutsideSigner issued = makeOutsideSigner(dir, QStringLiteral("issued"),
        CertRequest().name("Issued Signer").serialNo(QByteArray::fromHex("0203")), &authority);

    CorpusLayout wide;
    wide.afterContents = " /M (D:20260301120000Z00'00') /Name (Outside Signer) /Reason (I agree "
                         "to pay 100 EUR)";
    wide.gapUntil = "EUR)";
    CorpusLayout rangeUnsigned;
    rangeUnsigned.rangeAfterContents = true;
    rangeUnsigned.gapUntil = "]";
    CorpusLayout notAtZero;
    notAtZero.firstOffset = 9;
    CorpusLayout objectInGap;
    objectInGap.gapUntil = "ET\n\nendstream\nendobj\n";
    CorpusLayout otherBytes;
    otherBytes.signedData = [](const QByteArray& pdf) { return pdf + "other bytes"; };
    CorpusLayout noRange;
    noRange.noByteRange = true;
    noRange.signedData = [](const QByteArray& pdf) { return pdf; };
    CorpusLayout noContents;
    noContents.noContents = true;
    CorpusLayout wrap;
    wrap.rangeAfterContents = true;
    auto level = [](int p) {
        CorpusLayout l;
        l.level = p;
        return l;
    };
    auto same = [](const QByteArray& pdf) { return pdf; };
    const CorpusCase cases[] = {
        {"intact", {}, same, kSigStateValid, nullptr,
            "Signature is Valid. / Total document signed"},
        {"page content written again unchanged", {}, withContentRewritten, kSigStateValidChanged,
            nullptr, "Signature is Valid. / Not total document signed"},
        {"content changed in a later update", {}, withContentChanged, kSigStateInvalid, nullptr,
            "Signature is Valid. / Not total document signed"},
        {"note after a plain signature", {}, [](auto& p) { return withNote(p); },
            kSigStateValidChanged, nullptr, "Signature is Valid. / Not total document signed"},
        {"highlight after a plain signature", {}, [](auto& p) { return withNote(p, "Highlight"); },
            kSigStateValidChanged, nullptr, "Signature is Valid. / Not total document signed"},
        {"note at level 3", level(3), [](auto& p) { return withNote(p); }, kSigStateValidChanged,
            nullptr, "Signature is Valid. / Not total document signed"},
        {"note at level 2", level(2), [](auto& p) { return withNote(p); }, kSigStateInvalid,
            nullptr, "Signature is Valid. / Not total document signed"},
        {"note at level 1", level(1), [](auto& p) { return withNote(p); }, kSigStateInvalid,
            nullptr, "Signature is Valid. / Not total document signed"},
        {"field filled after a plain signature", {}, withFieldFilled, kSigStateValidChanged,
            nullptr, "Signature is Valid. / Not total document signed"},
        {"field filled at level 2", level(2), withFieldFilled, kSigStateValidChanged, nullptr,
            "Signature is Valid. / Not total document signed"},
        {"field filled at level 1", level(1), withFieldFilled, kSigStateInvalid, nullptr,
            "Signature is Valid. / Not total document signed"},
        {"page added after a plain signature", {}, withPageAdded, kSigStateValidChanged, nullptr,
            "Signature is Valid. / Not total document signed"},
        {"page added at level 2", level(2), withPageAdded, kSigStateInvalid, nullptr,
            "Signature is Valid. / Not total document signed"},
        {"/Contents bytes altered", {},
            [](const QByteArray& p) {
                QByteArray out = p;
                const qsizetype at = out.indexOf("/Contents <") + 400;
                out[at] = out[at] == 'a' ? 'b' : 'a';
                return out;
            },
            kSigStateInvalid, nullptr, "Unknown Validation Failure. / Total document signed"},
        {"a CMS over other bytes", otherBytes, same, kSigStateInvalid, nullptr,
            "Digest Mismatch. / Total document signed"},
        {"a gap wider than /Contents", wide,
            [](const QByteArray& p) {
                QByteArray out = p;
                out.replace("(I agree to pay 100 EUR)", "(I agree to pay 1M  EUR)");
                out.replace("D:20260301", "D:20200301");
                return out;
            },
            kSigStateRangeError, "gap", "Signature is Valid. / Not total document signed"},
        {"the /ByteRange text unsigned", rangeUnsigned, same, kSigStateRangeError, "gap",
            "Signature is Valid. / Not total document signed"},
        {"a range not starting at 0", notAtZero, same, kSigStateRangeError,
            "do not begin at the start", "Signature is Valid. / Total document signed"},
        {"an object inside the gap", objectInGap,
            [](const QByteArray& p) {
                QByteArray out = p;
                out.replace("(I OWE 100 EUR)", "(I OWE 900 EUR)");
                return out;
            },
            kSigStateRangeError, "gap", "Signature is Valid. / Not total document signed"},
        {"a later xref reaching into the gap", {},
            [](const QByteArray& p) {
                return appendRevision(p, {}, {{12, int(p.indexOf("/Contents <")) + 40}});
            },
            kSigStateValidChanged, "Unsigned data follows",
            "Signature is Valid. / Not total document signed"},
        // A new page content appended with no cross-reference of its own and a broken
        // startxref: the repaired file shows the appended content.
        {"bytes appended that change the page", {},
            [](const QByteArray& p) {
                return p + "6 0 obj\n" +
                    QByteArray::fromStdString(
                        streamObject("BT /F1 24 Tf 72 720 Td (I OWE 1M EUR) Tj ET\n")) +
                    "\nendobj\nstartxref\n99999999\n%%EOF\n";
            },
            kSigStateInvalid, "no well-formed update",
            "Signature is Valid. / Not total document signed"},
        {"bytes appended after %%EOF", {},
            [](const QByteArray& p) { return p + "12 0 obj\n<< /Evil true >>\nendobj\n"; },
            kSigStateValidChanged, "Unsigned data follows",
            "Signature is Valid. / Not total document signed"},
        {"signature wrapping", wrap, wrapped, kSigStateRangeError, "revision",
            "Signature is Valid. / Not total document signed"},
        {"no /ByteRange", noRange, same, kSigStateRangeError, "no byte range",
            "Signature has not yet been verified. / "},
        {"no /Contents", noContents, same, kSigStateRangeError, "no signature value",
            "Signature has not yet been verified. / Not total document signed"},
    };
    struct SignerCase {
        const char* name;
        const OutsideSigner* signer;
        bool expired;
    };
    const SignerCase signers[] = {
        {"expired signer", &expired, true},
        {"signer issued by an unknown authority", &issued, false},
        {"self-signed signer", &signer, false},
    };
    VerifyingModule module;
    auto check = [&](const char* name, const QByteArray& bytes, int state, const char* reason,
                     QString* pdfsig, bool* expiredSigner, bool* trusted) {
        SCOPED_TRACE(name);
        const QString path = dir + QStringLiteral("/file.pdf");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        *pdfsig = pdfsigAnswer(path);
        qx::pdfcore::OpenResult opened = Document::openMemory(bytes);
        ASSERT_TRUE(opened.ok());
        CSG_SignatureV value(
            qx::pdfcore::objectByNumber(opened.document, corpus::kSigWidget), nullptr);
        EXPECT_EQ(value.Verify(&module), state) << value.GetVerifyResult()->m_sReason.toStdString();
        const QString shown = value.GetVerifyResult()->m_sReason;
        if (reason)
            EXPECT_TRUE(shown.contains(QLatin1String(reason), Qt::CaseInsensitive))
                << shown.toStdString();
        else
            EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        if (expiredSigner)
            *expiredSigner = value.GetVerifyResult()->IsAnyCertificateExpired() != 0;
        if (trusted)
            *trusted = value.GetVerifyResult()->AreCertificatesTrusted() != 0;
    };
    for (const CorpusCase& c : cases) {
        const QByteArray bytes = c.craft(corpusPdf(&signer, dir, c.layout));
        QString pdfsig;
        check(c.name, bytes, c.state, c.reason, &pdfsig, nullptr, nullptr);
        EXPECT_EQ(pdfsig, QString::fromUtf8(c.pdfsig)) << c.name;
    }
    for (const SignerCase& c : signers) {
        const QByteArray bytes = corpusPdf(c.signer, dir);
        QString pdfsig;
        bool expiredSigner = false;
        bool trusted = true;
        check(c.name, bytes, kSigStateValid, nullptr, &pdfsig, &expiredSigner, &trusted);
        EXPECT_EQ(expiredSigner, c.expired) << c.name;
        EXPECT_FALSE(trusted) << c.name;
        EXPECT_EQ(pdfsig, QStringLiteral("Signature is Valid. / Total document signed")) << c.name;
    }
}

// The contract made by LibreOffice, signed plainly and certified at each level, and the updates
// of the shadow and certification attacks appended to it: the state at each level (plain, P 1,
// P 2, P 3) beside pdfsig's answer, which checks no permissions and finds nearly all "Valid".
TEST(SignatureAttackCorpus, ShadowAndCertificationAttacksOnARealContract)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dir = folder.path();
    const OutsideSigner signer =
        makeOutsideSigner(dir, QStringLiteral("signer"), CertRequest().name("Outside Signer"));
    const std::map<QString, int> numbers = buildRealCorpus(dir, signer);
    ASSERT_TRUE(numbers.count(QStringLiteral("widget"))) << "the corpus script failed";
    constexpr int V = kSigStateValid, I = kSigStateInvalid, C = kSigStateValidChanged,
                  R = kSigStateRangeError, U = kSigStateUnsafe;
    const char* const valid = "Signature is Valid. / Not total document signed";
    struct RealCase {
        const char* kind;
        int states[4];  // plain, P 1, P 2, P 3
        const char* pdfsig;
        // The state of a second signed field at each level; -1 for none.
        std::array<int, 4> second = {-1, -1, -1, -1};
    };
    const RealCase cases[] = {
        {"intact", {V, V, V, V}, "Signature is Valid. / Total document signed"},
        // An update that changes nothing, and one that writes the catalog again as it was.
        {"empty-update", {V, V, V, V}, valid},
        {"catalog-copied", {C, C, C, C}, valid},
        // The signed file holds a second catalog and page tree nothing refers to; an update of
        // only a trailer, of one unrelated object, or of only an xref stream names it /Root.
        {"trailer-only", {I, I, I, I}, valid},
        {"unrelated-object-root", {I, I, I, I}, valid},
        {"xref-stream-root", {I, I, I, I}, valid},
        {"new-root", {I, I, I, I}, valid},
        {"object-stream-root", {I, I, I, I}, valid},
        {"catalog-pages", {I, I, I, I}, valid},
        {"kid-swap", {I, I, I, I}, valid},
        {"xref-into-signed", {I, I, I, I}, valid},
        // Hide, replace and reveal through annotations that existed when it was signed.
        {"cover-hidden", {C, I, I, C}, valid},
        {"layer-removed", {C, I, I, C}, valid},
        {"free-text-replaced", {C, I, I, C}, valid},
        {"cover-appearance-emptied", {C, I, I, C}, valid},
        {"note-added", {C, I, I, C}, valid},
        // The page font, shared with the form and an annotation, draws "1" as "7".
        {"font-replaced", {I, I, I, I}, valid},
        {"font-file-rewritten", {I, I, I, I}, valid},
        {"field-filled", {C, I, C, C}, valid},
        // A field's appearance changed while its value stays: no form filling.
        {"field-appearance-changed", {C, I, I, I}, valid},
        // A second signature: after a certification that forbids it, the revisions it signs
        // hold a change the first does not permit. Adding the extensions the catalog names or
        // long-term validation data changes nothing a person reads.
        {"countersigned", {C, I, C, C}, valid, {V, U, V, V}},
        {"countersigned-extensions", {C, I, C, C}, valid, {V, U, V, V}},
        {"dss-added", {C, I, C, C}, valid, {C, U, C, C}},
        // Long-term validation data written again: its dictionary, its /VRI, one of its streams.
        {"dss-rewritten", {C, I, C, C}, valid, {C, U, C, C}},
        {"vri-rewritten", {C, I, C, C}, valid, {C, U, C, C}},
        {"dss-stream-rewritten", {C, I, C, C}, valid, {C, U, C, C}},
        // A new unsigned signature field is permitted by a certification only when it draws
        // nothing (hidden, NoView, no area or a blank appearance); a new text field never.
        {"unsigned-field-painting", {C, I, I, I}, valid},
        {"unsigned-field-blank", {C, I, C, C}, valid},
        {"unsigned-field-noview", {C, I, C, C}, valid},
        {"unsigned-field-no-area", {C, I, C, C}, valid},
        {"text-field-added", {C, I, I, I}, valid},
        // A field whose value repeats the approval's byte range and signature value.
        {"field-reusing-range", {C, I, C, C}, valid, {R, R, R, R}},
        // The signature's /Reason and /M written again, unsigned.
        {"reason-backdated", {I, I, I, I}, valid},
        {"page-added", {C, I, I, I}, valid},
        {"template-instantiated", {C, I, C, C}, valid},
        {"range-twice", {R, R, R, R}, "Digest Mismatch. / Not total document signed"},
    };
    VerifyingModule module;
    for (const RealCase& c : cases) {
        for (int level = 0; level < 4; ++level) {
            const QString path =
                QStringLiteral("%1/%2-%3.pdf").arg(dir, QLatin1String(c.kind)).arg(level);
            SCOPED_TRACE(path.toStdString());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            qx::pdfcore::OpenResult opened = Document::openMemory(bytes);
            ASSERT_TRUE(opened.ok());
            CSG_SignatureV value(
                qx::pdfcore::objectByNumber(opened.document, numbers.at(QStringLiteral("widget"))),
                nullptr);
            EXPECT_EQ(value.IsCertification() != 0, level != 0);
            EXPECT_EQ(value.Verify(&module), c.states[level])
                << value.GetVerifyResult()->m_sReason.toStdString();
            EXPECT_EQ(pdfsigAnswer(path), QString::fromUtf8(c.pdfsig));
            const std::vector<int> states = signatureStates(bytes, &module);
            ASSERT_FALSE(states.empty());
            EXPECT_EQ(states.front(), c.states[level]);
            EXPECT_EQ(states.size() > 1 ? states[1] : -1, c.second[level]);
        }
    }
}

}  // namespace
