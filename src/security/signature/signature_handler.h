// Signature handlers: the interface each sub-filter's handler implements (ISG_SignatureHandler),
// the base handler with its defaults (CSG_DefaultHandler), the verification result
// (ISG_VerifyResult, CSG_PKIVerifyResult), the handler of "adbe.pkcs7.detached"
// (CSG_AdobePPKLiteHandler), which checks the PKCS#7 message of /Contents over the /ByteRange
// bytes with OpenSSL, the handler of "adbe.pkcs7.sha1" (CSG_SHA1Handler), whose message carries
// the SHA-1 digest of those bytes, the manager that maps sub-filters to handlers
// (CSG_SigHandlersMgr) and the status icons of results (CSG_PKIIconsProvider).
#pragma once

#include "host/host_types.h"
#include "pdfcore/object.h"
#include "security/signature/cert_store.h"
#include "security/signature/sig_revocation.h"

#include <QByteArray>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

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
    // The result's signer is among the user's signing certificates.
    virtual BOOL IsSignedByCurrentUser(CSG_PKIVerifyResult* result) = 0;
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
    BOOL IsSignedByCurrentUser(CSG_PKIVerifyResult* result) override;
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

// The reason text of a signature whose algorithm cannot be checked ("%s" the algorithm).
inline constexpr int kSigAlgorithmUncheckableTextId = 20390;
// A revoked signer: the status line, and the sentence naming the certificate and the time.
inline constexpr int kSigRevokedStatusTextId = 20391;
inline constexpr int kSigRevokedTextId = 20392;
inline constexpr int kSigRevocationUncheckedTextId = 20393;
inline constexpr int kSigWeakDigestTextId = 20394;
// A document timestamp whose authority is not trusted, or not certified for time stamping.
inline constexpr int kSigTimestampUntrustedTextId = 20395;
inline constexpr int kSigTimestampUsageTextId = 20396;

// Result states.
inline constexpr int kSigStateValid = 0;
inline constexpr int kSigStateInvalid = 1;
inline constexpr int kSigStateUnknown = 3;
inline constexpr int kSigStateRangeError = 4;
inline constexpr int kSigStateValidChanged = 5;
inline constexpr int kSigStateUnsafe = 6;

// What a verification found: its state, the handler that made it and the "Last Checked" text.
class ISG_VerifyResult {
public:
    virtual ~ISG_VerifyResult() = default;
    void Release() { delete this; }

    int m_nState = kSigStateInvalid;
    ISG_SignatureHandler* m_pHandler = nullptr;
    QString m_sText;
    // Why the signature is broken (state 4), that unsigned data follows (state 5), or which
    // algorithm cannot be checked (state 3); empty otherwise.
    QString m_sReason;
};

// A result with the signer certificates met while verifying.
class CSG_PKIVerifyResult : public ISG_VerifyResult {
public:
    // `app` reaches the digital-ID store; without it the program's signature host is used.
    explicit CSG_PKIVerifyResult(IPDE_App* app = nullptr);

    CSG_CertStore m_CertStore;
    int m_nReserved1 = 0;
    int m_nReserved2 = 1;

    // The other certificates the signature carries, and its signed signing time (invalid when
    // it has none).
    std::vector<CSG_Certificate> m_chain;
    QDateTime m_signingTime;
    // The revocation data the signature and its document carry, and what it says of the
    // signer's certificates.
    SG_RevocationData m_revocationData;
    SG_RevocationStatus m_revocation;
    // The signature message, and the time of its timestamp when a trusted authority made it
    // (invalid otherwise): a revocation after it does not count.
    QByteArray m_message;
    QDateTime m_timestampTime;
    // The earliest time of a trusted document timestamp in a later revision over the signed
    // revision (invalid without one): a revocation after it does not count either.
    QDateTime m_documentTimestampTime;
    // The result is a document timestamp's: its certificate is the time-stamping authority's.
    bool IsDocumentTimestamp() const;
    // Checks the signer against the revocation data; the issuers are looked for in the chain,
    // the data's own certificates and the user's certificate folders and trusted roots.
    void CheckRevocationData();
    // The sentence naming the revoked certificate and when it was revoked; empty when none is.
    QString RevokedText() const;
    // The sentences that the revocation of a certificate was not checked, and that the
    // signature's digest (SHA-1, MD5) is weak; empty when it does not apply.
    QString RevocationUncheckedText() const;
    QString WeakDigestText() const;
    // For a document timestamp: the sentence that its authority is not trusted, or not one for
    // time stamping; empty otherwise.
    QString TimestampAuthorityText() const;

    // Every certificate may sign documents (CSG_CertStore::MaySignDocuments; for a document
    // timestamp, MayStampTimes), none is revoked,
    // and each leads to one the user trusts (a system store, a trusted root or the digital-ID store), through the
    // chain the signature carries; 0 for an empty store, which names no signer that could be
    // trusted.
    BOOL AreCertificatesTrusted() const;
    // Some certificate is outside its validity period at the signing time (now without one).
    BOOL IsAnyCertificateExpired() const;
    // The signing time, or now without one.
    QDateTime CheckTime() const;
    // The first certificate's display name (with "<address>" when asked); 0 for an empty store.
    BOOL GetSignerName(QString& out, BOOL withEmail) const;
    // One of the result's certificates is among the user's signing certificates.
    BOOL IsSignedByCurrentUser(IPDE_App* app) const;

private:
    IPDE_App* host() const;
    IPDE_App* m_app;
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

inline constexpr char kSubFilterTimestamp[] = "ETSI.RFC3161";

// A document timestamp: the message is an RFC 3161 time-stamp token whose imprint is the digest
// of the signed ranges; the authority's certificate stands for the signer and the token's time
// for the signing time.
class CSG_RFC3161Handler : public CSG_DefaultHandler {
public:
    BOOL CanHandle(const qx::pdfcore::Object& signature) override;
    QByteArray GetSubFilter() override { return QByteArray(kSubFilterTimestamp); }
    BOOL IsSubFilterSupported(const QByteArray& name) override;
    BOOL Verify(const std::uint8_t* contents, int contentsLength, int rangeCount,
        const std::uint8_t* const* ranges, const int* lengths,
        CSG_PKIVerifyResult** result) override;
};

inline constexpr char kSubFilterSha1[] = "adbe.pkcs7.sha1";

// The message's encapsulated content is the SHA-1 digest of the signed ranges joined in order.
class CSG_SHA1Handler : public CSG_DefaultHandler {
public:
    BOOL CanHandle(const qx::pdfcore::Object& signature) override;
    QByteArray GetSubFilter() override { return QByteArray(kSubFilterSha1); }
    BOOL IsSubFilterSupported(const QByteArray& name) override;
    BOOL Verify(const std::uint8_t* contents, int contentsLength, int rangeCount,
        const std::uint8_t* const* ranges, const int* lengths,
        CSG_PKIVerifyResult** result) override;
};

// An outside component that signs and verifies in the program's place, plugged into the
// module's outside-signer slot.
class ISG_OutsideSigner {
public:
    virtual ~ISG_OutsideSigner() = default;
    // Signs the data with the certificate; a status code (0 success).
    virtual int Sign(const qx::platform::Certificate* certificate, const std::uint8_t* data,
        int length, QByteArray* signature) = 0;
    // Nonzero when the signature does not verify over the data.
    virtual int Verify(const std::uint8_t* signature, int signatureLength, const std::uint8_t* data,
        int dataLength) = 0;
};

class ISG_SignatureHandlersMgr {
public:
    // The first handler of the list that takes the dictionary; null when none does.
    virtual ISG_SignatureHandler* FindHandler(const qx::pdfcore::Object& signature) = 0;
    // Appends the handler to the list.
    virtual void AddHandler(ISG_SignatureHandler* handler) = 0;
    // Maps the name to the handler; the handler that was mapped before, or null.
    virtual ISG_SignatureHandler* RegisterHandler(
        const QByteArray& name, ISG_SignatureHandler* handler) = 0;
    // Exact, case-sensitive name; null for an unknown one.
    virtual ISG_SignatureHandler* FindHandlerByName(const QByteArray& name) = 0;
    virtual ~ISG_SignatureHandlersMgr() = default;
};

// Owns every handler it was given, in the map or in the list (a handler replaced in the map
// stays in the list and stays owned), and the default handler apart from both.
class CSG_SigHandlersMgr : public ISG_SignatureHandlersMgr {
public:
    CSG_SigHandlersMgr();
    ~CSG_SigHandlersMgr() override;
    CSG_SigHandlersMgr(const CSG_SigHandlersMgr&) = delete;
    CSG_SigHandlersMgr& operator=(const CSG_SigHandlersMgr&) = delete;

    // The default handler, then "adbe.pkcs7.detached" and "adbe.pkcs7.sha1" under their names
    // and in the list in that order.
    void RegisterDefaultHandlers();

    ISG_SignatureHandler* FindHandler(const qx::pdfcore::Object& signature) override;
    void AddHandler(ISG_SignatureHandler* handler) override;
    ISG_SignatureHandler* RegisterHandler(
        const QByteArray& name, ISG_SignatureHandler* handler) override;
    ISG_SignatureHandler* FindHandlerByName(const QByteArray& name) override;

    ISG_SignatureHandler* GetDefaultHandler() const { return m_defaultHandler; }
    int CountHandlers() const { return int(m_list.size()); }
    ISG_SignatureHandler* GetHandler(int index) const
    {
        return index >= 0 && index < CountHandlers() ? m_list[size_t(index)] : nullptr;
    }

private:
    std::map<QByteArray, ISG_SignatureHandler*> m_map;
    std::vector<ISG_SignatureHandler*> m_list;
    ISG_SignatureHandler* m_defaultHandler = nullptr;
};

// Status icon indexes of signature fields and results.
inline constexpr int kSigIconUnsigned = 0;
inline constexpr int kSigIconUnknown = 1;
inline constexpr int kSigIconValid = 3;
inline constexpr int kSigIconValidChanged = 4;
inline constexpr int kSigIconExpired = 5;
inline constexpr int kSigIconInvalid = 6;
inline constexpr int kSigIconCertified = 7;

// The icon index of a field state (0 or 1 unsigned, 2 not verified); -1 for no icon.
int GetStateIconIndex(int state);
// The icon index of a result; -1 for no icon.
int GetResultIconIndex(const CSG_PKIVerifyResult* result, BOOL certification);

class ISG_IconsProvider {
public:
    virtual QIcon GetStateIcon(int state, int size) = 0;
    virtual QIcon GetResultIcon(CSG_PKIVerifyResult* result, BOOL certification, int size) = 0;
    virtual ~ISG_IconsProvider() = default;
};

// The icons come from a source that answers an icon index and size (the signature UI
// manager's images); without one every icon is null.
class CSG_PKIIconsProvider : public ISG_IconsProvider {
public:
    using IconSource = std::function<QIcon(int index, int size)>;
    explicit CSG_PKIIconsProvider(IconSource source = {})
        : m_source(std::move(source))
    {}
    QIcon GetStateIcon(int state, int size) override;
    QIcon GetResultIcon(CSG_PKIVerifyResult* result, BOOL certification, int size) override;

private:
    QIcon icon(int index, int size) const;
    IconSource m_source;
};

// The host that the signature module was made for (null before); results made without a host
// reach the digital-ID store through it.
IPDE_App* GetSignatureHost();
void SetSignatureHost(IPDE_App* app);

// Verifies the signature dictionary `signature` of the file `fileBytes` over its /ByteRange with
// the handler; 1 (not valid) for ranges outside the file or without /Contents.
// The length of the CMS message (a SEQUENCE in BER or DER, definite or indefinite lengths) at
// the start of `data`, from its own encoding; 0 when it is not one that ends within `length`.
int CmsMessageLength(const std::uint8_t* data, int length);
// The length of the signature message of a /Contents value: the CMS message's own, or for bytes
// that are none, the bytes without their zero padding but one zero byte.
int SignatureMessageLength(const std::uint8_t* data, int length);

BOOL VerifySignatureOfFile(ISG_SignatureHandler* handler, const qx::pdfcore::Object& signature,
    const QByteArray& fileBytes, CSG_PKIVerifyResult** result);
