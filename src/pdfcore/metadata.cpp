#include "pdfcore/metadata.h"

namespace qx::pdfcore {

Object infoDictionary(const Document& document, bool create)
{
    Object t = trailer(document);
    Object info = t.get("Info");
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
