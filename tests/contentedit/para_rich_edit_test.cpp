// Which text a content edit refuses (turned, mirrored and skewed text) and which of a
// paragraph's lines it takes as justified.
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

// The sections whose lines are justified: one left edge (the first line may be indented), all
// lines but the last ending at the margin (200) within half a point, and word gaps that differ
// from line to line as stretched gaps do. Each line: its left and right ends, its letters' advances and its number of gaps.
TEST(ParaRichEditJustified, LinesAtTheMarginWithStretchedGapsAreJustifiedOthersRagged)
{
    using Span = CPDE_CE_ParaRichEdit::LineSpan;
    const struct {
        const char* name;
        std::vector<Span> lines;
        std::vector<int> sections;
        std::vector<int> justified;
    } cases[] = {
        {"gaps of 6, 5 and 3.3 pt, lines at the margin",
            {{50, 200, 120, 5}, {50, 200, 125, 5}, {50, 120, 60, 3}}, {0, 0, 0}, {0}},
        {"equal gaps: ragged lines that happen to end at the margin",
            {{50, 200, 125, 5}, {50, 200, 125, 5}, {50, 140, 75, 3}}, {0, 0, 0}, {}},
        {"a line 2 pt short of the margin",
            {{50, 200, 120, 5}, {50, 198, 125, 5}, {50, 120, 60, 3}}, {0, 0, 0}, {}},
        {"a line 0.3 pt short (a producer's rounding)",
            {{50, 200, 120, 5}, {50, 199.7f, 125, 5}, {50, 120, 60, 3}}, {0, 0, 0}, {0}},
        {"another left edge", {{50, 200, 120, 5}, {60, 200, 115, 5}, {50, 120, 60, 3}}, {0, 0, 0},
            {}},
        {"the first line indented (a paragraph indent)",
            {{65, 200, 105, 5}, {50, 200, 125, 5}, {50, 120, 60, 3}}, {0, 0, 0}, {0}},
        {"the first line left of the others",
            {{40, 200, 130, 5}, {50, 200, 125, 5}, {50, 120, 60, 3}}, {0, 0, 0}, {}},
        {"a line alone", {{50, 200, 120, 5}}, {0}, {}},
        {"the second of two sections",
            {{50, 200, 120, 5}, {50, 190, 120, 5}, {50, 150, 80, 4}, {50, 200, 120, 5},
                {50, 200, 125, 5}, {50, 120, 60, 3}},
            {0, 0, 0, 1, 1, 1}, {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPDE_CE_ParaRichEdit::JustifiedSections(c.lines, c.sections, 200), c.justified)
            << c.name;
}

}  // namespace
