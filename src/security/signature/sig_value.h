// CSG_SignatureV: the signature value of one signature field (its /V dictionary): its entries,
// the permission level it is signed with, the dictionaries that level writes (DocMDP, FieldMDP,
// the field lock), the checks of its signed revision and its verification.
#pragma once

#include "host/host_types.h"
#include "pdfcore/object.h"
#include "platform/cert_keys.h"
#include "platform/cert_store.h"
#include "security/signature/signature_handler.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

class CSG_SignatureF;
class IPDE_PEDocument;
class ISG_SignatureModule;

// Permission levels.
inline constexpr int kSigLevelNoChanges = 1;
inline constexpr int kSigLevelFormFill = 2;
inline constexpr int kSigLevelAnnotations = 3;
inline constexpr int kSigLevelLockDocument = 4;
inline constexpr int kSigLevelLockApplied = 5;
// The placeholder /ByteRange is written with until the signed file is laid out.
inline constexpr char kByteRangePlaceholder[] = "A123456789012345678901234567890123B";
inline constexpr int kNeverTextId = 20012;
// The digits reserved for /Contents when no size is known (4 x 8192).
inline constexpr int kDefaultPlaceholderLength = 32768;
// What PatchAndSign found and did.
enum class SG_PatchResult {
    Signed,
    NoPlaceholders,  // the bytes do not parse or lack a placeholder: nothing written
    SignFailed,      // no signature could be made: nothing written
    TooLong,         // the signature needs more digits than are reserved: nothing written
};

// What signing needs until the value is signed.
struct CSG_SigningRecord {
    qx::platform::Certificate certificate;
    qx::platform::PrivateKey key;  // the certificate's key, opened when the signer was chosen
    int placeholderLength = 0;     // hexadecimal digits reserved for /Contents
    int level = -1;                // 1-4; any other value writes no permissions
};

// The signing time of /M; the offset is hours in the upper and minutes in the lower 16 bits.
struct SG_SigningTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class CSG_SignatureV {
public:
    // The value of the field object's field dictionary.
    explicit CSG_SignatureV(CSG_SignatureF* field);
    // The value of `fieldDict` (its /V), or a new direct dictionary with the placeholder entries
    // when it has none; `document` supplies the password and the modified state (may be null).
    CSG_SignatureV(const qx::pdfcore::Object& fieldDict, IPDE_PEDocument* document);
    // A value without signature data is taken out of the field again.
    ~CSG_SignatureV();
    CSG_SignatureV(const CSG_SignatureV&) = delete;
    CSG_SignatureV& operator=(const CSG_SignatureV&) = delete;

    const qx::pdfcore::Object& GetDict() const { return m_dict; }
    const qx::pdfcore::Object& GetFieldDict() const { return m_fieldDict; }

    // 1 when the key exists (the output is emptied first).
    BOOL GetName(QString& out) const { return readText("Name", out); }
    BOOL GetReason(QString& out) const { return readText("Reason", out); }
    BOOL GetLocation(QString& out) const { return readText("Location", out); }
    BOOL GetContactInfo(QString& out) const { return readText("ContactInfo", out); }
    void GetFilterNames(QByteArray& filter, QByteArray& subFilter) const;
    // From the fixed positions of /M; a missing or non-numeric piece reads as 0.
    void GetSigningTime(SG_SigningTime& time, int& offset) const;

    // Stores the certificate and writes /Name (its simple display name).
    void SetSigner(const qx::platform::Certificate& certificate);
    // The same with the key that signs for it.
    void SetSigner(
        const qx::platform::Certificate& certificate, const qx::platform::PrivateKey& key);
    // Null text removes the key.
    void SetReason(const QString* reason);
    void SetLocation(const QString* location);
    // 5 (a lock was applied) becomes 4 unless the level already is 1 to 4.
    void SetPermissionLevel(int level);
    CSG_SigningRecord* GetSigningRecord();
    const qx::platform::Certificate* GetCertificate() const;
    CSG_PKIVerifyResult* GetVerifyResult() const { return m_result.get(); }

    // The dictionary is more than the placeholder signing writes (a missing or all-zero
    // /Contents and no /ByteRange array): a signature, possibly a broken one.
    BOOL HasSignatureData() const;
    static bool CarriesSignatureData(const qx::pdfcore::Object& dict);
    // The smallest /P of the FieldMDP and DocMDP references; 3 without any.
    int GetPermissionLevel() const;
    // The same of a signature dictionary, -1 without any reference that gives a level.
    static int ReferencedLevel(const qx::pdfcore::Object& dict);
    BOOL IsCertification() const;

    // The entries signing writes: the references of the level, the field lock, /M (the local
    // time `when` with its real offset), the /Contents and /ByteRange placeholders.
    void WriteSigningEntries(const QDateTime& when);
    void AddDocMDP(int level);
    void AddFieldMDP(int level);
    // The widget's /Lock of the level (indirect, reused when present).
    void AddFieldLock(int level);

    // Verification state (kSigState*), the result kept.
    int Verify(ISG_SignatureModule* module);
    // -1 the gap holds an object or the signed revision does not parse, 1 the core flags an
    // unsafe signature among the revisions, 0 otherwise.
    int CheckSignedRevision();
    int CheckSignedRevisionBytes(IPDE_PEDocument* document, const QByteArray& bytes);
    // The change detector's answer (CSG_DMDetector::Detect) for this value, and its reason.
    int DetectChanges(QString* reason = nullptr);

    // Signing. WriteAndSave writes the signing entries with their placeholders, saves the
    // document in full (or appended, for a document with signatures) to `outputPath` and signs
    // the written file; 0 when the save or the signing failed (the reason in GetPatchResult).
    BOOL WriteAndSave(const QString& outputPath, const QDateTime& when);
    // 4 x the size of a detached signature with the record's certificate and key, else 32768.
    int EstimateSignatureSize();
    // Reads the file, patches and signs it in memory and writes it back when signed.
    BOOL PatchFile(const QString& path);
    // Fills in /ByteRange [0 C B L] and the signature's hexadecimal digits in the written bytes.
    SG_PatchResult PatchAndSign(QByteArray& bytes);
    SG_PatchResult GetPatchResult() const { return m_patchResult; }

    // A detached CMS signature (SHA-256, with signed attributes) of the ranges, upper-case
    // hexadecimal; empty on failure.
    static QByteArray SignDetached(const QByteArray& data, const qx::platform::Certificate& cert,
        const qx::platform::PrivateKey& key);
    // "0123456789ABCDEF", the high half of each byte first.
    static QByteArray ToHex(const QByteArray& bytes);

    void RemoveValue();
    BOOL IsVerified() const { return m_verified; }
    void MarkUnverified();

    // The field's full name: the /T of it and its parents joined by ".".
    static QString FullFieldName(const qx::pdfcore::Object& field);
    // /M of the time, "Z00'00'" at offset 0 and "+" east of Greenwich.
    static QByteArray FormatSigningTime(const QDateTime& when);
    // The /ByteRange as four non-negative ascending integers inside a file of `fileSize` bytes
    // with a string /Contents; false otherwise.
    static bool ReadByteRange(
        const qx::pdfcore::Object& signature, qint64 fileSize, qint64 (&range)[4]);

private:
    BOOL readText(const char* key, QString& out) const;
    void setText(const char* key, const QString* text);
    qx::pdfcore::Object newTransformParams(int level) const;
    int finish(int state, bool verified, const QString& text, const QString& reason = {});

    CSG_SignatureF* m_field = nullptr;
    IPDE_PEDocument* m_document = nullptr;
    qx::pdfcore::Object m_fieldDict;
    qx::pdfcore::Object m_dict;
    BOOL m_verified = 0;
    std::unique_ptr<CSG_SigningRecord> m_record;
    SG_PatchResult m_patchResult = SG_PatchResult::NoPlaceholders;
    std::unique_ptr<CSG_PKIVerifyResult> m_result;
};
