#include "security/signature/signature_handler.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

namespace {

// The total length of the DER element at `data` (header and content); 0 when its header is not a
// definite-length SEQUENCE header that fits in `length` bytes.
std::int64_t derSequenceLength(const std::uint8_t* data, int length)
{
    if (length < 2 || data[0] != 0x30)
        return 0;
    std::int64_t content = data[1];
    int header = 2;
    if (content & 0x80) {
        const int bytes = static_cast<int>(content & 0x7f);
        if (bytes == 0 || bytes > 4 || 2 + bytes > length)
            return 0;
        content = 0;
        for (int i = 0; i < bytes; ++i)
            content = (content << 8) | data[2 + i];
        header += bytes;
    }
    const std::int64_t total = header + content;
    return total <= length ? total : 0;
}

struct CmsFree {
    void operator()(CMS_ContentInfo* cms) const { CMS_ContentInfo_free(cms); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

CSG_Certificate certificateOf(X509* x)
{
    unsigned char* der = nullptr;
    const int length = x ? i2d_X509(x, &der) : 0;
    if (length <= 0)
        return {};
    const QByteArray bytes(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return CSG_Certificate::fromDer(bytes);
}

}  // namespace

BOOL CSG_DefaultHandler::Verify(const std::uint8_t* contents, int contentsLength, int rangeCount,
    const std::uint8_t* const* ranges, const int* lengths, CSG_PKIVerifyResult** result)
{
    (void)contents;
    (void)contentsLength;
    (void)rangeCount;
    (void)ranges;
    (void)lengths;
    (void)result;
    return 0;
}

BOOL CSG_DefaultHandler::GetSignatureBytes(
    const std::uint8_t* contents, int contentsLength, std::uint8_t* buffer, int* size)
{
    if (!contents || !buffer || !size || contentsLength <= 0) {
        if (size)
            *size = 0;
        return 1;
    }
    std::copy(contents, contents + contentsLength, buffer);
    if (const std::int64_t der = derSequenceLength(contents, contentsLength)) {
        *size = static_cast<int>(der);
        return 1;
    }
    int end = contentsLength;
    while (end > 0 && contents[end - 1] == 0)
        --end;
    *size = end == contentsLength ? contentsLength : end + 1;
    return 1;
}

BOOL CSG_PKIVerifyResult::IsSignedByCurrentUser(IPDE_App* app) const
{
    CSG_CertStore mine(app);
    mine.Open();
    if (mine.LoadSigningCertificates(1) <= 0)
        return 0;
    for (const CSG_Certificate* cert = m_CertStore.First(); cert; cert = m_CertStore.Next(cert)) {
        if (mine.FindCertificate(*cert))
            return 1;
    }
    return 0;
}

BOOL CSG_AdobePPKLiteHandler::CanHandle(const qx::pdfcore::Object& signature)
{
    return signature.get("SubFilter").isName(kSubFilterDetached) ? 1 : 0;
}

BOOL CSG_AdobePPKLiteHandler::IsSubFilterSupported(const QByteArray& name)
{
    return name == kSubFilterDetached ? 1 : 0;
}

BOOL CSG_AdobePPKLiteHandler::Verify(const std::uint8_t* contents, int contentsLength,
    int rangeCount, const std::uint8_t* const* ranges, const int* lengths,
    CSG_PKIVerifyResult** result)
{
    CSG_PKIVerifyResult* out = nullptr;
    if (result) {
        out = new CSG_PKIVerifyResult();
        *result = out;
        out->m_pHandler = this;
        out->m_CertStore.Open();
        out->m_bError = 1;
    }
    if (!contents || contentsLength <= 0 || rangeCount < 0 ||
        (rangeCount > 0 && (!ranges || !lengths)))
        return 1;
    std::vector<std::uint8_t> signature(static_cast<size_t>(contentsLength), 0);
    int size = contentsLength;
    GetSignatureBytes(contents, contentsLength, signature.data(), &size);

    const unsigned char* p = signature.data();
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(d2i_CMS_ContentInfo(nullptr, &p, size));
    if (!cms) {
        ERR_clear_error();
        return 1;
    }
    // The signer's certificate from the message's own certificates, kept whatever the answer.
    if (out && CMS_set1_signers_certs(cms.get(), nullptr, 0) > 0) {
        STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms.get());
        if (infos && sk_CMS_SignerInfo_num(infos) > 0) {
            X509* signer = nullptr;
            CMS_SignerInfo_get0_algs(
                sk_CMS_SignerInfo_value(infos, 0), nullptr, &signer, nullptr, nullptr);
            out->m_CertStore.AddCertificate(certificateOf(signer));
        }
    }
    std::unique_ptr<BIO, BioFree> content(BIO_new(BIO_s_mem()));
    for (int i = 0; i < rangeCount; ++i) {
        if (lengths[i] < 0 || (lengths[i] > 0 && !ranges[i]) ||
            (lengths[i] > 0 && BIO_write(content.get(), ranges[i], lengths[i]) != lengths[i]))
            return 1;
    }
    const int ok = CMS_verify(cms.get(), nullptr, nullptr, content.get(), nullptr,
        CMS_DETACHED | CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY);
    ERR_clear_error();
    if (ok != 1)
        return 1;
    if (out)
        out->m_bError = 0;
    return 0;
}

BOOL VerifySignatureOfFile(ISG_SignatureHandler* handler, const qx::pdfcore::Object& signature,
    const QByteArray& fileBytes, CSG_PKIVerifyResult** result)
{
    if (!handler)
        return 1;
    const QByteArray contents = signature.get("Contents").toBytes();
    const qx::pdfcore::Object byteRange = signature.get("ByteRange");
    std::vector<const std::uint8_t*> ranges;
    std::vector<int> lengths;
    const auto* base = reinterpret_cast<const std::uint8_t*>(fileBytes.constData());
    for (int i = 0; i + 1 < byteRange.size(); i += 2) {
        const std::int64_t offset = byteRange.at(i).toInt(-1);
        const std::int64_t length = byteRange.at(i + 1).toInt(-1);
        if (offset < 0 || length < 0 || offset + length > fileBytes.size()) {
            ranges.clear();
            break;
        }
        ranges.push_back(base + offset);
        lengths.push_back(static_cast<int>(length));
    }
    if (ranges.empty()) {
        if (result) {
            auto* out = new CSG_PKIVerifyResult();
            out->m_pHandler = handler;
            out->m_bError = 1;
            out->m_CertStore.Open();
            *result = out;
        }
        return 1;
    }
    return handler->Verify(reinterpret_cast<const std::uint8_t*>(contents.constData()),
        static_cast<int>(contents.size()), static_cast<int>(ranges.size()), ranges.data(),
        lengths.data(), result);
}
