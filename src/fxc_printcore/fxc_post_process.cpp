#include "fxc_printcore/fxc_post_process.h"

#include "pdfcore/custom_encryption.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/save.h"
#include "pdfcore/security.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

extern char** environ;

namespace qx::fxc {

namespace {

constexpr char16_t kSecurity[] = u"Security";
constexpr int kKeyBlockSize = 256;

std::int32_t setOrClear(std::int32_t bits, std::int32_t set, std::int32_t clear)
{
    return (bits | set) & ~clear;
}

QString readText(IFXC_DataExchange* store, const char16_t* key)
{
    char16_t buffer[1024] = {};
    store->ReadString(kSecurity, key, buffer, u"", 1024);
    QString text = QString::fromUtf16(buffer);
    std::fill(std::begin(buffer), std::end(buffer), char16_t(0));
    return text;
}

int readInt(IFXC_DataExchange* store, const char16_t* key, int def)
{
    int value = def;
    store->ReadInt(kSecurity, key, value, def);
    return value;
}

// The certificate settings of the job: a key block that reads back whole, a count of at least
// one and the envelopes of the sizes given; nullopt otherwise (no encryption).
std::optional<PublicKeySettings> readPublicKeySettings(
    IFXC_DataExchange* store, bool aes, bool encryptMetadata)
{
    unsigned char key[kKeyBlockSize] = {};
    if (!store->ReadStruct(kSecurity, u"PDFKey", key, kKeyBlockSize))
        return std::nullopt;
    const int count = readInt(store, u"EnvolopCount", 0);
    if (count <= 0 || count > 1024)
        return std::nullopt;
    std::vector<std::uint32_t> sizes(static_cast<std::size_t>(count));
    if (!store->ReadStruct(kSecurity, u"EnvolopesSize", sizes.data(), FX_DWORD(count * 4)))
        return std::nullopt;
    std::uint64_t total = 0;
    for (std::uint32_t size : sizes) {
        if (size == 0)
            return std::nullopt;
        total += size;
    }
    if (total > (64u << 20))
        return std::nullopt;
    QByteArray all(qsizetype(total), '\0');
    if (!store->ReadStruct(kSecurity, u"Envolopes", all.data(), FX_DWORD(total)))
        return std::nullopt;
    PublicKeySettings settings;
    settings.aes = aes;
    settings.encryptMetadata = encryptMetadata;
    settings.fileKey = QByteArray(reinterpret_cast<const char*>(key), 16);
    qsizetype offset = 0;
    for (std::uint32_t size : sizes) {
        settings.envelopes.push_back(all.mid(offset, qsizetype(size)));
        offset += qsizetype(size);
    }
    std::memset(key, 0, sizeof key);
    return settings;
}

void eraseSecrets(IFXC_DataExchange* store)
{
    store->WriteString(kSecurity, u"UserPassword", u"");
    store->WriteString(kSecurity, u"OwnerPassword", u"");
    const unsigned char zero[2] = {0, 0};
    store->WriteStruct(kSecurity, u"PDFKey", zero, 2);
}

// Takes away the file that was to be protected. Where its folder refuses the removal, its
// bytes are cut away and its mode cleared, so that nothing of the plain document stays readable.
void removeUnprotected(const QString& output)
{
    if (QFile::remove(output))
        return;
    const QByteArray name = QFile::encodeName(output);
    int fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::fchmod(fd, 0);
        if (::ftruncate(fd, 0) == 0)
            ::fsync(fd);
    } else {
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            ::fchmod(fd, 0);
    }
    if (fd >= 0)
        ::close(fd);
}

}  // namespace

void EraseJobSecrets(IFXC_CoreModule* core)
{
    if (IFXC_DataExchange* store = core ? core->GetDataExchange(0) : nullptr)
        if (store->GetFilePath()[0])
            eraseSecrets(store);
}

namespace {

void startProxy(const QString& proxy, const QString& output)
{
    if (proxy.isEmpty())
        return;
    const QByteArray program = QFile::encodeName(proxy);
    const QByteArray path = QFile::encodeName(output);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("-o"),
        const_cast<char*>("1"), const_cast<char*>("-c"), const_cast<char*>(path.constData()),
        nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0)
        return;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

}  // namespace

std::int32_t PermissionBits(int printAllow, int changeAllow, int textAccess, int copyContext)
{
    std::int32_t p =
        (printAllow == 2 && changeAllow == 5 && textAccess == 1 && copyContext == 1) ? 2 : 0;
    switch (printAllow) {
    case 0:
        p = setOrClear(p, 0, 0x4 | 0x800);
        break;
    case 1:
        p = setOrClear(p, 0x4, 0x800);
        break;
    case 2:
        p = setOrClear(p, 0x4 | 0x800, 0);
        break;
    default:
        break;
    }
    switch (changeAllow) {
    case 0:
        p = setOrClear(p, 0, 0x8 | 0x20 | 0x100 | 0x400);
        break;
    case 1:
        p = setOrClear(p, 0x100, 0x8 | 0x20 | 0x400);
        break;
    case 2:
        p = setOrClear(p, 0x20 | 0x100, 0x8 | 0x400);
        break;
    case 3:
        p = setOrClear(p, 0x400, 0x8 | 0x20 | 0x100);
        break;
    case 4:
        p = setOrClear(p, 0x8 | 0x20 | 0x100 | 0x400, 0);
        break;
    default:
        break;
    }
    switch (copyContext) {
    case 0:
        p = setOrClear(p, 0, 0x10);
        break;
    case 1:
        p = setOrClear(p, 0x10 | 0x200, 0);
        break;
    default:
        break;
    }
    switch (textAccess) {
    case 0:
        p = setOrClear(p, 0, 0x200);
        break;
    case 1:
        p = setOrClear(p, 0x200, 0);
        break;
    default:
        break;
    }
    return p;
}

QString ProxyProgramPath()
{
    Dl_info info {};
    if (!dladdr(reinterpret_cast<void*>(&ProxyProgramPath), &info) || !info.dli_fname)
        return {};
    const QString module = QFile::decodeName(info.dli_fname);
    return QFileInfo(module).absolutePath() + QStringLiteral("/QelPrinter_Proxy");
}

namespace {

bool anyPluginEnabled(IFXC_CoreModule* core)
{
    for (int position = core->GetFirstPluginPosition(); position;)
        if (IFXC_PluginModule* plugin = core->GetNextPlugin(position);
            plugin && plugin->IsEnabled())
            return true;
    return false;
}

int askedEncryption(IFXC_DataExchange* store)
{
    int asked = 0;
    if (store)
        store->ReadInt(kSecurity, u"EncryptType", asked, 0);
    return asked;
}

}  // namespace

bool PostProcessingRewrites(IFXC_CoreModule* core)
{
    IFXC_DataExchange* store = core ? core->GetDataExchange(0) : nullptr;
    if (!store || !store->FileExists())
        return false;
    const int asked = askedEncryption(store);
    return asked == 1 || asked == 2 || anyPluginEnabled(core);
}

PostProcessResult RunPostProcessing(IFXC_CoreModule* core, const QString& output,
    const QString& proxy, const QString& written, const qx::platform::FileWriteOptions& replace)
{
    namespace pdf = qx::pdfcore;
    const QString source = written.isEmpty() ? output : written;
    const bool apart = source != output;
    // The driver's file as it was written, moved to the output; false when it cannot be (the
    // file written apart goes, what is at the output stays as it was).
    auto keepAsWritten = [&] {
        if (!apart)
            return true;
        const bool moved = qx::platform::replaceFileAtomically(output, source, replace);
        removeUnprotected(source);
        return moved;
    };
    if (!core)
        return keepAsWritten() ? PostProcessResult::Skipped : PostProcessResult::OutputFailed;
    const bool anyEnabled = anyPluginEnabled(core);
    IFXC_DataExchange* store = core->GetDataExchange(0);
    const int asked = askedEncryption(store);
    // A job that asks for protection is encrypted even when no plug-in claims it.
    if (!anyEnabled && asked != 1 && asked != 2) {
        if (!keepAsWritten())
            return PostProcessResult::OutputFailed;
        startProxy(proxy, output);
        return PostProcessResult::Done;
    }
    // The plain file goes: the output written in place, or the file written apart (the output
    // then was never touched).
    auto removeBoth = [&] { removeUnprotected(apart ? source : output); };
    // Protection asked for and not given would leave the file readable: the job fails instead.
    auto failProtected = [&](PostProcessResult otherwise) {
        if (asked != 1 && asked != 2)
            return keepAsWritten() ? otherwise : PostProcessResult::OutputFailed;
        if (store) {
            store->WriteInt(kSecurity, u"EncryptType", 0);
            eraseSecrets(store);
        }
        removeBoth();
        return PostProcessResult::OutputFailed;
    };
    pdf::OpenResult opened = pdf::Document::open(source);
    if (!opened.ok())
        return failProtected(PostProcessResult::Skipped);
    pdf::Document& doc = opened.document;
    for (int position = core->GetFirstPluginPosition(); position;)
        if (IFXC_PluginModule* plugin = core->GetNextPlugin(position))
            plugin->ProcessDocument(&doc, 1, 0);
    if (!store) {
        opened.document.close();
        return keepAsWritten() ? PostProcessResult::Skipped : PostProcessResult::OutputFailed;
    }

    int encryptType = 0;
    store->ReadInt(kSecurity, u"EncryptType", encryptType, 0);
    store->WriteInt(kSecurity, u"EncryptType", 0);
    const bool aes = readInt(store, u"Cipher", 0) != 0;
    const bool encryptMetadata = readInt(store, u"EncryptMetadata", 0) == 0;
    QByteArray bytes;
    QString error;
    try {
        if (encryptType == 1) {
            const int textAccess = readInt(store, u"TextAccess", 1);
            const int copyContext = readInt(store, u"CopyContext", 1);
            const int changeAllow = readInt(store, u"ChangeAllow", 4);
            const int printAllow = readInt(store, u"PrintAllow", 2);
            pdf::PendingSecurity security;
            security.userPassword = OpenSecret(readText(store, u"UserPassword"));
            security.ownerPassword = OpenSecret(readText(store, u"OwnerPassword"));
            if (!security.userPassword.isEmpty() || !security.ownerPassword.isEmpty()) {
                security.encryption = aes ? pdf::Encryption::Aes128 : pdf::Encryption::Rc4_128;
                security.permissions = security.ownerPassword.isEmpty()
                    ? -4
                    : PermissionBits(printAllow, changeAllow, textAccess, copyContext);
                security.encryptMetadata = encryptMetadata;
                pdf::setPendingSecurity(doc, security);
            }
            bytes = pdf::saveToMemory(doc);
        } else if (encryptType == 2) {
            std::optional<PublicKeySettings> settings =
                readPublicKeySettings(store, aes, encryptMetadata);
            if (settings) {
                pdf::Object dictionary = pdf::Object::newDictionary(doc);
                dictionary.set("Filter", pdf::Object::name("Adobe.PubSec"));
                dictionary.set("SubFilter", pdf::Object::name("adbe.pkcs7.s5"));
                dictionary.set("V", pdf::Object::integer(4));
                dictionary.set("R", pdf::Object::integer(131102));
                pdf::Object recipients = pdf::Object::newArray(doc);
                for (const QByteArray& envelope : settings->envelopes)
                    recipients.append(pdf::Object::string(envelope));
                pdf::Object filter = pdf::Object::newDictionary(doc);
                filter.set("CFM", pdf::Object::name(aes ? "AESV2" : "V2"));
                filter.set("Recipients", recipients);
                pdf::Object filters = pdf::Object::newDictionary(doc);
                filters.set("DefaultCryptFilter", filter);
                dictionary.set("CF", filters);
                dictionary.set("StmF", pdf::Object::name("DefaultCryptFilter"));
                dictionary.set("StrF", pdf::Object::name("DefaultCryptFilter"));
                dictionary.set("EncryptMetadata", pdf::Object::boolean(encryptMetadata));
                bytes = pdf::saveWithEncryptDictionary(doc, dictionary, settings->fileKey,
                    aes ? pdf::Cipher::Aes : pdf::Cipher::Rc4, encryptMetadata);
                settings->fileKey.fill('\0');
            } else {
                encryptType = 0;
                bytes = pdf::saveToMemory(doc);
            }
        } else {
            bytes = pdf::saveToMemory(doc);
        }
    } catch (const pdf::PdfError& e) {
        error = QString::fromUtf8(e.what());
    }
    opened.document.close();
    if (bytes.isEmpty() || !qx::platform::replaceFileAtomically(output, bytes, replace, &error)) {
        eraseSecrets(store);
        // A file that was to be protected never stays readable; a stamp that failed leaves
        // the file as the driver wrote it.
        if (encryptType != 1 && encryptType != 2)
            return keepAsWritten() ? PostProcessResult::Skipped : PostProcessResult::OutputFailed;
        removeBoth();
        return PostProcessResult::OutputFailed;
    }
    if (apart)
        removeUnprotected(source);
    eraseSecrets(store);
    startProxy(proxy, output);
    return PostProcessResult::Done;
}

}  // namespace qx::fxc
