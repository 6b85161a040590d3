// The settings base: page range, the shared XML pieces byte for byte, alignment, units, numbers,
// dates, and the preset files.
#include "pd_test_support.h"
#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

namespace {

using namespace qx::pagedesign;
using qx::pagedesign::test::FakeApp;
using qx::pagedesign::test::TestSettings;
using qx::pdfcore::Matrix;
using qx::pdfcore::Rect;

// Returns the root element. The node belongs to doc, so the document has to outlive it, and
// loading another text into the same document makes earlier nodes invalid; callers use a fresh
// document for each text. Text that doesn't parse is recorded as a failure, but the caller goes
// on.
pugi::xml_node parse(pugi::xml_document& doc, const char* xml)
{
    EXPECT_TRUE(doc.load_string(xml)) << xml;
    return doc.first_child();
}

TEST(PageDesignSettings, ANewRecordCoversEveryPage)
{
    TestSettings s;
    QByteArray xml;
    s.WritePageRange(xml);
    // With -1 in the four values nothing is restricted: start and end are open, and parity is not
    // looked at.
    EXPECT_EQ(xml, QByteArray("<PageRange end=\"-1\" start=\"-1\" even=\"-1\" odd=\"-1\" />"));
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(s.PageRangeContains(i)) << i;
    EXPECT_TRUE(s.PageRangeSelectsAny(1));
    EXPECT_TRUE(s.PageRangeSelectsAny(5));
}

TEST(PageDesignSettings, PageRangeSelectsPagesByRangeAndParity)
{
    // Ranges use page indexes from 0, while parity goes by page numbers from 1. Even pages of a
    // five-page file are therefore the indexes 1 and 3, and a file of one page has no even page.
    // The range 2..2 is page number 3, which is odd, so asking for even pages there selects
    // nothing, while 3..3 is page number 4 and is selected.
    struct Case {
        int start, end, even, odd, pages;
        std::vector<int> selected;
        bool any;
    } cases[] = {
        {-1, -1, 1, 0, 5, {1, 3}, true},
        {-1, -1, 1, 0, 1, {}, false},
        {-1, -1, 0, 1, 5, {0, 2, 4}, true},
        {-1, -1, 0, 1, 1, {0}, true},
        {1, 3, -1, -1, 5, {1, 2, 3}, true},
        {-1, 2, 1, 1, 5, {0, 1, 2}, true},
        {2, 2, 1, 0, 5, {}, false},
        {3, 3, 1, 0, 5, {3}, true},
        {0, 5, 0, 0, 6, {}, true},
    };
    for (const Case& c : cases) {
        TestSettings s;
        s.start = c.start;
        s.end = c.end;
        s.even = c.even;
        s.odd = c.odd;
        std::vector<int> got;
        for (int i = 0; i < c.pages; ++i)
            if (s.PageRangeContains(i))
                got.push_back(i);
        EXPECT_EQ(got, c.selected)
            << c.start << ".." << c.end << " even " << c.even << " odd " << c.odd;
        // The two methods differ when both parities are 0: in the last case PageRangeContains
        // accepts no page, yet PageRangeSelectsAny answers true.
        EXPECT_EQ(s.PageRangeSelectsAny(c.pages), c.any) << c.start << ".." << c.end;
    }
}

TEST(PageDesignSettings, PageRangeReadsInAnyOrderAndKeepsMissingValues)
{
    TestSettings s;
    // The value is set beforehand because the XML below has no even attribute, and reading must
    // leave it at 1.
    s.even = 1;
    pugi::xml_document doc;
    s.ReadPageRange(parse(doc, "<PageRange odd=\"0\" start=\"2\" end=\"\"/>"));
    EXPECT_EQ(s.start, 2);
    EXPECT_EQ(s.end, 0);
    EXPECT_EQ(s.even, 1);
    EXPECT_EQ(s.odd, 0);
    TestSettings copy;
    copy.CopyPageRange(&s);
    EXPECT_EQ(std::tie(copy.start, copy.end, copy.even, copy.odd),
        std::tie(s.start, s.end, s.even, s.odd));
    // Reset has to clear values that were really set: start was 2 and odd was 0 after the copy.
    copy.Reset(nullptr);
    EXPECT_EQ(copy.start, -1);
    EXPECT_EQ(copy.odd, -1);
}

TEST(PageDesignSettings, PiecesAreWrittenByteForByte)
{
    QByteArray out;
    // The writers append to the same array, so the pieces stand in the order of the calls. Red
    // sits in the lowest byte of the colour, and green 0x80 becomes 128 / 255 = 0.501961. Colour
    // channels get six decimals, the opacity, rotation and scale two.
    WriteColor(out, 0x0080ff);  // red ff, green 80, blue 00
    WriteOpacity(out, 0.5f);
    WriteRotation(out, 45);
    WriteScale(out, 1.25f);
    WriteLocation(out, 1);
    EXPECT_EQ(out,
        QByteArray("<Color b=\"0.000000\" r=\"1.000000\" g=\"0.501961\"/>"
                   "<Opacity value=\"0.50\"/><Rotation value=\"45.00\"/>"
                   "<Scale value=\"1.25\"/><Location ontop=\"1\"/>"));
    PDE_PD_ALIGNMENT a;
    a.unit = 0;
    // Horizontal 2 is right and vertical 0 is top, the two sides whose distances are held negated.
    // Writing turns the sign back, so -20 comes out as 20.000000.
    a.horizalign = 2;
    a.vertalign = 0;
    a.horizvalue = -20;  // stored negated for right and top
    a.vertvalue = -10;
    QByteArray al;
    a.WriteAlignment(al);
    EXPECT_EQ(al,
        QByteArray("<Alignment unit=\"0\" horizvalue=\"20.000000\" vertvalue=\"10.000000\" "
                   "horizalign=\"2\" vertalign=\"0\"/>"));
}

TEST(PageDesignSettings, ColoursReadBackUnchangedAndMissingChannelsAreZero)
{
    pugi::xml_document doc;
    EXPECT_EQ(ReadColor(parse(doc, "<Color r=\"1.000000\"/>")), 0x0000ffu);
    // Reading has to round and not cut off: 0x7f is written as 127 / 255 = 0.498039, and 0.498039
    // times 255 is 126.99995, which would drop to 126.
    for (std::uint32_t color : {0x000000u, 0xffffffu, 0x123456u, 0x0080ffu, 0x7f7f01u}) {
        QByteArray xml;
        WriteColor(xml, color);
        pugi::xml_document d;
        EXPECT_EQ(ReadColor(parse(d, xml.constData())), color) << xml.constData();
    }
    pugi::xml_document v;
    // The value is read as a leading number: a space before it is skipped and letters after it end
    // it. The plus sign below is accepted in the same way.
    EXPECT_FLOAT_EQ(ReadValue(parse(v, "<Opacity value=\" 0.25xyz\"/>")), 0.25f);
    pugi::xml_document l;
    EXPECT_EQ(ReadLocation(parse(l, "<Location ontop=\"+1\"/>")), 1);
}

// Horizontal 0, 1 and 2 are left, centre and right; vertical 0, 1 and 2 are top, centre and
// bottom. The first box lands at x 600 - 100 - 20 = 480 and y (800 - 50) / 2 = 375, the second at
// y 800 - 50 - 20 = 730. The last is centred at x 250 and shifted by -5 to 245, with its
// attributes in another order.
TEST(PageDesignSettings, AlignmentPlacesTheBoxOnThePage)
{
    const Rect page {0, 0, 600, 800};
    const Rect box {0, 0, 100, 50};
    struct Case {
        const char* xml;
        float x0, y0;
    } cases[] = {
        // Right-aligned 20 points in: 20 points left of the right edge.
        {"<Alignment unit=\"0\" horizvalue=\"20\" vertvalue=\"0\" horizalign=\"2\" "
         "vertalign=\"1\"/>",
            480, 375},
        // Top-aligned 20: 20 points below the top edge.
        {"<Alignment unit=\"0\" horizvalue=\"0\" vertvalue=\"20\" horizalign=\"0\" "
         "vertalign=\"0\"/>",
            0, 730},
        // Percent: 0.1 of a 600-point page is 60 points.
        {"<Alignment unit=\"10\" horizvalue=\"0.1\" vertvalue=\"0\" horizalign=\"0\" "
         "vertalign=\"2\"/>",
            60, 0},
        {"<Alignment vertalign=\"2\" horizalign=\"1\" unit=\"0\" vertvalue=\"5\" "
         "horizvalue=\"-5\"/>",
            245, 5},
    };
    for (const Case& c : cases) {
        PDE_PD_ALIGNMENT a;
        pugi::xml_document doc;
        a.ReadAlignment(parse(doc, c.xml));
        // ApplyAlignment works on the matrix it is given, so each case starts from a fresh one and
        // the mapped box shows this one shift.
        Matrix m;
        ASSERT_TRUE(a.ApplyAlignment(m, box, page)) << c.xml;
        const Rect placed = m.map(box);
        EXPECT_NEAR(placed.x0, c.x0, 0.001) << c.xml;
        EXPECT_NEAR(placed.y0, c.y0, 0.001) << c.xml;
    }
    PDE_PD_ALIGNMENT bad;
    // 3 lies outside the values 0 to 2. The call has to report failure and leave the matrix
    // unshifted.
    bad.horizalign = 3;
    Matrix m;
    EXPECT_FALSE(bad.ApplyAlignment(m, box, page));
    EXPECT_EQ(m.e, 0);
}

TEST(PageDesignSettings, AlignmentStartsFromThePageUnitPreference)
{
    FakeApp app;
    CPDE_PageDesignModule module;
    module.Load(nullptr, &app);
    // The preference and the unit are numbered differently: preferences 2 and 3 give units 3 and
    // 4, so unit 2 is not reached from here, and the preference 4 falls back to unit 1.
    for (auto [preference, unit] :
        std::vector<std::pair<int, int>> {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 1}}) {
        // The preference changes after the module was loaded, so InitAlignment has to ask for it
        // on each call.
        app.pageUnit = preference;
        PDE_PD_ALIGNMENT a;
        a.InitAlignment(&module);
        EXPECT_EQ(a.unit, unit) << preference;
        EXPECT_EQ(a.horizalign, 1);
        EXPECT_EQ(a.vertalign, 1);
    }
    PDE_PD_ALIGNMENT none;
    // The odd start value shows that InitAlignment really sets the unit: without a module it must
    // become 1 and not stay 7.
    none.unit = 7;
    none.InitAlignment(nullptr);
    EXPECT_EQ(none.unit, 1);
}

TEST(PageDesignSettings, UnitsConvertBothWays)
{
    // In unit 1 the value is points times user unit divided by 72, so 72 points with a user unit
    // of 2 give 2. In unit 2 the result is in millimetres: 28.346457 / 72 * 25.4 = 10. Unit 10 is
    // a percentage, 0.25 becoming 25, and the unknown unit 7 passes the number through.
    struct Case {
        int unit;
        float points, userUnit, value;
    } cases[] = {
        {0, 72, 1, 72},
        {1, 72, 1, 1},
        {1, 72, 2, 2},
        {2, 28.346457f, 1, 10},
        {3, 28.346457f, 1, 1},
        {4, 24, 3, 2},
        {10, 0.25f, 1, 25},
        {7, 5, 1, 5},
    };
    for (const Case& c : cases) {
        // Each row is used in both directions, so a change to one function without its inverse
        // fails here.
        EXPECT_NEAR(PointsToUnit(c.points, c.userUnit, c.unit), c.value, 1e-4) << c.unit;
        EXPECT_NEAR(UnitToPoints(c.value, c.userUnit, c.unit), c.points, 1e-4) << c.unit;
    }
    EXPECT_TRUE(NearlyEqual(1.0f, 1.0009f));
    EXPECT_FALSE(NearlyEqual(1.0f, 1.0021f));
}

TEST(PageDesignSettings, GeometryHelpers)
{
    qx::pdfcore::Document doc = qx::pagedesign::test::makePdf(1);
    qx::pdfcore::Object page = qx::pdfcore::pageDictionary(doc, 0);
    // The return value is the number of quarter turns from 0 to 3, with negative angles brought
    // into that range: -270 counts as 90. The corners are not sorted, at 90 degrees y0 is 300 and
    // y1 is 0, so code using the box must not rely on x0 < x1 or y0 < y1.
    struct Case {
        int rotate;
        int turns;
        Rect box;
    } cases[] = {
        {0, 0, {0, 0, 300, 400}},
        {90, 1, {0, 300, 400, 0}},
        {-270, 1, {0, 300, 400, 0}},
        {180, 2, {300, 400, 0, 0}},
        {270, 3, {400, 0, 0, 300}},
        {-90, 3, {400, 0, 0, 300}},
    };
    for (const Case& c : cases) {
        // The page object refers to the dictionary inside the document, so setting Rotate here is
        // what the next call sees.
        page.set("Rotate", qx::pdfcore::Object::integer(c.rotate));
        Rect box;
        EXPECT_EQ(GetRotatedPageBox(page, box), c.turns) << c.rotate;
        EXPECT_EQ(box, c.box) << c.rotate;
    }
    // The smaller of the two ratios wins, so that the box fits both ways: 300 / 100 = 3 against
    // 400 / 50 = 8.
    EXPECT_FLOAT_EQ(FitScale(Matrix(), {0, 0, 100, 50}, {0, 0, 300, 400}), 3.0f);
    Matrix s;
    // The sign is dropped, so a negative factor enlarges without mirroring.
    ScaleAbs(s, -2);
    EXPECT_FLOAT_EQ(s.a, 2);
    EXPECT_FLOAT_EQ(s.d, 2);
    Matrix r;
    // Moving by (50, 25) gives x 50..150 and y 25..75. The quarter turn takes (x, y) to (-y, x),
    // giving x -75..-25 and y 50..150, and moving back by (50, 25) leaves x -125..-75 and y
    // 25..125.
    ASSERT_TRUE(RotateAboutCentre(90, r, {0, 0, 100, 50}));
    const Rect turned = r.map(Rect {0, 0, 100, 50});
    // Moved by half the box, turned, moved back by half the box.
    EXPECT_NEAR(turned.x0, -125, 0.01);
    EXPECT_NEAR(turned.x1, -75, 0.01);
    EXPECT_NEAR(turned.y0, 25, 0.01);
    EXPECT_NEAR(turned.y1, 125, 0.01);
    Matrix none;
    // A box without width is refused.
    EXPECT_FALSE(RotateAboutCentre(30, none, {0, 0, 0, 10}));
    // No page counts as a user unit of 1, the same as the PDF default.
    EXPECT_FLOAT_EQ(GetUserUnit(nullptr), 1);
    page.set("UserUnit", qx::pdfcore::Object::real(2));
    EXPECT_FLOAT_EQ(GetUserUnit(&page), 2);
}

TEST(PageDesignSettings, NumbersAndNames)
{
    EXPECT_EQ(FormatZeroPadded(42, 6), QStringLiteral("000042"));
    // The width is a minimum: a number with more digits is written in full and not cut.
    EXPECT_EQ(FormatZeroPadded(42, 1), QStringLiteral("42"));
    EXPECT_EQ(FormatZeroPadded(42, 0), QStringLiteral("42"));
    EXPECT_EQ(MaxValueOfDigits(1), 9);
    EXPECT_EQ(MaxValueOfDigits(6), 999999);
    struct Case {
        const char* path;
        // 1 stands for an image, 2 for a PDF and -1 for anything else. Upper and lower case count
        // alike, and only the last extension matters, so z.pdf.bak is not a PDF.
        int kind;
    } cases[] = {{"a/b.JPG", 1}, {"c.Pdf", 2}, {"notes.txt", -1}, {"README", -1}, {"x.tiff", 1},
        {"y.gif", 1}, {"z.pdf.bak", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyByExtension(QString::fromLatin1(c.path)), c.kind) << c.path;
    // Quotes stay as they are, which suits text between tags but not a value inside double quotes.
    EXPECT_EQ(EscapeXMLText("a < b & c > d \"q\""), QByteArray("a &lt; b &amp; c &gt; d \"q\""));
}

TEST(PageDesignSettings, PdfDatesCarryTheZone)
{
    const QDate date(2026, 3, 4);
    const QTime time(5, 6, 7);
    // The digits are the clock time in the date's own zone and are not converted to UTC; the zone
    // follows them. An offset of -19800 seconds is written as -05'30', with the sign standing once
    // for hours and minutes together.
    EXPECT_EQ(FormatPDFDate(QDateTime(date, time, Qt::UTC)), QByteArray("D:20260304050607Z00'00'"));
    EXPECT_EQ(FormatPDFDate(QDateTime(date, time, Qt::OffsetFromUTC, 3600)),
        QByteArray("D:20260304050607+01'00'"));
    EXPECT_EQ(FormatPDFDate(QDateTime(date, time, Qt::OffsetFromUTC, -5 * 3600 - 1800)),
        QByteArray("D:20260304050607-05'30'"));
}

class PresetFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Qt application has to exist before a test creates the combo box, since widgets can't
        // be made without it.
        qx::test::ensureApp();
        ASSERT_TRUE(dir.isValid());
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.path() + u'/' + name;
        // The parent folder is made first, so a name such as sub/d.xml works. The file is closed
        // when the function returns, and the caller can read the path at once.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    FakeApp app;
};

TEST_F(PresetFiles, ListFilesWalksSubFoldersByExtension)
{
    write("a.xml", "x");
    write("b.XML", "x");
    write("c.txt", "x");
    write("sub/d.xml", "x");
    write("sub/e.jpg", "x");
    QStringList xml;
    // The pattern may end in a semicolon, and it matches without regard to case, which brings in
    // b.XML.
    ListFiles(dir.path(), QStringLiteral("*.xml;"), xml);
    for (QString& p : xml)
        p = p.mid(dir.path().size() + 1);
    // The result is sorted because the order in which a folder is walked is not something to rely
    // on.
    xml.sort();
    EXPECT_EQ(xml, (QStringList {"a.xml", "b.XML", "sub/d.xml"}));
    QStringList two;
    ListFiles(dir.path(), QStringLiteral("*.txt;*.jpg"), two);
    EXPECT_EQ(two.size(), 2);
    QStringList all;
    ListFiles(dir.path(), QString(), all);
    EXPECT_EQ(all.size(), 5);
}

TEST_F(PresetFiles, CheckPresetFileWantsTheFileAndEveryKeyword)
{
    QComboBox list;
    list.addItems({QStringLiteral("[None specified]"), QStringLiteral("gone")});
    list.setCurrentIndex(1);
    // A missing file has three effects, checked below: one message, the removal of the entry at
    // the given index, and a selection that goes back to the first entry.
    EXPECT_FALSE(CheckPresetFile(&app, &list, 1, dir.path() + QStringLiteral("/gone.xml"), {}));
    ASSERT_EQ(app.ui.messages.size(), 1);
    EXPECT_EQ(app.ui.messages[0],
        QStringLiteral("The source file you specified is no exist. Please try again."));
    EXPECT_EQ(app.ui.styles[0], qx::platform::MB_ICONINFORMATION);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.currentIndex(), 0);

    const QByteArray body = "<WatermarkSettings version=\"8.0\"><SourceFile/></WatermarkSettings>";
    const QStringList keys {QStringLiteral("WatermarkSettings"), QStringLiteral("SourceFile")};
    // The list may be null when the file exists.
    EXPECT_TRUE(CheckPresetFile(&app, nullptr, 0, write("ok.xml", body), keys));
    EXPECT_FALSE(
        CheckPresetFile(&app, nullptr, 0, write("partial.xml", "<WatermarkSettingsX/>"), keys));
    // Keywords after an empty one are not asked for.
    EXPECT_TRUE(CheckPresetFile(&app, nullptr, 0, write("stop.xml", body),
        {QStringLiteral("SourceFile"), QString(), QStringLiteral("Missing")}));
    // A long preset (1025 bytes and more) loads; one over 64 KiB does not.
    QByteArray longText = body;
    longText.append(QByteArray(1025, ' '));
    EXPECT_TRUE(CheckPresetFile(&app, nullptr, 0, write("long.xml", longText), keys));
    QByteArray huge = body;
    // The spaces alone reach the limit, so the body in front of them puts the file over it.
    huge.append(QByteArray(int(kMaxPresetFileBytes), ' '));
    EXPECT_FALSE(CheckPresetFile(&app, nullptr, 0, write("huge.xml", huge), keys));
    // The count is still 1 from the missing file at the start: a missing keyword or an oversized
    // file is refused without a message.
    EXPECT_EQ(app.ui.messages.size(), 1);
}

TEST_F(PresetFiles, PresetFoldersLiveUnderTheDataHome)
{
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    // The variable has to be set before the call, because PresetFolder builds its path from it.
    // The call also creates the folder, as the check for a directory shows.
    qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
    const QString folder = PresetFolder(QStringLiteral("Watermark"));
    EXPECT_EQ(folder, dir.path() + QStringLiteral("/Zazezuvuzi/QuorixPDF/Page Design/Watermark"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The environment belongs to the whole process, so the old value is put back for the tests
    // that run later. qgetenv gives an empty array for an unset variable, which is why empty means
    // unset here.
    if (old.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old);
}

}  // namespace
