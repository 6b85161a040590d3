// Page flattening and cross-document copy over small PDFs made by the tests.
#include "pages/flat_basic.h"

#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/number_format.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "pdfcore/save.h"
#include "pdfcore/stream_codec.h"
#include "ui/progress.h"

#define QX_PDFCORE_TEST_DATA ""
#include "../pdfcore/pdfcore_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::ObjectType;
using qx::pdfcore::test::MiniPdf;

namespace {

// A source document made page by page; object 2 is the page tree.
class SourcePdf {
public:
    // Adds a page with `content` (unless the extra page entries have /Contents); answers its
    // object number.
    int addPage(const std::string& content, const std::string& extra = "/MediaBox [0 0 200 100]")
    {
        std::string entries = extra;
        // When the extra entries bring their own /Contents, `content` is ignored and no stream is
        // added for it. Otherwise the stream is added first and takes the number just before the
        // page's.
        if (extra.find("/Contents") == std::string::npos)
            entries += " /Contents " + std::to_string(pdf.addStream(content)) + " 0 R";
        const int page = pdf.add("<< /Type /Page /Parent 2 0 R " + entries + " >>");
        // The references are gathered as text, because the page tree that lists them is written
        // only in open().
        kids += std::to_string(page) + " 0 R ";
        ++count;
        return page;
    }
    // A form XObject drawing `content`, with extra dictionary entries.
    int addForm(const std::string& content, const std::string& bbox = "[0 0 10 10]",
        const std::string& extra = {})
    {
        return pdf.addStream(content, "/Type /XObject /Subtype /Form /BBox " + bbox + " " + extra);
    }
    // An annotation with a normal appearance drawing `content`.
    std::string annot(const std::string& entries, const std::string& content = "0 g 0 0 10 10 re f")
    {
        // Answers the reference text "N 0 R", ready to be put in an /Annots array. The form is
        // added before the annotation that names it: on a new SourcePdf the form is object 3 and
        // the annotation object 4, and some tests rely on these numbers.
        return std::to_string(pdf.add("<< /Type /Annot " + entries + " /AP << /N " +
                   std::to_string(addForm(content)) + " 0 R >> >>")) +
            " 0 R";
    }
    // Writes the page tree from the pages gathered so far, so pages and pagesExtra have to be set
    // before this call. With no pages it gives an empty /Kids and a /Count of 0.
    Document open()
    {
        pdf.setObject(2,
            "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " " +
                pagesExtra + " >>");
        return Document::openMemory(pdf.bytes()).document;
    }
    QByteArray bytes() const { return pdf.bytes(); }

    // Open to the tests, which add objects of their own through it. Added objects are numbered
    // from 3, since 1 is the catalog and 2 the page tree.
    MiniPdf pdf;
    // Entries for the page tree node, such as a /MediaBox that pages without their own inherit.
    std::string pagesExtra;
    std::string kids;
    int count = 0;
};

// Anything but a stream reads as empty, so a missing form and one with no content look the same
// here. Tests that care about the difference check the object itself.
QByteArray contentOf(const Object& stream)
{
    return stream.isStream() ? stream.readDecoded() : QByteArray();
}

// Pages and form XObjects both keep their forms under /Resources /XObject, so calls can be nested
// to go from a page into its form and on to what that form draws.
Object xobject(const Object& holder, const std::string& name)
{
    return holder.get("Resources").get("XObject").get(name);
}

// The file passes qpdf --check; answers its bytes.
QByteArray checked(const Document& doc)
{
    const QByteArray bytes = qx::pdfcore::saveToMemory(doc);
    const auto check = qx::pdfcore::test::qpdfCheck(bytes);
    EXPECT_TRUE(check.ok) << check.output.toStdString();
    return bytes;
}

// The numbers are compared as text, so an expected box can be written as it stands in the PDF. An
// object without elements gives an empty list.
std::vector<std::string> boxOf(const Object& box)
{
    std::vector<std::string> out;
    for (int i = 0; i < box.size(); ++i)
        out.push_back(qx::pdfcore::formatG(box.at(i).toReal()));
    return out;
}

// The flattener works with a process-wide map from source object numbers to target numbers, and
// this fixture holds each test to leaving that map empty.
class FlatBasicTest : public ::testing::Test {
protected:
    // Entries left behind would make a later copy from another document take over unrelated object
    // numbers. The flattening calls empty the map themselves; tests that call DeepCopyObject or
    // add entries directly must clear it before they end.
    void TearDown() override { EXPECT_EQ(PE_ObjectNumberMap::instance().count(), 0); }
    CPE_FlatBasic flat;
};

// Flags 1, 2 and 32 each keep an annotation out, and so does the subtype Popup even with flag 4.
// The print flag 4 is not needed: annotations with /F 0 or no /F are drawn as well.
TEST_F(FlatBasicTest, HiddenNoViewAndPopupAnnotationsAreNotDrawn)
{
    SourcePdf src;
    const std::string annots = "/Annots [" +
        src.annot("/Subtype /Square /Rect [0 0 10 10] /F 2", "(hidden) pop") + " " +
        src.annot("/Subtype /Square /Rect [0 0 10 10] /F 32", "(noview) pop") + " " +
        src.annot("/Subtype /Square /Rect [0 0 10 10] /F 1", "(invisible) pop") + " " +
        src.annot("/Subtype /Popup /Rect [0 0 10 10] /F 4", "(popup) pop") + " " +
        src.annot("/Subtype /Square /Rect [0 0 10 10]", "(no flags) pop") + " " +
        src.annot("/Subtype /Square /Rect [0 0 10 10] /F 0", "(not printed) pop") + " " +
        src.annot("/Subtype /Text /Rect [20 20 30 30] /F 4", "(printed) pop") + "]";
    src.addPage("0 0 1 rg 0 0 50 50 re f", "/MediaBox [0 0 200 100] " + annots);
    src.addPage("0 0 1 rg 0 0 50 50 re f");
    Document source = src.open();
    Document target = Document::createBlank();
    // The last two arguments are the first and last page, counted from 1 and both included.
    ASSERT_EQ(flat.FlattenPages(&source, &target, 0, 1, 2), 1);
    ASSERT_EQ(target.pageCount(), 2);

    const Object page = qx::pdfcore::pageDictionary(target, 0);
    EXPECT_FALSE(page.contains("Annots"));
    // The page's old content becomes the form /F and its annotations together become /FFT0. Each
    // is drawn between its own q and Q, so graphics state set by the page does not reach the
    // annotations drawn after it.
    EXPECT_EQ(contentOf(page.get("Contents")), "q\n/F Do \nQ\nq 1 0 0 1 0 0 cm /FFT0 Do Q");
    const Object annotForm = xobject(page, "FFT0");
    EXPECT_EQ(annotForm.get("Name").toName(), "FRM");
    EXPECT_EQ(boxOf(annotForm.get("BBox")), (std::vector<std::string> {"0", "0", "200", "100"}));
    // The three annotations that are drawn are numbered without gaps, in the order of /Annots. The
    // last one has a 10 by 10 box and the /Rect [20 20 30 30], so its scale is 10 / 10 = 1 and its
    // offset 20 20.
    EXPECT_EQ(contentOf(annotForm),
        "q 1.000000 0 0 1.000000 0.000000 0.000000 cm /F0 Do Q\n"
        "q 1.000000 0 0 1.000000 0.000000 0.000000 cm /F1 Do Q\n"
        "q 1.000000 0 0 1.000000 20.000000 20.000000 cm /F2 Do Q\n");
    EXPECT_EQ(contentOf(xobject(annotForm, "F0")), "(no flags) pop");
    EXPECT_EQ(contentOf(xobject(annotForm, "F1")), "(not printed) pop");
    EXPECT_EQ(contentOf(xobject(annotForm, "F2")), "(printed) pop");
    EXPECT_EQ(xobject(annotForm, "F2").get("Subtype").toName(), "Form");

    const Object plain = qx::pdfcore::pageDictionary(target, 1);
    EXPECT_EQ(contentOf(plain.get("Contents")), "q\n/F Do \nQ");
    // A page with nothing to draw from annotations gets no /FFT0 at all, neither the resource nor
    // the drawing operators.
    EXPECT_EQ(plain.get("Resources").get("XObject").keys(), (std::vector<std::string> {"F"}));
    const Object pageForm = xobject(plain, "F");
    EXPECT_EQ(contentOf(pageForm), "0 0 1 rg 0 0 50 50 re f");
    // With no /CropBox on the page both the page form and the annotation form take the /MediaBox
    // as their box.
    EXPECT_EQ(boxOf(pageForm.get("BBox")), (std::vector<std::string> {"0", "0", "200", "100"}));
    EXPECT_EQ(pageForm.get("FormType").toInt(), 1);
    checked(target);
}

TEST_F(FlatBasicTest, CheckBoxDrawsTheAppearanceOfItsState)
{
    // /AS picks the entry of /N. Without /AS the /On appearance is drawn, and a state that /N does
    // not have draws nothing, with no falling back to another entry.
    const struct {
        std::string state;
        QByteArray drawn;
    } cases[] = {{"/AS /Off", "(off)"}, {"/AS /On", "(on)"}, {"", "(on)"}, {"/AS /Gone", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        SourcePdf src;
        const int on = src.addForm("(on)");
        const int off = src.addForm("(off)");
        const int box = src.pdf.add(
            "<< /Type /Annot /Subtype /Widget /FT /Btn /T (cb) /Rect [10 10 20 20] /F 4 " +
            c.state + " /AP << /N << /On " + std::to_string(on) + " 0 R /Off " +
            std::to_string(off) + " 0 R >> >> >>");
        src.addPage("", "/MediaBox [0 0 200 100] /Annots [" + std::to_string(box) + " 0 R]");
        Document source = src.open();
        Document target = Document::createBlank();
        ASSERT_EQ(flat.FlattenOnePage(0, &source, &target), 1);
        const Object annotForm = xobject(qx::pdfcore::pageDictionary(target, 0), "FFT0");
        EXPECT_EQ(contentOf(xobject(annotForm, "F0")), c.drawn);
        // For the missing state the operators must be absent too: a /F0 Do without a /F0 in the
        // resources would name an XObject that does not exist.
        EXPECT_EQ(contentOf(annotForm).contains("/F0 Do"), !c.drawn.isEmpty());
        checked(target);
    }
}

TEST_F(FlatBasicTest, DictionaryReferencesAreCopiedOnceArrayElementsEachTime)
{
    SourcePdf src;
    // The /Parent entries lead to the source's page tree. If they were followed, copying this
    // small dictionary would draw the pages into the target.
    const int shared = src.pdf.add("<< /Kind /Shared /Parent 2 0 R >>");
    const int stream = src.pdf.addStream("data");
    const std::string s = std::to_string(shared) + " 0 R";
    const std::string t = std::to_string(stream) + " 0 R";
    const int holder = src.pdf.add("<< /A " + s + " /B " + s + " /C " + t + " /Arr [" + s + " " +
        s + "] /Streams [" + t + " " + t + "] /Parent 2 0 R >>");
    src.addPage("");
    Document source = src.open();
    Document target = Document::createBlank();

    // DeepCopyObject is called directly, outside a flattening run, so the entries it makes in the
    // number map stay there and can be looked at below.
    const Object copy = flat.DeepCopyObject(qx::pdfcore::objectByNumber(source, holder), target);
    ASSERT_TRUE(copy.isIndirect());
    EXPECT_FALSE(copy.contains("Parent"));
    EXPECT_TRUE(copy.get("A").isIndirect());
    // /A and /B name one source object. The second reference finds its number in the map and
    // points to the copy made for the first.
    EXPECT_EQ(copy.get("A").objectNumber(), copy.get("B").objectNumber());
    EXPECT_EQ(copy.get("A").get("Kind").toName(), "Shared");
    EXPECT_FALSE(copy.get("A").contains("Parent"));
    // Array elements: dictionaries come direct, each element its own copy; streams indirect.
    const Object arr = copy.get("Arr");
    ASSERT_EQ(arr.size(), 2);
    EXPECT_FALSE(arr.at(0).isIndirect());
    EXPECT_EQ(arr.at(0).get("Kind").toName(), "Shared");
    // Changing one element and reading the other shows that the two are separate dictionaries and
    // not two handles to one.
    arr.at(0).set("Kind", Object::name("Changed"));
    EXPECT_EQ(arr.at(1).get("Kind").toName(), "Shared");
    const Object streams = copy.get("Streams");
    // A PDF stream must be an indirect object, so stream elements cannot be put directly into the
    // array as the dictionaries were. One source stream thus ends up as three objects: one for /C
    // and one for each element.
    ASSERT_TRUE(streams.at(0).isIndirect() && streams.at(1).isIndirect());
    EXPECT_NE(streams.at(0).objectNumber(), streams.at(1).objectNumber());
    EXPECT_NE(streams.at(0).objectNumber(), copy.get("C").objectNumber());
    EXPECT_EQ(contentOf(streams.at(1)), "data");
    // The map has the last copy of the stream: a later dictionary reference reuses it.
    EXPECT_EQ(PE_ObjectNumberMap::instance().find(stream), streams.at(1).objectNumber());
    // The direct DeepCopyObject call has left its entries in the map, and TearDown expects none.
    PE_ObjectNumberMap::instance().clear();
    checked(target);
}

// A copy that followed these references without remembering what it had begun would not end. Each
// loop has to close on the object in the target, not on a second copy.
TEST_F(FlatBasicTest, CyclesOutsideParentEndInTheCopy)
{
    SourcePdf src;
    // 3 -> 4 -> 3 through /Next, 5 holds itself in an array, 6 refers to itself.
    src.pdf.add("<< /Name /A /Next 4 0 R >>");
    src.pdf.add("<< /Name /B /Next 3 0 R >>");
    src.pdf.add("<< /Kids [5 0 R] >>");
    src.pdf.add("<< /Self 6 0 R >>");
    src.addPage("");
    Document source = src.open();
    Document target = Document::createBlank();
    // The way back from 4 to 3 must give the number of the copy being made, so that number has to
    // be in the map before the copy's children are done.
    const Object a = flat.DeepCopyObject(qx::pdfcore::objectByNumber(source, 3), target);
    EXPECT_EQ(a.get("Next").get("Name").toName(), "B");
    EXPECT_EQ(a.get("Next").get("Next").objectNumber(), a.objectNumber());
    // A dictionary in an array normally comes as a direct copy. Here the element is the very
    // object being copied, so it becomes a reference to that object.
    const Object kids = flat.DeepCopyObject(qx::pdfcore::objectByNumber(source, 5), target);
    EXPECT_EQ(kids.get("Kids").at(0).objectNumber(), kids.objectNumber());
    const Object self = flat.DeepCopyObject(qx::pdfcore::objectByNumber(source, 6), target);
    EXPECT_EQ(self.get("Self").objectNumber(), self.objectNumber());
    // The three copies share one map without harm, since they come from one source into one
    // target.
    PE_ObjectNumberMap::instance().clear();
    checked(target);
}

// A small real JPEG.
QByteArray jpegBytes()
{
    // The size matches the /Width 16 and /Height 8 that the image dictionary in the test below
    // declares.
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return out;
}

// The data must still be what /Filter says after the copy. The cases cover a chain kept as it is,
// a chain with its Flate step removed, a lone DCT filter and a plain Flate stream that comes out
// decoded.
TEST_F(FlatBasicTest, ImageStreamsKeepExactlyTheFiltersTheirDataCarries)
{
    const QByteArray jpeg = jpegBytes();
    ASSERT_TRUE(jpeg.startsWith("\xff\xd8"));
    const QByteArray flated = qx::pdfcore::encodeFlate(jpeg);
    const struct {
        const char* name;
        QByteArray raw;
        std::string filter;
        std::vector<std::string> filters;  // of the copy; empty for none
        // Stands for /ColorTransform 1 being found on the copy; for false the lookup must give 0.
        bool dctParms;                     // the copy keeps the DCT decode parameters
    } cases[] = {
        {"flate+dct", flated,
            "/Filter [/FlateDecode /DCTDecode] /DecodeParms [<< /Columns 3 >> << /ColorTransform "
            "1 >>]",
            {"FlateDecode", "DCTDecode"}, true},
        {"a85+flate+dct", qx::pdfcore::encodeAscii85(flated),
            "/Filter [/ASCII85Decode /FlateDecode /DCTDecode]", {"ASCII85Decode", "DCTDecode"},
            false},
        {"dct", jpeg, "/Filter /DCTDecode /DecodeParms << /ColorTransform 1 >>", {"DCTDecode"},
            true},
        {"flate", qx::pdfcore::encodeFlate("0 0 1 rg 0 0 5 5 re f"), "/Filter /FlateDecode", {},
            false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SourcePdf src;
        // The stream is written by hand, so its filter chain, /Length and raw bytes are exactly
        // those of the case. toStdString goes by the length, so zero bytes in the image data
        // survive.
        const int image = src.pdf.add("<< /Type /XObject /Subtype /Image /Width 16 /Height 8 "
                                      "/ColorSpace /DeviceRGB /BitsPerComponent 8 " +
            c.filter + " /Length " + std::to_string(c.raw.size()) + " >>\nstream\n" +
            c.raw.toStdString() + "\nendstream");
        src.addPage("q 16 0 0 8 0 0 cm /Im0 Do Q",
            "/MediaBox [0 0 200 100] /Resources << /XObject << /Im0 " + std::to_string(image) +
                " 0 R >> >>");
        Document source = src.open();
        Document target = Document::createBlank();
        ASSERT_EQ(flat.FlattenOnePage(0, &source, &target), 1);
        // The page's resources move into the form /F together with its content, so the image is
        // found one level below the page.
        const Object copy = xobject(xobject(qx::pdfcore::pageDictionary(target, 0), "F"), "Im0");
        ASSERT_TRUE(copy.isStream());
        std::vector<std::string> filters;
        const Object filter = copy.get("Filter");
        // /Filter may be a single name or an array. For a name the loop after this adds nothing,
        // so each filter is listed once.
        if (filter.isName())
            filters.push_back(filter.toName());
        for (int i = 0; i < filter.size(); ++i)
            filters.push_back(filter.at(i).toName());
        EXPECT_EQ(filters, c.filters);
        const Object parms = copy.get("DecodeParms");
        // Decode parameters in an array match the filters by position. DCTDecode is the last
        // filter, so its parameters are in the last element.
        const Object dctParms = parms.isArray() ? parms.at(parms.size() - 1) : parms;
        EXPECT_EQ(dctParms.get("ColorTransform").toInt(), c.dctParms ? 1 : 0);
        if (parms.isArray()) {
            // The array must stay as long as the filter list, or parameters would slide to the
            // wrong filter. The Flate step's place is held by null: its /Columns 3 is not taken
            // over.
            EXPECT_EQ(parms.size(), int(c.filters.size()));
            EXPECT_TRUE(parms.at(0).isNull());
        }
        if (c.filters.empty()) {
            EXPECT_FALSE(copy.contains("DecodeParms"));
            // The stream has no filter left, so its raw bytes are already the plain operators.
            EXPECT_EQ(copy.readRaw(), "0 0 1 rg 0 0 5 5 re f");
        } else {
            // Undoing the filters ahead of DCTDecode must give the original JPEG byte for byte, so
            // the image is not encoded a second time. In the ASCII85 case the copy holds the JPEG
            // directly under ASCII85, without the Flate layer.
            EXPECT_EQ(qx::pdfcore::readStreamUpToImageFilter(copy).data, jpeg);
            // Where the Flate layer is kept, its compressed bytes are carried over unchanged and
            // not merely packed again to the same content.
            if (c.filters.front() == "FlateDecode") {
                EXPECT_EQ(copy.readRaw(), flated);
            }
        }
        const QByteArray bytes = checked(target);
        // The image still decodes: the page renders red where it is drawn.
        if (!c.filters.empty()) {
            Document written = Document::openMemory(bytes).document;
            qx::pdfcore::RenderOptions options;
            options.matrix = qx::pdfcore::pageToDevice(written, 0, 1.0f);
            const QImage pixels =
                qx::pdfcore::toQImage(qx::pdfcore::renderPage(written, 0, options));
            // At scale 1 the image covers 16 by 8 pixels in the lower left corner of the 100 pixel
            // high page, so (8, 96) is its middle. JPEG loses precision, hence bounds around the
            // fill colour 200 40 40 and no exact match.
            const QColor red = pixels.pixelColor(8, 100 - 4);
            EXPECT_GT(red.red(), 150);
            EXPECT_LT(red.green(), 100);
        }
    }
}

// The page's own /MediaBox wins over the one in the page tree, which is used when the page has
// none. A missing box, or one with three numbers, gives 612 by 792.
TEST_F(FlatBasicTest, PageBoxesAndRotation)
{
    const struct {
        std::string pageEntries;
        std::string pagesEntries;
        std::vector<std::string> mediaBox;
        int rotate;
    } cases[] = {
        {"/MediaBox [0 0 200 100] /Rotate 90", "/MediaBox [0 0 300 400]", {"0", "0", "200", "100"},
            90},
        {"", "/MediaBox [0 0 300 400] /Rotate 180", {"0", "0", "300", "400"}, 0},
        {"", "/MediaBox [0 0 300]", {"0", "0", "612", "792"}, 0},
        {"", "", {"0", "0", "612", "792"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageEntries + " | " + c.pagesEntries);
        SourcePdf src;
        src.pagesExtra = c.pagesEntries;
        src.addPage("", c.pageEntries + " /CropBox [10 10 100 90] /ArtBox [20 20 30 30]");
        Document source = src.open();
        Document target = Document::createBlank();
        // A first and last page of 0 take the whole document.
        ASSERT_EQ(flat.FlattenPages(&source, &target, 0, 0, 0), 1);
        const Object page = qx::pdfcore::pageDictionary(target, 0);
        EXPECT_EQ(boxOf(page.get("MediaBox")), c.mediaBox);
        // The form's box has to follow the media box that was settled on, since a form clips its
        // content to its /BBox.
        EXPECT_EQ(boxOf(xobject(page, "F").get("BBox")), c.mediaBox);
        EXPECT_EQ(boxOf(page.get("CropBox")), (std::vector<std::string> {"10", "10", "100", "90"}));
        EXPECT_EQ(boxOf(page.get("ArtBox")), (std::vector<std::string> {"20", "20", "30", "30"}));
        // Boxes are copied from the page as they are found; one that the source lacks is not made
        // up.
        EXPECT_FALSE(page.contains("TrimBox"));
        // The default of -1 tells a missing /Rotate from a written 0, so this also checks that the
        // entry is there when the page itself had none.
        EXPECT_EQ(page.get("Rotate").toInt(-1), c.rotate);
        checked(target);
    }
}

TEST_F(FlatBasicTest, AnnotationFormTakesTheFirstFreeNameAndTheCropBox)
{
    // The search starts at 0 and takes the first number not in use, so a gap is filled: with FFT0
    // and FFT2 taken the form becomes FFT1.
    const struct {
        std::string names;
        std::string expected;
    } cases[] = {{"", "FFT0"}, {"/FFT0 5 0 R", "FFT1"}, {"/FFT0 5 0 R /FFT2 5 0 R", "FFT1"},
        {"/FFT0 5 0 R /FFT1 5 0 R", "FFT2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        SourcePdf src;
        const std::string annot = src.annot("/Subtype /Square /Rect [0 0 10 10]");  // 3 and 4
        // The case strings spell out "5 0 R", so the form must get just this number. The assertion
        // stops the test if the numbering of the helper objects shifts.
        ASSERT_EQ(src.addForm("", "[0 0 1 1]"), 5);
        src.addPage("",
            "/MediaBox [0 0 200 100] /CropBox [5 5 150 90] /Resources << /XObject << " + c.names +
                " >> >> /Annots [" + annot + "]");
        Document source = src.open();
        Document target = Document::createBlank();
        ASSERT_EQ(flat.FlattenOnePage(0, &source, &target), 1);
        const Object page = qx::pdfcore::pageDictionary(target, 0);
        EXPECT_EQ(contentOf(page.get("Contents")),
            "q\n/F Do \nQ\nq 1 0 0 1 0 0 cm /" + QByteArray::fromStdString(c.expected) + " Do Q");
        // The annotation form is bounded by the /CropBox when the page has one, so annotations are
        // cut off where the visible page ends.
        EXPECT_EQ(boxOf(xobject(page, c.expected).get("BBox")),
            (std::vector<std::string> {"5", "5", "150", "90"}));
        checked(target);
    }
}

TEST_F(FlatBasicTest, ViewportsAndPageColourSpaceTravelWithThePage)
{
    SourcePdf src;
    // Kept as an object of its own, so the test can see that a reference inside a viewport is
    // still a reference after the copy.
    const int measure = src.pdf.add("<< /Type /Measure /Subtype /RL /R (1 in = 1 ft) >>");
    const std::string annot = src.annot("/Subtype /Square /Rect [0 0 10 10]");
    src.addPage("",
        "/MediaBox [0 0 200 100] /VP [<< /Type /Viewport /BBox [0 0 50 50] /Measure " +
            std::to_string(measure) + " 0 R >>] /ColorSpace /DeviceCMYK /Annots [" + annot + "]");
    Document source = src.open();
    Document target = Document::createBlank();
    ASSERT_EQ(flat.FlattenOnePage(0, &source, &target), 1);
    const Object page = qx::pdfcore::pageDictionary(target, 0);
    // /VP is an array, and its dictionary elements are copied in place, while the /Measure below
    // it stays indirect.
    const Object viewport = page.get("VP").at(0);
    EXPECT_EQ(viewport.get("Type").toName(), "Viewport");
    EXPECT_TRUE(viewport.get("Measure").isIndirect());
    EXPECT_EQ(viewport.get("Measure").get("R").toBytes(), "1 in = 1 ft");
    // The source has the name directly in the page dictionary; in the copy the page refers to it
    // as a separate object.
    EXPECT_TRUE(page.get("ColorSpace").isIndirect());
    EXPECT_EQ(page.get("ColorSpace").toName(), "DeviceCMYK");
    checked(target);
}

TEST_F(FlatBasicTest, PageRangesAndRefusals)
{
    SourcePdf src;
    for (int i = 1; i <= 3; ++i)
        src.addPage("(page " + std::to_string(i) + ")");
    Document source = src.open();
    // Pages count from 1. A first page of 0 takes the whole document whatever the last is, and so
    // does a first page after the last, as in 3..1. A negative first page, or either end past the
    // last page, is refused, even in 4..1, where the order alone would have meant all pages.
    const struct {
        int first, last;
        BOOL result;
        std::vector<QByteArray> pages;
    } cases[] = {
        {0, 0, 1, {"(page 1)", "(page 2)", "(page 3)"}},
        {0, 2, 1, {"(page 1)", "(page 2)", "(page 3)"}},
        {2, 3, 1, {"(page 2)", "(page 3)"}},
        {3, 1, 1, {"(page 1)", "(page 2)", "(page 3)"}},
        {2, 2, 1, {"(page 2)"}},
        {4, 1, 0, {}},
        {1, 4, 0, {}},
        {-1, 2, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        // Each case gets a new target, so its page count shows what that call alone appended. For
        // the refused ranges the expected list is empty: nothing may be written before the range
        // is checked.
        Document target = Document::createBlank();
        EXPECT_EQ(flat.FlattenPages(&source, &target, 7, c.first, c.last), c.result);
        std::vector<QByteArray> pages;
        for (int i = 0; i < target.pageCount(); ++i)
            pages.push_back(contentOf(xobject(qx::pdfcore::pageDictionary(target, i), "F")));
        EXPECT_EQ(pages, c.pages);
    }
    // An empty document is refused even for the range 0..0, which otherwise takes all pages.
    Document empty = SourcePdf().open();
    Document target = Document::createBlank();
    EXPECT_EQ(flat.FlattenPages(&empty, &target, 0, 0, 0), 0);
    EXPECT_EQ(flat.FlattenPages(nullptr, &target, 0, 0, 0), 0);
    // Page 5 lies past the end of the three-page source, so writing to a file refuses the range as
    // FlattenPages does.
    EXPECT_EQ(flat.FlattenPagesToFile(&source, QString(), 0, 5, 5), 0);
    // One page past the end appends nothing and is no failure.
    EXPECT_EQ(flat.FlattenOnePage(3, &source, &target), 1);
    // The refused calls and the page past the end all used this one target, and none of them may
    // have left a page in it.
    EXPECT_EQ(target.pageCount(), 0);
}

// Cancels when asked for the n-th time.
class StoppingProgress : public IReader_UIProgress {
public:
    // `stopAt` counts the calls of IsCancelled from 1: with 3 the answers are 0, 0, 1, and every
    // later call answers 1 as well.
    explicit StoppingProgress(int stopAt)
        : stopAt_(stopAt)
    {}
    void PumpMessages() override { ++pumps; }
    // Counts the call before comparing, so the n-th question itself is answered with a stop.
    int IsCancelled() override { return ++asked >= stopAt_; }
    int pumps = 0;
    int asked = 0;

private:
    int stopAt_;
};

TEST_F(FlatBasicTest, ProgressIsReportedAndAStopKeepsThePagesWritten)
{
    SourcePdf src;
    // Seven pages do not divide 100 evenly, which shows that the percentage is rounded down: 2 *
    // 100 / 7 is 28.57 and is reported as 28.
    for (int i = 1; i <= 7; ++i)
        src.addPage("(page " + std::to_string(i) + ")");
    Document source = src.open();
    std::vector<int> reported;
    // The callback gets the percentage twice, as first and third argument, and both must agree.
    // `reported` is captured by reference, so it has to outlive the runs that use this callback.
    auto record = [&](int percent, IReader_UIProgress*, int again) {
        EXPECT_EQ(percent, again);
        reported.push_back(percent);
    };

    Document target = Document::createBlank();
    // The limit of 100 is well above the seven questions this run asks, so it is not reached.
    StoppingProgress never(100);
    flat.SetFlattenProgress(record, &never);
    ASSERT_EQ(flat.FlattenPages(&source, &target, 0, 0, 0), 1);
    EXPECT_EQ(reported, (std::vector<int> {14, 28, 42, 57, 71, 85, 100}));
    // Messages are pumped once for each page written, which keeps pace with the seven reports.
    EXPECT_EQ(never.pumps, 7);
    // The progress belonged to that run only.
    reported.clear();
    ASSERT_EQ(flat.FlattenPages(&source, &target, 0, 1, 3), 1);
    EXPECT_TRUE(reported.empty());
    // Still the seven questions of the first run: the second run neither reported nor asked. The
    // flattener keeps a plain pointer to the progress object, so a later run that still used it
    // could reach one that is gone.
    EXPECT_EQ(never.asked, 7);

    Document stopped = Document::createBlank();
    StoppingProgress third(3);
    flat.SetFlattenProgress(record, &third);
    // The question comes before the page is appended. The third one stops the run, so two pages
    // are written and reported, and the call answers 0 although the target has changed.
    EXPECT_EQ(flat.FlattenPages(&source, &stopped, 0, 0, 0), 0);
    EXPECT_EQ(stopped.pageCount(), 2);
    EXPECT_EQ(reported, (std::vector<int> {14, 28}));
    // A stopped run must still leave a document that can be saved, with a page tree that agrees
    // with its two pages.
    checked(stopped);
}

TEST_F(FlatBasicTest, ObjectNumberMapGrowsAndShrinksBack)
{
    PE_ObjectNumberMap& map = PE_ObjectNumberMap::instance();
    // The map is shared by the whole process, so this starting size also depends on earlier users
    // having cleared it.
    EXPECT_EQ(map.capacity(), 1000);
    for (int i = 1; i <= 998; ++i)
        map.add(i, i + 5000);
    EXPECT_EQ(map.capacity(), 1000);
    // The 999th entry makes the map grow, by 1000 places, before the 1000 are used up. Lookups
    // below check that old and new entries survive the move.
    map.add(999, 6999);
    EXPECT_EQ(map.capacity(), 2000);
    // Number 5 is already in the map. Adding it again replaces its value, so the count stays at
    // 999.
    map.add(5, 77);
    EXPECT_EQ(map.count(), 999);
    EXPECT_EQ(map.find(5), 77);
    EXPECT_EQ(map.find(999), 6999);
    // 0 means not found. It cannot be mistaken for a result, since PDF reserves object 0 and no
    // real object has that number.
    EXPECT_EQ(map.find(1000), 0);
    // Clearing gives the extra room back as well as dropping the entries, and leaves the map as
    // TearDown wants it.
    map.clear();
    EXPECT_EQ(map.capacity(), 1000);
    EXPECT_EQ(map.find(999), 0);
}

// Without a separator the end of the first stream and the start of the second would run together
// as "Qq", which is no operator. The 7 in the array is not a stream; it is passed over and adds no
// line feed.
TEST_F(FlatBasicTest, ArrayContentsAreJoinedWithALineFeed)
{
    SourcePdf src;
    const int first = src.pdf.addStream("q 1 0 0 rg 0 0 10 10 re f Q");
    const int second = src.pdf.addStream("q 0 0 1 rg 10 0 10 10 re f Q");
    src.addPage("",
        "/MediaBox [0 0 200 100] /Contents [" + std::to_string(first) + " 0 R 7 " +
            std::to_string(second) + " 0 R]");
    Document source = src.open();
    Document target = Document::createBlank();
    ASSERT_EQ(flat.FlattenOnePage(0, &source, &target), 1);
    EXPECT_EQ(contentOf(xobject(qx::pdfcore::pageDictionary(target, 0), "F")),
        "q 1 0 0 rg 0 0 10 10 re f Q\nq 0 0 1 rg 10 0 10 10 re f Q");
    checked(target);
}

// The /BBox is taken through the form's /Matrix, and the upright box around the result is scaled
// and moved onto /Rect. In the second case 10 by 20 becomes 20 by 40 under the matrix, and a /Rect
// of 40 by 80 then needs a scale of 2.
TEST_F(FlatBasicTest, AppearanceBoxUnderItsMatrixIsFittedToTheRect)
{
    const struct {
        // Corners may come in any order. The quarter turn sends the box to x -20..0 and y 0..10;
        // its /Rect is 100..120 by 100..110, so the x offset is 100 + 20 = 120. In the last case
        // the box becomes 3..8 by 4..9, so the scale is 10 / 5 = 2 and the offsets are -3 * 2 = -6
        // and -4 * 2 = -8.
        std::string bbox, matrix, rect, placement;
    } cases[] = {
        {"[0 0 10 20]", "", "[100 100 110 120]", "1.000000 0 0 1.000000 100.000000 100.000000"},
        {"[0 0 10 20]", "/Matrix [2 0 0 2 0 0]", "[100 100 140 180]",
            "2.000000 0 0 2.000000 100.000000 100.000000"},
        {"[0 0 10 20]", "/Matrix [0 1 -1 0 0 0]", "[120 110 100 100]",
            "1.000000 0 0 1.000000 120.000000 100.000000"},
        {"[0 0 10 10]", "/Matrix [1 0 1 1 0 0]", "[0 0 40 20]",
            "2.000000 0 0 2.000000 0.000000 0.000000"},
        {"[10 10 0 0]", "/Matrix [0.5 0 0 0.5 3 4]", "[0 0 10 10]",
            "2.000000 0 0 2.000000 -6.000000 -8.000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matrix + " " + c.rect);
        SourcePdf src;
        const int ap = src.addForm("0 g 0 0 10 10 re f", c.bbox, c.matrix);
        const int annot = src.pdf.add("<< /Type /Annot /Subtype /Stamp /Rect " + c.rect +
            " /AP << /N " + std::to_string(ap) + " 0 R >> >>");
        src.addPage("", "/MediaBox [0 0 200 200] /Annots [" + std::to_string(annot) + " 0 R]");
        Document source = src.open();
        Document target = Document::createBlank();
        ASSERT_EQ(flat.FlattenOnePage(0, &source, &target), 1);
        // The placement leaves out the form's own /Matrix, because the Do operator applies that by
        // itself. Including it here would apply it twice.
        EXPECT_EQ(contentOf(xobject(qx::pdfcore::pageDictionary(target, 0), "FFT0")),
            QByteArray::fromStdString("q " + c.placement + " cm /F0 Do Q\n"));
        checked(target);
    }
}

// The blue 0 0 1 in the caret's appearance is replaced by the annotation's /C, for stroke and fill
// alike, written with four decimals. "10 0 1 rg" must stay: it ends in the same characters, so a
// search that ignored where a number begins would spoil it.
TEST_F(FlatBasicTest, CaretColourIsRewritten)
{
    SourcePdf src;
    const std::string annot = src.annot("/Subtype /Caret /Rect [0 0 10 10] /C [1 0.5 0]",
        "/DeviceRGB CS 0 0 1 RG 0 0 1 rg 10 0 1 rg 0 0 10 10 re B");
    src.addPage("", "/MediaBox [0 0 200 100] /Annots [" + annot + "]");
    Document source = src.open();
    Document target = Document::createBlank();
    ASSERT_EQ(flat.FlattenOnePage(0, &source, &target), 1);
    const Object form = xobject(qx::pdfcore::pageDictionary(target, 0), "FFT0");
    EXPECT_EQ(contentOf(xobject(form, "F0")),
        "/DeviceRGB CS 1.0000 0.5000 0.0000 RG 1.0000 0.5000 0.0000 rg 10 0 1 rg 0 0 10 10 re B");
    // The source appearance is untouched.
    EXPECT_EQ(contentOf(qx::pdfcore::objectByNumber(source, 3)),
        "/DeviceRGB CS 0 0 1 RG 0 0 1 rg 10 0 1 rg 0 0 10 10 re B");
    checked(target);
}

// With no target document the pages are flattened where they are, in the source itself. The result
// has the same structure as a page flattened into another document.
TEST_F(FlatBasicTest, InPlaceFlatteningRewritesThePageAndDropsAnnots)
{
    SourcePdf src;
    const std::string annot = src.annot("/Subtype /Square /Rect [20 20 30 30]", "(square)");
    src.addPage("0 0 1 rg 0 0 50 50 re f",
        "/MediaBox [0 0 200 100] /Resources << /ExtGState << /G0 << /CA 1 >> >> >> /Annots [" +
            annot + "]");
    Document source = src.open();
    ASSERT_EQ(flat.FlattenPages(&source, nullptr, 0, 1, 1), 1);
    // The page is rewritten, not appended a second time.
    EXPECT_EQ(source.pageCount(), 1);
    const Object page = qx::pdfcore::pageDictionary(source, 0);
    EXPECT_FALSE(page.contains("Annots"));
    EXPECT_EQ(contentOf(page.get("Contents")), "q\n/F Do \nQ\nq 1 0 0 1 0 0 cm /FFT0 Do Q");
    const Object form = xobject(page, "F");
    EXPECT_EQ(contentOf(form), "0 0 1 rg 0 0 50 50 re f");
    // The page's resources go into the form with the content that uses them; left on the page
    // only, the name /G0 would not be among the form's own resources.
    EXPECT_TRUE(form.get("Resources").get("ExtGState").contains("G0"));
    EXPECT_EQ(contentOf(xobject(xobject(page, "FFT0"), "F0")), "(square)");
    checked(source);
}

TEST_F(FlatBasicTest, FlattenPagesToFileWritesAWholeFileWithTheMetadata)
{
    SourcePdf src;
    const int metadata =
        src.pdf.addStream("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>", "/Type /Metadata /Subtype /XML");
    // Replaces the catalog with one that refers to the metadata stream, whose number is known only
    // after it was added.
    src.pdf.setObject(
        1, "<< /Type /Catalog /Pages 2 0 R /Metadata " + std::to_string(metadata) + " 0 R >>");
    const std::string annot = src.annot("/Subtype /Square /Rect [20 20 30 30]");
    src.addPage("(one)", "/MediaBox [0 0 200 100] /Annots [" + annot + "]");
    src.addPage("(two)");
    Document source = src.open();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flat.pdf"));
    // The range 2..1 runs backwards and so takes the whole document, which is why two pages are
    // expected in the file.
    ASSERT_EQ(flat.FlattenPagesToFile(&source, path, 0, 2, 1), 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto check = qx::pdfcore::test::qpdfCheck(bytes);
    EXPECT_TRUE(check.ok) << check.output.toStdString();
    // The file is saved with object streams, where dictionaries may be packed out of sight of a
    // plain byte search. The checks that follow therefore read the file back as a document.
    EXPECT_TRUE(bytes.contains("/ObjStm"));
    Document written = Document::openMemory(bytes).document;
    ASSERT_EQ(written.pageCount(), 2);
    // The metadata hangs on the catalog and not on a page, so copying the pages alone would not
    // bring it along.
    EXPECT_EQ(contentOf(qx::pdfcore::catalog(written).get("Metadata")),
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
    EXPECT_FALSE(qx::pdfcore::pageDictionary(written, 0).contains("Annots"));
    EXPECT_EQ(contentOf(xobject(qx::pdfcore::pageDictionary(written, 1), "F")), "(two)");
    // No file where there is nowhere to write it.
    EXPECT_EQ(flat.FlattenPagesToFile(
                  &source, dir.filePath(QStringLiteral("no/such/dir/x.pdf")), 0, 1, 1),
        0);
}

}  // namespace
