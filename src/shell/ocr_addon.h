// The OCR add-on: its state in the settings, the download of its archive with progress and
// resume, the check of the archive's signature and its unpacking into the engine folder.
//
// The archive and its detached signature live in the per-user add-on folder; the engine is
// unpacked under the user's data folder. Nothing here touches a window: progress goes to an
// OcrProgress, which the install dialog implements by queued calls.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>

namespace qx::shell {

// Settings key (HKEY_CURRENT_USER) and its values.
inline constexpr char kOcrAddonKey[] = "Software\\QuorixSoft\\QuorixPDF\\Addons\\OCR";
inline constexpr char kOcrIsInstalled[] = "IsInstalled";
inline constexpr char kOcrCurDownloadSize[] = "CurDownloadSize";
inline constexpr char kOcrCurPos[] = "CurPos";
inline constexpr char kOcrIsDownloadFinished[] = "IsDownloadFinsh";
// The download server ("http://host[:port]"), a string value of the key.
inline constexpr char kOcrServer[] = "Server";
// The PEM public key that signs the archive, a string value of the key; the built-in key
// when missing.
inline constexpr char kOcrPublicKey[] = "PublicKey";
inline constexpr char kOcrDefaultServer[] = "http://www.quorixsoft.com";
inline constexpr char kOcrObjectPath[] = "/down.php?softid=pluginpdfocr";
// The download reads and records at most this many bytes at a time.
inline constexpr int kOcrChunkSize = 1024;

std::uint32_t ReadOcrValue(const char* name);
void WriteOcrValue(const char* name, std::uint32_t value);

// Results of gDownloadFile.
enum OcrDownloadResult : int {
    kOcrAlreadyComplete = 1,
    kOcrDownloaded = 0,
    kOcrBadUrl = -1,
    kOcrNoConnection = -2,
    kOcrNoRequest = -3,
    kOcrBadStatus = -4,
    kOcrEmptyUrl = -5,
    kOcrEmptyPath = -6,
    kOcrFileError = -7,
    kOcrIncomplete = -8,
};

// Results of gUnzipOCRFiles.
enum OcrUnzipResult : int {
    kOcrUnzipped = 0,
    kOcrNoDataFolder = -1,
    kOcrBadArchiveFile = -4,  // missing, unreadable or not signed by the maker
    kOcrCannotOpenArchive = -5,
    kOcrExtractFailed = -6,
};

// Where the download and the unpacking report; every call may come from the worker thread.
class OcrProgress {
public:
    virtual ~OcrProgress() = default;
    virtual void SetRange(int upper) = 0;
    virtual void SetPos(int pos) = 0;
    virtual void FillBar() = 0;
    virtual void SetStatusText(const QString& text) = 0;
    // `percent` followed by "%".
    virtual void SetPercentText(int percent) = 0;
    // The status text becomes the extraction label, once.
    virtual void SwitchToExtracting() = 0;
};

// Folders and files.
QString OcrAddonFolder();    // <user data>/Addons
QString OcrArchivePath();    // <add-on folder>/qelocr.zip
QString OcrSignaturePath();  // <archive>.sig
QString OcrEngineFolder();   // <user data>/Component/TextRecognizer/FX_Abbyy_OCR
// The server setting followed by the object path.
QString OcrAddonUrl();
// Where the archive's detached signature is fetched.
QString OcrSignatureUrl(const QString& addonUrl);

// A line of the add-on log.
void OcrLog(const QString& text);

// Downloads `url` into `path`, recording the add-on state after every chunk. With `resume` the
// bytes already in the file are kept and only the rest is asked for. `stop` ends the transfer
// early (the file and state stay ready for a resume). `progress` may be null.
int gDownloadFile(const QString& url, const QString& path, OcrProgress* progress, bool resume,
    const std::atomic<bool>* stop = nullptr);

// Downloads a small file whole, without the add-on state. True when it arrived complete.
bool DownloadWholeFile(const QString& url, const QString& path, const std::atomic<bool>* stop);

// True when `signature` is a valid signature of `data` under the PEM public key `publicKeyPem`
// (Ed25519, or RSA/ECDSA with SHA-256).
bool VerifyDetachedSignature(
    const QByteArray& data, const QByteArray& signature, const QByteArray& publicKeyPem);
// The key setting, or the built-in key.
QByteArray OcrPublicKey();

// Checks the archive against its signature file and unpacks it into `destination`, replacing
// what is there only when the whole archive was unpacked. Items with an absolute path, a ".."
// component, or that are not plain files or folders are not written.
int gUnzipOCRFiles(const QString& archivePath, const QString& destination, OcrProgress* progress);

// Deletes the folder and everything in it; failures are ignored.
void DeleteFolderTree(const QString& folder);

}  // namespace qx::shell
