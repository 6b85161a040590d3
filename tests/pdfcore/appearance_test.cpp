// Appearance streams by mode and state, drawing a form onto existing pixels with the BBox, Matrix
// and Rect mapping, optional-content visibility under the default configuration, and the replies
// of an annotation found in an annotation array.
#include "pdfcore/appearance.h"

#include <gtest/gtest.h>

#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/print_device.h"
#include "pdfcore/render.h"
#include "pdfcore/render_usage.h"
#include "pdfcore/textpage.h"
#include "pdfcore_fixture.h"

#include <array>
#include <cstring>
#include <vector>

namespace qx::pdfcore {
namespace {

// A failed open is reported with EXPECT because ASSERT returns without a value and so cannot be
// used here. The test then goes on with whatever document the result holds.
Document openBytes(const QByteArray& bytes)
{
    OpenResult r = Document::openMemory(bytes);
    EXPECT_TRUE(r.ok());
    return r.document;
}

TEST(AppearanceTest, PicksTheStreamByModeAndState)
{
    // The three streams have the same content and dictionary, so the object number is the only
    // thing that tells which one was picked.
    test::MiniPdf pdf = test::MiniPdf::withPages(1);
    const int n = pdf.addStream("", "/Subtype /Form /BBox [0 0 1 1]");
    const int on = pdf.addStream("", "/Subtype /Form /BBox [0 0 1 1]");
    const int down = pdf.addStream("", "/Subtype /Form /BBox [0 0 1 1]");
    const std::string s = std::to_string(n), o = std::to_string(on), d = std::to_string(down);
    const int plain = pdf.add("<< /AP << /N " + s + " 0 R >> >>");
    // There is no /R here and /Off leads to the plain stream n. Rollover must therefore fall back
    // to /N and still apply /AS to reach the stream "on"; taking the wrong state would give n
    // instead.
    const int states = pdf.add("<< /AS /On /AP << /N << /On " + o + " 0 R /Off " + s +
        " 0 R >> /D << /On " + d + " 0 R >> >> >>");
    // /AS names a state that /N does not have. The lookup must give null and not settle for the
    // one state that is there.
    const int unknownState = pdf.add("<< /AS /Maybe /AP << /N << /On " + o + " 0 R >> >> >>");
    const Document doc = openBytes(pdf.bytes());
    struct Case {
        int annot;
        AppearanceMode mode;
        int stream;  // 0: none
    };
    const Case cases[] = {
        {plain, AppearanceMode::Normal, n},
        {plain, AppearanceMode::Rollover, n},  // missing R falls back to N
        {plain, AppearanceMode::Down, n},
        {states, AppearanceMode::Normal, on},
        {states, AppearanceMode::Down, down},
        {states, AppearanceMode::Rollover, on},
        {unknownState, AppearanceMode::Normal, 0},
    };
    for (const Case& c : cases) {
        const Object stream = appearanceStream(objectByNumber(doc, c.annot), c.mode);
        // A null object counts as 0, which no stream can have, since object number 0 is reserved
        // in a PDF. One integer column can then hold both outcomes.
        EXPECT_EQ(stream.isNull() ? 0 : stream.objectNumber(), c.stream)
            << c.annot << " mode " << int(c.mode);
    }
}

TEST(AppearanceTest, RepliesOfAnAnnotationAreFoundInTheArrayByIdentity)
{
    test::MiniPdf pdf = test::MiniPdf::withPages(1);
    const int head = pdf.add("<< /Subtype /Square >>");
    const std::string h = std::to_string(head);
    // The member and the reply both point at the head, but only the member carries /RT. That
    // difference is what the type query is tested on.
    const int member = pdf.add("<< /Subtype /Circle /IRT " + h + " 0 R /RT /Group >>");
    const int reply = pdf.add("<< /Subtype /Text /IRT " + h + " 0 R >>");
    // This one answers the member, not the head. It must show up under the member only, which
    // proves that replies of replies are not gathered.
    const int other = pdf.add("<< /Subtype /Text /IRT " + std::to_string(member) + " 0 R >>");
    const int self = pdf.add("<< /Subtype /Text /RT /Group >>");
    const std::string e = std::to_string(self);
    // The bare 5 among the references is not an annotation. The search has to step over it and
    // still find the entries after it.
    const int annots = pdf.add("[" + h + " 0 R " + std::to_string(member) + " 0 R 5 " +
        std::to_string(reply) + " 0 R " + std::to_string(other) + " 0 R " + e + " 0 R]");
    const Document doc = openBytes(pdf.bytes());
    // The dictionary already has /RT /Group, so once /IRT points back at itself, a search without
    // the identity check would report both a reply and a group for it.
    Object selfDict = objectByNumber(doc, self);
    // An annotation naming itself is not its own reply.
    selfDict.set("IRT", selfDict);
    const Object array = objectByNumber(doc, annots);
    const struct {
        int annot;
        bool group;  // a member with /RT /Group
        // Compared as a sequence, so the replies must come in the order of the annotation array:
        // the member before the reply.
        std::vector<int> replies;
    } cases[] = {
        {head, true, {member, reply}},
        {member, false, {other}},
        {reply, false, {}},
        {self, false, {}},
    };
    for (const auto& c : cases) {
        const Object annot = objectByNumber(doc, c.annot);
        EXPECT_EQ(hasReplyOfType(array, annot, "Group"), c.group) << c.annot;
        std::vector<int> found;
        for (const Object& r : repliesOf(array, annot))
            found.push_back(r.objectNumber());
        EXPECT_EQ(found, c.replies) << c.annot;
    }
    // The head does have a reply without /RT, yet asking for "R" finds nothing: the type must be
    // written in the annotation, the standard's default is not filled in.
    EXPECT_FALSE(hasReplyOfType(array, objectByNumber(doc, head), "R"));
    // A null array, as on a page without /Annots, gives an empty list and no error.
    EXPECT_TRUE(repliesOf(Object(), objectByNumber(doc, head)).empty());
}

TEST(AppearanceTest, DrawsTheFormOntoThePixelsThroughBBoxMatrixAndRect)
{
    test::MiniPdf pdf = test::MiniPdf::withPages(1);
    // A 20 x 10 box with a matrix that moves it; the left half red, the right half multiplied
    // with green.
    const int form = pdf.addStream("1 0 0 rg 100 50 10 10 re f /G gs 0 1 0 rg 110 50 10 10 re f",
        "/Subtype /Form /BBox [100 50 120 60] /Matrix [1 0 0 1 -100 -50] "
        "/Resources << /ExtGState << /G << /BM /Multiply >> >> >>");
    const Document doc = openBytes(pdf.bytes());
    // The matrix moves the box to [0 0 20 10], and the rectangle is twice that size, so lengths
    // double. The form point (110, 55) goes to (10, 5), then to (10 + 2 * 10, 10 + 2 * 5) = (30,
    // 20) on the page.
    const Object stream = objectByNumber(doc, form);
    // The annotation rectangle is 40 x 20 at (10, 10) of a page 100 high, drawn at scale 1.
    const Matrix toPage = appearanceToPage(stream, {10, 10, 50, 30});
    // PDF pages count y upwards and pixels count it downwards, so y becomes 100 - y: page height
    // 20 is pixel row 80.
    const Matrix pageToDevice {1, 0, 0, -1, 0, 100};
    std::vector<std::uint8_t> pixels(100 * 100 * 4, 0);
    // Blue everywhere beneath, opaque.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // The bytes of a pixel run blue, green, red, alpha, so offsets 0 and 3 make an opaque
        // blue.
        pixels[i] = 255;
        pixels[i + 3] = 255;
    }
    // The target points into the vector, with 400 bytes for a row of 100 pixels. Refilling the
    // vector later keeps its size, so the same target stays valid for the second drawing.
    PixelTarget target {pixels.data(), 100, 100, 400};
    drawAppearance(doc, stream, Matrix::concat(toPage, pageToDevice), target, {0, 0, 100, 100});
    // Reads one pixel as ints for comparing and printing. For (20, 80) the offset is 80 * 400 + 20
    // * 4 = 32080.
    auto bgra = [&](int x, int y) {
        const std::uint8_t* p = &pixels[size_t(y * 400 + x * 4)];
        return std::array<int, 4> {p[0], p[1], p[2], p[3]};
    };
    // Device y of page 10..30 is 70..90; x 10..30 red, 30..50 blue x green = black.
    EXPECT_EQ(bgra(20, 80), (std::array<int, 4> {0, 0, 255, 255}));
    // Black only comes out if Multiply sees the blue already in the buffer. A form drawn on an
    // empty surface and then laid over the page would leave green here.
    EXPECT_EQ(bgra(40, 80), (std::array<int, 4> {0, 0, 0, 255}));
    EXPECT_EQ(bgra(60, 80), (std::array<int, 4> {255, 0, 0, 255}));  // outside: untouched
    // Row 60 lies above the rows 70 to 90 that the form covers, so the blue remains.
    EXPECT_EQ(bgra(20, 60), (std::array<int, 4> {255, 0, 0, 255}));

    // Only the clip changes.
    std::fill(pixels.begin(), pixels.end(), 0);
    // The buffer was cleared to transparent and the clip now ends at x = 25. Pixel 27 is still
    // within the red half, so its alpha of 0 can only come from the clip.
    drawAppearance(doc, stream, Matrix::concat(toPage, pageToDevice), target, {0, 0, 25, 100});
    EXPECT_EQ(bgra(20, 80)[2], 255);
    EXPECT_EQ(bgra(27, 80)[3], 0);

    // Object 1 is the catalog, a dictionary without a stream, so there is no form to draw. The
    // next check has a good form but a target without pixels. Both must throw.
    EXPECT_THROW(
        drawAppearance(doc, objectByNumber(doc, 1), Matrix {}, target, {0, 0, 9, 9}), PdfError);
    EXPECT_THROW(drawAppearance(doc, stream, Matrix {}, PixelTarget {}, {0, 0, 9, 9}), PdfError);
}

TEST(AppearanceTest, RunsAContentBufferWithItsResourcesAndCreatesNoObject)
{
    test::MiniPdf pdf = test::MiniPdf::withPages(1);
    const int resources = pdf.add("<< /ExtGState << /G << /BM /Multiply >> >> >>");
    const Document doc = openBytes(pdf.bytes());
    // Counted before drawing, so that the check at the end can tell whether running loose content
    // added a helper object to the document.
    const int objects = objectCount(doc);
    std::vector<std::uint8_t> pixels(20 * 20 * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 255;  // blue beneath
        pixels[i + 3] = 255;
    }
    PixelTarget target {pixels.data(), 20, 20, 80};
    // Page space of a 20-high page: red at the bottom left, green multiplied at the top left.
    drawContent(doc, "q 1 0 0 rg 0 0 10 10 re f Q /G gs 0 1 0 rg 0 10 10 10 re f",
        objectByNumber(doc, resources), Matrix {1, 0, 0, -1, 0, 20}, target, {0, 0, 20, 20});
    // Same reading as in the test above, with rows of 20 * 4 = 80 bytes.
    auto bgra = [&](int x, int y) {
        const std::uint8_t* p = &pixels[size_t(y * 80 + x * 4)];
        return std::array<int, 4> {p[0], p[1], p[2], p[3]};
    };
    // The red square covers page heights 0 to 10, which are rows 10 to 20 after the flip. Row 5 in
    // the same column is the green one multiplied with blue, hence black, and column 15 is painted
    // by neither.
    EXPECT_EQ(bgra(5, 15), (std::array<int, 4> {0, 0, 255, 255}));
    EXPECT_EQ(bgra(5, 5), (std::array<int, 4> {0, 0, 0, 255}));
    EXPECT_EQ(bgra(15, 5), (std::array<int, 4> {255, 0, 0, 255}));
    EXPECT_EQ(objectCount(doc), objects);

    // The missing pixels alone are reason enough to throw, even with content that would paint
    // nothing.
    EXPECT_THROW(drawContent(doc, "0 0 m", {}, Matrix {}, PixelTarget {}, {0, 0, 9, 9}), PdfError);
}

TEST(AppearanceTest, OptionalContentFollowsTheDefaultConfiguration)
{
    test::MiniPdf pdf = test::MiniPdf::withPages(1);
    const int on = pdf.add("<< /Type /OCG /Name (On) >>");
    const int off = pdf.add("<< /Type /OCG /Name (Off) >>");
    const std::string a = std::to_string(on) + " 0 R", b = std::to_string(off) + " 0 R";
    const int anyOn = pdf.add("<< /Type /OCMD /OCGs [" + a + " " + b + "] /P /AnyOn >>");
    // Replaces the catalog, which is object 1, because the groups' numbers are known only after
    // they have been added. Only the second group is listed under /OFF; the first keeps the
    // default state, on.
    pdf.setObject(1,
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [" + a + " " + b + "] /D << /OFF [" +
            b + "] >> >> >>");
    const Document doc = openBytes(pdf.bytes());
    const OCContext context(doc);
    // Content that names no group passes a null object and must be shown.
    EXPECT_TRUE(context.isVisible({}));
    EXPECT_TRUE(context.isVisible(objectByNumber(doc, on)));
    EXPECT_FALSE(context.isVisible(objectByNumber(doc, off)));
    EXPECT_TRUE(context.isVisible(objectByNumber(doc, anyOn)));
}

TEST(AppearanceTest, MembershipDictionariesCombineTheirGroupsByPolicyOrExpression)
{
    // {on} is on and {off} off in the default configuration; "print" is on but not for
    // printing.
    const struct {
        // The entries of the membership dictionary, with {on}, {off} and {print} standing for
        // references, since the object numbers are not known until the file is built.
        const char* membership;
        bool view;
        bool print;
    } cases[] = {
        {"/OCGs [{on} {off}] /P /AllOn", false, false},
        {"/OCGs [{on} {off}] /P /AnyOn", true, true},
        {"/OCGs [{on} {off}] /P /AllOff", false, false},
        {"/OCGs [{on} {off}] /P /AnyOff", true, true},
        {"/OCGs [{on} {off}]", true, true},  // AnyOn by default
        {"/OCGs [{on}] /P /AllOn", true, true},
        {"/OCGs {off} /P /AllOff", true, true},
        {"/OCGs [{off}] /P /AnyOn", false, false},
        {"/OCGs []", true, true},
        {"/OCGs [null {on}] /P /AllOn", true, true},
        {"/OCGs [{on} {print}] /P /AllOn", true, false},
        {"/OCGs [{on} {print}] /P /AnyOff", false, true},
        {"/OCGs [{off}] /VE [/Or {on} {off}]", true, true},
        {"/VE [/And {on} {off}]", false, false},
        {"/VE [/Not {off}]", true, true},
        {"/VE [/And {on} [/Not [/Or {off} {print}]]]", false, true},
    };
    // In the last row, viewing has {print} on, so /Or is true, /Not false and the whole hidden.
    // When printing, both groups in /Or are off, /Not turns true and the content shows. The row
    // with /OCGs [{off}] and a /VE expects the expression to win over the policy, which alone
    // would hide it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.membership);
        test::MiniPdf pdf = test::MiniPdf::withPages(1);
        const int on = pdf.add("<< /Type /OCG /Name (On) >>");
        const int off = pdf.add("<< /Type /OCG /Name (Off) >>");
        // /PrintState by itself changes nothing. By the PDF standard it takes effect through the
        // /AS entry of the configuration below, which applies the /Print usage on the Print event.
        const int print = pdf.add("<< /Type /OCG /Name (Screen only) /Usage << /Print << "
                                  "/PrintState /OFF >> >> >>");
        std::string membership = c.membership;
        // Replaces each occurrence of a placeholder. The inner loop ends because the inserted
        // reference, such as "5 0 R", contains no braces and cannot match again.
        for (const auto& [key, number] :
            {std::pair {"{on}", on}, {"{off}", off}, {"{print}", print}})
            for (size_t at; (at = membership.find(key)) != std::string::npos;)
                membership.replace(at, std::strlen(key), std::to_string(number) + " 0 R");
        const int ocmd = pdf.add("<< /Type /OCMD " + membership + " >>");
        const std::string groups = std::to_string(on) + " 0 R " + std::to_string(off) + " 0 R " +
            std::to_string(print) + " 0 R";
        pdf.setObject(1,
            "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [" + groups + "] /D << /OFF [" +
                std::to_string(off) + " 0 R] /AS [<< /Event /Print /Category [/Print] /OCGs [" +
                groups + "] >>] >> >> >>");
        const Document doc = openBytes(pdf.bytes());
        // The same file is asked twice, and only the usage given to the context differs. A row
        // with different answers therefore depends on the /AS rule.
        EXPECT_EQ(OCContext(doc).isVisible(objectByNumber(doc, ocmd)), c.view);
        EXPECT_EQ(OCContext(doc, "Print").isVisible(objectByNumber(doc, ocmd)), c.print);
    }

    // Without optional-content properties nothing is hidden.
    test::MiniPdf plain = test::MiniPdf::withPages(1);
    // With the group on, /AllOff would normally hide the content. It must show here because the
    // catalog has no /OCProperties to take states from.
    const int group = plain.add("<< /Type /OCG /Name (G) >>");
    const int none =
        plain.add("<< /Type /OCMD /OCGs [" + std::to_string(group) + " 0 R] /P /AllOff >>");
    const Document doc = openBytes(plain.bytes());
    EXPECT_TRUE(OCContext(doc).isVisible(objectByNumber(doc, group)));
    EXPECT_TRUE(OCContext(doc).isVisible(objectByNumber(doc, none)));
}

TEST(AppearanceTest, AFormWhoseResourcesListColourSpacesIsDrawnReadAndPrinted)
{
    // The appearance of a check box as pdfTeX's pgf writes it: a /ColorSpace dictionary in the
    // resources (often never used by the stream), the picture in device colours.
    struct Case {
        const char* colorSpaces;
        const char* fill;  // sets the fill colour to red
    };
    // Each fill must end in the same pure red, so the checks below can share one expected colour.
    // In CMYK that is 0 1 1 0: full magenta and yellow.
    const Case cases[] = {
        {"<< /pgfprgb [/Pattern /DeviceRGB] >>", "1 0 0 rg"},
        {"<< /P0 /Pattern >>", "1 0 0 rg"},
        {"<< >>", "1 0 0 rg"},
        {"<< /CS0 /DeviceCMYK /pgfprgb [/Pattern /DeviceRGB] >>", "/CS0 cs 0 1 1 0 sc"},
        {"<< /DefaultRGB /DeviceRGB >>", "1 0 0 g 1 0 0 rg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colorSpaces);
        test::MiniPdf pdf;
        const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        // The square fills the form from 0 to 20 and the text starts at height 24, above it, so
        // the sampled pixel never falls on a letter.
        const std::string content =
            std::string("q ") + c.fill + " 0 0 20 20 re f Q BT /F 8 Tf 0 g 2 24 Td (Yes) Tj ET";
        const int form = pdf.addStream(content,
            "/Type /XObject /Subtype /Form /BBox [0 0 40 40] /Resources << /ColorSpace " +
                std::string(c.colorSpaces) + " /Font << /F " + std::to_string(font) + " 0 R >> >>");
        // A check box widget at (10, 10) on a 100 x 100 page, shown and printed.
        const int widget = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Btn /T (box) /F 4 "
                                   "/Rect [10 10 50 50] /AS /Yes /AP << /N << /Yes " +
            std::to_string(form) + " 0 R >> >> >>");
        // The page must be added straight after the widget: /Kids below refers to it as widget +
        // 1.
        pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [" +
            std::to_string(widget) + " 0 R] >>");
        pdf.setObject(
            2, "<< /Type /Pages /Kids [" + std::to_string(widget + 1) + " 0 R] /Count 1 >>");
        const Document doc = openBytes(pdf.bytes());
        const Object stream = objectByNumber(doc, form);
        // Box and rectangle are both 40 x 40, so the form is only moved by 10. Form point (10,
        // 10), the middle of the square, lands on page (20, 20) and pixel (20, 80), the spot
        // sampled in each check.
        const Matrix toPage = appearanceToPage(stream, {10, 10, 50, 50});
        const Matrix flip {1, 0, 0, -1, 0, 100};  // page to device at 72 dpi

        // Drawn over the page's pixels (the view, printing and export as images).
        std::vector<std::uint8_t> pixels(100 * 100 * 4, 255);
        PixelTarget target {pixels.data(), 100, 100, 400};
        ASSERT_NO_THROW(
            drawAppearance(doc, stream, Matrix::concat(toPage, flip), target, {0, 0, 100, 100}));
        const std::uint8_t* red = &pixels[size_t(80 * 400 + 20 * 4)];  // page (20, 20)
        EXPECT_EQ((std::array<int, 4> {red[0], red[1], red[2], red[3]}),
            (std::array<int, 4> {0, 0, 255, 255}));

        // Among the page's annotations (thumbnails, export).
        Bitmap bitmap(100, 100);
        bitmap.fill(0xffffffff);
        // Here the form is not handed over: it has to be found through the page's /Annots and the
        // widget's /AS /Yes. The bitmap starts white, so red proves the widget was drawn.
        ASSERT_NO_THROW(drawPageAnnotations(doc, 0, flip, {0, 0, 100, 100}, bitmap, "View"));
        EXPECT_EQ(bitmap.pixel(20, 80), 0xffff0000u);

        // Its text is read (the finder of appearance text).
        const TextPage text = TextPage::loadForm(doc, stream, toPage);
        EXPECT_EQ(text.text(), QStringLiteral("Yes"));

        // Printed as vector content: the printed page shows the red square.
        PrintDevice device;
        device.beginSheet(100, 100, 72, 72, 0, 0);
        ASSERT_NO_THROW(device.runForm(doc, stream, Matrix::concat(toPage, flip)));
        device.endSheet();
        const Document printed = openBytes(device.finish());
        RenderOptions options;
        // Scale 1 on a sheet of the same size keeps the red square at the same pixel as in the
        // checks above.
        options.matrix = pageToDevice(printed, 0, 1);
        const Bitmap sheet = renderPage(printed, 0, options);
        EXPECT_EQ(sheet.pixel(20, 80), 0xffff0000u);
    }
}

}  // namespace
}  // namespace qx::pdfcore
