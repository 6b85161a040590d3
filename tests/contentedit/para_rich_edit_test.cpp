// Which text a content edit refuses: turned, mirrored and skewed text.
#include "contentedit/ce_para_rich_edit.h"

#include <gtest/gtest.h>

#include "../pdfcore/pdfcore_fixture.h"
#include "pdfcore/document.h"
#include "pdfcore/page_objects.h"

#include <string>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::TextObject;

// The objects of a page of the content (Helvetica as F1).
std::unique_ptr<qx::pdfcore::PageObjectList> objectsOf(const std::string& content)
{
    qx::pdfcore::test::MiniPdf pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int c = pdf.addStream(content);
    const int p = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
                          "/Font << /F1 " +
        std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(c) + " 0 R >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(p) + " 0 R] /Count 1 >>");
    qx::pdfcore::OpenResult r = Document::openMemory(pdf.bytes());
    EXPECT_TRUE(r.ok());
    return std::make_unique<qx::pdfcore::PageObjectList>(
        qx::pdfcore::readPageObjects(r.document, 0));
}

TEST(ParaRichEditRefusals, TurnedMirroredAndSkewedTextIsRotated)
{
    const struct {
        const char* name;
        const char* matrix;
        const char* font;
        bool rotated;
    } cases[] = {
        {"upright", "1 0 0 1 100 100", "F1", false},
        {"scaled", "2 0 0 1.5 100 100", "F1", false},
        {"turned 90 degrees", "0 1 -1 0 100 100", "F1", true},
        {"turned 180 degrees", "-1 0 0 -1 100 100", "F1", true},
        {"mirrored", "-1 0 0 1 100 100", "F1", true},
        {"slanted through c", "1 0 0.3 1 100 100", "F1", true},
        // Turns and skews too small for the old test: they would be written back upright.
        {"turned one degree", "0.99985 0.01745 -0.01745 0.99985 100 100", "F1", true},
        {"skewed through b only", "1 0.05 0 1 100 100", "F1", true},
        {"a trace of c", "1 0 0.0005 1 100 100", "F1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list =
            objectsOf(std::string("BT /") + c.font + " 12 Tf " + c.matrix + " Tm <0041> Tj ET\n");
        ASSERT_EQ(list->count(), 1);
        const auto* text = dynamic_cast<const TextObject*>(list->at(0));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(CPDE_CE_ParaRichEdit::IsTextObjectRotated(text), c.rotated);
    }
}

}  // namespace
