// Edit content as content-stream text.
#include "richtext/edit_appstream.h"

#include "pdfcore/font.h"
#include "pdfcore/number_format.h"
#include "richtext/edit.h"
#include "richtext/edit_output.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

using qx::pdfcore::formatF;
using qx::pdfcore::formatFloat;
using qx::pdfcore::formatG;

namespace {

std::string moveOperator(const CFX_FloatPoint& to, const CFX_FloatPoint& from)
{
    return formatFloat(to.x - from.x) + " " + formatFloat(to.y - from.y) + " Td\n";
}

CFX_FloatPoint plus(const CFX_FloatPoint& a, const CFX_FloatPoint& b)
{
    return {a.x + b.x, a.y + b.y};
}

// Bands are kept with y0 below y1 whichever edge the word's metrics name first.
CFX_FloatRect band(float left, float right, float a, float b)
{
    return CFX_FloatRect {left, std::min(a, b), right, std::max(a, b)};
}

struct Decorations {
    std::vector<std::pair<CFX_FloatRect, std::int32_t>> lines;
    CFX_FloatRect pending;
    std::int32_t color = 0;

    void flush(bool valid)
    {
        if (valid)
            lines.emplace_back(pending, color);
        pending = {};
    }
    std::string write() const
    {
        std::string out;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::int32_t previous = i == 0 ? lines[i].second + 255 : lines[i - 1].second;
            out += WriteDecorationLine(lines[i].first, lines[i].second, previous);
        }
        return out;
    }
};

// The run being collected and the font and pen state of the writer.
struct RunWriter {
    RunWriter(IFX_Edit_FontMap* fontMap, CFX_Edit_FontCache* fontCache)
        : map(fontMap)
        , cache(fontCache)
    {}

    IFX_Edit_FontMap* map;
    CFX_Edit_FontCache* cache;
    std::string text;
    QString run;
    int fontIndex = -1;
    CFX_FloatPoint pen;

    void flush()
    {
        if (run.isEmpty())
            return;
        int hex = 0;
        if (CPDF_Font* font = GetRunFont(run, map, fontIndex, cache, &hex)) {
            const QByteArray codes = EncodeRunChars(run, font);
            if (!codes.isEmpty())
                text += WriteTextShowOperator(codes, hex);
        }
        run.clear();
    }
    void moveTo(const CFX_FloatPoint& to, bool always)
    {
        if (always || to.x != pen.x || to.y != pen.y) {
            text += moveOperator(to, pen);
            pen = to;
        }
    }
    // The word record's font and size.
    void setFont(const CFVT_WordData& word)
    {
        text += WriteFontOperator(resourceName(word.nFontIndex), word.fFontSize);
        fontIndex = word.nFontIndex;
    }
    // A character placed and shown by itself; a break in the display order places it again.
    void showAlone(
        const CFVT_WordData& word, const CFX_FloatPoint& to, int previousOrder, char16_t shown)
    {
        if (to.x != pen.x || to.y != pen.y)
            moveTo(to, false);
        else if (int(word.nDisplayOrder) != previousOrder + 1)
            moveTo(to, true);
        if (word.nFontIndex != fontIndex)
            setFont(word);
        run += QChar(shown);
        flush();
    }
    std::string resourceName(int index) const
    {
        std::string name;
        if (map)
            map->GetFontResourceName(name, index);
        return name;
    }
};

}  // namespace

bool IsBareSingleByteFont(const CPDF_Font& font)
{
    const qx::pdfcore::Object& dict = font.dictionary();
    return !font.isType3() && !dict.get("Subtype").isName("Type0") && !dict.contains("Encoding") &&
        !dict.contains("ToUnicode");
}

std::string WriteFontOperator(const std::string& resourceName, float size)
{
    if (resourceName.empty() || !(size > 0))
        return {};
    return "/" + resourceName + " " + formatFloat(size) + " Tf\n";
}

std::string WriteTextShowOperator(const QByteArray& codes, int hex)
{
    std::string out;
    if (hex == 1)
        qx::pdfcore::appendHexString(out, codes);
    else
        qx::pdfcore::appendLiteralString(out, codes);
    return out + " Tj\n";
}

std::string WriteFillColorOperator(std::int32_t color)
{
    return " " + formatG((color & 0xFF) / 255.0) + " " + formatG(((color >> 8) & 0xFF) / 255.0) +
        " " + formatG(((color >> 16) & 0xFF) / 255.0) + " rg\n";
}

std::string WriteDecorationLine(
    const CFX_FloatRect& band, std::int32_t color, std::int32_t previousColor)
{
    std::string out;
    if (color != previousColor) {
        out += " " + formatG((color & 0xFF) / 255.0) + " " +
            formatG(((color >> 8) & 0xFF) / 255.0) + " " + formatG(((color >> 16) & 0xFF) / 255.0) +
            " RG\n";
    }
    const float middle = (band.y0 + band.y1) / 2;
    out += formatF(std::fabs(band.y1 - band.y0)) + " w\n" + formatF(band.x0) + " " +
        formatF(middle) + " m\n" + formatF(band.x1) + " " + formatF(middle) + " l\nS\n";
    return out;
}

CPDF_Font* GetRunFont(const QString& chars, IFX_Edit_FontMap* fontMap, int fontIndex,
    CFX_Edit_FontCache* fontCache, int* hex)
{
    if (!fontMap)
        return nullptr;
    CPDF_Font* font = fontMap->GetPDFFontObject(fontIndex, chars, 0);
    if (font && fontCache) {
        const bool known = std::any_of(fontCache->begin(), fontCache->end(),
            [font](const auto& entry) { return entry.first == font; });
        if (!known) {
            std::string name;
            fontMap->GetFontResourceName(name, fontIndex);
            fontCache->emplace_back(font, name);
        }
    }
    if (hex)
        *hex = fontMap->FontNeedsEmbedding(fontIndex);
    return font;
}

QByteArray EncodeRunChars(const QString& chars, CPDF_Font* font)
{
    QByteArray out;
    if (!font)
        return out;
    const bool bare = IsBareSingleByteFont(*font);
    const bool twoBytes = font->dictionary().get("Subtype").isName("Type0");
    for (const QChar c : chars) {
        if (bare) {
            out += char(c.unicode() & 0xFF);
            continue;
        }
        const int code = font->codeOfUnicode(c.unicode());
        if (code < 0)
            continue;
        if (twoBytes)
            out += char((code >> 8) & 0xFF);
        out += char(code & 0xFF);
    }
    return out;
}

CFX_FloatRect GetUnderlineRect(const CFVT_WordData& word)
{
    return band(word.ptWord.x, word.ptWord.x + word.fWidth, word.ptWord.y + 0.25f * word.fDescent,
        word.ptWord.y + 0.35f * word.fDescent);
}

CFX_FloatRect GetCrossoutRect(const CFVT_WordData& word)
{
    const float top = word.ptWord.y + (word.fAscent + word.fDescent) * 0.5f;
    return band(word.ptWord.x, word.ptWord.x + word.fWidth, top + 0.25f * word.fDescent, top);
}

void AddDecorationBand(const CFVT_WordData& word, CFX_FloatRect& target, bool vertical, int bit)
{
    const CFX_FloatRect r = bit == kVT_StyleUnderline
        ? GetUnderlineRect(word)
        : (bit == kVT_StyleStrikeOut ? GetCrossoutRect(word) : CFX_FloatRect {});
    const bool empty = vertical ? target.y0 == target.y1 : target.x0 == target.x1;
    if (empty) {
        target = r;
        return;
    }
    target = {std::min(target.x0, r.x0), std::min(target.y0, r.y0), std::max(target.x1, r.x1),
        std::max(target.y1, r.y1)};
}

std::string GetEditAppStream(IFX_Edit* edit, const CFX_FloatPoint& offset,
    const CFVT_WordRange* range, int continuous, char16_t subWord, CFX_Edit_FontCache* fontCache)
{
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    if (!it)
        return {};
    RunWriter w {edit->GetFontMap(), fontCache};
    int previousOrder = -1;
    CFVT_WordPlace previous;
    WalkEditPlaces(it, range, [&](const CFVT_WordPlace& place) {
        CFVT_WordData word;
        const bool hasWord = it->GetWord(word);
        if (hasWord && word.wDisplayWord == kVT_HiddenWord)
            return;
        const char16_t shown = subWord ? subWord : word.wDisplayWord;
        if (continuous) {
            if (place.LineCmp(previous) != 0 ||
                (hasWord && int(word.nDisplayOrder) != previousOrder + 1)) {
                w.flush();
                CFX_FloatPoint to;
                if (hasWord) {
                    to = plus(offset, word.ptWord);
                } else {
                    CFVT_LineData line;
                    it->GetLine(line);
                    to = plus(offset, line.ptLine);
                }
                w.moveTo(to, false);
            }
            if (!hasWord) {
                previous = place;
                previousOrder = -1;
                return;
            }
            if (word.nFontIndex != w.fontIndex) {
                w.flush();
                w.setFont(word);
            }
            w.run += QChar(shown);
        } else {
            if (!hasWord)
                return;
            w.showAlone(word, plus(offset, word.ptWord), previousOrder, shown);
        }
        previous = place;
        previousOrder = word.nDisplayOrder;
    });
    w.flush();
    if (w.text.empty())
        return {};
    std::string out;
    const float scale = edit->GetHorzScale();
    if (!VT_FloatEqual(scale, 100))
        out += formatFloat(scale) + " Tz\n";
    const float space = edit->GetCharSpace();
    if (!VT_FloatEqual(space, 0))
        out += formatFloat(space) + " Tc\n";
    return out + w.text;
}

std::string GetRichEditAppStream(IFX_Edit* edit, const CFX_FloatPoint& offset,
    const CFVT_WordRange* range, int continuous, char16_t, CFX_Edit_FontCache* fontCache)
{
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    if (!it)
        return {};
    const bool vertical = edit->IsVerticalWriting();
    RunWriter w {edit->GetFontMap(), fontCache};
    CFVT_WordProps current;
    float currentSize = 0;
    int previousOrder = -1;
    CFVT_WordPlace previous;
    Decorations underlines;
    Decorations crossouts;
    auto closeBands = [&] {
        underlines.flush(underlines.pending.x1 - underlines.pending.x0 != 0);
        crossouts.flush(!crossouts.pending.isEmpty());
    };
    WalkEditPlaces(it, range, [&](const CFVT_WordPlace& place) {
        CFVT_WordData word;
        const bool hasWord = it->GetWord(word);
        if (hasWord && word.wDisplayWord == kVT_HiddenWord)
            return;
        const CFVT_WordProps props = hasWord ? word.WordProps : CFVT_WordProps();
        const float size = hasWord ? word.fFontSize : 0;
        const int order = hasWord ? word.nDisplayOrder : 0;
        if (continuous) {
            const bool fontChanged = props.nFontIndex != current.nFontIndex || size != currentSize;
            const bool newRun = !hasWord || place.LineCmp(previous) != 0 ||
                std::fabs(props.fVertOffset - current.fVertOffset) > 0 ||
                props.nScriptType != current.nScriptType || fontChanged ||
                props.dwWordColor != current.dwWordColor ||
                props.fCharSpace != current.fCharSpace || props.fHorzScale != current.fHorzScale ||
                order != previousOrder + 1;
            if (newRun) {
                if (!w.run.isEmpty()) {
                    w.flush();
                    closeBands();
                }
                if (fontChanged && hasWord)
                    w.setFont(word);
                if (props.dwWordColor != current.dwWordColor)
                    w.text += WriteFillColorOperator(props.dwWordColor);
                CFX_FloatPoint to;
                if (hasWord) {
                    to = plus(offset, word.ptWord);
                    if (props.fHorzScale != current.fHorzScale)
                        w.text += formatFloat(props.fHorzScale) + " Tz\n";
                    if (props.fCharSpace != current.fCharSpace)
                        w.text += formatFloat(props.fCharSpace) + " Tc\n";
                } else {
                    CFVT_LineData line;
                    it->GetLine(line);
                    to = plus(offset, line.ptLine);
                }
                w.moveTo(to, true);
            }
            if (hasWord) {
                const bool underlined = props.nWordStyle & kVT_StyleUnderline;
                const bool struck = props.nWordStyle & kVT_StyleStrikeOut;
                if (underlined != bool(current.nWordStyle & kVT_StyleUnderline))
                    underlines.flush(underlines.pending.x1 - underlines.pending.x0 != 0);
                if (struck != bool(current.nWordStyle & kVT_StyleStrikeOut) &&
                    !crossouts.pending.isEmpty())
                    crossouts.flush(true);
                w.run += QChar(word.wDisplayWord);
                CFVT_WordData shifted = word;
                shifted.ptWord = plus(offset, word.ptWord);
                if (underlined) {
                    AddDecorationBand(shifted, underlines.pending, vertical, kVT_StyleUnderline);
                    underlines.color = props.dwWordColor;
                }
                if (struck) {
                    AddDecorationBand(shifted, crossouts.pending, vertical, kVT_StyleStrikeOut);
                    crossouts.color = props.dwWordColor;
                }
            }
            current = props;
            currentSize = size;
        } else {
            if (!hasWord)
                return;
            if (props.dwWordColor != current.dwWordColor) {
                w.text += WriteFillColorOperator(props.dwWordColor);
                current = props;
            }
            w.showAlone(word, plus(offset, word.ptWord), previousOrder, word.wDisplayWord);
        }
        previous = place;
        previousOrder = order;
    });
    if (!w.run.isEmpty()) {
        w.flush();
        closeBands();
    }
    return w.text + underlines.write() + crossouts.write();
}

std::string GetEditSelAppStream(
    IFX_Edit* edit, const CFX_FloatPoint& offset, const CFVT_WordRange* range)
{
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    if (!it || !range || range->BeginPos == range->EndPos)
        return {};
    std::string out;
    WalkEditPlaces(it, range, [&](const CFVT_WordPlace&) {
        CFVT_WordData word;
        CFVT_LineData line;
        if (!it->GetWord(word) || !it->GetLine(line))
            return;
        // Both parts of the offset move the rectangle.
        const float x = offset.x + word.ptWord.x;
        const float y = offset.y + line.ptLine.y + line.fLineDescent;
        out += formatFloat(x) + " " + formatFloat(y) + " " + formatFloat(word.fWidth) + " " +
            formatFloat(line.fLineAscent - line.fLineDescent) + " re\nf\n";
    });
    return out;
}
