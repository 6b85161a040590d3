#include "annot/note/annot_clipboard.h"

#include "annot/annot.h"
#include "annot/note/clipboard_files.h"
#include "host/pe_document.h"
#include "pdfcore/text_string.h"

#include <QString>

#include <cmath>
#include <exception>
#include <initializer_list>

using qx::pdfcore::Object;
using qx::pdfcore::ObjectType;

namespace {

constexpr char kKeyMarker[] = "HEX_Tovane.._";
constexpr int kKeyMarkerLength = 13;

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The bytes that pairs of hexadecimal digits spell; nullopt for anything else.
std::optional<QByteArray> strictFromHex(const QByteArray& text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    for (char c : text)
        if (!isHexDigit(c))
            return std::nullopt;
    return QByteArray::fromHex(text);
}

bool oneOf(const QByteArray& key, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (key == k)
            return true;
    return false;
}

// The element kind of an object: 1 boolean, 2 number, 3 string, 4 name, 5 array, 6 dictionary,
// 7 stream, 9 reference (unless followed); 0 for null.
int kindOf(const Object& value, bool followReference)
{
    switch (followReference ? value.resolvedType() : value.type()) {
    case ObjectType::Boolean:
        return 1;
    case ObjectType::Integer:
    case ObjectType::Real:
        return 2;
    case ObjectType::String:
        return 3;
    case ObjectType::Name:
        return 4;
    case ObjectType::Array:
        return 5;
    case ObjectType::Dictionary:
        return 6;
    case ObjectType::Stream:
        return 7;
    case ObjectType::Reference:
        return 9;
    case ObjectType::Null:
        break;
    }
    return 0;
}

// Characters that an XML attribute carries unchanged.
bool xmlSafe(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// Whether a string's bytes are the faithful encoding of the text they decode to.
bool stringIsText(const QByteArray& bytes, QString* text)
{
    *text = qx::pdfcore::decodeTextString(bytes);
    if (!xmlSafe(*text))
        return false;
    return qx::pdfcore::encodeTextString(*text) == bytes ||
        qx::pdfcore::encodeUtf16BE(*text) == bytes ||
        QByteArray("\xEF\xBB\xBF") + text->toUtf8() == bytes;
}

// Whether a name's bytes are text (UTF-8) that an XML attribute carries.
bool nameIsText(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    return text.toUtf8() == bytes && xmlSafe(text);
}

// The bytes of an element's "Value", hexadecimal ones decoded; nullopt for bad digits.
std::optional<QByteArray> valueBytes(pugi::xml_node element)
{
    const QByteArray value(element.attribute("Value").value());
    if (element.attribute("Hex").as_int(0) != 0)
        return strictFromHex(value);
    return value;
}

// A number as written: integral values are integers, others reals; text that is no finite
// number reads as 0.
Object readNumber(const char* text)
{
    bool ok = false;
    const double v = QByteArray(text).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return Object::integer(0);
    if (v == std::floor(v) && std::fabs(v) < 9.0e15)
        return Object::integer(static_cast<int64_t>(v));
    return Object::real(v);
}

void setAttribute(pugi::xml_node element, const char* name, const QByteArray& value)
{
    element.append_attribute(name).set_value(value.constData());
}

}  // namespace

struct CPDE_AnnotClipboard::DepthGuard {
    explicit DepthGuard(CPDE_AnnotClipboard& serializer)
        : s(serializer)
        , ok(++serializer.m_depth <= kMaxDepth)
    {}
    ~DepthGuard() { --s.m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    CPDE_AnnotClipboard& s;
    const bool ok;
};

CPDE_AnnotClipboard::CPDE_AnnotClipboard(const qx::pdfcore::Document& target)
    : m_target(target)
{}

CPDE_AnnotClipboard::~CPDE_AnnotClipboard() = default;

// ---- Filters and keys ----

BOOL CPDE_AnnotClipboard::IsKeyCopied(const QByteArray& key)
{
    return !oneOf(key, {"P", "M", "AP", "CreationDate", "NM", "Popup", "Reply"});
}

BOOL CPDE_AnnotClipboard::IsKeyPasted(const QByteArray& key)
{
    return !oneOf(key, {"RT", "IRT", "Popup", "Reply"});
}

void CPDE_AnnotClipboard::EncodeKey(QByteArray& key)
{
    if (key.isEmpty())
        return;
    bool plain = isAsciiLetter(key.at(0));
    for (qsizetype i = 1; plain && i < key.size(); ++i) {
        const char c = key.at(i);
        plain = isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_';
    }
    if (!plain)
        key = QByteArray(kKeyMarker) + key.toHex();
}

void CPDE_AnnotClipboard::DecodeKey(QByteArray& key)
{
    if (key.size() <= kKeyMarkerLength || !key.startsWith(kKeyMarker))
        return;
    if (std::optional<QByteArray> bytes = strictFromHex(key.mid(kKeyMarkerLength)))
        key = *bytes;
}

// ---- Writing ----

void CPDE_AnnotClipboard::writeScalar(const Object& value, int kind, pugi::xml_node element)
{
    switch (kind) {
    case 1:
        setAttribute(element, "Value", value.toBool() ? "1" : "0");
        break;
    case 2:
        // Integers exactly, reals as six decimals.
        if (value.isInteger())
            setAttribute(
                element, "Value", QByteArray::number(qlonglong(value.toInt())) + ".000000");
        else
            setAttribute(element, "Value", QByteArray::number(value.toReal(), 'f', 6));
        break;
    case 3: {
        const QByteArray bytes = value.toBytes();
        QString text;
        if (stringIsText(bytes, &text)) {
            setAttribute(element, "Value", text.toUtf8());
        } else {
            setAttribute(element, "Value", bytes.toHex());
            element.append_attribute("Hex").set_value(1);
        }
        break;
    }
    case 4: {
        const QByteArray bytes = QByteArray::fromStdString(value.toName());
        if (nameIsText(bytes)) {
            setAttribute(element, "Value", bytes);
        } else {
            setAttribute(element, "Value", bytes.toHex());
            element.append_attribute("Hex").set_value(1);
        }
        break;
    }
    default:
        break;
    }
}

BOOL CPDE_AnnotClipboard::writeDirect(
    const QByteArray& name, const Object& value, int kind, pugi::xml_node element)
{
    switch (kind) {
    case 5:
        return WriteArray(name, value, element);
    case 6:
        return WriteDict(name, value, element);
    default:
        writeScalar(value, kind, element);
        return 1;
    }
}

BOOL CPDE_AnnotClipboard::WriteAnnot(const Object& dict, pugi::xml_node item)
{
    if (!item || !dict.isDictionary())
        return 0;
    try {
        item.set_name("Annot");
        if (dict.isIndirect())
            item.append_attribute("ObjNum").set_value(dict.objectNumber());
        const Object rt = dict.get("RT");
        const QByteArray rtText = rt.isName() ? QByteArray::fromStdString(rt.toName())
            : rt.isString()                   ? rt.toText().toUtf8()
                                              : QByteArray();
        if (!rtText.isEmpty())
            setAttribute(item, "RT", rtText);
        const Object irt = dict.get("IRT");
        if (irt.isIndirect() && irt.isDictionary())
            item.append_attribute("IRT").set_value(irt.objectNumber());
        return WriteDict("Annot", dict, item) && !m_incomplete;
    } catch (const std::exception&) {
        return 0;
    }
}

BOOL CPDE_AnnotClipboard::WriteDict(
    const QByteArray& name, const Object& dict, pugi::xml_node element)
{
    (void)name;
    if (!element || !dict.isDictionary())
        return 0;
    DepthGuard depth(*this);
    if (!depth.ok)
        return 0;
    if (dict.get("Type").isName("Page"))
        return 1;  // a page is never copied
    for (const std::string& k : dict.keys()) {
        const QByteArray key = QByteArray::fromStdString(k);
        if (key.isEmpty() || !IsKeyCopied(key))
            continue;  // an empty key makes no element name
        const Object value = dict.get(k);
        const int kind = kindOf(value, false);
        if (kind == 0 || kind == 7)
            continue;
        QByteArray tag = key;
        EncodeKey(tag);
        pugi::xml_node child = element.append_child(tag.constData());
        child.append_attribute("Type").set_value(kind);
        BOOL ok = 1;
        if (kind != 9) {
            ok = writeDirect(tag, value, kind, child);
        } else if (!value.isNull()) {
            // A second reference to one object is written as a reference to its number.
            const int number = value.objectNumber();
            child.append_attribute("ObjNum").set_value(number);
            if (m_written.insert(number).second)
                ok = WriteIndirect(tag, value, child);
        }
        if (!ok)
            element.remove_child(child);
    }
    return 1;
}

BOOL CPDE_AnnotClipboard::WriteArray(
    const QByteArray& name, const Object& array, pugi::xml_node element)
{
    if (!element || !array.isArray())
        return 0;
    DepthGuard depth(*this);
    if (!depth.ok)
        return 0;
    for (int i = 0, n = array.size(); i < n; ++i) {
        const Object value = array.at(i);
        const int kind = kindOf(value, true);
        if (kind == 0)
            continue;
        pugi::xml_node item = element.append_child("Item");
        item.append_attribute("Type").set_value(kind);
        BOOL ok = 1;
        if (kind == 7)
            writeStreamParts(name, value, item);
        else
            ok = writeDirect(name, value, kind, item);
        if (!ok)
            element.remove_child(item);
    }
    return 1;
}

void CPDE_AnnotClipboard::writeStreamParts(
    const QByteArray& name, const Object& stream, pugi::xml_node element)
{
    pugi::xml_node dict = element.append_child(name.constData());
    dict.append_attribute("Type").set_value(6);
    if (!WriteDict(name, stream, dict))
        element.remove_child(dict);
    QByteArray dataName = name;
    const Object subtype = stream.get("Subtype");
    if (subtype.isName())
        dataName = QByteArray::fromStdString(subtype.toName());
    pugi::xml_node data = element.append_child("Stream");
    if (!WriteStream(dataName, stream, data))
        element.remove_child(data);
}

BOOL CPDE_AnnotClipboard::WriteIndirect(
    const QByteArray& name, const Object& object, pugi::xml_node element)
{
    if (!element || object.isNull())
        return 0;
    const int kind = kindOf(object, true);
    pugi::xml_node child = element.append_child(name.constData());
    child.append_attribute("Type").set_value(kind);
    switch (kind) {
    case 5:
    case 6:
        if (!(kind == 5 ? WriteArray(name, object, child) : WriteDict(name, object, child))) {
            element.remove_child(child);
            return 0;
        }
        return 1;
    case 7:
        writeStreamParts(name, object, child);
        if (!child.first_child())
            element.remove_child(child);
        return 1;
    case 1:
    case 2:
    case 3:
    case 4:
        // Indirect numbers, strings and booleans travel too, so that no entry is lost.
        writeScalar(object, kind, child);
        return 1;
    default:
        element.remove_child(child);
        return 1;
    }
}

BOOL CPDE_AnnotClipboard::WriteStream(
    const QByteArray& name, const Object& stream, pugi::xml_node element)
{
    (void)name;
    if (!element || !stream.isStream())
        return 0;
    QByteArray raw;
    try {
        raw = stream.readRaw();
    } catch (const std::exception&) {
        return 0;
    }
    if (raw.size() > kInlineStreamLimit)
        return WriteStreamToFile(stream, element);
    const QByteArray text = EncodeClipboardBase64(raw);
    element.set_name("Stream");
    element.append_attribute("Type").set_value(7);
    setAttribute(element, "Value", text);
    element.append_attribute("Size").set_value(qlonglong(text.size()));
    return 1;
}

BOOL CPDE_AnnotClipboard::WriteStreamToFile(const Object& stream, pugi::xml_node element)
{
    if (!element || !stream.isStream())
        return 0;
    QByteArray raw;
    try {
        raw = stream.readRaw();
    } catch (const std::exception&) {
        return 0;
    }
    const QString path = qx::annot::note::ClipboardFiles::write(raw);
    if (path.isEmpty()) {
        m_incomplete = true;  // without its data the copy would paste an empty stream
        return 0;
    }
    element.set_name("Stream");
    element.append_attribute("Type").set_value(99);
    element.append_attribute("Size").set_value(qlonglong(raw.size()));
    setAttribute(element, "Value", path.toUtf8());
    return 1;
}

// ---- Reading ----

Object CPDE_AnnotClipboard::readScalar(int kind, pugi::xml_node element)
{
    switch (kind) {
    case 1:
        return Object::boolean(element.attribute("Value").as_int(0) != 0);
    case 2:
        return readNumber(element.attribute("Value").value());
    case 3: {
        if (element.attribute("Hex").as_int(0) != 0) {
            std::optional<QByteArray> bytes = valueBytes(element);
            return bytes ? Object::string(*bytes) : Object();
        }
        return Object::textString(QString::fromUtf8(element.attribute("Value").value()));
    }
    case 4: {
        std::optional<QByteArray> bytes = valueBytes(element);
        if (!bytes || bytes->contains('\0'))
            return {};
        return Object::name(bytes->toStdString());
    }
    default:
        return {};
    }
}

BOOL CPDE_AnnotClipboard::ReadAnnot(pugi::xml_node item, const Object& dict)
{
    if (!item || !dict.isDictionary())
        return 0;
    try {
        m_scope = item;
        m_indexed = false;
        m_firstOccurrences.clear();
        return ReadDict(QByteArray(item.name()), item, dict) && !m_incomplete;
    } catch (const std::exception&) {
        return 0;
    }
}

BOOL CPDE_AnnotClipboard::ReadDict(
    const QByteArray& name, pugi::xml_node element, const Object& target)
{
    if (!element || !target.isDictionary())
        return 0;
    Object dict = target;
    DepthGuard depth(*this);
    if (!depth.ok)
        return 0;
    const bool allKeys = name.compare("IF", Qt::CaseInsensitive) == 0;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const QByteArray encoded(child.name());
        const int kind = child.attribute("Type").as_int(0);
        if (!allKeys && !IsKeyPasted(encoded))
            continue;
        QByteArray key = encoded;
        DecodeKey(key);
        if (key.isEmpty() || key.contains('\0'))
            continue;
        const std::string k = key.toStdString();
        switch (kind) {
        case 1:
        case 2:
        case 3:
        case 4: {
            const Object value = readScalar(kind, child);
            if (!value.isNull())
                dict.set(k, value);
            break;
        }
        case 5: {
            Object array = dict.get(k);
            if (!array.isArray())
                array = Object::newArray(m_target);
            if (ReadArray(key, child, array))
                dict.set(k, array);
            break;
        }
        case 6: {
            Object nested = dict.get(k);
            if (!nested.isDictionary() || nested.isStream())
                nested = Object::newDictionary(m_target);
            if (ReadDict(key, child, nested))
                dict.set(k, nested);
            break;
        }
        case 9: {
            const Object ref = readReferenced(encoded, key, child);
            if (!ref.isNull())
                dict.set(k, ref);
            break;
        }
        default:
            break;
        }
    }
    return 1;
}

Object CPDE_AnnotClipboard::readReferenced(
    const QByteArray& encodedKey, const QByteArray& key, pugi::xml_node element)
{
    const int number = element.attribute("ObjNum").as_int(0);
    const pugi::xml_node child = element.child(encodedKey.constData());
    if (!child)
        return number > 0 ? resolveBackReference(number) : Object();
    if (number > 0)
        if (auto it = m_read.find(number); it != m_read.end())
            return it->second;  // read already through a later reference
    m_firstOccurrences.erase(number);
    const int kind = child.attribute("Type").as_int(0);
    Object ref;
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4: {
        const Object value = readScalar(kind, child);
        if (!value.isNull())
            ref = Object::addIndirect(m_target, value);
        break;
    }
    case 5:
    case 6: {
        // Known before it is filled, so that references back to it find it.
        ref = Object::addIndirect(
            m_target, kind == 5 ? Object::newArray(m_target) : Object::newDictionary(m_target));
        const bool fresh = number > 0 && m_read.emplace(number, ref).second;
        if (!(kind == 5 ? ReadArray(key, child, ref) : ReadDict(key, child, ref))) {
            if (fresh)
                m_read.erase(number);
            return {};
        }
        return ref;
    }
    case 7:
        if (!ReadStream(key, child, &ref))
            return {};
        break;
    default:
        return {};
    }
    if (number > 0 && !ref.isNull())
        m_read.emplace(number, ref);
    return ref;
}

Object CPDE_AnnotClipboard::resolveBackReference(int number)
{
    if (auto it = m_read.find(number); it != m_read.end())
        return it->second;
    if (!m_scope)
        return {};
    if (!m_indexed) {
        m_indexed = true;
        struct Walker : pugi::xml_tree_walker {
            std::unordered_map<int, pugi::xml_node>* index = nullptr;
            bool for_each(pugi::xml_node& node) override
            {
                const int n = node.attribute("ObjNum").as_int(0);
                if (n > 0 && node.type() == pugi::node_element &&
                    node.attribute("Type").as_int(0) == 9 && node.child(node.name()))
                    index->emplace(n, node);
                return true;
            }
        } walker;
        walker.index = &m_firstOccurrences;
        m_scope.traverse(walker);
    }
    const auto it = m_firstOccurrences.find(number);
    if (it == m_firstOccurrences.end())
        return {};
    const pugi::xml_node first = it->second;
    m_firstOccurrences.erase(it);  // each is read once
    const QByteArray encoded(first.name());
    QByteArray key = encoded;
    DecodeKey(key);
    return readReferenced(encoded, key, first);
}

BOOL CPDE_AnnotClipboard::ReadIndirect(
    const QByteArray& name, pugi::xml_node element, void* reserved)
{
    if (!element || reserved)
        return 0;
    QByteArray key = name;
    DecodeKey(key);
    return readReferenced(name, key, element).isNull() ? 0 : 1;
}

BOOL CPDE_AnnotClipboard::ReadArray(
    const QByteArray& name, pugi::xml_node element, const Object& target)
{
    if (!element || !target.isArray())
        return 0;
    Object array = target;
    DepthGuard depth(*this);
    if (!depth.ok)
        return 0;
    for (int n = array.size(); n > 0; --n)
        array.removeAt(n - 1);
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const int kind = child.attribute("Type").as_int(0);
        switch (kind) {
        case 1:
        case 2:
        case 3:
        case 4: {
            const Object value = readScalar(kind, child);
            if (!value.isNull())
                array.append(value);
            break;
        }
        case 5: {
            const Object nested = Object::newArray(m_target);
            if (ReadArray(name, child, nested))
                array.append(nested);
            break;
        }
        case 6: {
            const Object nested = Object::newDictionary(m_target);
            if (ReadDict(name, child, nested))
                array.append(nested);
            break;
        }
        case 7: {
            Object stream;
            if (ReadStream(name, child, &stream))
                array.append(stream);
            break;
        }
        case 9: {
            // No writer of ours makes these; read like a dictionary entry's reference.
            const Object ref = readReferenced(QByteArray(child.name()), name, child);
            if (!ref.isNull())
                array.append(ref);
            break;
        }
        default:
            break;
        }
    }
    return 1;
}

BOOL CPDE_AnnotClipboard::ReadStream(const QByteArray& name, pugi::xml_node element, Object* stream)
{
    (void)name;
    if (!element || !stream)
        return 0;
    DepthGuard depth(*this);
    if (!depth.ok)
        return 0;
    Object dict;
    QByteArray data;
    bool refused = false;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        switch (child.attribute("Type").as_int(0)) {
        case 6: {
            const Object d = Object::newDictionary(m_target);
            if (ReadDict(QByteArray(child.name()), child, d))
                dict = d;
            break;
        }
        case 7:
            data = DecodeClipboardBase64(QByteArray(child.attribute("Value").value()));
            break;
        case 99: {
            const std::optional<QByteArray> bytes = qx::annot::note::ClipboardFiles::read(
                QString::fromUtf8(child.attribute("Value").value()),
                child.attribute("Size").as_llong(-1));
            if (bytes)
                data = *bytes;
            else
                refused = true;
            break;
        }
        default:
            break;
        }
    }
    if (refused) {
        m_incomplete = true;  // never a stream that silently lost its data
        return 0;
    }
    if (dict.isNull())
        return 0;
    Object made = Object::newStream(m_target, {}, qx::pdfcore::StreamEncoding::None, dict);
    // The data stays encoded as the dictionary's filters describe it.
    for (const char* key : {"Filter", "DecodeParms"}) {
        const Object value = dict.get(key);
        if (!value.isNull())
            made.set(key, value);
    }
    made.writeRawStream(data);
    *stream = made;
    return 1;
}

// ---- Base64 ----

QByteArray EncodeClipboardBase64(const QByteArray& data)
{
    return data.toBase64();
}

QByteArray DecodeClipboardBase64(const QByteArray& text)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    QByteArray clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == ' ')
            continue;
        if (c != '=' && value(c) < 0)
            break;
        clean.append(c);
    }
    if (clean.size() % 4 != 0)
        return {};
    QByteArray out;
    out.reserve(clean.size() / 4 * 3);
    for (qsizetype i = 0; i < clean.size(); i += 4) {
        int fill = 0;
        quint32 bits = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = clean.at(i + j);
            if (c == '=') {
                ++fill;
                bits <<= 6;
                continue;
            }
            if (fill > 0)
                return {};  // a character after "="
            bits = (bits << 6) | quint32(value(c));
        }
        if (fill > 2)
            return {};
        out.append(char((bits >> 16) & 0xff));
        if (fill < 2)
            out.append(char((bits >> 8) & 0xff));
        if (fill < 1)
            out.append(char(bits & 0xff));
    }
    return out;
}

// ---- Item helpers ----

BOOL SaveAnnotToClipboardXML(
    CPDE_Annot* annot, CPDE_AnnotClipboard* serializer, pugi::xml_node item)
{
    if (!annot || !serializer || !item)
        return 0;
    return serializer->WriteAnnot(annot->GetAnnotDict(), item);
}

BOOL LoadAnnotFromClipboardXML(
    pugi::xml_node item, CPDE_AnnotClipboard* serializer, CPDE_Annot* annot)
{
    if (!item || !serializer || !annot)
        return 0;
    return serializer->ReadAnnot(item, annot->GetAnnotDict());
}

QByteArray GetClipboardItemSubtype(pugi::xml_node item)
{
    const pugi::xml_node subtype = item.child("Subtype");
    if (!subtype)
        return {};
    return valueBytes(subtype).value_or(QByteArray());
}

CPDE_Annot* AddClipboardItemAnnot(pugi::xml_node item, IPDE_PEPage* target)
{
    IPDE_PEDocument* doc = target ? target->GetDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!pdf || !item)
        return nullptr;
    const QByteArray subtype = GetClipboardItemSubtype(item);
    const QByteArray intent = GetClipboardItemIntent(item);
    qx::pdfcore::Object dict = qx::pdfcore::Object::newDictionary(*pdf);
    dict.set("Type", qx::pdfcore::Object::name("Annot"));
    if (!subtype.isEmpty())
        dict.set("Subtype", qx::pdfcore::Object::name(subtype.toStdString()));
    if (!intent.isEmpty())
        dict.set("IT", qx::pdfcore::Object::name(intent.toStdString()));
    return dynamic_cast<CPDE_Annot*>(target->AddAnnotDict(dict, -1));
}

QByteArray GetClipboardItemIntent(pugi::xml_node item)
{
    const pugi::xml_node intent =
        item.child(GetClipboardItemSubtype(item) == "Widget" ? "FT" : "IT");
    if (!intent)
        return {};
    const QByteArray value = valueBytes(intent).value_or(QByteArray());
    return value == "Sig" ? QByteArrayLiteral("Signature") : value;
}

qx::pdfcore::Rect ReadRectElement(pugi::xml_node item)
{
    qx::pdfcore::Rect rect;
    const pugi::xml_node list = item.child("Rect");
    if (!list)
        return rect;
    float v[4] = {0, 0, 0, 0};
    int count = 0;
    for (pugi::xml_node child = list.first_child(); child && count < 4;
         child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const double number = QByteArray(child.attribute("Value").value()).trimmed().toDouble();
        v[count++] = std::isfinite(number) ? float(number) : 0.0f;
    }
    rect.x0 = v[0];
    rect.y0 = v[1];
    rect.x1 = count == 1 ? v[0] : v[2];
    rect.y1 = v[3];
    return rect;
}
