// The digital-ID store: the IDs the user created or imported, kept for signing in later runs.
// Two files in the store folder: the certificate store (our store format) and an index, a PDF
// file with one bare page per entry naming the PKCS#12 file of a certificate and the file's
// password, sealed by the data-protection layer. The store keeps no state between calls.
#pragma once

#include "platform/cert_store.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// One entry of the index.
struct DigitalIDEntry {
    QString FilePath;
    QString PassWord;  // sealed, in Base64; plain only in the hands of FindIDFile's caller
    QString Issuer;
    QString SerialNO;
};

using DigitalIDIndex = std::vector<DigitalIDEntry>;

class DigitalIDStore {
public:
    static constexpr char16_t kStoreFileName[] = u"brevikdata.certdata";
    static constexpr char16_t kIndexFileName[] = u"brevikcertstor.certdata";
    static constexpr char kEntryKey[] = "QuorixPDF_CertData";

    // The user's data folder + "/Zazezuvuzi/QuorixPDF/Certs/", its missing levels created
    // (mode 0700) at each call.
    QString GetStoreFolder();
    QString GetStoreFilePath() { return GetStoreFolder() + QString::fromUtf16(kStoreFileName); }
    QString GetIndexFilePath() { return GetStoreFolder() + QString::fromUtf16(kIndexFileName); }

    // An in-memory copy of the store file, which is created when missing; null when the file
    // cannot be opened or is damaged.
    std::unique_ptr<qx::platform::CertStore> OpenStoreFile();
    bool SaveStoreFile(const qx::platform::CertStore* store);

    // Appends the entries of the index file; false, with the list unchanged, when it is missing
    // or unreadable.
    bool LoadIndex(DigitalIDIndex& index);
    // Writes the list beside the index file and renames it over it, so a failed write keeps the
    // old index. An empty list removes the index file and answers false.
    bool WriteIndex(const DigitalIDIndex& index);

    // Adds the certificates of `source` with the PKCS#12 file and its password; false at once
    // for a null source, an empty path or an empty password.
    bool AddIDs(
        const QString& filePath, const QString& password, const qx::platform::CertStore* source);
    // The file and plain password of the first entry of the certificate; false (outputs
    // unchanged) when there is none or its password does not open.
    bool FindIDFile(const qx::platform::Certificate& cert, QString* filePath, QString* password);
    // Drops the entries whose files are gone, with their certificates; 0 when the store file
    // cannot be opened, else 1.
    bool Purge();

    // The texts that match a certificate to its entries: upper-case hexadecimal of the DER of
    // its serial number and of its issuer name.
    static QString SerialText(const qx::platform::Certificate& cert);
    static QString IssuerText(const qx::platform::Certificate& cert);

    // The sealed text of a password, and the password of a sealed text (nothing when it does
    // not open).
    static QString ProtectPassword(const QString& password);
    static std::optional<QString> UnprotectPassword(const QString& sealed);

private:
    // Removes the first entry of the same certificate as `entry`.
    static void ReplaceEntry(DigitalIDIndex& index, const DigitalIDEntry& entry);
    // Whether the certificate at `index` of the store stays: false after removing the last
    // entry (scanning from the end) of the certificate whose file is gone.
    static bool KeepCertificate(const qx::platform::Certificate& cert, DigitalIDIndex& index);
};
