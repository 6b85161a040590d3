// The virtual printer's settings: the per-document settings file (`IFXC_DataExchange`), the
// per-user values in the settings store, the printer data ("FFaces") and the paper defaults of
// the user's locale.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace qx::fxc {

using BOOL = int;
using FX_DWORD = std::uint32_t;

// The per-document settings file, in the private-profile format of fxc_profile.h.
class IFXC_DataExchange {
public:
    virtual ~IFXC_DataExchange() = default;
    // A new file "FXCPrivate_<hex>.ini" in the settings folder, made exclusively with mode 0600
    // in folders of mode 0700, holding the byte-order mark and "[StringTable]" with its zero; 1
    // when it was made. The object holds a shared lock on the file it holds (made or taken)
    // while it holds it, so that RemoveLeftSettingsFiles passes over it.
    virtual BOOL CreateSettingsFile() = 0;
    // Deletes the file held; 0 (the file has no mirror).
    virtual BOOL DeleteSettingsFile() = 0;
    // Takes a path that a device mode brings: only an existing regular "FXCPrivate_*.ini" file
    // of the user's own in the settings folder, not a link; any other path leaves none.
    virtual void SetFilePath(const char16_t* path) = 0;
    virtual BOOL FileExists() = 0;
    // The path held, 260 units, empty when none.
    virtual const char16_t* GetFilePath() = 0;
    // Stores "[" + text + "]".
    virtual BOOL WriteString(
        const char16_t* section, const char16_t* key, const char16_t* text) = 0;
    // Reads at most size - 1 units and removes the first and the last; the count read.
    virtual FX_DWORD ReadString(const char16_t* section, const char16_t* key, char16_t* out,
        const char16_t* def, FX_DWORD size) = 0;
    virtual BOOL WriteInt(const char16_t* section, const char16_t* key, int value) = 0;
    virtual FX_DWORD ReadInt(const char16_t* section, const char16_t* key, int& value, int def) = 0;
    // The value truncated toward zero.
    virtual BOOL WriteFloat(const char16_t* section, const char16_t* key, float value) = 0;
    virtual FX_DWORD ReadFloat(
        const char16_t* section, const char16_t* key, float& value, float def) = 0;
    // Byte strings in the system code page (UTF-8), stored without brackets.
    virtual BOOL WriteAnsiString(
        const char16_t* section, const char16_t* key, const char* text) = 0;
    virtual FX_DWORD ReadAnsiString(const char16_t* section, const char16_t* key, char* out,
        const char* def, FX_DWORD size) = 0;
    virtual BOOL WriteStruct(
        const char16_t* section, const char16_t* key, const void* data, FX_DWORD size) = 0;
    virtual BOOL ReadStruct(
        const char16_t* section, const char16_t* key, void* out, FX_DWORD size) = 0;
    // Reserved slots.
    virtual BOOL Reserved16() = 0;
    virtual BOOL Reserved17() = 0;
};

class CFXC_DataExchange : public IFXC_DataExchange {
public:
    CFXC_DataExchange();
    ~CFXC_DataExchange() override;
    BOOL CreateSettingsFile() override;
    BOOL DeleteSettingsFile() override;
    void SetFilePath(const char16_t* path) override;
    BOOL FileExists() override;
    const char16_t* GetFilePath() override { return m_path; }
    BOOL WriteString(const char16_t* section, const char16_t* key, const char16_t* text) override;
    FX_DWORD ReadString(const char16_t* section, const char16_t* key, char16_t* out,
        const char16_t* def, FX_DWORD size) override;
    BOOL WriteInt(const char16_t* section, const char16_t* key, int value) override;
    FX_DWORD ReadInt(const char16_t* section, const char16_t* key, int& value, int def) override;
    BOOL WriteFloat(const char16_t* section, const char16_t* key, float value) override;
    FX_DWORD ReadFloat(
        const char16_t* section, const char16_t* key, float& value, float def) override;
    BOOL WriteAnsiString(const char16_t* section, const char16_t* key, const char* text) override;
    FX_DWORD ReadAnsiString(const char16_t* section, const char16_t* key, char* out,
        const char* def, FX_DWORD size) override;
    BOOL WriteStruct(
        const char16_t* section, const char16_t* key, const void* data, FX_DWORD size) override;
    BOOL ReadStruct(
        const char16_t* section, const char16_t* key, void* out, FX_DWORD size) override;
    BOOL Reserved16() override { return 0; }  // reserved: nothing to do
    BOOL Reserved17() override { return 0; }  // reserved: nothing to do

private:
    QString path() const;
    void release();
    char16_t m_path[260] = {};
    int m_lock = -1;  // the shared lock on the file held
};

// ---- Secrets in the settings file ----
// The stored form of a document password: "sealed:" + Base64 of the user's data protection
// (platform/data_protection.h); empty for an empty password and when it cannot be sealed.
QString SealSecret(const QString& plain);
// The password of a stored form: a sealed one opened (empty when it does not open), an older
// plain value as it stands.
QString OpenSecret(const QString& stored);

// The settings folder: userDataFolder()/"BrevikPDF/BrevikPDF Creator".
QString SettingsFolder();
// Whether `path` is a settings file that SetFilePath accepts.
bool IsOwnSettingsFile(const QString& path);
// Removes the settings files (with the sealed passwords in them) that no live process holds:
// those a killed printing program or job left. At the start of the user-interface driver, the
// driver and the agent. The number removed.
int RemoveLeftSettingsFiles();

// ---- Per-user values (HKEY_CURRENT_USER, key UserSettingsKey()) ----
// "Software\Zazezuvuzi\BrevikPDF\PDFCreator\PrintData\" + the user's login name; empty before
// CreateUserSettingsKey.
const QString& UserSettingsKey();
BOOL CreateUserSettingsKey();
// The data of the first value named exactly `name` of type REG_DWORD, else `def`.
FX_DWORD ReadUserDwordSetting(const char16_t* name, FX_DWORD def);
BOOL WriteUserDwordSetting(const char16_t* name, FX_DWORD value);
// The first value named exactly `name` of type REG_MULTI_SZ (its first string) cut to
// capacity - 1 units, else `def`.
void ReadUserMultiStringSetting(
    const char16_t* name, char16_t* out, FX_DWORD capacity, const char16_t* def);
BOOL WriteUserMultiStringSetting(const char16_t* name, const char16_t* text);
// "UOM": 0 inch, 1 centimetre, 2 millimetre; another value reads as 0.
int ReadUserUnit();

// ---- The paper of the user's locale ----
// 1 in an A4 country, 0 in a Letter country: LC_PAPER's paper width (216 mm is Letter).
BOOL IsA4Country();
// Makes IsA4Country answer `a4` (nullopt: the locale again); for tests.
void SetA4CountryForTesting(std::optional<bool> a4);
// The paper defaults of the user's locale: paper size, form name, width and length in tenths of
// a millimetre.
struct PaperDefaults {
    int paperSize;
    const char16_t* formName;
    int width;
    int length;
};
PaperDefaults LocalePaperDefaults();

// ---- Printer data ----
class CFXC_Printer;
// The printer data value `name` of the printer; false when it is missing.
bool GetPrinterDriverData(CFXC_Printer* printer, const char16_t* name, QByteArray& data);
// Stores the data as a binary value, its size taken from its first 32-bit number; false
// without a printer opened with all access.
bool SetPrinterDriverData(CFXC_Printer* printer, const char16_t* name, const QByteArray& data);
// "FFaces": a 32-bit total size, then each name in UTF-16 with its zero.
QByteArray EncodeFontFaces(const QStringList& names);
QStringList DecodeFontFaces(const QByteArray& data);

}  // namespace qx::fxc
