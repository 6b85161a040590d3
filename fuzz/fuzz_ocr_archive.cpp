// The OCR add-on archive: each input is the downloaded archive, signed here with a key the
// settings name as the add-on's, then checked and unpacked into the engine folder as the
// installer does (ZIP or 7z, any filter). Nothing may land outside the engine folder, and an
// input with a wrong signature is never unpacked.
#include "fuzz_common.h"

#include "platform/paths.h"
#include "platform/settings_store.h"
#include "shell/ocr_addon.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

QTemporaryDir* g_dir = nullptr;
EVP_PKEY* g_key = nullptr;

QByteArray publicPem()
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, g_key);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, size);
    BIO_free(bio);
    return pem;
}

QByteArray sign(const QByteArray& data)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, g_key);
    size_t size = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    EVP_DigestSign(ctx, nullptr, &size, bytes, size_t(data.size()));
    QByteArray signature(static_cast<qsizetype>(size), '\0');
    EVP_DigestSign(
        ctx, reinterpret_cast<unsigned char*>(signature.data()), &size, bytes, size_t(data.size()));
    EVP_MD_CTX_free(ctx);
    return signature;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Every file below the data folder outside the engine folder and the add-on folder, other than
// the program's own files beside them (the log).
int strayFiles()
{
    const QString own = QFileInfo(qx::platform::appDataFolder()).absoluteFilePath();
    const QString engine = QFileInfo(qx::shell::OcrEngineFolder()).absoluteFilePath();
    const QString addons = QFileInfo(qx::shell::OcrAddonFolder()).absoluteFilePath();
    int stray = 0;
    QDirIterator it(g_dir->filePath(QStringLiteral("data")),
        QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = QFileInfo(it.next()).absoluteFilePath();
        if (!file.startsWith(engine + QLatin1Char('/')) &&
            !file.startsWith(addons + QLatin1Char('/')) && QFileInfo(file).absolutePath() != own)
            ++stray;
    }
    return stray;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    g_dir = new QTemporaryDir;
    qputenv("QX_SETTINGS_DIR", g_dir->filePath(QStringLiteral("settings")).toUtf8());
    qputenv("XDG_DATA_HOME", g_dir->filePath(QStringLiteral("data")).toUtf8());
    qx::platform::SettingsStore::resetInstance();
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &g_key);
    EVP_PKEY_CTX_free(ctx);
    if (!g_key)
        __builtin_trap();
    qx::platform::SettingsStore::instance().setString(qx::platform::HKEY_CURRENT_USER,
        qx::shell::kOcrAddonKey, qx::shell::kOcrPublicKey, QString::fromLatin1(publicPem()));
    QDir().mkpath(qx::shell::OcrAddonFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray archive = qx::fuzz::bytesOf(data, size);
    const QString path = qx::shell::OcrArchivePath();
    const QString engine = qx::shell::OcrEngineFolder();
    if (!writeFile(path, archive))
        return 0;
    // Signed by someone else (the signature of other bytes): refused, nothing unpacked.
    if (!writeFile(qx::shell::OcrSignaturePath(), sign(archive + "x")))
        return 0;
    if (qx::shell::gUnzipOCRFiles(path, engine, nullptr) != qx::shell::kOcrBadArchiveFile)
        __builtin_trap();
    if (!writeFile(qx::shell::OcrSignaturePath(), sign(archive)))
        return 0;
    qx::shell::gUnzipOCRFiles(path, engine, nullptr);
    if (strayFiles() != 0)
        __builtin_trap();
    qx::shell::DeleteFolderTree(engine);
    // The add-on log grows by a few lines per input.
    for (const QFileInfo& file : QDir(qx::platform::appDataFolder()).entryInfoList(QDir::Files))
        QFile::remove(file.absoluteFilePath());
    return 0;
}
