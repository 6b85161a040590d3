// The current text format: its first values from an empty or partial settings section, the
// write-back at shutdown, the copy, and the mapping to the engine's word and section records.
#include "freetext_fixture.h"

#include "annot/freetext/freetext_format.h"
#include "richtext/vt_types.h"

namespace qx::annot::test {
namespace {

class FreeTextFormatTest : public FreeTextTest {};

TEST_F(FreeTextFormatTest, EmptySectionGivesTheUiFontSizeNineAndTheInitialColours)
{
    ASSERT_NE(freeText(), nullptr);
    // This has to come before GetCurrentFormat, which creates the format.
    EXPECT_FALSE(freeText()->HasCurrentFormat()) << "made on first request only";
    const FreeTextFormat* f = freeText()->GetCurrentFormat();
    ASSERT_NE(f, nullptr);
    // Repeated requests return the same object, so a change made through one pointer is seen by
    // every holder.
    EXPECT_EQ(f, freeText()->GetCurrentFormat());
    QString ui;
    app->GetUIFontName(ui);
    EXPECT_EQ(f->fontName, ui);
    EXPECT_EQ(f->fontSize, 9.0f);
    EXPECT_EQ(f->textColor, MakeColorRef(0, 0, 255));
    EXPECT_EQ(f->borderColor, MakeColorRef(255, 0, 0));
    EXPECT_EQ(f->fillColor, MakeColorRef(255, 255, 255));
    EXPECT_EQ(f->noFill, 0);
    EXPECT_EQ(f->alignment, 0);
    EXPECT_EQ(f->horzScale, 100);
    EXPECT_EQ(f->charSpace, 0.0f);
    EXPECT_EQ(f->lineLeading, 0.0f);
    EXPECT_EQ(f->reserved, 100);
}

TEST_F(FreeTextFormatTest, StoredValuesAreClampedAndALoneFillValueIsIgnored)
{
    struct Case {
        const char* size;
        float expected;
    };
    // Sizes are held between 0 and 300: 500 becomes 300 and -3 becomes 0. Text that is no number
    // reads as 0.
    for (const Case& c :
        {Case {"500", 300}, Case {"-3", 0}, Case {"12.5", 12.5f}, Case {"abc", 0}}) {
        writeSetting("FontSize", c.size);
        // 255 is red, but the fill stays white because the stored colour counts only when
        // NoBKColor is present as well.
        writeSetting("BKColor", "255");
        writeSetting("Align", "2");
        writeSetting("FontName", "Courier");
        writeSetting("Underline", "1");
        // An explicit reload is needed: after the first pass the format exists, and
        // GetCurrentFormat alone would return it with the previous values.
        freeText()->LoadFormatDefaults();
        const FreeTextFormat* f = freeText()->GetCurrentFormat();
        EXPECT_EQ(f->fontSize, c.expected) << c.size;
        EXPECT_EQ(f->fillColor, MakeColorRef(255, 255, 255)) << "no NoBKColor";
        EXPECT_EQ(f->alignment, 2);
        EXPECT_EQ(f->fontName, QStringLiteral("Courier"));
        EXPECT_EQ(f->underline, 1);
    }
    // With both fill values present the stored colour is taken, even though the flag also turns
    // filling off.
    writeSetting("NoBKColor", "1");
    // The format still holds 2 from the loop, so the 0 expected below shows that a reload resets a
    // missing value and does not keep the old one.
    store()->DeleteValue(QString::fromLatin1(kFreeTextFormatSection), QStringLiteral("Align"));
    freeText()->LoadFormatDefaults();
    EXPECT_EQ(freeText()->GetCurrentFormat()->fillColor, MakeColorRef(255, 0, 0));
    EXPECT_EQ(freeText()->GetCurrentFormat()->noFill, 1);
    EXPECT_EQ(freeText()->GetCurrentFormat()->alignment, 0) << "absent Align becomes 0";
}

TEST_F(FreeTextFormatTest, AFormatOnceUsedIsWrittenBackWholeAtShutdown)
{
    FreeTextFormat* f = freeText()->GetCurrentFormat();
    f->charSpace = 1.5f;
    f->fontSize = 10.25f;
    // Teardown does the writing. The pointer f must not be used after it, while the settings store
    // can still be read.
    app->Teardown();
    // The size is written with three decimals and the spacings with six.
    EXPECT_EQ(readSetting("FontSize"), QStringLiteral("10.250"));
    EXPECT_EQ(readSetting("CharSpace"), QStringLiteral("1.500000"));
    EXPECT_EQ(readSetting("LineLeading"), QStringLiteral("0.000000"));
    // Colours are stored as decimal numbers with red in the low byte: blue is 255 * 65536 =
    // 16711680, red is 255 and white is 16777215.
    EXPECT_EQ(readSetting("TextColor"), QStringLiteral("16711680"));
    EXPECT_EQ(readSetting("BorderColor"), QStringLiteral("255"));
    EXPECT_EQ(readSetting("BKColor"), QStringLiteral("16777215"));
    EXPECT_EQ(readSetting("HorzScale"), QStringLiteral("100"));
    // The value is found under a spelling that differs only in case, so the lookup of names must
    // ignore case.
    EXPECT_EQ(readSetting("Underline"), QStringLiteral("0")) << "written as UnderLine";
    EXPECT_EQ(readSetting("ScriptType"), QStringLiteral("0"));
    // The torn-down application is replaced, so the fixture's own cleanup meets a new object.
    app = std::make_unique<CPE_AppImpl>();
}

TEST_F(FreeTextFormatTest, NothingIsWrittenWhenTheFormatWasNeverRequested)
{
    // GetCurrentFormat is not called before this, as even reading the format would create it and
    // cause the write-back.
    app->Teardown();
    EXPECT_TRUE(readSetting("FontSize").isEmpty());
    app = std::make_unique<CPE_AppImpl>();
}

TEST(FreeTextRecords, DefaultsCopyAndFormatMapping)
{
    const CFVT_WordProps props;
    // Index 0 is a valid font, so -1 marks "none".
    EXPECT_EQ(props.nFontIndex, -1);
    EXPECT_EQ(props.fHorzScale, 100.0f);
    EXPECT_EQ(props.nCarriedIndex, -1);
    EXPECT_EQ(props.nCharCode, -1) << "measuring index";
    EXPECT_EQ(props.wAlpha, 255) << "last field";
    EXPECT_EQ(props.fFontSize, 0.0f);
    EXPECT_EQ(props.nWordStyle, 0);
    const CFVT_SectionProps section;
    EXPECT_EQ(section.bSoftReturn, 1);
    EXPECT_EQ(section.nAlignment, 0);
    EXPECT_EQ(section.fLineLeading, 0.0f);
    const CFVT_WordData word;
    EXPECT_EQ(word.nCharset, 1);
    EXPECT_EQ(word.WordPlace, CFVT_WordPlace(-1, -1, -1));

    FreeTextFormat source;
    source.fontName = QStringLiteral("Arial");
    source.bold = 1;
    source.underline = 1;
    source.horzScale = 80;
    source.direction = 1;
    source.alignment = 2;
    FreeTextFormat copy;
    CopyFreeTextFormat(copy, source);
    // Changing the source after the copy shows that the two do not share the name.
    source.fontName = QStringLiteral("Times");
    EXPECT_EQ(copy.fontName, QStringLiteral("Arial"));
    EXPECT_EQ(copy.horzScale, 80);
    EXPECT_EQ(copy.direction, 1);

    CFVT_WordProps w;
    // The word record holds a font index and no name, so the caller supplies the index. Bold and
    // underline become bits of one style value.
    FreeTextFormatToWordProps(copy, 3, w);
    EXPECT_EQ(w.nFontIndex, 3);
    EXPECT_EQ(w.nWordStyle, kVT_StyleBold | kVT_StyleUnderline);
    EXPECT_EQ(w.fHorzScale, 80.0f);
    EXPECT_EQ(w.dwWordColor, std::int32_t(copy.textColor));
    EXPECT_EQ(w.wAlpha, 255);
    FreeTextFormat back;
    // The name is passed in for the way back, because the record cannot give it.
    WordPropsToFreeTextFormat(w, 0, QStringLiteral("Arial"), back);
    EXPECT_EQ(back.bold, 1);
    EXPECT_EQ(back.italic, 0);
    EXPECT_EQ(back.underline, 1);
    EXPECT_EQ(back.fontName, QStringLiteral("Arial"));
    // This step relies on the call above having put "Arial" into the same object; with index -1
    // the name argument is ignored.
    w.nFontIndex = -1;
    WordPropsToFreeTextFormat(w, 0, QStringLiteral("Ignored"), back);
    EXPECT_EQ(back.fontName, QStringLiteral("Arial")) << "index -1 keeps the name";

    CFVT_SectionProps s;
    // Alignment and direction belong to the paragraph, so they go to the section record. The
    // soft-return flag keeps its default of 1.
    FreeTextFormatToSectionProps(copy, s);
    EXPECT_EQ(s.nAlignment, 2);
    EXPECT_EQ(s.nDirection, 1);
    EXPECT_EQ(s.bSoftReturn, 1);
}

}  // namespace
}  // namespace qx::annot::test
