/*
 * Reads and writes the two places where a PDF describes itself: the trailer's /Info dictionary and
 * the catalog's /Metadata stream. The text and date functions all go through infoDictionary, where
 * only the setters ask for a missing dictionary to be made. The two places are handled apart: a
 * change to one is not carried over to the other.
 */
#include "pdfcore/metadata.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace qx::pdfcore {

QString loginUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no size, hence the fallback.
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves `found` null. The
    // name lies in `buffer`, so it is converted before that goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_name)
        return {};
    return QString::fromLocal8Bit(found->pw_name).left(260);
}

int InitNewDocumentInfo(const Document& document)
{
    Object root = catalog(document);
    Object info = infoDictionary(document);
    // The /Info dictionary is not created here; a caller has to have added it, for instance with
    // infoDictionary(document, true).
    if (!root.isDictionary() || !info.isDictionary())
        return 0;
    // The clock is read once, so date and time cannot fall on either side of midnight and both
    // entries get the same value.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    const QString date = QString::asprintf("D:%04d%02d%02d%02d%02d%02d", d.year(), d.month(),
        d.day(), t.hour(), t.minute(), t.second());
    info.set("Producer", Object::textString(QStringLiteral("QuorixPDF")));
    info.set("Author", Object::textString(loginUserName()));
    info.set("CreationDate", Object::textString(date));
    info.set("ModDate", Object::textString(date));
    root.set("Type", Object::name("Catalog"));
    // A page tree already there is left untouched, so its pages survive the call.
    if (!root.contains("Pages")) {
        Object pages = Object::newDictionary(document);
        pages.set("Type", Object::name("Pages"));
        pages.set("Kids", Object::newArray(document));
        pages.set("Count", Object::integer(0));
        root.set("Pages", Object::addIndirect(document, pages));
    }
    return 1;
}

Object infoDictionary(const Document& document, bool create)
{
    Object t = trailer(document);
    Object info = t.get("Info");
    // An /Info entry of another type counts as missing: it reads as an empty object, and with
    // `create` it is replaced.
    if (info.isDictionary() || !create)
        return info.isDictionary() ? info : Object();
    info = Object::addIndirect(document, Object::newDictionary(document));
    t.set("Info", info);
    return info;
}

QString infoText(const Document& document, std::string_view key)
{
    return infoDictionary(document).get(key).toText();
}

void setInfoText(const Document& document, std::string_view key, const QString& value)
{
    infoDictionary(document, true).set(key, Object::textString(value));
}

std::optional<QDateTime> infoDate(const Document& document, std::string_view key)
{
    return infoDictionary(document).get(key).toDate();
}

void setInfoDate(const Document& document, std::string_view key, const QDateTime& value)
{
    infoDictionary(document, true).set(key, Object::date(value));
}

void removeInfo(const Document& document, std::string_view key)
{
    // Fetched without `create`, so removing a key does not add an empty dictionary.
    Object info = infoDictionary(document);
    if (info.isDictionary())
        info.remove(key);
}

QByteArray xmpMetadata(const Document& document)
{
    const Object m = catalog(document).get("Metadata");
    if (!m.isStream())
        return {};
    try {
        return m.readDecoded();
    } catch (const PdfError& e) {
        // Use of a closed document is passed on to the caller; other failures to read or decode
        // look the same as having no metadata.
        if (e.code() == Status::DocumentClosed)
            throw;
        return {};
    }
}

void setXmpMetadata(const Document& document, const QByteArray& xmp)
{
    Object root = catalog(document);
    if (xmp.isEmpty()) {
        root.remove("Metadata");
        return;
    }
    Object m = root.get("Metadata");
    // An existing stream is rewritten in place and stays the catalog's entry. An entry that is no
    // stream is replaced by a new one below.
    if (m.isStream()) {
        m.writeStream(xmp, StreamEncoding::None);
        return;
    }
    Object dict = Object::newDictionary(document);
    dict.set("Type", Object::name("Metadata"));
    dict.set("Subtype", Object::name("XML"));
    root.set("Metadata", Object::newStream(document, xmp, StreamEncoding::None, dict));
}

}  // namespace qx::pdfcore
