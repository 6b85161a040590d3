// Drawing edits onto a render device with the fonts of a document open in the program: runs,
// render modes, horizontal scale, selection marks and bands, read from the device's draw calls
// and from the picture drawn.
#include "document_fonts.h"

#include "richtext/edit_draw.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>

namespace {

using qx::richtext::test::DocumentFontsTest;
using qx::richtext::test::EditPiece;
using qx::richtext::test::EditPtr;
using qx::richtext::test::MakeTestEdit;

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// A device on a picture that also keeps every draw call.
class RecordingDevice : public qx::platform::RenderDevice {
public:
    // One entry per drawPath call. A fill or stroke of 0 means that part is not painted, which the
    // render mode checks rely on.
    struct Call {
        QRectF bounds;  // device space
        std::uint32_t fill;
        std::uint32_t stroke;
        float lineWidth;  // 0 without a graph state
    };
    explicit RecordingDevice(QPainter* painter)
        : RenderDevice(painter)
    {}
    bool drawPath(const qx::platform::PathData& path, const QTransform* userToDevice,
        const qx::platform::GraphState* state, qx::platform::DeviceColor fill,
        qx::platform::DeviceColor stroke, qx::platform::FillRule rule) override
    {
        // The call is noted first and then passed on to the real device, so a test can check both
        // the calls and the pixels. Without a matrix the path is taken to be in device space
        // already.
        const QPainterPath p = path.toPainterPath();
        calls.push_back({userToDevice ? userToDevice->map(p).boundingRect() : p.boundingRect(),
            fill, stroke, state ? state->lineWidth : 0});
        return RenderDevice::drawPath(path, userToDevice, state, fill, stroke, rule);
    }
    std::vector<Call> calls;
};

// The order of the members matters: the device points to the painter and the painter to the image,
// and destruction runs in reverse. The painter is ended in the destructor body, while all three
// still exist.
struct Canvas {
    QImage image {400, 200, QImage::Format_ARGB32};
    QPainter painter;
    std::unique_ptr<RecordingDevice> dev;
    Canvas()
    {
        // A new QImage has undefined contents, so it is filled before anything is drawn or
        // counted.
        image.fill(Qt::white);
        painter.begin(&image);
        dev = std::make_unique<RecordingDevice>(&painter);
    }
    ~Canvas() { painter.end(); }
    // Counts exact matches of the colour without alpha. Blended pixels at glyph edges do not
    // match, so tests ask for a minimum number and not an exact one.
    int pixels(QRgb rgb) const
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
        return n;
    }
};

// Page space (y up, 200 high) onto the picture.
const CFX_Matrix kToPicture {1, 0, 0, -1, 0, 200};

// The colours here have red in the lowest byte: 0xFF is red and 0xFF0000 is blue. The fills kept
// by RecordingDevice have alpha on top and blue lowest, so the same blue appears there as
// 0xFF0000FF.
CFVT_WordProps props(int font, std::int32_t color = 0, int style = 0)
{
    CFVT_WordProps p;
    p.nFontIndex = font;
    p.fFontSize = 20;
    p.dwWordColor = color;
    p.dwStrokeColor = color;
    p.nWordStyle = style;
    return p;
}

class EditDraw : public DocumentFontsTest {
protected:
    static void SetUpTestSuite()
    {
        // This function hides the one of the base class, so the base must be called by name. It
        // opens the document and sets the map that fontIndex uses.
        DocumentFontsTest::SetUpTestSuite();
        sans = fontIndex("DejaVu Sans");
        ASSERT_GE(sans, 0);
    }
    static EditPtr rich(const std::vector<EditPiece>& pieces)
    {
        return MakeTestEdit(map, sans, VT_Rect(0, 380, 0, 180), 20, true, pieces);
    }

    inline static int sans = -1;
};

TEST_F(EditDraw, RunsOfEqualPropertiesAreOneDrawing)
{
    // Equal properties are drawn together even when they came from separate insertions. A
    // different colour starts a new drawing, and so does a new line, though its properties are the
    // same.
    struct Case {
        std::vector<EditPiece> pieces;
        std::size_t calls;
    } cases[] = {
        {{{"ab", props(sans)}, {"cd", props(sans)}}, 1},
        {{{"ab", props(sans)}, {"cd", props(sans, 0xFF)}}, 2},
        {{{"ab", props(sans)}, {"\rcd", props(sans)}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        EditPtr e = rich(c.pieces);
        Canvas canvas;
        DrawEdit(canvas.dev.get(), &kToPicture, e.get(), {}, {10, 10}, nullptr, nullptr);
        EXPECT_EQ(canvas.dev->calls.size(), c.calls);
    }
    // Red text shows red.
    EditPtr red = rich({{"ab", props(sans, 0xFF)}});
    Canvas canvas;
    DrawEdit(canvas.dev.get(), &kToPicture, red.get(), {}, {10, 10}, nullptr, nullptr);
    EXPECT_GT(canvas.pixels(qRgb(255, 0, 0)), 20);
}

TEST_F(EditDraw, RenderModes)
{
    // In the stroking modes 1 and 2 the carried value is the line width, and 0 in mode 1 gives a
    // width of 1. Mode 11 fills and strokes with a width taken from the font size: 20 / 35, about
    // 0.57. Mode 5 is drawn like mode 0, filled only.
    struct Case {
        int mode;
        float carried;
        bool fills;
        bool strokes;
        float width;
    } cases[] = {{0, 0, true, false, 0}, {1, 0, false, true, 1}, {1, 0.5f, false, true, 0.5f},
        {2, 2, true, true, 2}, {11, 0, true, true, 20 / 35.0f}, {5, 0, true, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CFVT_WordProps p = props(sans, 0xFF);
        p.nProperty14 = c.mode;
        p.fCarriedValue = c.carried;
        EditPtr e = rich({{"ab", p}});
        Canvas canvas;
        DrawEdit(canvas.dev.get(), &kToPicture, e.get(), {}, {10, 10}, nullptr, nullptr);
        // Stops the test before calls[0] is read from an empty list.
        ASSERT_EQ(canvas.dev->calls.size(), 1u);
        const RecordingDevice::Call& call = canvas.dev->calls[0];
        EXPECT_EQ(call.fill != 0, c.fills);
        EXPECT_EQ(call.stroke != 0, c.strokes);
        EXPECT_FLOAT_EQ(call.lineWidth, c.width);
    }
    // Mode 3 draws nothing.
    CFVT_WordProps hidden = props(sans);
    hidden.nProperty14 = 3;
    EditPtr e = rich({{"ab", hidden}});
    Canvas canvas;
    DrawEdit(canvas.dev.get(), &kToPicture, e.get(), {}, {10, 10}, nullptr, nullptr);
    EXPECT_TRUE(canvas.dev->calls.empty());
}

TEST_F(EditDraw, HalfScaleKeepsTheGlyphsInPlace)
{
    QRectF drawn[2];
    const float scales[2] = {100, 50};
    for (int i = 0; i < 2; ++i) {
        CFVT_WordProps p = props(sans);
        p.fHorzScale = scales[i];
        EditPtr e = rich({{"H", p}});
        Canvas canvas;
        DrawEdit(canvas.dev.get(), &kToPicture, e.get(), {}, {10, 10}, nullptr, nullptr);
        ASSERT_EQ(canvas.dev->calls.size(), 1u);
        drawn[i] = canvas.dev->calls[0].bounds;
    }
    // The text starts at x = 10, so the distance from there to the stem of the H is what has to be
    // halved along with the width. Scaling about any other point would shift the glyph. The top
    // edge stays, as only the horizontal direction is scaled.
    EXPECT_NEAR(drawn[1].left() - 10, (drawn[0].left() - 10) / 2, 0.5);
    EXPECT_NEAR(drawn[1].width(), drawn[0].width() / 2, 0.5);
    EXPECT_NEAR(drawn[1].top(), drawn[0].top(), 0.01);
}

TEST_F(EditDraw, SelectionBackgroundsMarksAndBands)
{
    // Two returns in a row give three paragraphs with an empty one in the middle.
    EditPtr e = rich({{"ab\r\rcd", props(sans, 0, kVT_StyleUnderline)}});
    e->SelectAll();
    Canvas canvas;
    DrawEdit(canvas.dev.get(), &kToPicture, e.get(), {}, {0, 0}, nullptr, nullptr);
    int marks = 0, backgrounds = 0;
    for (const RecordingDevice::Call& c : canvas.dev->calls) {
        // Leaves out the glyphs and underlines, which have other fills. What remains is told apart
        // by width: a mark is 2 units wide, and kToPicture does not change lengths.
        if (c.fill != kEditSelectionColor)
            continue;
        if (std::abs(c.bounds.width() - 2) < 0.01)
            ++marks;
        else
            ++backgrounds;
    }
    EXPECT_EQ(marks, 2);  // the empty middle paragraph and the last one's start
    // One background for each of the four letters.
    EXPECT_EQ(backgrounds, 4);
    EXPECT_GT(canvas.pixels(qRgb(0, 0x33, 0x71)), 100);
    EXPECT_GT(canvas.pixels(qRgb(255, 255, 255)), 100);

    // An underlined word then a plain one: the band is drawn in the first word's colour.
    EditPtr bands = rich({{"ab", props(sans, 0xFF0000, kVT_StyleUnderline)}, {"cd", props(sans)}});
    Canvas second;
    DrawEdit(second.dev.get(), &kToPicture, bands.get(), {}, {0, 0}, nullptr, nullptr);
    int blueBands = 0;
    // The letters "ab" have the same blue fill, so the height is what separates the thin band from
    // the glyphs.
    for (const RecordingDevice::Call& c : second.dev->calls)
        blueBands += c.fill == 0xFF0000FFu && c.bounds.height() < 5;
    EXPECT_EQ(blueBands, 1);
    Canvas rects;
    DrawEditWordRects(rects.dev.get(), &kToPicture, bands.get(), 0xFF00FF00, {}, {0, 0}, nullptr);
    // One rectangle for each letter of both pieces, although equal letters would share a drawing
    // in DrawEdit.
    EXPECT_EQ(rects.dev->calls.size(), 4u);
}

TEST_F(EditDraw, PlainEditsClipsAndMissingFontMaps)
{
    EditPtr e = MakeTestEdit(map, sans, VT_Rect(0, 380, 0, 180), 30, false);
    e->SetText(Q("abc"), 1, nullptr, nullptr, 0);
    // Selects the middle letter only, so the plain text is cut into three runs by the selection
    // alone.
    e->SetSel(1, 2);
    Canvas canvas;
    DrawEditContent(canvas.dev.get(), &kToPicture, e.get(), 0xFF00FF00, 0, {}, {0, 0}, nullptr);
    // The selection background, then three runs: a, the selected b in white, c.
    ASSERT_EQ(canvas.dev->calls.size(), 4u);
    EXPECT_EQ(canvas.dev->calls[0].fill, kEditSelectionColor);
    EXPECT_EQ(canvas.dev->calls[1].fill, 0xFF00FF00u);
    EXPECT_EQ(canvas.dev->calls[2].fill, 0xFFFFFFFFu);
    EXPECT_EQ(canvas.dev->calls[3].fill, 0xFF00FF00u);
    EXPECT_GT(canvas.pixels(qRgb(0, 255, 0)), 20);

    // A clip keeps the drawing inside it.
    Canvas clipped;
    // The clip starts at x = 300, while the three letters at size 30 end far to the left of it, so
    // no green pixel may appear.
    DrawEditContent(clipped.dev.get(), &kToPicture, e.get(), 0xFF00FF00, 0,
        VT_Rect(300, 380, 0, 200), {0, 0}, nullptr);
    EXPECT_EQ(clipped.pixels(qRgb(0, 255, 0)), 0);

    // No font map is set on this edit. Both ways of drawing must then return without a single
    // call.
    EditPtr bare(IFX_Edit::CreateEdit(), IFX_Edit::DeleteEdit);
    bare->SetPlateRect(VT_Rect(0, 380, 0, 180), false, 0);
    bare->Initialize();
    Canvas none;
    DrawEditContent(none.dev.get(), &kToPicture, bare.get(), 0xFF00FF00, 0, {}, {0, 0}, nullptr);
    DrawEdit(none.dev.get(), &kToPicture, bare.get(), {}, {0, 0}, nullptr, nullptr);
    EXPECT_TRUE(none.dev->calls.empty());
}

}  // namespace
