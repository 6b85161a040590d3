#include "fxc_printcore/fxc_data_exchange.h"

#include "fxc_printcore/fxc_printer.h"
#include "fxc_printcore/fxc_profile.h"

#include "platform/data_protection.h"
#include "platform/held_files.h"
#include "platform/paths.h"
#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::fxc {

using qx::platform::HKEY_CURRENT_USER;
using qx::platform::SettingsStore;
using qx::platform::SettingValue;
using qx::platform::Status;
using qx::platform::ValueType;

namespace {

const char16_t kStringTable[] = u"[StringTable]";

QString wide(const char16_t* text)
{
    return text ? QString::fromUtf16(text, qsizetype(wideLength(text))) : QString();
}

std::u16string decimal(long value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    return std::u16string(digits, end);
}

QString& userKey()
{
    static auto& key = *new QString;  // outlives the unload at process exit
    return key;
}

std::optional<bool>& a4ForTesting()
{
    static std::optional<bool> a4;
    return a4;
}

QString printerDataKey(const CFXC_Printer* printer)
{
    return QStringLiteral("Software\\Zazezuvuzi\\BrevikPDF\\PDFCreator\\Printers\\") +
        printer->name() + QStringLiteral("\\PrinterDriverData");
}

}  // namespace

QString SealSecret(const QString& plain)
{
    if (plain.isEmpty())
        return {};
    QByteArray bytes = plain.toUtf8();
    const QByteArray sealed = qx::platform::protectData(bytes);
    bytes.fill('\0');
    return sealed.isEmpty() ? QString()
                            : QStringLiteral("sealed:") + QString::fromLatin1(sealed.toBase64());
}

QString OpenSecret(const QString& stored)
{
    if (!stored.startsWith(QLatin1String("sealed:")))
        return stored;
    std::optional<QByteArray> plain =
        qx::platform::unprotectData(QByteArray::fromBase64(stored.mid(7).toLatin1()));
    if (!plain)
        return {};
    const QString text = QString::fromUtf8(*plain);
    plain->fill('\0');
    return text;
}

QString SettingsFolder()
{
    return qx::platform::userDataFolder() + QStringLiteral("/BrevikPDF/BrevikPDF Creator");
}

bool IsOwnSettingsFile(const QString& path)
{
    if (path.isEmpty() || !path.startsWith(u'/'))
        return false;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!name.startsWith(QLatin1String("FXCPrivate_")) || !name.endsWith(QLatin1String(".ini")))
        return false;
    const QString folder = QDir::cleanPath(SettingsFolder());
    if (QDir::cleanPath(info.absolutePath()) != folder &&
        qx::platform::canonicalPath(info.absolutePath()) != qx::platform::canonicalPath(folder))
        return false;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

int RemoveLeftSettingsFiles()
{
    return qx::platform::removeUnheldFiles(
        SettingsFolder(), QStringLiteral("FXCPrivate_"), QStringLiteral(".ini"));
}

// ---- CFXC_DataExchange ----

CFXC_DataExchange::CFXC_DataExchange() = default;

CFXC_DataExchange::~CFXC_DataExchange()
{
    release();
}

void CFXC_DataExchange::release()
{
    qx::platform::releaseHeldFile(m_lock);
    m_lock = -1;
}

QString CFXC_DataExchange::path() const
{
    return wide(m_path);
}

BOOL CFXC_DataExchange::CreateSettingsFile()
{
    const QString folder = SettingsFolder();
    if (!qx::platform::makePrivateFolder(folder))
        return 0;
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    ::chmod(QFile::encodeName(QFileInfo(folder).absolutePath()).constData(), 0700);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString file = folder + QStringLiteral("/FXCPrivate_") +
            QString::number(QRandomGenerator::system()->generate(), 16) + QStringLiteral(".ini");
        if (file.size() >= 260)
            return 0;
        const int fd = ::open(QFile::encodeName(file).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return 0;
        }
        // Held before it has content: the removal passes over an empty new file meanwhile.
        if (!qx::platform::holdDescriptor(fd)) {
            ::close(fd);
            ::unlink(QFile::encodeName(file).constData());
            return 0;
        }
        QByteArray content("\xFF\xFE", 2);
        for (const char16_t* p = kStringTable; *p; ++p) {
            content.append(char(*p & 0xFF));
            content.append(char(*p >> 8));
        }
        content.append("\0\0", 2);
        const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        if (!ok) {
            ::unlink(QFile::encodeName(file).constData());
            ::close(fd);
            return 0;
        }
        release();
        m_lock = fd;
        std::memset(m_path, 0, sizeof(m_path));
        copyWide(m_path, 260, file);
        return 1;
    }
    return 0;
}

BOOL CFXC_DataExchange::DeleteSettingsFile()
{
    // Only a file of our own is deleted; the file has no mirror, so the result is 0.
    if (IsOwnSettingsFile(path()))
        ::unlink(QFile::encodeName(path()).constData());
    release();
    return 0;
}

void CFXC_DataExchange::SetFilePath(const char16_t* path)
{
    std::uint32_t n = 0;
    while (path && n < 260 && path[n])
        ++n;
    const QString text = path && n < 260 ? QString::fromUtf16(path, n) : QString();
    if (m_lock >= 0 && !text.isEmpty() && text == this->path())
        return;  // the file held already
    std::memset(m_path, 0, sizeof(m_path));
    release();
    if (text.isEmpty())
        return;  // none, or not terminated within the field
    if (!IsOwnSettingsFile(text))
        return;
    m_lock = qx::platform::holdFile(text);
    if (m_lock >= 0)
        copyWide(m_path, 260, text);
}

BOOL CFXC_DataExchange::FileExists()
{
    struct stat st {};
    return !path().isEmpty() && ::stat(QFile::encodeName(path()).constData(), &st) == 0;
}

BOOL CFXC_DataExchange::WriteString(
    const char16_t* section, const char16_t* key, const char16_t* text)
{
    const std::u16string value = u"[" + std::u16string(text ? text : u"") + u"]";
    return WritePrivateProfileStringW(section, key, value.c_str(), path());
}

FX_DWORD CFXC_DataExchange::ReadString(
    const char16_t* section, const char16_t* key, char16_t* out, const char16_t* def, FX_DWORD size)
{
    if (!out || size == 0)
        return 0;
    const FX_DWORD read =
        GetPrivateProfileStringW(section, key, def ? def : u"", out, size, path());
    // The first and the last unit (the brackets) go.
    const FX_DWORD n = wideLength(out);
    if (n <= 2) {
        out[0] = 0;
    } else {
        std::memmove(out, out + 1, (n - 2) * sizeof(char16_t));
        out[n - 2] = 0;
    }
    return read;
}

BOOL CFXC_DataExchange::WriteInt(const char16_t* section, const char16_t* key, int value)
{
    return WritePrivateProfileStringW(section, key, decimal(value).c_str(), path());
}

FX_DWORD CFXC_DataExchange::ReadInt(
    const char16_t* section, const char16_t* key, int& value, int def)
{
    char16_t text[32] = {};
    const FX_DWORD read =
        GetPrivateProfileStringW(section, key, decimal(def).c_str(), text, 32, path());
    value = text[0] ? int(wideToLong(text)) : def;
    return read;
}

BOOL CFXC_DataExchange::WriteFloat(const char16_t* section, const char16_t* key, float value)
{
    const long whole = value >= 2147483647.0f || value <= -2147483648.0f ? 0 : long(value);
    return WritePrivateProfileStringW(section, key, decimal(whole).c_str(), path());
}

FX_DWORD CFXC_DataExchange::ReadFloat(
    const char16_t* section, const char16_t* key, float& value, float def)
{
    char16_t text[32] = {};
    const long whole = def >= 2147483647.0f || def <= -2147483648.0f ? 0 : long(def);
    const FX_DWORD read =
        GetPrivateProfileStringW(section, key, decimal(whole).c_str(), text, 32, path());
    value = text[0] ? float(wideToLong(text)) : def;
    return read;
}

BOOL CFXC_DataExchange::WriteAnsiString(
    const char16_t* section, const char16_t* key, const char* text)
{
    const QString value = QString::fromUtf8(text ? text : "");
    return WritePrivateProfileStringW(
        section, key, reinterpret_cast<const char16_t*>(value.utf16()), path());
}

FX_DWORD CFXC_DataExchange::ReadAnsiString(
    const char16_t* section, const char16_t* key, char* out, const char* def, FX_DWORD size)
{
    if (!out || size == 0)
        return 0;
    const QString fallback = QString::fromUtf8(def ? def : "");
    std::u16string buffer(size_t(size) + 1, u'\0');
    const FX_DWORD read = GetPrivateProfileStringW(section, key,
        reinterpret_cast<const char16_t*>(fallback.utf16()), buffer.data(), size, path());
    QByteArray bytes = wide(buffer.c_str()).toUtf8();
    if (FX_DWORD(bytes.size()) >= size)
        bytes.truncate(int(size) - 1);
    std::memcpy(out, bytes.constData(), size_t(bytes.size()));
    out[bytes.size()] = 0;
    return read;
}

BOOL CFXC_DataExchange::WriteStruct(
    const char16_t* section, const char16_t* key, const void* data, FX_DWORD size)
{
    return WritePrivateProfileStructW(section, key, data, size, path());
}

BOOL CFXC_DataExchange::ReadStruct(
    const char16_t* section, const char16_t* key, void* out, FX_DWORD size)
{
    return GetPrivateProfileStructW(section, key, out, size, path());
}

// ---- Per-user values ----

const QString& UserSettingsKey()
{
    return userKey();
}

BOOL CreateUserSettingsKey()
{
    QString user;
    if (const passwd* pw = ::getpwuid(::getuid()))
        user = QString::fromLocal8Bit(pw->pw_name);
    if (user.isEmpty())
        user = QString::number(::getuid());
    user.truncate(256);
    user.replace(u'\\', u'_');
    userKey() = QStringLiteral("Software\\Zazezuvuzi\\BrevikPDF\\PDFCreator\\PrintData\\") + user;
    return SettingsStore::instance().createKey(HKEY_CURRENT_USER, userKey()) == Status::Ok;
}

namespace {

// The first value named exactly `name` of `type`.
bool findUserValue(const char16_t* name, ValueType type, SettingValue& out)
{
    if (userKey().isEmpty() || !name)
        return false;
    const QString wanted = wide(name);
    SettingsStore& store = SettingsStore::instance();
    for (int i = 0;; ++i) {
        QString valueName;
        SettingValue value;
        if (store.enumValue(HKEY_CURRENT_USER, userKey(), i, &valueName, &value) != Status::Ok)
            return false;
        if (valueName == wanted && value.type == type) {
            out = value;
            return true;
        }
    }
}

}  // namespace

FX_DWORD ReadUserDwordSetting(const char16_t* name, FX_DWORD def)
{
    SettingValue value;
    return findUserValue(name, ValueType::Dword, value) ? value.dword : def;
}

BOOL WriteUserDwordSetting(const char16_t* name, FX_DWORD value)
{
    return !userKey().isEmpty() && name &&
        SettingsStore::instance().setDword(HKEY_CURRENT_USER, userKey(), wide(name), value) ==
        Status::Ok;
}

void ReadUserMultiStringSetting(
    const char16_t* name, char16_t* out, FX_DWORD capacity, const char16_t* def)
{
    SettingValue value;
    if (findUserValue(name, ValueType::MultiString, value))
        copyWide(out, capacity, value.strings.value(0));
    else
        copyWide(out, capacity, wide(def));
}

BOOL WriteUserMultiStringSetting(const char16_t* name, const char16_t* text)
{
    return !userKey().isEmpty() && name &&
        SettingsStore::instance().setMultiString(
            HKEY_CURRENT_USER, userKey(), wide(name), {wide(text)}) == Status::Ok;
}

int ReadUserUnit()
{
    const FX_DWORD unit = ReadUserDwordSetting(u"UOM", IsA4Country() ? 1 : 0);
    return unit <= 2 ? int(unit) : 0;
}

// ---- Paper of the locale ----

BOOL IsA4Country()
{
    if (a4ForTesting())
        return *a4ForTesting() ? 1 : 0;
    locale_t loc = ::newlocale(LC_PAPER_MASK, "", locale_t(nullptr));
    if (!loc)
        return 1;
    const auto width = static_cast<unsigned>(
        reinterpret_cast<std::uintptr_t>(::nl_langinfo_l(_NL_PAPER_WIDTH, loc)));
    ::freelocale(loc);
    return width == 216 ? 0 : 1;
}

void SetA4CountryForTesting(std::optional<bool> a4)
{
    a4ForTesting() = a4;
}

PaperDefaults LocalePaperDefaults()
{
    if (IsA4Country())
        return {9, u"A4", 2100, 2970};
    return {1, u"Letter", 2159, 2794};
}

// ---- Printer data ----

bool GetPrinterDriverData(CFXC_Printer* printer, const char16_t* name, QByteArray& data)
{
    if (!printer || !name)
        return false;
    return SettingsStore::instance().getBinary(
               HKEY_CURRENT_USER, printerDataKey(printer), wide(name), &data) == Status::Ok;
}

bool SetPrinterDriverData(CFXC_Printer* printer, const char16_t* name, const QByteArray& data)
{
    if (!printer || !printer->allAccess() || !name || data.size() < 4)
        return false;
    std::uint32_t size = 0;
    std::memcpy(&size, data.constData(), 4);
    if (size < 4 || size > std::uint32_t(data.size()))
        return false;
    return SettingsStore::instance().setBinary(HKEY_CURRENT_USER, printerDataKey(printer),
               wide(name), data.left(int(size))) == Status::Ok;
}

QByteArray EncodeFontFaces(const QStringList& names)
{
    QByteArray data(4, '\0');
    for (const QString& name : names) {
        for (QChar c : name) {
            data.append(char(c.unicode() & 0xFF));
            data.append(char(c.unicode() >> 8));
        }
        data.append("\0\0", 2);
    }
    const std::uint32_t size = std::uint32_t(data.size());
    std::memcpy(data.data(), &size, 4);
    return data;
}

QStringList DecodeFontFaces(const QByteArray& data)
{
    QStringList names;
    if (data.size() < 4)
        return names;
    std::uint32_t size = 0;
    std::memcpy(&size, data.constData(), 4);
    const int end = int(std::min<std::uint32_t>(size, std::uint32_t(data.size())));
    QString name;
    for (int i = 4; i + 1 < end; i += 2) {
        const char16_t c = char16_t(uchar(data[i]) | (uchar(data[i + 1]) << 8));
        if (c) {
            name.append(QChar(c));
        } else {
            names << name;
            name.clear();
        }
    }
    return names;
}

}  // namespace qx::fxc
