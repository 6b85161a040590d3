// The header/footer settings: defaults, the HeaderFooterSettings XML byte for byte and back, and
// the text macros (page numbers, dates, Bates numbers and their counters across files).
#include "pd_test_support.h"

#include "pagedesign/pd_hf_settings.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

using namespace qx::pagedesign;
using qx::pagedesign::test::FakeApp;

// A host application with a fixed UI font name, so the font that Reset picks up can be compared
// with a known one.
class UIFontApp : public FakeApp {
public:
    QString& GetUIFontName(QString& out) override
    {
        out = QStringLiteral("Test Sans");
        return out;
    }
};

// Writes into an array that starts empty, so the result is exactly what one WriteXML call produced
// and can be compared as a whole.
QByteArray xmlOf(_tagPDE_PD_HAFSETTINGS& s)
{
    QByteArray out;
    s.WriteXML(out, nullptr);
    return out;
}

bool readInto(_tagPDE_PD_HAFSETTINGS& s, const QByteArray& xml)
{
    return s.ReadXML(xml.constData(), int(xml.size()), nullptr);
}

TEST(HeaderFooterSettings, ResetGivesTheUIFontAndTheDefaultMargins)
{
    UIFontApp app;
    CPDE_PageDesignModule module;
    // The module has to know the app before the settings are built: the constructor already fills
    // in the defaults, and the UI font name comes from the app by way of the module.
    module.Load(nullptr, &app);
    _tagPDE_PD_HAFSETTINGS s(&module);
    EXPECT_EQ(s.fontName, QStringLiteral("Test Sans"));
    EXPECT_FLOAT_EQ(s.fontSize, 9.0f);
    EXPECT_EQ(s.topMargin, 36.0f);
    EXPECT_EQ(s.leftMargin, 72.0f);
    EXPECT_EQ(s.rightMargin, 72.0f);
    EXPECT_EQ(s.bottomMargin, 36.0f);
    // With -1 there is no page range, and the macros count from the first page of the document.
    EXPECT_EQ(s.start, -1);
    EXPECT_TRUE(s.IsEmpty());

    // One field of each kind is moved off its default, a box text, the flags, a margin and the
    // range, so a Reset that skips one of them shows.
    s.headerLeft = QStringLiteral("x");
    s.fixedPrint = s.shrink = s.underline = 1;
    s.topMargin = 5;
    s.start = 2;
    s.Reset(&module);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.fixedPrint + s.shrink + s.underline, 0);
    EXPECT_EQ(s.topMargin, 36.0f);
    EXPECT_EQ(s.start, -1);

    // Without a module (the clone path) the font stays as it was.
    _tagPDE_PD_HAFSETTINGS bare(nullptr);
    EXPECT_TRUE(bare.fontName.isEmpty());
}

TEST(HeaderFooterSettings, WritesTheWholeDocumentByteForByte)
{
    _tagPDE_PD_HAFSETTINGS s(nullptr);
    s.fontName = QStringLiteral("Arial");
    s.fontSize = 9;
    s.headerLeft = QStringLiteral("Confidential");
    // The comparison covers attribute order and spacing too. The separators of a date are text
    // between its elements, and a part the format lacks is still written, with format 0: month/day
    // gives the Month, a slash, the Day and then Year format 0.
    EXPECT_EQ(xmlOf(s),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"
                   "<HeaderFooterSettings version=\"8.0\">"
                   "<Font name=\"Arial\" size=\"9.0\"/>"
                   "<Color b=\"0.000000\" r=\"0.000000\" g=\"0.000000\"/>"
                   "<Margin top=\"36.0\" left=\"72.0\" right=\"72.0\" bottom=\"36.0\" />"
                   "<Appearance shrink=\"0\" fixedprint=\"0\" />"
                   "<PageRange end=\"-1\" start=\"-1\" even=\"-1\" odd=\"-1\" />"
                   "<Page offset=\"0\"><PageIndex format=\"1\" /></Page>"
                   "<Date><Month format=\"1\" />/<Day format=\"1\" /><Year format=\"0\" /></Date>"
                   "<Header><Left>Confidential</Left><Center></Center><Right></Right></Header>"
                   "<Footer><Left></Left><Center></Center><Right></Right></Footer>"
                   "</HeaderFooterSettings>"));

    // The four font forms, the page style and date style of the record, the footer example.
    struct FontCase {
        int underline, embed;
        const char* element;
    } fonts[] = {
        {0, 0, "<Font name=\"Arial\" size=\"9.0\"/>"},
        {1, 0, "<Font name=\"Arial\" size=\"9.0\" underline=\"true\"/>"},
        {0, 1, "<Font name=\"Arial\" size=\"9.0\" Embed =\"true\"/>"},
        {1, 1, "<Font name=\"Arial\" size=\"9.0\" underline=\"true\" Embed =\"true\"/>"},
    };
    // Each flag adds its attribute only when it is set; a cleared flag writes nothing rather than
    // false. The record is reused, so both flags are assigned on every turn.
    for (const FontCase& c : fonts) {
        s.underline = c.underline;
        s.embedFont = c.embed;
        EXPECT_TRUE(xmlOf(s).contains(c.element)) << c.element;
    }
    // Style 5 is the Bates style, which is written as the plain page index. Date style 21 lies
    // past the end of the table, so no Date element is written and Header follows Page directly.
    s.pageNumberStyle = 5;
    s.pageOffset = 3;
    s.dateStyle = 21;
    s.footerCenter = QStringLiteral("Page <<1 of n>>");
    s.footerRight = QStringLiteral("<<yyyy-mm-dd>>");
    const QByteArray xml = xmlOf(s);
    EXPECT_TRUE(xml.contains("<Page offset=\"3\"><PageIndex format=\"1\" /></Page><Header>"))
        << xml.constData();
    // Tokens become elements and the text around them is kept. The page token carries the record's
    // offset of 3, and yyyy-mm-dd becomes Year format 4, Month format 2 and Day format 2 with the
    // dashes as text.
    EXPECT_TRUE(xml.contains(
        "<Footer><Left></Left><Center>Page <Page offset=\"3\"><PageIndex format=\"1\" />of"
        "<PageTotalNum format=\"n\"/></Page></Center><Right><Date><Year format=\"4\" />-"
        "<Month format=\"2\" />-<Day format=\"2\" /></Date></Right></Footer>"))
        << xml.constData();
}

TEST(HeaderFooterSettings, BoxTextsWriteTheirTokensAndReadBackTheSame)
{
    // A token the tables know becomes elements; anything else stays text with its << escaped,
    // while >> is left as it is. So a Bates token with its numbers survives as text, and M/D is no
    // known format because the date lookup minds the case. A Bates token without numbers is
    // written as a plain page index and therefore comes back as <<1>>.
    struct Case {
        const char* text;
        const char* written;
        const char* readBack;  // null: the text itself
    } cases[] = {
        {"A & B <<1/n>>",
            "A &amp; B <Page offset=\"0\"><PageIndex format=\"1\" />/<PageTotalNum "
            "format=\"n\"/></Page>",
            nullptr},
        {"<<Bates Number#6#1#ABC>> x", "&lt;&lt;Bates Number#6#1#ABC>> x", nullptr},
        {"open << only", "open &lt;&lt; only", nullptr},
        {"<<Bates Number>>", "<Page offset=\"0\"><PageIndex format=\"1\" /></Page>", "<<1>>"},
        {"<<Page 1 of n>> \"q\"",
            "<Page offset=\"0\">Page<PageIndex format=\"1\" />of<PageTotalNum "
            "format=\"n\"/></Page> &quot;q&quot;",
            nullptr},
        {"<<mm/yy>>",
            "<Date><Month format=\"2\" />/<Year format=\"2\" /><Day format=\"0\" /></Date>",
            nullptr},
        {"  lead and trail  ", "  lead and trail  ", nullptr},
        {"<<M/D>>", "&lt;&lt;M/D>>", nullptr},
    };
    for (const Case& c : cases) {
        _tagPDE_PD_HAFSETTINGS s(nullptr);
        s.footerLeft = QString::fromUtf8(c.text);
        const QByteArray xml = xmlOf(s);
        // The Footer tag is part of the pattern, so the empty Left of the header cannot match in
        // its place.
        EXPECT_TRUE(xml.contains(QByteArray("<Footer><Left>") + c.written + "</Left>"))
            << c.text << "\n"
            << xml.constData();
        // A fresh record, so the text can only have come from the XML.
        _tagPDE_PD_HAFSETTINGS back(nullptr);
        ASSERT_TRUE(readInto(back, xml)) << c.text;
        EXPECT_EQ(back.footerLeft, QString::fromUtf8(c.readBack ? c.readBack : c.text)) << c.text;
    }
}

TEST(HeaderFooterSettings, ReadsTheFieldsBackAndKeepsWhatIsMissing)
{
    _tagPDE_PD_HAFSETTINGS s(nullptr);
    s.fontName = QStringLiteral("Arial");
    s.fontSize = 11.5f;
    s.topMargin = 21.6f;
    s.leftMargin = 72;
    s.rightMargin = 28.3f;
    s.bottomMargin = 72;
    s.color = 0x0000ff;
    s.shrink = 1;
    s.fixedPrint = 1;
    s.underline = 1;
    s.embedFont = 1;
    s.pageNumberStyle = 4;
    s.pageOffset = -2;
    s.dateStyle = 20;
    s.start = 1;
    s.end = 4;
    s.even = 0;
    s.headerCenter = QStringLiteral("Draft <<1>>");
    _tagPDE_PD_HAFSETTINGS back(nullptr);
    ASSERT_TRUE(readInto(back, xmlOf(s)));
    EXPECT_TRUE(back.Equals(&s));
    // Margins are written with one decimal, so 21.6 and 28.3 come back as the same floats and need
    // no tolerance.
    EXPECT_EQ(back.topMargin, 21.6f);
    EXPECT_EQ(back.rightMargin, 28.3f);

    // Version, parse errors and single attributes.
    struct Case {
        // A document is refused when its version is 7.0 or missing, when it does not parse and
        // when it is empty. The name of the root element is not checked, so Other with version 9
        // is read.
        const char* xml;
        bool read;
    } versions[] = {
        {"<HeaderFooterSettings version=\"7.0\"><Margin top=\"1\"/></HeaderFooterSettings>", false},
        {"<HeaderFooterSettings><Margin top=\"1\"/></HeaderFooterSettings>", false},
        {"<HeaderFooterSettings version=\"8.0\"><Margin top=\"1\"", false},
        {"", false},
        {"<Other version=\"9\"><Margin top=\"1\"/></Other>", true},
        {"<HeaderFooterSettings version=\"8.0\"><Margin top=\"1\" "
         "left=\"\"/></HeaderFooterSettings>",
            true},
    };
    for (const Case& c : versions) {
        _tagPDE_PD_HAFSETTINGS r(nullptr);
        EXPECT_EQ(readInto(r, QByteArray(c.xml)), c.read) << c.xml;
        // A refused document leaves the record alone, so the top margin is still the default 36,
        // while an accepted one gives 1. The left margin stays 72 either way, because an empty
        // attribute counts as a missing one.
        EXPECT_EQ(r.topMargin, c.read ? 1.0f : 36.0f) << c.xml;
        EXPECT_EQ(r.leftMargin, 72.0f) << c.xml;
    }

    _tagPDE_PD_HAFSETTINGS r(nullptr);
    ASSERT_TRUE(readInto(r,
        "<HeaderFooterSettings version=\"8.0\"><Font underline=\"TRUE\" Embed=\"yes\"/>"
        "<Page format=\"x\" offset=\"7\">Page<PageIndex format=\"1\" /></Page>"
        "<Date><Month format=\"2\" />/<Year format=\"4\" /></Date></HeaderFooterSettings>"));
    // The word true is matched without regard to case, and yes does not count as true. The page
    // style follows from the content of the element, not from its format attribute: the word Page
    // and the index make style 3. Month format 2, a slash and Year format 4 spell mm/yyyy, which
    // is date style 10.
    EXPECT_EQ(r.underline, 1);
    EXPECT_EQ(r.embedFont, 0);
    EXPECT_EQ(r.pageOffset, 7);
    EXPECT_EQ(r.pageNumberStyle, 3);
    EXPECT_EQ(r.dateStyle, 10);
    ASSERT_TRUE(readInto(r,
        "<HeaderFooterSettings version=\"8.0\"><Font underline=\"false\"/><Date><Month "
        "format=\"3\" /></Date><Page>x</Page></HeaderFooterSettings>"));
    // The second read went into the same record. An underline of false does not clear the flag set
    // before, and the offset, missing this time, stays 7. Elements that are present but match no
    // known format set their style to -1.
    EXPECT_EQ(r.underline, 1);
    EXPECT_EQ(r.dateStyle, -1);
    EXPECT_EQ(r.pageNumberStyle, -1);
    EXPECT_EQ(r.pageOffset, 7);
}

TEST(HeaderFooterSettings, CloneCopiesEverythingButTheBatesState)
{
    _tagPDE_PD_HAFSETTINGS s(nullptr);
    s.fontName = QStringLiteral("Arial");
    s.fontSize = 10;
    s.footerRight = QStringLiteral("<<Bates Number#6#1>>");
    s.start = 0;
    s.end = 3;
    // Expanding a Bates token with the last argument false creates a counter, so there is now
    // Bates state that a clone could wrongly take over.
    s.ExpandMacros(s.footerRight, 2, 4, false);
    ASSERT_EQ(s.batesCounters.size(), 1u);
    // Clone returns a base pointer that the caller owns; the cast then checks that the copy has
    // the full type.
    std::unique_ptr<_tagPDE_PD_SETTINGS> clone(s.Clone());
    auto* c = dynamic_cast<_tagPDE_PD_HAFSETTINGS*>(clone.get());
    ASSERT_NE(c, nullptr);
    // Equals does not look at the Bates state: the two compare equal although only the source has
    // a counter.
    EXPECT_TRUE(c->Equals(&s));
    EXPECT_TRUE(c->batesCounters.empty());
    EXPECT_EQ(c->batesFormat, BatesFormat());
    EXPECT_EQ(c->end, 3);
    // Font sizes compare with a tolerance, so a difference of 0.0005 is none. Margins compare
    // exactly: 72.00001f is the next float above 72 and already differs.
    c->fontSize = 10.0005f;
    EXPECT_TRUE(c->Equals(&s));
    c->leftMargin = 72.00001f;
    EXPECT_FALSE(c->Equals(&s));
    EXPECT_FALSE(s.IsEmpty());
    s.footerRight.clear();
    // The box texts alone decide this; the font and the page range are still set.
    EXPECT_TRUE(s.IsEmpty());
}

TEST(HeaderFooterMacros, ExpandsPageNumbersAndLeavesOtherTokensAsTyped)
{
    // The page number is page - start + 1 plus the offset, where a start of -1 counts as 0, and n
    // is count - start plus the offset. So an offset of 4 on the first of 10 pages gives 5 of 14,
    // and a range from index 2 gives 1 of 8 on that page.
    struct Case {
        int offset, start, page, count;
        const char* text;
        const char* expanded;
    } cases[] = {
        {0, 0, 0, 10, "<<1 of n>>", "1 of 10"},
        {4, 0, 0, 10, "<<1 of n>>", "5 of 14"},
        {0, 2, 2, 10, "<<1 of n>>", "1 of 8"},
        {0, -1, 4, 12, "<<1>>|<<1/n>>|<<Page 1>>|<<Page 1 of n>>", "5|5/12|Page 5|Page 5 of 12"},
        {0, -1, 0, 3, "<<PAGE 1>>", "Page 1"},
        {0, -1, 0, 3, "<<M/D>> <<>> <<nothing>> <<Bates Number>>",
            "<<M/D>> <<>> <<nothing>> <<Bates Number>>"},
        {0, -1, 4, 9, "<<ab<<1>>", "<<ab5"},
        {0, -1, 0, 3, "open <<1 without end", "open <<1 without end"},
        {0, -1, 0, 3, "<<Bates Number#a#1>><<Bates Number#6#1#A#B#C>>",
            "<<Bates Number#a#1>><<Bates Number#6#1#A#B#C>>"},
        {0, 0, 0, 3, "<<Bates Number#6#1#ABC#-X>>", "ABC000001-X"},
        {0, 0, 2, 3, "<<Bates Number#6#1#ABC#-X>>", "ABC000003-X"},
        {0, 0, 0, 3, "<<Bates Number#3#1234>>", "1234"},
        {0, 0, 0, 3, "<<Bates Number##>>", "0"},
    };
    // Page names match in any case but come out in the table's spelling. An unmatched << does not
    // swallow the token after it, so <<ab<<1>> keeps <<ab and expands the rest. Bates digits are a
    // minimum width: 1234 stays whole at width 3. Empty Bates fields count as 0, while a field
    // that is no number, or a fifth field, leaves the token as typed.
    for (const Case& c : cases) {
        _tagPDE_PD_HAFSETTINGS s(nullptr);
        s.pageOffset = c.offset;
        s.start = c.start;
        // An end of 20 lies past every page count here, and the totals show that the range stops
        // at the last page: 10 pages from index 2 make 8, not 19.
        if (c.start >= 0)
            s.end = 20;
        EXPECT_EQ(s.ExpandMacros(QString::fromUtf8(c.text), c.page, c.count, false),
            QString::fromUtf8(c.expanded))
            << c.text;
    }
    // Only odd pages: the page with index 4 is the third of the range.
    _tagPDE_PD_HAFSETTINGS odd(nullptr);
    odd.start = 0;
    odd.end = 9;
    odd.even = 0;
    // Indexes 0, 2 and 4 are pages 1, 3 and 5, so two pages of the range come before this one and
    // the number is 1 + 2 = 3.
    EXPECT_EQ(odd.ExpandMacros(QStringLiteral("<<Bates Number#6#1#ABC#-X>>"), 4, 10, false),
        QStringLiteral("ABC000003-X"));

    // The date is today's.
    _tagPDE_PD_HAFSETTINGS s(nullptr);
    // This is a dry run, which keeps Bates numbers from being counted but does not stop a date
    // from being expanded.
    EXPECT_EQ(s.ExpandMacros(QStringLiteral("<<yyyy-mm-dd>>"), 0, 1, true),
        QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

TEST(HeaderFooterMacros, TheTablesFormatFindAndReadBack)
{
    // Day and month have one digit and the three parts differ, so padding and order both show in
    // the texts.
    const QDateTime day(QDate(2009, 3, 7), QTime(10, 0));
    struct DateCase {
        int index;
        const char* text;
    } dates[] = {{0, "3/7"}, {1, "3/7/09"}, {8, "07/03/2009"}, {10, "03/2009"}, {15, "03.09"},
        {19, "09-03-07"}, {20, "2009-03-07"}};
    // For each index the name has to lead back to the index, and the XML template, parsed again,
    // back to the name.
    for (const DateCase& c : dates) {
        QString out;
        ASSERT_TRUE(FormatDate(c.index, day, out)) << c.index;
        EXPECT_EQ(out, QString::fromUtf8(c.text)) << c.index;
        QString name;
        ASSERT_TRUE(GetDateFormatName(c.index, name));
        EXPECT_EQ(FindDateFormat(name), c.index);
        // The XML template reads back as the format's name.
        QByteArray xml;
        ASSERT_TRUE(GetDateFormatXML(c.index, xml));
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
        QString read;
        ASSERT_TRUE(ReadDateElement(doc.first_child(), read));
        EXPECT_EQ(read, name) << c.index;
    }
    // A failed call must leave its output alone, which the text put in beforehand shows.
    QString out = QStringLiteral("kept");
    EXPECT_FALSE(FormatDate(21, day, out));
    EXPECT_FALSE(GetDateFormatName(-1, out));
    EXPECT_EQ(out, QStringLiteral("kept"));
    EXPECT_EQ(FindDateFormat(QStringLiteral("M/D")), -1);

    for (int style = 0; style < 5; ++style) {
        QByteArray xml;
        GetPageStyleXML(style, 0, xml);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
        QString name, expected;
        ReadPageElement(doc.first_child(), name);
        GetPageStyleName(style, expected);
        EXPECT_EQ(name, expected) << style;
        EXPECT_EQ(FindPageStyle(name), style);
    }
    // Style 5 answers to two names, but formatting it as a plain page number fails.
    EXPECT_EQ(FindPageStyle(QStringLiteral("bates numbering")), 5);
    EXPECT_EQ(FindPageStyle(QStringLiteral("Bates Number")), 5);
    EXPECT_EQ(FindPageStyle(QStringLiteral("2")), -1);
    EXPECT_FALSE(FormatPageNumber(5, 1, 2, out));
    // A replaced style name is found as well as the built-in one.
    SetPageStyleName(3, QStringLiteral("Seite 1"));
    EXPECT_EQ(FindPageStyle(QStringLiteral("Seite 1")), 3);
    EXPECT_EQ(FindPageStyle(QStringLiteral("Page 1")), 3);
    SetPageStyleName(3, QString());

    struct MacroCase {
        const char* text;
        bool page;
    } macros[] = {{"<<1/n>>", true}, {"x <<Bates Number#6#1>>", true}, {"<<mm/dd/yy>>", false},
        {"<<Bates Number>>", true}, {"<<Bates Number#x#1>>", false}, {"<<1", false},
        {"plain", false}};
    // A bare Bates Number counts as a page macro although ExpandMacros leaves it as typed. A token
    // with a bad field, one that is never closed and a date do not count.
    for (const MacroCase& c : macros)
        EXPECT_EQ(HasPageMacro(QString::fromUtf8(c.text)), c.page) << c.text;

    BatesFormat f;
    // ParseBatesToken takes the token without its brackets; GetBatesKey writes it with them and
    // leaves out the separators of an empty prefix and suffix.
    ASSERT_TRUE(ParseBatesToken(QStringLiteral("Bates Number#6#100#P#S"), &f));
    EXPECT_EQ(f.digits, 6);
    EXPECT_EQ(f.start, 100);
    EXPECT_EQ(f.prefix, QStringLiteral("P"));
    EXPECT_EQ(f.suffix, QStringLiteral("S"));
    EXPECT_EQ(_tagPDE_PD_HAFSETTINGS::GetBatesKey(f), QStringLiteral("<<Bates Number#6#100#P#S>>"));
    f.prefix.clear();
    f.suffix.clear();
    EXPECT_EQ(_tagPDE_PD_HAFSETTINGS::GetBatesKey(f), QStringLiteral("<<Bates Number#6#100>>"));
}

TEST(HeaderFooterMacros, BatesNumbersContinueFromOneFileToTheNext)
{
    const QString token = QStringLiteral("<<Bates Number#6#100>>");
    _tagPDE_PD_HAFSETTINGS first(nullptr);
    EXPECT_EQ(first.GetFirstBatesNumber(), -1);
    // A dry run counts nothing.
    first.ExpandMacros(token, 3, 15, true);
    EXPECT_TRUE(first.batesCounters.empty());
    // Page indexes 0 to 14 get the numbers 100 to 114.
    for (int page = 0; page < 15; ++page)
        first.ExpandMacros(token, page, 15, false);
    EXPECT_EQ(first.GetFirstBatesNumber(), 100);
    EXPECT_EQ(first.GetLastBatesNumber(), 114);

    _tagPDE_PD_HAFSETTINGS next(nullptr);
    next.ContinueBatesFrom(&first);
    EXPECT_EQ(next.GetLastBatesNumber(), 99);  // nothing counted yet: start - 1
    // The 15 numbers the first file used are the base of the next one: 100 + 15 + 0 = 115 on its
    // first page.
    EXPECT_EQ(next.ExpandMacros(token, 0, 3, false), QStringLiteral("000115"));
    EXPECT_EQ(next.GetFirstBatesNumber(), 115);

    // Two tokens of one series show one number; another series counts on its own.
    _tagPDE_PD_HAFSETTINGS two(nullptr);
    two.ContinueBatesFrom(&first);
    // Page index 1 gives 100 + 15 + 1 = 116 in the first series. The other series has nothing to
    // continue, so it shows 1 + 1 = 2, padded to 002.
    EXPECT_EQ(two.ExpandMacros(
                  token + u' ' + token + QStringLiteral(" <<Bates Number#3#1>>"), 1, 3, false),
        QStringLiteral("000116 000116 002"));
    EXPECT_EQ(two.batesCounters.size(), 2u);
    // A counter that used no number hands on its base.
    _tagPDE_PD_HAFSETTINGS third(nullptr);
    _tagPDE_PD_HAFSETTINGS unused(nullptr);
    unused.ContinueBatesFrom(&first);
    third.ContinueBatesFrom(&unused);
    // The record in the middle expanded nothing, so only the base of 15 it took over can lead to
    // 115 here.
    EXPECT_EQ(third.ExpandMacros(token, 0, 1, false), QStringLiteral("000115"));
}

}  // namespace
