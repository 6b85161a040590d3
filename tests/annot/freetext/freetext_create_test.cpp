// Creation of new free text: the first rectangle of each kind by page and view rotation, the
// tool defaults of the settings store, the DA size and the callout kept on its page.
#include "freetext_fixture.h"

#include "annot/freetext/freetext_create.h"
#include "pdfcore/font.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "widgets/font_map.h"

namespace qx::annot::test {
namespace {

using qx::pdfcore::Point;
using qx::pdfcore::Rect;

class TurnedDocView : public IPDE_DocView {
public:
    int GetRotation() override { return turns; }
    int turns = 0;
};

// Device pixels are page units with y downwards from the top of a 792-high page.
class FlatPageView : public IPDE_PageView {
public:
    explicit FlatPageView(IPDE_PEPage* page)
        : page(page)
    {}
    IPDE_PEPage* GetPage() override { return page; }
    IPDE_DocView* GetDocView() override { return &docView; }
    void DevicePointToPage(int x, int y, float* px, float* py) override
    {
        *px = float(x);
        *py = 792.0f - float(y);
    }
    void DeviceRectToPage(int left, int top, int right, int bottom, Rect& out) override
    {
        out = {float(left), 792.0f - float(bottom), float(right), 792.0f - float(top)};
    }
    IPDE_PEPage* page;
    TurnedDocView docView;
};

class FreeTextCreateTest : public FreeTextTest {
protected:
    float lineHeight(const FreeTextFormat& f)
    {
        CPWL_FontMap* map = app->GetFontMap(doc()->GetPDFDocument());
        qx::pdfcore::PdfFont* font = map ? map->GetPDFFontObject(f.fontIndex, {}, 0) : nullptr;
        const float h = GetFontLineHeight(font, f.fontSize);
        return h > 0 ? h : 20;
    }
};

TEST_F(FreeTextCreateTest, AClickedTextBoxIsPlacedByTheRotation)
{
    openAnnots("", "/Rotate 90");
    FlatPageView view(page());
    FreeTextFormat f;
    f.fontSize = 11.256f;
    const float h = lineHeight(f);
    EXPECT_NEAR(GetFontLineHeight(nullptr, 10), 0, 1e-6);

    // The page is turned: "Rotate" 90 and a box 102 high reaching up from the click.
    CPDE_FreeTextAnnot* turned =
        CreateFreeTextAnnot(&view, {100, 192}, FreeTextKind::TextBox, &f, {}, QString(), 1);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->GetRotate(), 90);
    Rect t;
    turned->GetTextRect(&t);
    EXPECT_NEAR(t.x1 - t.x0, h, 0.01);
    EXPECT_NEAR(t.y0, 600 - 1, 0.01);
    EXPECT_NEAR(t.y1, 600 + 101, 0.01);
    EXPECT_TRUE(turned->GetAnnotDict().get("DA").toBytes().contains(" 11.25 Tf"));
    EXPECT_EQ(turned->m_bNewAnnot, 1);
    EXPECT_EQ(turned->GetAnnotDict().get("Subj").toText(), QStringLiteral("TextBox"));
    EXPECT_EQ(turned->GetAnnotDict().get("F").toInt(), 4);
    EXPECT_TRUE(turned->GetAnnotDict().get("AP").get("N").isStream());
}

TEST_F(FreeTextCreateTest, UnrotatedClicksViewTurnsAndToolDefaults)
{
    openAnnots("");
    FlatPageView view(page());
    FreeTextFormat f;
    f.fontSize = 10;
    const float h = lineHeight(f);
    CPDE_FreeTextAnnot* box =
        CreateFreeTextAnnot(&view, {100, 92}, FreeTextKind::TextBox, &f, {}, QString(), 1);
    ASSERT_NE(box, nullptr);
    Rect t;
    box->GetTextRect(&t);
    // Left px - 2, right px + 101, the line height centred on the click.
    EXPECT_NEAR(t.x0, 98, 0.01);
    EXPECT_NEAR(t.x1, 201, 0.01);
    EXPECT_NEAR(t.y0, 700 - h / 2, 0.01);
    EXPECT_NEAR(t.y1, 700 + h / 2, 0.01);
    EXPECT_TRUE(box->GetAnnotDict().contains("C")) << "HasSetting defaults to 1";
    EXPECT_EQ(box->GetRotate(), 0);

    view.docView.turns = 1;
    CPDE_FreeTextAnnot* turned =
        CreateFreeTextAnnot(&view, {100, 92}, FreeTextKind::TextBox, &f, {}, QString(), 1);
    EXPECT_EQ(turned->GetRotate(), 90) << "a view turned a quarter";
    view.docView.turns = 0;

    store()->WriteProfileInt(kFreeTextTextBoxSection, QStringLiteral("HasSetting"), 0);
    store()->WriteProfileInt(kFreeTextTypeWriterSection, QStringLiteral("Opacity"), 50);
    CPDE_FreeTextAnnot* bare =
        CreateFreeTextAnnot(&view, {100, 300}, FreeTextKind::TextBox, &f, {}, QString(), 1);
    EXPECT_FALSE(bare->GetAnnotDict().contains("C")) << "HasSetting 0: no fill";
    CPDE_FreeTextAnnot* typewriter = CreateFreeTextAnnot(
        &view, {100, 400}, FreeTextKind::Typewriter, &f, {}, QStringLiteral("typed"), 0);
    EXPECT_NEAR(typewriter->GetAnnotDict().get("CA").toReal(), 0.5, 1e-4);
    EXPECT_FALSE(typewriter->GetAnnotDict().contains("C"));
    EXPECT_FALSE(typewriter->GetAnnotDict().contains("BS"));
    EXPECT_EQ(typewriter->GetAnnotDict().get("IT").toName(), "FreeTextTypewriter");
    EXPECT_EQ(typewriter->GetAnnotDict().get("Subj").toText(), QStringLiteral("Typewritter"));
    EXPECT_EQ(typewriter->GetContents(), QStringLiteral("typed"));
    store()->DeleteSection(kFreeTextTextBoxSection);
    store()->DeleteSection(kFreeTextTypeWriterSection);
}

TEST_F(FreeTextCreateTest, ACalloutDraggedOffThePageComesBackInside)
{
    openAnnots("");
    FlatPageView view(page());
    FreeTextFormat f;
    // Dragged over the right edge of the 612-wide page, the start point off the bottom.
    FreeTextClientRect drag {560, 100, 660, 150};
    CPDE_FreeTextAnnot* callout =
        CreateFreeTextAnnot(&view, {300, 900}, FreeTextKind::Callout, &f, drag, QString(), 1);
    ASSERT_NE(callout, nullptr);
    Point start;
    callout->GetCalloutStart(&start);
    EXPECT_NEAR(start.x, 300, 0.01);
    // Clamped into the page box less 1; the arrow at it may lift the whole callout a little
    // more to stay on the page.
    EXPECT_GE(start.y, 1 - 0.01);
    EXPECT_LE(start.y, 4);
    EXPECT_TRUE(callout->HasCalloutKnee());
    int ending = 0;
    callout->GetLineEndingStart(&ending);
    EXPECT_EQ(ending, 4) << "OpenArrow by default";
    const Rect r = callout->GetRect();
    EXPECT_LE(r.x1, 612.01f);
    EXPECT_GE(r.y0, -0.01f);
    Rect t;
    callout->GetTextRect(&t);
    EXPECT_LE(t.x1, 611.01f);
    EXPECT_NEAR(t.x1 - t.x0, 100 - 2, 0.5) << "moved, not cut";
}

}  // namespace
}  // namespace qx::annot::test
