// The font map of a document on the real PDF core fonts, the host's per-document maps, the
// edit and the Arabic shaping on the map's fonts.
#include "host/app_impl.h"
#include "pdfcore/save.h"
#include "qx_test_app.h"
#include "richtext/edit.h"
#include "viewer/platform_handler.h"
#include "widgets/font_map.h"
#include "widgets/font_map_factory.h"

// The macro is defined before the fixture include because a header sees only the macros defined
// above its include line.
#define QX_PDFCORE_TEST_DATA ""
#include "../pdfcore/pdfcore_fixture.h"

#include <gtest/gtest.h>

#include <climits>

using qx::pdfcore::Document;
using qx::pdfcore::FontProgram;
using qx::pdfcore::Object;

namespace {

// The format tools' face list: the installed families, and "Arial".
class FakeToolbarModule : public IPDE_Module, public IPDE_Toolbar, public IPDE_SysFont {
public:
    BOOL Load(PDE_HINSTANCE, IPDE_App*) override { return 1; }
    void Release() override {}
    QByteArray GetName() override { return QByteArrayLiteral("Toolbar"); }
    BOOL LoadFrameUI() override { return 1; }
    BOOL LoadToolbarUI() override { return 1; }
    void Reserved() override {}
    // The module object is its own IPDE_SysFont, so the returned pointer lives exactly as long as
    // the module and there is nothing separate to free.
    IPDE_SysFont* GetSysFont() override { return this; }
    int GetCount() override { return 0; }
    void GetAt(int, QString&, QString&) override {}
    QString& GetEnglishName(QString& out, QString) override { return out; }
    QString& NormalizeFontName(QString& out, QString name) override { return out = name; }
    void EnumFaceStyles(QString, CPDE_FormatToolLogFontsImpl*) override {}
    void GetCharset(int*, QString) override {}
    QString& FindByTag(QString& out, QString) override { return out; }
    // A face counts as present only when a listed family equals it exactly, including case, so a
    // listing that holds merely similar names answers 0.
    int Contains(QString face) override
    {
        // Answered before the system list is read, so the result for Arial does not depend on
        // which fonts the machine has installed.
        if (face == QStringLiteral("Arial"))
            return 1;
        const auto fonts = qx::pdfcore::listSystemFonts(face.toStdString());
        return std::any_of(fonts.begin(), fonts.end(),
            [&](const auto& f) { return f.family == face.toStdString(); });
    }
};

IPDE_Module* toolbarFactory(PDE_HINSTANCE, IPDE_App*)
{
    // One function-local static serves every call. The caller receives a pointer it must not
    // delete, and Release does nothing, so the module stays usable until the program ends.
    static FakeToolbarModule module;
    return &module;
}

// Counts the maps destroyed through the wrapped factory. It is never reset and each TearDown may
// add to it, so a test has to compare against a value read just before its own release.
int g_destroyed = 0;

// One program-like host for the whole test program: the system handler and the toolbar loaded,
// the program's font-map factory installed.
CPE_AppImpl& host()
{
    // The initialiser runs on the first call only, and the app is never deleted. The host and its
    // modules are therefore shared by all tests here, and state left in it by one test is visible
    // to the next.
    static CPE_AppImpl* app = [] {
        qx::test::ensureApp();
        auto factory = qx::widgets::fontMapFactory();
        // The factory's own destroy is copied out before the member is replaced, and the lambda
        // captures that copy by value. Calling through the member instead would make the wrapper
        // call itself.
        auto destroy = factory.destroy;
        factory.destroy = [destroy](CPWL_FontMap* map) {
            ++g_destroyed;
            destroy(map);
        };
        qx::host::SetFontMapFactory(factory);
        auto* a = new CPE_AppImpl;
        // The module factories are registered before LoadModules, so that they are in place when
        // the modules are loaded.
        a->SetModuleFactory(qx::host::kRowSysHandle, CreateSysHandleModule);
        a->SetModuleFactory(qx::host::kRowFormatTool, toolbarFactory);
        a->LoadModules();
        return a;
    }();
    return *app;
}

// A one-page PDF with a FreeText annotation (object 4) whose DA names /Helv under DR.
QByteArray freeTextPdf(const std::string& annotExtra)
{
    qx::pdfcore::test::MiniPdf pdf;
    // The order of the add calls fixes the object numbers. The font goes in first and the
    // annotation second, which gives the annotation number 4, the one annot() looks up. An object
    // added ahead of them would shift it.
    const int helv = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                             "/Encoding /WinAnsiEncoding >>");
    const int annot = pdf.add("<< /Type /Annot /Subtype /FreeText /Rect [10 10 200 60] " +
        annotExtra + " /DR << /Font << /Helv " + std::to_string(helv) + " 0 R >> >> >>");
    const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" +
        std::to_string(annot) + " 0 R] >>");
    // The page tree is written last because its Kids entry needs the number of the page, while the
    // page can already name its parent as 2 0 R.
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    return pdf.bytes();
}

// Each test gets a freshly opened document and the host's map for it. The map is tied to the
// address of the member doc, so the document must be stored there before the map is requested and
// must stay in place until TearDown.
class FontMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host();
        auto opened = Document::openMemory(freeTextPdf("/DA (/Helv 12 Tf 0 g)"));
        ASSERT_TRUE(opened.ok());
        doc = opened.document;
        map = host().GetFontMap(&doc);
        ASSERT_NE(map, nullptr);
    }
    // GoogleTest runs this even after a fatal failure in SetUp, when doc may have no map yet.
    // Releasing a document without a map destroys nothing, as the first test checks with its
    // second release.
    void TearDown() override { host().ReleaseFontMap(&doc); }
    Object annot() { return qx::pdfcore::objectByNumber(doc, 4); }
    // An annotation dictionary of this document with the given entries.
    Object annotWith(const std::map<std::string, QByteArray>& strings)
    {
        // Each call builds a new dictionary, so no two cases share an annotation. It borrows DR
        // from object 4, which lets /Helv in a test's DA string resolve to the same font resource.
        Object a = Object::newDictionary(doc);
        for (const auto& [key, value] : strings)
            a.set(key, Object::string(value));
        a.set("DR", annot().get("DR"));
        return a;
    }

    Document doc;
    CPWL_FontMap* map = nullptr;
};

TEST_F(FontMapTest, TheHostKeepsOneMapPerDocumentAndFreesItAtClose)
{
    EXPECT_EQ(host().GetFontMap(nullptr), nullptr);
    EXPECT_EQ(host().GetFontMap(&doc), map);
    EXPECT_EQ(map->GetDocument(), &doc);
    EXPECT_NE(map->GetPlatformHandler(), nullptr);
    EXPECT_NE(CPWL_FontMap::GetFontManager(), nullptr);  // Initialize ran
    Document other = Document::createBlank();
    CPWL_FontMap* second = host().GetFontMap(&other);
    EXPECT_NE(second, map);
    // The first release must destroy exactly one map. The second finds none for this document and
    // must leave the counter alone, so a double release does not destroy a map twice.
    const int before = g_destroyed;
    host().ReleaseFontMap(&other);
    EXPECT_EQ(g_destroyed, before + 1);
    host().ReleaseFontMap(&other);
    EXPECT_EQ(g_destroyed, before + 1);
}

TEST_F(FontMapTest, ResourceAndStandardNames)
{
    // The fourth argument lets the map add a missing font. The map is new, so the first font added
    // gets index 0, and its resource name is FXF followed by that index.
    const int helv = map->GetFontIndex("Helvetica", 0, 0, 1, 0, 0);
    ASSERT_EQ(helv, 0);
    std::string name;
    map->GetFontResourceName(name, 0);
    EXPECT_EQ(name, "FXF0");
    // An index below zero and one equal to the count both give the placeholder FXFX. The other
    // getters have their own answers for a bad index: charset -1, width 0 and character code -1.
    map->GetFontResourceName(name, -1);
    EXPECT_EQ(name, "FXFX");
    map->GetFontResourceName(name, map->GetFontCount());
    EXPECT_EQ(name, "FXFX");
    EXPECT_EQ(map->GetFontCharset(-1), -1);
    EXPECT_EQ(map->GetCharWidth(-1, 'A', 0), 0);
    EXPECT_EQ(map->CharCodeFromUnicode(7, 'A'), -1);

    struct Case {
        const char* name;
        int result;
        const char* out;
    };
    // A result of 1 comes with a family name without its style, so Helvetica-Bold gives Helvetica.
    // Courier New, Arial and TimesNewRomanPS are not taken as standard names.
    for (const Case& c :
        {Case {"Courier New", 0, "-"}, Case {"Arial", 0, "-"}, Case {"Times", 1, "Times Roman"},
            Case {"CourierStd", 1, "Courier"}, Case {"Helvetica-Bold", 1, "Helvetica"},
            Case {"TimesNewRomanPS", 0, "-"}, Case {"ZapfDingbats", 1, "ZapfDingbats"}}) {
        // The marker shows that a call answering 0 leaves the output string untouched.
        std::string out = "-";
        EXPECT_EQ(map->GetStandardFontName(c.name, out), c.result) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
    }
    // A subset prefix such as ABCDEF+, a style suffix and surrounding blanks are removed, so
    // ABCDEF+Arial,Bold becomes Arial. Helvetica-Bold is kept whole, and a face that is not known
    // gives an empty string even after stripping.
    for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>> {
             {"ABCDEF+Arial,Bold", "Arial"}, {"Arial-BoldMT", "Arial"}, {" Arial ", "Arial"},
             {"ArialBold", "Arial"}, {"Helvetica-Bold", "Helvetica-Bold"}, {"", ""},
             {"NoSuchFace", ""}, {"ABCDEF+NoSuch,Bold", ""}})
        EXPECT_EQ(map->NormalizeFaceName(in), out) << in;
    // The lookup ignores case, and the family it reports can differ from the name asked for:
    // times-bolditalic gives Times New Roman with both style flags set. A name outside the table
    // gives an empty family.
    auto info = CPWL_FontMap::GetStandardFontInfo("times-bolditalic");
    EXPECT_EQ(info.family, "Times New Roman");
    EXPECT_TRUE(info.bold && info.italic);
    EXPECT_EQ(CPWL_FontMap::GetStandardFontInfo("Arial").family, "");
}

TEST_F(FontMapTest, SymbolFacesAndTheGuiFont)
{
    const auto& symbols = CPWL_FontMap::SymbolFaceNames();
    EXPECT_NE(std::find(symbols.begin(), symbols.end(), "Symbol"), symbols.end());
    EXPECT_NE(std::find(symbols.begin(), symbols.end(), "ZapfDingbats"), symbols.end());
    EXPECT_TRUE(map->IsSymbolFaceName("zapfdingbats"));
    const int symbol = map->GetFontIndex("Symbol", 1, 0, 1, 0, 0);
    ASSERT_GE(symbol, 0);
    // The entry records the charset of the font that was found, 2, and not the 1 passed in the
    // request.
    EXPECT_EQ(map->GetFontCharset(symbol), 2);
    EXPECT_GT(map->CharCodeFromUnicode(symbol, 0x3B1), 0);  // alpha
    std::string gui;
    map->GetDefaultGUIFontName(gui);
    // The name depends on the machine, so only its presence can be checked.
    EXPECT_FALSE(gui.empty());
}

TEST_F(FontMapTest, CharsetFromUnicode)
{
    struct Case {
        int c;
        int ansi;
        int japanese;
    };
    // Only 0x4E2D differs between the two code pages. The ideograph is shared by several East
    // Asian scripts, so the code page decides: 134 under 1252 but 128 under 932. Kana and Hangul
    // keep their own charset under both.
    for (const Case& c : {Case {'A', 0, 0}, Case {0xE9, 1, 1}, Case {0x410, 204, 204},
             Case {0x11E, 162, 162}, Case {0x100, 238, 238}, Case {0x4E2D, 134, 128},
             Case {0x3042, 128, 128}, Case {0xAC00, 129, 129}, Case {0x20A9, 129, 129},
             Case {0x0E01, 222, 222}, Case {0x3B1, 161, 161}, Case {0x628, 178, 178},
             Case {0x5D0, 177, 177}, Case {0x1EA0, 163, 163}, Case {0x7F, 1, 1}}) {
        EXPECT_EQ(CPWL_FontMap::CharsetFromUnicodeForCodePage(c.c, 1252), c.ansi) << c.c;
        EXPECT_EQ(CPWL_FontMap::CharsetFromUnicodeForCodePage(c.c, 932), c.japanese) << c.c;
    }
    EXPECT_EQ(CPWL_FontMap::CharsetFromUnicodeForCodePage(0x4E2D, 949), 129);
    EXPECT_EQ(CPWL_FontMap::CharsetFromUnicodeForCodePage(0x4E2D, 950), 134);
    EXPECT_EQ(map->CharsetFromUnicode('A', 0), 0);
}

TEST_F(FontMapTest, GetFontIndexFallsBackAndReusesOnlyEqualEntries)
{
    // An empty face falls back to Helvetica. The request passes 1 as its second argument, yet the
    // entry records charset 0, and the lookup by key further down has to use that recorded value.
    const int helv = map->GetFontIndex("", 1, 0, 1, 0, 0);
    ASSERT_GE(helv, 0);
    std::string face;
    map->GetFontFaceName(face, helv);
    EXPECT_EQ(face, "Helvetica");
    EXPECT_EQ(map->GetFontCharset(helv), 0);
    // The recorded key finds the entry again, even without the add flag.
    EXPECT_EQ(map->GetFontIndex("Helvetica", 0, 0, 0, 0, 0), helv);

    const int times = map->GetFontIndex("Times-Roman", 1, 0, 1, 0, 0);
    ASSERT_GE(times, 0);
    EXPECT_EQ(map->GetFontProgram(times)->family(), "Times-Roman");
    // GetCharWidth takes a character code, not a Unicode value, hence the conversion first. The
    // width of 722 thousandths of the font size also proves the face, since the A of Helvetica is
    // 667 wide.
    EXPECT_EQ(map->GetCharWidth(times, map->CharCodeFromUnicode(times, 'A'), 0), 722);

    // The count is read first to show that a failed request leaves no entry behind, although the
    // add flag is set.
    const int count = map->GetFontCount();
    EXPECT_EQ(map->GetFontIndex("NoSuchFace", 1 | 0x20000000, 0, 1, 0, 0), -1);
    EXPECT_EQ(map->GetFontCount(), count);

    // Entries are reused only under equal embedding flags (no add: only the table answers).
    const int plain = map->GetFontIndex("DejaVu Sans", 0, 0, 1, 0, 0);
    // Two different faces are used, one added without embedding and one with it. Asking for either
    // with the opposite flag can then only miss, because no entry of that face with that flag
    // exists.
    const int embedded = map->GetFontIndex("DejaVu Serif", 0, 0, 1, 1, 0);
    ASSERT_GE(plain, 0);
    ASSERT_GE(embedded, 0);
    EXPECT_EQ(map->GetFontIndex("DejaVu Sans", 0, 0, 0, 0, 0), plain);
    EXPECT_EQ(map->GetFontIndex("DejaVu Sans", 0, 0, 0, 1, 0), -1);
    EXPECT_EQ(map->GetFontIndex("DejaVu Serif", 0, 0, 0, 1, 0), embedded);
    EXPECT_EQ(map->GetFontIndex("DejaVu Serif", 0, 0, 0, 0, 0), -1);
    // This entry was added without the embedding flag and still reports that it needs embedding,
    // so the answer comes from the font and not from the request. The standard Helvetica does not
    // need it.
    EXPECT_TRUE(map->FontNeedsEmbedding(plain));
    EXPECT_FALSE(map->FontNeedsEmbedding(helv));
}

TEST_F(FontMapTest, WordFontsComeByCharacter)
{
    const int latin = map->GetWordFontIndex('A', "Helvetica", 0, 1, 0, 0);
    ASSERT_GE(latin, 0);
    EXPECT_TRUE(map->CanShowChar(latin, 'A'));
    // Helvetica has no glyph for this Arabic letter, so the map has to pick another font. Asking
    // again must return that same index and not add a second entry.
    const int arabic = map->GetWordFontIndex(0x628, "Helvetica", 0, 1, 0, 0);
    ASSERT_GE(arabic, 0);
    EXPECT_NE(arabic, latin);
    EXPECT_TRUE(map->CanShowChar(arabic, 0x628));
    EXPECT_EQ(map->GetWordFontIndex(0x628, "Helvetica", 0, 1, 0, 0), arabic);
    // 0xD800 is half of a surrogate pair and no character by itself, so no font can show it and
    // the add flag makes no difference.
    EXPECT_EQ(map->GetWordFontIndex(0xD800, "Helvetica", 0, 1, 0, 0), -1);
}

TEST_F(FontMapTest, AnnotationFontsFromDAAndDS)
{
    // Preset to a value the call should not produce, so that reading 0 afterwards proves the
    // output was written. The later calls pass null, so the output is optional.
    int matched = 7;
    const int helv = map->GetAnnotFontIndex(nullptr, annot(), "N", &matched);
    ASSERT_GE(helv, 0);
    EXPECT_EQ(matched, 0);
    std::string face;
    map->GetFontFaceName(face, helv);
    EXPECT_EQ(face, "Helvetica");
    // The dictionary is resolved once.
    EXPECT_EQ(map->GetAnnotFontIndex(nullptr, annot(), "N", nullptr), helv);

    // An edit on the map lays the text out with the font's widths.
    std::unique_ptr<IFX_Edit, void (*)(IFX_Edit*)> edit(
        IFX_Edit::CreateEdit(), IFX_Edit::DeleteEdit);
    // The edit is a local object and is destroyed before TearDown releases the map it is given
    // here.
    edit->SetFontMap(map, helv);
    // The plate is 300 wide and the text needs only about 27, so the line does not wrap.
    edit->SetPlateRect(VT_Rect(0, 300, 0, 100), false, 0);
    edit->SetFontSize(12, false);
    edit->Initialize();
    edit->GetVariableText()->SetText(QStringLiteral("Hello"), 1, nullptr, nullptr, 0);
    edit->Paint();
    IFX_Edit_Iterator* it = edit->GetIterator();
    // The iterator starts at the place before the first word. NextWord moves first and GetWord
    // reads afterwards, so the H is counted too.
    it->SetAt(edit->GetVariableText()->GetBeginWordPlace());
    float width = 0;
    std::vector<int> fonts;
    while (it->NextWord()) {
        CFVT_WordData w;
        if (it->GetWord(w)) {
            width += w.fWidth;
            fonts.push_back(w.nFontIndex);
        }
    }
    // The widths are those of H, e, l, l and o in thousandths of the font size. They add up to
    // 2278, and at size 12 that makes 27.336.
    EXPECT_NEAR(width, (722 + 556 + 222 + 222 + 556) * 12 / 1000.0f, 0.01);
    EXPECT_EQ(fonts, std::vector<int>(5, helv));

    // DA and DS read from the file never run outside their strings.
    struct Case {
        std::map<std::string, QByteArray> entries;
        bool found;
    };
    // A DA string needs a non-empty font name, a size and Tf, in that order, and gives -1 when one
    // is missing. A DS string yields a font in every row here, even with no face in it or no font
    // entry at all.
    const std::vector<Case> cases = {
        {{{"DA", "12 Tf"}}, false},
        {{{"DA", "Tf"}}, false},
        {{{"DA", "/Helv"}}, false},
        {{{"DA", "/ 12 Tf"}}, false},
        {{{"DA", "0 g /Helv 9 Tf"}}, true},
        {{{"DS", "font:"}}, true},
        {{{"DS", "font: ;12pt"}}, true},
        {{{"DS", "color: red"}}, true},
        {{{"DS", "font: DejaVu Sans, sans-serif"}}, true},
    };
    for (const Case& c : cases) {
        const int index = map->GetAnnotFontIndex(nullptr, annotWith(c.entries), "N", nullptr);
        EXPECT_EQ(index >= 0, c.found) << c.entries.begin()->second.toStdString();
    }
    EXPECT_EQ(map->GetAnnotFontIndex(nullptr, Object(), "N", nullptr), -1);
    std::string name;
    // The name ends at the size or at a comma. The comma form keeps the blank after the colon,
    // giving " Arial", so a caller cannot assume a trimmed name.
    EXPECT_TRUE(CPWL_FontMap::ParseDSFontName("font: Arial 12pt;", name));
    EXPECT_EQ(name, "Arial");
    EXPECT_TRUE(CPWL_FontMap::ParseDSFontName("font: Arial, serif", name));
    EXPECT_EQ(name, " Arial");
    EXPECT_FALSE(CPWL_FontMap::ParseDSFontName("size: 12pt", name));
}

TEST_F(FontMapTest, AddedPdfFontsSurviveSaveAndReopen)
{
    const int dejavu = map->GetFontIndex("DejaVu Sans", 0, 0, 1, 0, 0);
    const int noto = map->AddFontProgram(FontProgram::builtinNoto(0x628).get(), "", 178, 0);
    ASSERT_GE(dejavu, 0);
    ASSERT_GE(noto, 0);
    // Object numbers are kept because the font pointers belong to the open document, while the
    // numbers can be looked up again in the reopened one. This relies on the save keeping them
    // unchanged.
    std::vector<int> numbers;
    for (int index : {dejavu, noto}) {
        CPDF_Font* font = map->GetPDFFontObject(index, {}, 0);
        ASSERT_NE(font, nullptr);
        // A second request for the same index must return the same object, otherwise every use
        // would add another font dictionary to the document.
        EXPECT_EQ(map->GetPDFFontObject(index, {}, 0), font);
        numbers.push_back(font->dictionary().objectNumber());
    }
    const QByteArray bytes = qx::pdfcore::saveToMemory(doc);
    const auto check = qx::pdfcore::test::qpdfCheck(bytes);
    EXPECT_TRUE(check.ok) << check.output.toStdString();
    auto reopened = Document::openMemory(bytes);
    ASSERT_TRUE(reopened.ok());
    for (int n : numbers)
        EXPECT_TRUE(qx::pdfcore::objectByNumber(reopened.document, n).get("Type").isName("Font"));
}

// One font dictionary read again (as each text object of a line that names it is read) is one
// entry of the map, embedded as it is: its spaces are the text's own, not another font's.
TEST_F(FontMapTest, AFontDictionaryReadAgainIsTheSameEntry)
{
    const int made = map->GetFontIndex("DejaVu Serif", 0, 0, 1, 1, 0);
    ASSERT_GE(made, 0);
    // The text is passed so that the font covers these characters. The loop below confirms that
    // each has a code, the space included.
    CPDF_Font* font = map->GetPDFFontObject(made, QStringLiteral("A b"), 0);
    ASSERT_NE(font, nullptr);
    for (char16_t c : {u'A', u' ', u'b'})
        ASSERT_GE(font->codeOfUnicode(c), 0);
    const int number = font->dictionary().objectNumber();
    auto reopened = Document::openMemory(qx::pdfcore::saveToMemory(doc));
    ASSERT_TRUE(reopened.ok());
    Document& again = reopened.document;
    CPWL_FontMap* other = host().GetFontMap(&again);
    ASSERT_NE(other, nullptr);
    const Object dict = qx::pdfcore::objectByNumber(again, number);
    // Keeps every loaded font alive for the whole test. If one were freed between rounds, a later
    // load could land on the same address and look like the same object.
    std::vector<std::shared_ptr<qx::pdfcore::PdfFont>> reads;
    std::vector<int> indexes;
    for (int i = 0; i < 3; ++i) {
        reads.push_back(qx::pdfcore::PdfFont::load(again, dict));
        ASSERT_NE(reads.back(), nullptr);
        EXPECT_TRUE(reads.back()->hasEmbeddedProgram());
        indexes.push_back(
            other->AddPDFFont(reads.back().get(), reads.back()->baseFont(), INT_MAX, 0));
    }
    // The loads are separate objects, so the equal indexes that follow cannot come from comparing
    // pointers.
    EXPECT_NE(reads[0], reads[1]);
    EXPECT_GE(indexes[0], 0);
    EXPECT_EQ(indexes[1], indexes[0]);
    EXPECT_EQ(indexes[2], indexes[0]);
    // TearDown releases only the map of doc. This one has to go before the reopened document
    // leaves scope, since the map is tied to its address.
    host().ReleaseFontMap(&again);
}

// The shaping cases of the variable text, on MuPDF's built-in Noto Arabic through the map.
TEST_F(FontMapTest, ArabicShapingOnTheMapsFonts)
{
    const int noto = map->AddFontProgram(FontProgram::builtinNoto(0x628).get(), "", 178, 0);
    ASSERT_GE(noto, 0);
    struct Case {
        QString text;
        // The display characters in logical order, one for each character of the text.
        std::vector<char16_t> shown;
        int font;
    };
    const int dejavu = map->GetFontIndex("DejaVu Sans", 178, 0, 1, 0, 0);
    ASSERT_GE(dejavu, 0);
    // The same letter takes its initial, medial and final form when it stands three in a row.
    // Hamza and a Latin letter do not join, so the letters beside them stay isolated. Lam and alef
    // merge into one ligature, and the second place holds the hidden word, which keeps the count
    // at two.
    const std::vector<Case> cases = {
        {QString::fromUtf16(u"ببب"), {0xFE91, 0xFE92, 0xFE90}, noto},
        {QString::fromUtf16(u"بءب"), {0xFE8F, 0xFE80, 0xFE8F}, noto},
        {QString::fromUtf16(u"بaب"), {0xFE8F, 'a', 0xFE8F}, noto},
        {QString::fromUtf16(u"لا"), {0xFEFB, kVT_HiddenWord}, dejavu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        std::unique_ptr<IFX_Edit, void (*)(IFX_Edit*)> edit(
            IFX_Edit::CreateEdit(), IFX_Edit::DeleteEdit);
        edit->SetFontMap(map, c.font);
        edit->SetPlateRect(VT_Rect(0, 300, 0, 100), false, 0);
        edit->SetFontSize(12, false);
        edit->SetMultiLine(true, false);
        edit->Initialize();
        auto& vt = static_cast<CFX_VariableText&>(*edit->GetVariableText());
        // Characters are appended one at a time and rearranged after each, as in typing. Earlier
        // ones must therefore be shaped again: the first letter is isolated while alone and turns
        // initial once the second arrives.
        for (QChar ch : c.text) {
            vt.InsertWord(vt.GetEndWordPlace(), ch.unicode(), 1, nullptr, 1, 0);
            vt.RearrangeAll();
        }
        const CFVT_WordArray& words = vt.GetSection(0)->m_WordArray;
        ASSERT_EQ(words.GetSize(), int(c.shown.size()));
        for (int i = 0; i < words.GetSize(); ++i)
            EXPECT_EQ(int(words.GetAt(i)->wDisplayWord), int(c.shown[std::size_t(i)])) << i;
    }
}

}  // namespace
