// Signature handlers: the interface each sub-filter's handler implements (ISG_SignatureHandler),
// the base handler with its defaults (CSG_DefaultHandler), the verification result
// (CSG_PKIVerifyResult) and the handler of "adbe.pkcs7.detached" (CSG_AdobePPKLiteHandler), which
// checks the PKCS#7 message of /Contents over the /ByteRange bytes with OpenSSL.
#pragma once

#include "host/host_types.h"
#include "pdfcore/object.h"
#include "security/signature/cert_store.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class CSG_PKIVerifyResult;

class ISG_SignatureHandler {
public:
    virtual ~ISG_SignatureHandler() = default;
    virtual BOOL Reserved1() = 0;
    virtual QString Reserved2() = 0;
    // Whether this handler checks the signature dictionary.
    virtual BOOL CanHandle(const qx::pdfcore::Object& signature) = 0;
    virtual BOOL Reserved4() = 0;
    virtual BOOL Reserved5() = 0;
    virtual BOOL Reserved6() = 0;
    virtual QByteArray GetSubFilter() = 0;
    virtual BOOL IsSubFilterSupported(const QByteArray& name) = 0;
    // 0 when the signature is valid, 1 when not. `ranges`/`lengths` are the signed bytes; with
    // `result` a new verification result (the caller's) is stored there.
    virtual BOOL Verify(const std::uint8_t* contents, int contentsLength, int rangeCount,
        const std::uint8_t* const* ranges, const int* lengths, CSG_PKIVerifyResult** result) = 0;
    virtual QString Reserved10() = 0;
    // Copies the signature message of /Contents into `buffer` (at least `contentsLength` long)
    // and sets `*size` to its length; 1 on success.
    virtual BOOL GetSignatureBytes(
        const std::uint8_t* contents, int contentsLength, std::uint8_t* buffer, int* size) = 0;
};

class CSG_DefaultHandler : public ISG_SignatureHandler {
public:
    BOOL Reserved1() override { return 0; }
    QString Reserved2() override { return {}; }
    BOOL CanHandle(const qx::pdfcore::Object& signature) override
    {
        (void)signature;
        return 1;
    }
    BOOL Reserved4() override { return 0; }
    BOOL Reserved5() override { return 0; }
    BOOL Reserved6() override { return 0; }
    QByteArray GetSubFilter() override { return QByteArrayLiteral("Default Handler"); }
    BOOL IsSubFilterSupported(const QByteArray& name) override
    {
        (void)name;
        return 0;
    }
    BOOL Verify(const std::uint8_t* contents, int contentsLength, int rangeCount,
        const std::uint8_t* const* ranges, const int* lengths,
        CSG_PKIVerifyResult** result) override;
    QString Reserved10() override { return {}; }
    // The length of the DER message that starts the contents (its outer header); when that header
    // is unreadable, the length up to and including the first byte of the trailing zero run.
    BOOL GetSignatureBytes(
        const std::uint8_t* contents, int contentsLength, std::uint8_t* buffer, int* size) override;
};

// What a verification found: the handler, whether it failed, and the signer's certificate.
class CSG_PKIVerifyResult {
public:
    explicit CSG_PKIVerifyResult(IPDE_App* app = nullptr)
        : m_CertStore(app)
    {}

    ISG_SignatureHandler* m_pHandler = nullptr;
    BOOL m_bError = 0;
    CSG_CertStore m_CertStore;

    // One of the result's certificates is among the user's signing certificates.
    BOOL IsSignedByCurrentUser(IPDE_App* app) const;
};

inline constexpr char kSubFilterDetached[] = "adbe.pkcs7.detached";

class CSG_AdobePPKLiteHandler : public CSG_DefaultHandler {
public:
    BOOL CanHandle(const qx::pdfcore::Object& signature) override;
    QByteArray GetSubFilter() override { return QByteArray(kSubFilterDetached); }
    BOOL IsSubFilterSupported(const QByteArray& name) override;
    BOOL Verify(const std::uint8_t* contents, int contentsLength, int rangeCount,
        const std::uint8_t* const* ranges, const int* lengths,
        CSG_PKIVerifyResult** result) override;
};

// Verifies the signature dictionary `signature` of the file `fileBytes` over its /ByteRange with
// the handler; 1 (not valid) for ranges outside the file or without /Contents.
BOOL VerifySignatureOfFile(ISG_SignatureHandler* handler, const qx::pdfcore::Object& signature,
    const QByteArray& fileBytes, CSG_PKIVerifyResult** result);
