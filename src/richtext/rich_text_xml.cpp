// Rich text as XHTML: writer, reader and plain text.
#include "richtext/rich_text_xml.h"

#include "pdfcore/font.h"
#include "pdfcore/number_format.h"
#include "richtext/edit.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

using qx::pdfcore::formatFloat;
using qx::pdfcore::formatG;

namespace {

// Write declares both on the body element: the first as the default namespace, the second for the
// xfa prefix that the spec and APIVersion attributes carry.
constexpr const char* kXhtmlNamespace = "http://www.w3.org/1999/xhtml";
constexpr const char* kXfaDataNamespace = "http://www.xfa.org/schema/xfa-data/1.0/";

// ---- Serialisation

void appendAttributeValue(std::string& out, const char* value)
{
    // The value goes between double quotes, so the quote, the less-than sign and the ampersand
    // must be escaped; an apostrophe or a greater-than sign may stand as it is.
    for (const char* p = value; *p; ++p) {
        switch (*p) {
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\r':
        case '\n':
            break;  // the writer's line ends are dropped from the result
        default:
            // XML 1.0 has no other control characters.
            if (static_cast<unsigned char>(*p) >= 0x20 || *p == '\t')
                out += *p;
        }
    }
}

// Escapes text so that reading it back gives the same characters. The ends are the delicate part:
// " a b " becomes "&#x20;a b&#x20;", so blanks at the edge of a span do not look like layout
// between tags.
void appendContent(std::string& out, const std::string& given)
{
    // XML 1.0 has no control characters but tab, line feed and carriage return, not even as
    // references: the others are left out.
    std::string text;
    text.reserve(given.size());
    // The cast matters: where char is signed, the UTF-8 bytes from 0x80 up are negative, would
    // compare below 0x20, and every non-ASCII letter would be lost.
    for (const char ch : given)
        if (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t' || ch == '\n' || ch == '\r')
            text += ch;
    // Taken from the filtered text, not from the given one, so a space counts as first or last
    // even when a dropped control character stood outside it.
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // After the filter just tab, line feed and carriage return can get here. As references
        // they escape XML's line-end normalisation: a line feed is written as "&#x0A;", which with
        // its terminator takes 7 of the 8 bytes.
        if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "&#x%02X;", unsigned(c));
            out += buf;
        } else if (c == ' ' && (i == 0 || i + 1 == n)) {
            out += "&#x20;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '\'') {
            out += "&apos;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out += char(c);
        }
    }
}

// Writes a node and its subtree without adding indentation or line breaks, since the reader would
// take blanks between tags for text. It recurses once per level, which is shallow for the tree
// Write builds: body, p, span, text.
void serialise(std::string& out, const pugi::xml_node& node)
{
    if (node.type() == pugi::node_pcdata) {
        appendContent(out, node.value());
        return;
    }
    // Node kinds other than text and elements leave nothing in the output.
    if (node.type() != pugi::node_element)
        return;
    out += '<';
    out += node.name();
    for (const pugi::xml_attribute& a : node.attributes()) {
        out += ' ';
        out += a.name();
        out += "=\"";
        appendAttributeValue(out, a.value());
        out += '"';
    }
    // An element without children closes itself, so a paragraph that received no span comes out as
    // "<p/>" with its attributes.
    if (!node.first_child()) {
        out += "/>";
        return;
    }
    out += '>';
    for (const pugi::xml_node& child : node.children())
        serialise(out, child);
    out += "</";
    out += node.name();
    out += '>';
}

// ---- Style values

QString alignmentWord(int alignment)
{
    // The same numbers that FillEdit derives from the words. Any other number gives an empty word,
    // and ParseStyle ignores a text-align without a value.
    switch (alignment) {
    case 0:
        return QStringLiteral("left");
    case 1:
        return QStringLiteral("center");
    case 2:
        return QStringLiteral("right");
    default:
        return {};
    }
}

QString number(float v)
{
    return QString::fromStdString(formatFloat(v));
}

// Colours are held with red in the lowest byte, the reverse of the written order: 0x0080FF becomes
// "#FF8000". The buffer fits exactly: the hash, six digits and the terminator.
QString colorText(std::int32_t c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF),
        unsigned((c >> 16) & 0xFF));
    return QString::fromLatin1(buf);
}

// Swaps red and blue and forces the top byte to 0xFF, so 0x0080FF gives 0xFFFF8000 and whatever
// stood in the source's top byte is ignored.
std::uint32_t opaqueArgb(std::int32_t colorRef)
{
    const auto c = std::uint32_t(colorRef);
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Trimmed of the characters a declaration's value may be wrapped in.
QString trimValue(const QString& s)
{
    auto skip = [](QChar c) {
        return c == u'\'' || c == u'"' || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    };
    // Quotes and blanks are taken off in any mix and number, from both ends: " 'Arial' " gives
    // Arial. A value made of nothing else becomes empty, which ParseStyle treats as absent for its
    // text properties.
    qsizetype b = 0, e = s.size();
    while (b < e && skip(s[b]))
        ++b;
    while (e > b && skip(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// Font ascent minus descent in thousandths of the em; 0 without a font program.
int fontHeight(IFX_Edit_FontMap* map, int fontIndex)
{
    // The descent is subtracted, so one below the baseline must be negative to add to the height:
    // ascent 800 and descent -200 give 1000, a full em.
    CFX_Font* font = map ? map->GetFontProgram(fontIndex) : nullptr;
    return font ? font->ascent() - font->descent() : 0;
}

QString localName(const char* name)
{
    // Cuts at the first colon, so "xhtml:p" and "p" are the same element to the reader, whatever
    // prefix the document uses.
    const char* colon = std::strchr(name, ':');
    return QString::fromUtf8(colon ? colon + 1 : name);
}

QString trimLineEnds(const QString& s)
{
    // Strips line ends alone; spaces and tabs stay because they may be real text. The line feed
    // that Write adds to a paragraph's last span in its flavour mode is removed here again.
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u'\r' || s[b] == u'\n'))
        ++b;
    while (e > b && (s[e - 1] == u'\r' || s[e - 1] == u'\n'))
        --e;
    return s.mid(b, e - b);
}

// A well-formed document with one root element and no text beside it.
// Elements below this depth are not read as elements (a hostile nesting would exhaust the stack).
constexpr int kMaxElementDepth = 64;

// The character data of every node below `top`, in document order, walked without recursion.
QString textBelow(const pugi::xml_node& top)
{
    std::string text;
    pugi::xml_node n = top.first_child();
    while (n) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            text += n.value();
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        // Climb until a node has a following sibling. Stopping at top keeps the walk inside the
        // subtree; without that test it would go on into the text after the element.
        while (n && n != top && !n.next_sibling())
            n = n.parent();
        if (!n || n == top)
            break;
        n = n.next_sibling();
    }
    return QString::fromStdString(text);
}

bool wellFormed(const pugi::xml_document& doc, const pugi::xml_parse_result& result)
{
    if (!result)
        return false;
    // Two elements side by side, as in "<p>a</p><p>b</p>", are refused, and ParseXML then shows
    // the source as plain text.
    int elements = 0;
    for (const pugi::xml_node& n : doc.children()) {
        if (n.type() == pugi::node_element) {
            ++elements;
        } else if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            for (const char* p = n.value(); *p; ++p) {
                if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
                    return false;
            }
        }
    }
    return elements == 1;
}

}  // namespace

float ParseStyleNumber(const QString& value)
{
    // The leading blanks and the sign are consumed by hand because from_chars accepts neither
    // blanks nor a plus. It stops at the first character that is no part of the number, so
    // "+12.5pt" gives 12.5, and it ignores the locale, so the decimal sign is always a point.
    const std::string s = value.toStdString();
    const char* p = s.c_str();
    const char* end = p + s.size();
    while (p < end &&
        (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    double v = 0;
    // Text without a number, or a number out of range, reads as 0 with no report to the caller.
    if (std::from_chars(p, end, v, std::chars_format::general).ec != std::errc())
        return 0;
    return float(negative ? -v : v);
}

bool ParseStyleColor(const QString& value, std::int32_t& color)
{
    const QString v = value.trimmed();
    // The digits are gathered with red on top and then turned round: "#FF8000" is first 0xFF8000,
    // and the stored colour is 0x0080FF.
    if (v.startsWith(u'#')) {
        std::uint32_t rgb = 0;
        for (qsizetype i = 1; i < v.size(); ++i) {
            bool ok = false;
            const int d = QString(v[i]).toInt(&ok, 16);
            if (!ok)
                break;
            rgb = (rgb << 4) | std::uint32_t(d);
        }
        color = std::int32_t(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
        return true;
    }
    if (v.startsWith(QStringLiteral("rgb("), Qt::CaseInsensitive) && v.endsWith(u')')) {
        // Cuts off the 4 characters of "rgb(" and the closing bracket, 5 in all: of the 16
        // characters in "rgb(255, 128, 0)" the middle 11 remain. The parts are trimmed one by one,
        // so blanks after commas do no harm.
        const QStringList parts = v.mid(4, v.size() - 5).split(u',');
        if (parts.size() != 3)
            return false;
        int c[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            c[i] = parts[i].trimmed().toInt(&ok);
            // The colour is stored only after all three parts have passed, so a failed call leaves
            // the caller's inherited colour untouched.
            if (!ok || c[i] < 0 || c[i] > 255)
                return false;
        }
        color = std::int32_t(c[0] | (c[1] << 8) | (c[2] << 16));
        return true;
    }
    return false;
}

void GetParagraphStyle(QString& out, const CFVT_SectionProps& section, IFX_Edit_FontMap* fontMap,
    const CFVT_WordProps& word)
{
    // The result ends with a semicolon, which lets Write append the span's declarations directly
    // to it.
    out.clear();
    if (section.fLineLeading > 0.01f && fontMap && fontMap->GetFontProgram(word.nFontIndex)) {
        // The edit keeps the extra leading while the style names the whole line height, so the
        // font's own height is added: leading 2 at size 10 with a font height of 1000 gives 12.
        // FillEdit subtracts the same amount and must stay in step with this.
        const float height = section.fLineLeading +
            word.fFontSize * float(fontHeight(fontMap, word.nFontIndex)) / 1000.0f;
        out += QStringLiteral("line-height:") + QString::fromStdString(formatG(height)) +
            QStringLiteral("pt");
    }
    if (!out.isEmpty())
        out += u';';
    out += QStringLiteral("text-align:") + alignmentWord(section.nAlignment) + u';';
}

// Writes what differs from the default style d. A default counts only if its flag is set in
// nGiven; otherwise the value is written even if it equals the one d holds. It can also change
// m_sSpec and m_sAPIVersion, so Write must emit those two after the last span.
void CFX_Edit_RichTextXML::GetSpanStyle(QString& out, const CFVT_WordProps& w,
    IFX_Edit_FontMap* fontMap, const CFX_Edit_RichTextStyle& d)
{
    QStringList items;
    if (!((d.nGiven & kRTS_FontSize) && w.fFontSize == d.fFontSize))
        items << QStringLiteral("font-size:") + number(w.fFontSize) + QStringLiteral("pt");
    const QString style =
        (w.nWordStyle & kVT_StyleItalic) ? QStringLiteral("italic") : QStringLiteral("normal");
    if (!((d.nGiven & kRTS_FontStyle) && style == d.sFontStyle))
        items << QStringLiteral("font-style:") + style;
    const QString weight =
        (w.nWordStyle & kVT_StyleBold) ? QStringLiteral("bold") : QStringLiteral("normal");
    if (!((d.nGiven & kRTS_FontWeight) && weight == d.sFontWeight))
        items << QStringLiteral("font-weight:") + weight;
    if (!((d.nGiven & kRTS_Color) && w.dwWordColor == d.dwColor))
        items << QStringLiteral("color:") + colorText(w.dwWordColor);
    // The family the rich text named, not the stand-in that shows it.
    std::string face;
    if (fontMap && w.sFontFamily.isEmpty())
        fontMap->GetFontFaceName(face, w.nFontIndex);
    const QString family = w.sFontFamily.isEmpty() ? QString::fromStdString(face) : w.sFontFamily;
    if (!((d.nGiven & kRTS_FontFamily) && !d.FontFamilies.isEmpty() &&
            family == d.FontFamilies.first()))
        items << QStringLiteral("font-family:") + family;
    QString decoration;
    if (w.nWordStyle & kVT_StyleUnderline)
        decoration = QStringLiteral("underline");
    if (w.nWordStyle & kVT_StyleStrikeOut)
        decoration +=
            decoration.isEmpty() ? QStringLiteral("line-through") : QStringLiteral(" line-through");
    // Both lines together are written as "underline line-through"; FillEdit looks for each word
    // inside the string, so their order does not matter on reading.
    if (!decoration.isEmpty() &&
        !((d.nGiven & kRTS_TextDecoration) && decoration == d.sTextDecoration))
        items << QStringLiteral("text-decoration:") + decoration;
    QString vertical;
    if (w.nScriptType == 1 || w.nScriptType == 2) {
        // For super- and subscript just the sign carries meaning. ParseStyle decodes the value by
        // the sign alone under spec 2.0.2, which is why that spec is set together with it.
        vertical = w.nScriptType == 1 ? QStringLiteral("+0.0pt") : QStringLiteral("-0.0pt");
        m_sSpec = QStringLiteral("2.0.2");
        m_sAPIVersion = QStringLiteral("Acrobat:11.0.0");
    } else if (std::fabs(w.fVertOffset) > 0.01f) {
        // The sign is turned because the edit and the style count the offset in opposite
        // directions: a stored -3 is written as 3, and FillEdit negates it back to -3.
        vertical = QString::fromStdString(formatG(-w.fVertOffset)) + QStringLiteral("pt");
    }
    if (!vertical.isEmpty())
        items << QStringLiteral("vertical-align:") + vertical;
    // Spacing and scale are compared with d without looking at nGiven, so they are left out when
    // they match what d holds, whether given or preset.
    if (std::fabs(w.fCharSpace - d.fLetterSpacing) > 0.01f)
        items << QStringLiteral("letter-spacing:") + number(w.fCharSpace) + QStringLiteral("pt");
    // FillEdit stores scales without their fraction, so the default is cut the same way before the
    // comparison: a default of 99.5 arrives in the words as 99 and is not written out for each
    // span.
    if (w.fHorzScale != std::trunc(d.fHorzScale))
        items << QStringLiteral("xfa-font-horizontal-scale:") + number(w.fHorzScale) + u'%';
    out = items.join(u';');
}

// Walks the words, gathers those with equal properties in pending and writes each group as one
// span, with one p per section. The tree is built first and serialised at the end. Without an
// edit, iterator or font map the output stays empty.
void CFX_Edit_RichTextXML::Write(
    std::string& out, IFX_Edit* edit, const QString* defaultStyle, bool flavour)
{
    out.clear();
    if (flavour) {
        m_sSpec = QStringLiteral("2.0.2");
        m_sAPIVersion = QStringLiteral("Acrobat:11.0.0");
    }
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    IFX_Edit_FontMap* map = edit ? edit->GetFontMap() : nullptr;
    if (!it || !map)
        return;
    CFX_Edit_RichTextStyle d;
    if (defaultStyle && !defaultStyle->isEmpty())
        ParseStyle(*defaultStyle, d);

    pugi::xml_document doc;
    pugi::xml_node body = doc.append_child("body");
    body.append_attribute("xmlns") = kXhtmlNamespace;
    body.append_attribute("xmlns:xfa") = kXfaDataNamespace;

    // The direction goes on the paragraph, from where ReadElement reads it back; it is not part of
    // the style text.
    auto setDir = [](pugi::xml_node p, const CFVT_SectionData& s) {
        p.append_attribute("dir") = s.SecProps.nDirection ? "rtl" : "ltr";
    };
    auto appendSpan = [](pugi::xml_node p, const QString& style, const QString& text) {
        pugi::xml_node span = p.append_child("span");
        span.append_attribute("style") = style.toUtf8().constData();
        span.append_child(pugi::node_pcdata).set_value(text.toUtf8().constData());
    };
    auto spanStyle = [&](const CFVT_SectionProps& s, const CFVT_WordProps& c) {
        QString para, span;
        GetParagraphStyle(para, s, map, c);
        GetSpanStyle(span, c, map, d);
        return para + span;
    };

    // NextWord steps before the first read, so the walk starts from the place in front of the
    // text. prevSection is -1 until a word has been seen, which makes the first word start a span
    // but no second paragraph.
    it->SetAtIndex(0);
    std::uint32_t prevColor = 0xFF000000u;
    QString pending;
    CFVT_WordProps current;
    int prevSection = -1;
    pugi::xml_node paragraph = body.append_child("p");
    bool hasDir = false;
    CFVT_SectionProps sectionProps;
    while (it->NextWord()) {
        const CFVT_WordPlace place = it->GetAt();
        CFVT_WordData word;
        if (it->GetWord(word)) {
            // The first p exists before the walk, so it gets its direction at the first word. In a
            // text without words it stays an empty p with no dir.
            if (!hasDir) {
                CFVT_SectionData s;
                it->GetSection(s);
                setDir(paragraph, s);
                hasDir = true;
                sectionProps = s.SecProps;
            }
            const CFVT_WordProps& w = word.WordProps;
            const std::uint32_t color = opaqueArgb(w.dwWordColor);
            const bool sectionChanged = place.nSecIndex != prevSection;
            // A word joins the pending span only if its section and all compared properties match
            // the word that began the span. A word with extra space always starts a span of its
            // own.
            const bool newSpan = sectionChanged || w.nWordStyle != current.nWordStyle ||
                w.nScriptType != current.nScriptType || w.dwStrokeColor != current.dwStrokeColor ||
                w.dwWordColor != current.dwWordColor || w.nFontIndex != current.nFontIndex ||
                w.fExtraSpace != 0 || w.fFontSize != current.fFontSize ||
                w.fCharSpace != current.fCharSpace || w.fHorzScale != current.fHorzScale ||
                std::fabs(w.fVertOffset - current.fVertOffset) > 0.01f ||
                w.nProperty14 != current.nProperty14 || color != prevColor;
            if (newSpan) {
                // The line feed belongs to the paragraph that ends, so it must be added before the
                // flush below; added later it would open the next paragraph's text.
                if (flavour && sectionChanged && prevSection != -1)
                    pending += u'\n';
                if (!pending.isEmpty()) {
                    // The old text is written with the old properties, so this must come before
                    // current takes the new word's. sectionProps too still describes the section
                    // being left.
                    appendSpan(paragraph, spanStyle(sectionProps, current), pending);
                    pending.clear();
                }
                prevColor = color;
                current = w;
            }
            pending += QChar(word.Word);
            // The new p is made after the flush and before the word is written. With "ab" in one
            // section and "c" in the next, meeting "c" puts "ab" in the old p, leaves "c" pending
            // and opens the p that a later flush fills.
            if (sectionChanged && prevSection != -1) {
                paragraph = body.append_child("p");
                CFVT_SectionData s;
                it->GetSection(s);
                setDir(paragraph, s);
                sectionProps = s.SecProps;
            }
            // Set at words only, so the gap tested in the next branch counts sections that held no
            // word: a step from section 0 to 2 means section 1 was empty.
            prevSection = place.nSecIndex;
        } else if (prevSection != -1 && place.nSecIndex - prevSection >= 2) {
            CFVT_SectionData r;
            it->GetSection(r);
            QString para, span;
            GetParagraphStyle(para, r.SecProps, map, current);
            GetSpanStyle(span, current, map, d);
            if (flavour)
                pending += u'\n';
            if (!pending.isEmpty()) {
                appendSpan(paragraph, para + span, pending);
                pending.clear();
            }
            // An empty section would have no text to carry its style, so it is written as a
            // paragraph with a single space, marked by xfa-spacerun.
            paragraph = body.append_child("p");
            setDir(paragraph, r);
            appendSpan(paragraph,
                para +
                    (span.isEmpty() ? QStringLiteral("xfa-spacerun:yes")
                                    : span + QStringLiteral(";xfa-spacerun:yes")),
                QStringLiteral(" "));
        }
    }
    // A span is otherwise written when the following word differs, so the last one has to be
    // flushed after the loop.
    if (!pending.isEmpty()) {
        CFVT_SectionData s;
        it->GetSection(s);
        appendSpan(paragraph, spanStyle(s.SecProps, current), pending);
    }
    // Appended last because GetSpanStyle may have changed both strings while the spans were
    // written.
    body.append_attribute("xfa:APIVersion") = m_sAPIVersion.toUtf8().constData();
    body.append_attribute("xfa:spec") = m_sSpec.toUtf8().constData();
    out = "<?xml version=\"1.0\"?>";
    serialise(out, body);
}

// Lays the declarations over style: properties not named keep their value, which is how children
// inherit. Each one read sets its bit in nGiven. Names are case-sensitive, and unknown ones are
// skipped.
void CFX_Edit_RichTextXML::ParseStyle(const QString& declarations, CFX_Edit_RichTextStyle& style)
{
    if (declarations.isEmpty())
        return;
    const QStringList pieces = declarations.split(u';', Qt::SkipEmptyParts);
    for (const QString& raw : pieces) {
        const QString piece = raw.trimmed();
        const qsizetype colon = piece.indexOf(u':');
        const QString value = colon < 0 ? QString() : trimValue(piece.mid(colon + 1));
        // A prefix test, so the order of the branches matters: "font" must come after the longer
        // font names, and font-stretch has an empty branch just to keep it from being read as the
        // shorthand.
        auto is = [&](const char* name) { return piece.startsWith(QLatin1String(name)); };
        if (is("text-align")) {
            if (!value.isEmpty()) {
                style.sTextAlign = value;
                style.nGiven |= kRTS_TextAlign;
            }
        } else if (is("vertical-align")) {
            // The meaning depends on m_sSpec, so the spec must be known before a style is parsed.
            // Under 2.0.2 a plus is superscript and a minus subscript, with no offset; otherwise
            // the number is an offset and just the two exact zero values select a script.
            if (m_sSpec == QStringLiteral("2.0.2")) {
                style.fVertOffset = 0;
                style.nScriptType = value.contains(u'+') ? 1 : (value.contains(u'-') ? 2 : 0);
            } else {
                style.fVertOffset = ParseStyleNumber(value);
                style.nScriptType = value == QStringLiteral("+0.0pt")
                    ? 1
                    : (value == QStringLiteral("-0.0pt") ? 2 : 0);
            }
            style.nGiven |= kRTS_VertAlign | kRTS_ScriptType;
        } else if (is("font-size")) {
            style.fFontSize = ParseStyleNumber(value);
            style.nGiven |= kRTS_FontSize;
        } else if (is("font-style")) {
            if (!value.isEmpty()) {
                style.sFontStyle = value;
                style.nGiven |= kRTS_FontStyle;
            }
        } else if (is("font-weight")) {
            if (!value.isEmpty()) {
                style.sFontWeight = value;
                style.nGiven |= kRTS_FontWeight;
            }
        } else if (is("font-family")) {
            if (!value.isEmpty()) {
                style.FontFamilies = value.split(u',');
                style.nGiven |= kRTS_FontFamily;
            }
        } else if (is("font-stretch")) {
        } else if (is("font")) {
            // The size is found by walking back from "pt" over digits and points, and the family
            // is the text up to the first blank, comma or quote: "Helvetica 12pt" gives size 12
            // and Helvetica.
            const qsizetype pt = value.indexOf(QStringLiteral("pt"));
            if (pt >= 0) {
                qsizetype b = pt;
                while (b > 0 && (value[b - 1].isDigit() || value[b - 1] == u'.'))
                    --b;
                style.fFontSize = ParseStyleNumber(value.mid(b, pt - b));
                style.nGiven |= kRTS_FontSize;
            }
            qsizetype e = 0;
            while (e < value.size() && value[e] != u' ' && value[e] != u'\t' && value[e] != u',' &&
                value[e] != u'\'')
                ++e;
            if (e > 0) {
                style.FontFamilies.append(value.left(e));
                style.nGiven |= kRTS_FontFamily;
            }
        } else if (is("color")) {
            // Only "#RRGGBB" and rgb(r,g,b) are colours; anything else keeps the inherited one.
            if (ParseStyleColor(value, style.dwColor))
                style.nGiven |= kRTS_Color;
        } else if (is("text-decoration")) {
            if (!value.isEmpty()) {
                style.sTextDecoration = value;
                style.nGiven |= kRTS_TextDecoration;
            }
        } else if (is("line-height")) {
            style.fLineHeight = ParseStyleNumber(value);
            style.nGiven |= kRTS_LineHeight;
        } else if (is("letter-spacing")) {
            style.fLetterSpacing = ParseStyleNumber(value);
            style.nGiven |= kRTS_LetterSpacing;
        } else if (is("xfa-font-horizontal-scale")) {
            style.fHorzScale = ParseStyleNumber(value);
            style.nGiven |= kRTS_HorzScale;
        }
    }
    // The fallback does not set kRTS_FontFamily, so GetSpanStyle does not take it for a given
    // default and TidyRuns may still replace it with a family from the next run.
    if (style.FontFamilies.isEmpty())
        style.FontFamilies.append(QStringLiteral("Helvetica"));
}

void CFX_Edit_RichTextXML::Load(const QString& text, const QString* defaultStyle)
{
    m_Source.clear();
    // The declarations are laid over what m_DefaultStyle already holds; the callers below use a
    // new object for each text.
    if (defaultStyle)
        ParseStyle(*defaultStyle, m_DefaultStyle);
    m_Source = text.toStdString();
    ParseXML();
}

void CFX_Edit_RichTextXML::AppendRun(
    const QString& text, const CFX_Edit_RichTextStyle& style, int kind)
{
    auto run = std::make_unique<CFX_Edit_RichTextRun>();
    run->sText = text;
    run->Style = style;
    run->nKind = kind;
    m_Runs.push_back(std::move(run));
}

void CFX_Edit_RichTextXML::ParseXML()
{
    ClearRuns();
    pugi::xml_document doc;
    // pugixml drops text nodes made of blanks by default, and parse_ws_pcdata keeps them;
    // otherwise a span holding one raw space would vanish. Line ends between tags then arrive as
    // text too, and ReadElement trims those to nothing.
    const pugi::xml_parse_result result = doc.load_buffer(m_Source.data(), m_Source.size(),
        pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    // Input that is not XML is still shown: the whole source, such as "a < b", becomes one run in
    // the default style, tags and all if it has some.
    if (!wellFormed(doc, result)) {
        CFX_Edit_RichTextStyle style = m_DefaultStyle;
        if (style.FontFamilies.isEmpty())
            style.FontFamilies.append(QStringLiteral("Helvetica"));
        AppendRun(QString::fromStdString(m_Source), style, CFX_Edit_RichTextRun::Text);
        return;
    }
    const pugi::xml_node root = doc.document_element();
    if (localName(root.name()) == QStringLiteral("body")) {
        // Read before the elements because ParseStyle decodes vertical-align by m_sSpec. For a
        // missing attribute pugixml gives an empty string, not null, so the present value is kept.
        const char* spec = root.attribute("xfa:spec").value();
        if (*spec)
            m_sSpec = QString::fromUtf8(spec);
        const char* api = root.attribute("xfa:APIVersion").value();
        if (*api)
            m_sAPIVersion = QString::fromUtf8(api);
    }
    ReadElement(root, &m_DefaultStyle, nullptr);
}

void CFX_Edit_RichTextXML::ReadStyleAttr(
    const pugi::xml_node& element, CFX_Edit_RichTextStyle& style)
{
    const pugi::xml_attribute attr = element.attribute("style");
    if (attr)
        ParseStyle(QString::fromUtf8(attr.value()), style);
}

// Depth-first: a copy of the parent's style takes this element's own declarations and is passed on
// to the children. Text becomes runs in document order, and a paragraph is bracketed by a start
// and an end run. target is the style of the paragraph's start run, which text further down may
// overwrite with its own.
void CFX_Edit_RichTextXML::ReadElement(const pugi::xml_node& element,
    const CFX_Edit_RichTextStyle* parent, CFX_Edit_RichTextStyle* target, int depth)
{
    CFX_Edit_RichTextStyle style = parent ? *parent : CFX_Edit_RichTextStyle();
    ReadStyleAttr(element, style);
    const QString name = localName(element.name());
    const bool isBody = name == QStringLiteral("body");
    const bool isParagraph = name == QStringLiteral("p");
    if (isParagraph) {
        if (QString::fromUtf8(element.attribute("dir").value()) == QStringLiteral("rtl"))
            m_bRTL = true;
        if (style.sTextAlign == QStringLiteral("center"))
            m_bCentered = true;
        AppendRun(QStringLiteral("\n"), style, CFX_Edit_RichTextRun::ParagraphStart);
        // The pointer stays valid while further runs are added: m_Runs holds each run through a
        // unique_ptr, so growth of the vector moves the pointers and not the runs.
        target = &m_Runs.back()->Style;
    } else if (name == QStringLiteral("i")) {
        // Comes after the style attribute was read, so the tag wins over a font-style given on the
        // same element; the b tag does likewise for the weight.
        style.sFontStyle = QStringLiteral("italic");
    } else if (name == QStringLiteral("b")) {
        style.sFontWeight = QStringLiteral("bold");
    }
    bool first = true;
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            const QString text = trimLineEnds(QString::fromUtf8(child.value()));
            if (!text.isEmpty()) {
                AppendRun(text, style, CFX_Edit_RichTextRun::Text);
                // Gives the paragraph's break the look of text that stands first in its element,
                // so the break is not inserted with the bare paragraph style.
                if (first && target) {
                    *target = style;
                    target = nullptr;
                }
            }
        } else if (child.type() == pugi::node_element && depth < kMaxElementDepth) {
            ReadElement(child, &style, target, depth + 1);
        } else if (child.type() == pugi::node_element) {
            // Nested deeper than any real rich text: its text in this element's style.
            const QString text = trimLineEnds(textBelow(child));
            if (!text.isEmpty())
                AppendRun(text, style, CFX_Edit_RichTextRun::Text);
        }
        first = false;
    }
    if (isParagraph)
        AppendRun(QStringLiteral("\n"), style, CFX_Edit_RichTextRun::ParagraphEnd);
    // Tidying needs the complete list of runs, so it waits until the body's children are read.
    // Under another root the start and end runs stay as they are.
    if (isBody)
        TidyRuns();
}

// Leaves one break between paragraphs. Two paragraphs "a" and "b" give start, a, end, start, b,
// end; the outer two go, then the inner end, which leaves a, start, b.
void CFX_Edit_RichTextXML::TidyRuns()
{
    if (!m_Runs.empty() && m_Runs.front()->nKind == CFX_Edit_RichTextRun::ParagraphStart)
        m_Runs.erase(m_Runs.begin());
    if (!m_Runs.empty() && m_Runs.back()->nKind == CFX_Edit_RichTextRun::ParagraphEnd)
        m_Runs.pop_back();
    // A paragraph end before the last run goes; the run after a removed one is kept unlooked-at
    // (one pass, in place).
    {
        const std::size_t n = m_Runs.size();
        std::size_t kept = 0, r = 0;
        // kept never passes r, so no unread run is overwritten. When both are equal the move is
        // onto itself, which leaves a unique_ptr's object in place.
        while (r + 1 < n) {
            if (m_Runs[r]->nKind == CFX_Edit_RichTextRun::ParagraphEnd) {
                m_Runs[r].reset();
                // The run after the removed end is moved without a test, which is enough since an
                // end is followed by the next paragraph's start: with an empty paragraph between,
                // a, end, start, end, start, b becomes a, start, start, b.
                m_Runs[kept++] = std::move(m_Runs[r + 1]);
                r += 2;
            } else {
                m_Runs[kept++] = std::move(m_Runs[r++]);
            }
        }
        for (; r < n; ++r)
            m_Runs[kept++] = std::move(m_Runs[r]);
        m_Runs.resize(kept);
    }
    for (std::size_t i = 0; i + 1 < m_Runs.size(); ++i) {
        CFX_Edit_RichTextRun& run = *m_Runs[i];
        // Ordinary text keeps its own style; the steps below are for breaks, which take over line
        // height, size and family from the run that follows.
        if (run.nKind == CFX_Edit_RichTextRun::Text && run.sText != QStringLiteral("\n"))
            continue;
        const CFX_Edit_RichTextRun& next = *m_Runs[i + 1];
        const bool nextIsText = next.nKind == CFX_Edit_RichTextRun::Text;
        auto takes = [&](int flag) {
            // A value the break already has yields only to text: a break of size 12 before text of
            // size 18 becomes 18, but before another break of size 18 it stays 12.
            return (next.Style.nGiven & flag) && (!(run.Style.nGiven & flag) || nextIsText);
        };
        if (takes(kRTS_LineHeight)) {
            run.Style.fLineHeight = next.Style.fLineHeight;
            run.Style.nGiven |= kRTS_LineHeight;
        }
        if (takes(kRTS_FontSize)) {
            run.Style.fFontSize = next.Style.fFontSize;
            run.Style.nGiven |= kRTS_FontSize;
        }
        if (takes(kRTS_FontFamily)) {
            run.Style.FontFamilies = next.Style.FontFamilies;
            run.Style.nGiven |= kRTS_FontFamily;
        }
    }
}

// Inserts the runs one after the other, each with word properties made from its style. The
// conversions mirror GetSpanStyle and GetParagraphStyle, so a change to one side needs the same
// change to the other.
void CFX_Edit_RichTextXML::FillEdit(CFX_Edit* edit, IFX_Edit_FontMap* fontMap, bool applyAlignment)
{
    edit->SetFontSize(m_DefaultStyle.fFontSize, true);
    bool inserted = false;
    bool firstRun = true;
    std::map<std::tuple<char16_t, QString, int>, int> fontIndexes;
    for (const auto& runPtr : m_Runs) {
        const CFX_Edit_RichTextRun& run = *runPtr;
        const CFX_Edit_RichTextStyle& s = run.Style;
        int wordStyle = 0;
        if (s.sFontStyle == QStringLiteral("italic"))
            wordStyle |= kVT_StyleItalic;
        if (s.sFontWeight == QStringLiteral("bold") || s.sFontWeight == QStringLiteral("700"))
            wordStyle |= kVT_StyleBold;
        if (s.sTextDecoration.contains(QStringLiteral("underline")))
            wordStyle |= kVT_StyleUnderline;
        if (s.sTextDecoration.contains(QStringLiteral("line-through")))
            wordStyle |= kVT_StyleStrikeOut;
        // The edit has one kind of underline, so word-wise and double underlines are shown as the
        // plain one.
        if (s.sTextDecoration.contains(QStringLiteral("word")) ||
            s.sTextDecoration.contains(QStringLiteral("double")))
            wordStyle |= kVT_StyleUnderline;
        QString family = !s.FontFamilies.isEmpty()
            ? s.FontFamilies.first()
            : (!m_DefaultStyle.FontFamilies.isEmpty() ? m_DefaultStyle.FontFamilies.first()
                                                      : QStringLiteral("Helvetica"));
        // One look-up per first character, family and style: the map answers alike each time.
        const char16_t first = run.sText.isEmpty() ? 0 : run.sText[0].unicode();
        // Underline and strike-out are masked out because they do not affect the choice of font;
        // leaving them in would also split the look-up entries below.
        const int fontStyle = wordStyle & (kVT_StyleItalic | kVT_StyleBold);
        int fontIndex = 0;
        if (fontMap) {
            auto key = std::make_tuple(first, family, fontStyle);
            auto hit = fontIndexes.find(key);
            if (hit == fontIndexes.end())
                hit = fontIndexes
                          .emplace(std::move(key),
                              fontMap->GetWordFontIndex(
                                  first, family.toStdString(), fontStyle, 1, 0, 0))
                          .first;
            fontIndex = hit->second;
        }
        // A negative answer from the font map must not reach the word properties as an index; the
        // first font is used instead.
        if (fontIndex < 0)
            fontIndex = 0;
        int alignment = 0;
        if (s.sTextAlign == QStringLiteral("center"))
            alignment = 1;
        else if (s.sTextAlign == QStringLiteral("right"))
            alignment = 2;
        float leading =
            s.fLineHeight - s.fFontSize * float(fontHeight(fontMap, fontIndex)) / 1000.0f;
        // A line height below the font's own height adds nothing: size 10 with a font height of
        // 1000 needs 10, so 12 leaves 2 and 8 leaves 0. Written as a negation, the test also
        // catches a leading that is not a number.
        if (!(leading > 0))
            leading = 0;

        CFVT_SectionProps secProps;
        secProps.fLineLeading = leading;
        secProps.fLineIndent = 0;
        secProps.nAlignment = alignment;
        secProps.bSoftReturn = 1;
        secProps.nDirection = 0;
        CFVT_WordProps props;
        props.nFontIndex = fontIndex;
        // The family's name is kept beside the font index, because the index may belong to a
        // substitute and GetSpanStyle writes the name back.
        if (!s.FontFamilies.isEmpty())
            props.sFontFamily = s.FontFamilies.first().trimmed();
        props.fFontSize = s.fFontSize;
        props.dwWordColor = s.dwColor;
        props.dwStrokeColor = s.dwColor;
        props.nScriptType = s.nScriptType;
        props.nWordStyle = wordStyle;
        props.fCharSpace = s.fLetterSpacing;
        props.fHorzScale = std::trunc(s.fHorzScale);
        props.fVertOffset = -s.fVertOffset;
        // Section properties go with the first run and with breaks, where a section begins; other
        // text joins the section it is inserted into.
        const bool withSection = firstRun || run.nKind != CFX_Edit_RichTextRun::Text ||
            run.sText == QStringLiteral("\n");
        if (edit->InsertText(
                run.sText, 1, withSection ? &secProps : nullptr, &props, false, false, 1, 0))
            inserted = true;
        firstRun = false;
    }
    if (inserted) {
        edit->Paint();
        return;
    }
    edit->SetDirectionRTL(m_bRTL ? 1 : 0, edit->GetWholeWordRange(), false, false);
    if (applyAlignment && !m_bCentered)
        edit->SetRichTextAlignment(m_bRTL ? 2 : 0);
    edit->Paint();
}

// Each break becomes one carriage return, so the paragraphs "a" and "b" give "a\rb". A text run
// that is nothing but a line end counts as a break, and "\r\n" gives one return, not two.
void CFX_Edit_RichTextXML::GetPlainText(QString& out) const
{
    out.clear();
    for (const auto& run : m_Runs) {
        if (run->nKind != CFX_Edit_RichTextRun::Text || run->sText == QStringLiteral("\n") ||
            run->sText == QStringLiteral("\r") || run->sText == QStringLiteral("\r\n"))
            out += u'\r';
        else
            out += run->sText;
    }
}

QString& RichTextToPlainText(QString& out, const QString& xhtml)
{
    CFX_Edit_RichTextXML xml;
    // No default style is passed, as styles do not affect the plain text. Input that is not
    // well-formed comes back as its own source.
    xml.Load(xhtml, nullptr);
    xml.GetPlainText(out);
    return out;
}

QString& CFX_Edit::GetRichTextXML(QString& out, const QString* defaultStyle, bool flavour)
{
    CFX_Edit_RichTextXML xml;
    std::string bytes;
    // The bytes are UTF-8. If Write finds no iterator or font map they are empty, and out is then
    // emptied too.
    xml.Write(bytes, this, defaultStyle, flavour);
    out = QString::fromStdString(bytes);
    return out;
}

int CFX_Edit::SetRichTextXML(
    const QString& xhtml, const QString* defaultStyle, int, bool applyAlignment)
{
    // The old text goes before the new one is parsed, so it is gone even when the new text yields
    // no run.
    Empty();
    // The loaded text is where undo starts: no step of it nor of the text before reaches the
    // stack or the owner.
    m_Undo.Reset();
    CFX_Edit_RichTextXML xml;
    xml.Load(xhtml, defaultStyle);
    // The former setting is saved, not assumed to be on, so an edit with undo switched off stays
    // that way. A return added between here and the restore would leave undo disabled.
    const int undo = m_bEnableUndo;
    m_bEnableUndo = 0;
    xml.FillEdit(this, GetFontMap(), applyAlignment);
    m_bEnableUndo = undo;
    m_Undo.Reset();
    // Zero means that nothing was there to insert, as for a body with one empty paragraph, whose
    // start and end runs are both tidied away. Malformed input returns 1, since its source becomes
    // a run.
    return xml.Runs().empty() ? 0 : 1;
}
