// A chain of three linked boxes on the font map of a PDF open in the program: text typed past
// the first box flows on, Backspace deletes it back through the boxes, undo restores the last
// step, and the chain drawn over page 1 puts each box's text in its plate.
#include "interop.h"
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "richtext/edit.h"
#include "richtext/edit_combination.h"
#include "richtext/factories.h"
#include "widgets/font_map.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <memory>

namespace {

using qx::test::ProgramFixture;

struct ChainDeleter {
    void operator()(IFX_EditCombiation* c) const { DeleteEditCombination(c); }
};

QString joined(const IFX_EditCombiation& chain)
{
    QString all;
    for (int k = 0; k < chain.CountEdits(); ++k)
        all += chain.GetEdit(unsigned(k))->GetText();
    return all;
}

// Pixels of the picture region (page space, 72 dpi on a 400-point page) that differ.
int changedPixels(const QImage& before, const QImage& after, const CFX_FloatRect& r)
{
    int changed = 0;
    for (int y = int(400 - r.y1); y < int(400 - r.y0); ++y) {
        for (int x = int(r.x0); x < int(r.x1); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    }
    return changed;
}

TEST(ProgramEditChain, TypeDeleteUndoAndDrawThreeLinkedBoxes)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    CPWL_FontMap* map = program.Host()->GetFontMap(doc->GetPDFDocument());
    ASSERT_NE(map, nullptr);
    const int sans = map->GetFontIndex("DejaVu Sans", 0, 0, 1, 0, 0);
    ASSERT_GE(sans, 0);

    CFVT_WordProps props;
    props.nFontIndex = sans;
    props.fFontSize = 14;
    std::unique_ptr<IFX_EditCombiation, ChainDeleter> chain(CreateEditCombination());
    ASSERT_NE(chain, nullptr);
    std::vector<CFX_FloatRect> plates;
    for (int k = 0; k < 3; ++k) {
        IFX_Edit* edit = IFX_Edit::CreateEdit();
        ASSERT_NE(edit, nullptr);
        const float top = 270 - 60 * float(k);
        plates.push_back(VT_Rect(20, 150, top - 36, top));
        edit->SetFontMap(map, sans);
        edit->SetPlateRect(plates.back(), false, 0);
        edit->SetFontSize(14, false);
        edit->SetMultiLine(true, false);
        edit->SetAutoReturn(true, false);
        edit->SetRichText(true, false);
        edit->Initialize();
        chain->AddEdit(edit);
    }
    chain->SetFocusEdit(0, 0);

    // Typed past the first box: the text flows on, nothing overflows, nothing is lost.
    const QString typed = QStringLiteral("The quick brown fox jumps over the lazy dog");
    ASSERT_TRUE(chain->InsertText(typed, 1, nullptr, &props, true));
    EXPECT_EQ(joined(*chain), typed);
    EXPECT_FALSE(chain->GetEdit(1)->GetText().isEmpty());
    EXPECT_GE(chain->GetFocusIndex(), 1);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_LE(chain->GetEdit(unsigned(k))->GetContentRect().height(),
            plates[std::size_t(k)].height() + 0.01);
    }

    // Deleted back into the first box, then the last step undone.
    // (Backspace at the start of a box joins it to the previous one without deleting.)
    for (int i = 0; i < 100 && joined(*chain).size() > 8; ++i)
        chain->Backspace();
    EXPECT_EQ(joined(*chain), typed.left(8));
    EXPECT_EQ(chain->GetFocusIndex(), 0);
    EXPECT_TRUE(chain->GetEdit(1)->GetText().isEmpty());
    chain->Undo();
    EXPECT_EQ(joined(*chain), typed.left(9));
    chain->Redo();
    EXPECT_EQ(joined(*chain), typed.left(8));
    chain->Undo();

    // A second paragraph flows into the later boxes again.
    chain->SetFocusEdit(0, chain->GetEdit(0)->GetTotalWords());
    ASSERT_TRUE(chain->InsertText(
        QStringLiteral("\r\nover the lazy dog and more"), 1, nullptr, &props, true));
    EXPECT_FALSE(chain->GetEdit(1)->GetText().isEmpty());

    // Drawn over page 1: the ink lands in the boxes' plates; the third box has no clip
    // rectangle and draws unclipped.
    const QImage page =
        qx::test::renderOurs(program.Folder() + QStringLiteral("/pages-1.pdf"), 0, 72);
    ASSERT_EQ(page.size(), QSize(300, 400));
    QImage drawn = page.convertToFormat(QImage::Format_ARGB32);
    const QImage before = drawn.copy();
    {
        QPainter painter(&drawn);
        qx::platform::RenderDevice device(&painter);
        const CFX_Matrix toPicture {1, 0, 0, -1, 0, 400};
        chain->Draw(&device, &toPicture, {plates[0], plates[1]});
    }
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        if (!chain->GetEdit(unsigned(k))->GetText().trimmed().isEmpty()) {
            EXPECT_GT(changedPixels(before, drawn, plates[std::size_t(k)]), 20);
        }
    }
    EXPECT_EQ(changedPixels(before, drawn, VT_Rect(150, 300, 0, 280)), 0);
    EXPECT_EQ(changedPixels(before, drawn, VT_Rect(20, 150, 211, 233)), 0);
}

}  // namespace
