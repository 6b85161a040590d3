// Selecting and copying page text in the running program.
#include "program_fixture.h"

#include "editing/text_sel_module.h"
#include "host/app_impl.h"
#include "host/handlers.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "shell/main_frame.h"
#include "ui/tool_pane.h"
#include "view/hand_tool.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "viewer/text_select.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QTest>

#include <vector>

namespace {

using qx::test::ProgramFixture;

// The words of the generated pages: Helvetica 20 at (40, 300); "alpha" is 48.92 points wide,
// "beta" starts at 94.48 and ends at 133.4.
constexpr float kBaseline = 300;
// Both ends lie just inside the words: 40.5 is half a point right of where "alpha" starts at 40,
// and 133.0 is 0.4 short of the end of "beta" at 133.4. A drag between them touches the first and
// last letters without leaving the text.
constexpr float kAlphaLeft = 40.5f;
constexpr float kBetaRight = 133.0f;

// Null when there is no active view, document or selection tool, so callers assert on the result
// before using it.
IReader_TextSelectTool* selectionOf(ProgramFixture& program)
{
    IPDE_PEDocument* doc = program.ActiveView() ? program.ActiveView()->GetDocFacade() : nullptr;
    return doc ? doc->GetTextSelectTool() : nullptr;
}

// Counts the host's before-copy events, per document.
struct BeforeCopyCounter : IReader_DocEventHandler {
    // Keeps the pointer for each call, so the size gives the number of events and the entries tell
    // which document was named.
    void OnBeforeCopyText(IPDE_PEDocument* doc) override { documents.push_back(doc); }
    std::vector<IPDE_PEDocument*> documents;
};

// A failed ASSERT returns from this helper only; the calling test carries on with its next
// statement.
void clickPaneButton(ProgramFixture& program, const QByteArray& name)
{
    CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
    ASSERT_NE(pane, nullptr);
    CPE_ToolBtn* button = pane->FindButton(name);
    ASSERT_NE(button, nullptr) << name.constData();
    ASSERT_TRUE(button->rect.isValid() && button->visible) << name.constData();
    // The button is a rectangle within the pane, not a widget of its own, so the click goes to the
    // pane at the rectangle's centre.
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, button->rect.center());
    ProgramFixture::ProcessEvents();
}

TEST(ProgramTextSelection, ADragWithTheSelectToolCopiesExactlyTheWordsCrossed)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    clickPaneButton(program, "TextSelect");
    ASSERT_NE(program.Host()->GetCurrentTool(), nullptr);
    EXPECT_EQ(program.Host()->GetCurrentTool()->GetName(), QByteArray("Select Text"));

    // Emptied first, so that text found there later can only come from this test's copy.
    QApplication::clipboard()->clear();
    program.Drag(program.ClientPoint(0, kAlphaLeft, kBaseline + 7),
        program.ClientPoint(0, kBetaRight, kBaseline + 7));
    IReader_TextSelectTool* selection = selectionOf(program);
    ASSERT_NE(selection, nullptr);
    ASSERT_TRUE(selection->HasSelection());
    EXPECT_EQ(selection->GetSelectedText(), QStringLiteral("alpha beta"));

    // The selection is painted: the blend darkens the white page under the words.
    const QImage shot = program.PageWindow()->grab().toImage();
    // x = 60 falls within "alpha" (40 to 88.92), and 16 points above the baseline clears the tops
    // of 20-point Helvetica letters. The darker colour measured there is therefore the highlight,
    // not glyph ink.
    const QPoint inside = program.ClientPoint(0, 60, kBaseline + 16);
    const QPoint outside = program.ClientPoint(0, 60, kBaseline + 60);
    EXPECT_LT(qBlue(shot.pixel(inside)) + qRed(shot.pixel(inside)),
        qBlue(shot.pixel(outside)) + qRed(shot.pixel(outside)));

    BeforeCopyCounter beforeCopy;
    program.Host()->RegisterDocEventHandler(&beforeCopy);
    program.Key(Qt::Key_C, Qt::ControlModifier);
    // Must come before the next ASSERT: a failure there leaves the test and destroys the local
    // counter, whose address the host was given.
    program.Host()->UnregisterDocEventHandler(&beforeCopy);
    // The document event handlers hear once, with the document, before the text is placed.
    ASSERT_EQ(beforeCopy.documents.size(), 1u);
    EXPECT_EQ(beforeCopy.documents.front(), program.ActiveView()->GetDocFacade());
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("alpha beta"));
    // One copy has to offer the same selection as plain text, HTML and RTF together.
    EXPECT_TRUE(data->hasHtml());
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/rtf")));
    EXPECT_TRUE(data->html().contains(QLatin1String("alpha beta")));
}

TEST(ProgramTextSelection, TheHandToolSelectsTextAfterHoveringOverIt)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    IPDE_Tool* tool = program.Host()->GetCurrentTool();
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->GetName(), QByteArray("Hand"));
    // Text mode is queried on the concrete class, so the current tool must really be a
    // CPE_HandTool and not just carry the name.
    auto* hand = dynamic_cast<CPE_HandTool*>(tool);
    ASSERT_NE(hand, nullptr);

    const QPoint start = program.ClientPoint(0, kAlphaLeft, kBaseline + 7);
    program.MoveMouse(start);
    // A second move, one pixel along, keeps the pointer over the text as an actual movement with
    // no button pressed.
    program.MoveMouse(start + QPoint(1, 0));
    // Text mode may come on some time after the moves, so the drag waits until the tool reports
    // it.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return hand->IsTextMode(); }))
        << "the hover did not turn on text mode";
    program.Drag(start, program.ClientPoint(0, kBetaRight, kBaseline + 7));
    IReader_TextSelectTool* selection = selectionOf(program);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->GetSelectedText(), QStringLiteral("alpha beta"));
}

bool copyEnabled(ProgramFixture& program)
{
    qx::view::PDE_CmdUI ui;
    // The result of UpdateCommand is checked apart from the enabled flag, so a false return here
    // means a disabled command, not an unanswered one. EXPECT is used because ASSERT cannot appear
    // in a function that returns a value.
    EXPECT_TRUE(program.ActiveView()->UpdateCommand(qx::view::kCmdCopy, ui));
    return ui.enabled;
}

TEST(ProgramTextSelection, TheModulesToolSelectsAllAndHandClearsIt)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    // One tool of that name: the module's, the one the tool pane's button makes current.
    IPDE_Tool* registered = program.Host()->GetToolByName("Select Text");
    // The cast gives null both for an unregistered name and for a tool of another class, so one
    // check covers both.
    ASSERT_NE(dynamic_cast<CPDE_TextSelToolHandler*>(registered), nullptr);
    clickPaneButton(program, "TextSelect");
    ASSERT_EQ(program.Host()->GetCurrentTool(), registered);

    program.Key(Qt::Key_A, Qt::ControlModifier);  // Select All through the frame's keys
    IReader_TextSelectTool* selection = selectionOf(program);
    ASSERT_NE(selection, nullptr);
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return selection->HasSelection() != 0; }));
    const QString all = selection->GetSelectedText();
    // Text from both pages shows that the selection spans the whole document, not just the page in
    // view.
    EXPECT_TRUE(all.contains(QLatin1String("Page 1")) && all.contains(QLatin1String("Page 2")))
        << all.toStdString();
    EXPECT_TRUE(copyEnabled(program));

    clickPaneButton(program, "Hand");
    EXPECT_EQ(program.Host()->GetCurrentTool()->GetName(), QByteArray("Hand"));
    // This is the pointer fetched before the switch: the selection is read from the document's
    // tool, whichever tool is current.
    EXPECT_FALSE(selection->HasSelection());
    EXPECT_FALSE(copyEnabled(program));
}

TEST(ProgramTextSelection, AFileForbiddingCopyKeepsCopyDisabled)
{
    ProgramFixture program;
    const QString plain = program.MakePdf(1, QStringLiteral("plain.pdf"));
    const QString locked = program.Folder() + QStringLiteral("/locked.pdf");
    // Needs the qpdf program on the path. QProcess::execute returns a negative value when the
    // program cannot start or crashes, so that fails here as well as a nonzero exit code.
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("qpdf"),
            {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"), QStringLiteral("256"),
                QStringLiteral("--extract=n"), QStringLiteral("--"), plain, locked}),
        0);
    ASSERT_TRUE(program.Start({locked}));
    ASSERT_TRUE(program.WaitForRendering());
    clickPaneButton(program, "TextSelect");
    program.Drag(program.ClientPoint(0, kAlphaLeft, kBaseline + 7),
        program.ClientPoint(0, kBetaRight, kBaseline + 7));
    IReader_TextSelectTool* selection = selectionOf(program);
    ASSERT_NE(selection, nullptr);
    // The restriction applies to copying alone; selecting must still work, otherwise Copy could be
    // disabled merely for want of a selection.
    ASSERT_TRUE(selection->HasSelection());
    EXPECT_FALSE(copyEnabled(program));
    // A known text is placed first, so both a copied selection and a cleared clipboard would show
    // up as a change after Ctrl+C.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    program.Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

}  // namespace
