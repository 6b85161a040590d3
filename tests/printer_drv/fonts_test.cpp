// Text through the driver's text hook: the engine's font objects, simple fonts (charsets,
// custom encodings, TJ strings), the embedding rights, the standard faces of mode 3, Type 1 and
// CFF programs, ToUnicode CMaps and widths, bad font programs; every file passes qpdf and every
// embedded font program loads in FreeType.
#include "drv_fixture.h"
#include "font_objects.h"

#include "../common/interop.h"
#include "fxc_printcore/fxc_data_exchange.h"
#include "printer_drv/fxc_charsets.h"
#include "printer_drv/fxc_drv_draw.h"
#include "printer_drv/fxc_font.h"
#include "printer_drv/fxc_glyph_names.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <zlib.h>

namespace qx::fxc::test {
namespace {

using namespace qx::ddi;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kUrwType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const char* const kUrwCff = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Every n-th character of the font's cmap from `from` on that has a glyph, `count` of them.
std::u16string cmapCharacters(const TestFontObject& font, char16_t from, int step, int count)
{
    std::u16string text;
    int seen = 0;
    for (unsigned u = from; u < 0xFFFF && int(text.size()) < count; ++u)
        if (font.glyphOf(char16_t(u)) && seen++ % step == 0)
            text.push_back(char16_t(u));
    return text;
}

class Fonts : public DrvFixture {
protected:
    void SetUp() override
    {
        m_oldHome = qgetenv("HOME");
        DrvFixture::SetUp();
        qputenv("HOME", Folder().toUtf8());
    }
    void TearDown() override
    {
        DrvFixture::TearDown();
        qputenv("HOME", m_oldHome);
    }
    SURFOBJ* startPage(int fontEmbed)
    {
        EXPECT_TRUE(WriteUserDwordSetting(u"GDIPunt", 0));
        EXPECT_TRUE(WriteUserDwordSetting(u"FontEmbed", std::uint32_t(fontEmbed)));
        device = makeDevice(devMode(2100, 2970));
        if (!device)
            return nullptr;
        SURFOBJ* surface = surfaceOf(device);
        if (!surface || !DrvStartDoc(surface, u"doc", 1) || !DrvStartPage(surface))
            return nullptr;
        job = device->job.get();
        return surface;
    }
    void show(SURFOBJ* surface, TestFontObject& font, const std::u16string& text, int x = 300,
        int y = 600, const std::vector<int>& extra = {})
    {
        TestGlyphRun run(font, text, x, y, extra);
        BRUSHOBJ brush {0x000000, nullptr, 0};
        ASSERT_TRUE(DrvTextOut(surface, run.so(), font.fo(), nullptr, nullptr, nullptr, &brush,
            nullptr, nullptr, 0x0D0D));
    }
    // The job's font of `index`, as its class.
    template <class T> T* font(std::size_t index) const
    {
        return index < job->Fonts().size() ? dynamic_cast<T*>(job->Fonts()[index].get()) : nullptr;
    }
    std::string finish(SURFOBJ* surface)
    {
        path.clear();
        if (!DrvSendPage(surface) || !DrvEndDoc(surface, 0))
            return {};
        path = job->OutputPath();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        return std::string(bytes.constData(), std::size_t(bytes.size()));
    }
    bool qpdfCheck() const
    {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
        return qpdf.waitForFinished(20000) && qpdf.exitCode() == 0;
    }
    // The decoded data of a stream object of the written file.
    std::string streamData(std::uint32_t number) const
    {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"),
            {QStringLiteral("--show-object=%1").arg(number),
                QStringLiteral("--filtered-stream-data"), path});
        if (!qpdf.waitForFinished(20000) || qpdf.exitCode() != 0)
            return {};
        const QByteArray bytes = qpdf.readAllStandardOutput();
        return std::string(bytes.constData(), std::size_t(bytes.size()));
    }
    // The text of object `number` of the written file.
    std::string objectText(std::uint32_t number) const
    {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--show-object=%1").arg(number), path});
        if (!qpdf.waitForFinished(20000) || qpdf.exitCode() != 0)
            return {};
        return qpdf.readAllStandardOutput().toStdString();
    }
    // The font program loads in FreeType with more than its .notdef.
    static bool loadsInFreeType(const std::string& program)
    {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return false;
        FT_Face face = nullptr;
        const bool ok = !program.empty() &&
            FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.data()),
                FT_Long(program.size()), 0, &face) == 0 &&
            face->num_glyphs > 1;
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
        return ok;
    }
    // The text written so far, the pending text object closed.
    std::string pageText()
    {
        job->EndText();
        return job->Content();
    }

    CFXC_PDevice* device = nullptr;
    CFXC_Converter* job = nullptr;
    QString path;
    QByteArray m_oldHome;
};

TEST(FontObjects, MetricsNamesGlyphSetsAndGlyphRunBatches)
{
    IFIMETRICS m {};
    m.fwdUnitsPerEm = 2048;
    const BYTE list[16] = {0, 204, 1};
    IfiMetricsBlock block(m, u"Family", u"Bold", u"Face", u"Face Bold 1.0", list);
    const IFIMETRICS* ifi = block.get();
    ASSERT_NE(ifi, nullptr);
    EXPECT_EQ(std::u16string(IFIMETRICS_String(ifi, ifi->dpwszFamilyName)), u"Family");
    EXPECT_EQ(std::u16string(IFIMETRICS_String(ifi, ifi->dpwszUniqueName)), u"Face Bold 1.0");
    // Offsets inside the structure or past the block read as empty.
    EXPECT_EQ(std::u16string(IFIMETRICS_String(ifi, 4)), u"");
    EXPECT_EQ(std::u16string(IFIMETRICS_String(ifi, PTRDIFF(ifi->cjThis))), u"");
    ASSERT_NE(IFIMETRICS_CharSets(ifi), nullptr);
    EXPECT_EQ(IFIMETRICS_CharSets(ifi)[1], 204);

    FdGlyphSetBlock set({{u'B', 7}, {u'A', 5}, {u'C', 9}, {u'Z', 3}, {u'A', 99}});
    ASSERT_EQ(set.get()->cRuns, 2u);
    EXPECT_EQ(set.get()->cGlyphsSupported, 4u);
    EXPECT_EQ(FD_GLYPHSET_Handle(set.get(), u'A'), 5u);
    EXPECT_EQ(FD_GLYPHSET_Handle(set.get(), u'C'), 9u);
    EXPECT_EQ(FD_GLYPHSET_Handle(set.get(), u'D'), HGLYPH_INVALID);
    EngFontObject font;
    font.glyphSet = set.get();
    HGLYPH handles[4] = {};
    ASSERT_EQ(FONTOBJ_cGetAllGlyphHandles(&font.fo, handles), 4u);
    EXPECT_EQ(handles[3], 3u);
    ULONG size = 1;
    EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(&font.fo, &size), nullptr);
    EXPECT_EQ(size, 0u);

    std::vector<GLYPHPOS> glyphs(7);
    EngStrObject run;
    run.so.cGlyphs = 7;
    run.so.pgp = glyphs.data();
    run.batchSize = 3;
    STROBJ_vEnumStart(&run.so);
    std::vector<std::pair<ULONG, BOOL>> batches;
    BOOL more = 0;
    do {
        ULONG count = 0;
        GLYPHPOS* at = nullptr;
        more = STROBJ_bEnumPositionsOnly(&run.so, &count, &at);
        batches.push_back({count, more});
    } while (more);
    const std::vector<std::pair<ULONG, BOOL>> expected {{3, 1}, {3, 1}, {1, 0}};
    EXPECT_EQ(batches, expected);
}

TEST(FontObjects, ListedFacesAndGlyphNames)
{
    const QByteArray listed =
        EncodeFontFaces({QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    const std::string ffaces(listed.constData(), std::size_t(listed.size()));
    struct Case {
        std::string value;
        std::u16string family;
        bool listed;
    } cases[] = {
        {ffaces, u"DejaVu Sans", true},
        {ffaces, u"Arial", true},
        {ffaces, u"DejaVu", false},
        {ffaces, u"arial", false},
        {std::string("\x04\0\0\0", 4), u"", false},
        {std::string(), u"Arial", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsListedFace(c.value, c.family), c.listed)
            << QString::fromStdU16String(c.family).toStdString();
    EXPECT_STREQ(StandardGlyphName(u'A'), "A");
    EXPECT_STREQ(StandardGlyphName(0x20AC), "Euro");
    EXPECT_STREQ(StandardGlyphName(0x0416), "Zhecyrillic");
    EXPECT_EQ(StandardGlyphName(0x4E00), nullptr);
}

TEST_F(Fonts, GlyphModeFollowsTheEmbeddingSettings)
{
    SURFOBJ* surface = startPage(2);
    ASSERT_NE(surface, nullptr);
    IFIMETRICS m {};
    struct Case {
        FLONG type;
        USHORT fsType;
        std::uint32_t fontEmbed;
        ULONG mode;
    } cases[] = {
        {0, 2, 2, FO_PATHOBJ},
        {FO_TYPE_DEVICE, 2, 2, FO_HGLYPHS},
        {FO_TYPE_TRUETYPE, 0, 2, FO_HGLYPHS},
        {FO_TYPE_TRUETYPE, 2, 2, FO_PATHOBJ},
        {FO_TYPE_TRUETYPE, 2, 0, FO_HGLYPHS},
        {FO_TYPE_TRUETYPE, 2, 1, FO_HGLYPHS},
    };
    for (const Case& c : cases) {
        m.fsType = c.fsType;
        IfiMetricsBlock block(m, u"DejaVu Sans", u"", u"DejaVu Sans", u"u", nullptr);
        EngFontObject font;
        font.fo.flFontType = c.type;
        font.ifi = block.get();
        device->settings.fontEmbed = c.fontEmbed;
        EXPECT_EQ(DrvGetGlyphMode(device, &font.fo), c.mode) << c.type << " " << c.fsType;
    }
    finish(surface);
}

TEST_F(Fonts, SimpleFontsChooseCharsetsAndSubFonts)
{
    SURFOBJ* surface = startPage(0);
    ASSERT_NE(surface, nullptr);
    FontObjectOptions listing204;
    listing204.charsets = {0, 204};
    TestFontObject latin(readFontFile(kDejaVu), listing204);
    ASSERT_TRUE(latin.ok());

    show(surface, latin, u"Hello");
    auto* unicodeFont = font<CFXC_UnicodeFont>(0);
    ASSERT_NE(unicodeFont, nullptr);
    ASSERT_EQ(unicodeFont->SubFonts().size(), 1u);
    EXPECT_EQ(unicodeFont->SubFonts()[0]->GetEncoding(), "/WinAnsiEncoding");
    EXPECT_GT(unicodeFont->SubFonts()[0]->GetWidth(u'H', 'H'), 500);

    // A Cyrillic character switches to 204, and Latin text after it stays there.
    show(surface, latin, u"\u0416a", 300, 700);
    EXPECT_EQ(unicodeFont->CurrentCharset(), 204);
    ASSERT_EQ(unicodeFont->SubFonts().size(), 2u);
    EXPECT_EQ(unicodeFont->SubFonts()[1]->Charset(), 204);
    EXPECT_NE(unicodeFont->SubFonts()[1]->GetEncoding().find("/Zhecyrillic"), std::string::npos);
    // The same font object again is the same resource.
    show(surface, latin, u"x", 300, 800);
    EXPECT_EQ(job->Fonts().size(), 1u);

    // Characters no charset of the font holds take custom codes; the 256th opens a second
    // custom sub-font.
    FontObjectOptions latinOnly;
    latinOnly.faceName = u"Probe Custom";
    TestFontObject custom(readFontFile(kDejaVu), latinOnly);
    std::u16string named;
    for (unsigned u = 0x100; u < 0x500 && named.size() < 256; ++u) {
        std::uint32_t code = 0;
        int length = 0;
        if (StandardGlyphName(char16_t(u)) && !UnicodeToCharsetCode(char16_t(u), 0, code, length))
            named.push_back(char16_t(u));
    }
    ASSERT_EQ(named.size(), 256u);
    show(surface, custom, named, 300, 900);
    auto* customFont = font<CFXC_UnicodeFont>(1);
    ASSERT_NE(customFont, nullptr);
    ASSERT_EQ(customFont->SubFonts().size(), 2u);
    auto* first = dynamic_cast<CFXC_CustomSubFont*>(customFont->SubFonts()[0].get());
    auto* second = dynamic_cast<CFXC_CustomSubFont*>(customFont->SubFonts()[1].get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Count(), 256);
    EXPECT_EQ(second->Count(), 2);
    EXPECT_EQ(
        second->GetEncoding().rfind("<</BaseEncoding /WinAnsiEncoding /Differences [1 ", 0), 0u);

    // A glyph-index call finds its characters through the glyph set.
    TestGlyphRun byGlyph(latin, u"Hi", 300, 1000);
    byGlyph.record.so.flAccel |= SO_GLYPHINDEX_TEXTOUT;
    byGlyph.record.so.pwszOrg = nullptr;
    BRUSHOBJ brush {0x0000FF, nullptr, 0};
    ASSERT_TRUE(DrvTextOut(surface, byGlyph.so(), latin.fo(), nullptr, nullptr, nullptr, &brush,
        nullptr, nullptr, 0x0D0D));

    const std::string content = pageText();
    EXPECT_EQ(content.rfind("/CS1 cs /CS1 CS BT ", 0), 0u) << content.substr(0, 80);
    EXPECT_NE(content.find("(Hello)]TJ"), std::string::npos);
    EXPECT_NE(content.find("(\xC6"
                           "a)]TJ"),
        std::string::npos);
    EXPECT_NE(content.find("1 0 0 sc 1 0 0 SC "), std::string::npos);
    EXPECT_NE(content.find("(Hi)]TJ ET"), std::string::npos);
    EXPECT_EQ(job->PageFonts().size(), 4u);

    const std::string file = finish(surface);
    EXPECT_TRUE(qpdfCheck());
    EXPECT_NE(file.find("/Encoding /WinAnsiEncoding"), std::string::npos);
    EXPECT_NE(file.find("/Subtype /TrueType"), std::string::npos);
    EXPECT_NE(file.find("/Differences [1 "), std::string::npos);
    EXPECT_EQ(file.find("/FontFile"), std::string::npos);
    EXPECT_EQ(occurrences(file, "/Type /FontDescriptor"), 2);
}

TEST_F(Fonts, GlyphsAtTheirAdvanceShareAStringAnOffsetAddsOneNumber)
{
    SURFOBJ* surface = startPage(0);
    ASSERT_NE(surface, nullptr);
    // 240 points at 300 dpi: 1000 pixels to the em, so advances are whole pixels.
    FontObjectOptions big;
    big.points = 240;
    TestFontObject font(readFontFile(kDejaVu), big);
    ASSERT_TRUE(font.ok());
    struct Case {
        std::vector<int> extra;
        int numbers;
    } cases[] = {{{}, 0}, {{0, 0, 3}, 1}, {{0, 0, 0, -4}, 1}};
    int y = 1200;
    for (const Case& c : cases) {
        job->EndText();
        const std::size_t before = job->Content().size();
        show(surface, font, u"HHHH", 100, y += 1100, c.extra);
        const std::string run = pageText().substr(before);
        static const QRegularExpression number(QStringLiteral("\\)-?[0-9.]+\\("));
        EXPECT_EQ(QString::fromStdString(run).count(number), c.numbers) << run;
        EXPECT_EQ(occurrences(run, "TD [("), 1) << run;
    }
    finish(surface);
    EXPECT_TRUE(qpdfCheck());
}

TEST_F(Fonts, EmbeddingFollowsTheFontsRights)
{
    SURFOBJ* surface = startPage(2);
    ASSERT_NE(surface, nullptr);
    struct Case {
        std::uint16_t fsType;
        bool embedded;
    } cases[] = {{0x0002, false}, {0x0006, true}, {0x0000, true}, {0x000A, true}, {0x0202, false}};
    std::vector<std::unique_ptr<TestFontObject>> fonts;
    std::size_t index = 0;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = readFontFile(kDejaVu);
        ASSERT_TRUE(patchFsType(bytes, c.fsType));
        FontObjectOptions options;
        options.faceName = u"Probe Rights " + std::u16string(1, char16_t(u'A' + index));
        fonts.push_back(std::make_unique<TestFontObject>(std::move(bytes), options));
        show(surface, *fonts.back(), u"Rights");
        auto* embedded = font<CFXC_CIDEmbedFont>(index);
        EXPECT_EQ(embedded != nullptr, c.embedded) << c.fsType;
        if (embedded)
            EXPECT_NE(dynamic_cast<CFXC_CIDEmbedTTFont*>(embedded->SubFont()), nullptr);
        else
            EXPECT_NE(font<CFXC_UnicodeFont>(index), nullptr);
        ++index;
    }
    std::vector<std::uint32_t> files;
    for (std::size_t i = 0; i < index; ++i)
        if (auto* embedded = font<CFXC_CIDEmbedFont>(i))
            files.push_back(embedded->SubFont()->GetFontFileNumber());
    const std::string file = finish(surface);
    EXPECT_TRUE(qpdfCheck());
    EXPECT_EQ(occurrences(file, "/FontFile2"), 3);
    EXPECT_EQ(occurrences(file, "+WBGK"), 3 * 3);  // descriptor, Type 0 and CIDFont names
    for (const std::uint32_t number : files)
        EXPECT_TRUE(loadsInFreeType(streamData(number))) << number;
}

TEST_F(Fonts, StandardFacesOfModeThreeAreNamedAndOtherTextEmbedded)
{
    for (const bool greek : {false, true}) {
        SURFOBJ* surface = startPage(3);
        ASSERT_NE(surface, nullptr);
        FontObjectOptions arial;
        arial.faceName = u"Arial";
        TestFontObject face(readFontFile(kDejaVu), arial);
        show(surface, face, greek ? u"Caf\u00E9 \u03B1\u03B2" : u"Caf\u00E9 au lait");
        auto* embedded = font<CFXC_CIDEmbedFont>(0);
        ASSERT_NE(embedded, nullptr);
        auto* standard = dynamic_cast<CFXC_CIDEmbedStandardFont*>(embedded->SubFont());
        ASSERT_NE(standard, nullptr);
        EXPECT_EQ(standard->Fallback() != nullptr, greek);
        const std::uint32_t fontFile = standard->GetFontFileNumber();
        const std::string content = pageText();
        EXPECT_NE(content.find("(Caf\xE9 "), std::string::npos) << content;
        const std::string file = finish(surface);
        EXPECT_TRUE(qpdfCheck());
        EXPECT_NE(file.find("/BaseFont /Helvetica \n/Encoding /WinAnsiEncoding \n/Subtype /Type1 "),
            std::string::npos);
        EXPECT_EQ(file.find("/FontFile2") != std::string::npos, greek);
        EXPECT_EQ(file.find("/Subtype /Type0") != std::string::npos, greek);
        if (greek)
            EXPECT_TRUE(loadsInFreeType(streamData(fontFile)));
        for (ddi::DHPDEV d : devices)
            DrvDisableSurface(d), DrvDisablePDEV(d);
        devices.clear();
    }
}

TEST_F(Fonts, ToUnicodeMapsAndWidths)
{
    SURFOBJ* surface = startPage(2);
    ASSERT_NE(surface, nullptr);
    TestFontObject runs(readFontFile(kDejaVu));
    ASSERT_TRUE(runs.ok());
    show(surface, runs, u"1357ABC");
    auto* sub = font<CFXC_CIDEmbedFont>(0)->SubFont();
    ASSERT_EQ(sub->Entries().size(), 8u);
    EXPECT_EQ(sub->Entries()[5].cid, 5);
    EXPECT_EQ(sub->Entries()[7].cid, 7);
    std::string cmap = sub->ToUnicodeText();
    EXPECT_NE(cmap.find("4 beginbfchar \n<0001><0031> \n"), std::string::npos) << cmap;
    EXPECT_NE(cmap.find("1 beginbfrange \n<0005><0007><0041> \nendbfrange \n"), std::string::npos)
        << cmap;
    EXPECT_EQ(sub->WidthsLiteral().rfind("[0[", 0), 0u);
    EXPECT_EQ(sub->WidthsLiteral().find("] "), std::string::npos) << sub->WidthsLiteral();
    // The same glyph for another character: one CID, two entries.
    {
        TestGlyphRun same(runs, u"A\u0391", 300, 700);
        same.glyphs[1].hg = same.glyphs[0].hg;
        BRUSHOBJ brush {0, nullptr, 0};
        ASSERT_TRUE(DrvTextOut(surface, same.so(), runs.fo(), nullptr, nullptr, nullptr, &brush,
            nullptr, nullptr, 0x0D0D));
        ASSERT_EQ(sub->Entries().size(), 9u);
        EXPECT_EQ(sub->Entries()[8].cid, 5);
        EXPECT_EQ(sub->Entries()[8].unicode, 0x0391);
    }

    FontObjectOptions options;
    options.faceName = u"Probe Many";
    TestFontObject many(readFontFile(kDejaVu), options);
    const std::u16string text = cmapCharacters(many, 0x21, 2, 250);
    ASSERT_EQ(text.size(), 250u);
    show(surface, many, text, 300, 800);
    cmap = font<CFXC_CIDEmbedFont>(1)->SubFont()->ToUnicodeText();
    EXPECT_EQ(occurrences(cmap, "100 beginbfchar \n"), 2);
    EXPECT_EQ(occurrences(cmap, "\n50 beginbfchar \n"), 1);
    EXPECT_EQ(occurrences(cmap, "beginbfchar"), 3);
    EXPECT_EQ(occurrences(cmap, "beginbfrange"), 0);

    // Glyphs encoded while the charset is a CJK one write runs of equal widths.
    FontObjectOptions japanese;
    japanese.faceName = u"Probe Japanese";
    japanese.charset = 128;
    TestFontObject cjk(readFontFile(kDejaVu), japanese);
    show(surface, cjk, u"AAB", 300, 900);
    auto* cjkSub = font<CFXC_CIDEmbedFont>(2)->SubFont();
    EXPECT_TRUE(cjkSub->Cjk());
    EXPECT_EQ(cjkSub->WidthsLiteral().rfind("[0 0 ", 0), 0u) << cjkSub->WidthsLiteral();

    const std::uint32_t toUnicodeOwner =
        font<CFXC_CIDEmbedFont>(0)->SubFont()->GetFontNumber(false);
    const std::string file = finish(surface);
    EXPECT_TRUE(qpdfCheck());
    EXPECT_NE(objectText(toUnicodeOwner).find("/ToUnicode"), std::string::npos);
    EXPECT_EQ(file.find("/Identity-V"), std::string::npos);
}

TEST_F(Fonts, Type1AndCffProgramsAreEmbedded)
{
    SURFOBJ* surface = startPage(2);
    ASSERT_NE(surface, nullptr);
    // Both programs are "Nimbus Sans": unique names keep them apart.
    FontObjectOptions cffName;
    cffName.faceName = u"Nimbus Sans CFF";
    TestFontObject type1(readFontFile(kUrwType1), {});
    TestFontObject cff(readFontFile(kUrwCff), cffName);
    TestFontObject trueType(readFontFile(kDejaVu), {});
    ASSERT_TRUE(type1.ok() && cff.ok() && trueType.ok());
    show(surface, type1, u"Type 1 text", 300, 600);
    show(surface, cff, u"CFF text", 300, 800);
    show(surface, trueType, u"TrueType \u0416\u03B1", 300, 1000);
    auto* t1 = font<CFXC_CIDEmbedFont>(0);
    auto* ot = font<CFXC_CIDEmbedFont>(1);
    ASSERT_TRUE(t1 && ot);
    auto* t1Sub = dynamic_cast<CFXC_CIDEmbedT1Font*>(t1->SubFont());
    ASSERT_NE(t1Sub, nullptr);
    // Name-keyed glyphs in one simple font: "Type 1 text" has eight distinct glyphs.
    ASSERT_EQ(t1Sub->SimpleFonts().size(), 1u);
    EXPECT_EQ(t1Sub->SimpleFonts()[0].names.size(), 8u);
    EXPECT_EQ(t1Sub->SimpleFonts()[0].names[0], "T");
    EXPECT_NE(CFXC_CIDEmbedT1Font::SimpleToUnicodeText(t1Sub->SimpleFonts()[0])
                  .find("8 beginbfchar \n<01><0054> \n"),
        std::string::npos);
    const std::uint32_t t1Font = t1Sub->SimpleFonts()[0].number;
    ASSERT_NE(dynamic_cast<CFXC_CIDEmbedOTFont*>(ot->SubFont()), nullptr)
        << typeid(*ot->SubFont()).name();
    const std::uint32_t t1File = t1->SubFont()->GetFontFileNumber();
    const std::uint32_t cffFile = ot->SubFont()->GetFontFileNumber();
    const std::uint32_t ttFile = font<CFXC_CIDEmbedFont>(2)->SubFont()->GetFontFileNumber();
    const std::string file = finish(surface);
    ASSERT_TRUE(qpdfCheck());
    EXPECT_NE(file.find("/FontFile " + std::to_string(t1File) + " 0 R"), std::string::npos);
    EXPECT_NE(file.find("/FontFile3 " + std::to_string(cffFile) + " 0 R"), std::string::npos);
    EXPECT_NE(objectText(cffFile).find("/Subtype /CIDFontType0C"), std::string::npos);
    EXPECT_NE(objectText(t1File).find("/Length1"), std::string::npos);
    EXPECT_NE(objectText(t1Font).find("/Differences [ 1 /T /y /p /e /space /one /t /x ]"),
        std::string::npos)
        << objectText(t1Font);
    for (const std::uint32_t number : {t1File, cffFile, ttFile})
        EXPECT_TRUE(loadsInFreeType(streamData(number))) << number;
    for (const qx::test::InteropResult& result :
        qx::test::compareWithOtherRenderers(path, 0, 72, 0.15))
        EXPECT_TRUE(result.passed || !result.ran)
            << result.tool.toStdString() << ": " << result.message.toStdString();
}

TEST_F(Fonts, BadFontProgramsKeepTheJobGoing)
{
    SURFOBJ* surface = startPage(2);
    ASSERT_NE(surface, nullptr);
    const std::vector<std::uint8_t> good = readFontFile(kDejaVu);
    ASSERT_FALSE(good.empty());

    // A glyph whose location table entry runs backwards: the subset fails at the end and the
    // whole font stands in, its glyphs reached through a CID-to-glyph map.
    std::vector<std::uint8_t> lying = good;
    {
        TestFontObject probe(good);
        const HGLYPH glyph = probe.glyphOf(u'B');
        std::uint32_t loca = 0, length = 0, head = 0, headLength = 0;
        ASSERT_TRUE(findTable(lying, "loca", loca, length));
        ASSERT_TRUE(findTable(lying, "head", head, headLength));
        const bool longOffsets = lying[head + 51] != 0;
        const std::size_t entry = loca + (glyph + 1) * (longOffsets ? 4 : 2);
        for (int i = 0; i < (longOffsets ? 4 : 2); ++i)
            lying[entry + std::size_t(i)] = 0;
    }
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool embedded;
    } cases[] = {
        {std::vector<std::uint8_t>(good.begin(), good.begin() + 3000), false},
        {std::vector<std::uint8_t>(4096, 0x5A), false},
        {lying, true},
    };
    std::vector<std::unique_ptr<TestFontObject>> fonts;
    std::size_t index = 0;
    for (const Case& c : cases) {
        // The good font's metrics and glyph set with the bad program.
        FontObjectOptions options;
        options.faceName = u"Probe Bad " + std::u16string(1, char16_t(u'A' + index));
        fonts.push_back(std::make_unique<TestFontObject>(good, options));
        fonts.back()->handOver(c.bytes);
        show(surface, *fonts.back(), u"ABC", 300, int(600 + 200 * index));
        EXPECT_EQ(font<CFXC_CIDEmbedFont>(index) != nullptr, c.embedded) << index;
        ++index;
    }
    const std::uint32_t whole = font<CFXC_CIDEmbedFont>(2)->SubFont()->GetFontFileNumber();
    const std::string file = finish(surface);
    EXPECT_TRUE(qpdfCheck());
    const std::string program = streamData(whole);
    EXPECT_EQ(program.size(), lying.size());
    EXPECT_TRUE(loadsInFreeType(program));
    EXPECT_NE(file.find("/FontFile2 " + std::to_string(whole) + " 0 R"), std::string::npos);
    EXPECT_EQ(file.find("/CIDToGIDMap /Identity"), std::string::npos);
    EXPECT_EQ(occurrences(file, "/Type /Page "), 1);
}

}  // namespace
}  // namespace qx::fxc::test
