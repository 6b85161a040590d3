// Signing a signature value: the placeholders, the save and the patch of the written bytes.
#include "security/signature/sig_value.h"

#include "annot/annot.h"
#include "host/pe_document.h"
#include "pdfcore/revisions.h"
#include "security/signature/sig_annot_handler.h"
#include "security/signature/sig_detector.h"
#include "security/signature/sig_signatures.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/x509.h>

#include <memory>

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

// "/A123...B": as long as the longest "[0 C B L]" with ten-digit numbers.
constexpr int kByteRangeTextLength = int(sizeof(kByteRangePlaceholder));

// Runs as the callback of SaveDocument. userData is the CSG_SignatureV that WriteAndSave passed as
// an integer, so that object has to outlive the save. PatchFile's answer can be dropped because it
// also stays in m_patchResult, which WriteAndSave reads afterwards.
void saveDone(IPDE_PEDocument* doc, const QString& path, std::uintptr_t userData)
{
    auto* value = reinterpret_cast<CSG_SignatureV*>(userData);
    (void)doc;
    value->PatchFile(path);
}

}  // namespace

QByteArray CSG_SignatureV::ToHex(const QByteArray& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    QByteArray out(bytes.size() * 2, '0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[2 * i] = kDigits[b >> 4];
        out[2 * i + 1] = kDigits[b & 0x0f];
    }
    return out;
}

// An empty result is the one failure signal: EstimateSignatureSize then falls back to the default
// length and PatchAndSign answers SignFailed. The key is matched against the certificate first, so
// a mismatched pair never reaches CMS_sign.
QByteArray CSG_SignatureV::SignDetached(const QByteArray& data,
    const qx::platform::Certificate& cert, const qx::platform::PrivateKey& key)
{
    if (cert.isNull() || key.isNull() || !key.matches(cert))
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(cert.der().constData());
    std::unique_ptr<X509, decltype(&X509_free)> x509(
        d2i_X509(nullptr, &p, long(cert.der().size())), X509_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> in(
        BIO_new_mem_buf(data.constData(), int(data.size())), BIO_free);
    if (!x509 || !in)
        return {};
    // SHA-256 with the content type, message digest and signing time as signed attributes.
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        CMS_sign(x509.get(), key.handle(), nullptr, in.get(),
            CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP),
        CMS_ContentInfo_free);
    if (!cms)
        return {};
    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms.get(), &der);
    if (length <= 0)
        return {};
    // The bytes are copied before the buffer that i2d_CMS_ContentInfo allocated is released.
    const QByteArray bytes(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return ToHex(bytes);
}

// Signs a dummy text to learn the size. A signature of 2000 bytes needs 4000 hexadecimal digits
// and gets 8000 reserved, so the real one may grow to twice the estimate before PatchAndSign
// answers TooLong.
int CSG_SignatureV::EstimateSignatureSize()
{
    CSG_SigningRecord* record = GetSigningRecord();
    // A detached signature's size does not depend on the bytes it covers.
    const QByteArray digits =
        SignDetached(QByteArrayLiteral("estimate"), record->certificate, record->key);
    const int size = int(digits.size() / 2);
    record->placeholderLength = size > 0 ? 4 * size : kDefaultPlaceholderLength;
    return record->placeholderLength;
}

// Finds this value's object in the written bytes by its number and turns the placeholders' places
// in it into file offsets. Every replacement keeps the length, so the offsets of all other objects
// stay right. `bytes` is assigned only on success; each failure leaves the caller's copy as it
// was.
SG_PatchResult CSG_SignatureV::PatchAndSign(QByteArray& bytes)
{
    CSG_SigningRecord* record = GetSigningRecord();
    const int digits = record->placeholderLength;
    const int number = m_dict.objectNumber();
    Document parsed = CSG_DMDetector::ParseRevision(bytes, m_document);
    if (parsed.isNull() || number <= 0 || digits <= 0)
        return SG_PatchResult::NoPlaceholders;
    int64_t offset = 0;
    QByteArray raw;
    const bool found = qx::pdfcore::objectInLoadedFile(parsed, number, &offset, &raw);
    parsed.close();
    if (!found)
        return SG_PatchResult::NoPlaceholders;
    const qsizetype contents = raw.indexOf("/Contents");
    const qsizetype open = contents < 0 ? -1 : raw.indexOf('(', contents);
    const qsizetype range = raw.indexOf("/ByteRange");
    // The search starts one past the slash of /ByteRange itself, so it finds the slash of the
    // placeholder name that is its value.
    const qsizetype slash = range < 0 ? -1 : raw.indexOf('/', range + 1);
    if (open < 0 || slash < 0)
        return SG_PatchResult::NoPlaceholders;
    // With the object at 1000 and the parenthesis 50 further, c is 1050. 8000 digits and the two
    // delimiters give b = 9052, and in a file of 20000 bytes l is 10948.
    const qint64 c = offset + open;
    const qint64 r = offset + slash;
    const qint64 b = c + digits + 2;
    // The size test comes first because the closing parenthesis is read at b - 1. The exact
    // comparison with the placeholder keeps any other text from being overwritten.
    if (b > bytes.size() || bytes[qsizetype(c + digits + 1)] != ')' ||
        bytes.mid(qsizetype(r), kByteRangeTextLength) != QByteArray("/") + kByteRangePlaceholder)
        return SG_PatchResult::NoPlaceholders;
    const qint64 l = bytes.size() - b;
    const QByteArray rangeText = QByteArray("[0 ") + QByteArray::number(c) + ' ' +
        QByteArray::number(b) + ' ' + QByteArray::number(l) + ']';
    if (rangeText.size() > kByteRangeTextLength)
        return SG_PatchResult::NoPlaceholders;

    // The signature covers everything but the gap, with the gap's final bytes in place.
    QByteArray patched = bytes;
    // The literal string becomes a hexadecimal one. Both delimiters lie inside the gap, between c
    // and b, so the signature does not cover them.
    patched[qsizetype(c)] = '<';
    patched[qsizetype(c + digits + 1)] = '>';
    patched.replace(qsizetype(r), rangeText.size(), rangeText);
    // "[0 1050 9052 10948]" takes 19 of the 36 characters; spaces fill the other 17 so that
    // nothing after it moves.
    for (qsizetype i = qsizetype(r) + rangeText.size(); i < qsizetype(r) + kByteRangeTextLength;
         ++i)
        patched[i] = ' ';
    const QByteArray covered = patched.left(qsizetype(c)) + patched.mid(qsizetype(b));
    const QByteArray hex = SignDetached(covered, record->certificate, record->key);
    if (hex.isEmpty())
        return SG_PatchResult::SignFailed;
    if (hex.size() > digits)
        return SG_PatchResult::TooLong;
    // The digits go in after signing, which is possible because they lie in the gap. A shorter
    // signature leaves the remaining placeholder digits as they are.
    patched.replace(qsizetype(c + 1), hex.size(), hex);
    bytes = patched;
    return SG_PatchResult::Signed;
}

BOOL CSG_SignatureV::PatchFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_patchResult = SG_PatchResult::NoPlaceholders;
        return 0;
    }
    QByteArray bytes = file.readAll();
    file.close();
    m_patchResult = PatchAndSign(bytes);
    if (m_patchResult != SG_PatchResult::Signed)
        return 0;
    // ReadWrite does not truncate the file, and the patched bytes are as long as those read, so
    // the write replaces the whole content.
    if (!file.open(QIODevice::ReadWrite) || file.write(bytes) != bytes.size()) {
        m_patchResult = SG_PatchResult::SignFailed;
        return 0;
    }
    return 1;
}

BOOL CSG_SignatureV::WriteAndSave(const QString& outputPath, const QDateTime& when)
{
    IPDE_PEDocument* document = m_document;
    const Object widget = m_field ? m_field->GetWidgetDict() : m_fieldDict;
    if (!document || !m_dict.isDictionary() || !widget.isDictionary())
        return 0;
    const Object flags = widget.get("F");
    Object target = widget;
    target.set("F", Object::integer((flags.isInteger() ? flags.toInt() : 0) | kAnnotFlagLocked));
    // PatchAndSign looks the value up by object number and gives up on 0, so a direct dictionary
    // has to become an indirect object before the save.
    if (!m_dict.isIndirect()) {
        const Object reference = Object::addIndirect(m_fieldDict.document(), m_dict);
        m_dict = reference;
    }
    if (m_fieldDict.get("V").objectNumber() != m_dict.objectNumber())
        m_fieldDict.set("V", m_dict);
    if (m_field)
        m_field->ApplyLock();
    // The estimate sets the record's placeholderLength, so it has to run before the placeholders
    // are written.
    EstimateSignatureSize();
    WriteSigningEntries(when);
    if (m_field && m_field->GetCollection()) {
        Object form = m_field->GetCollection()->GetInterForm();
        // 3 sets both SigFlags bits of the PDF standard: signatures exist (1) and the file is to
        // be changed by appending only (2).
        if (form.isDictionary())
            form.set("SigFlags", Object::integer(3));
    }
    document->SetModified();
    // Reset so that a save that never reaches the callback cannot leave an earlier Signed to be
    // read below.
    m_patchResult = SG_PatchResult::NoPlaceholders;
    const BOOL saved = document->SaveDocument(
        outputPath, saveDone, reinterpret_cast<std::uintptr_t>(this), 0, 1, 1);
    return saved && m_patchResult == SG_PatchResult::Signed ? 1 : 0;
}
