// The spell-check engine on Hunspell dictionaries and the figure search on page images.
#include "annot/annot_handler.h"
#include "annot/edit_input.h"
#include "annot/spell_check.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

// True only when every byte was written. The QFile closes as the function returns, so the engine
// finds the whole content on disk.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

class SpellEngineTest : public ::testing::Test {
protected:
    // The folder list is set through a static method and so outlasts the engine and the test. A
    // test that points it elsewhere would otherwise change what later tests in this process find.
    void TearDown() override
    {
        CBA_SpellCheckEngine::SetSystemFolders({QStringLiteral("/usr/share/hunspell"),
            QStringLiteral("/usr/share/myspell"), QStringLiteral("/usr/share/myspell/dicts")});
    }
    QTemporaryDir dir;
};

TEST_F(SpellEngineTest, TheProgramsOwnDictionariesComeBeforeTheSystems)
{
    ASSERT_TRUE(dir.isValid());
    const QString lex = dir.filePath(QStringLiteral("lex"));
    ASSERT_TRUE(QDir().mkpath(lex));
    // TRY names the letters Hunspell puts in when it looks for suggestions; the "i" that turns
    // "quorx" into "quorix" is among them. The first line of the .dic file is its word count.
    ASSERT_TRUE(writeFile(
        lex + QStringLiteral("/xx_XX.aff"), "SET UTF-8\nTRY abcdefghijklmnopqrstuvwxyz\n"));
    ASSERT_TRUE(writeFile(lex + QStringLiteral("/xx_XX.dic"), "2\nquorix\nzébu\n"));

    CBA_SpellCheckEngine engine;
    // The folder holds only xx_XX, yet the load succeeds with en_US asked for: a dictionary in the
    // program's folder is taken whatever its language. That "the" is then wrong shows that no
    // English dictionary was added.
    ASSERT_TRUE(engine.LoadDictionaries(lex, QStringLiteral("en_US")));
    EXPECT_NE(engine.CheckWord("quorix"), 0);
    EXPECT_NE(engine.CheckWord("zébu"), 0);
    EXPECT_EQ(engine.CheckWord("the"), 0);
    std::vector<QByteArray> out;
    EXPECT_GT(engine.GetSuggestions("quorx", out), 0);
    EXPECT_NE(std::find(out.begin(), out.end(), QByteArray("quorix")), out.end());
}

TEST_F(SpellEngineTest, TheSystemsDictionaryForTheLanguageElseEnglishElseEveryWordIsRight)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/share/hunspell/en_US.dic")))
        GTEST_SKIP() << "hunspell-en-us is not installed";
    CBA_SpellCheckEngine english;
    // Neither the folder "none" nor a zz_ZZ dictionary exists, so both earlier choices drop out
    // and English is what remains.
    ASSERT_TRUE(
        english.LoadDictionaries(dir.filePath(QStringLiteral("none")), QStringLiteral("zz_ZZ")));
    EXPECT_EQ(english.CheckWord("teh"), 0);
    EXPECT_NE(english.CheckWord("the"), 0);
    std::vector<QByteArray> out;
    english.GetSuggestions("teh", out);
    EXPECT_NE(std::find(out.begin(), out.end(), QByteArray("the")), out.end());

    // The folder is never created, which leaves the next engine without a dictionary even on a
    // machine that has some installed.
    CBA_SpellCheckEngine::SetSystemFolders({dir.filePath(QStringLiteral("empty"))});
    CBA_SpellCheckEngine none;
    EXPECT_FALSE(none.LoadDictionaries(QString(), QStringLiteral("en_US")));
    EXPECT_NE(none.CheckWord("teh"), 0);
    // `out` still holds the English suggestions from above, so the check for an empty list also
    // proves that the call clears it.
    EXPECT_EQ(none.GetSuggestions("teh", out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(SpellCheckMgr, TheFirstRequestLoadsAndAnswersNullAfterwardsTheEngine)
{
    CBA_SpellCheckMgr mgr(nullptr);
    EXPECT_EQ(mgr.GetEngine(), nullptr);
    // Whether a dictionary is found depends on the machine, so both outcomes are accepted, as long
    // as IsLoaded and GetEngine agree.
    if (mgr.IsLoaded())
        EXPECT_NE(mgr.GetEngine(), nullptr);
    else
        EXPECT_EQ(mgr.GetEngine(), nullptr);
    EXPECT_FALSE(mgr.IsDownloadPending());
}

// A white image with optional one-pixel black lines.
class Canvas : public CPDE_AnnotImageSrc {
public:
    Canvas(int w, int h)
        : width(w)
        , height(h)
        , pixels(size_t(w * h), 0xffffff)
    {}
    IntRect GetSourceRect() override { return {0, 0, width, height}; }
    // Points outside the image read as white, so a search may look past the border without a range
    // check of its own.
    std::uint32_t GetColorAt(int x, int y) override
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xffffff;
        return pixels[size_t(y * width + x)];
    }
    // Both corners are inclusive and must lie inside the canvas, as the pixels are written without
    // a check.
    void box(int x0, int y0, int x1, int y1)
    {
        for (int x = x0; x <= x1; ++x)
            pixels[size_t(y0 * width + x)] = pixels[size_t(y1 * width + x)] = 0;
        for (int y = y0; y <= y1; ++y)
            pixels[size_t(y * width + x0)] = pixels[size_t(y * width + x1)] = 0;
    }
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
};

TEST(FigureRecognition, FindsTheWhiteInteriorOfADrawnBoxAndNothingOnABlankMargin)
{
    Canvas canvas(100, 80);
    canvas.box(20, 10, 70, 60);
    CPDE_AnnotFigureRecognition finder;
    finder.SetBitmapSource(&canvas);

    qx::pdfcore::IntRect found;
    // The lines lie on x 20 and 70 and on y 10 and 60. The result is the white area between them
    // with inclusive ends, hence 21 to 69 and 11 to 59.
    ASSERT_TRUE(finder.FindFigureBounds(40, 30, &found));
    EXPECT_EQ(found.x0, 21);
    EXPECT_EQ(found.y0, 11);
    EXPECT_EQ(found.x1, 69);
    EXPECT_EQ(found.y1, 59);

    EXPECT_FALSE(finder.FindFigureBounds(90, 70, &found));  // blank margin: the scan hits the bound
    EXPECT_FALSE(finder.FindFigureBounds(10, 30, &found));  // box only to the right
}

TEST(FigureRecognition, TheEdgeMeasureIsZeroOnTheBoundsAndAboveTheThresholdAtALine)
{
    Canvas canvas(10, 10);
    // With y0 equal to y1 the vertical loop only repaints the end pixels (0, 5) and (9, 5), so the
    // canvas holds a single line.
    canvas.box(0, 5, 9, 5);  // one horizontal line at y 5 (and the verticals at x 0 and 9)
    CPDE_AnnotFigureRecognition finder;
    finder.SetBitmapSource(&canvas);
    // Above and below (4, 4) the pixels differ, white at y 3 and black at y 5. Above and below (4,
    // 5) both are white, which is why the line itself measures 0.
    const struct {
        int x, y, measure;
    } cases[] = {
        {0, 4, 0},    // on the bound
        {4, 4, 255},  // the row above the line
        {4, 6, 255},  // the row below
        {4, 2, 0},    // plain white
        {4, 5, 0},    // on the line: black on both sides
    };
    for (const auto& c : cases)
        EXPECT_EQ(finder.EdgeMeasure(c.x, c.y), c.measure) << c.x << "," << c.y;
}

}  // namespace
