// Paragraph boxes of an open content edit in the running program: what a handle drag, its end
// and an undo of typing repaint; the handles of boxes of zero width or height; arrow moves on
// pages shown turned.
#include "content_edit_session.h"

#include "contentedit/ce_edit_tool.h"
#include "contentedit/ce_para_rich_edit.h"
#include "editing/undo.h"
#include "host/pe_document.h"
#include "richtext/edit.h"
#include "shell/main_frame.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace content_box_repaint {

using qx::test::ProgramFixture;
using qx::test::TextLine;

const std::string kLines = TextLine(40, 300, 12, "Body line one of the text") +
    TextLine(40, 286, 12, "Body line two of the text") + TextLine(40, 272, 12, "Body line three");

// What the page window paints.
class PaintLog : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

IPDE_PageView* shownPageView(ProgramFixture& program)
{
    return qx::test::ActiveDocument(program)->GetCurrentDocView()->GetPageView(0);
}

QRect device(ProgramFixture& program, const qx::pdfcore::Rect& r)
{
    qx::pdfcore::IntRect d;
    shownPageView(program)->PageRectToDevice(r, &d);
    return QRect(QPoint(std::min(d.x0, d.x1), std::min(d.y0, d.y1)),
        QPoint(std::max(d.x0, d.x1) - 1, std::max(d.y0, d.y1) - 1));
}

QRect toQRect(const qx::pdfcore::IntRect& r)
{
    return QRect(r.x0, r.y0, r.width(), r.height());
}

void moveHeld(ProgramFixture& program, const QPoint& pt)
{
    QWidget* window = program.PageWindow();
    QMouseEvent move(QEvent::MouseMove, pt, window->mapToGlobal(pt), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(window, &move);
}

std::string describe(const QRegion& region)
{
    std::string s;
    for (const QRect& r : region)
        s += std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
            "x" + std::to_string(r.height()) + "; ";
    return s;
}

// Starts the edit tool on the lines and opens their paragraph with a click at the page point.
CPDE_CE_EditToolHandler* openParagraph(ProgramFixture& program, float x, float y)
{
    CPDE_CE_Module* module = qx::test::StartWithTool(
        program, qx::test::WriteTextPdf(program, {kLines}), qx::test::EditTool);
    if (!module)
        return nullptr;
    program.Click(program.ClientPoint(0, x, y));
    return module->m_editTool->m_bStartEditing ? module->m_editTool : nullptr;
}

// Presses at `from`, moves through `moves` with the button held and releases at the last one;
// after the press, each move and the release `check` sees what was painted since the step before.
void dragSteps(ProgramFixture& program, const QPoint& from, const std::vector<QPoint>& moves,
    PaintLog& log, const std::function<void(size_t step, const QRegion& painted)>& check)
{
    QWidget* window = program.PageWindow();
    QTest::mouseMove(window, from);
    ProgramFixture::ProcessEvents();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    ProgramFixture::ProcessEvents();
    for (size_t i = 0; i <= moves.size(); ++i) {
        log.painted = QRegion();
        if (i < moves.size())
            moveHeld(program, moves[i]);
        else
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, moves.back());
        ProgramFixture::ProcessEvents();
        check(i, log.painted);
    }
}

// The region holds all of the rectangle (QRegion::contains answers an overlap).
bool covers(const QRegion& region, const QRect& r)
{
    return (QRegion(r) - region).isEmpty();
}

QRect grownBy(const QRect& r, int n)
{
    return r.adjusted(-n, -n, n, n);
}

TEST(ProgramContentBoxRepaint, HandleDragsRepaintTheOutlinesAndTheEndRepaintsBothBoxes)
{
    ProgramFixture program;
    CPDE_CE_EditToolHandler* tool = openParagraph(program, 60, 290);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    IFX_Edit* edit = tool->RichEdit()->GetFocusedEdit();
    PaintLog log;
    program.PageWindow()->installEventFilter(&log);
    qx::pdfcore::IntRect pageRect;
    shownPageView(program)->GetPageRect(pageRect);
    const QRect shown = toQRect(pageRect).intersected(program.PageWindow()->rect());

    // The right handle pulled out past the box and back: each move repaints the outline it
    // leaves and the one it draws, grown by 5 pixels, also outside the box.
    const QRect box = device(program, tool->Paragraphs()[0].currentRect);
    const QPoint right(box.right(), box.center().y());
    const qx::pdfcore::Rect oldContent = edit->GetContentRect();
    QRect previous;
    QRect outline;
    dragSteps(program, right, {right + QPoint(60, 0), right + QPoint(30, 0)}, log,
        [&](size_t step, const QRegion& painted) {
            if (step == 2) {
                // The release: the new box (down to the page's bottom, the box being the last
                // of its chain) and the former text, each grown by 10 pixels.
                const QRect newBox(outline.topLeft(), QPoint(outline.right(), pageRect.y1 - 1));
                EXPECT_TRUE(covers(painted, grownBy(newBox, 8).intersected(shown)))
                    << describe(painted);
                EXPECT_TRUE(covers(painted, grownBy(device(program, oldContent), 10)))
                    << describe(painted);
                return;
            }
            EXPECT_EQ(tool->BoxHandle(), 6);
            previous = outline;
            outline = toQRect(tool->DragRect());
            EXPECT_EQ(outline.right(), right.x() + (step == 0 ? 60 : 30) - 1);
            EXPECT_TRUE(covers(painted, grownBy(outline, 5))) << describe(painted);
            if (step == 1) {
                EXPECT_TRUE(covers(painted, grownBy(previous, 5))) << describe(painted);
            }
        });
    ASSERT_GT(edit->GetContentRect().width(), oldContent.width() + 5) << "the box grew";

    // Its border dragged: the box moves; the outlines and at the end the moved box and the
    // former text are repainted the same way.
    const qx::pdfcore::Rect before = edit->GetContentRect();
    const QRect moved = device(program, tool->Paragraphs()[0].currentRect);
    const QPoint border(moved.left() + moved.width() / 4, moved.top() - 1);
    program.MoveMouse(border);
    ASSERT_EQ(tool->BoxHandle(), 9);
    outline = QRect();
    dragSteps(program, border, {border + QPoint(40, 50), border + QPoint(20, 70)}, log,
        [&](size_t step, const QRegion& painted) {
            if (step == 2) {
                EXPECT_TRUE(covers(painted, grownBy(outline, 8))) << describe(painted);
                EXPECT_TRUE(covers(painted, grownBy(device(program, before), 10)))
                    << describe(painted);
                return;
            }
            previous = outline;
            outline = toQRect(tool->DragRect());
            EXPECT_TRUE(covers(painted, grownBy(outline, 5))) << describe(painted);
            if (step == 1) {
                EXPECT_TRUE(covers(painted, grownBy(previous, 5))) << describe(painted);
            }
        });
    EXPECT_NEAR(edit->GetContentRect().x0, before.x0 + 20 * before.width() / moved.width(), 1.5);
    program.PageWindow()->removeEventFilter(&log);
}

TEST(ProgramContentBoxRepaint, UndoingTypingRepaintsTheTextBeforeAndAfter)
{
    ProgramFixture program;
    CPDE_CE_EditToolHandler* tool = openParagraph(program, 60, 290);
    ASSERT_NE(tool, nullptr);
    IFX_Edit* edit = tool->RichEdit()->GetFocusedEdit();
    const QString original = edit->GetText();
    const float height = edit->GetContentRect().height();
    edit->SetCaret(edit->GetTotalWords());
    // A new line at the end, then undo step by step while the page is still: each step
    // repaints where the text was and where it is, grown by 5 pixels.
    program.Key(Qt::Key_Return);
    QTest::keyClicks(program.PageWindow(), QStringLiteral("More"));
    ASSERT_GT(edit->GetContentRect().height(), height + 5);
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    PaintLog log;
    program.PageWindow()->installEventFilter(&log);
    bool shrank = false;
    for (int step = 0; step < 10 && edit->GetText() != original; ++step) {
        const qx::pdfcore::Rect before = edit->GetContentRect();
        log.painted = QRegion();
        ASSERT_TRUE(program.MainFrame()->IsCommandEnabled(kCmdEditUndo));
        program.MainFrame()->OnCommand(kCmdEditUndo);
        ProgramFixture::ProcessEvents();
        const qx::pdfcore::Rect after = edit->GetContentRect();
        shrank = shrank || after.height() < before.height() - 5;
        const QRect both = device(program, before).united(device(program, after));
        EXPECT_TRUE(covers(log.painted, grownBy(both, 5))) << step << ": " << describe(log.painted);
    }
    EXPECT_EQ(edit->GetText(), original);
    EXPECT_TRUE(shrank) << "an undo took the new line away";
    program.PageWindow()->removeEventFilter(&log);
}

TEST(ProgramContentBoxRepaint, BoxesOfZeroWidthOrHeightKeepTheirHandlesApart)
{
    ProgramFixture program;
    CPDE_CE_EditToolHandler* tool = openParagraph(program, 60, 290);
    ASSERT_NE(tool, nullptr);
    IFX_Edit* edit = tool->RichEdit()->GetFocusedEdit();
    const int id = tool->Paragraphs()[0].paragraph.id;
    struct Case {
        const char* what;
        QPoint offset;  // from the anchor of the case's box
        int handle;
        Qt::CursorShape cursor;
    };
    auto probe = [&](const QPoint& anchor, const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            program.MoveMouse(anchor + c.offset);
            EXPECT_EQ(tool->BoxHandle(), c.handle) << c.what;
            if (c.handle != 0) {
                EXPECT_EQ(program.PageWindow()->cursor().shape(), c.cursor) << c.what;
            }
        }
    };

    // All text deleted: the box has no width; grown by 4 pixels for the test its left and right
    // handles stay apart.
    edit->SetSel(0, -1);
    program.Key(Qt::Key_Delete);
    const qx::pdfcore::Rect empty = tool->Paragraphs()[0].currentRect;
    ASSERT_FLOAT_EQ(empty.x0, empty.x1);
    const QRect narrow = device(program, empty);
    probe(QPoint(narrow.left(), narrow.top() + narrow.height() / 2),
        {{"left of the line", {-3, 0}, 2, Qt::SizeHorCursor},
            {"right of the line", {3, 0}, 6, Qt::SizeHorCursor}});

    // A box of no height: grown by 6 pixels, its bottom handle lies below the line and a
    // border band above and below it.
    const qx::pdfcore::Rect flat {40, 300, 180, 300};
    tool->SetParagraphFrame(id, edit->GetPlateRect(), flat, edit);
    const QRect line = device(program, flat);
    const QPoint middle((line.left() + line.right() + 1) / 2, line.top());
    probe(middle,
        {{"below the line", {-2, 3}, 4, Qt::SizeVerCursor},
            {"above the line", {-2, -3}, 8, Qt::SizeVerCursor},
            {"band above", {30, -7}, 9, Qt::SizeAllCursor},
            {"band below", {30, 7}, 9, Qt::SizeAllCursor},
            {"on the line", {30, 0}, 0, Qt::IBeamCursor}});
}

// The lines on a page whose /Rotate is -90 (a quarter turn counter-clockwise).
QString writeTurnedPdf(ProgramFixture& program)
{
    qx::pdfcore::test::MiniPdf pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int content = pdf.addStream(kLines);
    const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Rotate -90 "
                             "/Resources << /Font << /F1 " +
        std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    const QString path = program.Folder() + QStringLiteral("/turned.pdf");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(pdf.bytes());
    return path;
}

TEST(ProgramContentBoxRepaint, ArrowsMoveTheBoxAsThePageIsShown)
{
    ProgramFixture program;
    CPDE_CE_Module* module =
        qx::test::StartWithTool(program, writeTurnedPdf(program), qx::test::EditTool);
    ASSERT_NE(module, nullptr);
    CPDE_CE_EditToolHandler* tool = module->m_editTool;
    program.Click(program.ClientPoint(0, 60, 290));
    ASSERT_TRUE(tool->m_bStartEditing);
    IPDE_PageView* view = shownPageView(program);
    // The border pressed and released in place: the box is selected for the arrow keys.
    auto grabBorder = [&] {
        const QRect box = device(program, tool->Paragraphs()[0].currentRect);
        const QPoint border(box.left() + box.width() / 4, box.top() - 1);
        program.MoveMouse(border);
        ASSERT_EQ(tool->BoxHandle(), 9);
        program.Click(border);
        ASSERT_TRUE(tool->IsBoxDragging());
    };
    // Each key and its move in page space, (dx, dy) per point of step.
    struct Move {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        float dx;
        float dy;
    };
    auto press = [&](const std::vector<Move>& moves, int rotation) {
        EXPECT_EQ(CPDE_CE_EditToolHandler::GetViewRotation(view), rotation);
        for (const Move& m : moves) {
            const qx::pdfcore::Rect before = tool->Paragraphs()[0].currentRect;
            QTest::keyClick(program.PageWindow(), m.key, m.modifiers);
            ProgramFixture::ProcessEvents();
            const qx::pdfcore::Rect after = tool->Paragraphs()[0].currentRect;
            EXPECT_NEAR(after.x0 - before.x0, m.dx, 0.05) << rotation << " key " << m.key;
            EXPECT_NEAR(after.y1 - before.y1, m.dy, 0.05) << rotation << " key " << m.key;
        }
    };
    // Shown at 270 degrees: Left moves up the page's y axis, Up along +x.
    grabBorder();
    press({{Qt::Key_Left, Qt::NoModifier, 0, 1}, {Qt::Key_Up, Qt::NoModifier, 1, 0},
              {Qt::Key_Right, Qt::ShiftModifier, 0, -10}, {Qt::Key_Down, Qt::NoModifier, -1, 0}},
        270);

    // The view turned a quarter clockwise as well: 360, the page's own axes.
    program.Click(program.ClientPoint(0, 300, 60));
    ASSERT_FALSE(tool->m_bStartEditing);
    program.PageWindow()->RotateClockwise();
    ASSERT_TRUE(program.WaitForRendering());
    program.Click(program.ClientPoint(0, 60, 290));
    ASSERT_TRUE(tool->m_bStartEditing);
    view = shownPageView(program);
    grabBorder();
    press({{Qt::Key_Left, Qt::NoModifier, -1, 0}, {Qt::Key_Up, Qt::ShiftModifier, 0, 10}}, 0);

    // Once more clockwise: 90, where Left moves down the page's y axis.
    program.Click(program.ClientPoint(0, 300, 60));
    program.PageWindow()->RotateClockwise();
    ASSERT_TRUE(program.WaitForRendering());
    program.Click(program.ClientPoint(0, 60, 290));
    ASSERT_TRUE(tool->m_bStartEditing);
    view = shownPageView(program);
    grabBorder();
    press({{Qt::Key_Left, Qt::NoModifier, 0, -1}, {Qt::Key_Up, Qt::NoModifier, -1, 0}}, 90);
}

}  // namespace content_box_repaint
