// Edit content as page objects.
#include "richtext/edit_pageobjects.h"

#include "pdfcore/font.h"
#include "richtext/edit.h"
#include "richtext/edit_appstream.h"
#include "richtext/edit_output.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

using qx::pdfcore::Color;
using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::PathSegment;
using qx::pdfcore::TextPiece;

namespace {

// Turns the words of an edit into text and rectangle objects in a CPDF_PageObjects list. The
// generators walk the words with WalkEditPlaces, gather neighbours that can share one text object
// into a Run, and write that run when a word does not fit it and once more after the walk. Writing
// goes through GetRunCharCodes, which turns characters into font codes, and then AddTextObject. In
// paragraph output, underline and strike-out grow beside the runs as bands that flushBand adds as
// filled rectangles. The list owns what is added; the out lists hold plain pointers into it.
constexpr int kMaxRunChars = 512;
const Matrix kQuarterTurn {0, -1, 1, 0, 0, 0};

// Drops the top byte, so 0x80FF0000 gives components 1, 0, 0. AddTextObject reads the alpha of its
// fill colour separately.
Color rgbColor(std::uint32_t argb)
{
    Color c;
    c.components = {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
        float(argb & 0xFF) / 255.0f};
    return c;
}

bool isComposite(const CPDF_Font& font)
{
    return font.dictionary().get("Subtype").isName("Type0");
}

CFX_FloatRect moved(const CFX_FloatRect& r, const CFX_FloatPoint& by)
{
    return {r.x0 + by.x, r.y0 + by.y, r.x1 + by.x, r.y1 + by.y};
}

// The words of a run: displayed characters, known codes and kernings.
struct Run {
    // The three lists run in parallel, one entry per character, because GetRunCharCodes reads them
    // with the same index. A word added to one must be added to all three.
    QString chars;
    std::vector<int> knownCodes;
    std::vector<float> kernings;
    void clear()
    {
        chars.clear();
        knownCodes.clear();
        kernings.clear();
    }
};

// The run's font and its codes, with the kernings of the characters kept.
std::shared_ptr<CPDF_Font> GetRunCharCodes(IFX_Edit_FontMap* map, int fontIndex, const Run& run,
    std::vector<std::uint32_t>& codes, std::vector<float>& kernings)
{
    codes.clear();
    kernings.clear();
    // The map is asked with the characters of the whole run, so one font serves the run. Without a
    // font the codes stay empty and AddTextObject adds nothing.
    CPDF_Font* pdfFont = map ? map->GetPDFFontObject(fontIndex, run.chars, 0) : nullptr;
    if (!pdfFont)
        return nullptr;
    // Shares ownership so the font outlives the raw pointer while the run is written. This needs a
    // font that a shared_ptr already owns; otherwise shared_from_this throws.
    std::shared_ptr<CPDF_Font> font = pdfFont->shared_from_this();
    const bool lookUp = !IsBareSingleByteFont(*font);
    for (qsizetype i = 0; i < run.chars.size(); ++i) {
        int code = run.knownCodes[std::size_t(i)];
        // -1 means the word carries no code of its own. It is then looked up by its Unicode value,
        // or that value itself is the code in a bare single-byte font.
        if (code == -1)
            code = lookUp ? font->codeOfUnicode(run.chars[i].unicode()) : run.chars[i].unicode();
        // A character left with a negative code is dropped together with its kerning, so the two
        // output lists stay aligned but can be shorter than the run. Three characters with the
        // second unknown give two codes.
        if (code < 0)
            continue;
        codes.push_back(std::uint32_t(code));
        kernings.push_back(run.kernings[std::size_t(i)]);
    }
    return font;
}

void flushBand(CPDF_PageObjects& objects, CFX_FloatRect& band, std::uint32_t color,
    std::vector<CPDF_PathObject*>& out)
{
    // A band of no width counts as empty, so flushing twice, or before the first decorated word,
    // adds nothing.
    if (band.x0 != band.x1) {
        if (CPDF_PathObject* p = AddRectPathObject(objects, band, color))
            out.push_back(p);
    }
    band = {};
}

}  // namespace

// Builds one text object and returns a pointer that the object list owns. With no codes or no font
// it returns null and leaves both the list and insertPos as they were.
CPDF_TextObject* AddTextObject(CPDF_PageObjects& objects, std::uint32_t fillColor,
    std::uint32_t strokeColor, CPDF_Font* font, float fontSize, float charSpace, float horzScale,
    const CFX_FloatPoint& position, const std::vector<std::uint32_t>& codes,
    const std::vector<float>& kernings, int renderMode, int* insertPos, float lineWidth,
    float wordSpace)
{
    if (codes.empty() || !font)
        return nullptr;
    auto t = std::make_unique<CPDF_TextObject>();
    const bool composite = isComposite(*font);
    t->text.font = font->shared_from_this();
    t->text.fontName = "FXF" + std::to_string(font->dictionary().objectNumber());
    t->text.fontSize = fontSize;
    t->text.charSpace = charSpace;
    // In PDF, word spacing applies to the single-byte code 32, so a composite font, written here
    // with two-byte codes, gets none. Type 3 fonts get none here either.
    t->text.wordSpace = composite || font->isType3() ? 0 : wordSpace;
    // Mode 11 is not written as such: it becomes mode 2, fill then stroke, with a line width taken
    // from the font size. At size 14 the width is 14 / 35 = 0.4, whatever non-negative lineWidth
    // was passed.
    t->text.renderMode = renderMode == 11 ? 2 : renderMode;
    // Horizontal scaling goes into the matrix and not into the text state, so the character
    // origins computed below do not include it. A horzScale of 50 gives a first entry of 0.5.
    t->textMatrix = Matrix {horzScale / 100.0f, 0, 0, 1, position.x, position.y};
    if (lineWidth >= 0)
        t->graph.lineWidth = renderMode == 11 ? fontSize / 35.0f : lineWidth;
    t->color.fill = rgbColor(fillColor);
    t->color.stroke = rgbColor(strokeColor);
    // The alpha of the fill colour serves fill and stroke alike; the top byte of strokeColor is
    // not read. An alpha below 1 also needs the ExtGState, where CA is the stroke value and ca the
    // fill value.
    const float alpha = float(fillColor >> 24) / 255.0f;
    t->general.fillAlpha = t->general.strokeAlpha = alpha;
    if (alpha < 1) {
        const qx::pdfcore::Document& doc = font->document();
        Object gs = Object::newDictionary(doc);
        gs.set("Type", Object::name("ExtGState"));
        gs.set("CA", Object::real(alpha));
        gs.set("ca", Object::real(alpha));
        t->general.extGStates.push_back({"FXGS", gs, {}, false});
    }
    // Codes as strings, split where a kerning moves the next character. The characters'
    // origins are in text space, as the content reader gives them.
    const float th = t->text.horizontalScale / 100.0f;
    float origin = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const float kerning = i < kernings.size() ? kernings[i] : 0;
        // Kerning is in thousandths of the font size and is subtracted, as in a PDF TJ array: -250
        // at size 12 moves the next character 3 units forward. The adjustment piece must come
        // before the character it moves.
        if (kerning != 0) {
            t->pieces.push_back({{}, kerning, true});
            origin -= kerning / 1000.0f * fontSize * th;
        }
        if (t->pieces.empty() || t->pieces.back().isAdjustment)
            t->pieces.push_back({});
        QByteArray& bytes = t->pieces.back().codes;
        // Composite codes take two bytes, high byte first: 0x1234 becomes 0x12 0x34. Other fonts
        // get the low byte alone.
        if (composite)
            bytes += char((codes[i] >> 8) & 0xFF);
        bytes += char(codes[i] & 0xFF);
        // The origin is stored before the advance is added, so it is where this character starts.
        // A width of 500 at size 12 then moves the next one by 6 plus charSpace.
        t->chars.push_back({codes[i], font->glyphOfCode(int(codes[i])), origin});
        origin += (float(font->widthOfCode(int(codes[i]))) / 1000.0f * fontSize + charSpace) * th;
        if (codes[i] == 32 && !composite)
            origin += t->text.wordSpace * th;
    }
    CPDF_TextObject* raw = t.get();
    auto& list = objects.objects();
    if (insertPos) {
        // The object goes right after *insertPos, and its index is stored back, so repeated calls
        // keep their order. -1 inserts at the front, and a position past the end is clamped to an
        // append.
        const int at = std::clamp(*insertPos + 1, 0, int(list.size()));
        list.insert(list.begin() + at, std::move(t));
        *insertPos = at;
    } else {
        list.push_back(std::move(t));
    }
    return raw;
}

CPDF_PathObject* AddRectPathObject(
    CPDF_PageObjects& objects, const CFX_FloatRect& rect, std::uint32_t color)
{
    auto p = std::make_unique<CPDF_PathObject>();
    PathSegment s;
    s.kind = PathSegment::Rectangle;
    s.p[0] = {rect.x0, rect.y0};
    // The second point of a Rectangle segment holds width and height, not the opposite corner: x0
    // = 10 and x1 = 50 give 40.
    s.p[1] = {rect.x1 - rect.x0, rect.y1 - rect.y0};
    p->path.segments.push_back(s);
    p->fill = CPDF_PathObject::EvenOdd;
    p->stroke = false;
    p->color.fill = rgbColor(color);
    CPDF_PathObject* raw = p.get();
    objects.objects().push_back(std::move(p));
    return raw;
}

// Writes the range in the single colour given and at the edit's font size; colours and sizes of
// single words are not used. A run ends where the line or the font changes. Without an edit,
// iterator or font map, out is left empty.
void GenerateEditPageObjects(CPDF_PageObjects& objects, IFX_Edit* edit,
    const CFX_FloatPoint& offset, const CFVT_WordRange* range, std::uint32_t color,
    std::vector<CPDF_PageObject*>& out)
{
    out.clear();
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    IFX_Edit_FontMap* map = edit ? edit->GetFontMap() : nullptr;
    if (!it || !map)
        return;
    const float size = edit->GetFontSize();
    const bool vertical = edit->IsVerticalWriting();
    Run run;
    int runFont = -1;
    CFVT_WordPlace runPlace;
    CFX_FloatPoint runOrigin;
    auto emitRun = [&] {
        if (run.chars.isEmpty())
            return;
        std::vector<std::uint32_t> codes;
        std::vector<float> kernings;
        const std::shared_ptr<CPDF_Font> font = GetRunCharCodes(map, runFont, run, codes, kernings);
        const CFX_FloatPoint at {offset.x + runOrigin.x, offset.y + runOrigin.y};
        // The font is read only when an object came back, which implies that it is not null. The
        // kernings passed are zeros, one for each code that was kept.
        if (CPDF_TextObject* t = AddTextObject(objects, color, 0, font.get(), size, 0, 100, at,
                codes, std::vector<float>(codes.size(), 0.0f), 0, nullptr, 1, 0)) {
            if (vertical && font->writingMode() != 1)
                t->transform(kQuarterTurn);
            out.push_back(t);
        }
        run.clear();
    };
    WalkEditPlaces(it, range, [&](const CFVT_WordPlace& place) {
        CFVT_WordData word;
        if (!it->GetDisplayWord(word) || word.wDisplayWord == kVT_HiddenWord)
            return;
        if (run.chars.isEmpty() || place.LineCmp(runPlace) != 0 || word.nFontIndex != runFont) {
            // Must come before runFont and runOrigin change, since emitRun reads them for the run
            // being closed. On an empty run it does nothing.
            emitRun();
            runFont = word.nFontIndex;
            runPlace = place;
            runOrigin = word.ptWord;
        }
        run.chars += QChar(word.wDisplayWord);
        run.knownCodes.push_back(word.WordProps.nCharCode);
        // The value is not used for output here, but GetRunCharCodes reads one kerning for every
        // character.
        run.kernings.push_back(0);
    });
    emitRun();
}

void GenerateParagraphPageObjects(CPDF_PageObjects& objects, IFX_Edit* edit,
    const CFX_FloatPoint& offset, const CFVT_WordRange* range,
    std::vector<CPDF_TextObject*>& textObjects, int& insertPos,
    std::vector<CPDF_PathObject*>& pathObjects, std::vector<int>* markGroups)
{
    // Cleared before the checks below, so a missing edit or map leaves these lists empty.
    // pathObjects is not cleared: new bands are appended to what it holds.
    textObjects.clear();
    if (markGroups)
        markGroups->clear();
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    IFX_Edit_FontMap* map = edit ? edit->GetFontMap() : nullptr;
    if (!it || !map)
        return;
    const bool vertical = edit->IsVerticalWriting();
    CFVT_WordProps runProps;
    std::uint32_t runColor = 0xFF000000u;
    CFVT_WordPlace runPlace;
    CFVT_WordData runFirst;
    Run run;
    CFX_FloatRect underline;
    CFX_FloatRect crossout;
    CFVT_WordPlace previousPlace;
    std::uint32_t lastColor = runColor;

    auto emitRun = [&] {
        if (run.chars.isEmpty())
            return;
        std::vector<std::uint32_t> codes;
        std::vector<float> kernings;
        const std::shared_ptr<CPDF_Font> font =
            GetRunCharCodes(map, runProps.nFontIndex, run, codes, kernings);
        CFX_FloatPoint origin = runFirst.ptWord;
        bool turn = false;
        if (vertical && font) {
            if (font->writingMode() == 1) {
                // A font with vertical writing is placed by the middle of the word's width and its
                // ascent: a word at (100, 200), 12 wide with ascent 9, starts at (106, 209).
                origin = {runFirst.ptWord.x + runFirst.fWidth * 0.5f,
                    runFirst.ptWord.y + runFirst.fAscent};
            } else {
                // Other fonts are turned after placing, so the origin is turned the opposite way
                // first. With a zero offset, (10, 20) is placed at (-20, 10), and the quarter turn
                // brings it back to (10, 20).
                origin = {-runFirst.ptWord.y, runFirst.ptWord.x};
                turn = true;
            }
        }
        const CFX_FloatPoint at {offset.x + origin.x, offset.y + origin.y};
        if (CPDF_TextObject* t = AddTextObject(objects, runColor,
                EditARGB(runProps.wAlpha, runProps.dwStrokeColor), font.get(), runProps.fFontSize,
                runProps.fCharSpace, runProps.fHorzScale, at, codes, kernings, runProps.nProperty14,
                &insertPos, runProps.fCarriedValue, runProps.fWordSpace)) {
            if (turn)
                t->transform(kQuarterTurn);
            textObjects.push_back(t);
            // Pushed only along with a text object, so markGroups and textObjects match index by
            // index even when a run gives no object.
            if (markGroups)
                markGroups->push_back(runProps.nMarkGroup);
        }
        run.clear();
    };
    // The band of one decoration bit before the word joins it.
    auto decorate = [&](CFX_FloatRect& band, int bit, const CFVT_WordData& word,
                        const CFVT_WordProps& w, std::uint32_t color) {
        // A word without this style bit closes the band. runColor is still the colour of the words
        // before it, because addWord calls this before it takes over the new word's colour.
        if (!(w.nWordStyle & bit)) {
            flushBand(objects, band, runColor, pathObjects);
            return;
        }
        if (word.WordPlace.LineCmp(previousPlace) != 0 || w.nScriptType != runProps.nScriptType ||
            w.nFontIndex != runProps.nFontIndex || color != runColor ||
            w.fExtraSpace - word.fWidth >= 0.0001f ||
            std::fabs(w.fExtraSpace - runProps.fVertOffset) >= 0.0001f)
            flushBand(objects, band, runColor, pathObjects);
        // The offset is applied to a copy of the word, so the band is already in page position and
        // flushBand adds it unchanged.
        CFVT_WordData shifted = word;
        shifted.ptWord = {word.ptWord.x + offset.x, word.ptWord.y + offset.y};
        AddDecorationBand(shifted, band, vertical, bit);
    };

    // A space in another font than the text around it is written as a move of the text
    // position, never as a run of its own: `pending` is the advance of such spaces after the
    // run, `held` a space that starts a line, written only if the word after it is in its font.
    float pending = 0;
    bool held = false;
    CFVT_WordPlace heldPlace;
    CFVT_WordData heldWord;
    // The spaces written as `pending`: when the word after them is in their font (and not the
    // run's) they begin its run as the characters they are.
    std::vector<std::pair<CFVT_WordPlace, CFVT_WordData>> moved;

    auto addWord = [&](const CFVT_WordPlace& place, const CFVT_WordData& word) {
        CFVT_WordProps w = word.WordProps;
        // The word's own size replaces the one in its properties, so both the comparison with the
        // run and the text object use it.
        w.fFontSize = word.fFontSize;
        const std::uint32_t color = EditARGB(w.wAlpha, w.dwWordColor);
        // Everything a text object states once must match, since a run has one font, size, colour
        // and spacing. Only the vertical offset has a tolerance. The length cap makes the 513th
        // character start a new run.
        const bool continues = !run.chars.isEmpty() && place.LineCmp(runPlace) == 0 &&
            w.nFontIndex == runProps.nFontIndex && w.nWordStyle == runProps.nWordStyle &&
            w.nScriptType == runProps.nScriptType && w.dwStrokeColor == runProps.dwStrokeColor &&
            w.dwWordColor == runProps.dwWordColor && w.fFontSize == runProps.fFontSize &&
            w.fCharSpace == runProps.fCharSpace && w.fWordSpace == runProps.fWordSpace &&
            w.fHorzScale == runProps.fHorzScale &&
            std::fabs(w.fVertOffset - runProps.fVertOffset) <= 0.01f &&
            w.nProperty14 == runProps.nProperty14 && run.chars.size() < kMaxRunChars &&
            w.fCarriedValue == runProps.fCarriedValue && color == runColor &&
            w.nMarkGroup == runProps.nMarkGroup;
        // The bands are judged against the run the word follows.
        decorate(underline, kVT_StyleUnderline, word, w, color);
        decorate(crossout, kVT_StyleStrikeOut, word, w, color);
        // The old run is written with its own properties before they are overwritten. The new one
        // starts at its word's exact position, so a pending advance is no longer needed and would
        // move it twice.
        if (!continues) {
            emitRun();
            runProps = w;
            runColor = color;
            runPlace = place;
            runFirst = word;
            pending = 0;
        }
        // Kernings to a thousandth of the unit: what is finer is the rounding of positions,
        // and text written back keeps the numbers it was read with.
        run.kernings.push_back(run.chars.isEmpty() || word.fFontSize == 0
                ? 0
                : std::round(
                      -(w.fExtraSpace + word.fJustify + pending) * 1000 / word.fFontSize * 1000) /
                    1000);
        pending = 0;
        run.chars += QChar(word.wDisplayWord);
        run.knownCodes.push_back(w.nCharCode);
        previousPlace = place;
        lastColor = color;
    };

    WalkEditPlaces(it, range, [&](const CFVT_WordPlace& place) {
        CFVT_WordData word;
        if (!it->GetDisplayWord(word) || word.Word == kVT_MarkerWord ||
            word.wDisplayWord == kVT_HiddenWord)
            return;
        // In vertical writing no word counts as a space here, so spaces go to addWord like other
        // characters.
        const bool space = word.wDisplayWord == u' ' && !vertical;
        const bool foreignSpace = space && !run.chars.isEmpty() && place.LineCmp(runPlace) == 0 &&
            word.WordProps.nFontIndex != runProps.nFontIndex;
        if (!foreignSpace && !moved.empty()) {
            const CFVT_WordProps& w = word.WordProps;
            // Holds when the word is on the run's line, in another font, and matches all the moved
            // spaces in font, style, size and colour. If it fails, the spaces stay a plain advance
            // in `pending`.
            const bool joins = !run.chars.isEmpty() && place.LineCmp(runPlace) == 0 &&
                w.nFontIndex != runProps.nFontIndex &&
                std::all_of(moved.begin(), moved.end(), [&](const auto& m) {
                    const CFVT_WordProps& p = m.second.WordProps;
                    return p.nFontIndex == w.nFontIndex && p.nWordStyle == w.nWordStyle &&
                        m.second.fFontSize == word.fFontSize && p.dwWordColor == w.dwWordColor;
                });
            if (joins) {
                // The run must be closed first: addWord then finds it empty and starts the new run
                // at the first space. `pending` is cleared because those spaces are now written as
                // characters.
                emitRun();
                pending = 0;
                for (const auto& [at, s] : moved)
                    addWord(at, s);
            }
            moved.clear();
        }
        if (held) {
            held = false;
            // A held space whose next word is on another line or in another font is dropped. No
            // position is lost, because that word starts a run at its own place.
            if (place.LineCmp(heldPlace) == 0 &&
                word.WordProps.nFontIndex == heldWord.WordProps.nFontIndex)
                addWord(heldPlace, heldWord);
        }
        if (space && run.chars.isEmpty()) {
            held = true;
            heldPlace = place;
            heldWord = word;
            return;
        }
        if (space && place.LineCmp(runPlace) == 0 &&
            word.WordProps.nFontIndex != runProps.nFontIndex) {
            // The whole advance of the space is added up and becomes part of the next character's
            // kerning if the run goes on. A space 3 wide before a word of size 12 adds -250.
            pending += word.fWidth + word.WordProps.fExtraSpace + word.fJustify;
            previousPlace = place;
            moved.emplace_back(place, word);
            return;
        }
        if (space && place.LineCmp(runPlace) != 0) {
            // A space that starts a line after a run waits for the word after it.
            emitRun();
            pending = 0;
            held = true;
            heldPlace = place;
            heldWord = word;
            return;
        }
        addWord(place, word);
    });
    // Runs are written only when another begins, so the last one is still waiting here. A space
    // still held, or an advance still pending, is not written.
    emitRun();
    flushBand(objects, underline, lastColor, pathObjects);
    flushBand(objects, crossout, lastColor, pathObjects);
}

// Adds one filled rectangle for each word the iterator returns, without joining neighbours into a
// band. An edit without a font map gets none.
void AddEditWordRectObjects(CPDF_PageObjects& objects, IFX_Edit* edit, const CFX_FloatPoint& offset,
    const CFVT_WordRange* range, std::uint32_t color)
{
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    if (!it || !edit->GetFontMap())
        return;
    WalkEditPlaces(it, range, [&](const CFVT_WordPlace&) {
        CFVT_WordData word;
        if (it->GetWord(word))
            AddRectPathObject(objects, moved(GetUnderlineRect(word), offset), color);
    });
}
