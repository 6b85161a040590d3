// Drawing edits onto a render device.
#include "richtext/edit_draw.h"

#include "pdfcore/font.h"
#include "pdfcore/glyph_outline.h"
#include "richtext/edit.h"
#include "richtext/edit_appstream.h"
#include "richtext/edit_output.h"

#include <cmath>
#include <vector>

using qx::platform::DeviceColor;
using qx::platform::FillRule;
using qx::platform::GraphState;
using PlatformPath = qx::platform::PathData;
using qx::pdfcore::Matrix;
using qx::pdfcore::PathSegment;

namespace {

// Sends (x, y) to (y, -x): the baseline direction (1, 0) becomes (0, -1), a clockwise quarter turn
// where y grows upwards. It is meant for fonts that do not write vertically inside a vertical
// edit.
const Matrix kQuarterTurn {0, -1, 1, 0, 0, 0};

// Both matrix types multiply row vectors, so the six values pass over in order: x' = a*x + c*y + e
// and y' = b*x + d*y + f.
QTransform toQt(const Matrix& m)
{
    return QTransform(m.a, m.b, m.c, m.d, m.e, m.f);
}

// Saves the device state and narrows the clip to a rectangle that is not empty.
void beginDrawing(CFX_RenderDevice* device, const Matrix& user2Device, const CFX_FloatRect& clip)
{
    // Saving comes before the early return below, because the callers end with restoreState
    // whether or not a clip was set.
    device->saveState();
    if (!(clip.x0 < clip.x1 && clip.y0 < clip.y1))
        return;
    // mapRect returns the upright box around the mapped corners. A matrix that flips y still gives
    // a positive height, and a rotating one gives a box larger than the clip itself.
    const QRectF r =
        toQt(user2Device).mapRect(QRectF(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0));
    // Each edge becomes a whole number before the size is taken: edges at 10.7 and 20.9 turn into
    // 10 and 20, a width of 10.
    const int left = int(r.left()), top = int(r.top()), right = int(r.right()),
              bottom = int(r.bottom());
    device->setClipRect(QRect(left, top, right - left, bottom - top));
}

// The rectangle goes out as a path, so a rotating matrix turns the rectangle itself and not just
// its bounding box. The null graph state and the zero stroke colour leave a plain fill.
void fillRect(CFX_RenderDevice* device, const Matrix& user2Device, float left, float bottom,
    float right, float top, DeviceColor color)
{
    PlatformPath path;
    path.appendRect(left, bottom, right, top);
    const QTransform t = toQt(user2Device);
    device->drawPath(path, &t, nullptr, color, 0, FillRule::Winding);
}

void appendOutline(PlatformPath& out, const qx::pdfcore::PathData& outline)
{
    for (const PathSegment& s : outline.segments) {
        switch (s.kind) {
        case PathSegment::MoveTo:
            out.moveTo(s.p[0].x, s.p[0].y);
            break;
        case PathSegment::LineTo:
            out.lineTo(s.p[0].x, s.p[0].y);
            break;
        case PathSegment::CurveTo:
            out.bezierTo(s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y);
            break;
        case PathSegment::Close:
            out.closeFigure();
            break;
        // The second point holds width and height, not a corner: p[0] = (10, 20) with p[1] = (5,
        // 8) becomes the rectangle from (10, 20) to (15, 28).
        case PathSegment::Rectangle:
            out.appendRect(s.p[0].x, s.p[0].y, s.p[0].x + s.p[1].x, s.p[0].y + s.p[1].y);
            break;
        }
    }
}

// A glyph with its position as it stands before the text matrix of runPath is applied, so x is
// already divided by the horizontal scale.
struct GlyphOrigin {
    int glyph;
    float x;
    float y;
};

// The glyphs of a run's words at their origins; words without a glyph are left out.
std::vector<GlyphOrigin> glyphRun(IFX_Edit_FontMap* map, int fontIndex,
    const std::vector<CFVT_WordData>& words, const CFX_FloatPoint& offset, float horzScale,
    bool turned)
{
    std::vector<GlyphOrigin> out;
    for (const CFVT_WordData& w : words) {
        // A character code stored with the word wins; -1 means none is stored, and the font map
        // then derives one from the displayed character.
        const int code = w.WordProps.nCharCode != -1
            ? w.WordProps.nCharCode
            : map->CharCodeFromUnicode(fontIndex, w.wDisplayWord);
        const int glyph = map->GlyphFromCharCode(fontIndex, code);
        // Leaving a word out does not shift its neighbours, since each glyph carries its own
        // origin instead of adding up advances. Glyph 0 stays in.
        if (glyph < 0)
            continue;
        // The text matrix later multiplies x by horzScale / 100, so the position is divided by it
        // here and only the glyph shapes end up narrowed. With word x 50, offset 10 and scale 50
        // this gives 120, which the matrix brings back to 60. The scale must not be zero.
        const float x = (w.ptWord.x + offset.x) * 100 / horzScale;
        if (turned)
            out.push_back({glyph, offset.y - w.ptWord.y, x});
        else
            out.push_back({glyph, x, w.ptWord.y + offset.y});
    }
    return out;
}

// The outlines of a glyph run in user space.
PlatformPath runPath(const CFX_Font& font, const std::vector<GlyphOrigin>& glyphs, float size,
    const Matrix& textMatrix)
{
    PlatformPath path;
    for (const GlyphOrigin& g : glyphs) {
        // The first matrix acts first: the glyph is sized and moved to its origin, then the text
        // matrix scales, turns or places the result. Collecting the glyphs in one path lets a run
        // be drawn with a single call.
        const Matrix at = Matrix::concat(Matrix {size, 0, 0, size, g.x, g.y}, textMatrix);
        appendOutline(path, qx::pdfcore::glyphOutline(font, g.glyph, at));
    }
    return path;
}

// Without a variable text the answer is false, so the font counts as one that writes horizontally.
bool fontWritesVertically(IFX_Edit* edit, int fontIndex)
{
    IFX_VariableText* vt = edit->GetVariableText();
    return vt && vt->GetFontWritingMode(fontIndex) == 1;
}

// Selection of a place: after the selection's begin and not after its end; an empty selection
// keeps the last answer.
struct SelectionTest {
    // Must stay declared before `empty`, whose initialiser reads it; members are initialised in
    // the order of declaration.
    CFVT_WordRange sel;
    bool empty;
    bool selected = false;
    explicit SelectionTest(IFX_Edit* edit)
        : sel(edit->GetSelectWordRange())
        , empty(sel.BeginPos.WordCmp(sel.EndPos) == 0)
    {}
    bool at(const CFVT_WordPlace& place)
    {
        // A place stands behind its word, so a selection from word index 1 to 3 covers words 2 and
        // 3. For an empty selection the flag keeps its initial false and nothing is shown as
        // selected.
        if (!empty)
            selected = place.WordCmp(sel.BeginPos) > 0 && place.WordCmp(sel.EndPos) <= 0;
        return selected;
    }
};

// The 2-unit mark at the end of the line of a selected empty paragraph.
void drawLineEndMark(CFX_RenderDevice* device, const Matrix& m, IFX_Edit_Iterator* it,
    const CFX_FloatPoint& offset, bool vertical)
{
    // The line is read at the iterator's current place, so the caller must have the iterator
    // standing on the paragraph in question.
    CFVT_LineData line;
    if (!it->GetLine(line))
        return;
    const float x = line.ptLine.x + offset.x;
    const float y = line.ptLine.y + offset.y;
    // A vertical line runs downwards: its end lies at y minus the line width, and ascent and
    // descent extend sideways. Horizontally, a line at x 10 with offset 5 and width 0 gets its
    // mark from 15 to 17.
    if (vertical) {
        fillRect(device, m, x + line.fLineDescent, y - line.fLineWidth, x + line.fLineAscent,
            y - line.fLineWidth + 2, kEditSelectionColor);
    } else {
        fillRect(device, m, x + line.fLineWidth, y + line.fLineDescent, x + line.fLineWidth + 2,
            y + line.fLineAscent, kEditSelectionColor);
    }
}

// A word of horizontal writing that lies wholly left or right of the clip, by more than
// `margin` (room for glyphs that reach past their advance): it cannot show. A long line is
// drawn at the cost of what the clip shows.
bool outsideClip(const CFVT_WordData& word, const CFX_FloatPoint& offset, const CFX_FloatRect& clip,
    bool vertical, float margin)
{
    // Only x is compared, which says nothing useful about a vertical line, and an empty clip means
    // no limit. In both cases the word is kept.
    if (vertical || !(clip.x0 < clip.x1 && clip.y0 < clip.y1))
        return false;
    const float x = word.ptWord.x + offset.x;
    // With a clip from 100 to 200 and a margin of 12, a word of width 5 at x 80 ends at 85, below
    // 88, and is dropped; at x 84 it ends at 89 and is kept.
    return x + word.fWidth < clip.x0 - margin || x > clip.x1 + margin;
}

void fillBand(CFX_RenderDevice* device, const Matrix& m, CFX_FloatRect& band, DeviceColor color)
{
    // Equal x edges mean that nothing was collected. The band is emptied after the fill, so the
    // caller can go on collecting into the same variable.
    if (band.x0 != band.x1)
        fillRect(device, m, band.x0, band.y0, band.x1, band.y1, color);
    band = {};
}

}  // namespace

// Glyphs are gathered into runs of one font and colour and drawn when a run ends, while selection
// backgrounds are drawn at once. A word's background is thus on the device before its glyphs.
void DrawEditContent(CFX_RenderDevice* device, const CFX_Matrix* user2Device, IFX_Edit* edit,
    std::uint32_t textColor, std::uint32_t, const CFX_FloatRect& clip, const CFX_FloatPoint& offset,
    const CFVT_WordRange* range)
{
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    IFX_Edit_FontMap* map = edit ? edit->GetFontMap() : nullptr;
    // This return comes before the device state is saved, so there is nothing to restore.
    if (!device || !it || !map)
        return;
    const Matrix m = user2Device ? *user2Device : Matrix {};
    beginDrawing(device, m, clip);
    // With a character array or a positive character space, no word joins the run before it, and
    // each is drawn by itself.
    const bool continuous = edit->GetCharArray() == 0 && !(edit->GetCharSpace() > 0);
    const float size = edit->GetFontSize();
    const float scale = edit->GetHorzScale();
    const char16_t password = edit->GetPasswordChar();
    const bool vertical = edit->IsVerticalWriting();
    SelectionTest selection(edit);

    std::vector<CFVT_WordData> run;
    int runFont = -1;
    DeviceColor runColor = 0;
    CFVT_WordPlace previous;
    int previousOrder = -1;
    auto drawRun = [&] {
        if (run.empty())
            return;
        // A font without a program draws nothing, but the run is still cleared below, so its words
        // cannot slip into the next run.
        CFX_Font* font = map->GetFontProgram(runFont);
        if (font) {
            Matrix text;
            if (std::fabs(scale - 100) >= 0.0001f)
                text = Matrix {scale / 100, 0, 0, 1, 0, 0};
            if (vertical && !fontWritesVertically(edit, runFont))
                text = Matrix::concat(kQuarterTurn, text);
            const PlatformPath path =
                runPath(*font, glyphRun(map, runFont, run, offset, scale, false), size, text);
            const QTransform t = toQt(m);
            if (!path.isEmpty())
                device->drawPath(path, &t, nullptr, runColor, 0, FillRule::Winding);
        }
        run.clear();
    };

    WalkEditPlaces(it, range, [&](const CFVT_WordPlace& place) {
        const bool selected = selection.at(place);
        const DeviceColor color = selected ? 0xFFFFFFFFu : textColor;
        CFVT_WordData word;
        if (!it->GetWord(word)) {
            if (selected)
                drawLineEndMark(device, m, it, offset, false);
            return;
        }
        // Skipped words leave `previous` and `previousOrder` alone. The gap in display order then
        // keeps the words on either side from joining into one run.
        if (word.wDisplayWord == kVT_HiddenWord || outsideClip(word, offset, clip, vertical, size))
            return;
        if (selected) {
            CFVT_LineData line;
            if (it->GetLine(line)) {
                // The background spans the line's ascent and descent, not the word's, so
                // neighbouring words of different height get an even bar.
                fillRect(device, m, word.ptWord.x + offset.x,
                    line.ptLine.y + line.fLineDescent + offset.y,
                    word.ptWord.x + word.fWidth + offset.x,
                    line.ptLine.y + line.fLineAscent + offset.y, kEditSelectionColor);
            }
        }
        // The substitution has to follow the test for the hidden word above, which reads the same
        // field; done earlier, it would turn hidden words into visible password characters.
        if (password)
            word.wDisplayWord = password;
        // Display order must go up by exactly one: 4 followed by 5 continues a run, 4 followed by
        // 7 starts another.
        const bool joins = continuous && !run.empty() && place.LineCmp(previous) == 0 &&
            word.nFontIndex == runFont && color == runColor &&
            int(word.nDisplayOrder) == previousOrder + 1;
        if (!joins) {
            // The pending run is drawn before its font and colour are overwritten, because drawRun
            // reads both at the time of the call.
            drawRun();
            // A word without a font index borrows the font of the run before it. If there was none
            // yet, runFont stays -1 and the map gives no font to draw with.
            if (word.nFontIndex != -1)
                runFont = word.nFontIndex;
            runColor = color;
        }
        run.push_back(word);
        previous = place;
        previousOrder = word.nDisplayOrder;
    });
    // The last run has no successor to trigger its drawing, and it must go out while the clip is
    // still in force.
    drawRun();
    device->restoreState();
}

void DrawEdit(CFX_RenderDevice* device, const CFX_Matrix* user2Device, IFX_Edit* edit,
    const CFX_FloatRect& clip, const CFX_FloatPoint& offset, const CFVT_WordRange* range,
    const CFX_Matrix* objectMatrix)
{
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    IFX_Edit_FontMap* map = edit ? edit->GetFontMap() : nullptr;
    if (!device || !it || !map)
        return;
    const Matrix toDevice = user2Device ? *user2Device : Matrix {};
    const Matrix object = objectMatrix ? *objectMatrix : Matrix {};
    // Rectangles use this combined matrix. Glyph paths do not: the object matrix is already part
    // of their text matrix, so they are drawn with toDevice alone, and using `m` there would apply
    // it twice.
    const Matrix m = Matrix::concat(object, toDevice);
    beginDrawing(device, toDevice, clip);
    const bool vertical = edit->IsVerticalWriting();
    SelectionTest selection(edit);

    DeviceColor runColor = 0xFF000000u;
    DeviceColor runStroke = 0xFF000000u;
    CFVT_WordProps runProps;
    std::vector<CFVT_WordData> run;
    CFX_FloatRect underline;
    CFX_FloatRect crossout;
    CFVT_WordData previous;
    bool hasPrevious = false;
    int previousOrder = -1;
    DeviceColor lastColor = runColor;

    auto drawRun = [&] {
        if (run.empty())
            return;
        const int fontIndex =
            runProps.nFontIndex >= 0 ? runProps.nFontIndex : run.front().nFontIndex;
        CFX_Font* font = map->GetFontProgram(fontIndex);
        if (font) {
            const bool turned = vertical && !fontWritesVertically(edit, fontIndex);
            Matrix text = turned ? Matrix::concat(kQuarterTurn, object) : object;
            // The scale is put in front of the other matrices, so it acts along the glyph's own
            // baseline before any turn and undoes the division in glyphRun.
            if (runProps.fHorzScale != 100)
                text = Matrix::concat(Matrix {runProps.fHorzScale / 100, 0, 0, 1, 0, 0}, text);
            // One size serves the whole run, because words join only when their font size equals
            // that of the run.
            const float size = run.front().fFontSize;
            const PlatformPath path = runPath(*font,
                glyphRun(map, fontIndex, run, offset, runProps.fHorzScale, turned), size, text);
            const QTransform t = toQt(toDevice);
            float width = runProps.fCarriedValue;
            // A stored width of practically zero counts as not set and becomes 1.
            if (std::fabs(width) <= 0.00001f)
                width = 1;
            GraphState state;
            // Mode 1 strokes, 2 fills and strokes, and 11 fills and strokes with a width taken
            // from the size: 14 units give 0.4. Any value not listed is a plain fill.
            switch (runProps.nProperty14) {
            case 1:
                state.lineWidth = width;
                device->drawPath(path, &t, &state, 0, runStroke, FillRule::Winding);
                break;
            case 2:
                state.lineWidth = width;
                device->drawPath(path, &t, &state, runColor, runStroke, FillRule::Winding);
                break;
            case 3:
                break;  // invisible
            case 11:
                state.lineWidth = size / 35;
                device->drawPath(path, &t, &state, runColor, runStroke, FillRule::Winding);
                break;
            default:
                device->drawPath(path, &t, nullptr, runColor, 0, FillRule::Winding);
            }
        }
        run.clear();
    };
    auto flushDecoration = [&](int bit, CFX_FloatRect& band, DeviceColor color,
                               const CFVT_WordData& word) {
        const CFVT_WordProps& w = word.WordProps;
        if (!(w.nWordStyle & bit)) {
            // runColor still belongs to the words before this one, so the finished band gets the
            // colour it was collected under.
            fillBand(device, m, band, runColor);
            return;
        }
        if (hasPrevious &&
            (word.WordPlace.LineCmp(previous.WordPlace) != 0 || color != runColor ||
                w.nScriptType != previous.WordProps.nScriptType ||
                w.nFontIndex != previous.WordProps.nFontIndex ||
                std::fabs(w.fExtraSpace - previous.WordProps.fVertOffset) >= 0.0001f))
            fillBand(device, m, band, runColor);
        CFVT_WordData shifted = word;
        // The offset is added before the band is collected, since fillBand draws the coordinates
        // as they are.
        shifted.ptWord = {word.ptWord.x + offset.x, word.ptWord.y + offset.y};
        AddDecorationBand(shifted, band, vertical, bit);
    };

    WalkEditPlaces(it, range, [&](const CFVT_WordPlace& place) {
        const bool selected = selection.at(place);
        CFVT_WordData word;
        if (!it->GetWord(word)) {
            if (selected)
                drawLineEndMark(device, m, it, offset, vertical);
            return;
        }
        if (word.Word == kVT_MarkerWord || word.wDisplayWord == kVT_HiddenWord ||
            outsideClip(word, offset, clip, vertical, word.fFontSize))
            return;
        CFVT_WordProps& w = word.WordProps;
        // The laid-out size replaces the one in the properties, so the comparison of runs and the
        // size used for drawing agree.
        w.fFontSize = word.fFontSize;
        DeviceColor color = EditARGB(w.wAlpha, w.dwWordColor);
        DeviceColor stroke = EditARGB(w.wAlpha, w.dwStrokeColor);
        if (selected) {
            // Selected text turns white but keeps its own alpha: 0x80 gives 0x80FFFFFF.
            color = stroke = (std::uint32_t(w.wAlpha & 0xFF) << 24) | 0xFFFFFFu;
            fillRect(device, m, offset.x + word.ptWord.x, offset.y + word.ptWord.y + word.fDescent,
                offset.x + word.ptWord.x + word.fWidth, offset.y + word.ptWord.y + word.fAscent,
                kEditSelectionColor);
        }
        // Both calls must come before the run is switched below, because they compare the word's
        // colour with runColor and fill finished bands with it.
        flushDecoration(kVT_StyleUnderline, underline, color, word);
        flushDecoration(kVT_StyleStrikeOut, crossout, color, word);
        // A word with extra space or justification of its own does not join, nor does one that
        // differs in line, style, script, colours, font, size, spacing, scale or render mode.
        const bool joins = !run.empty() && place.LineCmp(previous.WordPlace) == 0 &&
            w.nWordStyle == runProps.nWordStyle && w.nScriptType == runProps.nScriptType &&
            w.dwStrokeColor == runProps.dwStrokeColor && w.dwWordColor == runProps.dwWordColor &&
            w.nFontIndex == runProps.nFontIndex && w.fExtraSpace == 0 && word.fJustify == 0 &&
            w.fFontSize == runProps.fFontSize && w.fCharSpace == runProps.fCharSpace &&
            w.fHorzScale == runProps.fHorzScale &&
            std::fabs(w.fVertOffset - runProps.fVertOffset) <= 0.01f &&
            w.nProperty14 == runProps.nProperty14 && int(word.nDisplayOrder) == previousOrder + 1 &&
            color == runColor;
        if (!joins) {
            drawRun();
            runProps = w;
            runColor = color;
            runStroke = stroke;
        }
        run.push_back(word);
        previous = word;
        hasPrevious = true;
        previousOrder = word.nDisplayOrder;
        lastColor = color;
    });
    drawRun();
    // Bands still open after the last word are filled here, in that word's colour and on top of
    // the text.
    fillBand(device, m, underline, lastColor);
    fillBand(device, m, crossout, lastColor);
    device->restoreState();
}

// Each word gets a rectangle of its own; unlike in DrawEdit, neighbouring words are not merged
// into one band, and hidden or selected words get no special treatment.
void DrawEditWordRects(CFX_RenderDevice* device, const CFX_Matrix* user2Device, IFX_Edit* edit,
    std::uint32_t color, const CFX_FloatRect& clip, const CFX_FloatPoint& offset,
    const CFVT_WordRange* range)
{
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    if (!device || !it || !edit->GetFontMap())
        return;
    const Matrix m = user2Device ? *user2Device : Matrix {};
    beginDrawing(device, m, clip);
    WalkEditPlaces(it, range, [&](const CFVT_WordPlace&) {
        CFVT_WordData word;
        if (!it->GetWord(word))
            return;
        const CFX_FloatRect band = GetUnderlineRect(word);
        fillRect(device, m, band.x0 + offset.x, band.y0 + offset.y, band.x1 + offset.x,
            band.y1 + offset.y, color);
    });
    device->restoreState();
}
