// Loading the text objects of the paragraphs of a content edit into their edits: fonts, the
// refusal of text that cannot be edited, the boxes of objects and lines, and the words with the
// separators that keep the page's layout.
#include "contentedit/ce_para_rich_edit.h"

#include "contentedit/ce_para_store.h"
#include "document/marked_content.h"
#include "editing/format_tools.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/font.h"
#include "pdfcore/font_info.h"
#include "pdfcore/page_objects.h"
#include "richtext/variable_text.h"
#include "ui/ui_manager.h"
#include "widgets/font_map.h"

#include <QChar>

#include <algorithm>
#include <climits>
#include <cmath>

using qx::pdfcore::Matrix;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;
using qx::pdfcore::TextObject;

namespace {

// Style bit for words the loader puts in itself: line joins, section breaks, position blanks and
// zero-width markers. LoadLineWords also sets it on page characters of a tall font that shares its
// line with other objects, so the bit alone does not prove that a word has no glyph on the page.
constexpr int kMarkerStyle = 0x100;
// How far past its right margin a justified paragraph's plate reaches: its lines fit again.
constexpr float kJustifiedSlack = 0.05f;
// How near the margin the lines of a justified paragraph end (a producer rounds its positions).
constexpr float kJustifiedFlush = 0.5f;

// Maps text space to the page: text matrix first, then the object's ctm. The font size is not part
// of it. verticalSize and horizontalScale multiply it in separately, while CharOrigin maps
// character origins that need no such factor.
Matrix textSpace(const TextObject* object)
{
    return Matrix::concat(object->textMatrix, object->ctm);
}

// Font size on the page: the length of the mapped unit y vector times the stated size. A producer
// may put the size in either place, so size 1 with d = 12 gives 12, just as size 12 with d = 1
// does. The abs keeps a negative font size from giving a negative height.
float verticalSize(const TextObject* object)
{
    const Matrix m = textSpace(object);
    return std::abs(object->text.fontSize * std::sqrt(m.c * m.c + m.d * m.d));
}

// Width relative to height, in percent. With size 10, a = 1.2, d = 1 and a Tz of 100, h is 12 and
// v is 10, which gives 120. A zero height gives a plain 100 instead of a division by zero.
float horizontalScale(const TextObject* object)
{
    const Matrix m = textSpace(object);
    const float v = verticalSize(object);
    const float h = std::abs(object->text.fontSize * std::sqrt(m.a * m.a + m.b * m.b));
    // The Tz scaling of the text state is part of the shown width too.
    return v > 0 ? h / v * object->text.horizontalScale : 100.0f;
}

// In thousandths of the font size, like fontDescent, which is negative below the baseline. A font
// without a loaded program gets 800 and -200, so that boxes still have a height.
int fontAscent(const TextObject* object)
{
    const auto& font = object->text.font;
    return font && font->program() ? font->program()->ascent() : 800;
}

int fontDescent(const TextObject* object)
{
    const auto& font = object->text.font;
    return font && font->program() ? font->program()->descent() : -200;
}

// Packs a colour as 0x00BBGGRR. The number of components alone picks the conversion: one is grey,
// three RGB, four CMYK, and other counts come out black. CMYK (0, 1, 1, 0) gives r = 1 and g = b =
// 0, thus 0x0000FF. Values outside 0 to 1 are clamped first, so a channel cannot spill into its
// neighbour.
std::int32_t colorRef(const qx::pdfcore::Color& color)
{
    const std::vector<float>& c = color.components;
    float r = 0, g = 0, b = 0;
    if (c.size() == 1) {
        r = g = b = c[0];
    } else if (c.size() == 3) {
        r = c[0];
        g = c[1];
        b = c[2];
    } else if (c.size() == 4) {
        r = (1 - c[0]) * (1 - c[3]);
        g = (1 - c[1]) * (1 - c[3]);
        b = (1 - c[2]) * (1 - c[3]);
    }
    auto byte = [](float v) { return std::int32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

// The TJ adjustments the content states before each character of a text object, with the
// length of its codes; none when its strings do not match its characters one code length each.
struct StatedAdjustments {
    std::vector<float> before;
    int codeBytes = 0;
};

// Pairs the strings and numbers of the content with the object's characters. For the pieces "AB",
// -120, "C" and three one-byte characters, before becomes {0, 0, -120}. Numbers in a row add up,
// and one after the last string is dropped since no character follows it. An empty result makes
// LoadLineWords take gaps from page positions instead.
StatedAdjustments statedAdjustments(const TextObject* object)
{
    const auto& chars = object->chars;
    qsizetype bytes = 0;
    for (const qx::pdfcore::TextPiece& p : object->pieces)
        if (!p.isAdjustment)
            bytes += p.codes.size();
    // The code length is the mean number of bytes per character, so five bytes for three
    // characters already rule out one fixed length. The empty test must come first, as it guards
    // the division.
    if (chars.empty() || bytes % qsizetype(chars.size()) != 0)
        return {};
    StatedAdjustments out;
    out.codeBytes = int(bytes / qsizetype(chars.size()));
    // A code is put together in 32 bits below, so more than four bytes would not fit.
    if (out.codeBytes < 1 || out.codeBytes > 4)
        return {};
    out.before.assign(chars.size(), 0.0f);
    std::size_t j = 0;
    float pending = 0;
    for (const qx::pdfcore::TextPiece& p : object->pieces) {
        if (p.isAdjustment) {
            pending += p.adjustment;
            continue;
        }
        if (p.codes.size() % out.codeBytes != 0)
            return {};
        for (qsizetype at = 0; at < p.codes.size(); at += out.codeBytes) {
            std::uint32_t code = 0;
            for (int k = 0; k < out.codeBytes; ++k)
                code = (code << 8) | std::uint8_t(p.codes[at + k]);
            // An even mean does not prove a fixed length: codes of one and three bytes also
            // average two. Comparing each code with the character list catches this, and the bound
            // on j keeps the write below inside the vector.
            if (j >= chars.size() || chars[j].code != code)
                return {};
            out.before[j++] = pending;
            pending = 0;
        }
    }
    return j == chars.size() ? out : StatedAdjustments {};
}

// Characters of the control and format classes that draw nothing.
bool isInvisibleControlChar(char16_t c)
{
    // These stay although some are control or format characters by category. 0xFFFF matters most:
    // GetCharText returns it for a code without a Unicode value, and such a glyph must still load
    // with its own code. Characters for which this function is true, a soft hyphen (U+00AD) for
    // instance, are left out by LoadLineWords.
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x200D:
    case 0x2028:
    case 0x2029:
    case 0xFEFF:
    case 0xFFFE:
    case 0xFFFF:
        return false;
    default:
        break;
    }
    const QChar::Category cat = QChar(c).category();
    return cat == QChar::Other_Control || cat == QChar::Other_Format;
}

// The mark group of the object's text in the paragraph (its marks without the replacement-text
// spans the writer makes anew), added on first sight.
int markGroupOf(ParaRichEditArrs& arrs, const TextObject* object)
{
    std::vector<qx::pdfcore::ContentMark> marks =
        qx::document::PageMarkedContent::structureMarks(object->marks);
    // Objects with equal marks share one group. The returned index is stored in the words as
    // nMarkGroup, so groups may be appended here but must not be reordered or removed while words
    // refer to them.
    const auto at = std::find(arrs.markGroups.begin(), arrs.markGroups.end(), marks);
    if (at != arrs.markGroups.end())
        return int(at - arrs.markGroups.begin());
    arrs.markGroups.push_back(std::move(marks));
    return int(arrs.markGroups.size()) - 1;
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

// Decides whether LoadParagraphs refuses the object. Vertical writing counts as rotated too, and a
// null object does not.
bool CPDE_CE_ParaRichEdit::IsTextObjectRotated(const TextObject* object)
{
    if (!object)
        return false;
    const Matrix m = textSpace(object);
    const float a = m.a, b = m.b, c = m.c, d = m.d;
    if (std::abs(a) - 1 > 0.1f && std::abs(b) > 0.1f && std::abs(c) > 0.1f &&
        std::abs(d) - 1 > 0.1f)
        return true;
    if (object->vertical || (object->text.font && object->text.font->writingMode() == 1))
        return true;
    // Equal scales of opposite sign mean mirrored text, for example a = 1 and d = -1.
    if (std::abs(a) > 0.1f && std::abs(d) > 0.1f && a == -d)
        return true;
    // Text turned by 180 degrees. The font size takes part because its sign can cancel that of the
    // matrix: size -12 with a = d = -1 gives two positive products and reads upright.
    if (object->text.fontSize * a < 0 && object->text.fontSize * d < 0)
        return true;
    // Any turn or skew, however small: such text would be written back upright.
    if (std::abs(b) > 0.001f || std::abs(c) > 0.001f)
        return true;
    // What reaches this point has b and c of at most 0.001. LoadLineWords relies on this when it
    // turns stated adjustments into page distances with the a component alone.
    return false;
}

// Enters the object's font in the font map and remembers the result in m_objectFonts, where
// CharAdvance and LoadLineWords look it up; it therefore has to run before any measuring. Without
// an object or font it leaves *fontType as it was, and a type 3 font is reported but not
// registered.
void CPDE_CE_ParaRichEdit::RegisterTextObjectFont(
    TextObject* object, IPDE_SysFont* systemFonts, int* fontType)
{
    const qx::pdfcore::PdfFont* font = object ? object->text.font.get() : nullptr;
    if (!font)
        return;
    const qx::pdfcore::PdfFontInfo info = qx::pdfcore::pdfFontInfo(*font);
    if (fontType)
        *fontType = info.type3 ? 3 : 1;
    if (info.type3)
        return;
    const QByteArray display = qx::contentedit::FontDisplayName(font);
    QString face;
    qx::contentedit::NormalizeFontFaceName(QString::fromLatin1(display), face, systemFonts,
        qx::contentedit::IsBoldFont(font), qx::contentedit::IsItalicFont(font));
    IPDE_FormatTools* tools = GetFormatTools(m_app);
    if (tools && tools->FindFontName(face) == -1 &&
        !m_documentFontNames.contains(QString::fromLatin1(display)))
        m_documentFontNames.append(QString::fromLatin1(display));

    // The alias tells the font map which fonts to keep apart. An embedded font with display name
    // "Serif", a named encoding and dictionary object 12 gets "Serif*12"; without a named
    // encoding, or when not embedded, it stays "Serif".
    QByteArray alias = display;
    const qx::pdfcore::Object encoding = font->dictionary().get("Encoding");
    if (encoding.isName() && !encoding.toName().empty() && (info.embedded || info.type3)) {
        // Embedded subsets of one family with their own encodings stay apart.
        alias += "*" + QByteArray::number(font->dictionary().objectNumber());
    }
    const auto& program = font->program();
    const int charset = program && program->substitute() ? program->substitute()->charset : INT_MAX;
    CPDE_CE_FontUse use;
    use.alias = alias;
    use.embedded = info.embedded || info.type3;
    // Without a font map the index is -1, and CharAdvance then falls back on the widths of the PDF
    // font itself.
    use.fontIndex = m_fontMap ? m_fontMap->AddPDFFont(const_cast<qx::pdfcore::PdfFont*>(font),
                                    alias.toStdString(), charset, 0)
                              : -1;
    // The first font seen for a face keeps the entry, while m_objectFonts below records the font
    // of each object. Two objects of one face can thus have different font indices.
    if (!m_fontAliases.count(face))
        m_fontAliases[face] = use;
    m_objectFonts[object] = use;
}

// Prepares one ParaRichEditArrs per paragraph and stops at the first one that cannot be edited. On
// failure the arrays of earlier paragraphs stay in m_arrays, and the current one is freed by its
// unique_ptr.
bool CPDE_CE_ParaRichEdit::LoadParagraphs()
{
    for (const CPDE_CE_ParaEditSetup& setup : m_paragraphs) {
        if (!setup.page)
            return false;
        auto arrs = std::make_unique<ParaRichEditArrs>();
        const CPDE_CE_ParaRecord& record = setup.paragraph;
        for (size_t i = 0; i < record.objects.size(); ++i) {
            TextObject* object = record.objects[i];
            if (!object)
                continue;
            // items and objects grow together, so one index serves both; -1 marks an object whose
            // record has no position. A null object is left out of both lists.
            arrs->items.push_back(i < record.positions.size() ? record.positions[i] : -1);
            arrs->objects.push_back(object);
            int type = 0;
            RegisterTextObjectFont(object, setup.systemFonts, &type);
            if (type == 3) {
                if (IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr)
                    ui->MessageBox(
                        QStringLiteral("Edit Text Tool doesn't support the type 3 fonts."), 16,
                        QString(), nullptr, 0, nullptr);
                return false;
            }
        }
        // Rotation is tested once all fonts of the paragraph are registered. The first rotated
        // object ends the load, so m_rotatedCount rises by one at most per call. With setup.flag
        // set the refusal is silent.
        for (TextObject* object : arrs->objects) {
            if (!IsTextObjectRotated(object))
                continue;
            ++m_rotatedCount;
            if (setup.flag)
                return false;
            QString text;
            if (m_app)
                m_app->LoadString(text, nullptr, "QelPDF", 33387);
            if (text.isEmpty())
                text = QStringLiteral("Can not edit rotated text.");
            if (IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr)
                ui->MessageBox(text, 16, QString(), nullptr, 0, nullptr);
            return false;
        }
        if (!arrs->objects.empty()) {
            arrs->referenceItem = arrs->items.back();
            BuildLineGeometry(*arrs, setup.systemFonts);
        }
        // A paragraph without objects gets its empty entry too, which keeps m_arrays in step with
        // m_paragraphs.
        m_arrays.push_back(arrs.release());
    }
    return true;
}

// The rise goes in as the y coordinate, so the origin of a superscript lies above the baseline of
// its neighbours. The index is not checked here; callers stay within object->chars.
Point CPDE_CE_ParaRichEdit::CharOrigin(const TextObject* object, int index) const
{
    return textSpace(object).map(Point {object->chars[size_t(index)].origin, object->text.rise});
}

// Page width of one character without character or word spacing. A width of 500 at size 12 and
// scale 120 gives 500 * 12 / 1000 * 1.2 = 7.2. The width in the font map is preferred to that of
// the PDF font; where they differ, LoadLineWords puts the difference into the gap before the next
// character.
float CPDE_CE_ParaRichEdit::CharAdvance(const TextObject* object, int index) const
{
    const int code = int(object->chars[size_t(index)].code);
    int width = 0;
    auto f = m_objectFonts.find(const_cast<TextObject*>(object));
    if (m_fontMap && f != m_objectFonts.end() && f->second.fontIndex >= 0)
        width = m_fontMap->GetCharWidth(f->second.fontIndex, code, 0);
    else if (object->text.font)
        width = object->text.font->widthOfCode(code);
    return width * verticalSize(object) / 1000.0f * horizontalScale(object) / 100.0f;
}

// Groups the objects into lines and then measures each object once. The results are keyed by the
// object's index in arrs.objects, not by its place in a line, and GetLineBox, GetLineAscent and
// LoadParagraphText all read them. Running it again starts order and lines afresh.
void CPDE_CE_ParaRichEdit::BuildLineGeometry(ParaRichEditArrs& arrs, IPDE_SysFont* systemFonts)
{
    (void)systemFonts;
    arrs.order.clear();
    arrs.lines.clear();
    GroupObjectsIntoLines(
        arrs.objects, 0, int(arrs.objects.size()) - 1, arrs.order, false, false, &arrs.lines);
    bool first = true;
    for (int index : arrs.order) {
        TextObject* object = arrs.objects[size_t(index)];
        const float size = verticalSize(object);
        const float ascent = fontAscent(object) * size / 1000.0f;
        const float descent = fontDescent(object) * size / 1000.0f;
        Rect tight;
        Rect full;
        float top = 0;
        bool any = false;
        for (int i = 0; i < int(object->chars.size()); ++i) {
            if (GetCharText(object, i).isEmpty())
                continue;
            const Point o = CharOrigin(object, i);
            const float right = o.x + CharAdvance(object, i);
            if (!any) {
                // The tight box reaches from descent to ascent, the full box only from the
                // baseline up. The bottom of a full box is therefore the baseline, which
                // LoadLineWords uses for its vertical offsets.
                tight = {o.x, o.y + descent, right, o.y + ascent};
                full = {o.x, o.y, right, o.y + ascent};
                any = true;
            } else {
                tight.x0 = std::min(tight.x0, o.x);
                tight.x1 = std::max(tight.x1, right);
                tight.y0 = std::min(tight.y0, o.y + descent);
                tight.y1 = std::max(tight.y1, o.y + ascent);
                full.x0 = tight.x0;
                full.x1 = tight.x1;
                full.y0 = std::min(full.y0, o.y);
                full.y1 = tight.y1;
            }
            top = std::max(top, ascent);
        }
        // No character gave a text, which happens for an object without characters or without a
        // font. Its page bounds stand in, with the full box lowered by the descent and the ascent
        // taken as the height of that lowered box.
        if (!any) {
            tight = object->bounds();
            full = tight;
            full.y0 -= std::abs(descent);
            top = tight.y1 - full.y0;
        }
        arrs.tightBoxes[index] = tight;
        arrs.fullBoxes[index] = full;
        arrs.ascents[index] = top;
        if (first) {
            arrs.paraRect = tight;
            first = false;
        } else {
            arrs.paraRect.x0 = std::min(arrs.paraRect.x0, tight.x0);
            arrs.paraRect.x1 = std::max(arrs.paraRect.x1, tight.x1);
            arrs.paraRect.y0 = std::min(arrs.paraRect.y0, tight.y0);
            arrs.paraRect.y1 = std::max(arrs.paraRect.y1, tight.y1);
        }
        // Must be saved before LoadLineWords runs, as that sets the object's render mode to 3.
        arrs.savedModes[object] = object->text.renderMode;
    }
}

// An empty string means that there is nothing to read: no object, no font or an index out of
// range. A code that merely has no Unicode value gives 0xFFFF, so callers that skip empty text
// still measure and load that glyph.
QString CPDE_CE_ParaRichEdit::GetCharText(const TextObject* object, int index) const
{
    if (!object || index < 0 || index >= int(object->chars.size()) || !object->text.font)
        return {};
    const qx::pdfcore::PdfFont& font = *object->text.font;
    const int code = int(object->chars[size_t(index)].code);
    const qx::pdfcore::PdfFontInfo info = qx::pdfcore::pdfFontInfo(font);
    auto unicode = [&]() {
        const char32_t u = font.unicodeOfCode(code);
        return u ? QString::fromUcs4(&u, 1) : QString(QChar(0xFFFF));
    };
    if (info.unicodeCompatible)
        return unicode();
    // Fonts that are not Unicode compatible get a text just for codes up to 254. Embedded ones are
    // asked for their Unicode value; of the others, a substitute with charset 2 uses the code
    // itself as the character.
    if (code <= 254) {
        if (info.embedded || info.type3)
            return unicode();
        return info.substituteCharset == 2 ? QString(QChar(char16_t(code)))
                                           : QString(QChar(0xFFFF));
    }
    return QString(QChar(0xFFFF));
}

// Adds up advances from index to the end of the word and leaves index on the character that ended
// it. A CJK character is a word of its own. A letter followed by a non-letter ends the word but
// not the reverse, so "ab1" stops before the 1 while "1ab" is measured whole.
float CPDE_CE_ParaRichEdit::MeasureWord(const TextObject* object, int& index) const
{
    float width = 0;
    bool opened = false;
    char16_t previous = 0;
    const int count = int(object->chars.size());
    for (; index < count; ++index) {
        const QString text = GetCharText(object, index);
        if (text.isEmpty())
            continue;
        const char16_t c = text.at(0).unicode();
        const float advance = CharAdvance(object, index);
        // The first character is taken whatever it is, even a blank or a punctuation mark, so a
        // call that finds any text moves index on.
        if (!opened) {
            opened = true;
            width += advance;
            previous = c;
            if (IsCJKCharacter(c)) {
                // The break skips the loop's own increment, so the character is stepped over here;
                // otherwise the next call would measure it again.
                ++index;
                break;
            }
            continue;
        }
        if (c == u' ' || IsPunctuationChar(c) || (isAsciiLetter(previous) && !isAsciiLetter(c)))
            break;
        if (IsCJKCharacter(c))
            break;
        width += advance;
        previous = c;
    }
    return width;
}

std::pair<float, float> CPDE_CE_ParaRichEdit::MeasureFirstWords(const TextObject* object) const
{
    int index = 0;
    const float first = MeasureWord(object, index);
    // The second word starts after the separator that ended the first.
    while (index < int(object->chars.size()) && GetCharText(object, index) == QLatin1String(" "))
        ++index;
    float second = MeasureWord(object, index);
    // An object with a single word counts that word twice, so the paragraph test in LoadLineWords
    // still compares with two words.
    if (second <= 0)
        second = first;
    return {first, second};
}

// Sums the blanks before the first other character and hands back that character's advance as the
// measure for an indent. For text of blanks alone firstOther becomes 0, and LoadLineWords uses 3
// in its place.
float CPDE_CE_ParaRichEdit::MeasureLeadingBlanks(const TextObject* object, float* firstOther) const
{
    float width = 0;
    for (int i = 0; i < int(object->chars.size()); ++i) {
        const QString text = GetCharText(object, i);
        if (text.isEmpty())
            continue;
        if (!m_blanks.count(text.at(0).unicode())) {
            if (firstOther)
                *firstOther = CharAdvance(object, i);
            return width;
        }
        width += CharAdvance(object, i);
    }
    if (firstOther)
        *firstOther = 0;
    return width;
}

bool CPDE_CE_ParaRichEdit::SameFontFamily(int a, int b) const
{
    // An unknown font (a negative index) counts as the same family, so it does not start a new
    // paragraph by itself.
    if (a == b || a < 0 || b < 0)
        return true;
    if (!m_fontMap)
        return false;
    // Two subsets of one face (a producer's simple font and its CID font for ligatures) are one
    // family: their names differ only by the subset tag.
    auto name = [this](int index) {
        std::string face;
        m_fontMap->GetFontFaceName(face, index);
        if (CPDF_Font* font = m_fontMap->GetPDFFontObject(index, QString(), 0))
            face = font->baseFont();
        // A subset tag is six characters and a plus sign: "ABCDEF+Serif" becomes "Serif". The base
        // font name of the PDF font, where there is one, has already replaced the face name of the
        // map.
        if (face.size() > 7 && face[6] == '+')
            face.erase(0, 7);
        return face;
    };
    return name(a) == name(b);
}

// Tall means more than two font sizes from descent to ascent: 1500 and -600 make 2100 and pass,
// the fallback of 800 and -200 makes 1000. On a line with other objects such metrics would push
// the lines apart, so GetLineBox and GetLineAscent leave them out of the height.
bool CPDE_CE_ParaRichEdit::IsTallFont(const TextObject* object)
{
    return object && fontAscent(object) - fontDescent(object) > 2000;
}

// The sides and the top come from the objects' boxes, but the bottom is set from the line's
// ascent. At size 12 with ascent 800, descent -200 and baseline 700, the top is 709.6; less the
// ascent of 9.6 that gives 700, and the tight box then goes down to 697.6.
Rect CPDE_CE_ParaRichEdit::GetLineBox(const CPDE_CE_ParaEditSetup& setup,
    const ParaRichEditArrs& arrs, const std::vector<int>& line, bool fullBoxes,
    bool skipHidden) const
{
    Rect box;
    bool any = false;
    float lowest = 0;
    IPDE_PEPage* page = PageOf(setup);
    for (int index : line) {
        TextObject* object = arrs.objects[size_t(index)];
        if (skipHidden && qx::contentedit::IsObjectClippedAway(page, object, nullptr))
            continue;
        const auto& boxes = fullBoxes ? arrs.fullBoxes : arrs.tightBoxes;
        auto f = boxes.find(index);
        if (f == boxes.end())
            continue;
        const Rect& r = f->second;
        // A tall font beside other objects adds its left and right edges but not its height. If it
        // comes first, the vertical edges start at -1e9 so that the next object of normal height
        // sets the top through max.
        const bool sideOnly = line.size() > 1 && IsTallFont(object);
        if (!any) {
            box = r;
            if (sideOnly)
                box.y0 = box.y1 = -1e9f;
            any = true;
        } else {
            box.x0 = std::min(box.x0, r.x0);
            box.x1 = std::max(box.x1, r.x1);
            if (!sideOnly)
                box.y1 = std::max(box.y1, r.y1);
        }
        const auto tight = arrs.tightBoxes.find(index);
        if (tight != arrs.tightBoxes.end())
            lowest = any && lowest != 0 ? std::min(lowest, tight->second.y0) : tight->second.y0;
    }
    if (!any)
        return {};
    const float ascent = GetLineAscent(setup, arrs, line, skipHidden).first;
    box.y0 = box.y1 - ascent;
    if (!fullBoxes && lowest < box.y0)
        box.y0 = lowest;
    return box;
}

// The descent returned is that of the object with the greatest ascent, not the lowest one on the
// line. Both are 0 when no object counts.
std::pair<float, float> CPDE_CE_ParaRichEdit::GetLineAscent(const CPDE_CE_ParaEditSetup& setup,
    const ParaRichEditArrs& arrs, const std::vector<int>& line, bool skipHidden) const
{
    float ascent = 0;
    float descent = 0;
    IPDE_PEPage* page = PageOf(setup);
    for (int index : line) {
        TextObject* object = arrs.objects[size_t(index)];
        if (skipHidden && qx::contentedit::IsObjectClippedAway(page, object, nullptr))
            continue;
        if (line.size() > 1 && IsTallFont(object))
            continue;
        auto a = arrs.ascents.find(index);
        if (a != arrs.ascents.end() && a->second > ascent) {
            ascent = a->second;
            descent = fontDescent(object) * verticalSize(object) / 1000.0f;
        }
    }
    return {ascent, descent};
}

// Unlike GetLineBox this unites the objects' own bounds, without font ascents. LoadLineWords
// measures the distance between lines and the width of the previous line with it.
Rect CPDE_CE_ParaRichEdit::GetLineObjectsBox(const CPDE_CE_ParaEditSetup& setup,
    const ParaRichEditArrs& arrs, const std::vector<int>& line, bool skipHidden) const
{
    Rect box;
    IPDE_PEPage* page = PageOf(setup);
    for (int index : line) {
        TextObject* object = arrs.objects[size_t(index)];
        if (skipHidden && qx::contentedit::IsObjectClippedAway(page, object, nullptr))
            continue;
        box = box.united(object->bounds());
    }
    return box;
}

// Gives one span per line, an empty one for a line without letters, so that the spans can be
// indexed like arrs.lines; JustifiedSections depends on that.
std::vector<CPDE_CE_ParaRichEdit::LineSpan> CPDE_CE_ParaRichEdit::MeasureLineSpans(
    const ParaRichEditArrs& arrs) const
{
    std::vector<LineSpan> spans;
    for (const std::vector<int>& line : arrs.lines) {
        struct Glyph {
            float x, advance;
            bool blank;
        };
        std::vector<Glyph> glyphs;
        for (const int index : line) {
            const TextObject* object = arrs.objects[size_t(index)];
            for (int i = 0; i < int(object->chars.size()); ++i) {
                const QString text = GetCharText(object, i);
                if (!text.isEmpty())
                    glyphs.push_back({CharOrigin(object, i).x, CharAdvance(object, i),
                        text.at(0).unicode() == u' '});
            }
        }
        // Objects of a line need not come in reading order, and gaps between neighbours make sense
        // only from left to right.
        std::stable_sort(
            glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.x < b.x; });
        LineSpan span;
        bool blankBefore = false;
        float end = 0;
        for (const Glyph& g : glyphs) {
            // A blank never moves the edges, so blanks at either end of the line are left out of
            // the span. Several blanks in a row make one gap. A at 0 and B at 8, both 5 wide with
            // a blank between, give letters 10, x1 13 and one gap.
            if (g.blank) {
                blankBefore = !span.empty();
                continue;
            }
            if (span.empty())
                span.x0 = g.x;
            else if (blankBefore || g.x - end > 1)
                ++span.gaps;
            blankBefore = false;
            span.letters += g.advance;
            end = g.x + g.advance;
            span.x1 = end;
        }
        spans.push_back(span);
    }
    return spans;
}

// Tells which sections the page shows justified. The sections vector runs parallel to spans, and
// lines of one section stand next to each other. The margin is the furthest right edge of all
// lines, so a section that ends short of it does not qualify.
std::vector<int> CPDE_CE_ParaRichEdit::JustifiedSections(
    const std::vector<LineSpan>& spans, const std::vector<int>& sections, float margin)
{
    std::vector<int> justified;
    for (size_t from = 0; from < spans.size();) {
        size_t to = from;
        while (to < spans.size() && sections[to] == sections[from])
            ++to;
        // Lines of one left edge (the first may be indented), all but the last ending at the
        // margin, whose mean word gaps differ as stretched gaps do.
        std::vector<LineSpan> lines;
        for (size_t l = from; l < to; ++l)
            if (!spans[l].empty())
                lines.push_back(spans[l]);
        bool flush = lines.size() >= 2;
        float least = 1e9f;
        float most = -1e9f;
        // The left edge is read from the second line because the first may be indented. The first
        // line may then start any distance to the right of it but at most 1 to the left.
        const float left = flush ? lines[1].x0 : 0.0f;
        for (size_t l = 0; flush && l < lines.size(); ++l) {
            const LineSpan& s = lines[l];
            flush = (l == 0 ? s.x0 - left >= -1.0f : std::abs(s.x0 - left) <= 1.0f) &&
                (l + 1 == lines.size() || margin - s.x1 < kJustifiedFlush);
            if (s.gaps > 0) {
                // Mean gap of the line: for a span from 0 to 13 with letters of 10 and one gap it
                // is 3. The last line takes part too, since its unstretched gaps help to tell the
                // section from plain left-aligned text.
                const float gap = (s.x1 - s.x0 - s.letters) / float(s.gaps);
                least = std::min(least, gap);
                most = std::max(most, gap);
            }
        }
        // Mean gaps of 3.1 and 3.6 differ by 0.5 and pass. If no line has a gap, most is still
        // below least and the test fails.
        if (flush && most - least > 0.3f)
            justified.push_back(sections[from]);
        from = to;
    }
    return justified;
}

// Finds the alignment from the page, loads the lines one after another through a shared cursor,
// and then fits the plate around the result. It needs the lines and boxes of BuildLineGeometry,
// and leaves the edit untouched when there are none.
void CPDE_CE_ParaRichEdit::LoadParagraphText(
    const CPDE_CE_ParaEditSetup& setup, ParaRichEditArrs& arrs, IFX_Edit* edit)
{
    if (!edit || arrs.objects.empty() || arrs.lines.empty())
        return;
    CPDE_CE_LineCursor cursor;
    // Lines of different left edges sharing their right edge or their centre, by the advances
    // of their characters (ink boxes differ from letter to letter).
    const std::vector<LineSpan> spans = MeasureLineSpans(arrs);
    std::vector<Rect> boxes;
    for (const LineSpan& s : spans)
        if (!s.empty())
            boxes.push_back({s.x0, 0, s.x1, 0});
    // Alignments here are 0 left, 1 centre, 2 right and 3 justified, which is not the numbering of
    // CPDE_CE_TextBlock. Lines at 100 to 200 and 140 to 200 share the right edge and give 2; 100
    // to 200 and 120 to 180 have equal sums of 300 and give 1. Without differing left edges it
    // stays 0, even if the right edges agree.
    if (boxes.size() >= 2) {
        bool right = true;
        bool centred = true;
        bool ragged = false;
        for (const Rect& b : boxes) {
            right = right && std::abs(b.x1 - boxes[0].x1) < 0.5f;
            centred = centred && std::abs(b.x0 + b.x1 - boxes[0].x0 - boxes[0].x1) < 1.0f;
            ragged = ragged || std::abs(b.x0 - boxes[0].x0) > 1.0f;
        }
        if (ragged)
            cursor.alignment = right ? 2 : (centred ? 1 : 0);
    }
    // A line beside other text or between rules (a table's cell) keeps its column's edge.
    arrs.cell = {};
    // Only a single one-line paragraph is tried as a cell. What FindCellRoom finds replaces the
    // alignment, which one line cannot show by itself.
    if (boxes.size() == 1 && arrs.lines.size() == 1 && m_paragraphs.size() == 1) {
        const Rect lineBox = GetLineBox(setup, arrs, arrs.lines[0], false, true);
        arrs.cell = FindCellRoom(setup, arrs,
            {boxes[0].x0, std::min(lineBox.y0, lineBox.y1), boxes[0].x1,
                std::max(lineBox.y0, lineBox.y1)});
        if (arrs.cell.found)
            cursor.alignment = arrs.cell.alignment;
    }
    auto firstFull = arrs.fullBoxes.find(0);
    if (firstFull != arrs.fullBoxes.end())
        cursor.lastObjectBox = firstFull->second;
    // The section each line is loaded into.
    std::vector<int> sections(arrs.lines.size(), 0);
    for (size_t l = 0; l < arrs.lines.size(); ++l) {
        // The box has to be set before the call, because a line that shows nothing replaces it
        // with the previous one inside LoadLineWords. For the first line the previous box is its
        // own.
        cursor.lineBox = GetLineBox(setup, arrs, arrs.lines[l], false, true);
        if (l == 0)
            cursor.prevLineBox = cursor.lineBox;
        LoadLineWords(arrs, setup, arrs.lines[l], cursor, edit, l == 0);
        cursor.prevLineBox = cursor.lineBox;
        // Counts sections as the edit does: LoadLineWords reports a break when it has inserted a
        // "\n" at this line. The numbers serve as section indices in CFVT_WordPlace below.
        sections[l] = l == 0 ? 0 : sections[l - 1] + (cursor.sectionBreak ? 1 : 0);
    }
    const Rect content = edit->GetContentRect();
    arrs.paraRect = content;
    // The plate starts from what LoadLineWords left and is only widened to hold the content, with
    // 0.1 to spare at the right and the bottom.
    Rect plate = arrs.plateRect;
    plate.x0 = std::min(plate.x0, content.x0);
    plate.y1 = std::max(plate.y1, content.y1);
    plate.y0 = std::min(plate.y0, content.y0 - 0.1f);
    plate.x1 = std::max(plate.x1, content.x1 + 0.1f);
    if (cursor.alignment == 0) {
        // Justified sections: the plate ends at their right margin, where no line ends further.
        float margin = -1e9f;
        for (const LineSpan& s : spans)
            margin = std::max(margin, s.x1);
        const std::vector<int> justified = JustifiedSections(spans, sections, margin);
        if (!justified.empty()) {
            plate.x1 = margin + kJustifiedSlack;
            // Each section is addressed by an empty selection at its start, so that its neighbours
            // keep their own alignment.
            for (const int section : justified) {
                const CFVT_WordPlace place(section, 0, -1);
                edit->SetSelByPlaces(place, place);
                edit->SetRichTextAlignment(3);
            }
            edit->SelectNone();
        }
    } else {
        // The lines grow from their common edge, as far as the page lets them.
        float x0 = boxes[0].x0;
        float x1 = boxes[0].x1;
        for (const Rect& b : boxes) {
            x0 = std::min(x0, b.x0);
            x1 = std::max(x1, b.x1);
        }
        if (cursor.alignment == 2) {
            plate.x1 = x1;
            plate.x0 = std::min(x0, setup.pageBox.x0);
        } else {
            // The plate must stay symmetric about the text's centre, so the nearer page edge
            // limits both sides. On a page from 0 to 600, text from 250 to 450 has its centre at
            // 350 and room for 250 each way, which gives a plate from 100 to 600. It never gets
            // narrower than the text.
            const float centre = (x0 + x1) / 2;
            const float half = std::max(
                (x1 - x0) / 2, std::min(centre - setup.pageBox.x0, setup.pageBox.x1 - centre));
            plate.x0 = centre - half;
            plate.x1 = centre + half;
        }
        edit->SelectAll();
        edit->SetRichTextAlignment(cursor.alignment);
        edit->SelectNone();
    }
    edit->SetPlateRect(plate, false, 0);
    arrs.plateRect = plate;
    if (arrs.cell.found)
        if (IFX_Edit_Iterator* it = edit->GetIterator()) {
            // The edit's iterator is moved to the start to read the first word's scale, and its
            // old place is put back afterwards. A scale of 0, as position blanks and markers have,
            // is not taken over.
            const CFVT_WordPlace saved = it->GetAt();
            it->SetAt(CFVT_WordPlace(0, 0, -1));
            CFVT_WordData w;
            if (it->NextWord() && it->GetWord(w) && w.WordProps.fHorzScale > 0)
                arrs.cellScale = w.WordProps.fHorzScale;
            it->SetAt(saved);
        }
    // The undo history is cleared once text and alignment are in, so that undo begins with the
    // user's first change.
    edit->ResetUndo();
    // A line of its own (or a stack of one-line paragraphs: a title, its subtitle) grows to the
    // page's edge rather than wrap.
    const bool oneLineSections = cursor.alignment == 0 &&
        std::adjacent_find(sections.begin(), sections.end()) == sections.end();
    if (m_paragraphs.size() == 1 && cursor.alignment == 0 &&
        (arrs.lines.size() == 1 || oneLineSections)) {
        // This cannot undo the margin of a justified section: JustifiedSections needs two lines in
        // one section, and here each section has a single line.
        plate.x1 = setup.pageBox.x1;
        edit->SetPlateRect(plate, false, 0);
        arrs.plateRect = plate;
    }
    edit->Paint();
    // An edit re-flows the paragraph within the lines it has where it can (the text below it
    // stays where it is).
    if (IFX_VariableText* vt = edit->GetVariableText())
        vt->KeepLineCounts();
    // Read last, because the plate changes above can move the content.
    arrs.loadedRect = edit->GetContentRect();
}

// Inserts a line join or a section break that looks like the text before it: size, offset, font
// and mark group come from the previous word in the cursor. A character code of -1 tells it apart
// from text that was on the page.
void CPDE_CE_ParaRichEdit::InsertSeparator(
    IFX_Edit* edit, const QString& text, const CPDE_CE_LineCursor& cursor, int charset, int color)
{
    const float vertOffset = cursor.prevOffsetY;
    const float size = cursor.prevFontSize;
    const int fontIndex = cursor.prevFontIndex;
    CFVT_WordProps props;
    int font = fontIndex;
    int cs = charset;
    // An embedded font may lack a blank, so SpaceFontIndex chooses the font for it. The charset is
    // worked out anew only if that choice differs, as the one passed in belongs to another font.
    if (cursor.prevType3OrEmbedded) {
        font = SpaceFontIndex(fontIndex);
        if (font != fontIndex)
            cs = m_fontMap ? m_fontMap->CharsetFromUnicode(u' ', 1) : 1;
    }
    props.nFontIndex = font;
    props.fFontSize = size;
    props.dwWordColor = color;
    props.nWordStyle = kMarkerStyle;
    // A space at a line join is as wide as the text's own, for when the lines are joined; at a
    // line end it hangs past the line (the engine does not count it).
    props.fHorzScale = text == QStringLiteral(" ") ? cursor.prevScale : 1;
    props.fExtraSpace = 0;
    props.fVertOffset = vertOffset;
    props.nCarriedIndex = -1;
    props.nCharCode = -1;
    props.wAlpha = 255;
    props.nMarkGroup = cursor.markGroup;
    edit->InsertText(text, cs, nullptr, &props, false, 0, 0);
}

// A marker holds the page's line break without taking width, hence the scale of 0. With
// hyphenBreak it also records that the break split a word.
void CPDE_CE_ParaRichEdit::InsertMarker(
    IFX_Edit* edit, const CPDE_CE_LineCursor& cursor, bool hyphenBreak)
{
    CFVT_WordProps props;
    props.nFontIndex = 0;
    props.fFontSize = cursor.prevFontSize;
    props.dwWordColor = 0;
    props.nWordStyle = kMarkerStyle | (hyphenBreak ? kVT_StyleHyphenBreak : 0);
    props.fHorzScale = 0;
    props.fExtraSpace = 0;
    props.fVertOffset = cursor.prevOffsetY;
    props.nCarriedIndex = -1;
    props.nCharCode = -1;
    props.wAlpha = 255;
    props.nMarkGroup = cursor.markGroup;
    edit->InsertWord(kVT_MarkerWord, 1, &props, false, 0, 0);
}

// Turns one line's objects into words of the edit. The first character loaded on a line decides
// how the line joins the previous one: a space, a kept break or a new section. Later characters
// only add their gaps. The cursor carries the previous word and line between calls, so lines must
// be loaded in order.
void CPDE_CE_ParaRichEdit::LoadLineWords(ParaRichEditArrs& arrs, const CPDE_CE_ParaEditSetup& setup,
    const std::vector<int>& line, CPDE_CE_LineCursor& cursor, IFX_Edit* edit, bool firstLine)
{
    IPDE_PEPage* page = PageOf(setup);
    const Rect objectsBox = GetLineObjectsBox(setup, arrs, line, true);
    const float lineAscent = GetLineAscent(setup, arrs, line, true).first;
    // The caller copies lineBox to prevLineBox after the call, so handing back the previous box
    // makes the next line measure from the last one with text.
    if (line.empty()) {
        cursor.lineBox = cursor.prevLineBox;
        return;
    }
    cursor.insertedOnLine = false;
    cursor.sectionBreak = false;
    cursor.markerInserted = false;
    bool joinSeparator = false;
    bool joinChecked = false;
    float thisLineGap = 0;
    // The last character of the previous line, kept when the line starts afresh.
    const Rect lastLineCharBox = cursor.prevCharBox;
    Rect plate = arrs.plateRect;
    int color = cursor.prevColor;

    for (size_t k = 0; k < line.size(); ++k) {
        const int index = line[k];
        TextObject* object = arrs.objects[size_t(index)];
        const int group = markGroupOf(arrs, object);
        std::pair<float, float> words {0, 0};
        if (!firstLine) {
            words = MeasureFirstWords(object);
            thisLineGap = std::abs(cursor.prevLineObjectsBox.y0 - objectsBox.y1);
        }
        Rect visible;
        // An object that is clipped away altogether is skipped before its render mode is touched.
        // For the others, visible limits which characters are loaded.
        if (qx::contentedit::IsObjectClippedAway(page, object, &visible))
            continue;

        const CPDE_CE_FontUse use =
            m_objectFonts.count(object) ? m_objectFonts[object] : CPDE_CE_FontUse {};
        const int fontIndex = use.fontIndex;
        const auto& program = object->text.font ? object->text.font->program() : nullptr;
        const int charset =
            program && program->substitute() ? program->substitute()->charset : INT_MAX;
        const int mode = qx::contentedit::GetTextRenderModeEx(object);
        const int style = (qx::contentedit::IsItalicFont(object->text.font.get()) ? 0x40 : 0) |
            (qx::contentedit::IsBoldFont(object->text.font.get()) ? 0x40000 : 0);
        const float size = verticalSize(object);
        const int alpha = int(std::lround(object->general.fillAlpha * 255));
        const float scale = horizontalScale(object);
        std::int32_t wordColor = 0;
        std::int32_t strokeColor = 0;
        // Modes 0, 1 and 2 are fill, stroke and both. For stroke alone the word colour stays 0,
        // and that is also the value the paragraph test compares with the previous object.
        switch (object->text.renderMode) {
        case 0:
            wordColor = strokeColor = colorRef(object->color.fill);
            break;
        case 1:
            strokeColor = colorRef(object->color.stroke);
            break;
        case 2:
            wordColor = colorRef(object->color.fill);
            strokeColor = colorRef(object->color.stroke);
            break;
        default:
            break;
        }
        if (mode == 11)
            wordColor = colorRef(object->color.fill);
        color = wordColor;
        float lineWidth = 0;
        {
            // Stroke width relative to the text's vertical scale: a width of 0.5 with a = 4 and d
            // = 1 becomes 0.5 * 2 / 1 = 1. The max avoids a division by zero, and widths up to
            // 0.001 count as none.
            const Matrix m = textSpace(object);
            const float w = object->graph.lineWidth * std::sqrt(std::abs(m.a * m.d - m.b * m.c)) /
                std::max(1e-6f, std::sqrt(m.c * m.c + m.d * m.d));
            if (std::abs(w) > 0.001f)
                lineWidth = w;
        }

        auto full = arrs.fullBoxes.find(index);
        cursor.objectBox = full != arrs.fullBoxes.end() ? full->second : object->bounds();
        // Holds until a character has been inserted on this line, so an object that shows nothing
        // does not use up the line's start offset. Clearing prevCharBox makes the first gap 0.
        // Centred and right-aligned lines get no offset, since the alignment places them.
        if (k == 0 || !cursor.insertedOnLine) {
            cursor.prevCharBox = {};
            cursor.offsetX = cursor.alignment == 1 || cursor.alignment == 2
                ? 0.0f
                : cursor.objectBox.x0 - plate.x0;
        }
        // How far the object's baseline lies below the expected one. With a plate top of 712, a
        // line ascent of 9.6 and a baseline of 700, the expected baseline is 702.4 and the offset
        // 2.4. Later lines hang from the bottom of the previous line.
        cursor.offsetY =
            (firstLine ? plate.y1 : cursor.prevLineBox.y0) - lineAscent - cursor.objectBox.y0;
        const float descent = fontDescent(object) * size / 1000.0f;
        const float ascent = fontAscent(object) * size / 1000.0f;
        bool firstChar = true;
        const StatedAdjustments stated =
            object->vertical ? StatedAdjustments {} : statedAdjustments(object);
        int previousIndex = -1;

        for (int i = 0; i < int(object->chars.size()); ++i) {
            const QString text = GetCharText(object, i);
            if (text.isEmpty())
                continue;
            const char16_t c = text.at(0).unicode();
            if (isInvisibleControlChar(c))
                continue;
            const Point o = CharOrigin(object, i);
            const Rect charBox {o.x, o.y + descent, o.x + CharAdvance(object, i), o.y + ascent};
            if (!visible.isEmpty() &&
                (charBox.x1 < visible.x0 || charBox.x0 > visible.x1 || charBox.y1 < visible.y0 ||
                    charBox.y0 > visible.y1))
                continue;
            cursor.charBox = charBox;

            // A word the page broke at the previous line's end with a hyphen: no space joins the
            // halves; the word may break there again and is written joined where it does not.
            const bool hyphenated = !firstLine && !cursor.insertedOnLine &&
                (cursor.prevChar == u'-' || cursor.prevChar == 0x2010) &&
                QChar(cursor.charBeforePrev).isLetter() && QChar(c).isLower();
            // The join with the previous line.
            if (!firstLine && !joinChecked && !cursor.insertedOnLine) {
                // The join is examined once, at the first character loaded on the line. Where no
                // word break lies between the two characters, punctuation starts a new section and
                // other text gets a space; joinSeparator then keeps the test below from adding a
                // second one.
                joinChecked = true;
                if (!hyphenated && !IsWordBreakBetween(cursor.prevChar, c) && c != u' ') {
                    if (IsPunctuationChar(c)) {
                        InsertSeparator(edit, QStringLiteral("\n"), cursor, charset, color);
                        cursor.sectionBreak = true;
                    } else if (cursor.prevChar != u' ') {
                        InsertSeparator(edit, QStringLiteral(" "), cursor, charset, color);
                        joinSeparator = true;
                    }
                }
            }

            // Does a new paragraph start with this line?
            if (!firstLine && !cursor.insertedOnLine && !cursor.sectionBreak) {
                float firstOther = 0;
                const float blanks = MeasureLeadingBlanks(object, &firstOther);
                const float twice = 2 * (firstOther > 0 ? firstOther : 3);
                const float two = words.first + words.second;
                // Besides a change of font, size, colour, style or leading, an indent or an early
                // line end starts a paragraph. If the plate ends at 500, the last character at 430
                // and the next two words measure 30 and 25, they would have fitted (485), so the
                // break was meant. The plate may have grown during the line, so its current edge
                // counts.
                const bool newParagraph = std::abs(size - cursor.prevFontSize) >= 0.5f ||
                    !SameFontFamily(fontIndex, cursor.prevFontIndex) ||
                    wordColor != cursor.prevColor || style != cursor.prevStyle ||
                    (cursor.lineGap > 0.1f && std::abs(thisLineGap - cursor.lineGap) >= 5) ||
                    cursor.offsetX + blanks > twice || plate.x1 > lastLineCharBox.x1 + two ||
                    plate.x1 > cursor.prevLineObjectsBox.x1 + two ||
                    plate.width() > 2 * cursor.prevLineObjectsBox.width();
                if (!newParagraph) {
                    if (c != u' ' && cursor.prevChar != u' ' && !IsCJKCharacter(c) &&
                        !IsCJKCharacter(cursor.prevChar) && !joinSeparator && !hyphenated)
                        InsertSeparator(edit, QStringLiteral(" "), cursor, charset, color);
                    const bool centred = cursor.alignment == 1 || cursor.alignment == 2;
                    // Kept when the next word would have fitted: plate edge 500, previous end 460
                    // and a word of 30 give 502 > 490. Otherwise the line was simply full, and the
                    // edit may wrap it by itself.
                    if (hyphenated || centred ||
                        (plate.x1 + 2 > lastLineCharBox.x1 + words.first &&
                            plate.x1 + 2 > cursor.prevLineBox.x1 + words.first)) {
                        // A line ended early on the page: its break is kept.
                        InsertMarker(edit, cursor, hyphenated && !centred);
                        cursor.markerInserted = true;
                    } else {
                        cursor.markerInserted = false;
                    }
                } else {
                    CFVT_WordProps props;
                    props.nFontIndex = HelveticaIndex();
                    props.fFontSize = cursor.prevFontSize;
                    props.dwWordColor = color;
                    props.nWordStyle = kMarkerStyle;
                    props.fHorzScale = scale;
                    props.nCarriedIndex = -1;
                    props.nCharCode = -1;
                    props.wAlpha = 255;
                    props.nMarkGroup = cursor.markGroup;
                    edit->InsertText(QStringLiteral("\n"), 1, nullptr, &props, false, 0, 0);
                    cursor.sectionBreak = true;
                }
            }

            // Stays 0 at the start of a line, where prevCharBox was cleared and has no height.
            float gap = 0;
            if (charBox.height() > 0 && cursor.prevCharBox.height() > 0)
                gap = charBox.x0 - cursor.prevCharBox.x1;
            // Applies when the character just before this one in the object was loaded too. If one
            // was skipped as clipped or invisible, the distance on the page is used instead, as it
            // includes the skipped width.
            if (!firstChar && previousIndex == i - 1 && !stated.before.empty()) {
                // Within one string the gap is the one the content states, not the difference
                // of two rounded page positions: text read and written back keeps its numbers.
                const int before = int(object->chars[size_t(i - 1)].code);
                const int own = object->text.font ? object->text.font->widthOfCode(before) : 0;
                const int shown = m_fontMap && use.fontIndex >= 0
                    ? m_fontMap->GetCharWidth(use.fontIndex, before, 0)
                    : own;
                const double em = double(object->text.fontSize) / 1000.0;
                double spacing = object->text.charSpace;
                // PDF adds word spacing to the one-byte code 32 only, not to a space in a longer
                // code.
                if (before == 32 && stated.codeBytes == 1)
                    spacing += object->text.wordSpace;
                const double th = object->text.horizontalScale / 100.0;
                const double a = textSpace(object).a;
                // A positive TJ number moves text left, hence the minus. At size 10, Tz 100, a =
                // 1, equal widths and no spacing, a number of -120 gives a gap of 1.2. The term
                // own - shown makes up for an advance taken from the mapped font.
                gap =
                    float(a * th * ((own - shown) * em + spacing - stated.before[size_t(i)] * em));
            }
            if (charBox.x1 > plate.x1) {
                // The plate grows before the character goes in, with 2 to spare, so that the
                // page's line is not wrapped while it is being loaded. The bottom edge is treated
                // the same way.
                plate.x1 = charBox.x1 + 2;
                edit->SetPlateRect(plate, true, 0);
            }
            if (charBox.y0 < plate.y0) {
                plate.y0 = charBox.y0 - 2;
                edit->SetPlateRect(plate, true, 0);
            }
            // The line offset counts for the first loaded character only; after that just the gap
            // remains.
            float extra = (cursor.insertedOnLine ? 0 : cursor.offsetX) + gap;
            if (k == 0 && firstChar)
                extra += o.x - cursor.objectBox.x0;

            // A line that starts with a blank or a shift of more than 1 keeps its break, since its
            // start position would mean nothing after joining the line above.
            if (!firstLine && k == 0 && !cursor.insertedOnLine && !cursor.sectionBreak &&
                !cursor.markerInserted && (extra > 1 || c == u' ')) {
                InsertMarker(edit, cursor);
                cursor.markerInserted = true;
            }
            // A gap above 1 becomes a blank of its own, with scale 0 and all its width in
            // fExtraSpace; extra is then cleared so that the gap is not counted twice. A smaller
            // one, say 0.4, stays on the character. Before a real space no blank is added.
            if (extra > 1 && c != u' ') {
                CFVT_WordProps props;
                int font = fontIndex;
                int cs = charset;
                if (use.embedded) {
                    font = SpaceFontIndex(fontIndex);
                    if (font != fontIndex)
                        cs = m_fontMap ? m_fontMap->CharsetFromUnicode(u' ', 1) : 1;
                }
                props.nFontIndex = font;
                props.fFontSize = cursor.insertedOnLine ? cursor.prevFontSize : size;
                props.dwWordColor = color;
                props.nWordStyle = kMarkerStyle;
                props.fHorzScale = 0;
                props.fExtraSpace = extra;
                props.fVertOffset = cursor.insertedOnLine ? cursor.prevOffsetY : cursor.offsetY;
                props.nCarriedIndex = -1;
                props.nCharCode = -1;
                props.wAlpha = 255;
                props.nMarkGroup = group;
                edit->InsertText(QStringLiteral(" "), cs, nullptr, &props, false, 0, 0);
                extra = 0;
            }

            CFVT_WordProps props;
            props.nFontIndex = fontIndex;
            props.fFontSize = size;
            props.dwWordColor = wordColor;
            props.dwStrokeColor = strokeColor;
            props.nScriptType = 0;
            props.nWordStyle = style |
                (line.size() > 1 && fontAscent(object) - fontDescent(object) > 2000 ? kMarkerStyle
                                                                                    : 0);
            props.fHorzScale = scale;
            props.fWordSpace = 0;
            props.fExtraSpace = extra;
            props.fVertOffset = cursor.offsetY;
            props.nProperty14 = mode;
            props.nCarriedIndex = -1;
            props.fCarriedValue = lineWidth;
            // The page's own code is kept beside the Unicode value, so glyphs whose text is just
            // 0xFFFF remain distinct.
            props.nCharCode = int(object->chars[size_t(i)].code);
            props.wAlpha = std::uint16_t(std::clamp(alpha, 0, 255));
            props.nMarkGroup = group;
            edit->InsertWord(c, charset, &props, false, 0, 0);

            cursor.prevFontSize = size;
            cursor.prevScale = scale;
            // Must come before prevChar is overwritten: the hyphen test needs the letter in front
            // of the hyphen.
            cursor.charBeforePrev = cursor.prevChar;
            cursor.prevChar = c;
            cursor.prevFontIndex = fontIndex;
            // From here on the line counts as started, which turns off the join, hyphen and
            // paragraph tests for its remaining characters.
            cursor.insertedOnLine = true;
            cursor.prevCharBox = charBox;
            cursor.prevOffsetY = cursor.offsetY;
            firstChar = false;
            previousIndex = i;
        }
        // Mode 3 is invisible text: the edit now shows these characters, and the page object would
        // draw them a second time. Colours and mode have been read above, and savedModes holds the
        // old value.
        object->text.renderMode = 3;
        if (cursor.insertedOnLine)
            cursor.lastObjectBox = cursor.objectBox;
        else
            cursor.objectBox = cursor.lastObjectBox;
        cursor.prevFontSize = size;
        cursor.prevType3OrEmbedded = use.embedded;
        cursor.prevColor = wordColor;
        cursor.prevStyle = style;
        // Set after the object's characters, so that a separator at the next join carries the
        // marks of the text before it.
        cursor.markGroup = group;
    }
    if (!cursor.insertedOnLine)
        cursor.lineBox = cursor.prevLineBox;
    // After a section break the spacing starts anew: with 0 the next line is not compared, and its
    // own gap becomes the reference.
    cursor.lineGap = cursor.sectionBreak ? 0 : thisLineGap;
    cursor.prevLineObjectsBox = objectsBox;
    // Hands the grown plate on to the next line and to LoadParagraphText.
    arrs.plateRect = plate;
}
