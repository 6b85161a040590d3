// The markup annotation object on comments of real documents opened through the document model:
// readers, setters, relations and review states, kept through a save.
#include "markup_fixture.h"

#include "annot/date_time.h"
#include "annot/markup/markup_annot.h"
#include "annot/note/popup_hint.h"
#include "host/pe_document.h"

#include <QRegularExpression>
#include <QWidget>

namespace {

using namespace qx::annot::test;

// Fixture for annotations read from generated PDF files. The handlers are members whose addresses
// go to the module, and gtest destroys the fixture object only after TearDown, so the pointers
// stay valid for the whole test.
class MarkupAnnotTest : public AnnotTestBase {
protected:
    void SetUp() override
    {
        AnnotTestBase::SetUp();
        for (MarkupHandler* h : {&square, &text, &freeText, &line, &highlight})
            module->RegisterAnnotHandler(h);
    }

    // Gives null both when there is no such annotation and when it is of another class, so a test
    // checks the result before using it.
    CPDE_MarkupAnnot* markup(int index, int pageIndex = 0)
    {
        return dynamic_cast<CPDE_MarkupAnnot*>(annot(index, pageIndex));
    }

    // Opens a one-page document whose single annotation has the given entries spliced into its
    // dictionary. It uses EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value; a null result is therefore still handed to the caller. Tests close the
    // document before they call this again.
    CPDE_MarkupAnnot* single(const std::string& entries, const std::string& subtype = "Square")
    {
        open({pageWithAnnots(
            "<< /Type /Annot /Subtype /" + subtype + " /Rect [10 20 110 70] " + entries + " >>")});
        CPDE_MarkupAnnot* a = markup(0);
        EXPECT_NE(a, nullptr);
        return a;
    }

    // Checks the file structure with qpdf on each call, so a bare call at the end of a test is
    // itself a check.
    QByteArray saved()
    {
        const QByteArray bytes = qx::pdfcore::saveToMemory(*doc()->GetPDFDocument());
        EXPECT_TRUE(qx::pdfcore::test::qpdfCheck(bytes).ok);
        return bytes;
    }

    MarkupHandler square {"Square"};
    MarkupHandler text {"Text"};
    MarkupHandler freeText {"FreeText"};
    MarkupHandler line {"Line"};
    MarkupHandler highlight {"Highlight"};
};

TEST_F(MarkupAnnotTest, ReadsOpacityWidthStyleAndDashes)
{
    // Each reader has an expected return value and an expected output. The two are separate
    // because a reader may return 0 and still write a default, as width and style do with 1, while
    // a missing opacity leaves its output alone.
    struct Case {
        std::string entries;
        BOOL opacityOk;
        int opacity;
        BOOL widthOk;
        int width;
        BOOL styleOk;
        int style;
    };
    // Opacity is a percentage held within 0 to 100, so 2 gives 100 and -1 gives 0. Widths lose
    // their fraction (2.7 gives 2) and stay within 0 to 12. A /BS dictionary without /W hides the
    // width in /Border, as the last row shows, but an unknown /S there still lets the dash array
    // in /Border decide the style. An empty dash array does not count as a style, and a number in
    // its place gives style 0.
    const Case cases[] = {
        {"/CA 0.333", 1, 33, 0, 1, 0, 1},
        {"/CA 2", 1, 100, 0, 1, 0, 1},
        {"/CA -1", 1, 0, 0, 1, 0, 1},
        {"/CA 0.5 /BS << /W 15 >>", 1, 50, 1, 12, 1, 1},
        {"/BS << /S /I >>", 0, -7, 0, 1, 1, 4},
        {"/Border [0 0 2.7]", 0, -7, 1, 2, 0, 1},
        {"/Border [0 0 -3 [3 2]]", 0, -7, 1, 0, 1, 2},
        {"/Border [0 0 1 []]", 0, -7, 1, 1, 0, 1},
        {"/Border [0 0 1 5]", 0, -7, 1, 1, 1, 0},
        {"/BS << /S /X >> /Border [0 0 1 [3 2]]", 0, -7, 0, 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        CPDE_MarkupAnnot* a = single(c.entries);
        ASSERT_NE(a, nullptr);
        // No row expects -7 for width or style, so those two prove that the output was written;
        // for opacity, -7 means it was left untouched.
        int opacity = -7;
        EXPECT_EQ(a->GetOpacity(&opacity), c.opacityOk);
        EXPECT_EQ(opacity, c.opacity);
        int width = -7;
        EXPECT_EQ(a->GetBorderWidth(&width), c.widthOk);
        EXPECT_EQ(width, c.width);
        int style = -7;
        EXPECT_EQ(a->GetBorderStyle(&style), c.styleOk);
        EXPECT_EQ(style, c.style);
        closeDocument();
    }

    struct DashCase {
        std::string entries;
        std::vector<PDE_DashPair> pairs;
    };
    // The numbers are taken in pairs of dash and gap. An odd last one serves as both, so [4 2 1]
    // reads as 4-2 and 1-1. /BS /D wins over /Border, no pattern at all gives 3-3, and an empty /D
    // gives one pair of zeros.
    const DashCase dashes[] = {
        {"/Border [0 0 1 [4 2 1]]", {{4, 2}, {1, 1}}},
        {"/BS << /D [5 3] >> /Border [0 0 1 [1 1]]", {{5, 3}}},
        {"", {{3, 3}}},
        {"/BS << /D [] >>", {{0, 0}}},
    };
    for (const DashCase& c : dashes) {
        SCOPED_TRACE(c.entries);
        CPDE_MarkupAnnot* a = single(c.entries);
        CPDE_MarkupAnnotDashPattern p;
        // A phase set beforehand must be reset to 0 by the reader, not kept.
        p.m_nPhase = 4;
        EXPECT_EQ(a->GetDashPattern(&p), 1);
        EXPECT_EQ(p.m_nPhase, 0);
        // Stops the test on a wrong count, because the loop below would otherwise index past the
        // entries that were read.
        ASSERT_EQ(p.m_nCount, int(c.pairs.size()));
        for (size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_EQ(p.m_pEntries[i].dash, c.pairs[i].dash);
            EXPECT_EQ(p.m_pEntries[i].gap, c.pairs[i].gap);
        }
        closeDocument();
    }
}

TEST_F(MarkupAnnotTest, ReadsLineEndingsColoursAndTexts)
{
    struct LeCase {
        std::string entries;
        BOOL ok;
        int start;
        int end;
    };
    // A single name applies to both ends, and a short array leaves the missing end at 0. Names are
    // case-sensitive: /square is as unknown as /Bogus, and both read as 0. Without /LE the call
    // returns 0 but still writes 0 to both outputs.
    const LeCase endings[] = {
        {"/LE /Square", 1, 1, 1},
        {"/LE [/None /OpenArrow]", 1, 0, 4},
        {"/LE []", 1, 0, 0},
        {"/LE [/Slash]", 1, 9, 0},
        {"/LE [/square /Bogus]", 1, 0, 0},
        {"", 0, 0, 0},
    };
    for (const LeCase& c : endings) {
        SCOPED_TRACE(c.entries);
        CPDE_MarkupAnnot* a = single(c.entries, "Line");
        ASSERT_NE(a, nullptr);
        int start = -1;
        int end = -1;
        EXPECT_EQ(a->GetLineEndings(&start, &end), c.ok);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        // The outputs are reset so that the two single-end readers have to write the same values
        // as the combined one.
        start = end = -1;
        EXPECT_EQ(a->GetLineEndingStart(&start), c.ok);
        EXPECT_EQ(a->GetLineEndingEnd(&end), c.ok);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        closeDocument();
    }

    struct ColorCase {
        std::string entries;
        BOOL cOk;
        COLORREF c;
        BOOL icOk;
        COLORREF ic;
        BOOL noFill;
    };
    // The two colours convert differently. 0.5 in /C is a grey cut down to 127, while in /IC it is
    // rounded to 128 and taken as red alone. An array of two components in /C succeeds with black,
    // but a /C that is no array fails and still writes 0. For /IC, an entry of the wrong type
    // counts as present, with colour -1 and the no-fill flag off; only a missing entry sets that
    // flag.
    const ColorCase colors[] = {
        {"/C [1 0 0] /IC [0.5]", 1, MakeColorRef(255, 0, 0), 1, MakeColorRef(128, 0, 0), 0},
        {"/C [0.5]", 1, MakeColorRef(127, 127, 127), 0, COLORREF(-1), 1},
        {"/C [0 0 0 1] /IC [0 1 0]", 1, 0, 1, MakeColorRef(0, 255, 0), 0},
        {"/C [1 1] /IC 3", 1, 0, 1, COLORREF(-1), 0},
        {"/C 1", 0, 0, 0, COLORREF(-1), 1},
    };
    for (const ColorCase& c : colors) {
        SCOPED_TRACE(c.entries);
        CPDE_MarkupAnnot* a = single(c.entries);
        COLORREF color = 7;
        EXPECT_EQ(a->GetColor(&color), c.cOk);
        EXPECT_EQ(color, c.c);
        // 5 is neither 0 nor 1, so the flag must really be written. The colour variable still
        // holds the /C result, which the second reader must replace.
        BOOL noFill = 5;
        EXPECT_EQ(a->GetInteriorColor(&color, &noFill), c.icOk);
        EXPECT_EQ(color, c.ic);
        EXPECT_EQ(noFill, c.noFill);
        closeDocument();
    }

    // One annotation carries many entries at once. The font name, size, leading and text colour
    // checked below come from the /DA string: Helv and 12 before Tf, 11 before Tl, and red before
    // rg.
    CPDE_MarkupAnnot* a = single("/Subj (Check) /IT /LineArrow /NM (n-1) /State (Accepted) "
                                 "/StateModel (Review) /Rotate 90 /CreationDate (D:20240305100709) "
                                 "/DA (/Helv 12 Tf 11 Tl 1 0 0 rg) /RC (<body/>)");
    QString subject;
    EXPECT_EQ(a->GetSubject(&subject), 1);
    EXPECT_EQ(subject, QStringLiteral("Check"));
    EXPECT_EQ(a->GetIntent(), "LineArrow");
    QByteArray s;
    EXPECT_EQ(a->GetName(&s), 1);
    EXPECT_EQ(s, "n-1");
    EXPECT_EQ(a->GetState(&s), 1);
    EXPECT_EQ(s, "Accepted");
    EXPECT_EQ(a->GetStateModel(&s), 1);
    EXPECT_EQ(s, "Review");
    int rotate = 0;
    EXPECT_EQ(a->GetRotate(&rotate), 1);
    EXPECT_EQ(rotate, 90);
    CPDE_DateTime date;
    EXPECT_EQ(a->GetCreationDate(date), 1);
    EXPECT_EQ(date.year, 2024);
    // The time part 100709 is 10:07:09, so the minute is 7.
    EXPECT_EQ(date.minute, 7);
    EXPECT_EQ(a->GetModificationDate(date), 0);
    EXPECT_EQ(*a->GetFontName(&s), "Helv");
    EXPECT_EQ(a->GetTextLeading(), 11.0f);
    EXPECT_EQ(a->GetTextFontSize(), 12.0f);
    EXPECT_EQ(a->GetTextColor(), MakeColorRef(255, 0, 0));
    QString rich;
    EXPECT_EQ(a->GetRichContents(&rich), 1);
    EXPECT_EQ(rich, QStringLiteral("<body/>"));
    // A modification date of zeros (an office suite's "no date") is none; a real one reads.
    for (const auto& [m, ok] : {std::pair {"(D:00000000000000Z)", 0}, {"(D:20241399000000)", 0},
             {"(D:20240229101112Z)", 1}}) {
        closeDocument();
        a = single(std::string("/M ") + m);
        CPDE_DateTime modified;
        // A refused date must leave the caller's structure as it was, so the year stays 7.
        modified.year = 7;
        EXPECT_EQ(a->GetModificationDate(modified), ok) << m;
        EXPECT_EQ(modified.year, ok ? 2024 : 7) << m;
    }
    // Absent entries leave the outputs.
    closeDocument();
    a = single("");
    subject = QStringLiteral("keep");
    EXPECT_EQ(a->GetSubject(&subject), 0);
    EXPECT_EQ(subject, QStringLiteral("keep"));
    EXPECT_TRUE(a->GetIntent().isEmpty());
    // The exception to the rule above: the call returns 0, yet the string passed in is emptied
    // rather than kept.
    CPDE_MarkupAnnotDefAppearance da("x");
    EXPECT_EQ(a->GetDefaultAppearance(&da), 0);
    EXPECT_TRUE(da.GetString().isEmpty());
    EXPECT_TRUE(a->GetFontName(&s)->isEmpty());
    // Without "RC" the rich contents are generated from the plain contents, not stored.
    EXPECT_EQ(a->GetRichContents(&rich), 1);
    EXPECT_TRUE(rich.contains(QStringLiteral("font-family:Helvetica"))) << rich.toStdString();
    EXPECT_FALSE(a->GetAnnotDict().contains("RC"));
    // A new object on a dictionary without /Type adds it.
    EXPECT_TRUE(a->GetAnnotDict().get("Type").isName("Annot"));
}

TEST_F(MarkupAnnotTest, PopupsShownFlagAndUniqueNames)
{
    struct Case {
        std::string subtype;
        std::string entries;
        BOOL popup;
    };
    // A /State rules out a popup for Text but not for Square. A reply rules it out only when /RT
    // /R marks it as one; /IRT alone does not. FreeText has none even without further entries.
    const Case cases[] = {
        {"Text", "", 1},
        {"Text", "/State (Accepted)", 0},
        {"Text", "/IRT << >> /RT /R", 0},
        {"Text", "/IRT << >>", 1},
        {"FreeText", "", 0},
        {"Square", "/State (x)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype + c.entries);
        CPDE_MarkupAnnot* a = single(c.entries, c.subtype);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->CanHavePopup(), c.popup);
        // The dictionaries contain no /Popup, so a popup returned here was created by the call,
        // and that must happen exactly where CanHavePopup agrees.
        EXPECT_EQ(a->GetPopup(1) != nullptr, c.popup != 0);
        closeDocument();
    }
    // These are the PDF annotation flags: 1 is invisible, 2 hidden, 32 no view, 256 toggle no view
    // and 4 print. Toggle cancels no view, so 288 counts as shown, and the print flag has no
    // effect here.
    const std::pair<int, BOOL> flags[] = {{0, 1}, {1, 0}, {2, 0}, {32, 0}, {32 + 256, 1}, {4, 1}};
    for (const auto& [f, shown] : flags) {
        CPDE_MarkupAnnot* a = single("/F " + std::to_string(f));
        EXPECT_EQ(a->IsShown(), shown) << f;
        // Hiding must work from each starting value, including those that are hidden already.
        a->SetShown(0);
        EXPECT_EQ(a->IsShown(), 0);
        closeDocument();
    }
    CPDE_MarkupAnnot* a = single("");
    const QByteArray name = a->CreateUniqueName();
    // 32 hexadecimal digits and 4 hyphens, in lower case.
    EXPECT_EQ(name.size(), 36);
    EXPECT_TRUE(QString::fromLatin1(name).contains(QRegularExpression("^[0-9a-f-]{36}$")));
    EXPECT_NE(name, a->CreateUniqueName());
}

TEST_F(MarkupAnnotTest, SettersWriteOnlyTheirEntriesAndSurviveSaving)
{
    CPDE_MarkupAnnot* a = single("/T (Ann) /Contents (Keep) /Border [0 0 1] /NM (x)");
    ASSERT_NE(a, nullptr);
    // A handle on the annotation's own dictionary, so what the setters write can be read through
    // it without fetching it again. It belongs to this opening of the document and is not used
    // after the reopening below.
    Object dict = a->GetAnnotDict();

    // The setter takes a percentage and limits it before dividing by 100: 150 is stored as 1.0 and
    // -5 as 0.
    for (const auto& [in, out] : {std::pair {150, 1.0}, {-5, 0.0}, {40, 0.4}}) {
        a->SetOpacity(in);
        EXPECT_FLOAT_EQ(float(dict.get("CA").toReal()), float(out)) << in;
    }
    // The upper limit of 12 applies to writing too, and the value goes into both /BS and the third
    // element of /Border so that the two agree.
    a->SetBorderWidth(20);
    EXPECT_EQ(dict.get("BS").get("W").toInt(), 12);
    EXPECT_EQ(dict.get("Border").at(2).toInt(), 12);
    // Negative angles are brought into 0 to 359, so -90 becomes 270, but a positive one such as
    // 450 is stored unchanged.
    for (const auto& [in, out] : {std::pair {-90, 270}, {-360, 0}, {450, 450}, {-1, 359}}) {
        a->SetRotate(in);
        EXPECT_EQ(dict.get("Rotate").toInt(), out) << in;
    }
    // /LE does not exist yet, so setting one end has to create both elements, with None for the
    // other. Setting the start afterwards must keep the end at 4.
    a->SetLineEndingEnd(4);
    ASSERT_EQ(dict.get("LE").size(), 2);
    EXPECT_EQ(dict.get("LE").at(0).toName(), "None");
    EXPECT_EQ(dict.get("LE").at(1).toName(), "OpenArrow");
    a->SetLineEndingStart(2);
    int start = 0;
    int end = 0;
    a->GetLineEndings(&start, &end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 4);

    a->SetBorderStyle(2);
    EXPECT_EQ(dict.get("BS").get("S").toName(), "D");
    // A number outside the known styles changes nothing, so the dashed style from the call before
    // remains.
    a->SetBorderStyle(9);
    EXPECT_EQ(dict.get("BS").get("S").toName(), "D");
    CPDE_MarkupAnnotDashPattern pattern;
    pattern.SetCount(2);
    pattern.m_pEntries[0] = {4, 3};
    pattern.m_pEntries[1] = {2, 3};
    // The phase is not stored. The expected pattern is therefore set back to 0 before the
    // comparison, here and again after reopening.
    pattern.m_nPhase = 5;
    a->SetDashPattern(pattern);
    CPDE_MarkupAnnotDashPattern back;
    a->GetDashPattern(&back);
    pattern.m_nPhase = 0;
    EXPECT_TRUE(back == pattern);
    // Two pairs are written flat, as four numbers in the fourth element of /Border.
    EXPECT_EQ(dict.get("Border").at(3).size(), 4);
    a->SetBorderEffect(1);
    a->SetBorderEffectIntensity(2);
    int effect = 0;
    EXPECT_EQ(a->GetBorderEffect(&effect), 1);
    EXPECT_EQ(effect, 1);
    EXPECT_EQ(a->GetBorderEffectIntensity(&effect), 1);
    EXPECT_EQ(effect, 2);

    a->SetColor(MakeColorRef(0, 0, 255), 0);
    COLORREF c = 0;
    a->GetColor(&c);
    EXPECT_EQ(c, MakeColorRef(0, 0, 255));
    a->SetInteriorColor(MakeColorRef(255, 0, 0), 0);
    BOOL noFill = 1;
    EXPECT_EQ(a->GetInteriorColor(&c, &noFill), 1);
    EXPECT_EQ(c, MakeColorRef(255, 0, 0));
    // With the second argument 1 the colour is ignored and /IC is removed, which is how no fill is
    // stored.
    a->SetInteriorColor(0, 1);
    EXPECT_FALSE(dict.contains("IC"));
    a->SetSubject(QStringLiteral("Größe"));
    a->SetIntent("LineArrow");
    a->SetState("Marked");
    a->SetStateModel("Marked");
    a->SetRichContents(QStringLiteral("<body><p>x</p></body>"));
    a->SetDefaultAppearance(CPDE_MarkupAnnotDefAppearance("/Helv 10 Tf 0 g"));
    CPDE_DateTime created;
    created.FromPDFDateString("D:20240305100709+01'00'");
    a->SetCreationDate(created);
    a->SetModificationDate(created);
    a->RemoveModificationDate();
    EXPECT_FALSE(dict.contains("M"));

    // The untouched entries stay, and all of it survives saving and reopening.
    const QByteArray bytes = saved();
    closeDocument();
    openBytes(bytes);
    // The pointer from before belongs to the closed document, so the annotation has to be fetched
    // again before anything is read.
    a = markup(0);
    ASSERT_NE(a, nullptr);
    QString author;
    a->GetAuthor(&author);
    EXPECT_EQ(author, QStringLiteral("Ann"));
    EXPECT_EQ(a->GetContents(), QStringLiteral("Keep"));
    QByteArray nm;
    a->GetName(&nm);
    EXPECT_EQ(nm, "x");
    int opacity = 0;
    a->GetOpacity(&opacity);
    // The loop above ended with 40, stored as 0.4, and reading must turn that back into exactly
    // 40.
    EXPECT_EQ(opacity, 40);
    int width = 0;
    a->GetBorderWidth(&width);
    EXPECT_EQ(width, 12);
    QString subject;
    a->GetSubject(&subject);
    EXPECT_EQ(subject, QStringLiteral("Größe"));
    CPDE_DateTime read;
    EXPECT_EQ(a->GetCreationDate(read), 1);
    EXPECT_EQ(read, created);
    CPDE_MarkupAnnotDefAppearance da;
    EXPECT_EQ(a->GetDefaultAppearance(&da), 1);
    EXPECT_EQ(da.GetString(), "/Helv 10 Tf 0 g");
    a->GetDashPattern(&back);
    EXPECT_TRUE(back == pattern);
    // An empty appearance string removes /DA instead of storing an empty one.
    a->SetDefaultAppearance(CPDE_MarkupAnnotDefAppearance());
    EXPECT_FALSE(a->GetAnnotDict().contains("DA"));
    saved();
}

TEST_F(MarkupAnnotTest, FreeTextBorderStyleGivesAWidth)
{
    // Starts with a width of 0, where a dashed border would not be seen; setting the style has to
    // raise the width to 1.
    CPDE_MarkupAnnot* a = single("/Border [0 0 0]", "FreeText");
    a->SetBorderStyle(2);
    int width = 0;
    EXPECT_EQ(a->GetBorderWidth(&width), 1);
    EXPECT_EQ(width, 1);
    saved();
}

TEST_F(MarkupAnnotTest, ToolDefaultsGoUnderTheNamesTheCommentModuleReads)
{
    IReader_RegistryManager* store = app->GetRegistryManager();
    ASSERT_NE(store, nullptr);
    // For a Highlight, the entry names in the Comments section begin with the subtype, and the
    // opacity is stored as a percentage, so 0.5 becomes 50.
    CPDE_MarkupAnnot* a = single("/T (Ann) /C [1 0 0] /CA 0.5", "Highlight");
    EXPECT_EQ(a->SaveToolDefaults(store, QStringLiteral("0")), 0);
    EXPECT_EQ(store->GetProfileInt(
                  QStringLiteral("Comments"), QStringLiteral("HighlightCommentsAPColor"), -1),
        int(MakeColorRef(255, 0, 0)));
    EXPECT_EQ(store->GetProfileInt(
                  QStringLiteral("Comments"), QStringLiteral("HighlightCommentsAPOpacity"), -1),
        50);
    EXPECT_EQ(
        store->GetProfileString(QStringLiteral("Comments"), QStringLiteral("Highlight_Author"), {}),
        QStringLiteral("Ann"));
    closeDocument();

    a = single("/C [0 0 1] /Border [0 0 3 [2 2]] /LE [/Square /Circle] /Subj (S)");
    EXPECT_EQ(a->SaveToolDefaults(store, QStringLiteral("0")), 0);
    // The fallback of -1 comes back, so for this Square the call stored no colour under Comments,
    // although it also returned 0.
    EXPECT_EQ(store->GetProfileInt(
                  QStringLiteral("Comments"), QStringLiteral("SquareCommentsAPColor"), -1),
        -1);
    // The single savers write into whatever section they are given, under names without the
    // subtype.
    const QString section = QStringLiteral("SquareTool");
    a->SaveThickness(store, section);
    a->SaveBorderType(store, section);
    a->SaveDashPattern(store, section);
    a->SaveColor(store, section);
    a->SaveFillColor(store, section);
    a->SaveLineStarting(store, section);
    a->SaveLineEnding(store, section);
    a->SaveOpacity(store, section);
    a->SaveSubject(store, section);
    EXPECT_EQ(store->GetProfileInt(section, QStringLiteral("Thickness"), -1), 3);
    EXPECT_EQ(store->GetProfileString(section, QStringLiteral("BorderType"), {}),
        QStringLiteral("Dashed"));
    // The phase comes first, then the dash and the gap.
    EXPECT_EQ(store->GetProfileString(section, QStringLiteral("DashPattern"), {}),
        QStringLiteral("0 2 2"));
    EXPECT_EQ(
        store->GetProfileInt(section, QStringLiteral("Color"), -1), int(MakeColorRef(0, 0, 255)));
    // Because the fallback is -1, a 0 proves that one of the calls above wrote this entry.
    EXPECT_EQ(store->GetProfileInt(section, QStringLiteral("HasSetting"), -1), 0);
    EXPECT_EQ(store->GetProfileString(section, QStringLiteral("LineStarting"), {}),
        QStringLiteral("Square"));
    EXPECT_EQ(store->GetProfileString(section, QStringLiteral("LineEnding"), {}),
        QStringLiteral("Circle"));
    // The annotation has no /CA, and the saver then stores it as fully opaque.
    EXPECT_EQ(store->GetProfileInt(section, QStringLiteral("Opacity"), -1), 100);
    EXPECT_EQ(store->GetProfileString(section, QStringLiteral("Subject"), {}), QStringLiteral("S"));
}

TEST_F(MarkupAnnotTest, HoverHintNeedsAnAuthorOrContents)
{
    CPDE_MarkupAnnot* a = single("", "Text");
    QWidget window;
    // Nothing to show, so no hint may be created.
    a->ShowHoverHint(&window, QPoint(5, 5));
    EXPECT_EQ(a->GetHoverHint(), nullptr);
    closeDocument();
    a = single("/T (Ann) /Contents (Hi) /RC (<body><p dir=\"rtl\">Hi</p></body>)", "Text");
    a->ShowHoverHint(&window, QPoint(5, 5));
    ASSERT_NE(a->GetHoverHint(), nullptr);
    EXPECT_EQ(a->GetHoverHint()->GetTitle(), QStringLiteral("Ann"));
    EXPECT_EQ(a->GetHoverHint()->GetText(), QStringLiteral("Hi"));
    // The hint is placed 20 below the given point, so 5 becomes 25.
    EXPECT_EQ(a->GetHoverHint()->GetPosition(), QPoint(5, 25));
    EXPECT_TRUE(a->GetHoverHint()->IsRightToLeft());
    // Done while the window still exists, as the window is local to this test.
    a->DestroyHoverHint();
    EXPECT_EQ(a->GetHoverHint(), nullptr);
}

}  // namespace
