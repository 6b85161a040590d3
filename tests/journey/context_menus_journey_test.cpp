// The context menus a person opens with a right click on each kind of comment and form field:
// every entry has a text of its own, none shows the name of a program function in place of its
// text, a comment's menu is there for every kind, and its Properties entry shows the properties;
// every enabled entry of every kind's menu does something a person can notice.
#include "journey.h"
#include "pdf_objects.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>

#include <algorithm>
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
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [11 0 R 12 0 R 13 0 R 21 0 R 22 0 R "
        "23 0 R 24 0 R 25 0 R] "
        "/DR << /Font << /Helv 14 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 5 0 R 6 0 R 7 0 R "
        "8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R 15 0 R 16 0 R 17 0 R 18 0 R 19 0 R 20 0 R "
        "21 0 R 22 0 R 23 0 R 24 0 R 25 0 R 26 0 R] >>",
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
        // 15 on: the other kinds the program makes, in the room left.
        "<< /Type /Annot /Subtype /Polygon /F 4 /Rect [20 295 60 340] /Vertices [20 295 60 295 "
        "40 340] /C [0 0 1] >>",
        "<< /Type /Annot /Subtype /PolyLine /F 4 /Rect [75 295 115 340] /Vertices [75 295 95 "
        "340 115 295] /C [0 0 1] >>",
        "<< /Type /Annot /Subtype /Underline /F 4 /Rect [190 130 250 145] /QuadPoints [190 145 "
        "250 145 190 130 250 130] /C [0 0 1] >>",
        "<< /Type /Annot /Subtype /StrikeOut /F 4 /Rect [190 100 250 115] /QuadPoints [190 115 "
        "250 115 190 100 250 100] /C [1 0 0] >>",
        "<< /Type /Annot /Subtype /Squiggly /F 4 /Rect [190 70 250 85] /QuadPoints [190 85 250 "
        "85 190 70 250 70] /C [0 0.5 0] >>",
        "<< /Type /Annot /Subtype /Caret /F 4 /Rect [130 300 150 320] /C [0 0 1] >>",
        "<< " + w + "/FT /Btn /T (tick) /V /Off /AS /Off /Rect [100 20 120 40] >>",
        "<< " + w + "/FT /Btn /Ff 49152 /T (choose) /V /Off /AS /Off /Rect [20 20 40 40] >>",
        "<< " + w + "/FT /Btn /Ff 65536 /T (press) /MK << /CA (Go) >> /Rect [140 20 200 40] >>",
        "<< " + w +
            "/FT /Ch /Ff 131072 /T (size) /Opt [(S) (M) (L)] /V (M) /Rect [210 20 280 40] >>",
        "<< " + w + "/FT /Sig /T (signed) /Rect [20 130 80 155] >>",
        "<< /Type /Annot /Subtype /Link /Rect [95 130 165 155] /Border [0 0 1] /C [0 0 1] /A << "
        "/S /URI /URI (https://example.org/) >> >>",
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

// The text of a PDF object, dictionaries with sorted keys, down to `depth` levels; the page
// link, the appearance, the modification date and the name the program gives a comment on
// opening are left out.
QString Describe(const qx::pdfcore::Object& o, int depth)
{
    if (o.isNull())
        return QStringLiteral("null");
    if (o.isBoolean())
        return o.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (o.isNumber())
        return QString::number(o.toReal());
    if (o.isName())
        return u'/' + QString::fromStdString(o.toName());
    if (o.isString())
        return u'(' + o.toText() + u')';
    if (depth <= 0)
        return QStringLiteral("...");
    QStringList parts;
    if (o.isArray()) {
        for (int i = 0; i < o.size(); ++i)
            parts << Describe(o.at(i), depth - 1);
        return u'[' + parts.join(u' ') + u']';
    }
    std::vector<std::string> keys = o.keys();
    std::sort(keys.begin(), keys.end());
    for (const std::string& key : keys)
        if (key != "P" && key != "AP" && key != "M" && key != "NM" && key != "Parent")
            parts << u'/' + QString::fromStdString(key) + u' ' + Describe(o.get(key), depth - 1);
    return QStringLiteral("<<") + parts.join(u' ') + QStringLiteral(">>");
}

// One kind's menu: opened by a right click at the page point after `setup` (for a field being
// filled: a click into it, with more typed or selected), then `probe` keys once the menu is done
// (for a text: Left, "Z", Tab, which show what an edit command did in the value that is kept;
// for a choice: Ctrl+C, Tab, which show what is selected).
struct MenuCase {
    const char* what;
    float x, y;
    std::function<void(Journey&)> setup;
    std::function<void(Journey&)> probe;
};

class ContextMenuEntriesJourney : public ContextMenusJourney {
protected:
    void SetUp() override
    {
        path = person.WriteFile(QStringLiteral("kinds.pdf"), annotationsPdf());
        ASSERT_TRUE(person.Start({path}));
        ASSERT_TRUE(person.Click(QStringLiteral("Actual Size")));
        person.Settle();
    }
    IPDE_PEDocument* Active() const
    {
        return program.Host() ? program.Host()->GetActiveDocument() : nullptr;
    }
    // The document closed without keeping anything and opened again from its file.
    bool Fresh()
    {
        program.Prompter().clear();
        if (Active()) {
            if (Active()->IsModified())
                program.Prompter().answerMessageBox(qx::platform::IDNO);
            person.Key(Qt::Key_W, Qt::ControlModifier);
            if (!person.WaitUntil([&] { return person.TabTitles().isEmpty(); }))
                return false;
        }
        program.Prompter().clear();
        program.Prompter().answerOpenFile({path});
        if (!person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}) ||
            !person.WaitUntil([&] { return program.PageCount() == 1; }))
            return false;
        person.Settle();
        return person.Click(QStringLiteral("Actual Size"));
    }
    // What a person could notice: the document's modified state and its annotations, the
    // selection, the tool, the clipboard, the windows shown, the view and what lies on the page.
    QStringList State()
    {
        QStringList out;
        IPDE_PEDocument* doc = Active();
        if (!doc)
            return {QStringLiteral("no document")};
        out << QStringLiteral("modified %1").arg(doc->IsModified());
        out << QStringLiteral("annots ") +
                Describe(qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).get("Annots"), 5);
        out << QStringLiteral("fields ") +
                Describe(qx::pdfcore::catalog(*doc->GetPDFDocument()).get("AcroForm"), 5);
        out << QStringLiteral("selected %1").arg(doc->CountSelectedAnnots());
        IPDE_Tool* tool = program.Host()->GetCurrentTool();
        out << QStringLiteral("tool ") + QString::fromLatin1(tool ? tool->GetName() : QByteArray());
        const QMimeData* clip = QApplication::clipboard()->mimeData();
        out << QStringLiteral("clipboard ") + (clip ? clip->formats().join(u',') : QString()) +
                u' ' + QApplication::clipboard()->text();
        QStringList windows;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != person.MainWindow() && top->windowType() != Qt::ToolTip)
                windows << QString::fromLatin1(top->metaObject()->className()) + u' ' +
                        top->windowTitle();
        windows.sort();
        out << QStringLiteral("windows ") + windows.join(u',');
        out << QStringLiteral("view %1 %2 %3")
                   .arg(program.PageIndex())
                   .arg(program.ScrollX())
                   .arg(program.ScrollY());
        QStringList children;
        if (QWidget* page = person.PageWindow())
            for (QWidget* w : page->findChildren<QWidget*>())
                if (w->isVisible())
                    children << QString::fromLatin1(w->metaObject()->className());
        children.sort();
        out << QStringLiteral("on the page ") + children.join(u',');
        return out;
    }
    // On a fresh document: the case's menu, `entry` chosen in it (closed with Escape when
    // empty), windows it shows noted and closed with Escape, the probe, then the state. The
    // menu's enabled entries go to `entries`.
    QStringList Choose(const MenuCase& c, const QString& entry, QStringList* entries)
    {
        EXPECT_TRUE(Fresh());
        QApplication::clipboard()->setText(QStringLiteral("clip"));
        if (c.setup)
            c.setup(person);
        QStringList shown;
        bool menuShown = false;
        bool chosen = entry.isEmpty();
        person.WhenMenuShown([&](QMenu* menu) {
            menuShown = true;
            for (QAction* action : menu->actions())
                if (entries && !action->isSeparator() && action->isVisible() && action->isEnabled())
                    *entries << Journey::Plain(action->text());
            if (entry.isEmpty()) {
                person.Key(Qt::Key_Escape);
                return;
            }
            person.WhenWindowShown([&](QWidget* window) {
                shown << QString::fromLatin1(window->metaObject()->className());
                person.Key(Qt::Key_Escape);
            });
            chosen = person.ClickOn(person.FindIn(menu, entry));
        });
        EXPECT_TRUE(person.ClickPage(0, c.x, c.y, Qt::RightButton));
        person.Settle();
        EXPECT_TRUE(chosen) << entry.toStdString();
        if (!menuShown)
            return {};
        if (c.probe) {
            c.probe(person);
            person.Settle();
        }
        QStringList state = State();
        state << QStringLiteral("shown ") + shown.join(u',');
        // Windows left open are closed for the next case.
        for (int i = 0; i < 3 &&
             State().filter(QStringLiteral("windows ")).value(0) != QStringLiteral("windows ");
             ++i) {
            person.Key(Qt::Key_Escape);
            person.Settle();
        }
        return state;
    }

    QString path;
};

// Each enabled entry chosen on a fresh document changes something the same steps with the menu
// closed by Escape leave as it was; an entry whose choice changes nothing fails by its name.
TEST_F(ContextMenuEntriesJourney, EveryEnabledEntryOfEveryKindsMenuDoesSomething)
{
    const auto fill = [](float x, float y, bool selectAll) {
        return [=](Journey& person) {
            ASSERT_TRUE(person.ClickPage(0, x, y));
            person.Key(Qt::Key_End);
            person.Type(QStringLiteral("x"));
            if (selectAll)
                person.Key(Qt::Key_A, Qt::ControlModifier);
            person.Settle();
        };
    };
    const auto click = [](float x, float y) {
        return [=](Journey& person) {
            ASSERT_TRUE(person.ClickPage(0, x, y));
            person.Settle();
        };
    };
    const auto typed = [](Journey& person) {
        person.Key(Qt::Key_Left);
        person.Type(QStringLiteral("Z"));
        person.Key(Qt::Key_Tab);
    };
    const auto copied = [](Journey& person) {
        person.Key(Qt::Key_C, Qt::ControlModifier);
        person.Key(Qt::Key_Tab);
    };
    const MenuCase cases[] = {
        {"Square", 20.5f, 260, {}, {}},
        {"Circle", 130, 241, {}, {}},
        {"Line", 230, 260, {}, {}},
        {"Ink", 50, 219, {}, {}},
        {"Highlight", 130, 190, {}, {}},
        {"Underline", 220, 138, {}, {}},
        {"StrikeOut", 220, 108, {}, {}},
        {"Squiggly", 220, 78, {}, {}},
        {"Caret", 140, 310, {}, {}},
        {"Polygon", 40, 296, {}, {}},
        {"PolyLine", 85, 317, {}, {}},
        {"Text", 200, 190, {}, {}},
        {"FreeText", 90, 90, {}, {}},
        {"Link", 130, 142, {}, {}},
        {"text field, typing", 60, 362, fill(60, 362, false), typed},
        {"text field, all selected", 60, 362, fill(60, 362, true), typed},
        {"editable combo box, typing", 190, 362, fill(190, 362, false), typed},
        {"editable combo box, all selected", 190, 362, fill(190, 362, true), typed},
        {"list box", 200, 320, click(200, 320), copied},
        {"combo box", 230, 30, click(230, 30), copied},
        {"check box", 110, 30, click(110, 30), copied},
        {"radio button", 30, 30, click(30, 30), copied},
        {"push button", 170, 30, click(170, 30), copied},
        {"signature field", 50, 142, {}, {}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList entries;
        const QStringList closed = Choose(c, {}, &entries);
        // The same steps again leave the same state: a change is the entry's.
        ASSERT_EQ(Choose(c, {}, nullptr), closed);
        for (const QString& entry : entries) {
            const QStringList chosen = Choose(c, entry, nullptr);
            EXPECT_NE(chosen, closed) << "\"" << entry.toStdString() << "\" in the menu of the "
                                      << c.what << " does nothing";
        }
    }
}

}  // namespace
