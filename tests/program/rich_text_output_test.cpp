// A rich edit on the font map of a document open in the program, written three ways: drawn
// onto a device over page 1, as a FreeText annotation's rich value and appearance on page 1,
// and as page objects on page 2. After saving and reopening in the program the rich value reads
// back the same words and properties, and the three pictures agree.
#include "interop.h"
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/font.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/save.h"
#include "richtext/edit.h"
#include "richtext/edit_appstream.h"
#include "richtext/edit_draw.h"
#include "richtext/edit_pageobjects.h"
#include "richtext/rich_text_xml.h"
#include "widgets/font_map.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QProcess>

#include <memory>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;
using EditPtr = std::unique_ptr<IFX_Edit, void (*)(IFX_Edit*)>;

// Formats one short text in an IFX_Edit and follows it through each output, with that edit as the
// reference for what comes back from the file. The typed and the reread edit share the setup in
// makeEdit(), and the outputs all place the text at (kLeft, kBottom), so region() can cut the same
// rectangle from each picture. wordAt() reads the properties one character at a time. Both pages
// have to be changed before the save, since qpdf, the renderers and the reopened document work
// from the file.
QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// The annotation's rectangle on a 300 x 400 page, between the page's own lines.
constexpr float kLeft = 20, kBottom = 120, kWidth = 260, kHeight = 120;

// An edit from CreateEdit() goes back through DeleteEdit(), hence the function pointer as the
// deleter. The typed and the reread edit get the same plate, size and modes here, so a difference
// between them comes from the XML.
EditPtr makeEdit(CPWL_FontMap* map, int font)
{
    EditPtr e(IFX_Edit::CreateEdit(), IFX_Edit::DeleteEdit);
    e->SetFontMap(map, font);
    e->SetPlateRect(VT_Rect(0, kWidth, 0, kHeight), false, 0);
    e->SetFontSize(18, false);
    e->SetMultiLine(true, false);
    e->SetAutoReturn(true, false);
    e->SetRichText(true, false);
    e->Initialize();
    return e;
}

// Place n lies after n characters, so the character counted from zero is read at index + 1:
// wordAt(edit, 0) asks for place 1 and gives the properties of the "B".
CFVT_WordProps wordAt(IFX_Edit& edit, int index)
{
    IFX_Edit_Iterator* it = edit.GetIterator();
    it->SetAt(edit.WordIndexToWordPlace(index + 1));
    CFVT_WordData word;
    EXPECT_TRUE(it->GetWord(word));
    return word.WordProps;
}

// The annotation's region of a page picture at 72 dpi.
QImage region(const QImage& page)
{
    // PDF y runs upward and picture rows downward, so the top row is 400 - 120 - 120 = 160. The
    // cut is 260 x 120 pixels from (20, 160), as one unit is one pixel at 72 dpi.
    return page.copy(int(kLeft), int(400 - kBottom - kHeight), int(kWidth), int(kHeight));
}

TEST(ProgramRichText, TypedRichTextAsAppearancePageObjectsAndDrawing)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    Document* pdf = doc->GetPDFDocument();
    CPWL_FontMap* map = program.Host()->GetFontMap(pdf);
    ASSERT_NE(map, nullptr);
    const int sans = map->GetFontIndex("DejaVu Sans", 0, 0, 1, 0, 0);
    ASSERT_GE(sans, 0);

    // Typed: "Bold under x2", then bold red, underline and superscript on the selection.
    EditPtr edit = makeEdit(map, sans);
    CFVT_WordProps typing;
    typing.nFontIndex = sans;
    typing.fFontSize = 18;
    for (QChar c : Q("Bold under x2"))
        ASSERT_TRUE(edit->InsertWord(c.unicode(), 1, &typing, true, 0, 0));
    edit->Paint();
    // Selections run from the first index up to but not including the second: 0 to 4 is "Bold", 5
    // to 10 is "under" and 12 to 13 is the final "2".
    edit->SetSel(0, 4);
    ASSERT_TRUE(edit->SetRichTextBold(true, 1));
    // The colour has red in its low byte, so 0x0000FF is pure red; the pixel count near the end
    // relies on that.
    ASSERT_TRUE(edit->SetRichTextColor(0x0000FF));
    edit->SetSel(5, 10);
    ASSERT_TRUE(edit->SetRichTextUnderline(true));
    edit->SetSel(12, 13);
    ASSERT_TRUE(edit->SetRichTextScript(1));
    edit->SelectNone();
    const CFVT_WordProps bold = wordAt(*edit, 0);
    // Looks at the font behind the index, not at a style bit: the bold text must have moved to a
    // bold font of the map.
    ASSERT_TRUE(map->GetFontProgram(bold.nFontIndex)->isBold());

    // Page 1: a FreeText annotation with the rich value and its appearance.
    const QString ds = Q("font: DejaVu Sans 18pt; color:#000000");
    QString rc;
    edit->GetRichTextXML(rc, &ds, false);
    ASSERT_TRUE(rc.contains(Q("xfa:spec=\"2.0.2\"")));
    // The cache comes back with the fonts the content uses and their resource names. Each has to
    // go into the Font resources under that very name, or the stream's font operators would find
    // nothing.
    CFX_Edit_FontCache cache;
    const std::string text =
        GetRichEditAppStream(edit.get(), {kLeft, kBottom}, nullptr, 1, 0, &cache);
    Object fonts = Object::newDictionary(*pdf);
    for (const auto& [font, name] : cache)
        fonts.set(name, font->dictionary());
    Object resources = Object::newDictionary(*pdf);
    resources.set("Font", fonts);
    Object form = Object::newDictionary(*pdf);
    form.set("Type", Object::name("XObject"));
    form.set("Subtype", Object::name("Form"));
    // BBox and Rect get the same numbers, 20 120 280 240, and the text is offset by the same
    // corner, so the appearance lands on the page without shift or scaling.
    Object bbox = Object::newArray(*pdf);
    for (float v : {kLeft, kBottom, kLeft + kWidth, kBottom + kHeight})
        bbox.append(Object::real(v));
    form.set("BBox", bbox);
    form.set("Resources", resources);
    // Text-showing operators belong between BT and ET, and the generated text is wrapped in that
    // pair here.
    const std::string content = "BT\n" + text + "ET\n";
    const Object stream =
        Object::newStream(*pdf, QByteArray(content.data(), qsizetype(content.size())), {}, form);
    Object appearance = Object::newDictionary(*pdf);
    appearance.set("N", stream);
    Object annot = Object::newDictionary(*pdf);
    annot.set("Type", Object::name("Annot"));
    annot.set("Subtype", Object::name("FreeText"));
    annot.set("Rect", bbox);
    annot.set("DA", Object::string(QByteArrayLiteral("/Helv 18 Tf 0 g")));
    annot.set("DS", Object::textString(ds));
    annot.set("RC", Object::textString(rc));
    QString plain;
    // The plain text is derived from the rich value, so the two entries cannot disagree.
    annot.set("Contents", Object::textString(RichTextToPlainText(plain, rc)));
    annot.set("AP", appearance);
    // The array is written whole with this one annotation, which is why at(0) finds it after
    // reopening.
    Object annots = Object::newArray(*pdf);
    annots.append(Object::addIndirect(*pdf, annot));
    qx::pdfcore::pageDictionary(*pdf, 0).set("Annots", annots);

    // Page 2: the same text as page objects.
    qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(*pdf, 1);
    std::vector<CPDF_TextObject*> texts;
    std::vector<CPDF_PathObject*> bands;
    int at = list.count() - 1;
    GenerateParagraphPageObjects(list, edit.get(), {kLeft, kBottom}, nullptr, texts, at, bands);
    // The runs differ in font, colour and script, so several text objects are needed; the
    // underline accounts for the one path.
    EXPECT_GE(texts.size(), 3u);
    EXPECT_EQ(bands.size(), 1u);
    qx::pdfcore::writePageObjects(*pdf, 1, list);

    // Drawn over page 1 of our own render.
    const QString path = program.Folder() + Q("/rich.pdf");
    qx::pdfcore::saveToFile(*pdf, path);
    QImage drawn(300, 400, QImage::Format_ARGB32);
    drawn.fill(Qt::white);
    {
        // The inner block ends the painter before the picture is read further down.
        QPainter painter(&drawn);
        qx::platform::RenderDevice device(&painter);
        // Maps y to 400 - y, so the text's lower edge at 120 falls on picture row 280.
        const CFX_Matrix toPicture {1, 0, 0, -1, 0, 400};
        DrawEdit(&device, &toPicture, edit.get(), {}, {kLeft, kBottom}, nullptr, nullptr);
    }

    QProcess qpdf;
    qpdf.start(Q("qpdf"), {Q("--check"), path});
    // This is also false when qpdf cannot be started, so the test needs the tool installed.
    ASSERT_TRUE(qpdf.waitForFinished(60000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();

    // Reopened in the program, the rich value gives the same words and properties.
    ASSERT_TRUE(program.Open(path));
    IPDE_PEDocument* reopened = program.Host()->GetActiveDocument();
    ASSERT_NE(reopened, nullptr);
    Document* back = reopened->GetPDFDocument();
    const Object readAnnot = qx::pdfcore::pageDictionary(*back, 0).get("Annots").at(0);
    // A font index has meaning only within its own map, so the reopened document's map is asked
    // anew, and bold is compared through the font programs rather than by index.
    CPWL_FontMap* backMap = program.Host()->GetFontMap(back);
    ASSERT_NE(backMap, nullptr);
    EditPtr read = makeEdit(backMap, backMap->GetFontIndex("DejaVu Sans", 0, 0, 1, 0, 0));
    const QString readDs = readAnnot.get("DS").toText();
    read->SetRichTextXML(readAnnot.get("RC").toText(), &readDs, 0, false);
    EXPECT_EQ(read->GetText(), Q("Bold under x2"));
    // The loop covers the 13 characters of "Bold under x2", spaces included.
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        const CFVT_WordProps a = wordAt(*edit, i);
        const CFVT_WordProps b = wordAt(*read, i);
        EXPECT_EQ(b.dwWordColor, a.dwWordColor);
        EXPECT_EQ(b.nWordStyle & (kVT_StyleBold | kVT_StyleUnderline),
            a.nWordStyle & (kVT_StyleBold | kVT_StyleUnderline));
        EXPECT_EQ(b.nScriptType, a.nScriptType);
        EXPECT_FLOAT_EQ(b.fFontSize, a.fFontSize);
        EXPECT_EQ(backMap->GetFontProgram(b.nFontIndex)->isBold(),
            map->GetFontProgram(a.nFontIndex)->isBold());
    }

    // The appearance on page 1, the objects on page 2 and the drawing look the same.
    const QImage page1 = region(qx::test::renderOurs(path, 0, 72));
    const QImage page2 = region(qx::test::renderOurs(path, 1, 72));
    ASSERT_FALSE(page1.isNull());
    ASSERT_FALSE(page2.isNull());
    // Two empty pictures would also agree, so the counts first prove that red and black text is
    // there. An edge pixel such as (255, 128, 128) counts as neither.
    int red = 0, dark = 0;
    for (int y = 0; y < page2.height(); ++y) {
        for (int x = 0; x < page2.width(); ++x) {
            const QColor c = page2.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 90;
            dark += c.red() < 90 && c.green() < 90 && c.blue() < 90;
        }
    }
    EXPECT_GT(red, 30);
    EXPECT_GT(dark, 30);
    EXPECT_LT(qx::test::pictureDifference(page1, page2), 0.1);
    // The limit is looser here than between the two pages, because this picture was painted
    // straight from the edit and not rendered from the file.
    EXPECT_LT(qx::test::pictureDifference(region(drawn), page2), 0.15);
    for (int page : {0, 1}) {
        for (const qx::test::InteropResult& r :
            qx::test::compareWithOtherRenderers(path, page, 72)) {
            // Results of gs and of tools that did not run are left out, so a missing renderer does
            // not fail the test.
            if (r.tool == Q("gs") || !r.ran)
                continue;
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    }
}

}  // namespace
