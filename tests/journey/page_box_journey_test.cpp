// The page box as a person reads it after every kind of jump: a link click, a bookmark click,
// the view history, the page box itself, the Go To Page dialog and the page keys. It shows the
// target page right away, without a scroll, and a page's label where the document labels its
// pages other than by number.
#include "bookmark_outline.h"
#include "journey.h"

#include "pdfcore/document.h"
#include "pdfcore/navigation.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

#include <gtest/gtest.h>

#include <QUrl>

#include "platform/web_address.h"

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::Journey;
using qx::test::ProgramFixture;

// The expected box texts spell this count out as "/ 12", and jumpsPdf points at page indices 8 and
// 3, so a new value has to be carried into those strings and has to stay at 9 or more.
constexpr int kPages = 12;

// Appends the values as reals in the order given; for a /Rect that is left, bottom, right, top.
Object numbers(const Document& doc, std::initializer_list<double> values)
{
    Object a = Object::newArray(doc);
    for (double v : values)
        a.append(Object::real(v));
    return a;
}

// Twelve pages; page 1 has a link to the top of page 9 over (40,330)-(200,370) and a web link
// over (40,250)-(200,290); the bookmarks "Section 9" and "Section 4" lead to those pages.
QByteArray jumpsPdf()
{
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(kPages));
    // Empty bytes cannot produce a box of "1 / 12", so a failed open here stops each
    // PageBoxJourney test in SetUp.
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object toNine = Object::newDictionary(doc);
    toNine.set("Type", Object::name("Annot"));
    toNine.set("Subtype", Object::name("Link"));
    toNine.set("Rect", numbers(doc, {40, 330, 200, 370}));
    toNine.set("Border", numbers(doc, {0, 0, 0}));
    // Builds [page /XYZ null 400 null]. The page index counts from 0, so 8 is page 9; the null
    // left and zoom entries keep the viewer's current values, and 400 is the height brought to the
    // window's top.
    Object dest = Object::newArray(doc);
    dest.append(qx::pdfcore::pageDictionary(doc, 8));
    dest.append(Object::name("XYZ"));
    dest.append(Object::null());
    dest.append(Object::real(400));
    dest.append(Object::null());
    toNine.set("Dest", dest);
    Object web = Object::newDictionary(doc);
    web.set("Type", Object::name("Annot"));
    web.set("Subtype", Object::name("Link"));
    web.set("Rect", numbers(doc, {40, 250, 200, 290}));
    // This link carries a URI action in /A and no /Dest, so following it has no page of the
    // document to go to.
    Object action = Object::newDictionary(doc);
    action.set("S", Object::name("URI"));
    action.set("URI", Object::string("https://example.com/journey"));
    web.set("A", action);
    Object annots = Object::newArray(doc);
    annots.append(Object::addIndirect(doc, toNine));
    annots.append(Object::addIndirect(doc, web));
    // Sets the whole /Annots entry of page 1, so both links have to be in the array by now.
    qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    Object nine = qx::test::addBookmark(doc, {}, QStringLiteral("Section 9"));
    qx::test::setBookmarkDest(doc, nine, 8, "Fit");
    Object four = qx::test::addBookmark(doc, {}, QStringLiteral("Section 4"));
    qx::test::setBookmarkDest(doc, four, 3, "Fit");
    return qx::pdfcore::saveToMemory(doc, {});
}

class PageBoxJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starting on page 1 is asserted as well, because the tests measure their jumps from
        // there.
        ASSERT_TRUE(person.Start({person.WriteFile(QStringLiteral("jumps.pdf"), jumpsPdf())}));
        ASSERT_EQ(person.PageBox(), QStringLiteral("1 / 12"));
    }
    QString Box() { return person.PageBox(); }

    // The program is declared before the person, who is built from it; members are constructed in
    // this order and destroyed in reverse.
    ProgramFixture program;
    Journey person {program};
};

TEST_F(PageBoxJourney, ShowsTheTargetRightAfterALinkClickAndTheHistory)
{
    ASSERT_TRUE(person.Click(QStringLiteral("Hand tool")));
    person.Pause();
    // The point (100, 350) is in page units and lies inside the first link's 40 to 200 by 330 to
    // 370.
    ASSERT_TRUE(person.ClickPage(0, 100, 350));
    EXPECT_EQ(program.PageIndex(), 8);
    // Read with no Settle or WaitUntil after the click, so a box that is refreshed only later
    // fails here.
    EXPECT_EQ(Box(), QStringLiteral("9 / 12"));
    person.Pause();
    // The link jump left two views, page 1 and page 9. Alt+Left goes back to the first, Alt+Right
    // forward to the second, and the menu's Previous View back once more.
    person.Key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Box(), QStringLiteral("1 / 12"));
    person.Pause();
    person.Key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Box(), QStringLiteral("9 / 12"));
    person.Pause();
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("View"), QStringLiteral("Page Navigation"),
        QStringLiteral("Previous View")}));
    EXPECT_EQ(Box(), QStringLiteral("1 / 12"));
}

TEST_F(PageBoxJourney, AWebLinkGoesToTheBrowserAndLeavesThePage)
{
    // Declared before the opener, whose callback holds a reference to it, so that the list
    // outlives the callback.
    QList<QUrl> opened;
    qx::platform::ScopedUrlOpener opener([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    ASSERT_TRUE(person.Click(QStringLiteral("Hand tool")));
    ASSERT_TRUE(person.ClickPage(0, 100, 270));
    // An ASSERT, since first() on an empty list is not allowed; it also catches an address opened
    // twice.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toString(), QStringLiteral("https://example.com/journey"));
    EXPECT_EQ(Box(), QStringLiteral("1 / 12"));
}

TEST_F(PageBoxJourney, ShowsTheTargetRightAfterABookmarkClick)
{
    ASSERT_TRUE(person.Click(QStringLiteral("Bookmark")));
    // The tree goes to the bookmark's page once the click has settled.
    ASSERT_TRUE(person.Click(QStringLiteral("Section 9")));
    // Waits for the page only; the box is then read at once and must already agree with it.
    ASSERT_TRUE(person.WaitUntil([this] { return program.PageIndex() == 8; }));
    EXPECT_EQ(Box(), QStringLiteral("9 / 12"));
    ASSERT_TRUE(person.Click(QStringLiteral("Section 4")));
    ASSERT_TRUE(person.WaitUntil([this] { return program.PageIndex() == 3; }));
    EXPECT_EQ(Box(), QStringLiteral("4 / 12"));
}

TEST_F(PageBoxJourney, FollowsThePageBoxTheDialogAndThePageKeys)
{
    ASSERT_TRUE(person.Click(QStringLiteral("1")));
    // Selects the old number so that typing replaces it; otherwise the 5 could be added to the 1.
    person.Key(Qt::Key_A, Qt::ControlModifier);
    person.Type(QStringLiteral("5"));
    person.Key(Qt::Key_Return);
    person.Settle();
    EXPECT_EQ(program.PageIndex(), 4);
    EXPECT_EQ(Box(), QStringLiteral("5 / 12"));

    // Registered before the menu is chosen, so that the answer is ready when the dialog appears.
    person.WhenWindowShown([this](QWidget*) {
        person.Key(Qt::Key_A, Qt::ControlModifier);
        person.Type(QStringLiteral("7"));
        person.Key(Qt::Key_Return);
    });
    ASSERT_TRUE(person.ChooseMenu(
        {QStringLiteral("View"), QStringLiteral("Page Navigation"), QStringLiteral("Page...")}));
    person.Settle();
    EXPECT_EQ(Box(), QStringLiteral("7 / 12"));

    // Moves the focus from the page box to the page, so that the keys below act on the document
    // and not on the text field.
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* box;
    } keys[] = {{Qt::Key_End, Qt::NoModifier, "12 / 12"}, {Qt::Key_Home, Qt::NoModifier, "1 / 12"},
        {Qt::Key_PageDown, Qt::ControlModifier, "2 / 12"},
        {Qt::Key_PageUp, Qt::ControlModifier, "1 / 12"}};
    // Each key starts from the page the one before it reached: End gives 12, Home 1, Ctrl+PageDown
    // 2, Ctrl+PageUp 1 again. The order of the rows therefore matters.
    for (const auto& k : keys) {
        person.Key(k.key, k.modifiers);
        person.Settle();
        EXPECT_EQ(Box(), QString::fromLatin1(k.box)) << k.key;
    }
}

TEST(PageLabelBoxJourney, ShowsEachPagesLabelBesideItsNumberAndTakesTypedLabelsAndNumbers)
{
    ProgramFixture program;
    Journey person {program};
    // Six pages: i-iii, then 1-2, then "A-1".
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(6));
    ASSERT_TRUE(opened);
    // Each range gives the index of its first page, the number style, the prefix and the first
    // number. Indices 0 to 2 become i, ii, iii, indices 3 and 4 become 1 and 2, and index 5
    // becomes A-1.
    qx::pdfcore::setPageLabelRanges(opened.document,
        {{0, qx::pdfcore::PageLabelStyle::LowerRoman, {}, 1},
            {3, qx::pdfcore::PageLabelStyle::Decimal, {}, 1},
            {5, qx::pdfcore::PageLabelStyle::Decimal, QStringLiteral("A-"), 1}});
    const QString path = person.WriteFile(
        QStringLiteral("labels.pdf"), qx::pdfcore::saveToMemory(opened.document, {}));
    ASSERT_TRUE(person.Start({path}));
    EXPECT_EQ(person.PageBox(), QStringLiteral("i (1 / 6)"));
    // A typed label goes to the first page with it, a number that no page carries as its label
    // to that page; a number that is a label to the labelled page, as the box shows it.
    const struct {
        // The label the box holds when the row begins, by which it is found and clicked; it must
        // match the label the row before ended on.
        const char* shown;
        // No page is labelled "4", so it counts as a number and leads to index 3. "2" is the label
        // of the fifth page and so leads to index 4, not to the second page. "II" finds ii despite
        // its case.
        const char* typed;
        int page;
        const char* box;
    } typed[] = {{"i", "4", 3, "1 (4 / 6)"}, {"1", "iii", 2, "iii (3 / 6)"},
        {"iii", "2", 4, "2 (5 / 6)"}, {"2", "A-1", 5, "A-1 (6 / 6)"},
        {"A-1", "II", 1, "ii (2 / 6)"}, {"ii", "1", 3, "1 (4 / 6)"}};
    for (const auto& t : typed) {
        ASSERT_TRUE(person.Click(QString::fromLatin1(t.shown))) << t.typed;
        person.Key(Qt::Key_A, Qt::ControlModifier);
        person.Type(QString::fromLatin1(t.typed));
        person.Key(Qt::Key_Return);
        person.Settle();
        EXPECT_EQ(program.PageIndex(), t.page) << t.typed;
        EXPECT_EQ(person.PageBox(), QString::fromLatin1(t.box)) << t.typed;
    }
    // Takes the focus out of the box again, where Home and End would only move the text cursor.
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
    const struct {
        int key;
        const char* box;
    } keys[] = {{Qt::Key_End, "A-1 (6 / 6)"}, {Qt::Key_Home, "i (1 / 6)"}};
    for (const auto& k : keys) {
        person.Key(k.key);
        person.Settle();
        EXPECT_EQ(person.PageBox(), QString::fromLatin1(k.box)) << k.key;
    }
}

}  // namespace
