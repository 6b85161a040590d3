// The watermark settings: the WatermarkSettings XML written piece by piece and read back (texts
// with markup characters, line breaks and blanks; versions; the font's underline; the flags of
// Appearance), the tolerance of the comparison, the placement matrix and the flat preset file
// with its sealed password.
#include "pagedesign/pd_wm_settings.h"

#include "platform/data_protection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qx::pdfcore::Matrix;
using qx::pdfcore::Rect;

// Collects the pieces that WriteXML appends into one string, so that tests can compare the whole
// document.
QByteArray xmlOf(PDE_WARTEMARK_SETTINS& s)
{
    QByteArray out;
    s.WriteXML(out, nullptr);
    return out;
}

// The size is passed along, and the result tells whether the XML was accepted. Fields that the XML
// doesn't mention keep what s held before, as the version table below shows.
bool readInto(PDE_WARTEMARK_SETTINS& s, const QByteArray& xml)
{
    return s.ReadXML(xml.constData(), int(xml.size()), nullptr);
}

TEST(WatermarkSettings, DefaultsWriteTheCommonPiecesWithoutSourceOrFont)
{
    PDE_WARTEMARK_SETTINS s(nullptr);
    EXPECT_FLOAT_EQ(s.scale, -0.5f);
    EXPECT_FLOAT_EQ(s.opacity, 0.5f);
    EXPECT_EQ(s.onTop, 1);
    EXPECT_FLOAT_EQ(s.fontSize, 24.0f);
    // Empty means that there is nothing to draw yet: neither a text nor a source file has been
    // set.
    EXPECT_TRUE(s.IsEmpty());
    const QByteArray xml = xmlOf(s);
    // Compared byte for byte, which fixes the order of the elements, the number of decimals (two
    // for scale, six for colour) and even the blank before the end of PageRange. A change in
    // formatting alone fails here.
    EXPECT_EQ(xml,
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"
                   "<WatermarkSettings version = \"8.0\">"
                   "<Scale value=\"-0.50\"/><Rotation value=\"0.00\"/><Opacity value=\"0.50\"/>"
                   "<Location ontop=\"1\"/>"
                   "<Color b=\"0.000000\" r=\"0.000000\" g=\"0.000000\"/>"
                   "<Alignment unit=\"1\" horizvalue=\"0.000000\" vertvalue=\"0.000000\" "
                   "horizalign=\"1\" vertalign=\"1\"/>"
                   "<Appearance onscreen=\"1\" onprint=\"1\" fixedprint=\"0\"/>"
                   "<PageRange end=\"-1\" start=\"-1\" even=\"-1\" odd=\"-1\" />"
                   "</WatermarkSettings>"));

    // A text gives the font element (two blanks before underline) and the text after it; a
    // source path gives the placeholder "CurrentImage" and never the path itself.
    s.text = QStringLiteral("DRAFT");
    // A made-up name, so the result doesn't depend on the fonts of the machine; its type attribute
    // stays empty.
    s.fontName = QStringLiteral("No Such Face");
    s.underline = 1;
    s.source.path = QStringLiteral("/secret/folder/picture.png");
    const QByteArray withText = xmlOf(s);
    EXPECT_TRUE(withText.contains(
        "<SourceFile name=\"CurrentImage\" type=\"\"/>"
        "<Font name=\"No Such Face\" type=\"\"  underline = \"true\" size=\"24.000000\"/>DRAFT"
        "<Scale"));
    EXPECT_FALSE(withText.contains("secret"));
    // A file watermark writes no font.
    s.sourceType = qx::pagedesign::kWatermarkFile;
    EXPECT_FALSE(xmlOf(s).contains("<Font"));
    // With the source type switched to file, the path set above is what makes the settings count
    // as filled.
    EXPECT_FALSE(s.IsEmpty());
}

TEST(WatermarkSettings, TextsSurviveWriteAndRead)
{
    const QString texts[] = {
        QStringLiteral("a < b"),
        QStringLiteral("Smith & Sons"),
        QStringLiteral("CONFIDENTIAL\nDO NOT COPY"),
        QStringLiteral("  padded  "),
        QStringLiteral("\xC4rger \u00FC <&> \"quoted\""),
    };
    for (const QString& text : texts) {
        // The fields get values other than the defaults, so one that was not written or not read
        // would show up in Equals. The colour has three different bytes, which exposes swapped
        // channels.
        PDE_WARTEMARK_SETTINS s(nullptr);
        s.text = text;
        s.rotation = 45;
        s.opacity = 0.3f;
        s.scale = -0.75f;
        s.color = 0x123456;
        s.onTop = 0;
        s.fixedPrint = 1;
        s.start = 1;
        s.end = 3;
        const QByteArray xml = xmlOf(s);
        PDE_WARTEMARK_SETTINS back(nullptr);
        ASSERT_TRUE(readInto(back, xml)) << text.toStdString();
        // Checked apart from Equals so that a failure prints both texts.
        EXPECT_EQ(back.text, text);
        EXPECT_TRUE(back.Equals(&s)) << xml.constData();
    }
}

TEST(WatermarkSettings, VersionsRootNamesAndAttributeValues)
{
    // The expected columns follow from a few rules. Version 7.9 is accepted while 7.8 or no
    // version is refused, and a refused input leaves the defaults (scale -0.5). The root's name
    // doesn't matter. Underline takes "true" in either case but not "yes". On-screen turns off for
    // "0" and stays on for "no", fixed print 2 becomes 1, a scale that is no number becomes 0, and
    // the last piece of text wins.
    struct Case {
        const char* xml;
        bool accepted;
        float scale;
        int underline;
        int onScreen;
        int fixedPrint;
        const char* text;
    } cases[] = {
        {"<WatermarkSettings version=\"7.8\"><Scale value=\"0.25\"/>X</WatermarkSettings>", false,
            -0.5f, 0, 1, 0, ""},
        {"<WatermarkSettings version=\"7.9\"><Scale value=\"0.25\"/></WatermarkSettings>", true,
            0.25f, 0, 1, 0, ""},
        {"<Other version=\"8.0\"><Scale value=\"0.4\"/></Other>", true, 0.4f, 0, 1, 0, ""},
        {"<WatermarkSettings><Scale value=\"0.4\"/></WatermarkSettings>", false, -0.5f, 0, 1, 0,
            ""},
        {"<WatermarkSettings version=\"8.0\"><Font underline=\"TRUE\"/></WatermarkSettings>", true,
            -0.5f, 1, 1, 0, ""},
        {"<WatermarkSettings version=\"8.0\"><Font underline=\"yes\"/></WatermarkSettings>", true,
            -0.5f, 0, 1, 0, ""},
        {"<WatermarkSettings version=\"8.0\"><Appearance onscreen=\"no\" fixedprint=\"0\"/>"
         "</WatermarkSettings>",
            true, -0.5f, 0, 1, 0, ""},
        {"<WatermarkSettings version=\"8.0\"><Appearance onscreen=\"0\" fixedprint=\"2\"/>"
         "</WatermarkSettings>",
            true, -0.5f, 0, 0, 1, ""},
        {"<WatermarkSettings version=\"8.0\">first<Scale value=\"x\"/>last</WatermarkSettings>",
            true, 0.0f, 0, 1, 0, "last"},
        {"not xml at all", false, -0.5f, 0, 1, 0, ""},
    };
    for (const Case& c : cases) {
        PDE_WARTEMARK_SETTINS s(nullptr);
        // Gives the column a known start, so a 1 can come from the XML alone.
        s.underline = 0;
        EXPECT_EQ(readInto(s, QByteArray(c.xml)), c.accepted) << c.xml;
        EXPECT_FLOAT_EQ(s.scale, c.scale) << c.xml;
        EXPECT_EQ(s.underline, c.underline) << c.xml;
        EXPECT_EQ(s.onScreen, c.onScreen) << c.xml;
        EXPECT_EQ(s.fixedPrint, c.fixedPrint) << c.xml;
        EXPECT_EQ(s.text, QString::fromUtf8(c.text)) << c.xml;
    }
}

TEST(WatermarkSettings, EqualityToleratesSmallAnglesButNotSizes)
{
    PDE_WARTEMARK_SETTINS a(nullptr);
    PDE_WARTEMARK_SETTINS b(nullptr);
    // The allowed difference of angles lies between 0.0005 and 0.01 degrees.
    b.rotation = 0.0005f;
    EXPECT_TRUE(a.Equals(&b));
    b.rotation = 0.01f;
    EXPECT_FALSE(a.Equals(&b));
    b.rotation = 0;
    // A float near 24 can still tell 24.0001 from 24, so the values really differ; sizes get no
    // such tolerance.
    b.fontSize = 24.0001f;
    EXPECT_FALSE(a.Equals(&b));
    // Set back so that the password is the one remaining difference.
    b.fontSize = 24;
    b.source.password = "x";
    EXPECT_FALSE(a.Equals(&b));
    // Clone hands over ownership through the base type. The copy has to include the password "x",
    // or Equals would fail.
    std::unique_ptr<_tagPDE_PD_SETTINGS> copy(b.Clone());
    EXPECT_TRUE(b.Equals(copy.get()));
}

TEST(WatermarkSettings, PlacementFitsTheRotatedBoxAndCentresIt)
{
    PDE_WARTEMARK_SETTINS s(nullptr);
    // Scale -1 means as large as fits. The 100 x 50 box allows factors 612 / 100 = 6.12 and 792 /
    // 50 = 15.84; the smaller one wins, so the width fills the page.
    s.scale = -1;
    const Rect box {0, 0, 100, 50};
    const Rect page {0, 0, 612, 792};
    Matrix m;
    s.GetPlacementMatrix(m, box, page, 7);
    EXPECT_NEAR(m.a, 6.12f, 0.0001f);
    EXPECT_NEAR(m.d, 6.12f, 0.0001f);
    const Rect placed = m.map(box);
    EXPECT_NEAR((placed.x0 + placed.x1) / 2, 306, 0.01f);
    EXPECT_NEAR((placed.y0 + placed.y1) / 2, 396, 0.01f);

    // The turned box is 50 wide and 100 high, so the factors become 612 / 50 = 12.24 and 792 / 100
    // = 7.92. Now the height limits it and the result is 396 x 792, still centred.
    s.rotation = 90;
    s.GetPlacementMatrix(m, box, page, 7);
    const Rect turned = m.map(box);
    EXPECT_NEAR(turned.width(), 50 * 7.92f, 0.05f);
    EXPECT_NEAR(turned.height(), 100 * 7.92f, 0.05f);
    EXPECT_NEAR((turned.x0 + turned.x1) / 2, 306, 0.05f);

    // A zero scale makes nothing; an absolute scale keeps the factor.
    s.rotation = 0;
    s.scale = 0.5f;
    // With 3 instead of 7 as the last argument the move to the centre is left out: m.e stays 0,
    // where centring the 50-point-wide result would give 306 - 25 = 281.
    s.GetPlacementMatrix(m, box, page, 3);
    EXPECT_NEAR(m.a, 0.5f, 0.0001f);
    EXPECT_NEAR(m.e, 0, 0.0001f);
}

TEST(WatermarkSettings, PresetsKeepTheirFieldsAndSealThePassword)
{
    PDE_WARTEMARK_SETTINS text(nullptr);
    // Quotes and angle brackets would end the attribute early if they were written as they are, so
    // reading the text back equal proves the escaping.
    text.text = QStringLiteral("A \"quoted\" <text>");
    text.fontName = QStringLiteral("Courier");
    text.fontSize = 36;
    text.underline = 1;
    text.color = 0x0000ff;
    text.onTop = 0;
    text.alignment.horizvalue = 12.5f;
    text.start = 2;
    text.end = 4;
    // A preset takes rotation, opacity and relative scale from this separate struct. The settings
    // object isn't given a rotation or opacity here.
    PDE_WM_PRESET_FIELDS fields;
    fields.rotation = 45;
    fields.opacity = 30;
    fields.relativeScale = 50;
    const QByteArray file = qx::pagedesign::WriteWatermarkPreset(text, fields);
    EXPECT_TRUE(file.startsWith("<WaterMark nType=\"0\" strContent=")) << file.constData();
    // A text preset leaves out the attributes of a source file; the file preset below leaves out
    // the text content in turn.
    EXPECT_FALSE(file.contains("strFileName"));
    PDE_WARTEMARK_SETTINS back(nullptr);
    PDE_WM_PRESET_FIELDS backFields;
    ASSERT_TRUE(qx::pagedesign::ReadWatermarkPreset(file, back, backFields));
    EXPECT_EQ(back.text, text.text);
    EXPECT_EQ(back.fontName, text.fontName);
    EXPECT_FLOAT_EQ(back.fontSize, 36);
    EXPECT_EQ(back.color, 0x0000ffu);
    EXPECT_EQ(back.onTop, 0);
    EXPECT_FLOAT_EQ(back.alignment.horizvalue, 12.5f);
    EXPECT_EQ(back.end, 4);
    EXPECT_FLOAT_EQ(backFields.rotation, 45);
    EXPECT_FLOAT_EQ(backFields.opacity, 30);
    EXPECT_EQ(backFields.relative, 1);

    PDE_WARTEMARK_SETTINS pdf(nullptr);
    pdf.sourceType = qx::pagedesign::kWatermarkFile;
    pdf.source.path = QStringLiteral("/files/logo.pdf");
    pdf.source.kind = 2;
    pdf.source.pageIndex = 3;
    pdf.source.password = "open sesame";
    const QByteArray sealed = qx::pagedesign::WriteWatermarkPreset(pdf, fields);
    // The password must not stand in the preset as plain text, yet reading the preset gives it
    // back.
    EXPECT_FALSE(sealed.contains("open sesame"));
    EXPECT_FALSE(sealed.contains("strContent"));
    PDE_WARTEMARK_SETTINS pdfBack(nullptr);
    ASSERT_TRUE(qx::pagedesign::ReadWatermarkPreset(sealed, pdfBack, backFields));
    EXPECT_EQ(pdfBack.source.password, QByteArray("open sesame"));
    EXPECT_EQ(pdfBack.source.pageIndex, 3);
    EXPECT_EQ(pdfBack.source.path, pdf.source.path);

    // A password that does not unseal is taken as it is; another root is no preset.
    QByteArray plain = sealed;
    // 13 is the length of the searched piece, strPassword= with its opening quote, so the index
    // lands on the first character of the value.
    const int at = plain.indexOf("strPassword=\"") + 13;
    // Replaces everything up to the closing quote and leaves the other attributes as they were.
    plain = plain.left(at) + "typed" + plain.mid(plain.indexOf('"', at));
    ASSERT_TRUE(qx::pagedesign::ReadWatermarkPreset(plain, pdfBack, backFields));
    // The settings object still held the earlier password, so this also shows that reading
    // replaces it.
    EXPECT_EQ(pdfBack.source.password, QByteArray("typed"));
    EXPECT_FALSE(qx::pagedesign::ReadWatermarkPreset("<Background nType=\"0\"/>", pdfBack, fields));
}

}  // namespace
