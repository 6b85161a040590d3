// The context menus a person opens with a right click on each kind of comment and form field:
// every entry has a text of its own, none shows the name of a program function in place of its
// text, a comment's menu is there for every kind, and its Properties entry shows the properties.
#include "journey.h"
#include "pdf_objects.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <functional>
#include <string>
#include <vector>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// A 300 x 400 page with one comment of each kind below and, at the top, a text field, a combo
// box and a list box.
QByteArray annotationsPdf()
{
    const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4 /DA (/Helv 12 Tf 0 g) ";
    return qx::test::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [11 0 R 12 0 R 13 0 R] "
        "/DR << /Font << /Helv 14 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 5 0 R 6 0 R 7 0 R "
        "8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R] >>",
        "<< /Type /Annot /Subtype /Square /F 4 /Rect [20 240 80 280] /C [1 0 0] >>",
        "<< /Type /Annot /Subtype /Circle /F 4 /Rect [100 240 160 280] /C [0 0 1] >>",
        "<< /Type /Annot /Subtype /Line /F 4 /Rect [180 240 280 280] /L [180 260 280 260] "
        "/C [0 0 0] >>",
        "<< /Type /Annot /Subtype /Ink /F 4 /Rect [20 160 80 220] /InkList [[20 160 50 220 80 "
        "160]] /C [0 0.5 0] /BS << /W 3 >> >>",
        "<< /Type /Annot /Subtype /Highlight /F 4 /Rect [100 180 160 200] /QuadPoints [100 200 "
        "160 200 100 180 160 180] /C [1 1 0] >>",
        "<< /Type /Annot /Subtype /Text /F 4 /Rect [190 180 210 200] /Contents (A note) >>",
        "<< /Type /Annot /Subtype /FreeText /F 4 /Rect [20 60 160 120] /DA (/Helv 12 Tf 0 g) "
        "/Contents (A text box) >>",
        "<< " + w + "/FT /Tx /T (name) /V (Ada) /Rect [20 350 140 375] >>",
        "<< " + w +
            "/FT /Ch /Ff 393216 /T (town) /Opt [(Paris) (Rome)] /V (Paris) "
            "/Rect [160 350 280 375] >>",
        "<< " + w +
            "/FT /Ch /T (pick) /Opt [(one) (two) (three)] /V (one) "
            "/Rect [180 290 280 335] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    });
}

class ContextMenusJourney : public ::testing::Test {
protected:
    // The entries of the menu a right click at the page point opens (none: empty); the menu is
    // closed with Escape.
    QStringList MenuAt(float x, float y, bool* shown)
    {
        QStringList labels;
        *shown = false;
        person.WhenMenuShown([&](QMenu* menu) {
            *shown = true;
            std::function<void(QMenu*)> collect = [&](QMenu* m) {
                for (QAction* action : m->actions()) {
                    if (action->isSeparator())
                        continue;
                    labels << action->text();
                    if (action->menu())
                        collect(action->menu());
                }
            };
            collect(menu);
            person.Key(Qt::Key_Escape);
        });
        EXPECT_TRUE(person.ClickPage(0, x, y, Qt::RightButton));
        person.Settle();
        return labels;
    }
    static void ExpectRealTexts(const QStringList& labels, const char* what)
    {
        for (const QString& label : labels) {
            EXPECT_FALSE(Journey::Plain(label).trimmed().isEmpty())
                << what << ": " << labels.join(u'|').toStdString();
            EXPECT_FALSE(label.contains(QLatin1String("::")))
                << what << ": " << label.toStdString();
        }
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(ContextMenusJourney, EveryCommentAndFieldMenuNamesItsEntries)
{
    ASSERT_TRUE(person.Start({person.WriteFile(QStringLiteral("kinds.pdf"), annotationsPdf())}));
    ASSERT_TRUE(person.Click(QStringLiteral("Actual Size")));
    person.Settle();
    const struct {
        const char* what;
        float x, y;
    } comments[] = {{"Square", 20.5f, 260}, {"Circle", 130, 241}, {"Line", 230, 260},
        {"Ink", 50, 219}, {"Highlight", 130, 190}, {"Text", 200, 190}, {"FreeText", 90, 90}};
    for (const auto& c : comments) {
        SCOPED_TRACE(c.what);
        bool shown = false;
        const QStringList labels = MenuAt(c.x, c.y, &shown);
        EXPECT_TRUE(shown) << "no menu on the " << c.what;
        EXPECT_FALSE(labels.isEmpty());
        ExpectRealTexts(labels, c.what);
        // The comment's own menu, not the page's.
        EXPECT_TRUE(labels.contains(QStringLiteral("&Properties")))
            << labels.join(u'|').toStdString();
        ASSERT_TRUE(person.ClickPage(0, 290, 10));
    }
    // Fields: the menu of the field being filled, when it has one.
    const struct {
        const char* what;
        float x, y;
        bool edits;  // shows the edit commands
    } fields[] = {{"text field", 60, 362, true}, {"editable combo box", 190, 362, true},
        {"list box", 200, 320, false}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(person.ClickPage(0, f.x, f.y));
        bool shown = false;
        const QStringList labels = MenuAt(f.x, f.y, &shown);
        EXPECT_TRUE(shown || !f.edits) << "no menu in the " << f.what;
        ExpectRealTexts(labels, f.what);
        ASSERT_TRUE(person.ClickPage(0, 290, 10));
    }
    // An entry does what it says: Properties shows the comment's properties.
    {
        QWidget* before = person.WindowWith(QStringLiteral("Opacity"));
        bool chosen = false;
        person.WhenMenuShown([&](QMenu* menu) {
            chosen = person.ClickOn(person.FindIn(menu, QStringLiteral("Properties")));
        });
        ASSERT_TRUE(person.ClickPage(0, 130, 241, Qt::RightButton));
        person.Settle();
        ASSERT_TRUE(chosen);
        EXPECT_EQ(before, nullptr);
        EXPECT_NE(person.WindowWith(QStringLiteral("Opacity")), nullptr)
            << "Properties showed no properties";
    }
}

}  // namespace
