// The document font map in the running program.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/font.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "widgets/font_map.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

// Two pages; page 1 carries a FreeText annotation whose DA names /Helv, found under its DR.
QString freeTextFile(ProgramFixture& program)
{
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(2));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object font = Object::newDictionary(doc);
    font.set("Type", Object::name("Font"));
    font.set("Subtype", Object::name("Type1"));
    font.set("BaseFont", Object::name("Helvetica"));
    font.set("Encoding", Object::name("WinAnsiEncoding"));
    Object fonts = Object::newDictionary(doc);
    fonts.set("Helv", Object::addIndirect(doc, font));
    Object resources = Object::newDictionary(doc);
    resources.set("Font", fonts);
    Object annot = Object::newDictionary(doc);
    annot.set("Type", Object::name("Annot"));
    annot.set("Subtype", Object::name("FreeText"));
    Object rect = Object::newArray(doc);
    for (int v : {20, 20, 200, 60})
        rect.append(Object::integer(v));
    annot.set("Rect", rect);
    annot.set("DA", Object::string(QByteArrayLiteral("/Helv 12 Tf 0 g")));
    annot.set("DR", resources);
    Object annots = Object::newArray(doc);
    annots.append(Object::addIndirect(doc, annot));
    qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    const QString path = program.Folder() + QStringLiteral("/freetext.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

TEST(ProgramFontMap, EachDocumentHasOneMapThatReadsItsAnnotationFonts)
{
    ProgramFixture program;
    const QString path = freeTextFile(program);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(program.Start({path}));
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    Document* pdf = doc->GetPDFDocument();
    ASSERT_NE(pdf, nullptr);

    CPWL_FontMap* map = program.Host()->GetFontMap(pdf);
    ASSERT_NE(map, nullptr) << "the program installs no font-map factory";
    EXPECT_EQ(program.Host()->GetFontMap(pdf), map);

    Object annot = qx::pdfcore::pageDictionary(*pdf, 0).get("Annots").at(0);
    const int helv = map->GetAnnotFontIndex(nullptr, annot, "N", nullptr);
    ASSERT_GE(helv, 0);
    std::string face;
    map->GetFontFaceName(face, helv);
    EXPECT_EQ(face, "Helvetica");
}

// Two open documents ask their maps for the same faces, by name and by character: each map's
// PDF font is made in its own document, so a generated appearance can take it (a font shared
// between the documents' maps once handed the other document's font dictionary over).
TEST(ProgramFontMap, EachDocumentMakesItsOwnPdfFontOfAFaceTheOtherUses)
{
    ProgramFixture program;
    const QString first = program.MakePdf(1, QStringLiteral("first.pdf"));
    const QString second = program.MakePdf(1, QStringLiteral("second.pdf"));
    ASSERT_TRUE(program.Start({first}));
    Document* a = program.Host()->GetActiveDocument()->GetPDFDocument();
    ASSERT_TRUE(program.Open(second));
    Document* b = program.Host()->GetActiveDocument()->GetPDFDocument();
    ASSERT_TRUE(a && b && !(*a == *b));
    // The face a character finds in the first document, asked for by name and by character.
    CPWL_FontMap* firstMap = program.Host()->GetFontMap(a);
    ASSERT_NE(firstMap, nullptr);
    const int found = firstMap->GetWordFontIndex(0x416, "", 0, 1, 0, 0);
    ASSERT_GE(found, 0);
    std::string face;
    firstMap->GetFontFaceName(face, found);
    struct Case {
        const char* name;
        std::function<int(CPWL_FontMap*)> index;
    };
    const Case cases[] = {
        {"by name", [](CPWL_FontMap* m) { return m->GetFontIndex("Helvetica", 1, 0, 1, 0, 0); }},
        {"by character",
            [&face](CPWL_FontMap* m) { return m->GetWordFontIndex(0x416, face, 0, 1, 0, 0); }},
    };
    for (const Case& c : cases) {
        qx::pdfcore::PdfFont* made[2] = {};
        // The first document asks first, then the second, then the first again.
        for (int i : {0, 1, 0}) {
            Document* doc = i == 0 ? a : b;
            CPWL_FontMap* map = program.Host()->GetFontMap(doc);
            ASSERT_NE(map, nullptr);
            const int index = c.index(map);
            ASSERT_GE(index, 0) << c.name;
            qx::pdfcore::PdfFont* font = map->GetPDFFontObject(index, QStringLiteral("Ab"), 0);
            ASSERT_NE(font, nullptr) << c.name;
            EXPECT_TRUE(font->dictionary().document() == *doc) << c.name << " " << i;
            if (made[i])
                EXPECT_EQ(font, made[i]) << c.name << ": made once per document";
            made[i] = font;
            Object resources = Object::newDictionary(*doc);
            EXPECT_NO_THROW(resources.set("F1", font->dictionary())) << c.name << " " << i;
        }
        EXPECT_NE(made[0], made[1]) << c.name;
    }
}

}  // namespace
