/*
 * Turns one page object into a compact little-endian byte record and rebuilds it inside a
 * document, optionally wrapped as base64 in an XML item. Writer and Reader are mirror images: the
 * record has no field names, so both must handle the same fields in the same order, and a change
 * to one needs the matching change to the other. PDF objects are written once and then named by
 * number, and clips and graph states equal to the last one written are shared, so both sides carry
 * running state through nested objects. Damage is reported by exceptions that the two archive
 * functions catch and turn into an empty result.
 */
#include "contentedit/ce_object_archive.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page_objects.h"

#include <QtEndian>

#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

using qx::pdfcore::Color;
using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::ObjectType;
using qx::pdfcore::PageObject;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::PageObjectType;
using qx::pdfcore::PathData;
using qx::pdfcore::PathSegment;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;
using qx::pdfcore::TextObject;

namespace qx::contentedit {

namespace {

// Nesting limit for direct PDF values, for the values of inline images and for page objects being
// read; it keeps deeply nested input from exhausting the stack.
constexpr int kMaxDepth = 64;
// Point flags: move-to, line-to, Bézier point; plus 1 when the point closes its figure.
constexpr int kMoveTo = 6;
// The three kinds are even numbers, which leaves the low bit free for the close mark: 3 is a
// line-to that closes its figure, and 3 & ~1 gives back 2.
constexpr int kLineTo = 2;
constexpr int kBezier = 4;

// Thrown from any depth of writing or reading and caught in WritePageObjectArchive and
// ReadPageObjectArchive, so it does not reach their callers.
struct Damaged : std::runtime_error {
    Damaged()
        : std::runtime_error("damaged archive")
    {}
};

// The linear part of a text object's CTM kept with its text state; identity when degenerate.
Matrix linearPart(const Matrix& m)
{
    // The translation is dropped here because the text's position travels with its body. The
    // identity fallback matters because the writer inverts this matrix, which a determinant of
    // zero would not allow.
    const Matrix l {m.a, m.b, m.c, m.d, 0, 0};
    const double det = double(l.a) * l.d - double(l.b) * l.c;
    return det == 0 || !std::isfinite(det) ? Matrix::identity() : l;
}

// A text object as the archive holds it: the matrix that places its first character's origin
// (rise, horizontal scale and that origin folded in) and the other characters' positions along
// the writing direction from there.
struct TextPlacement {
    Matrix matrix;
    std::vector<float> positions;
};

// Origins already include the horizontal scale, so they are divided by it and the matrix applies
// it again. With a scale of 50 percent and origins 10 and 14, the first offset is 10 / 0.5 = 20,
// which the matrix brings back to 10, and the second character's position is 4 / 0.5 = 8. Vertical
// text and a zero scale use the divisor 1.
TextPlacement placeText(const TextObject& t)
{
    const float scale = t.text.horizontalScale / 100.0f;
    const float div = t.vertical || scale == 0 ? 1.0f : scale;
    const float first = t.chars.empty() ? 0.0f : t.chars.front().origin;
    TextPlacement p;
    p.matrix = t.vertical ? Matrix::translate(0, first + t.text.rise)
                          : Matrix::translate(first / div, t.text.rise);
    p.matrix = Matrix::concat(p.matrix, Matrix::scale(scale, 1));
    p.matrix = Matrix::concat(Matrix::concat(p.matrix, t.textMatrix), t.ctm);
    // The first character sits at zero by construction and is left out, so n characters give n - 1
    // positions.
    for (size_t i = 1; i < t.chars.size(); ++i)
        p.positions.push_back((t.chars[i].origin - first) / div);
    return p;
}

// The tokens of an inline image's dictionary text.
class InlineTokens {
public:
    enum Kind { Name, Number, Keyword, String, ArrayOpen, ArrayClose, DictOpen, DictClose, End };
    struct Token {
        Kind kind = End;
        std::string text;
    };

    // Reads one token ahead so that peek() works at once; this means the constructor itself can
    // throw Damaged.
    explicit InlineTokens(const QByteArray& text)
        : m_text(text.toStdString())
    {
        m_next = read();
    }
    const Token& peek() const { return m_next; }
    // Asking for a token past the end counts as damage, so a caller looking for a closing bracket
    // cannot run beyond the text.
    Token next()
    {
        Token t = std::move(m_next);
        if (t.kind == End)
            throw Damaged();
        m_next = read();
        return t;
    }
    // Consumes one complete value by counting brackets. For [1 [2] ] the level goes 1, 1, 2, 2, 1,
    // 0 and the loop stops; a plain number leaves the level at 0 and stops after one token.
    void skipValue()
    {
        int level = 0;
        do {
            const Kind k = next().kind;
            level += k == ArrayOpen || k == DictOpen ? 1
                : k == ArrayClose || k == DictClose  ? -1
                                                     : 0;
        } while (level > 0);
    }

private:
    // A NUL byte also ends a token.
    static bool delimiter(char c) { return std::strchr("/[]<>()% \t\r\n\f", c) != nullptr || !c; }

    Token read()
    {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
        if (m_at >= m_text.size())
            return {};
        const char c = m_text[m_at];
        if (c == '[' || c == ']') {
            ++m_at;
            return {c == '[' ? ArrayOpen : ArrayClose, {}};
        }
        // The double brackets must be tested before the single one, which starts a hexadecimal
        // string.
        if (m_text.compare(m_at, 2, "<<") == 0 || m_text.compare(m_at, 2, ">>") == 0) {
            m_at += 2;
            return {c == '<' ? DictOpen : DictClose, {}};
        }
        if (c == '<') {
            const size_t end = m_text.find('>', m_at);
            if (end == std::string::npos)
                throw Damaged();
            std::string hex;
            for (size_t i = m_at + 1; i < end; ++i) {
                if (std::isxdigit(static_cast<unsigned char>(m_text[i])))
                    hex += m_text[i];
            }
            // A missing last digit counts as zero, as PDF prescribes: <ABC> becomes the bytes AB
            // C0.
            if (hex.size() % 2)
                hex += '0';
            m_at = end + 1;
            return {String, QByteArray::fromHex(QByteArray::fromStdString(hex)).toStdString()};
        }
        if (c == '(' || c == ')' || c == '>' || c == '%')
            throw Damaged();  // never in the dictionaries the reader writes
        Token t;
        // The first character alone decides the kind. Whether the rest of a number is well formed
        // shows later, when inlineValue converts it.
        t.kind = c == '/' ? Name
            : (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')
            ? Number
            : Keyword;
        if (c == '/')
            ++m_at;
        while (m_at < m_text.size() && !delimiter(m_text[m_at]))
            t.text += m_text[m_at++];
        if (t.kind == Name)
            t.text = decodeName(t.text);
        return t;
    }

    // Resolves the #xx escapes of PDF names: A#20B becomes "A B". A # without two hexadecimal
    // digits after it stays as it is.
    static std::string decodeName(const std::string& n)
    {
        std::string out;
        for (size_t i = 0; i < n.size(); ++i) {
            if (n[i] == '#' && i + 2 < n.size() &&
                std::isxdigit(static_cast<unsigned char>(n[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(n[i + 2]))) {
                out += char(std::stoi(n.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += n[i];
            }
        }
        return out;
    }

    std::string m_text;
    size_t m_at = 0;
    Token m_next;
};

// Appends the record of one object to a buffer. It remembers which indirect objects, which clip
// and which graph state were last written, so one instance must write a whole record from start to
// end.
class Writer {
public:
    // Colour spaces and patterns are known to page objects by resource name, so the names are
    // looked up in the resources of the list the object comes from.
    explicit Writer(const PageObjectList& source)
        : m_resources(source.resources)
    {}
    QByteArray take() { return std::move(m_out); }

    void i32(int v)
    {
        char b[4];
        qToLittleEndian<qint32>(v, b);
        m_out.append(b, 4);
    }
    void u32(unsigned v)
    {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        m_out.append(b, 4);
    }
    // The bit pattern is stored, not a rounded text form, so values come back exactly: 1.0 is
    // 3F800000 and goes out as 00 00 80 3F.
    void f32(float v)
    {
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    // A length and then the data. An empty array is thus a single zero word, which also serves as
    // the end mark of a dictionary.
    void bytes(const QByteArray& b)
    {
        i32(int(b.size()));
        m_out.append(b);
    }
    void matrix(const Matrix& m)
    {
        for (float v : {m.a, m.b, m.c, m.d, m.e, m.f})
            f32(v);
    }

    // A value is its object number (0 when direct), a type tag and the content; null is the lone
    // word -1. An indirect object 12 used twice is written as 12, tag and content the first time
    // and as just 12 the second time.
    void pdf(const Object& o, int depth = 0)
    {
        if (o.isNull() || depth > kMaxDepth) {
            i32(-1);
            return;
        }
        const int number = o.isIndirect() ? o.objectNumber() : 0;
        u32(unsigned(number));
        if (number) {
            if (m_written.count(number))
                return;
            // The number is noted before the content is written, so an object that refers back to
            // itself ends at its number instead of recursing without end.
            m_written.insert(number);
        }
        switch (o.resolvedType()) {
        case ObjectType::Boolean:
            i32(1);
            i32(o.toBool() ? 1 : 0);
            break;
        // Integers and reals share tag 2; the word after it is 1 for an integer and 0 for a real.
        case ObjectType::Integer:
            i32(2);
            i32(1);
            i32(int(o.toInt()));
            break;
        case ObjectType::Real:
            i32(2);
            i32(0);
            f32(float(o.toReal()));
            break;
        case ObjectType::String:
            i32(3);
            bytes(o.toBytes());
            break;
        case ObjectType::Name:
            i32(4);
            bytes(QByteArray::fromStdString(o.toName()));
            break;
        case ObjectType::Array:
            i32(5);
            i32(o.size());
            for (int i = 0; i < o.size(); ++i)
                pdf(o.at(i), depth + 1);
            break;
        case ObjectType::Dictionary:
            i32(6);
            dictionary(o, depth);
            break;
        // The words 0 and 6 make the stream's dictionary look like a direct dictionary value. The
        // data is taken in its stored, still encoded form, so the filter entries in the dictionary
        // remain true for it.
        case ObjectType::Stream: {
            i32(7);
            u32(0);
            i32(6);
            dictionary(o, depth);
            const QByteArray raw = o.readRaw();
            u32(unsigned(raw.size()));
            m_out.append(raw);
            break;
        }
        default:
            i32(8);
            break;
        }
    }

    // The sections come in a fixed order: bounds, type, clip, text state, graph state, colours,
    // general state, then the body of the type. Reader::pageObject depends on exactly this order.
    void pageObject(const PageObject& o, int depth = 0)
    {
        const Rect b = o.bounds();
        for (float v : {b.x0, b.y0, b.x1, b.y1})
            f32(v);
        i32(int(o.type()));
        clip(o, depth);
        if (o.type() == PageObjectType::Text)
            textState(static_cast<const TextObject&>(o));
        // Graph state goes with paths and texts; the reader applies the same test, and a mismatch
        // would shift everything after it.
        if (o.type() == PageObjectType::Path || o.type() == PageObjectType::Text)
            graph(o);
        colors(o);
        general(o);
        switch (o.type()) {
        case PageObjectType::Text: {
            const auto& t = static_cast<const TextObject&>(o);
            const TextPlacement place = placeText(t);
            // Just the position is written here; the linear part of the same matrix went out with
            // the text state.
            f32(place.matrix.e);
            f32(place.matrix.f);
            i32(int(t.chars.size()));
            // With no character or one, a single code word follows the count, 0 when there is
            // none. Three characters give the count 3, three codes and two positions.
            if (t.chars.size() <= 1) {
                u32(t.chars.empty() ? 0 : t.chars.front().code);
            } else {
                for (const auto& c : t.chars)
                    u32(c.code);
                for (float v : place.positions)
                    f32(v);
            }
            break;
        }
        case PageObjectType::Path: {
            const auto& p = static_cast<const qx::pdfcore::PathObject&>(o);
            i32(p.stroke ? 1 : 0);
            i32(p.fill == qx::pdfcore::PathObject::EvenOdd       ? 1
                    : p.fill == qx::pdfcore::PathObject::NonZero ? 2
                                                                 : 0);
            points(p.path);
            matrix(p.ctm);
            break;
        }
        case PageObjectType::Image: {
            const auto& i = static_cast<const qx::pdfcore::ImageObject&>(o);
            matrix(i.ctm);
            // An inline image takes the form of an image XObject stream, so the reader needs one
            // case for both.
            if (i.inlineImage)
                inlineImage(*i.inlineImage);
            else
                pdf(i.xobject);
            break;
        }
        case PageObjectType::Shading: {
            const auto& s = static_cast<const qx::pdfcore::ShadingObject&>(o);
            matrix(s.ctm);
            if (s.shading.isNull()) {
                i32(0);
            } else {
                i32(1);
                pdf(s.shading);
            }
            break;
        }
        case PageObjectType::Form: {
            const auto& f = static_cast<const qx::pdfcore::FormObject&>(o);
            matrix(f.ctm);
            pdf(f.form);
            u32(unsigned(f.content.count()));
            // Names inside the form refer to the form's own resources, so these replace the outer
            // ones while its contents are written and are put back afterwards.
            const Object saved = m_resources;
            m_resources = f.content.resources;
            for (const auto& inner : f.content.objects())
                pageObject(*inner, depth + 1);
            m_resources = saved;
            break;
        }
        default:
            break;
        }
    }

private:
    // An inline image as the record of an image XObject stream: its dictionary's abbreviations
    // spelled out, a named colour space taken from the resources.
    void inlineImage(const qx::pdfcore::InlineImage& image)
    {
        InlineTokens tokens(image.dictionary);
        // The same four words that pdf() writes for a direct stream and its dictionary: no object
        // number, tag 7, no object number, tag 6.
        u32(0);
        i32(7);
        u32(0);
        i32(6);
        bytes("Type");
        name("XObject");
        bytes("Subtype");
        name("Image");
        while (tokens.peek().kind == InlineTokens::Name) {
            const std::string key = expandKey(tokens.next().text);
            // The length is dropped because the byte count in front of the data takes its place.
            if (key == "Length") {
                tokens.skipValue();
                continue;
            }
            bytes(QByteArray::fromStdString(key));
            // This refers to the look-ahead token, which next() replaces, so it must not be read
            // after that call.
            const InlineTokens::Token& v = tokens.peek();
            // A name that is not a known device name or abbreviation is a key of the ColorSpace
            // resources. If it cannot be resolved there, the whole archive fails, since the image
            // would lose its colours.
            if (key == "ColorSpace" && v.kind == InlineTokens::Name &&
                !inlineValues().count(v.text)) {
                const Object space = resource("ColorSpace", tokens.next().text);
                if (space.isNull())
                    throw Damaged();
                pdf(space);
            } else {
                inlineValue(tokens, 0);
            }
        }
        // Whatever remains after the last key and value pair means that the dictionary text was
        // not understood.
        if (tokens.peek().kind != InlineTokens::End)
            throw Damaged();
        bytes({});
        u32(unsigned(image.data.size()));
        m_out.append(image.data);
    }

    // Writes a direct name in the same form as pdf().
    void name(const std::string& n)
    {
        u32(0);
        i32(4);
        bytes(QByteArray::fromStdString(n));
    }

    // Converts one value of the dictionary text, with nested arrays and dictionaries, into the
    // record form of pdf().
    void inlineValue(InlineTokens& tokens, int depth)
    {
        if (depth > kMaxDepth)
            throw Damaged();
        const InlineTokens::Token t = tokens.next();
        switch (t.kind) {
        case InlineTokens::Name:
            name(expandValue(t.text));
            break;
        case InlineTokens::Number:
            u32(0);
            i32(2);
            // A decimal point or exponent makes the number a real: 8 is stored as an integer and
            // 0.5 as a real. The conversions throw on malformed or too large numbers, which ends
            // the whole archive.
            if (t.text.find_first_of(".eE") == std::string::npos) {
                i32(1);
                i32(std::stoi(t.text));
            } else {
                i32(0);
                f32(std::stof(t.text));
            }
            break;
        case InlineTokens::Keyword:
            u32(0);
            if (t.text == "true" || t.text == "false") {
                i32(1);
                i32(t.text == "true" ? 1 : 0);
            } else if (t.text == "null") {
                i32(8);
            } else {
                throw Damaged();
            }
            break;
        case InlineTokens::String:
            u32(0);
            i32(3);
            bytes(QByteArray::fromStdString(t.text));
            break;
        case InlineTokens::ArrayOpen: {
            QByteArray body;
            int n = 0;
            // The element count comes before the elements but is known just after them, so the
            // output so far is set aside and the elements go into an empty buffer. For [0 1] that
            // buffer ends up with two records of 16 bytes; then the old output returns, followed
            // by the header, the count 2 and these 32 bytes.
            std::swap(body, m_out);
            while (tokens.peek().kind != InlineTokens::ArrayClose) {
                inlineValue(tokens, depth + 1);
                ++n;
            }
            tokens.next();
            std::swap(body, m_out);
            u32(0);
            i32(5);
            i32(n);
            m_out.append(body);
            break;
        }
        case InlineTokens::DictOpen:
            u32(0);
            i32(6);
            while (tokens.peek().kind == InlineTokens::Name) {
                bytes(QByteArray::fromStdString(expandKey(tokens.next().text)));
                inlineValue(tokens, depth + 1);
            }
            // The loop stops at the first token that is not a key, and that token has to be the
            // closing bracket.
            if (tokens.next().kind != InlineTokens::DictClose)
                throw Damaged();
            bytes({});
            break;
        default:
            throw Damaged();
        }
    }

    static std::string expandKey(const std::string& k)
    {
        static const std::map<std::string, std::string> keys = {{"W", "Width"}, {"H", "Height"},
            {"BPC", "BitsPerComponent"}, {"CS", "ColorSpace"}, {"F", "Filter"},
            {"DP", "DecodeParms"}, {"IM", "ImageMask"}, {"D", "Decode"}, {"I", "Interpolate"},
            {"L", "Length"}};
        auto it = keys.find(k);
        return it == keys.end() ? k : it->second;
    }

    static std::string expandValue(const std::string& v)
    {
        auto it = inlineValues().find(v);
        return it == inlineValues().end() ? v : it->second;
    }

    // Abbreviated and device names of inline image values.
    static const std::map<std::string, std::string>& inlineValues()
    {
        // The full names map to themselves on purpose: inlineImage treats a colour space name
        // missing from this table as a resource name, so without the entry DeviceRGB would be
        // searched for in the resources.
        static const std::map<std::string, std::string> values = {{"G", "DeviceGray"},
            {"RGB", "DeviceRGB"}, {"CMYK", "DeviceCMYK"}, {"I", "Indexed"},
            {"AHx", "ASCIIHexDecode"}, {"A85", "ASCII85Decode"}, {"LZW", "LZWDecode"},
            {"Fl", "FlateDecode"}, {"RL", "RunLengthDecode"}, {"CCF", "CCITTFaxDecode"},
            {"DCT", "DCTDecode"}, {"DeviceGray", "DeviceGray"}, {"DeviceRGB", "DeviceRGB"},
            {"DeviceCMYK", "DeviceCMYK"}, {"Indexed", "Indexed"}};
        return values;
    }

    // Keys and values alternate until an empty key. Length is skipped because a stream record
    // carries its own byte count.
    void dictionary(const Object& o, int depth)
    {
        for (const std::string& key : o.keys()) {
            // A parent link would pull in the whole page tree.
            if (key == "Parent" || key == "Length")
                continue;
            bytes(QByteArray::fromStdString(key));
            pdf(o.get(key), depth + 1);
        }
        bytes({});
    }

    void points(const PathData& path)
    {
        struct P {
            Point p;
            int flag;
        };
        // Flattens the path to points of 12 bytes: x, y and flag. A rectangle at (10, 20) of size
        // 30 by 40 becomes (10, 20) with flag 6, (40, 20) and (40, 60) with flag 2, and (10, 60)
        // with flag 3, so it comes back as lines and not as a rectangle.
        std::vector<P> out;
        for (const PathSegment& s : path.segments) {
            switch (s.kind) {
            case PathSegment::MoveTo:
                out.push_back({s.p[0], kMoveTo});
                break;
            case PathSegment::LineTo:
                out.push_back({s.p[0], kLineTo});
                break;
            case PathSegment::CurveTo:
                // A curve takes three points in a row, all with the Bézier flag; the reader relies
                // on finding them together.
                for (int i = 0; i < 3; ++i)
                    out.push_back({s.p[i], kBezier});
                break;
            case PathSegment::Close:
                // Closing has no point of its own but marks the last one; a close before the first
                // point is dropped.
                if (!out.empty())
                    out.back().flag |= 1;
                break;
            case PathSegment::Rectangle: {
                const Point c = s.p[0];
                const Point e {c.x + s.p[1].x, c.y + s.p[1].y};
                out.push_back({c, kMoveTo});
                out.push_back({{e.x, c.y}, kLineTo});
                out.push_back({e, kLineTo});
                out.push_back({{c.x, e.y}, kLineTo | 1});
                break;
            }
            }
        }
        i32(int(out.size()));
        for (const P& p : out) {
            f32(p.p.x);
            f32(p.p.y);
            i32(p.flag);
        }
    }

    // Text clips follow the paths: a word 1 and the text object for each text, a word 0
    // between the texts of two clip entries.
    void clip(const PageObject& o, int depth)
    {
        std::vector<const qx::pdfcore::ClipEntry*> paths;
        std::vector<const qx::pdfcore::ClipEntry*> texts;
        unsigned words = 0;
        for (const auto& e : o.clip.entries()) {
            if (e->texts.empty()) {
                paths.push_back(e.get());
            } else {
                // Counts the separator words along with the texts. Two entries with two texts and
                // one text give 2 + (1 + 1) = 4 words: 1, 1, 0, 1.
                words += unsigned(e->texts.size()) + (texts.empty() ? 0 : 1);
                texts.push_back(e.get());
            }
        }
        if (paths.empty() && texts.empty()) {
            u32(0);
            return;
        }
        // The first word says that there is a clip; the second is 1 when it follows in full and 0
        // when the last one written applies again.
        u32(1);
        const bool same = m_lastClip && *m_lastClip == o.clip.entries();
        u32(same ? 0 : 1);
        if (same)
            return;
        u32(unsigned(paths.size()));
        u32(words);
        for (const qx::pdfcore::ClipEntry* e : paths) {
            PathData p = e->path;
            // The path is written in its transformed position, so no matrix is stored and the
            // reader adds it with the identity.
            p.transform(e->ctm);
            points(p);
            i32(e->evenOdd ? 1 : 2);
        }
        for (size_t k = 0; k < texts.size(); ++k) {
            if (k)
                u32(0);
            for (const auto& t : texts[k]->texts) {
                u32(1);
                pageObject(*t, depth + 1);
            }
        }
        // Set after the clip texts, because writing them runs through clip() again and may replace
        // the remembered clip. The reader stores its copy at the same point, which keeps both
        // sides in step.
        m_lastClip = o.clip.entries();
    }

    // Size, spacing and render mode; the text matrix and the CTM's linear part as placeText
    // leaves them (the position goes with the text body); the font's dictionary.
    void textState(const TextObject& t)
    {
        // Present and in full: the writer does not use the sharing form for text states.
        u32(1);
        u32(1);
        i32(t.text.renderMode);
        f32(t.text.fontSize);
        f32(t.text.charSpace);
        f32(t.text.wordSpace);
        const Matrix c = linearPart(t.ctm);
        // Multiplying by the inverse of the CTM's linear part is undone in Reader::textState,
        // where the product of the two matrices gives the linear part of the placement again.
        const Matrix tm = Matrix::concat(placeText(t).matrix, c.inverted());
        for (float v : {tm.a, tm.b, tm.c, tm.d, c.a, c.b, c.c, c.d})
            f32(v);
        pdf(t.text.font ? t.text.font->dictionary() : Object());
    }

    // Consecutive objects with equal graph state cost two words: the first writes its values, the
    // next ones write 1 and 0.
    void graph(const PageObject& o)
    {
        u32(1);
        const bool same = m_lastGraph && *m_lastGraph == o.graph;
        u32(same ? 0 : 1);
        if (same)
            return;
        m_lastGraph = o.graph;
        f32(o.graph.lineWidth);
        i32(o.graph.lineCap);
        i32(o.graph.lineJoin);
        f32(o.graph.miterLimit);
        f32(o.graph.dashPhase);
        u32(unsigned(o.graph.dash.size()));
        for (float d : o.graph.dash)
            f32(d);
    }

    // Gives the colour space a number from 1 to 11. Without a name the component count decides: 4
    // means CMYK (3), 3 means RGB (2), and other counts mean gray (1).
    static int family(const Object& space, const std::string& name, size_t components)
    {
        if (name.empty())
            return components == 4 ? 3 : components == 3 ? 2 : 1;
        if (name == "DeviceGray" || name == "G")
            return 1;
        if (name == "DeviceRGB" || name == "RGB")
            return 2;
        if (name == "DeviceCMYK" || name == "CMYK")
            return 3;
        if (name == "Pattern")
            return 11;
        // A named space is judged by the resource behind the name: an array starting with ICCBased
        // gives 7. A space that is missing or not listed counts as RGB (2).
        const std::string head = space.isArray() ? space.at(0).toName()
            : space.isName()                     ? space.toName()
                                                 : std::string();
        static const std::map<std::string, int> families = {{"DeviceGray", 1}, {"DeviceRGB", 2},
            {"DeviceCMYK", 3}, {"CalGray", 4}, {"CalRGB", 5}, {"Lab", 6}, {"ICCBased", 7},
            {"Separation", 8}, {"DeviceN", 9}, {"Indexed", 10}, {"Pattern", 11}};
        auto it = families.find(head);
        return it == families.end() ? 2 : it->second;
    }

    // Yields a null object for an empty name or when there are no resources.
    Object resource(const char* category, const std::string& name) const
    {
        if (name.empty() || m_resources.isNull())
            return {};
        return m_resources.get(category).get(name);
    }

    void color(const Color& c)
    {
        u32(1);
        const Object space = resource("ColorSpace", c.space);
        const int f = family(space, c.space, c.components.size());
        i32(f);
        // A resource that merely names a device space is fully described by the family number, so
        // its object is left out; arrays and other named spaces are written as objects.
        if (space.isArray() || (space.isName() && f > 3)) {
            i32(1);
            pdf(space);
        } else {
            u32(0);
        }
        // The pattern is written for family 11 even when it is null, because the reader expects a
        // value at this place.
        if (f == 11)
            pdf(resource("Pattern", c.pattern));
        i32(int(c.components.size()));
        for (float v : c.components)
            f32(v);
    }

    void colors(const PageObject& o)
    {
        u32(1);
        u32(1);
        // Two filler words that Reader::colors reads past.
        u32(0);
        u32(0);
        color(o.color.stroke);
        color(o.color.fill);
    }

    void general(const PageObject& o)
    {
        u32(1);
        u32(1);
        bytes(QByteArray::fromStdString(o.general.blendMode));
        // This zero, the two after the overprint mode and the identity matrix at the end are
        // fillers; the reader skips them by position, so they have to stay.
        i32(0);
        i32(o.general.overprintMode);
        f32(0);
        i32(0);
        f32(o.general.strokeAlpha);
        f32(o.general.fillAlpha);
        matrix(Matrix::identity());
    }

    QByteArray m_out;
    // The resources that names currently refer to; replaced for the time a form's contents are
    // written.
    Object m_resources;
    // Numbers of the indirect objects whose content is already in the output.
    std::set<int> m_written;
    // The last clip path and graph state written in full, which later equal ones share.
    std::optional<std::vector<qx::pdfcore::ClipPath::Entry>> m_lastClip;
    std::optional<qx::pdfcore::GraphState> m_lastGraph;
};

// Rebuilds an object from the bytes that Writer produced. Reads move a single position forward and
// check the bytes left, and new fonts, colour spaces and patterns are entered in the resources of
// the current target.
class Reader {
public:
    Reader(const QByteArray& data, const qx::pdfcore::Document& doc, PageObjectList& target)
        : m_data(data)
        , m_doc(doc)
        , m_target(&target)
    {}

    int i32() { return int(qint32(u32())); }
    unsigned u32()
    {
        need(4);
        const quint32 v = qFromLittleEndian<quint32>(m_data.constData() + m_at);
        m_at += 4;
        return v;
    }
    float f32()
    {
        const quint32 bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // A count of items of at least `size` bytes each that must fit in what is left.
    int count(int size)
    {
        // Rejects a count before memory is reserved for it: with 20 bytes left and items of 12
        // bytes, a count of 2 needs 24 and is damage. The product is formed in 64 bits so that a
        // huge count cannot wrap around.
        const int n = i32();
        if (n < 0 || qint64(n) * size > m_data.size() - m_at)
            throw Damaged();
        return n;
    }
    QByteArray bytes()
    {
        const int n = count(1);
        QByteArray b = m_data.mid(m_at, n);
        m_at += n;
        return b;
    }
    Matrix matrix()
    {
        Matrix m;
        m.a = f32();
        m.b = f32();
        m.c = f32();
        m.d = f32();
        m.e = f32();
        m.f = f32();
        return m;
    }
    bool atEnd() const { return m_at == m_data.size(); }

    // The number in front is the object's number in the source and serves here just as a key. The
    // first occurrence creates a new object in this document, and later ones return that same
    // object.
    Object pdf(int depth = 0)
    {
        if (depth > kMaxDepth)
            throw Damaged();
        const quint32 first = u32();
        if (first == 0xFFFFFFFFu)
            return {};
        const int number = int(first);
        if (number) {
            auto it = m_objects.find(number);
            if (it != m_objects.end())
                return it->second;
        }
        Object value;
        // Set once the object is registered under its number, so that the common step at the end
        // does not add it a second time.
        bool indirectDone = false;
        switch (i32()) {
        case 1:
            value = Object::boolean(i32() != 0);
            break;
        case 2:
            value = i32() ? Object::integer(i32()) : Object::real(f32());
            break;
        case 3:
            value = Object::string(bytes());
            break;
        case 4:
            value = Object::name(bytes().toStdString());
            break;
        case 5: {
            const int n = count(4);
            value = Object::newArray(m_doc, n);
            // Arrays and dictionaries are registered while still empty, so that an element which
            // refers back to its container finds it instead of being read as new content.
            if (number)
                value = remember(number, value, indirectDone);
            for (int i = 0; i < n; ++i)
                value.append(pdf(depth + 1));
            break;
        }
        case 6:
            value = Object::newDictionary(m_doc);
            if (number)
                value = remember(number, value, indirectDone);
            dictionary(value, depth);
            break;
        case 7: {
            if (u32() != 0 || i32() != 6)
                throw Damaged();
            Object dict = Object::newDictionary(m_doc);
            dictionary(dict, depth);
            // OC ties a stream to an optional-content group; it is removed so that the rebuilt
            // stream has no such tie.
            dict.remove("OC");
            const int n = count(1);
            const QByteArray raw = m_data.mid(m_at, n);
            m_at += n;
            value = Object::newStream(m_doc, {}, qx::pdfcore::StreamEncoding::None, dict);
            // The bytes go in as they were stored, still encoded, which matches the filter entries
            // copied with the dictionary.
            value.writeRawStream(raw);
            if (number)
                m_objects[number] = value;
            indirectDone = true;
            break;
        }
        case 8:
            break;
        default:
            throw Damaged();
        }
        // Scalars written as indirect objects are registered here; arrays, dictionaries and
        // streams have done it above, and a null value is not registered.
        if (number && !indirectDone && !value.isNull())
            value = remember(number, value, indirectDone);
        return value;
    }

    std::unique_ptr<PageObject> pageObject(int depth = 0)
    {
        if (depth > kMaxDepth)
            throw Damaged();
        // The four bounds values are read past and not used.
        for (int i = 0; i < 4; ++i)
            f32();
        const int type = i32();
        if (type < 1 || type > 5)
            throw Damaged();
        // Clip and states precede the body in the record, so they are held in local variables and
        // assigned at the end, once the object exists. For a text the object is already created
        // with its text state.
        qx::pdfcore::ClipPath clipPath = clip(depth);
        std::unique_ptr<TextObject> text;
        if (type == int(PageObjectType::Text))
            text = textState();
        qx::pdfcore::GraphState graphState;
        if (type == int(PageObjectType::Path) || text)
            graph(graphState);
        qx::pdfcore::ColorState colorState;
        colors(colorState);
        qx::pdfcore::GeneralState generalState;
        general(generalState);
        std::unique_ptr<PageObject> out;
        switch (PageObjectType(type)) {
        case PageObjectType::Text:
            textBody(*text);
            out = std::move(text);
            break;
        case PageObjectType::Path: {
            auto p = std::make_unique<qx::pdfcore::PathObject>();
            p->stroke = i32() != 0;
            const int fill = i32();
            p->fill = fill == 1 ? qx::pdfcore::PathObject::EvenOdd
                : fill == 2     ? qx::pdfcore::PathObject::NonZero
                                : qx::pdfcore::PathObject::NoFill;
            p->path = points();
            p->ctm = matrix();
            out = std::move(p);
            break;
        }
        case PageObjectType::Image: {
            auto i = std::make_unique<qx::pdfcore::ImageObject>();
            i->ctm = matrix();
            i->xobject = pdf();
            // A missing or wrong object is refused, since neither an image nor a form can exist
            // without its stream.
            if (!i->xobject.isStream())
                throw Damaged();
            i->name = "Im";
            out = std::move(i);
            break;
        }
        case PageObjectType::Shading: {
            auto s = std::make_unique<qx::pdfcore::ShadingObject>();
            s->ctm = matrix();
            if (i32())
                s->shading = pdf();
            s->name = "Sh";
            out = std::move(s);
            break;
        }
        case PageObjectType::Form: {
            auto f = std::make_unique<qx::pdfcore::FormObject>();
            f->ctm = matrix();
            f->form = pdf();
            if (!f->form.isStream())
                throw Damaged();
            f->name = "Fm";
            // The form's own matrix and bounding box are not separate fields of the record; they
            // come from the copied form dictionary, and the defaults remain when an entry is
            // absent or malformed.
            const Object m = f->form.get("Matrix");
            if (m.isArray() && m.size() == 6)
                f->formMatrix = {float(m.at(0).toReal()), float(m.at(1).toReal()),
                    float(m.at(2).toReal()), float(m.at(3).toReal()), float(m.at(4).toReal()),
                    float(m.at(5).toReal())};
            const Object b = f->form.get("BBox");
            if (b.isArray() && b.size() == 4)
                f->bbox = {float(b.at(0).toReal()), float(b.at(1).toReal()),
                    float(b.at(2).toReal()), float(b.at(3).toReal())};
            Object resources = f->form.get("Resources");
            // The dictionary must exist and be linked to the form before the contents are read,
            // because reading them adds fonts, colour spaces and patterns to it.
            if (resources.isNull()) {
                resources = Object::newDictionary(m_doc);
                f->form.set("Resources", resources);
            }
            f->content.resources = resources;
            const unsigned n = u32();
            // An object takes at least 20 bytes, four bounds values and the type, so a larger
            // count cannot be genuine.
            if (qint64(n) * 20 > m_data.size() - m_at)
                throw Damaged();
            // While the contents are read, new resource names go to the form and not to the page;
            // the outer target returns afterwards for the objects that follow.
            PageObjectList* saved = m_target;
            m_target = &f->content;
            for (unsigned i = 0; i < n; ++i)
                f->content.objects().push_back(pageObject(depth + 1));
            m_target = saved;
            out = std::move(f);
            break;
        }
        default:
            throw Damaged();
        }
        out->clip = std::move(clipPath);
        out->graph = graphState;
        out->color = colorState;
        out->general = generalState;
        return out;
    }

private:
    void need(qint64 n) const
    {
        if (n > m_data.size() - m_at)
            throw Damaged();
    }

    // Adds the value to the document as an indirect object and hands back the reference, which the
    // caller must use from then on in place of the direct value.
    Object remember(int number, const Object& value, bool& done)
    {
        Object ref = Object::addIndirect(m_doc, value);
        m_objects[number] = ref;
        done = true;
        return ref;
    }

    void dictionary(Object& dict, int depth)
    {
        for (;;) {
            const QByteArray key = bytes();
            if (key.isEmpty())
                return;
            // A null value is read, so that the position moves past it, but not stored; in PDF a
            // null entry equals an absent one.
            const Object v = pdf(depth + 1);
            if (!v.isNull())
                dict.set(key.toStdString(), v);
        }
    }

    PathData points()
    {
        PathData path;
        const int n = count(12);
        for (int i = 0; i < n; ++i) {
            const Point p {f32(), f32()};
            int flag = i32();
            PathSegment s;
            switch (flag & ~1) {
            case kMoveTo:
                s.kind = PathSegment::MoveTo;
                s.p[0] = p;
                break;
            case kLineTo:
                s.kind = PathSegment::LineTo;
                s.p[0] = p;
                break;
            case kBezier: {
                // A curve needs this point and two more. In a path of four points, a curve
                // starting at index 1 reaches index 3, which just fits.
                if (i + 2 >= n)
                    throw Damaged();
                s.kind = PathSegment::CurveTo;
                s.p[0] = p;
                for (int k = 1; k < 3; ++k) {
                    s.p[k] = {f32(), f32()};
                    // The flag is overwritten point by point, so the close mark tested below is
                    // that of the curve's last point.
                    flag = i32();
                    if ((flag & ~1) != kBezier)
                        throw Damaged();
                }
                i += 2;
                break;
            }
            default:
                throw Damaged();
            }
            path.segments.push_back(s);
            // The mark becomes a separate close segment again, which is how the writer found it.
            if (flag & 1) {
                PathSegment close;
                close.kind = PathSegment::Close;
                path.segments.push_back(close);
            }
        }
        return path;
    }

    // 0 no state, 1 a state that follows, 2 the last one read of that kind.
    int state()
    {
        if (!u32())
            return 0;
        return u32() ? 1 : 2;
    }

    // A reference to a shared state before any full one of that kind was read is damage.
    template <class T> static const T& last(const std::optional<T>& state)
    {
        if (!state)
            throw Damaged();
        return *state;
    }

    qx::pdfcore::ClipPath clip(int depth)
    {
        qx::pdfcore::ClipPath c;
        const int kind = state();
        if (kind != 1)
            return kind ? last(m_lastClip) : c;
        const unsigned paths = u32();
        const unsigned texts = u32();
        // A path takes at least 8 bytes, its point count and its fill rule, and a text word takes
        // 4.
        if (qint64(paths) * 8 + qint64(texts) * 4 > m_data.size() - m_at)
            throw Damaged();
        for (unsigned i = 0; i < paths; ++i) {
            const PathData p = points();
            const int fill = i32();
            c.appendPath(p, Matrix::identity(), fill == 1);
        }
        qx::pdfcore::ClipEntry entry;
        for (unsigned i = 0; i < texts; ++i) {
            const unsigned present = u32();
            if (present > 1)
                throw Damaged();
            if (present) {
                std::unique_ptr<PageObject> o = pageObject(depth + 1);
                if (o->type() != PageObjectType::Text)
                    throw Damaged();
                // The text's own clip is discarded; in this role the text serves just as a
                // clipping shape.
                o->clip = qx::pdfcore::ClipPath();
                // The type was checked just above, so the cast holds, and ownership passes from
                // the unique pointer to the shared one.
                entry.texts.push_back(
                    std::shared_ptr<const TextObject>(static_cast<TextObject*>(o.release())));
            } else if (!entry.texts.empty()) {
                c.append(std::move(entry));
                // The entry was moved from, so it is reset before it collects the next group.
                entry = {};
            }
        }
        // The last group has no separator after it and is added here.
        if (!entry.texts.empty())
            c.append(std::move(entry));
        // Stored after the nested texts, at the same point as in Writer::clip, because reading
        // them can change the remembered clip.
        m_lastClip = c;
        return c;
    }

    // The text state; the text matrix is completed by the body's position.
    std::unique_ptr<TextObject> textState()
    {
        const int kind = state();
        if (!kind)
            throw Damaged();  // a text object always has one
        auto t = std::make_unique<TextObject>();
        if (kind == 2) {
            const TextObject& shared = last(m_lastText);
            t->text = shared.text;
            t->ctm = shared.ctm;
            t->textMatrix = shared.textMatrix;
            return t;
        }
        t->text.renderMode = i32();
        // PDF defines the text rendering modes 0 to 7.
        if (t->text.renderMode < 0 || t->text.renderMode > 7)
            throw Damaged();
        t->text.fontSize = f32();
        t->text.charSpace = f32();
        t->text.wordSpace = f32();
        // Braced initialisation evaluates from left to right, so the calls take the values in the
        // order in which they were written.
        const Matrix tm {f32(), f32(), f32(), f32(), 0, 0};
        const Matrix c {f32(), f32(), f32(), f32(), 0, 0};
        t->ctm = c;
        t->textMatrix = Matrix::concat(tm, c);  // the placement's linear part for now
        Object font = pdf();
        if (!font.isDictionary())
            throw Damaged();
        // The font has to be an indirect object, because addResource recognises a font already
        // listed by its object number.
        if (!font.isIndirect())
            font = Object::addIndirect(m_doc, font);
        t->text.font = qx::pdfcore::PdfFont::load(m_doc, font);
        if (!t->text.font)
            throw Damaged();
        t->text.fontName = addResource("Font", "F", font);
        // Saved before textBody adds the position, so a later text that shares this state starts
        // from the linear part alone.
        m_lastText.emplace();
        m_lastText->text = t->text;
        m_lastText->ctm = t->ctm;
        m_lastText->textMatrix = t->textMatrix;
        return t;
    }

    // The bytes of a code in the font's encoding: one for simple fonts; for composite fonts as
    // many as the code needs, two at least unless the CMap also has one-byte codes.
    static int codeLength(const Object& font, uint32_t code)
    {
        if (font.get("Subtype").toName() != "Type0")
            return 1;
        if (code > 0xFFFFFF)
            return 4;
        if (code > 0xFFFF)
            return 3;
        if (code > 0xFF)
            return 2;
        const Object encoding = font.get("Encoding");
        // An embedded CMap is a stream and not a name; two bytes are assumed for it.
        if (!encoding.isName())
            return 2;
        const std::string name = encoding.toName();
        if (name.rfind("Identity", 0) == 0 || name.find("UCS2") != std::string::npos ||
            name.find("UTF16") != std::string::npos)
            return 2;
        if (name.find("UTF32") != std::string::npos)
            return 4;
        // Reached for codes up to FF with other named CMaps: 41 takes one byte with 90ms-RKSJ-H,
        // but two bytes, 00 41, with Identity-H.
        return 1;
    }

    // Position and characters: the shown pieces are rebuilt with an adjustment wherever a
    // character does not sit at the advance of the one before it.
    void textBody(TextObject& t)
    {
        const float x = f32();
        const float y = f32();
        const Matrix& lin = t.textMatrix;
        const Matrix placement {lin.a, lin.b, lin.c, lin.d, x, y};
        // Until here the text matrix holds the linear part of the whole placement. With the
        // position added, the CTM is divided out, so that text matrix times CTM gives the
        // placement again. The copy in placement is taken first because lin refers to the matrix
        // being overwritten.
        t.textMatrix = Matrix::concat(placement, t.ctm.inverted());
        const int n = count(4);
        std::vector<uint32_t> codes;
        std::vector<float> positions;
        // The writer puts out one code word even for an empty text, so it is read in both cases
        // and dropped when the count is 0.
        if (n <= 1) {
            const uint32_t code = u32();
            if (n == 1)
                codes.push_back(code);
        } else {
            // Checks n codes and n - 1 positions at once: three characters need 3 * 8 - 4 = 20
            // bytes.
            if (qint64(n) * 8 - 4 > m_data.size() - m_at)
                throw Damaged();
            for (int i = 0; i < n; ++i)
                codes.push_back(u32());
            positions.push_back(0);
            for (int i = 1; i < n; ++i)
                positions.push_back(f32());
        }
        if (positions.empty() && !codes.empty())
            positions.push_back(0);
        const qx::pdfcore::PdfFont& font = *t.text.font;
        const Object dict = font.dictionary();
        t.vertical = font.writingMode() != 0;
        const float size = t.text.fontSize;
        // Widths are in thousandths of the font size: a width of 500 at size 12 advances by 6.
        // Vertical text moves down by one full size. Word spacing applies to the single-byte code
        // 32, as PDF defines it.
        auto advance = [&](uint32_t code) {
            float a = t.vertical ? -size : font.widthOfCode(int(code)) * 0.001f * size;
            a += t.text.charSpace;
            if (code == 32 && codeLength(dict, code) == 1)
                a += t.text.wordSpace;
            return a;
        };
        float next = 0;
        for (size_t i = 0; i < codes.size(); ++i) {
            // The gap between where the character is and where the previous one ends. With size
            // 10, a previous end at 5 and a position of 6, the shift is 1 and the adjustment -100,
            // as negative values in a TJ array move forward. Gaps below a ten-thousandth of the
            // size are taken as rounding, and a size of zero would divide by zero.
            const float shift = positions[i] - next;
            if (i && size != 0 && std::fabs(shift) > 1e-4f * std::max(1.0f, std::fabs(size)))
                t.pieces.push_back({{}, -shift * 1000.0f / size, true});
            // Codes are gathered in one string until an adjustment interrupts it; after that a new
            // string starts.
            if (t.pieces.empty() || t.pieces.back().isAdjustment)
                t.pieces.push_back({});
            QByteArray& bytes = t.pieces.back().codes;
            // The high byte goes first: code 0141 of length 2 gives the bytes 01 and 41.
            for (int k = codeLength(dict, codes[i]) - 1; k >= 0; --k)
                bytes += char((codes[i] >> (8 * k)) & 0xFF);
            t.chars.push_back({codes[i], font.glyphOfCode(int(codes[i])), positions[i]});
            // Continues from the stored position and not from a running sum, so small rounding
            // errors do not add up along the line.
            next = positions[i] + advance(codes[i]);
        }
        // The text matrix moved on to the end of the last character's advance.
        t.endMatrix = Matrix::concat(
            t.vertical ? Matrix::translate(0, next) : Matrix::translate(next, 0), t.textMatrix);
    }

    void graph(qx::pdfcore::GraphState& g)
    {
        const int kind = state();
        if (kind != 1) {
            if (kind)
                g = last(m_lastGraph);
            return;
        }
        g.lineWidth = f32();
        g.lineCap = i32();
        g.lineJoin = i32();
        g.miterLimit = f32();
        g.dashPhase = f32();
        const unsigned n = u32();
        if (qint64(n) * 4 > m_data.size() - m_at)
            throw Damaged();
        for (unsigned i = 0; i < n; ++i)
            g.dash.push_back(f32());
        m_lastGraph = g;
    }

    // A fresh name in the target's resources for the object.
    std::string addResource(const char* category, const char* prefix, const Object& value)
    {
        if (m_target->resources.isNull())
            m_target->resources = Object::newDictionary(m_doc);
        Object cat = m_target->resources.get(category);
        if (cat.isNull()) {
            cat = Object::newDictionary(m_doc);
            m_target->resources.set(category, cat);
        }
        // An object that already has a name in the category keeps it. A direct object has the
        // number 0 and cannot be recognised this way, so it gets a new name.
        if (const int number = value.objectNumber()) {
            for (const std::string& key : cat.keys()) {
                if (cat.get(key).objectNumber() == number)
                    return key;
            }
        }
        // Takes the first free name: with F1 and F2 in use, a font becomes F3. Existing names are
        // not replaced, because other objects of the target may use them.
        for (int i = 1;; ++i) {
            const std::string name = prefix + std::to_string(i);
            if (cat.get(name).isNull()) {
                cat.set(name, value);
                return name;
            }
        }
    }

    void color(Color& c)
    {
        if (!u32())
            return;
        const int family = i32();
        if (family < 1 || family > 11)
            throw Damaged();
        Object space;
        const int hasArray = i32();
        if (hasArray == 1)
            space = pdf();
        else if (hasArray != 0)
            throw Damaged();
        if (!space.isNull())
            c.space = addResource("ColorSpace", "CS", space);
        else if (family == 11)
            c.space = "Pattern";
        if (family == 11) {
            const Object pattern = pdf();
            if (!pattern.isNull())
                c.pattern = addResource("Pattern", "P", pattern);
        }
        const int n = count(4);
        if (n > 32)
            throw Damaged();
        c.components.clear();
        for (int i = 0; i < n; ++i)
            c.components.push_back(f32());
        // A pattern without components is the one case in which the colour has none of its own.
        c.hasComponents = n > 0 || family != 11;
        // A device space that came without an object is left unnamed, and the number of components
        // then tells gray, RGB and CMYK apart, as in Writer::family. An empty list becomes a
        // single zero, which is black in gray.
        if (space.isNull() && family <= 3) {
            c.space.clear();
            if (c.components.empty())
                c.components = {0};
        }
    }

    void colors(qx::pdfcore::ColorState& s)
    {
        const int kind = state();
        if (kind != 1) {
            if (kind)
                s = last(m_lastColors);
            return;
        }
        // The two filler words of Writer::colors.
        u32();
        u32();
        color(s.stroke);
        color(s.fill);
        m_lastColors = s;
    }

    void general(qx::pdfcore::GeneralState& g)
    {
        const int kind = state();
        if (kind != 1) {
            if (kind)
                g = last(m_lastGeneral);
            return;
        }
        generalValues(g);
        m_lastGeneral = g;
    }

    void generalValues(qx::pdfcore::GeneralState& g)
    {
        const QByteArray blend = bytes();
        i32();
        g.overprintMode = i32();
        f32();
        i32();
        g.strokeAlpha = f32();
        g.fillAlpha = f32();
        matrix();
        g.blendMode = blend.isEmpty() ? std::string("Normal") : blend.toStdString();
        // The defaults need no graphics state dictionary, so ordinary objects come back without
        // one.
        if (g.strokeAlpha == 1 && g.fillAlpha == 1 && g.blendMode == "Normal" &&
            g.overprintMode == 0)
            return;
        // Other values are also packed into an ExtGState dictionary, the PDF form for transparency
        // and overprint: CA is the stroke alpha, ca the fill alpha. A fill alpha of 0.5 alone is
        // enough to create it.
        Object dict = Object::newDictionary(m_doc);
        dict.set("Type", Object::name("ExtGState"));
        dict.set("CA", Object::real(g.strokeAlpha));
        dict.set("ca", Object::real(g.fillAlpha));
        dict.set("BM", Object::name(g.blendMode));
        if (g.overprintMode)
            dict.set("OPM", Object::integer(g.overprintMode));
        qx::pdfcore::ExtGStateUse use;
        use.name = "GS";
        use.dictionary = Object::addIndirect(m_doc, dict);
        g.extGStates.push_back(use);
    }

    // The last state of each kind read in full, for the records that share it.
    std::optional<qx::pdfcore::ClipPath> m_lastClip;
    std::optional<TextObject> m_lastText;
    std::optional<qx::pdfcore::GraphState> m_lastGraph;
    std::optional<qx::pdfcore::ColorState> m_lastColors;
    std::optional<qx::pdfcore::GeneralState> m_lastGeneral;

    // A reference and not a copy: the caller's archive must outlive the reader.
    const QByteArray& m_data;
    qint64 m_at = 0;
    qx::pdfcore::Document m_doc;
    // The list whose resources receive new names; it changes while a form's contents are read.
    PageObjectList* m_target;
    // Maps the object numbers found in the archive to the objects created in this document.
    std::map<int, Object> m_objects;
};

// Checks before writing that the object and the texts and contents nested in it have what the
// record needs: a text its font dictionary, an image or form its stream, an inline image its
// dictionary text. One unfit inner object rules out the whole.
bool archivable(const PageObject& o)
{
    for (const auto& e : o.clip.entries()) {
        for (const auto& t : e->texts) {
            if (!archivable(*t))
                return false;
        }
    }
    switch (o.type()) {
    case PageObjectType::Text: {
        const auto& t = static_cast<const TextObject&>(o);
        return t.text.font && t.text.font->dictionary().isDictionary();
    }
    case PageObjectType::Path:
    case PageObjectType::Shading:
        return true;
    case PageObjectType::Image: {
        const auto& i = static_cast<const qx::pdfcore::ImageObject&>(o);
        return i.inlineImage ? !i.inlineImage->dictionary.isEmpty() : i.xobject.isStream();
    }
    case PageObjectType::Form: {
        const auto& f = static_cast<const qx::pdfcore::FormObject&>(o);
        for (const auto& inner : f.content.objects()) {
            if (!archivable(*inner))
                return false;
        }
        return f.form.isStream();
    }
    default:
        return false;
    }
}

}  // namespace

// An empty result stands for an unsupported object as well as for a failure while writing.
QByteArray WritePageObjectArchive(const PageObject& object, const PageObjectList& source)
{
    if (!archivable(object))
        return {};
    try {
        Writer w(source);
        w.pageObject(object);
        return w.take();
    } catch (...) {
        return {};  // an inline image dictionary we cannot read
    }
}

// Gives null for empty or damaged data, and also when bytes are left over after the object, since
// that means the record was not read as it was written.
std::unique_ptr<PageObject> ReadPageObjectArchive(
    const QByteArray& archive, const qx::pdfcore::Document& document, PageObjectList& target)
{
    if (archive.isEmpty())
        return nullptr;
    try {
        Reader r(archive, document, target);
        std::unique_ptr<PageObject> object = r.pageObject();
        return r.atEnd() ? std::move(object) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

bool WritePageObjectItem(
    const PageObject& object, const PageObjectList& source, pugi::xml_node item)
{
    if (!item)
        return false;
    // The archive is made before the node is touched, so a failure leaves the node as it was.
    // Attributes are appended without looking for existing ones, so the caller should pass a fresh
    // node.
    const QByteArray archive = WritePageObjectArchive(object, source);
    if (archive.isEmpty())
        return false;
    item.set_name("TC_IMAGE");
    item.append_attribute("Type") = kPageObjectItemType;
    // The size before base64 encoding: an archive of 100 bytes gives 100 here and 136 characters
    // of data.
    item.append_attribute("StmSize") = static_cast<long long>(archive.size());
    item.append_attribute("ImgObjData") = archive.toBase64().constData();
    return true;
}

std::unique_ptr<PageObject> ReadPageObjectItem(
    pugi::xml_node item, const qx::pdfcore::Document& document, PageObjectList& target)
{
    if (!item || std::strcmp(item.name(), "TC_IMAGE") != 0 ||
        item.attribute("Type").as_int(0) != kPageObjectItemType)
        return nullptr;
    const long long size = item.attribute("StmSize").as_llong(0);
    const char* data = item.attribute("ImgObjData").value();
    if (size <= 0 || !data || !*data)
        return nullptr;
    // Decoding stops at the first invalid character instead of skipping it, and the decoded length
    // must match the stored size, so altered or shortened text is refused before it is parsed.
    auto decoded = QByteArray::fromBase64Encoding(
        QByteArray(data), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return nullptr;
    return ReadPageObjectArchive(decoded.decoded, document, target);
}

}  // namespace qx::contentedit
