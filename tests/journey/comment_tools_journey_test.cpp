// Commenting as a person does: the text-markup buttons of the Comment row over dragged words,
// the markup commands of a right click on selected text, the shape, note, text and link tools,
// moving, resizing, deleting, undo and redo seen on the page at once, and the Properties box's
// colour, fill, thickness, line style and opacity. Every saved file passes qpdf, renders alike
// in the other renderers, and what was added is read back from it.
#include "interop.h"
#include "journey.h"

#include "editing/cmdlg_color_panel.h"
#include "host/app_impl.h"
#include "host/tool.h"
#include "shell/main_frame.h"
#include "ui/tool_pane.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSet>
#include <QTimer>

#include <memory>

#include <algorithm>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::Journey;
using qx::test::OnScreen;
using qx::test::ProgramFixture;

// Six lines of Helvetica 20 at x 40, from y 360 down in steps of 50: "one two" ... "eleven
// twelve".
QByteArray sixLines()
{
    static const char* const lines[] = {
        "one two", "three four", "five six", "seven eight", "nine ten", "eleven twelve"};
    QByteArray content;
    for (int i = 0; i < 6; ++i)
        content += "BT /F1 20 Tf 40 " + QByteArray::number(360 - 50 * i) + " Td (" + lines[i] +
            ") Tj ET\n";
    return ProgramFixture::PdfBytesOf({content});
}

bool reddish(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110;
}

// Whether the picture has a reddish pixel within `radius` of `pt`.
bool redNear(const QImage& image, const QPoint& pt, int radius = 3)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = pt + QPoint(dx, dy);
            if (image.rect().contains(p) && reddish(image.pixel(p)))
                return true;
        }
    return false;
}

class CommentToolsJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = person.WriteFile(QStringLiteral("comments.pdf"), sixLines());
        ASSERT_TRUE(person.Start({path}));
        ASSERT_TRUE(person.Click(QStringLiteral("Actual Size")));
        person.Settle();
    }
    // Opens the Comment row when it is closed.
    void commentRow()
    {
        if (!person.IsShown(QStringLiteral("Highlight")))
            ASSERT_TRUE(person.Click(QStringLiteral("Comment")));
        ASSERT_TRUE(person.IsShown(QStringLiteral("Highlight")) ||
            person.IsShown(QStringLiteral("More tools to the left")));
    }
    // Whether `name` is on screen clear of the row's scroll arrows.
    bool clear(const QString& name)
    {
        if (!person.IsShown(name))
            return false;
        const OnScreen target = person.FindShown(name);
        for (const QString& arrow : kArrows)
            if (person.IsShown(arrow)) {
                const OnScreen a = person.FindShown(arrow);
                if (a.widget->parentWidget() == target.widget &&
                    a.widget->geometry().intersects(target.rect))
                    return false;
            }
        return true;
    }
    // Scrolls the Comment row with its arrows, right then left, until `name` is clear of them.
    bool reach(const QString& name)
    {
        for (const QString& arrow : kArrows)
            for (int i = 0; i < 8 && !clear(name); ++i) {
                if (!person.IsShown(arrow) || !person.FindShown(arrow).enabled)
                    break;
                if (!person.Click(arrow))
                    return false;
            }
        return clear(name);
    }
    const QString kArrows[2] = {
        QStringLiteral("More tools to the right"), QStringLiteral("More tools to the left")};
    // Line `line` (0 to 5) dragged over its first `width` points.
    bool dragLine(int line, float width)
    {
        const float y = 366 - 50 * line;
        return person.DragPage(0, 40.5f, y, 40 + width, y);
    }
    // Ctrl+S, then the saved file: qpdf accepts it, the other renderers draw it alike, and its
    // page's annotations. Ghostscript draws open pop-up notes as boxes, the others do not: a
    // file with an open note is compared with pdftoppm and mutool only.
    Object saveAndReadBack(bool openNotes = false)
    {
        person.Key(Qt::Key_S, Qt::ControlModifier);
        person.Settle();
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
        for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0, 72))
            if (!openNotes || r.tool != QLatin1String("gs")) {
                EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
            }
        saved = Document::open(path);
        EXPECT_TRUE(saved.ok());
        return saved.ok() ? qx::pdfcore::pageDictionary(saved.document, 0).get("Annots") : Object();
    }
    static std::vector<Object> ofSubtype(const Object& annots, const char* subtype)
    {
        std::vector<Object> out;
        for (int i = 0; i < annots.size(); ++i)
            if (annots.at(i).get("Subtype").isName(subtype))
                out.push_back(annots.at(i));
        return out;
    }
    // The left, right, bottom and top of an annotation's QuadPoints.
    static QRectF quadBounds(const Object& annot)
    {
        const Object q = annot.get("QuadPoints");
        float l = 1e9f, r = -1e9f, b = 1e9f, t = -1e9f;
        for (int i = 0; i + 1 < q.size(); i += 2) {
            l = std::min(l, float(q.at(i).toReal()));
            r = std::max(r, float(q.at(i).toReal()));
            b = std::min(b, float(q.at(i + 1).toReal()));
            t = std::max(t, float(q.at(i + 1).toReal()));
        }
        return QRectF(QPointF(l, b), QPointF(r, t));
    }
    QPoint onPage(float x, float y) const { return program.ClientPoint(0, x, y); }

    ProgramFixture program;
    Journey person {program};
    QString path;
    qx::pdfcore::OpenResult saved;
};

TEST_F(CommentToolsJourney, TheTextMarkupButtonsMarkTheDraggedWords)
{
    commentRow();
    // The first word of a line, Helvetica 20: "one" 33.36 wide, "three" 45.58, "five" 31.12,
    // "seven" 53.36.
    const struct {
        const char* button;
        const char* subtype;
        int line;
        float width;
    } cases[] = {
        {"Highlight", "Highlight", 0, 33.36f},
        {"Underline", "Underline", 1, 45.58f},
        {"Strikeout", "StrikeOut", 2, 31.12f},
        {"Squiggly", "Squiggly", 3, 53.36f},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(person.Click(QString::fromLatin1(c.button))) << c.button;
        ASSERT_TRUE(dragLine(c.line, c.width - 0.5f)) << c.button;
        person.Settle();
    }
    // Replace: the dragged word is struck out and a note for the new text opens.
    ASSERT_TRUE(person.Click(QStringLiteral("Replace")));
    ASSERT_TRUE(dragLine(4, 35));
    person.Settle();
    // Insert: a click between two words places an insertion mark.
    ASSERT_TRUE(person.Click(QStringLiteral("Insert")));
    ASSERT_TRUE(person.ClickPage(0, 103, 116));
    person.Settle();

    const Object annots = saveAndReadBack(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        std::vector<Object> made;
        for (const Object& a : ofSubtype(annots, c.subtype))
            if (!a.contains("IRT"))
                made.push_back(a);  // not the replaced word
        ASSERT_EQ(made.size(), 1u);
        const QRectF quads = quadBounds(made[0]);
        EXPECT_NEAR(quads.left(), 40, 0.6);
        EXPECT_NEAR(quads.right(), 40 + c.width, 0.6) << "the first word only";
        EXPECT_LT(quads.top(), 360 - 50 * c.line);
        EXPECT_GT(quads.bottom(), 360 - 50 * c.line + 10);
        EXPECT_TRUE(made[0].get("AP").get("N").isStream());
    }
    const std::vector<Object> strikes = ofSubtype(annots, "StrikeOut");
    ASSERT_EQ(strikes.size(), 2u) << "the strike-out and the replaced word";
    const std::vector<Object> carets = ofSubtype(annots, "Caret");
    ASSERT_EQ(carets.size(), 2u) << "the replacement's caret and the insertion";
    int replaceGroups = 0;
    for (const Object& s : strikes)
        replaceGroups += s.get("RT").isName("Group") && s.get("IRT").get("Subtype").isName("Caret");
    EXPECT_EQ(replaceGroups, 1);
}

TEST_F(CommentToolsJourney, ARightClickOnSelectedTextOffersTheMarkupCommands)
{
    ASSERT_TRUE(person.Click(QStringLiteral("Select text")));
    ASSERT_TRUE(dragLine(0, 32.8f));
    QStringList offered;
    person.WhenMenuShown([&](QMenu* menu) {
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                offered << Journey::Plain(a->text());
        EXPECT_TRUE(person.Click(QStringLiteral("Underline")));
    });
    ASSERT_TRUE(person.ClickPage(0, 50, 366, Qt::RightButton));
    person.Settle();
    EXPECT_EQ(offered,
        (QStringList {QStringLiteral("Copy"), QStringLiteral("Select All"),
            QStringLiteral("Highlight"), QStringLiteral("Underline"), QStringLiteral("Strikeout"),
            QStringLiteral("Squiggly"), QStringLiteral("Replace")}));

    ASSERT_TRUE(person.Click(QStringLiteral("Select text")));
    ASSERT_TRUE(dragLine(3, 52.8f));
    person.WhenMenuShown([&](QMenu*) { EXPECT_TRUE(person.Click(QStringLiteral("Squiggly"))); });
    ASSERT_TRUE(person.ClickPage(0, 60, 216, Qt::RightButton));
    person.Settle();

    const Object annots = saveAndReadBack();
    const std::vector<Object> underlines = ofSubtype(annots, "Underline");
    ASSERT_EQ(underlines.size(), 1u);
    EXPECT_NEAR(quadBounds(underlines[0]).right(), 73.36, 0.6);
    const std::vector<Object> squiggles = ofSubtype(annots, "Squiggly");
    ASSERT_EQ(squiggles.size(), 1u);
    EXPECT_NEAR(quadBounds(squiggles[0]).right(), 93.36, 0.6);
    EXPECT_TRUE(squiggles[0].get("AP").get("N").isStream());
}

TEST_F(CommentToolsJourney, TheShapeNoteAndTextToolsOfTheCommentRow)
{
    commentRow();
    auto tool = [&](const char* button) {
        ASSERT_TRUE(reach(QString::fromLatin1(button)));
        ASSERT_TRUE(person.Click(QString::fromLatin1(button)));
    };
    tool("Rectangle");
    ASSERT_TRUE(person.DragPage(0, 30, 90, 80, 40));
    tool("Oval");
    ASSERT_TRUE(person.DragPage(0, 90, 90, 140, 40));
    tool("Draw line");
    ASSERT_TRUE(person.DragPage(0, 150, 90, 200, 40));
    tool("Arrow");
    ASSERT_TRUE(person.DragPage(0, 210, 90, 260, 40));
    // Polygons and polylines end with a double click, which places the last vertex.
    tool("Polygon");
    for (const QPointF& p : {QPointF(200, 390), QPointF(260, 390), QPointF(260, 370)})
        ASSERT_TRUE(person.ClickPage(0, p.x(), p.y()));
    ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), onPage(210, 370)));
    person.Settle();
    tool("Polyline");
    ASSERT_TRUE(person.ClickPage(0, 30, 30));
    ASSERT_TRUE(person.ClickPage(0, 60, 12));
    ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), onPage(90, 30)));
    person.Settle();
    tool("Typewriter");
    ASSERT_TRUE(person.ClickPage(0, 160, 25));
    person.Type(QStringLiteral("Typed"));
    person.Key(Qt::Key_Escape);
    person.Settle();
    tool("Text box");
    ASSERT_TRUE(person.DragPage(0, 200, 260, 290, 215));
    person.Settle();
    person.Type(QStringLiteral("Boxed"));
    person.Key(Qt::Key_Escape);
    person.Settle();
    tool("Callout");
    ASSERT_TRUE(person.ClickPage(0, 270, 180));
    ASSERT_TRUE(person.ClickPage(0, 200, 140));
    person.Type(QStringLiteral("Called"));
    person.Key(Qt::Key_Escape);
    person.Settle();
    // Last: the note's pop-up opens beside it.
    tool("Note");
    ASSERT_TRUE(person.ClickPage(0, 280, 300));
    person.Settle();

    const Object annots = saveAndReadBack(true);
    EXPECT_EQ(ofSubtype(annots, "Square").size(), 1u);
    EXPECT_EQ(ofSubtype(annots, "Circle").size(), 1u);
    const std::vector<Object> lines = ofSubtype(annots, "Line");
    ASSERT_EQ(lines.size(), 2u);
    int arrows = 0;
    for (const Object& l : lines) {
        EXPECT_EQ(l.get("L").size(), 4);
        arrows += l.get("LE").size() == 2 && !l.get("LE").at(1).isName("None");
    }
    EXPECT_EQ(arrows, 1) << "the arrow has an ending";
    const std::vector<Object> polygons = ofSubtype(annots, "Polygon");
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0].get("Vertices").size(), 8);
    const std::vector<Object> polylines = ofSubtype(annots, "PolyLine");
    ASSERT_EQ(polylines.size(), 1u);
    EXPECT_EQ(polylines[0].get("Vertices").size(), 6);
    EXPECT_EQ(ofSubtype(annots, "Text").size(), 1u) << "the note";
    QStringList texts;
    int typewriters = 0, callouts = 0;
    for (const Object& f : ofSubtype(annots, "FreeText")) {
        texts << f.get("Contents").toText();
        typewriters += f.get("IT").isName("FreeTextTypewriter");
        callouts += f.get("IT").isName("FreeTextCallout");
    }
    texts.sort();
    EXPECT_EQ(texts,
        (QStringList {QStringLiteral("Boxed"), QStringLiteral("Called"), QStringLiteral("Typed")}));
    EXPECT_EQ(typewriters, 1);
    EXPECT_EQ(callouts, 1);
    for (int i = 0; i < annots.size(); ++i)
        if (!annots.at(i).get("Subtype").isName("Popup")) {
            EXPECT_TRUE(annots.at(i).get("AP").get("N").isStream())
                << annots.at(i).get("Subtype").toName();
        }
}

TEST_F(CommentToolsJourney, ATypewriterLeftEmptyStaysAsAddedAndUndoTakesItAway)
{
    commentRow();
    ASSERT_TRUE(reach(QStringLiteral("Typewriter")));
    ASSERT_TRUE(person.Click(QStringLiteral("Typewriter")));
    ASSERT_TRUE(person.ClickPage(0, 160, 25));
    person.Settle();
    // Nothing typed; Escape ends the editing.
    person.Key(Qt::Key_Escape);
    person.Settle();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsModified());
    Object annots = saveAndReadBack();
    std::vector<Object> typed = ofSubtype(annots, "FreeText");
    ASSERT_EQ(typed.size(), 1u) << "the empty typewriter is kept as it was added";
    EXPECT_TRUE(typed[0].get("IT").isName("FreeTextTypewriter"));
    EXPECT_TRUE(typed[0].get("Contents").toText().isEmpty());
    EXPECT_TRUE(typed[0].get("AP").get("N").isStream());
    // Undo takes back the ended edit, then the "Add text" step, which takes it away.
    person.Key(Qt::Key_Z, Qt::ControlModifier);
    person.Settle();
    EXPECT_TRUE(
        person.MenuEntries({QStringLiteral("Edit")}).contains(QStringLiteral("Undo Add text")));
    person.Key(Qt::Key_Z, Qt::ControlModifier);
    person.Settle();
    annots = saveAndReadBack();
    EXPECT_TRUE(ofSubtype(annots, "FreeText").empty());
}

TEST_F(CommentToolsJourney, MovingResizingAndDeletingShowOnThePageAtOnceWithUndoAndRedo)
{
    commentRow();
    ASSERT_TRUE(person.Click(QStringLiteral("Rectangle")));
    ASSERT_TRUE(person.DragPage(0, 60, 300, 160, 220));
    person.Settle();
    ASSERT_TRUE(person.Click(QStringLiteral("Hand tool")));
    // A point of the bottom edge away from its handles and the selection frame, before and
    // after a move 100 down.
    const QPoint before = onPage(85, 220.5f);
    const QPoint after = onPage(85, 120.5f);
    ASSERT_TRUE(redNear(person.ShownPage(), before));
    ASSERT_TRUE(person.ClickPage(0, 60, 240));
    ASSERT_TRUE(person.DragPage(0, 60, 240, 60, 140));
    QImage shown = person.ShownPage();
    EXPECT_FALSE(redNear(shown, before));
    EXPECT_TRUE(redNear(shown, after));

    person.Key(Qt::Key_Z, Qt::ControlModifier);
    shown = person.ShownPage();
    EXPECT_TRUE(redNear(shown, before)) << "undone on screen at once";
    EXPECT_FALSE(redNear(shown, after)) << "nothing left where it was moved to";
    person.Key(Qt::Key_Y, Qt::ControlModifier);
    shown = person.ShownPage();
    EXPECT_FALSE(redNear(shown, before)) << "redone with Ctrl+Y";
    EXPECT_TRUE(redNear(shown, after));

    // The right edge's middle handle 40 points to the right: the bottom edge grows.
    const QPoint grown = onPage(185, 120.5f);
    EXPECT_FALSE(redNear(shown, grown));
    ASSERT_TRUE(person.DragPage(0, 160, 160, 200, 160));
    shown = person.ShownPage();
    EXPECT_TRUE(redNear(shown, grown)) << "the longer bottom edge";
    EXPECT_FALSE(redNear(shown, onPage(160, 145))) << "the old right edge gone";

    person.Key(Qt::Key_Delete);
    shown = person.ShownPage();
    EXPECT_FALSE(redNear(shown, after)) << "no part of it stays drawn";
    EXPECT_FALSE(redNear(shown, grown));
    person.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(redNear(person.ShownPage(), grown)) << "back at once";

    const Object annots = saveAndReadBack();
    const std::vector<Object> squares = ofSubtype(annots, "Square");
    ASSERT_EQ(squares.size(), 1u);
    const Object r = squares[0].get("Rect");
    EXPECT_NEAR(r.at(0).toReal(), 60, 3);
    EXPECT_NEAR(r.at(1).toReal(), 120, 3);
    EXPECT_NEAR(r.at(2).toReal(), 200, 3);
    EXPECT_NEAR(r.at(3).toReal(), 200, 3);
}

// The Properties box of a rectangle: a blue colour, a yellow fill, three points thick, dashed,
// half opaque; a polygon made cloudy. Each shows on the page and is saved.
TEST_F(CommentToolsJourney, ThePropertiesBoxChangesColourFillThicknessLineStyleAndOpacity)
{
    commentRow();
    ASSERT_TRUE(person.Click(QStringLiteral("Rectangle")));
    ASSERT_TRUE(person.DragPage(0, 60, 300, 160, 220));
    ASSERT_TRUE(person.Click(QStringLiteral("Polygon")));
    for (const QPointF& p : {QPointF(180, 100), QPointF(260, 100), QPointF(260, 40)})
        ASSERT_TRUE(person.ClickPage(0, p.x(), p.y()));
    ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), onPage(180, 40)));
    person.Settle();
    ASSERT_TRUE(person.Click(QStringLiteral("Hand tool")));

    // The Properties entry of a comment's context menu; the box is its own window.
    auto properties = [&](float x, float y) -> QWidget* {
        person.WhenMenuShown(
            [&](QMenu*) { EXPECT_TRUE(person.Click(QStringLiteral("Properties"))); });
        EXPECT_TRUE(person.ClickPage(0, x, y));
        EXPECT_TRUE(person.ClickPage(0, x, y, Qt::RightButton));
        person.Settle();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != person.MainWindow())
                for (QWidget* child : w->findChildren<QWidget*>())
                    if (child->isVisible() && child->accessibleName() == QLatin1String("Opacity"))
                        return w;
        ADD_FAILURE() << "no Properties box";
        return nullptr;
    };
    // A colour cell of the colour panel that opens, by its colour. The panel is a pop-up of
    // its own (not a menu or a dialog window): it is looked for while it runs.
    auto pickColour = [&](QRgb wanted) {
        auto* poll = new QTimer(qApp);
        auto tries = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, qApp, [&, poll, tries, wanted] {
            auto* panel = qobject_cast<CPDE_CMDlg_ColorPanel*>(QApplication::activePopupWidget());
            if (!panel && ++*tries < 500)
                return;
            poll->stop();
            poll->deleteLater();
            ASSERT_NE(panel, nullptr) << "no colour panel";
            const CPDE_CMDlg_ColorPanel::COLORREF ref =
                qRed(wanted) | qGreen(wanted) << 8 | qBlue(wanted) << 16;
            int cell = -1;
            for (int i = 1; i <= 91 && cell < 0; ++i)
                if (CPDE_CMDlg_ColorPanel::GetCellColor(i, 0) == ref)
                    cell = i;
            if (cell < 0)
                panel->reject();
            ASSERT_GT(cell, 0);
            EXPECT_TRUE(person.ClickAt(panel, panel->GetCellRect(cell).center()));
        });
        poll->start(20);
    };

    QWidget* box = properties(60, 240);
    ASSERT_NE(box, nullptr);
    pickColour(qRgb(0, 0, 255));
    ASSERT_TRUE(person.ClickOn(person.FindIn(box, QStringLiteral("Color"))));
    person.Settle();
    const QPoint bottom = onPage(85, 220.5f);
    const QRgb seen = person.ShownPage().pixel(bottom);
    EXPECT_TRUE(qBlue(seen) > 150 && qRed(seen) < 110) << "blue on the page at once";
    pickColour(qRgb(255, 255, 0));
    ASSERT_TRUE(person.ClickOn(person.FindIn(box, QStringLiteral("Fill Color"))));
    person.Settle();
    const QRgb inside = person.ShownPage().pixel(onPage(110, 260));
    EXPECT_TRUE(qRed(inside) > 200 && qGreen(inside) > 200 && qBlue(inside) < 100) << "filled";

    // Two clicks on the upper thickness arrow.
    const OnScreen arrows = person.FindIn(box, QStringLiteral("Thickness arrows"));
    ASSERT_TRUE(arrows);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(person.ClickAt(arrows.widget, QPoint(arrows.rect.center().x(), 3)));
    auto* field = qobject_cast<QLineEdit*>(person.FindIn(box, QStringLiteral("Thickness")).widget);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("3"));

    // The line-style list: the third dash pattern.
    ASSERT_TRUE(person.ClickOn(person.FindIn(box, QStringLiteral("Line Style"))));
    for (int i = 0; i < 3; ++i)
        person.Key(Qt::Key_Down);
    person.Key(Qt::Key_Return);
    person.Settle();

    // The opacity slider: a click on its handle at the right end, five pages down with the
    // keyboard, then another control.
    const OnScreen slider = person.FindIn(box, QStringLiteral("Opacity"));
    ASSERT_TRUE(slider);
    ASSERT_TRUE(
        person.ClickAt(slider.widget, QPoint(slider.rect.right() - 3, slider.rect.center().y())));
    for (int i = 0; i < 5; ++i)
        person.Key(Qt::Key_PageDown);
    ASSERT_TRUE(person.ClickOn(person.FindIn(box, QStringLiteral("Thickness"))));
    person.Settle();

    // The polygon: the first cloudy style.
    box = properties(220, 100);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(person.ClickOn(person.FindIn(box, QStringLiteral("Line Style"))));
    for (int i = 0; i < 7; ++i)
        person.Key(Qt::Key_Down);
    person.Key(Qt::Key_Return);
    person.Settle();

    const Object annots = saveAndReadBack(true);
    const std::vector<Object> squares = ofSubtype(annots, "Square");
    ASSERT_EQ(squares.size(), 1u);
    const Object square = squares[0];
    const Object c = square.get("C");
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c.at(0).toReal(), 0.0);
    EXPECT_EQ(c.at(2).toReal(), 1.0);
    const Object ic = square.get("IC");
    ASSERT_EQ(ic.size(), 3);
    EXPECT_EQ(ic.at(0).toReal(), 1.0);
    EXPECT_EQ(ic.at(2).toReal(), 0.0);
    EXPECT_EQ(square.get("BS").get("W").toInt(), 3);
    EXPECT_TRUE(square.get("BS").get("S").isName("D"));
    EXPECT_EQ(square.get("BS").get("D").size(), 2);
    EXPECT_NEAR(square.get("CA").toReal(), 0.5, 0.1);
    const std::vector<Object> polygons = ofSubtype(annots, "Polygon");
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_TRUE(polygons[0].get("BE").get("S").isName("C"));
    EXPECT_EQ(polygons[0].get("BE").get("I").toInt(), 1);
}

// A rectangle link from the Edit row to a view of the page: the Create Link dialog, then "Set
// here" in the go-to-page window.
TEST_F(CommentToolsJourney, ARectangleLinkToAPageView)
{
    ASSERT_TRUE(person.Click(QStringLiteral("Insert Rectangle Link")));
    person.WhenWindowShown([&](QWidget*) {
        person.WhenWindowShown([&](QWidget* window) {
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(person.ClickOn(person.FindIn(window, QStringLiteral("Set here"))));
        });
        EXPECT_TRUE(person.Click(QStringLiteral("Next ...")));
    });
    ASSERT_TRUE(person.DragPage(0, 40, 380, 110, 350));
    person.Settle();
    ASSERT_TRUE(person.WaitUntil([&] { return !person.IsShown(QStringLiteral("Set here")); }));

    const Object annots = saveAndReadBack();
    const std::vector<Object> links = ofSubtype(annots, "Link");
    ASSERT_EQ(links.size(), 1u);
    const Object rect = links[0].get("Rect");
    EXPECT_NEAR(rect.at(0).toReal(), 40, 2);
    EXPECT_NEAR(rect.at(3).toReal(), 380, 2);
    const Object action = links[0].get("A");
    const Object dest = action.isDictionary() ? action.get("D") : links[0].get("Dest");
    EXPECT_TRUE(dest.isArray() && dest.size() >= 2) << "a destination on the page";
}

// A rectangle link to a web address: "Open a web link" in the Create Link dialog, Next, the
// address typed into the URL window; the saved link opens that address.
TEST_F(CommentToolsJourney, ARectangleLinkToAWebAddress)
{
    const QString address = QStringLiteral("https://example.com/qx?page=2");
    ASSERT_TRUE(person.Click(QStringLiteral("Insert Rectangle Link")));
    bool asked = false;
    person.WhenWindowShown([&](QWidget* create) {
        ASSERT_NE(create, nullptr);
        EXPECT_TRUE(person.ClickOn(person.FindIn(create, QStringLiteral("Open a web link"))));
        person.WhenWindowShown([&](QWidget* url) {
            ASSERT_NE(url, nullptr);
            asked = true;
            person.Type(address);
            EXPECT_TRUE(person.ClickOn(person.FindIn(url, QStringLiteral("OK"))));
        });
        EXPECT_TRUE(person.ClickOn(person.FindIn(create, QStringLiteral("Next ..."))));
    });
    ASSERT_TRUE(person.DragPage(0, 40, 380, 110, 350));
    person.Settle();
    ASSERT_TRUE(asked) << "Next did not ask for the address";
    EXPECT_FALSE(person.IsShown(QStringLiteral("Set here"))) << "the page-view picker opened";

    const Object annots = saveAndReadBack();
    const std::vector<Object> links = ofSubtype(annots, "Link");
    ASSERT_EQ(links.size(), 1u);
    const Object action = links[0].get("A");
    EXPECT_TRUE(action.get("S").isName("URI"));
    EXPECT_EQ(action.get("URI").toBytes(), address.toUtf8());
}

// A distance line found in a file: its end dragged to twice the length, the measurement text
// follows. No tool makes measurement annotations; they are edited as lines.
// In the program's own window size the Comment row is wider than the pane: its arrows scroll it,
// so the free-text tools at its end are reached, and every button of the row shows its image.
TEST_F(CommentToolsJourney, TheCommentRowAtTheDefaultWindowSizeReachesItsEndAndShowsImages)
{
    QWidget* window = person.MainWindow();
    window->setGeometry(QRect(window->geometry().topLeft(), QSize(1000, 750)));
    person.Settle();
    commentRow();
    CPE_MainToolPane* pane = person.Program().MainFrame()->ToolPane();
    ASSERT_TRUE(person.IsShown(QStringLiteral("More tools to the right")));
    const QImage shown = pane->grab().toImage();
    const qreal scale = shown.devicePixelRatio();
    // Distinct opaque colours in the button's image area as drawn: a label alone has two.
    auto colours = [&](const QRect& r) {
        QSet<QRgb> seen;
        for (int y = r.top() + 2; y < r.top() + 2 + 24; ++y)
            for (int x = r.left() + 2; x < r.left() + 2 + 24; ++x)
                seen.insert(shown.pixel(QPoint(int(x * scale), int(y * scale))) | 0xFF000000u);
        return int(seen.size());
    };
    int drawn = 0;
    for (const char* name :
        {"AnnotNote", "AnnotHighlight", "AnnotUnderline", "AnnotStrikeout", "AnnotSquiggly",
            "AnnotReplace", "AnnotInsert", "AnnotLine", "AnnotArrow", "AnnotOval", "AnnotRectangle",
            "AnnotPolygon", "AnnotPolyline", "Typewriter", "Textbox", "Callout"}) {
        SCOPED_TRACE(name);
        CPE_ToolBtn* button = pane->FindButton(name);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->image.isNull());
        EXPECT_FALSE(button->disabledImage.isNull() && QByteArray(name) != "AnnotNote");
        if (pane->rect().contains(button->rect) && button->rect.left() > 20 &&
            button->rect.right() < pane->width() - 20) {
            EXPECT_GE(colours(button->rect), 3);
            ++drawn;
        }
    }
    EXPECT_GE(drawn, 6);
    CPE_AppImpl* host = person.Program().Host();
    for (const char* tool : {"Text box", "Callout", "Note"}) {
        SCOPED_TRACE(tool);
        ASSERT_TRUE(reach(QString::fromLatin1(tool)));
        ASSERT_TRUE(person.Click(QString::fromLatin1(tool)));
        person.Settle();
        IPDE_Tool* current = host->GetCurrentTool();
        ASSERT_NE(current, nullptr);
        const QByteArray expected = QByteArray(tool) == "Text box" ? "Textbox" : tool;
        EXPECT_EQ(current->GetName(), expected);
    }
}

TEST(CommentToolsMeasureJourney, DraggingADistanceLinesEndRewritesItsMeasurement)
{
    ProgramFixture program;
    Journey person {program};
    qx::pdfcore::OpenResult made = Document::openMemory(sixLines());
    ASSERT_TRUE(made.ok());
    const Document& doc = made.document;
    auto nums = [&](std::initializer_list<double> values) {
        Object a = Object::newArray(doc);
        for (double v : values)
            a.append(Object::real(v));
        return a;
    };
    Object line = Object::newDictionary(doc);
    line.set("Type", Object::name("Annot"));
    line.set("Subtype", Object::name("Line"));
    line.set("IT", Object::name("LineDimension"));
    line.set("Rect", nums({30, 20, 122, 60}));
    line.set("L", nums({40, 40, 112, 40}));
    line.set("C", nums({1, 0, 0}));
    line.set("Contents", Object::textString(QStringLiteral("Distance\n1.00 in")));
    Object unit = Object::newDictionary(doc);
    unit.set("U", Object::textString(QStringLiteral("in")));
    unit.set("C", Object::real(1));
    Object units = Object::newArray(doc);
    units.append(unit);
    Object measure = Object::newDictionary(doc);
    measure.set("Type", Object::name("Measure"));
    measure.set("R", Object::textString(QStringLiteral("1 in = 1 in")));
    measure.set("D", units);
    line.set("Measure", measure);
    Object annots = Object::newArray(doc);
    annots.append(Object::addIndirect(doc, line));
    qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    const QString path = program.Folder() + QStringLiteral("/distance.pdf");
    qx::pdfcore::saveToFile(doc, path, {});

    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Actual Size")));
    person.Settle();
    ASSERT_TRUE(person.Click(QStringLiteral("Hand tool")));
    ASSERT_TRUE(person.ClickPage(0, 76, 40));
    ASSERT_TRUE(person.DragPage(0, 112, 40, 184, 40));
    person.Settle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    person.Settle();

    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0, 72))
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    qx::pdfcore::OpenResult saved = Document::open(path);
    ASSERT_TRUE(saved.ok());
    const Object back = qx::pdfcore::pageDictionary(saved.document, 0).get("Annots");
    ASSERT_EQ(back.size(), 1);
    const Object l = back.at(0).get("L");
    ASSERT_EQ(l.size(), 4);
    EXPECT_NEAR(l.at(2).toReal(), 184, 2);
    EXPECT_EQ(back.at(0).get("Contents").toText(), QStringLiteral("Distance\n2.00 in"));
}

}  // namespace
