/*
 * Keeps lists of rectangles on a page dictionary as two small XML streams and reads them back.
 * Writing turns rectangles into list text, wraps that text in Rect attributes, builds a whole
 * document and replaces the stream's data; reading runs the same path backwards and yields no
 * rectangles when the stream is missing or doesn't parse. The writers replace earlier content
 * instead of adding to it, so extending the stored links takes a read, a change and a write, as
 * the merge function does.
 */
#include "contentedit/ce_para_streams.h"

#include "pdfcore/document.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace qx::contentedit {

using pdfcore::Object;
using pdfcore::Rect;

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";

// Numbers are written and read in the C locale whatever the program's locale is.
locale_t cLocale()
{
    // Made once, on the first call, and kept for the life of the program, so callers must not free
    // it.
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return loc;
}

double parseNumber(const char* text)
{
    // Conversion stops at the first character that can't belong to the number, so "12.5,7" gives
    // 12.5. Text that doesn't start with a number gives 0, the same as a real zero.
    return strtod_l(text, nullptr, cLocale());
}

void escapeInto(QByteArray& out, const QByteArray& value)
{
    // The apostrophe needs no escape because values are written between double quotes. Bytes of
    // multi-byte UTF-8 characters never equal these ASCII characters and pass through unchanged.
    for (char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

// An element with one Rect attribute and no children.
void writeRectElement(QByteArray& out, const char* name, const QByteArray& value)
{
    out += '<';
    out += name;
    out += " Rect=\"";
    escapeInto(out, value);
    out += "\"/>\r\n";
}

QByteArray document(const char* root, const QByteArray& children)
{
    QByteArray out = kDeclaration;
    out += '<';
    out += root;
    // Without children the root closes itself, for example <xmlParaLinks/> when there are no
    // groups to write.
    if (children.isEmpty()) {
        out += "/>\r\n";
        return out;
    }
    out += '>';
    out += children;
    out += "</";
    out += root;
    out += ">\r\n";
    return out;
}

void replaceData(
    const pdfcore::Document& doc, const Object& pageDict, const char* key, const QByteArray& data)
{
    Object stream = GetOrCreateXmlStream(doc, pageDict, key, true);
    if (stream.isStream())
        stream.writeStream(data, pdfcore::StreamEncoding::None);
}

bool loadXml(const Object& stream, pugi::xml_document& xml)
{
    if (!stream.isStream())
        return false;
    QByteArray data;
    // A stream that can't be decoded is treated like a missing one, so readers need no error path
    // of their own.
    try {
        data = stream.readDecoded();
    } catch (...) {
        return false;
    }
    // The parser works on its own copy of the bytes, so data may go out of scope while xml is
    // still in use.
    return bool(xml.load_buffer(data.constData(), size_t(data.size())));
}

}  // namespace

Object GetOrCreateXmlStream(
    const pdfcore::Document& doc, const Object& pageDict, const char* key, bool create)
{
    Object existing = pageDict.get(key);
    if (existing.isStream())
        return existing;
    // An entry under the key that isn't a stream counts as missing: without create it is left
    // alone, with create it is replaced below.
    if (!create)
        return {};
    Object dict = Object::newDictionary(doc, 2);
    dict.set("SubType", Object::name("XML"));
    dict.set("Type", Object::name(key));
    Object ref = Object::newStream(doc, {}, pdfcore::StreamEncoding::None, dict);
    // The parameter is const, so the new entry is set through a local Object.
    Object page = pageDict;
    page.set(key, ref);
    return ref;
}

QByteArray FormatRectList(const std::vector<Rect>& rects)
{
    QByteArray out;
    // snprintf takes its decimal point from the thread's locale. A comma there would look like a
    // separator to ParseRectList, so the C locale is set for this thread only and put back before
    // the return.
    locale_t old = uselocale(cLocale());
    char buf[256];
    for (const Rect& r : rects) {
        // The largest float prints as 39 digits before the point, so four numbers with signs,
        // decimals and separators stay under 200 characters and fit the buffer.
        std::snprintf(buf, sizeof buf, "%f,%f,%f,%f;", double(r.x0), double(r.y0), double(r.x1),
            double(r.y1));
        out += buf;
    }
    uselocale(old);
    return out;
}

std::vector<Rect> ParseRectList(const QByteArray& value)
{
    std::vector<Rect> rects;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = value.indexOf(';', start);
        // A rectangle counts only once its semicolon is found: "1,2,3,4;5,6" gives one rectangle
        // and the tail is dropped.
        if (end < 0)
            break;
        QByteArray piece = value.mid(start, end - start);
        start = end + 1;
        // Each number starts after the next comma; a missing comma keeps the rest, so the
        // number before repeats.
        float v[4];
        qsizetype at = 0;
        for (int i = 0; i < 4; ++i) {
            if (i > 0) {
                qsizetype comma = piece.indexOf(',', at);
                if (comma >= 0)
                    at = comma + 1;
            }
            // With "7,8;" the values become 7, 8, 8, 8. An empty piece gives four zeros, since at
            // then points at the terminating null.
            v[i] = float(parseNumber(piece.constData() + at));
        }
        rects.push_back({v[0], v[1], v[2], v[3]});
    }
    return rects;
}

bool RectsMatch(const Rect& a, const Rect& b, float t)
{
    // The comparison is strict, so with t equal to 0 even identical rectangles don't match.
    return std::fabs(a.x0 - b.x0) < t && std::fabs(a.x1 - b.x1) < t && std::fabs(a.y0 - b.y0) < t &&
        std::fabs(a.y1 - b.y1) < t;
}

QByteArray ReadFirstRectAttribute(const Object& stream)
{
    pugi::xml_document xml;
    if (!loadXml(stream, xml))
        return {};
    pugi::xml_node child = xml.document_element().first_child();
    // Text nodes between the tags are stepped over to reach the first element. A missing element
    // or attribute yields an empty string, because pugixml's null handles can be queried.
    while (child && child.type() != pugi::node_element)
        child = child.next_sibling();
    return QByteArray(child.attribute("Rect").value());
}

void ReadParaInfoRects(const Object& pageDict, std::vector<Rect>& out)
{
    Object stream = pageDict.get("xmlParaInfo");
    if (!stream.isStream())
        return;
    // Rectangles are appended, so whatever out held before the call stays in front.
    for (const Rect& r : ParseRectList(ReadFirstRectAttribute(stream)))
        out.push_back(r);
}

void WriteParaInfoRects(
    const pdfcore::Document& doc, const Object& pageDict, const std::vector<Rect>& rects)
{
    QByteArray children;
    writeRectElement(children, "RectsInfo", FormatRectList(rects));
    replaceData(doc, pageDict, "xmlParaInfo", document("xmlParaInfo", children));
}

void ReadParaLinks(const Object& pageDict, CPDE_CE_ParaLinks& out)
{
    pugi::xml_document xml;
    if (!loadXml(pageDict.get("xmlParaLinks"), xml))
        return;
    for (pugi::xml_node child : xml.document_element().children()) {
        if (child.type() != pugi::node_element)
            continue;
        std::vector<Rect> rects = ParseRectList(QByteArray(child.attribute("Rect").value()));
        // A group whose entries were all merged away is written with an empty Rect; skipping it
        // here makes it vanish at the next read.
        if (rects.empty())
            continue;
        CPDE_CE_ParaLinkGroup group;
        for (const Rect& r : rects)
            group.push_back({nullptr, -1, r});
        out.push_back(std::move(group));
    }
}

void WriteParaLinks(
    const pdfcore::Document& doc, const Object& pageDict, const CPDE_CE_ParaLinks& groups)
{
    QByteArray children;
    for (const CPDE_CE_ParaLinkGroup& group : groups) {
        std::vector<Rect> rects;
        for (const CPDE_CE_ParaLinkEntry& e : group)
            rects.push_back(e.rect);
        writeRectElement(children, "AllRectInfo", FormatRectList(rects));
    }
    replaceData(doc, pageDict, "xmlParaLinks", document("xmlParaLinks", children));
}

void MergeParaLinks(
    const pdfcore::Document& doc, const Object& pageDict, const CPDE_CE_ParaLinks& groups)
{
    // A stream made here is still empty and doesn't parse, so stored stays empty and the new
    // groups become the whole content.
    GetOrCreateXmlStream(doc, pageDict, "xmlParaLinks", true);
    CPDE_CE_ParaLinks stored;
    ReadParaLinks(pageDict, stored);
    for (const CPDE_CE_ParaLinkGroup& group : groups) {
        for (const CPDE_CE_ParaLinkEntry& entry : group) {
            bool removed = false;
            for (CPDE_CE_ParaLinkGroup& old : stored) {
                for (auto it = old.begin(); it != old.end(); ++it) {
                    // The tolerance is needed because stored values went through text with six
                    // decimals and may differ slightly from those in memory.
                    if (RectsMatch(it->rect, entry.rect, 0.001f)) {
                        // Erasing invalidates the iterator, so both loops end at once. This also
                        // limits each new entry to one removal; a second equal rectangle stays.
                        old.erase(it);
                        removed = true;
                        break;
                    }
                }
                if (removed)
                    break;
            }
        }
    }
    // Stored {A, B} merged with new {B, C} ends as the groups {A} and {B, C}.
    stored.insert(stored.end(), groups.begin(), groups.end());
    WriteParaLinks(doc, pageDict, stored);
}

}  // namespace qx::contentedit
