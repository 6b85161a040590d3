// The free-text annotation object: kinds, border colour over "DA", default style, contents,
// XFDF, text and minimum rectangles, border types, fill and tool defaults.
#include "freetext_fixture.h"

#include "annot/freetext/callout_geometry.h"

#include <pugixml.hpp>

namespace qx::annot::test {
namespace {

using qx::pdfcore::Point;
using qx::pdfcore::Rect;

// Each test writes annotation dictionaries as PDF source, opens them with openAnnots and takes the
// objects by their position in that source with freeTextAnnot. Checks run on two levels, the
// getters and the raw dictionary, because a getter can answer from a cached value while the
// dictionary already says something else. The border colour is the main case: m_borderColorCache
// holds -1 while empty, and tests reset it by hand to force a new reading of "DA". Steps within a
// test build on each other, so a changed or moved line can alter what later checks see.
std::vector<double> numbers(const Object& array)
{
    std::vector<double> out;
    // Integers and reals both become double, so an array written as [1 2 3 4] compares equal to
    // one parsed from "1.000000,2.000000".
    for (int i = 0; i < array.size(); ++i)
        out.push_back(array.at(i).toReal());
    return out;
}

class FreeTextAnnotTest : public FreeTextTest {};

// An intent that differs only in case is not recognised: /freetexttypewriter gives a text box, the
// same as having no "IT" at all.
TEST_F(FreeTextAnnotTest, KindsComeFromAnExactCaseIntent)
{
    openAnnots("<< /Type /Annot /Subtype /FreeText /Rect [0 0 50 50] /IT /freetexttypewriter >>"
               "<< /Type /Annot /Subtype /FreeText /Rect [0 0 50 50] /IT /FreeTextTypewriter >>"
               "<< /Type /Annot /Subtype /FreeText /Rect [0 0 50 50] /IT /FreeTextCallout >>"
               "<< /Type /Annot /Subtype /FreeText /Rect [0 0 50 50] >>");
    struct Case {
        FreeTextKind kind;
        // These names are not the "IT" values: /FreeTextTypewriter is reported as "TypeWriter" and
        // /FreeTextCallout as "CallOut".
        const char* intent;
        int mask;
    };
    // The callout mask is the text box mask plus one bit, 3015 = 2503 + 512, and the typewriter's
    // single bit 2048 is set in both. The rows stand in the order of the dictionaries above, since
    // the loop uses one index for both.
    const Case cases[] = {{FreeTextKind::TextBox, "TextBox", 2503},
        {FreeTextKind::Typewriter, "TypeWriter", 2048}, {FreeTextKind::Callout, "CallOut", 3015},
        {FreeTextKind::TextBox, "TextBox", 2503}};
    for (int i = 0; i < 4; ++i) {
        CPDE_FreeTextAnnot* a = freeTextAnnot(i);
        // The assertion ends the test on a null object, because the lines after it dereference the
        // pointer.
        ASSERT_NE(a, nullptr) << i;
        EXPECT_EQ(a->GetKind(), cases[i].kind) << i;
        EXPECT_EQ(a->GetIntentName(), QByteArray(cases[i].intent)) << i;
        EXPECT_EQ(a->GetAppearancePropertyMask(), cases[i].mask) << i;
        EXPECT_EQ(a->GetGeneralPropertyMask(), 99);
        EXPECT_EQ(a->GetSubtype(), QByteArray("FreeText"));
    }
}

TEST_F(FreeTextAnnotTest, BorderColourReadsDaOnceAndSetterCaches)
{
    openAnnots(
        "<< /Type /Annot /Subtype /FreeText /Rect [0 0 50 50] >>"
        "<< /Type /Annot /Subtype /FreeText /Rect [0 0 50 50] /DA (/Helv 12 Tf 0 0 1 rg) >>");
    CPDE_FreeTextAnnot* a = freeTextAnnot(0);
    // A colour keeps red in its lowest byte, so 255 is pure red, the answer when "DA" is missing,
    // and 65280 (0xFF00) is pure green.
    EXPECT_EQ(a->GetBorderColor(), 255u);
    EXPECT_EQ(a->m_borderColorCache, -1) << "no DA, nothing cached";
    a->SetBorderColor(65280);
    EXPECT_TRUE(a->GetAnnotDict().get("DA").toBytes().endsWith(" rg"));
    // Writing "DA" directly goes around the setter, so the cache still holds green while the
    // dictionary says red. Code that edits "DA" this way has to reset the cache before the new
    // colour shows.
    a->GetAnnotDict().set("DA", Object::string("1 0 0 rg"));
    EXPECT_EQ(a->GetBorderColor(), 65280u) << "answered from the cache";
    a->m_borderColorCache = -1;
    EXPECT_EQ(a->GetBorderColor(), 255u);
    a->SetBorderColor(65280);
    // With the cache emptied, the next reading can only come from the dictionary, which proves
    // that the setter changed "DA" as well as the cache.
    a->m_borderColorCache = -1;
    EXPECT_EQ(a->GetBorderColor(), 65280u) << "written into DA";
    COLORREF c = 0;
    EXPECT_EQ(a->GetColor(&c), 1);
    EXPECT_EQ(c, 65280u);

    CPDE_FreeTextAnnot* b = freeTextAnnot(1);
    EXPECT_EQ(b->GetBorderColor(), MakeColorRef(0, 0, 255));
    // Unlike the annotation without "DA", one whose "DA" names a colour fills the cache on the
    // first reading.
    EXPECT_EQ(b->m_borderColorCache, int(MakeColorRef(0, 0, 255)));
    EXPECT_EQ(b->GetFontSize(), 12.0f);
    b->SetFontAndSize("Cour", 9.5f);
    EXPECT_TRUE(b->GetAnnotDict().get("DA").toBytes().contains("/Cour 9.5"));
}

TEST_F(FreeTextAnnotTest, DefaultStyleAndContents)
{
    openAnnots("<< /Type /Annot /Subtype /FreeText /Rect [0 0 50 50] /DA (/Helv 11 Tf 0 g) >>"
               "<< /Type /Annot /Subtype /FreeText /Rect [0 0 50 50] >>");
    CPDE_FreeTextAnnot* a = freeTextAnnot(0);
    // The size 11 is taken from "DA", but the black of its "0 g" does not reach the style, which
    // says red.
    a->UpdateDefaultStyle();
    EXPECT_EQ(
        a->GetDefaultStyle(), QByteArray("font: Helvetica ,sans-serif 11.00pt;color:#FF0000"));
    // The format is changed only after the first style was checked, so just the second annotation
    // sees this colour. The style writes it as red, green, blue in hex: 0x12, 0xAB, 0x0F become
    // #12AB0F.
    freeText()->GetCurrentFormat()->borderColor = MakeColorRef(0x12, 0xAB, 0x0F);
    freeTextAnnot(1)->UpdateDefaultStyle();
    EXPECT_EQ(freeTextAnnot(1)->GetDefaultStyle(),
        QByteArray("font: Helvetica ,sans-serif 9.00pt;color:#12AB0F"))
        << "no DA size: the format's";

    // A CR LF pair shrinks to a single CR while a lone LF stays as it is.
    a->SetContentsText(QStringLiteral("a\r\nb\nc"));
    EXPECT_EQ(a->GetAnnotDict().get("Contents").toText(), QStringLiteral("a\rb\nc"));
    // A null string removes the entry instead of storing an empty one.
    a->SetContentsText(QString());
    EXPECT_FALSE(a->GetAnnotDict().contains("Contents"));
}

TEST_F(FreeTextAnnotTest, XfdfCalloutDashesAndFringeRoundTrip)
{
    openAnnots("<< /Type /Annot /Subtype /FreeText /Rect [10 10 200 100] /IT /FreeTextCallout "
               "/RD [1 2 3 4] /CL [10 10 40 50 60 50] /LE [/OpenArrow /None] /Q 1 /Rotate 90 "
               "/BS << /W 2 /S /D /D [3 3] >> /DA (/Helv 12 Tf 1 0 0 rg) /DS (font: x) "
               "/AP << /R 0 >> >>"
               "<< /Type /Annot /Subtype /FreeText /Rect [10 10 200 100] >>");
    CPDE_FreeTextAnnot* a = freeTextAnnot(0);
    pugi::xml_document xml;
    pugi::xml_node e = xml.append_child("x");
    // The export also renames the node it is given: it was appended as "x" and comes back as
    // "freetext".
    a->ExportToXfdf(e);
    EXPECT_STREQ(e.name(), "freetext");
    // The coordinate lists are written with six decimals, while dashes and width use the short
    // form, such as "3,3" and "2". The checks compare text, so a change of number format breaks
    // them.
    EXPECT_STREQ(e.attribute("fringe").value(), "1.000000,2.000000,3.000000,4.000000");
    EXPECT_STREQ(e.attribute("callout").value(),
        "10.000000,10.000000,40.000000,50.000000,60.000000,50.000000");
    EXPECT_STREQ(e.attribute("dashes").value(), "3,3");
    EXPECT_STREQ(e.attribute("style").value(), "dash");
    EXPECT_STREQ(e.attribute("width").value(), "2");
    EXPECT_STREQ(e.attribute("rotation").value(), "90");
    EXPECT_STREQ(e.attribute("justification").value(), "centered");
    // The first name in "LE" becomes the head and the second the tail.
    EXPECT_STREQ(e.attribute("head").value(), "OpenArrow");
    EXPECT_STREQ(e.attribute("tail").value(), "None");
    EXPECT_STREQ(e.child("defaultappearance").text().as_string(), "/Helv 12 Tf 1 0 0 rg");
    EXPECT_STREQ(e.child("defaultstyle").text().as_string(), "font: x");

    CPDE_FreeTextAnnot* b = freeTextAnnot(1);
    b->GetBorderColor();
    b->ImportFromXfdf(e);
    // The import has to leave the cache empty. Otherwise the GetBorderColor call further down
    // would return an older colour in place of the one in the imported "DA".
    EXPECT_EQ(b->m_borderColorCache, -1);
    EXPECT_EQ(numbers(b->GetAnnotDict().get("RD")), (std::vector<double> {1, 2, 3, 4}));
    EXPECT_EQ(numbers(b->GetAnnotDict().get("CL")), (std::vector<double> {10, 10, 40, 50, 60, 50}));
    EXPECT_EQ(b->GetAlignment(), 1);
    EXPECT_EQ(b->GetRotate(), 90);
    EXPECT_EQ(b->GetBorderColor(), 255u) << "from the imported DA";
    int start = 0;
    b->GetLineEndingStart(&start);
    // Ending 4 is OpenArrow, which came in through the "head" attribute.
    EXPECT_EQ(start, 4);

    // Five numbers are not enough for a line with a knee, which takes six, so the first four are
    // kept as a plain start and end and the fifth is dropped.
    e.attribute("callout").set_value("1,2,3,4,5");
    // An odd count of dashes is made even by one more entry, so 3,2,1 is stored as 3 2 1 1.
    e.attribute("dashes").set_value("3,2,1");
    e.remove_attribute("head");
    b->ImportFromXfdf(e);
    EXPECT_EQ(numbers(b->GetAnnotDict().get("CL")), (std::vector<double> {1, 2, 3, 4}));
    EXPECT_FALSE(b->HasCalloutKnee());
    EXPECT_EQ(numbers(b->GetAnnotDict().get("BS").get("D")), (std::vector<double> {3, 2, 1, 1}));
    // The expected values are those of the import just before, so this step depends on that one
    // having run.
    e.attribute("callout").set_value("7,8,9");
    b->ImportFromXfdf(e);
    EXPECT_EQ(numbers(b->GetAnnotDict().get("CL")), (std::vector<double> {1, 2, 3, 4}))
        << "fewer than four numbers leave CL";
}

// Another program's text box without a usable "DA" is drawn with Helvetica 12 and keeps its
// colour; XFDF gives the default appearance and style as child elements or as attributes.
TEST_F(FreeTextAnnotTest, ATextWithoutAUsableDaGetsTheDefaultAndXfdfReadsBothForms)
{
    // The first has no "DA", the second a colour but no font, the third a complete one. The fourth
    // has no text and serves as the target of the imports below.
    openAnnots("<< /Type /Annot /Subtype /FreeText /Rect [10 10 200 100] /Contents (Hi) >>"
               "<< /Type /Annot /Subtype /FreeText /Rect [10 10 200 100] /Contents (Hi) "
               "/DA (0 0 1 rg) >>"
               "<< /Type /Annot /Subtype /FreeText /Rect [10 10 200 100] /Contents (Hi) "
               "/DA (/Cour 9 Tf 1 0 0 rg) >>"
               "<< /Type /Annot /Subtype /FreeText /Rect [10 10 200 100] >>");
    // Only the missing part is added: "0 0 1 rg" keeps its blue and gets the font put in front,
    // and a complete "DA" stays unchanged.
    const char* expected[] = {
        "/Helvetica 12 Tf 0 g", "/Helvetica 12 Tf 0 0 1 rg", "/Cour 9 Tf 1 0 0 rg"};
    for (int i = 0; i < 3; ++i) {
        CPDE_FreeTextAnnot* a = freeTextAnnot(i);
        EXPECT_EQ(a->GetAnnotDict().get("DA").toBytes(), QByteArray(expected[i])) << i;
        // Nothing in this test asks for an appearance to be built, so it must already exist when
        // the annotation is handed out.
        EXPECT_TRUE(a->HasAppearance()) << i;
    }
    EXPECT_EQ(freeTextAnnot(1)->GetBorderColor(), MakeColorRef(0, 0, 255));

    const struct {
        const char* xml;
        const char* da;
        const char* ds;
    } forms[] = {
        {R"(<freetext defaultappearance="/Helv 10 Tf 0 1 0 rg" defaultstyle="font: 10pt Arial"/>)",
            "/Helv 10 Tf 0 1 0 rg", "font: 10pt Arial"},
        {"<freetext><defaultappearance>/Helv 8 Tf 0 g</defaultappearance>"
         "<defaultstyle>color:#FF0000</defaultstyle></freetext>",
            "/Helv 8 Tf 0 g", "color:#FF0000"},
    };
    for (const auto& f : forms) {
        pugi::xml_document xml;
        ASSERT_TRUE(xml.load_string(f.xml));
        // Both rounds import into the same annotation, so the second also shows that existing "DA"
        // and "DS" entries are replaced.
        CPDE_FreeTextAnnot* b = freeTextAnnot(3);
        b->ImportFromXfdf(xml.first_child());
        EXPECT_EQ(b->GetAnnotDict().get("DA").toBytes(), QByteArray(f.da)) << f.xml;
        EXPECT_EQ(b->GetAnnotDict().get("DS").toBytes(), QByteArray(f.ds)) << f.xml;
    }
    // Without either, the import gets the default.
    pugi::xml_document bare;
    ASSERT_TRUE(bare.load_string("<freetext><contents>x</contents></freetext>"));
    CPDE_FreeTextAnnot* c = freeTextAnnot(3);
    // The loop above left a "DA" behind. Without removing it, the default would have nothing to
    // fill in and the check for true would fail.
    c->GetAnnotDict().remove("DA");
    c->ImportFromXfdf(bare.first_child());
    // The result tells whether "DA" was changed: true when the default is written, false on the
    // second call, which finds a usable one.
    EXPECT_TRUE(c->EnsureDefaultAppearance());
    EXPECT_EQ(c->GetAnnotDict().get("DA").toBytes(), QByteArray("/Helvetica 12 Tf 0 g"));
    EXPECT_FALSE(c->EnsureDefaultAppearance());
}

TEST_F(FreeTextAnnotTest, TextRectangleAndMinimumSizes)
{
    openAnnots("<< /Type /Annot /Subtype /FreeText /Rect [100 100 200 150] /BS << /W 3 >> >>"
               "<< /Type /Annot /Subtype /FreeText /Rect [100 100 200 150] /BS << /W 3 >> "
               "/BE << /S /C /I 1 >> /RD [1 2 3 4] >>"
               "<< /Type /Annot /Subtype /FreeText /Rect [100 100 200 150] /BS << /W 3 >> "
               "/IT /FreeTextTypewriter >>"
               "<< /Type /Annot /Subtype /FreeText /Rect [100 100 200 150] /BS << /W 3 >> "
               "/IT /FreeTextCallout /RD [10 0 0 0] >>");
    CPDE_FreeTextAnnot* box = freeTextAnnot(0);
    Rect t;
    box->GetTextRect(&t);
    // A plain border of width 3 is taken off every side: 100 + 3 = 103 at the left and bottom, 200
    // - 3 = 197 and 150 - 3 = 147 at the right and top.
    EXPECT_EQ(t, (Rect {103, 103, 197, 147}));
    EXPECT_EQ(box->GetInnerMinWidth(), 6.0f);
    EXPECT_EQ(box->GetInnerMinHeight(), 16.0f);
    EXPECT_EQ(box->GetMinWidth(), 12.0f);
    EXPECT_EQ(box->GetMinHeight(), 16.0f);
    EXPECT_FALSE(box->ResizesByInnerRect());
    Rect outer;
    // This is the inverse of GetTextRect: adding 3 on each side of the text rectangle gives back
    // the annotation's own. It must run before t is reused for the next annotation.
    box->RectFromTextRect(&outer, t, 0);
    EXPECT_EQ(outer, box->GetRect());

    CPDE_FreeTextAnnot* cloudy = freeTextAnnot(1);
    cloudy->GetTextRect(&t);
    // With a cloudy border the insets come from "RD" alone, in the order left, bottom, right, top:
    // 100 + 1, 100 + 2, 200 - 3, 150 - 4. The border width is not added.
    EXPECT_EQ(t, (Rect {101, 102, 197, 146}));
    EXPECT_TRUE(cloudy->ResizesByInnerRect());
    // The width adds the left and right entries of "RD" to 1, giving 5, and the height adds the
    // bottom and top entries to 10, giving 16.
    EXPECT_EQ(cloudy->GetMinWidth(), 1.0f + 1 + 3);
    EXPECT_EQ(cloudy->GetMinHeight(), 10.0f + 2 + 4);
    cloudy->SetRotate(90);
    EXPECT_EQ(cloudy->GetMinWidth(), 10.0f + 2 + 4) << "RD sums swap at a quarter turn";
    EXPECT_EQ(cloudy->GetMinHeight(), 1.0f + 1 + 3);
    int index = 0;
    EXPECT_TRUE(cloudy->GetBorderTypeIndex(&index));
    EXPECT_EQ(index, 8);

    CPDE_FreeTextAnnot* typewriter = freeTextAnnot(2);
    typewriter->GetTextRect(&t);
    // A typewriter has no border, so its text fills the whole rectangle even though "BS" names a
    // width of 3.
    EXPECT_EQ(t, typewriter->GetRect());
    EXPECT_EQ(typewriter->GetMinWidth(), 6.0f);
    EXPECT_FALSE(typewriter->ResizesByInnerRect());

    CPDE_FreeTextAnnot* callout = freeTextAnnot(3);
    callout->GetTextRect(&t);
    // A callout takes off both "RD" and the border: at the left 100 + 10 + 3 = 113, on the other
    // sides only the 3.
    EXPECT_EQ(t, (Rect {113, 103, 197, 147}));
    EXPECT_EQ(callout->GetMinHeight(), 22.0f);
    EXPECT_EQ(callout->GetKneeOffset(), 16.0f);
}

TEST_F(FreeTextAnnotTest, RectWithMinimumRaisesOnlyWhatIsShort)
{
    openAnnots("<< /Type /Annot /Subtype /FreeText /Rect [100 100 200 150] /BS << /W 3 >> >>");
    CPDE_FreeTextAnnot* a = freeTextAnnot(0);
    struct Case {
        Rect in;
        Rect expected;
        const char* what;
    };
    // The minimum here is 12 by 16. The first input is 4 by 10 and grows to the right and up; the
    // second is 5 by 10 and grows to the left and down, to 200 - 12 = 188 and 150 - 16 = 134.
    const Case cases[] = {
        {{100, 100, 104, 110}, {100, 100, 112, 116}, "keeps left and bottom"},
        {{195, 140, 200, 150}, {188, 134, 200, 150}, "keeps right and top"},
        {{10, 10, 300, 12}, {10, 10, 300, 26}, "wide and low: only the height"},
        {{10, 10, 11, 300}, {10, 10, 22, 300}, "narrow and tall: only the width"},
        {{10, 10, 300, 300}, {10, 10, 300, 300}, "large enough"},
    };
    for (const Case& c : cases) {
        // The reset gives every case the same starting rectangle. The first two inputs each share
        // two edges with it, and those are the edges that stay.
        a->SetRect({100, 100, 200, 150});
        a->SetRectWithMinimum(c.in);
        EXPECT_EQ(a->GetRect(), c.expected) << c.what;
    }
}

TEST_F(FreeTextAnnotTest, BorderTypesFillAndToolDefaults)
{
    openAnnots("<< /Type /Annot /Subtype /FreeText /Rect [0 0 50 50] /DA (0 0 1 rg) "
               "/C [0.5] /CA 0.5 /T (Ann) /Subj (Box) >>"
               "<< /Type /Annot /Subtype /FreeText /Rect [0 0 50 50] /C [0 0 0 1] "
               "/IT /FreeTextTypewriter /CA 0.25 >>");
    CPDE_FreeTextAnnot* a = freeTextAnnot(0);
    // Each index from 1 to 9 must survive being written to the dictionary and read back. Starting
    // index at -1 makes a getter that writes nothing fail.
    for (int i = 1; i <= 9; ++i) {
        a->SetBorderTypeIndex(i);
        int index = -1;
        a->GetBorderTypeIndex(&index);
        EXPECT_EQ(index, i);
    }
    a->SetBorderTypeIndex(12);
    int index = -1;
    a->GetBorderTypeIndex(&index);
    EXPECT_EQ(index, 9) << "out of range: unchanged";

    COLORREF fill = 1;
    BOOL noFill = 0;
    EXPECT_TRUE(a->GetInteriorColor(&fill, &noFill));
    // A single number in "C" is a grey level, and 0.5 * 255 = 127.5 is cut to 127, not rounded up.
    EXPECT_EQ(fill, MakeColorRef(127, 127, 127));
    EXPECT_TRUE(freeTextAnnot(1)->GetInteriorColor(&fill, &noFill));
    EXPECT_EQ(fill, 0u) << "CMYK black";

    a->SetBorderTypeIndex(3);
    IReader_RegistryManager* s = store();
    // The section is emptied first, so that values left by other code cannot satisfy the checks;
    // -1 as the fallback then marks a key that was not written.
    s->DeleteSection(kFreeTextTextBoxSection);
    EXPECT_TRUE(a->SaveToolDefaults(s, QString()));
    EXPECT_EQ(s->GetProfileInt(kFreeTextTextBoxSection, QStringLiteral("BorderStyle"), -1), 3);
    // Opacity is stored in percent, so a "CA" of 0.5 becomes 50.
    EXPECT_EQ(s->GetProfileInt(kFreeTextTextBoxSection, QStringLiteral("Opacity"), -1), 50);
    EXPECT_EQ(s->GetProfileInt(kFreeTextTextBoxSection, QStringLiteral("HasSetting"), -1), 1);
    EXPECT_EQ(s->GetProfileInt(kFreeTextTextBoxSection, QStringLiteral("Color"), -1),
        int(MakeColorRef(0, 0, 255)));
    // The second argument asks for no fill, which removes "C" whatever the colour. Saving again
    // then turns HasSetting from 1 to 0.
    a->SetInteriorColor(0, 1);
    EXPECT_FALSE(a->GetAnnotDict().contains("C"));
    a->SaveToolDefaults(s, QString());
    EXPECT_EQ(s->GetProfileInt(kFreeTextTextBoxSection, QStringLiteral("HasSetting"), -1), 0);

    s->DeleteSection(kFreeTextTypeWriterSection);
    freeTextAnnot(1)->SaveToolDefaults(s, QString());
    EXPECT_EQ(s->GetProfileInt(kFreeTextTypeWriterSection, QStringLiteral("Opacity"), -1), 25);
    // A typewriter saves its opacity but no border thickness, so the fallback comes back.
    EXPECT_EQ(s->GetProfileInt(kFreeTextTypeWriterSection, QStringLiteral("Thickness"), -1), -1);
}

}  // namespace
}  // namespace qx::annot::test
