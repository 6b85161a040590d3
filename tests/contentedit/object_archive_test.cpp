// The page-object archive of the clipboard items: every kind it holds comes back into another
// document drawing as before (mutool draw), with the resources it names; damaged archives and
// items are refused without reading past their bytes.
#include "contentedit/ce_object_archive.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "../pdfcore/pdfcore_fixture.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/save.h"

namespace qx::contentedit {
namespace {

using qx::pdfcore::Document;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::PageObjectType;

// Added as the first extra object of a page, which is why the resources below name it 3 0 R.
const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// A failed open is reported but does not stop the test here, because a function that returns a
// value can't use ASSERT. The caller gets whatever document came back.
Document openBytes(const QByteArray& bytes)
{
    auto r = Document::openMemory(bytes);
    EXPECT_TRUE(r.ok());
    return r.document;
}

// Builds a one-page file of 200 by 200 pt. The extra objects are added before the content and the
// page, so they get the numbers from 3 up in their order, and the resource strings of the cases
// depend on that.
QByteArray pageWith(const std::string& resources, const std::string& content,
    const std::vector<std::string>& extra = {})
{
    qx::pdfcore::test::MiniPdf pdf;
    for (const std::string& o : extra)
        pdf.add(o);
    const int c = pdf.addStream(content);
    const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " +
        resources + " /Contents " + std::to_string(c) + " 0 R >>");
    // The page tree goes into object 2 last, because the number of its kid is known only after the
    // page is added. The page already points to 2 0 R as its parent.
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    return pdf.bytes();
}

// The length comes from the data, so binary samples are counted right. A literal passed here ends
// at its first zero byte when it turns into a string, so image samples written as literals must
// not contain one.
std::string stream(const std::string& dict, const std::string& data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
        "\nendstream";
}

// Saves the document and draws its first page at 72 dpi, one pixel per point, so a page of these
// tests gives about 200 by 200 pixels. A picture that can't be loaded comes back null, which the
// caller has to check.
QImage draw(const Document& doc, const QTemporaryDir& dir, const QString& name)
{
    const QString in = dir.filePath(name + QStringLiteral(".pdf"));
    const QString out = dir.filePath(name + QStringLiteral(".png"));
    QFile f(in);
    f.open(QIODevice::WriteOnly);
    f.write(qx::pdfcore::saveToMemory(doc));
    // Closed before mutool starts, so that the bytes are out of the buffer and on disk when it
    // reads the file.
    f.close();
    QProcess::execute(QStringLiteral("mutool"),
        {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("72"),
            QStringLiteral("-o"), out, in, QStringLiteral("1")});
    // One opaque 32-bit format for both pictures, so that pixels compare directly with each other
    // and with white.
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

// Every object of the source page through an archive into an empty page of another document.
TEST(PageObjectArchive, EachKindArrivesInAnotherDocumentDrawingAsBefore)
{
    // The cases cover what an object can depend on outside itself: fonts, colour spaces, graphics
    // states, soft masks, clips made of paths or of text, and the resources of a form. The object
    // numbers in a row's strings follow the order of its extra list.
    const struct {
        const char* name;
        std::string resources;
        std::string content;
        std::vector<std::string> extra;  // objects 3, 4, ...
        PageObjectType type;
        int count = 1;  // objects on the page; the last one is archived
    } cases[] = {
        {"form of two paths sharing their clip and line style", "<< /XObject << /Fm1 3 0 R >> >>",
            "/Fm1 Do",
            {stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]",
                "20 20 90 90 re W n 6 w 1 0 0 RG 10 10 m 190 190 l S 0 0 1 RG 10 190 m 190 10 l "
                "S")},
            PageObjectType::Form},
        {"text object of one character", "<< /Font << /F1 3 0 R >> >>",
            "0 0 1 rg BT /F1 90 Tf 30 60 Td (W) Tj ET", {kHelvetica}, PageObjectType::Text},
        {"text object of several characters with kerning, scaling, rise and a CTM",
            "<< /Font << /F1 3 0 R >> >>",
            "q 0.9 0.2 -0.2 0.9 15 10 cm BT /F1 28 Tf 1 0 0 1.4 10 60 Tm 130 Tz 4 Ts 3 Tc "
            "[-300 (AW) -900 (Ty) 400 (I) -1500 (M)] TJ ET Q",
            {kHelvetica}, PageObjectType::Text},
        {"inline image, arriving as an image XObject", "<< >>",
            "q 120 0 0 80 30 60 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID "
            "\xff\x01\x01\x01\xff\x01\x01\x01\xff\xff\xff\x01 EI Q",
            {}, PageObjectType::Image},
        {"inline image in a colour space of the resources",
            "<< /ColorSpace << /CS0 [/CalRGB << /WhitePoint [0.95 1 1.09] >>] >> >>",
            "q 90 0 0 60 40 70 cm BI /W 2 /H 1 /CS /CS0 /BPC 8 ID \x10\x20\xf0\xf0\x20\x10 "
            "EI Q",
            {}, PageObjectType::Image},
        {"inline image in an indexed colour space of one bit", "<< >>",
            "q 100 0 0 100 50 50 cm BI /W 2 /H 2 /CS [/I /RGB 1 <ff00000000ff>] /BPC 1 /I true "
            "ID \x40\x80 EI Q",
            {}, PageObjectType::Image},
        {"stroked text clipped by the text of another, both of one line width",
            "<< /Font << /F1 3 0 R >> >>",
            "q 5 w BT /F1 110 Tf 7 Tr 10 50 Td (OH) Tj ET BT /F1 70 Tf 2 Tr 1 0 0 RG 0 0 1 rg "
            "0 70 Td (XWX) Tj ET Q",
            {kHelvetica}, PageObjectType::Text, 2},
        {"path clipped by the text of a text object", "<< /Font << /F1 3 0 R >> >>",
            "q BT /F1 110 Tf 7 Tr 10 50 Td (OH) Tj ET 1 0 0 rg 0 0 200 200 re f Q", {kHelvetica},
            PageObjectType::Path, 2},
        {"stroked and filled path in a named colour space with a dash and a clip",
            "<< /ColorSpace << /CS0 [/CalRGB << /WhitePoint [0.95 1 1.09] >>] >> >>",
            "10 10 150 150 re W n /CS0 cs 0 0.5 1 sc 1 0 0 RG 4 w [6 2] 0 d 20 20 m 120 30 l "
            "140 160 90 180 30 120 c h B",
            {}, PageObjectType::Path},
        {"image with a soft mask at half opacity",
            "<< /XObject << /Im1 4 0 R >> /ExtGState << /G 5 0 R >> >>",
            "/G gs q 120 0 0 80 30 60 cm /Im1 Do Q",
            {stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 8",
                 "\xff\x80\x40\x10"),
                stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                       "/BitsPerComponent 8 /SMask 3 0 R",
                    "\xff\x01\x01\x01\xff\x01\x01\x01\xff\xff\xff\x01"),
                "<< /Type /ExtGState /ca 0.5 /CA 0.5 >>"},
            PageObjectType::Image},
        {"axial shading", "<< /Shading << /Sh1 3 0 R >> >>", "q 20 20 160 160 re W n /Sh1 sh Q",
            {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 180 0] /Function << "
             "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"},
            PageObjectType::Shading},
        {"form with a path and an image inside", "<< /XObject << /Fm1 4 0 R >> >>",
            "q 1 0 0 1 20 30 cm /Fm1 Do Q",
            {stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 8",
                 "\x80"),
                stream("/Type /XObject /Subtype /Form /BBox [0 0 150 150] /Resources << /XObject "
                       "<< /I 3 0 R >> >>",
                    "0 1 0 rg 0 0 100 50 re f q 50 0 0 50 60 90 cm /I Do Q")},
            PageObjectType::Form},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The source has to outlive the archive call, and it is drawn again at the end as the
        // picture to match.
        const Document source = openBytes(pageWith(c.resources, c.content, c.extra));
        const PageObjectList objects = qx::pdfcore::readPageObjects(source, 0);
        // An ASSERT leaves the whole test, so a case that fails here also keeps the later cases
        // from running.
        ASSERT_EQ(objects.count(), c.count);
        // A reference into the list, not a copy. The object before it, if there is one, is the
        // text that clips it.
        const qx::pdfcore::PageObject& object = *objects.at(c.count - 1);
        ASSERT_EQ(object.type(), c.type);
        const QByteArray archive = WritePageObjectArchive(object, objects);
        ASSERT_FALSE(archive.isEmpty());

        // The target page starts with empty resources and no content. Anything the object names
        // must therefore come out of the archive, or the drawing at the end differs.
        const Document target = openBytes(pageWith("<< >>", ""));
        // The list is not const because reading an archive adds the names of new resources to it.
        // The object itself is handed back to the caller and joins the list only when pushed.
        PageObjectList list = qx::pdfcore::readPageObjects(target, 0);
        std::unique_ptr<qx::pdfcore::PageObject> back =
            ReadPageObjectArchive(archive, target, list);
        ASSERT_NE(back, nullptr);
        // The casts below rely on the type being the same as in the source.
        EXPECT_EQ(back->type(), c.type);
        if (c.type == PageObjectType::Text) {
            const auto& t = static_cast<const qx::pdfcore::TextObject&>(*back);
            EXPECT_EQ(
                t.chars.size(), static_cast<const qx::pdfcore::TextObject&>(object).chars.size());
            // The font is a new object of the target, named in the list's resources.
            ASSERT_TRUE(t.text.font);
            // The name the text uses must lead to the same object as the font it holds. Otherwise
            // the written page would select another font, or none, although the object in memory
            // looks right.
            EXPECT_EQ(list.resources.get("Font").get(t.text.fontName).objectNumber(),
                t.text.font->dictionary().objectNumber());
        } else {
            // Other kinds must keep their matrix exactly. For text it is not compared, and the
            // pictures at the end show whether the characters landed in place.
            EXPECT_EQ(back->ctm, object.ctm);
        }
        if (c.type == PageObjectType::Image) {
            const auto& i = static_cast<const qx::pdfcore::ImageObject&>(*back);
            // This holds for images that were inline in the source too: they come back with a
            // stream object of their own.
            EXPECT_FALSE(i.isInline());
            EXPECT_TRUE(i.xobject.isStream());
        }
        EXPECT_EQ(back->clip.entries().size(), object.clip.entries().size());
        if (c.type == PageObjectType::Form) {
            // The form's stream is copied as it is; its objects come back with their states.
            const auto& f = static_cast<const qx::pdfcore::FormObject&>(*back);
            const auto& g = static_cast<const qx::pdfcore::FormObject&>(object);
            // The loop reads both lists at the same index, so a different count has to stop the
            // test first.
            ASSERT_EQ(f.content.count(), g.content.count());
            for (int k = 0; k < f.content.count(); ++k) {
                EXPECT_EQ(
                    f.content.at(k)->clip.entries().size(), g.content.at(k)->clip.entries().size());
                EXPECT_EQ(f.content.at(k)->graph, g.content.at(k)->graph);
                EXPECT_EQ(f.content.at(k)->color.stroke.components,
                    g.content.at(k)->color.stroke.components);
            }
        }
        // The list takes ownership and leaves the pointer null, so every check on the object has
        // to come before this line.
        list.objects().push_back(std::move(back));
        // Writes the page content from the list, which now holds only the object that arrived. Up
        // to here the target page was still empty.
        qx::pdfcore::writePageObjects(target, 0, list);

        const QImage want = draw(source, dir, QStringLiteral("source"));
        const QImage got = draw(target, dir, QStringLiteral("target"));
        ASSERT_FALSE(want.isNull());
        // The loop takes its range from the first picture and reads the second at the same place,
        // so the sizes must agree.
        ASSERT_EQ(want.size(), got.size());
        int differing = 0;
        int inked = 0;
        for (int y = 0; y < want.height(); ++y) {
            for (int x = 0; x < want.width(); ++x) {
                const QRgb a = want.pixel(x, y);
                const QRgb b = got.pixel(x, y);
                inked += a != qRgb(255, 255, 255);
                // A pixel counts once if any channel is off by more than 40, which leaves room for
                // small differences in edge smoothing.
                differing += std::abs(qRed(a) - qRed(b)) > 40 ||
                    std::abs(qGreen(a) - qGreen(b)) > 40 || std::abs(qBlue(a) - qBlue(b)) > 40;
            }
        }
        // Two blank pages would match perfectly, so at least 501 pixels have to be drawn for the
        // comparison to mean something.
        EXPECT_GT(inked, 500);
        // The limit grows with the drawing: 10000 inked pixels allow up to 219 that differ, while
        // 501 allow only 29.
        EXPECT_LT(differing, inked / 50 + 20) << differing << " of " << inked;
    }
}

TEST(PageObjectArchive, CutTextAndTextClipArchivesGiveNothing)
{
    // Mode 7 adds the glyphs of the first text to the clip when its text block ends. The mode
    // stays set for the second text, whose archive therefore has a text object nested in its clip.
    const Document source = openBytes(pageWith("<< /Font << /F1 3 0 R >> >>",
        "q BT /F1 50 Tf 7 Tr 10 50 Td (OH) Tj ET BT /F1 20 Tf 5 5 Td (Text) Tj ET Q",
        {kHelvetica}));
    const PageObjectList objects = qx::pdfcore::readPageObjects(source, 0);
    ASSERT_EQ(objects.count(), 2);
    const QByteArray archive = WritePageObjectArchive(*objects.at(1), objects);
    ASSERT_FALSE(archive.isEmpty());
    const Document target = openBytes(pageWith("<< >>", ""));
    PageObjectList list = qx::pdfcore::readPageObjects(target, 0);
    std::unique_ptr<qx::pdfcore::PageObject> back = ReadPageObjectArchive(archive, target, list);
    ASSERT_NE(back, nullptr);
    // Each level is asserted before it is indexed. The clip holds the two letters of OH, and the
    // object itself has the four of Text.
    ASSERT_EQ(back->clip.entries().size(), 1u);
    ASSERT_EQ(back->clip.entries()[0]->texts.size(), 1u);
    EXPECT_EQ(back->clip.entries()[0]->texts[0]->chars.size(), 2u);
    EXPECT_EQ(static_cast<const qx::pdfcore::TextObject&>(*back).chars.size(), 4u);
    // Tries every shorter length, the empty archive included. Some cuts fall inside the nested
    // clip text, so the nested reading has to notice the end as well.
    for (int n = 0; n < archive.size(); ++n)
        EXPECT_EQ(ReadPageObjectArchive(archive.left(n), target, list), nullptr) << n;
}

TEST(PageObjectArchive, DamagedArchivesAndForeignItemsGiveNothing)
{
    const Document source =
        openBytes(pageWith("<< /XObject << /Im1 3 0 R >> >>", "q 20 0 0 20 10 10 cm /Im1 Do Q",
            {stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 8",
                "\x80")}));
    const PageObjectList objects = qx::pdfcore::readPageObjects(source, 0);
    ASSERT_EQ(objects.count(), 1);
    const QByteArray archive = WritePageObjectArchive(*objects.at(0), objects);
    const Document target = openBytes(pageWith("<< >>", ""));
    PageObjectList list = qx::pdfcore::readPageObjects(target, 0);
    ASSERT_NE(ReadPageObjectArchive(archive, target, list), nullptr);

    // Every cut of the archive, and a count far beyond its bytes, is refused.
    for (int n = 0; n < archive.size(); ++n)
        EXPECT_EQ(ReadPageObjectArchive(archive.left(n), target, list), nullptr) << n;
    // A copy to damage, so the good archive stays available for the checks that follow.
    QByteArray huge = archive;
    // The archive ends with the image stream's stored length and its one byte.
    huge.replace(huge.size() - 5, 4, QByteArray("\xff\xff\xff\x7f", 4));
    // Read as little-endian, the new length is 2147483647 with a single byte behind it. It must be
    // refused before anything of that size is read.
    EXPECT_EQ(ReadPageObjectArchive(huge, target, list), nullptr);
    QByteArray longer = archive;
    // A complete archive followed by one more byte is refused too, so the reader has to end
    // exactly at the last byte.
    longer.append('\0');
    EXPECT_EQ(ReadPageObjectArchive(longer, target, list), nullptr);

    // Items: written with the archive in Base64; a foreign Type, a wrong size or broken Base64
    // give nothing.
    pugi::xml_document xml;
    pugi::xml_node item = xml.append_child("TC_IMAGE");
    ASSERT_TRUE(WritePageObjectItem(*objects.at(0), objects, item));
    EXPECT_EQ(item.attribute("Type").as_int(), kPageObjectItemType);
    // The size is that of the archive itself, not of its longer Base64 text.
    EXPECT_EQ(item.attribute("StmSize").as_llong(), archive.size());
    EXPECT_EQ(QByteArray::fromBase64(item.attribute("ImgObjData").value()), archive);
    EXPECT_NE(ReadPageObjectItem(item, target, list), nullptr);
    // The data is still whole here, and only the stated size is off by one. That alone must be
    // enough to refuse the item.
    item.attribute("StmSize").set_value(static_cast<long long>(archive.size() + 1));
    EXPECT_EQ(ReadPageObjectItem(item, target, list), nullptr);
    // Put back, so that the next refusal can only come from the Type.
    item.attribute("StmSize").set_value(static_cast<long long>(archive.size()));
    item.attribute("Type").set_value(34945);
    EXPECT_EQ(ReadPageObjectItem(item, target, list), nullptr);
    item.attribute("Type").set_value(kPageObjectItemType);
    item.attribute("ImgObjData").set_value("/tmp/mervalonPDFEditor/abc.tmp");
    EXPECT_EQ(ReadPageObjectItem(item, target, list), nullptr) << "a path is no archive";
    item.set_name("TC_ANNOT");
    EXPECT_EQ(ReadPageObjectItem(item, target, list), nullptr);
}

}  // namespace
}  // namespace qx::contentedit
