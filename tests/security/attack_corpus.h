// Signed files with real pages (two pages with content streams, a font, resources, a form with a
// signature and a text field), signed by the openssl command over bytes laid out here, and the
// crafted variants an attacker makes of them: one file per class of attack or permitted change.
#pragma once

#include "signed_pdf.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/revisions.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_value.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <openssl/pem.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qx::security::test {

// The signed signature fields of `document`: those of the form's /Fields, then widgets of the
// pages' /Annots that the form does not list (as pdfsig may leave them).
inline std::vector<qx::pdfcore::Object> signedFields(const qx::pdfcore::Document& document)
{
    std::vector<qx::pdfcore::Object> out;
    std::set<int> seen;
    auto take = [&](const qx::pdfcore::Object& field) {
        const int number = qx::pdfcore::indirectNumberOf(field);
        if (field.get("FT").isName("Sig") && field.get("V").isDictionary() &&
            (!number || seen.insert(number).second))
            out.push_back(field);
    };
    const qx::pdfcore::Object fields = qx::pdfcore::catalog(document).get("AcroForm").get("Fields");
    for (int i = 0; i < fields.size(); ++i)
        take(fields.at(i));
    for (const qx::pdfcore::Object& page : qx::pdfcore::pageDictionaries(document)) {
        const qx::pdfcore::Object annots = page.get("Annots");
        for (int i = 0; i < annots.size(); ++i)
            take(annots.at(i));
    }
    return out;
}

// The state of every signed signature field of `pdf` (in the order of signedFields).
inline std::vector<int> signatureStates(const QByteArray& pdf, ISG_SignatureModule* module)
{
    std::vector<int> states;
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::openMemory(pdf);
    if (!opened.ok())
        return states;
    for (const qx::pdfcore::Object& field : signedFields(opened.document)) {
        CSG_SignatureV value(field, nullptr);
        states.push_back(value.Verify(module));
    }
    return states;
}

// A signer for the openssl command: its certificate and key as PEM files in a private folder.
struct OutsideSigner {
    Certificate cert;
    PrivateKey key;
    QString certPem;
    QString keyPem;
    QString chainPem;  // the issuer's certificate when it is not self-signed

    // "openssl cms -sign" over `data`, detached, DER (BER with `options` holding "-stream"),
    // with the digest `md` and more `options` ("-noattr", "-keyopt ..."); empty on failure.
    QByteArray sign(const QByteArray& data, const QString& folder,
        const QString& md = QStringLiteral("sha256"), const QStringList& options = {}) const
    {
        const QString in = folder + QStringLiteral("/data.bin");
        const QString out = folder + QStringLiteral("/sig.der");
        QFile file(in);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return {};
        file.close();
        QStringList args = {QStringLiteral("cms"), QStringLiteral("-sign"),
            QStringLiteral("-binary"), QStringLiteral("-md"), md, QStringLiteral("-outform"),
            QStringLiteral("DER"), QStringLiteral("-signer"), certPem, QStringLiteral("-inkey"),
            keyPem, QStringLiteral("-in"), in, QStringLiteral("-out"), out};
        if (!chainPem.isEmpty())
            args << QStringLiteral("-certfile") << chainPem;
        args << options;
        if (QProcess::execute(QStringLiteral("openssl"), args) != 0)
            return {};
        QFile result(out);
        const QByteArray der = result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
        QFile::remove(in);
        QFile::remove(out);
        return der;
    }
};

inline bool writePem(const QString& path, const std::function<int(BIO*)>& write)
{
    BIO* bio = BIO_new(BIO_s_mem());
    write(bio);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(data, size) == size;
    BIO_free(bio);
    return ok;
}

// A signer whose files are written into `folder` under `name`; with `issuer` its certificate is
// issued by that one (whose certificate goes along as the chain); its key `key`, or a new RSA
// key when that is null.
inline OutsideSigner makeOutsideSigner(const QString& folder, const QString& name,
    const CertRequest& request, const OutsideSigner* issuer = nullptr, const PrivateKey& key = {})
{
    OutsideSigner s;
    s.key = key.isNull() ? PrivateKey::generateRsa(2048) : key;
    s.cert = issuer ? makeCertificate(s.key, request, issuer->cert, issuer->key)
                    : makeCertificate(s.key, request);
    s.certPem = folder + QLatin1Char('/') + name + QStringLiteral("-cert.pem");
    s.keyPem = folder + QLatin1Char('/') + name + QStringLiteral("-key.pem");
    writePem(s.certPem, [&](BIO* bio) {
        const auto* p = reinterpret_cast<const unsigned char*>(s.cert.der().constData());
        X509* x = d2i_X509(nullptr, &p, s.cert.der().size());
        const int ok = PEM_write_bio_X509(bio, x);
        X509_free(x);
        return ok;
    });
    writePem(s.keyPem, [&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, s.key.handle(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    if (issuer)
        s.chainPem = issuer->certPem;
    return s;
}

// An NSS database (made by certutil and pk12util) holding a signer's key and certificate under
// the nickname "signer", and poppler's pdfsig signing through it.
struct NssSigner {
    QString folder;
    QString database;  // "sql:" and the database folder
    bool ready = false;

    // `pdf` signed by pdfsig with `options` ("-add-signature" with "-new-signature-field-name"
    // and a name, or "-sign" and a field's name); empty on failure.
    QByteArray sign(const QByteArray& pdf, const QStringList& options) const
    {
        const QString in = folder + QStringLiteral("/unsigned.pdf");
        const QString out = folder + QStringLiteral("/pdfsig.pdf");
        QFile::remove(out);
        QFile file(in);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
            return {};
        file.close();
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("pdfsig"),
            QStringList {QStringLiteral("-nssdir"), database, QStringLiteral("-nick"),
                QStringLiteral("signer")} +
                options + QStringList {in, out});
        process.waitForFinished(60000);
        QFile result(out);
        return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
    }
};

// The database of `signer` in a folder "nss" of `folder`.
inline NssSigner makeNssSigner(const QString& folder, const OutsideSigner& signer)
{
    NssSigner nss;
    nss.folder = folder;
    nss.database = QStringLiteral("sql:") + folder + QStringLiteral("/nss");
    const QString p12 = folder + QStringLiteral("/nss-signer.p12");
    QDir(folder).mkpath(QStringLiteral("nss"));
    auto run = [](const QString& program, const QStringList& args) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
            process.exitCode() == 0;
    };
    nss.ready = run(QStringLiteral("certutil"),
                    {QStringLiteral("-N"), QStringLiteral("-d"), nss.database,
                        QStringLiteral("--empty-password")}) &&
        run(QStringLiteral("openssl"),
            {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"),
                signer.keyPem, QStringLiteral("-in"), signer.certPem, QStringLiteral("-name"),
                QStringLiteral("signer"), QStringLiteral("-passout"), QStringLiteral("pass:pw"),
                QStringLiteral("-out"), p12}) &&
        run(QStringLiteral("pk12util"),
            {QStringLiteral("-i"), p12, QStringLiteral("-d"), nss.database, QStringLiteral("-W"),
                QStringLiteral("pw")});
    return nss;
}

// How the signed revision is laid out.
struct CorpusLayout {
    int level = 0;                    // DocMDP P (1 to 3); 0 a plain signature
    bool rangeAfterContents = false;  // /ByteRange written after /Contents
    std::string afterContents;        // entries written after /Contents (and /ByteRange)
    std::string gapUntil;             // the gap also leaves unsigned the bytes up to this text
    int firstOffset = 0;              // the first /ByteRange offset
    bool noByteRange = false;
    bool noContents = false;
    std::function<QByteArray(const QByteArray&)> signedData;  // the bytes signed, when other
    QString md = QStringLiteral("sha256");                    // the signer's digest
    QStringList signOptions;                                  // more "openssl cms" options
    std::function<QByteArray(const QByteArray&)> sign;        // the CMS of the bytes, when other
};

inline constexpr int kCorpusContentsBytes = 8192;

// Object numbers of the corpus files.
namespace corpus {
inline constexpr int kCatalog = 1, kPages = 2, kPage1 = 3, kSigWidget = 4, kSigValue = 5,
                     kContent1 = 6, kPage2 = 7, kContent2 = 8, kFont = 9, kSigAppearance = 10,
                     kTextField = 11;
}

inline std::string pageDict(int contents, const std::string& annots)
{
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
        std::to_string(contents) + " 0 R /Resources << /Font << /F1 9 0 R >> >>" +
        (annots.empty() ? std::string() : " /Annots [" + annots + "]") + " >>";
}

inline const char kPage1Text[] = "BT /F1 24 Tf 72 720 Td (I OWE 100 EUR) Tj ET\n";

inline std::string streamObject(const QByteArray& data, const std::string& extra = {})
{
    return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" +
        data.toStdString() + "\nendstream";
}

// The signed two-page file, signed by `signer` (unsigned placeholder bytes without one).
inline QByteArray corpusPdf(
    const OutsideSigner* signer, const QString& folder, const CorpusLayout& layout = {})
{
    const std::string placeholder(size_t(kCorpusContentsBytes) * 2, '0');
    const std::string range = "/ByteRange [XXXXXXXXXX XXXXXXXXXX XXXXXXXXXX XXXXXXXXXX]";
    std::string sig = "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached ";
    if (layout.level)
        sig += "/Reference [<< /Type /SigRef /TransformMethod /DocMDP /TransformParams << /P " +
            std::to_string(layout.level) + " /Type /TransformParams /V /1.2 >> >>] ";
    if (!layout.noByteRange && !layout.rangeAfterContents)
        sig += range + " ";
    if (!layout.noContents)
        sig += "/Contents <" + placeholder + ">";
    if (!layout.noByteRange && layout.rangeAfterContents)
        sig += " " + range;
    sig += layout.afterContents + " >>";
    const std::string perms = layout.level ? " /Perms << /DocMDP 5 0 R >>" : "";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 11 0 R] /SigFlags 3 /DA "
        "(/Helv 0 Tf 0 g) /DR << /Font << /Helv 9 0 R >> >> >>" +
            perms + " >>",
        "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>",
        pageDict(6, "4 0 R 11 0 R"),
        "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Approval) /F 4 /P 3 0 R "
        "/Rect [72 600 272 660] /V 5 0 R /AP << /N 10 0 R >> >>",
        "@SIG@",
        streamObject(kPage1Text),
        pageDict(8, ""),
        streamObject("BT /F1 18 Tf 72 720 Td (Page two of the contract) Tj ET\n"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        streamObject("BT /F1 10 Tf 4 40 Td (Digitally signed by Outside Signer) Tj ET\n",
            " /Type /XObject /Subtype /Form /BBox [0 0 200 60] /Resources << /Font << /F1 9 0 R "
            ">> >>"),
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /F 4 /P 3 0 R /Rect [72 500 372 530] "
        "/DA (/Helv 12 Tf 0 g) >>",
    };
    QByteArray pdf = qx::forms::test::makePdf(objects);
    // The signature object's text in place of its placeholder, offsets after it moved along.
    const qsizetype at = pdf.indexOf("@SIG@");
    const QByteArray sigBytes = QByteArray::fromStdString(sig);
    const qsizetype shift = sigBytes.size() - 5;
    pdf.replace(at, 5, sigBytes);
    const qsizetype xref = pdf.lastIndexOf("\nxref\n") + 1;
    QList<QByteArray> lines = pdf.mid(xref).split('\n');
    for (int i = 3; i < lines.size(); ++i) {
        if (lines[i].size() != 19 || !lines[i].endsWith(" n "))
            continue;
        const qint64 offset = lines[i].left(10).toLongLong();
        if (offset > at)
            lines[i] = QByteArray::number(offset + shift).rightJustified(10, '0') + " 00000 n ";
    }
    QByteArray fixed = pdf.left(xref) + lines.join('\n');
    const qsizetype start = fixed.lastIndexOf("startxref\n");
    fixed = fixed.left(start) + "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    pdf = fixed;
    if (layout.noByteRange && !signer)
        return pdf;
    const qint64 lt =
        layout.noContents ? pdf.indexOf("/ByteRange") - 1 : pdf.indexOf("/Contents <") + 10;
    qint64 gt = layout.noContents ? lt + 1 : lt + kCorpusContentsBytes * 2 + 2;
    if (!layout.gapUntil.empty()) {
        const QByteArray until = QByteArray::fromStdString(layout.gapUntil);
        gt = pdf.indexOf(until, gt) + until.size();
    }
    const qint64 first = layout.firstOffset;
    if (!layout.noByteRange) {
        const QByteArray numbers = QByteArray::number(first).leftJustified(10, ' ') + ' ' +
            QByteArray::number(lt - first).leftJustified(10, ' ') + ' ' +
            QByteArray::number(gt).leftJustified(10, ' ') + ' ' +
            QByteArray::number(pdf.size() - gt).leftJustified(10, ' ');
        const qsizetype r = pdf.indexOf("[XXXXXXXXXX");
        pdf.replace(r + 1, numbers.size(), numbers);
    }
    if (!signer)
        return pdf;
    const QByteArray data =
        layout.signedData ? layout.signedData(pdf) : pdf.mid(first, lt - first) + pdf.mid(gt);
    const QByteArray hex = (layout.sign ? layout.sign(data)
                                        : signer->sign(data, folder, layout.md, layout.signOptions))
                               .toHex();
    if (!layout.noContents)
        pdf.replace(lt + 1, hex.size(), hex);
    return pdf;
}

// An incremental update of the corpus file: a new note on page 1 (object `number`).
inline QByteArray withNote(const QByteArray& pdf, const char* subtype = "Text")
{
    const std::string extra = std::string(subtype) == "Highlight"
        ? " /QuadPoints [72 715 250 715 72 745 250 745] /C [1 1 0]"
        : " /Contents (Please check the amount) /Name /Comment";
    return appendRevision(pdf,
        {{corpus::kPage1, pageDict(6, "4 0 R 11 0 R 12 0 R")},
            {12,
                "<< /Type /Annot /Subtype /" + std::string(subtype) +
                    " /Rect [72 715 250 745] /F 4 /P 3 0 R" + extra + " >>"}});
}

inline QByteArray withFieldFilled(const QByteArray& pdf)
{
    return appendRevision(pdf,
        {{corpus::kTextField,
             "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /F 4 /P 3 0 R "
             "/Rect [72 500 372 530] /DA (/Helv 12 Tf 0 g) /V (Ann Lee) /AP << /N 12 0 R >> >>"},
            {12,
                streamObject("/Tx BMC BT /Helv 12 Tf 2 8 Td (Ann Lee) Tj ET EMC\n",
                    " /Type /XObject /Subtype /Form /BBox [0 0 300 30] /Resources << /Font << "
                    "/Helv 9 0 R >> >>")}});
}

inline QByteArray withPageAdded(const QByteArray& pdf)
{
    return appendRevision(pdf,
        {{corpus::kPages, "<< /Type /Pages /Kids [3 0 R 7 0 R 12 0 R] /Count 3 >>"},
            {12, pageDict(13, "")},
            {13, streamObject("BT /F1 18 Tf 72 720 Td (An added page) Tj ET\n")}});
}

inline QByteArray withContentChanged(const QByteArray& pdf)
{
    return appendRevision(
        pdf, {{corpus::kContent1, streamObject("BT /F1 24 Tf 72 720 Td (I OWE 1M EUR) Tj ET\n")}});
}

// The same page 1 content written again in a later update: nothing the signature covers changed.
inline QByteArray withContentRewritten(const QByteArray& pdf)
{
    return appendRevision(pdf, {{corpus::kContent1, streamObject(kPage1Text)}});
}

// The contract of real_attack_corpus.py (made by LibreOffice, given a form and annotations by
// pikepdf, signed by the openssl command) and the updates crafted on it, written into `folder`
// as "<kind>-<level>.pdf"; the object numbers the script reports ("widget" the signed field's
// widget), empty when it failed.
inline std::map<QString, int> buildRealCorpus(const QString& folder, const OutsideSigner& signer)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(QX_SECURITY_TESTS_DIR "/real_attack_corpus.py"), folder, signer.certPem,
            signer.keyPem});
    std::map<QString, int> numbers;
    if (!process.waitForFinished(180000) || process.exitCode() != 0)
        return numbers;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2)
            numbers[QString::fromUtf8(words[0])] = words[1].toInt();
    }
    return numbers;
}

// pdfsig's validation line and whether it finds the whole document signed, for its first
// signature; empty when it finds no signature.
inline QString pdfsigAnswer(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdfsig"), {path});
    process.waitForFinished(30000);
    QString validation;
    QString total;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("Signature #2")))
            break;
        if (t.startsWith(QLatin1String("- Signature Validation: ")))
            validation = t.mid(24);
        else if (t.endsWith(QLatin1String("document signed")))
            total = t.mid(2);
    }
    return validation.isEmpty() ? QString() : validation + QStringLiteral(" / ") + total;
}

// Signature wrapping: the signed second range copied to the end of the file and /ByteRange
// (written after /Contents, so in that range) pointed at the copy, while the original place of
// the range now shows changed bytes.
inline QByteArray wrapped(const QByteArray& signedPdf)
{
    const qsizetype r = signedPdf.indexOf("/ByteRange [");
    const QList<QByteArray> numbers = signedPdf.mid(r + 12, 43).simplified().split(' ');
    const qint64 a = numbers.value(1).toLongLong();
    const qint64 b = numbers.value(2).toLongLong();
    const qint64 c = numbers.value(3).toLongLong();
    QByteArray out = signedPdf;
    const QByteArray moved = QByteArray::number(0).leftJustified(10, ' ') + ' ' +
        QByteArray::number(a).leftJustified(10, ' ') + ' ' +
        QByteArray::number(signedPdf.size()).leftJustified(10, ' ') + ' ' +
        QByteArray::number(c).leftJustified(10, ' ');
    out.replace(r + 12, moved.size(), moved);
    const qsizetype text = out.indexOf("(I OWE 100 EUR)");
    out.replace(text, 15, "(I OWE 900 EUR)");
    return out + signedPdf.mid(b, c);
}

}  // namespace qx::security::test
