/*
 * Keeps digital IDs for later signing by pairing a certificate store with an index of the files
 * and sealed passwords behind them. AddIDs and Purge follow one path: open the store, load the
 * index, change both in memory, then write both back. FindIDFile needs only the index. A
 * certificate is tied to its entries by the texts of its serial number and issuer, which entryOf
 * builds and sameCertificate compares.
 */
#include "editing/digital_id_store.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/data_protection.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>

using qx::platform::Certificate;
using qx::platform::CertStore;

namespace {

// WriteIndexEntry and ReadIndexEntry share these keys; after a rename, index files already on disk
// would no longer yield their fields.
constexpr char kFilePath[] = "FilePath";
constexpr char kPassWord[] = "PassWord";
constexpr char kSerialNO[] = "SerialNO";
constexpr char kIssuer[] = "Issuer";

// A serial number is unique only within one issuer, so both texts must agree.
bool sameCertificate(const DigitalIDEntry& a, const DigitalIDEntry& b)
{
    return a.SerialNO == b.SerialNO && a.Issuer == b.Issuer;
}

DigitalIDEntry ReadIndexEntry(const qx::pdfcore::Object& data)
{
    DigitalIDEntry entry;
    entry.FilePath = data.get(kFilePath).toText();
    entry.PassWord = data.get(kPassWord).toText();
    entry.SerialNO = data.get(kSerialNO).toText();
    entry.Issuer = data.get(kIssuer).toText();
    return entry;
}

// A bare page carrying the entry.
void WriteIndexEntry(const qx::pdfcore::Document& doc, int at, const DigitalIDEntry& entry)
{
    using qx::pdfcore::Object;
    // The password arrives here already sealed; AddIDs does that before it builds any entry.
    Object data = Object::newDictionary(doc);
    data.set(kFilePath, Object::textString(entry.FilePath));
    data.set(kPassWord, Object::textString(entry.PassWord));
    data.set(kSerialNO, Object::textString(entry.SerialNO));
    data.set(kIssuer, Object::textString(entry.Issuer));
    Object page = Object::newDictionary(doc);
    page.set("Type", Object::name("Page"));
    page.set(DigitalIDStore::kEntryKey, data);
    // Pages keep the order of the list, which counts on reading: FindIDFile takes the first match,
    // KeepCertificate scans from the last.
    qx::pdfcore::insertPage(doc, at, Object::addIndirect(doc, page));
}

// Leaves the path and password empty. AddIDs fills them in; the other callers only compare.
DigitalIDEntry entryOf(const Certificate& cert)
{
    DigitalIDEntry entry;
    entry.SerialNO = DigitalIDStore::SerialText(cert);
    entry.Issuer = DigitalIDStore::IssuerText(cert);
    return entry;
}

}  // namespace

QString DigitalIDStore::GetStoreFolder()
{
    // The closing slash stays in the result because the file names are appended directly; it is
    // cut off only for the call that makes the folder.
    const QString folder =
        qx::platform::userDataFolder() + QStringLiteral("/Zazezuvuzi/QuorixPDF/Certs/");
    qx::platform::makePrivateFolder(folder.chopped(1));
    return folder;
}

std::unique_ptr<CertStore> DigitalIDStore::OpenStoreFile()
{
    return CertStore::openFile(GetStoreFilePath());
}

bool DigitalIDStore::SaveStoreFile(const CertStore* store)
{
    return store && store->saveFile(GetStoreFilePath());
}

bool DigitalIDStore::LoadIndex(DigitalIDIndex& index)
{
    const QString path = GetIndexFilePath();
    if (!QFileInfo::exists(path))
        return false;
    try {
        const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
        if (!opened.ok())
            return false;
        // Entries gather in a local list first, so an error halfway through the pages leaves the
        // caller's list as it was.
        DigitalIDIndex read;
        for (const qx::pdfcore::Object& page : qx::pdfcore::pageDictionaries(opened.document)) {
            const qx::pdfcore::Object data = page.get(kEntryKey);
            if (data.isDictionary())
                read.push_back(ReadIndexEntry(data));
        }
        index.insert(index.end(), read.begin(), read.end());
        return true;
    } catch (const qx::pdfcore::PdfError&) {
        return false;
    }
}

bool DigitalIDStore::WriteIndex(const DigitalIDIndex& index)
{
    const QString path = GetIndexFilePath();
    if (index.empty()) {
        QFile::remove(path);
        return false;
    }
    try {
        const qx::pdfcore::Document doc = qx::pdfcore::Document::createBlank();
        for (size_t i = 0; i < index.size(); ++i)
            WriteIndexEntry(doc, static_cast<int>(i), index[i]);
        // The whole PDF is built in memory, so a PdfError strikes before the old index is touched.
        const QByteArray bytes = qx::pdfcore::saveToMemory(doc);
        return qx::platform::replaceFileAtomically(path, bytes, 0600);
    } catch (const qx::pdfcore::PdfError&) {
        return false;
    }
}

void DigitalIDStore::ReplaceEntry(DigitalIDIndex& index, const DigitalIDEntry& entry)
{
    // Returns right after the erase, which invalidates the iterator. The caller appends the new
    // entry itself.
    for (auto it = index.begin(); it != index.end(); ++it) {
        if (sameCertificate(*it, entry)) {
            index.erase(it);
            return;
        }
    }
}

bool DigitalIDStore::AddIDs(
    const QString& filePath, const QString& password, const CertStore* source)
{
    if (!source || filePath.isEmpty() || password.isEmpty())
        return false;
    std::unique_ptr<CertStore> store = OpenStoreFile();
    if (!store)
        return false;
    DigitalIDIndex index;
    LoadIndex(index);
    // Sealed once, before the store changes; every certificate taken from this file shares the
    // same sealed text.
    const QString sealed = ProtectPassword(password);
    if (sealed.isEmpty())
        return false;
    int added = 0;
    for (const Certificate& cert : source->certificates()) {
        // A certificate the store does not take gets no index entry. With three certificates and
        // one refused, two entries are written and added is 2.
        if (!store->add(cert, qx::platform::AddMode::ReplaceExisting))
            continue;
        DigitalIDEntry entry = entryOf(cert);
        entry.FilePath = filePath;
        entry.PassWord = sealed;
        ReplaceEntry(index, entry);
        index.push_back(entry);
        ++added;
    }
    if (added > 0) {
        SaveStoreFile(store.get());
        WriteIndex(index);
    }
    return true;
}

bool DigitalIDStore::FindIDFile(const Certificate& cert, QString* filePath, QString* password)
{
    DigitalIDIndex index;
    if (!LoadIndex(index) || index.empty() || cert.isNull())
        return false;
    const DigitalIDEntry wanted = entryOf(cert);
    for (const DigitalIDEntry& entry : index) {
        if (!sameCertificate(entry, wanted))
            continue;
        // The password is opened before either output is written, so a failure leaves both
        // unchanged.
        const std::optional<QString> plain = UnprotectPassword(entry.PassWord);
        if (!plain)
            return false;
        if (filePath)
            *filePath = entry.FilePath;
        if (password)
            *password = *plain;
        return true;
    }
    return false;
}

bool DigitalIDStore::KeepCertificate(const Certificate& cert, DigitalIDIndex& index)
{
    const DigitalIDEntry wanted = entryOf(cert);
    // Counts down with an unsigned index: size 3 visits 2, 1, 0, and an empty list is not entered.
    // A certificate without any entry falls through and stays.
    for (size_t i = index.size(); i-- > 0;) {
        if (!sameCertificate(index[i], wanted))
            continue;
        if (!QFileInfo::exists(index[i].FilePath)) {
            index.erase(index.begin() + static_cast<std::ptrdiff_t>(i));
            return false;
        }
    }
    return true;
}

bool DigitalIDStore::Purge()
{
    std::unique_ptr<CertStore> store = OpenStoreFile();
    if (!store)
        return false;
    DigitalIDIndex index;
    LoadIndex(index);
    for (int i = 0; i < store->count();) {
        if (KeepCertificate(store->at(i), index)) {
            ++i;
            continue;
        }
        // The scan restarts after a removal. It still ends, as each restart has one certificate
        // fewer, and checking a kept one again changes nothing.
        store->removeAt(i);
        i = 0;
    }
    WriteIndex(index);
    SaveStoreFile(store.get());
    return true;
}

QString DigitalIDStore::SerialText(const Certificate& cert)
{
    return qx::platform::upperHex(cert.serialNumberDer());
}

QString DigitalIDStore::IssuerText(const Certificate& cert)
{
    return qx::platform::upperHex(cert.issuerDer());
}

QString DigitalIDStore::ProtectPassword(const QString& password)
{
    QByteArray plain = password.toUtf8();
    const QByteArray sealed = qx::platform::protectData(plain);
    // Overwrites the plain UTF-8 copy once it is sealed. An empty sealed result gives an empty
    // text, which AddIDs refuses.
    plain.fill('\0');
    return QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> DigitalIDStore::UnprotectPassword(const QString& sealed)
{
    // Decoding is strict: one invalid character fails the whole text. An empty text would decode
    // without error, hence its own test below.
    const auto bytes =
        QByteArray::fromBase64Encoding(sealed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (sealed.isEmpty() || !bytes)
        return std::nullopt;
    std::optional<QByteArray> plain = qx::platform::unprotectData(*bytes);
    if (!plain)
        return std::nullopt;
    QString password = QString::fromUtf8(*plain);
    plain->fill('\0');
    return password;
}
