// Formatting edited page text in the running program: the format toolbar and the format window of
// the task pane change the selected words or the whole edit, the format at the caret shows in
// both, typed and pasted text get the caret's format in a font that has their characters, and
// the result is written back, saved and undone as one step.
#include "content_edit_session.h"
#include "content_format_window.h"
#include "program_fixture.h"
#include "undo_steps.h"

#include "../pdfcore/pdfcore_fixture.h"
#include "contentedit/ce_edit_tool.h"
#include "contentedit/ce_format_dlg.h"
#include "contentedit/ce_format_notify.h"
#include "contentedit/ce_image_tool.h"
#include "contentedit/ce_module.h"
#include "contentedit/ce_para_rich_edit.h"
#include "editing/dialog_controls.h"
#include "editing/format_tool_color_panel.h"
#include "editing/format_tools.h"
#include "editing/format_tools_impl.h"
#include "editing/undo.h"
#include "editing/undo_impl.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "interop.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "richtext/edit.h"
#include "richtext/edit_combination.h"
#include "shell/main_frame.h"
#include "shell/tool_pane_page.h"
#include "ui/toolbar_impl.h"
#include "ui/ui_manager.h"
#include "view/doc_view.h"
#include "view/doc_view_impl.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "widgets/font_map.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <string>

namespace {

using qx::test::EditSections;
using qx::test::EditWord;
using qx::test::EditWords;
using qx::test::ParagraphPerTextObject;
using qx::test::PlainText;
using qx::test::ProgramFixture;

// The text goes between the brackets unescaped, so it must hold no brackets or backslashes. The
// font name has to match the one writePdf puts in the page's resources.
std::string line(float x, float y, float size, const std::string& text)
{
    return "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(y) +
        " Td (" + text + ") Tj ET\n";
}

// Writes a one-page file of 400 by 400 points around the given content. Helvetica is one of PDF's
// standard fonts and is not embedded, so its widths are known without a font file.
QString writePdf(ProgramFixture& program, const std::string& content)
{
    qx::pdfcore::test::MiniPdf pdf;
    const int f1 = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int stream = pdf.addStream(content);
    const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << "
                             "/Font << /F1 " +
        std::to_string(f1) + " 0 R >> >> /Contents " + std::to_string(stream) + " 0 R >>");
    // The page names object 2 as its parent before that object is filled in. The page tree comes
    // last because it has to list the page's own number.
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    const QString path = program.Folder() + QStringLiteral("/text.pdf");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(pdf.bytes());
    return path;
}

// After the pending events, the signal Qt sends before the event loop sleeps is sent by hand. Work
// tied to idle time, such as refreshing buttons, then runs at once and does not wait for a real
// pause.
void idle()
{
    ProgramFixture::ProcessEvents();
    emit QAbstractEventDispatcher::instance()->aboutToBlock();
}

using Word = EditWord;

// Bold can be carried by the word's style or by a separate property for synthetic bold, so both
// places are looked at.
bool isBold(const CFVT_WordProps& p)
{
    return (p.nWordStyle & FormatInfo::kBold) || p.nProperty14 == FormatInfo::kSyntheticBold;
}

// Writes the document as it is in memory and does not end an open edit. A test that wants its
// typed or formatted text in the copy has to finish the edit first.
QString saveCopy(ProgramFixture& program, const QString& name)
{
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    const QString path = program.Folder() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(qx::pdfcore::saveToMemory(*doc->GetPDFDocument()));
    return path;
}

// With -singlefile, pdftoppm adds ".png" to the name it is given, while mutool takes the full
// name. Either way the picture ends up at the same kind of path. At 72 dots per inch one pixel is
// one point.
QImage renderWith(const QString& tool, const QString& pdf, const QString& out)
{
    if (tool == QLatin1String("pdftoppm")) {
        if (QProcess::execute(tool,
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                    QStringLiteral("-singlefile"), pdf, out}) != 0)
            return {};
    } else if (QProcess::execute(QStringLiteral("mutool"),
                   {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                       QStringLiteral("72"), QStringLiteral("-o"), out + QStringLiteral(".png"),
                       pdf, QStringLiteral("1")}) != 0) {
        // A tool that is missing or fails gives a null image, which the caller asserts on, so it
        // does not pass for an empty page.
        return {};
    }
    // Both pictures are brought to one pixel format, so that comparing them measures the drawing
    // and not how the files were stored.
    return QImage(out + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The saved file passes qpdf, and pdftoppm, mutool and our view draw it alike.
void expectSoundFile(ProgramFixture& program, const QString& name)
{
    const QString saved = saveCopy(program, name);
    // QProcess::execute gives a negative value if the program cannot be started, so a machine
    // without qpdf fails here as well.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved}), 0);
    const QImage poppler = renderWith(
        QStringLiteral("pdftoppm"), saved, program.Folder() + QStringLiteral("/poppler"));
    const QImage mupdf =
        renderWith(QStringLiteral("mutool"), saved, program.Folder() + QStringLiteral("/mupdf"));
    ASSERT_FALSE(poppler.isNull());
    ASSERT_FALSE(mupdf.isNull());
    // The two outside renderers are compared with each other first. If they already disagree, a
    // difference from our own view says little.
    EXPECT_LT(qx::test::pictureDifference(poppler, mupdf), 0.25);
    const QImage ours = qx::test::renderOurs(saved, 0, 72);
    EXPECT_LT(qx::test::pictureDifference(ours, mupdf), 0.25);
}

struct FormatProgram : ::testing::Test {
    // An ASSERT inside this helper leaves only the helper. The members are set in order, so those
    // after a failed step keep their null value.
    void Start(const std::string& content)
    {
        path = writePdf(program, content);
        ASSERT_TRUE(program.Start({path}));
        host = program.Host();
        module = GetContentEditModule(host);
        ASSERT_NE(module, nullptr);
        tool = module->m_editTool;
        tools = GetFormatTools(host);
        ASSERT_NE(tools, nullptr);
        // The tool is made current before the wait for rendering, so a test can click on the page
        // as soon as Start returns.
        host->SetCurrentTool(tool, 1, 0);
        ProgramFixture::ProcessEvents();
        ASSERT_TRUE(program.WaitForRendering());
        doc = program.ActiveView()->GetDocFacade();
    }
    CFormatDlg* FormatWindow() { return qx::test::ContentFormatWindow(program); }
    // Null until an edit has begun. The pointer belongs to the current edit, so it has to be
    // fetched again for a new one.
    IFX_Edit* Edit(int i = 0) const
    {
        return tool->RichEdit() ? tool->RichEdit()->GetCombination()->GetEdit(unsigned(i))
                                : nullptr;
    }
    void Choose(QComboBox* list, const QString& text)
    {
        const int i = list->findText(text, Qt::MatchExactly);
        ASSERT_GE(i, 0) << text.toStdString();
        // Setting the index in code does not send "activated", which Qt keeps for a choice made by
        // the user. It is sent by hand because this is the signal a real choice gives.
        list->setCurrentIndex(i);
        emit list->activated(i);
        ProgramFixture::ProcessEvents();
    }
    int UndoCount() { return qx::test::undoStepCount(host, doc); }

    // Declared first and so destroyed last. The raw pointers below it point into this program and
    // are not owned here.
    ProgramFixture program;
    QString path;
    CPE_AppImpl* host = nullptr;
    CPDE_CE_Module* module = nullptr;
    CPDE_CE_EditToolHandler* tool = nullptr;
    IPDE_FormatTools* tools = nullptr;
    IPDE_PEDocument* doc = nullptr;
};

const std::string kParagraph = line(40, 300, 12, "Body line one of the text") +
    line(40, 286, 12, "Body line two of the text") + line(40, 272, 12, "Body line three");

TEST_F(FormatProgram, BoldFromTheToolbarSizeAndColourFromTheWindowSavedAndUndoneAsOneStep)
{
    Start(kParagraph);
    // The shared format state is noted before the window exists, since creating it must not write
    // the defaults of its own controls into that state.
    QString fontBefore;
    tools->GetFontName(fontBefore);
    const float sizeBefore = tools->GetFontSize();
    CFormatDlg* window = FormatWindow();
    ASSERT_NE(window, nullptr);
    // Opening the window leaves the shared format state alone; its controls start off.
    QString fontAfter;
    EXPECT_EQ(tools->GetFontName(fontAfter), fontBefore);
    EXPECT_FLOAT_EQ(tools->GetFontSize(), sizeBefore);
    EXPECT_EQ(tools->GetHorzScale(), 100);
    EXPECT_FLOAT_EQ(tools->GetCharSpacing(), 0);
    EXPECT_FALSE(window->ControlsEnabled());
    EXPECT_FALSE(window->Control(kFormatDlgBold)->isEnabled());
    EXPECT_EQ(window->List(kFormatDlgFontName)->itemText(5), QStringLiteral("----------"));
    EXPECT_EQ(window->ToolTips()->GetToolText(window->Control(kFormatDlgAlignRight)),
        QStringLiteral("Align Right"));
    EXPECT_EQ(window->List(kFormatDlgCharSpacing)->itemText(7), QStringLiteral("0.25"));
    const QByteArray originalContent =
        qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).get("Contents").readDecoded();
    // The count is taken before the edit begins, so steps made while editing and left behind
    // afterwards would show up in the comparison at the end.
    const int undoBefore = UndoCount();

    // A double click selects "line"; the format of the selection reaches the window.
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    program.DoubleClick(program.ClientPoint(0, 78, 304));
    // Proves that the double click hit the intended word. The checks on each letter further down
    // rely on this selection.
    ASSERT_EQ(PlainText(Edit()->GetSelText()).trimmed(), QStringLiteral("line"));
    EXPECT_TRUE(window->ControlsEnabled());
    EXPECT_EQ(window->List(kFormatDlgFontSize)->currentText(), QStringLiteral("12"));
    EXPECT_FLOAT_EQ(tools->GetFontSize(), 12);

    // Bold on the format toolbar.
    auto* bar = dynamic_cast<CPE_ToolBarImpl*>(
        host->GetUIMgr()->FindToolBar(QByteArrayLiteral("Format"), nullptr, 0));
    ASSERT_NE(bar, nullptr);
    // The toolbar has to be shown and its buttons refreshed at idle time before the bold button
    // can be enabled and clicked.
    tools->ShowFormatToolbar(1, 0);
    idle();
    // The click goes to the real button widget found through its action, so the whole way from
    // toolbar to edit is covered.
    QAction* bold =
        static_cast<CPE_ToolBarBtnImpl*>(bar->GetButtonByCommand(kCmdFormatBold))->BarButton();
    ASSERT_TRUE(bold->isEnabled());
    QWidget* boldButton = bar->GetToolBarWnd()->widgetForAction(bold);
    QTest::mouseClick(boldButton, Qt::LeftButton, {}, boldButton->rect().center());
    ProgramFixture::ProcessEvents();

    // 14 and red in the format window.
    Choose(window->List(kFormatDlgFontSize), QStringLiteral("14"));
    QTimer::singleShot(0, [] {
        auto* panel = qobject_cast<CPDE_FormatToolColorPanel*>(QApplication::activeModalWidget());
        ASSERT_NE(panel, nullptr);
        // The colour keeps red in its lowest byte, so 0x0000FF is pure red. It turns up in the
        // page content as "1 0 0 rg", the operator for a red fill.
        panel->SetColor(0x0000FF);
        panel->done(qx::platform::IDOK);
    });
    // The click opens a modal panel and does not return until it is closed. The timer had to be
    // set beforehand; it fires inside the panel's own event loop, sets the colour and confirms.
    QTest::mouseClick(window->ColorButton(), Qt::LeftButton);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(window->ColorButton()->GetColor(), 0x0000FFu);
    // A spacing from the window's own list, below one point, applies.
    Choose(window->List(kFormatDlgCharSpacing), QStringLiteral("0.25"));

    int formatted = 0;
    for (const Word& w : EditWords(Edit())) {
        // The start of a selection is the place before its first letter, so the test is greater
        // than the start and up to and including the end. Using "at least" would also take in the
        // letter before the selection.
        const bool inWord = w.place.WordCmp(Edit()->GetSelectWordRange().BeginPos) > 0 &&
            w.place.WordCmp(Edit()->GetSelectWordRange().EndPos) <= 0;
        if (inWord) {
            ++formatted;
            EXPECT_TRUE(isBold(w.props)) << char(w.ch);
            EXPECT_FLOAT_EQ(w.props.fFontSize, 14);
            EXPECT_EQ(w.props.dwWordColor, 0x0000FF);
            EXPECT_FLOAT_EQ(w.props.fCharSpace, 0.25f);
        } else {
            EXPECT_FALSE(isBold(w.props)) << char(w.ch);
            EXPECT_FLOAT_EQ(w.props.fFontSize, 12);
            EXPECT_EQ(w.props.dwWordColor, 0);
        }
    }
    // The four letters of "line" and no others. Without the count, an empty selection would pass
    // the loop by way of its other branch.
    EXPECT_EQ(formatted, 4);

    // A click elsewhere writes the paragraph back: one undo step for the whole change.
    program.Click(program.ClientPoint(0, 300, 60));
    ASSERT_FALSE(tool->m_bStartEditing);
    const QByteArray written =
        qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).get("Contents").readDecoded();
    EXPECT_NE(written, originalContent);
    EXPECT_TRUE(written.contains("1 0 0 rg")) << written.toStdString();
    EXPECT_TRUE(written.contains(" 14 Tf")) << written.toStdString();
    // Bold, size, colour and spacing were four separate commands, yet after the write-back they
    // count as a single step for the document.
    EXPECT_EQ(UndoCount(), undoBefore + 1);
    expectSoundFile(program, QStringLiteral("formatted.pdf"));

    // The undone content is checked for what must be gone and what must be back. It is not
    // compared byte by byte with the original, as the order or spelling of operators may differ.
    GetUndoInterface(host)->Undo(doc);
    const QByteArray undone =
        qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).get("Contents").readDecoded();
    EXPECT_FALSE(undone.contains("1 0 0 rg"));
    EXPECT_FALSE(undone.contains(" 14 Tf"));
    EXPECT_TRUE(undone.contains("Body line one")) << undone.toStdString();
}

TEST_F(FormatProgram, ParagraphCommandsWithoutASelectionReachTheWholeEditWordCommandsDoNot)
{
    Start(kParagraph);
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    IFX_Edit* edit = Edit();
    tool->SetFormatInfoFormTexts(0);
    const std::vector<Word> before = EditWords(edit);
    ASSERT_FALSE(before.empty());

    // Align Right from the toolbar handler, as the window's button fires it.
    tools->GetFormatToolbarHandler()->OnButtonClick(kCmdFormatAlignRight);
    // All sections are checked, not just the one with the caret, since without a selection the
    // alignment applies to the whole edit.
    for (const CFVT_SectionProps& s : EditSections(edit))
        EXPECT_EQ(s.nAlignment, 2);
    // No selection may be left behind. The commands that follow are about what happens without
    // one.
    EXPECT_FALSE(edit->IsSelected());

    const struct {
        const char* name;
        std::function<void()> change;
        std::function<bool(const CFVT_WordProps&)> changed;
    } wordCases[] = {
        {"scale", [&] { tool->ChangTextHScale(90); },
            [](const CFVT_WordProps& p) { return p.fHorzScale == 90; }},
        {"spacing", [&] { tool->ChangCharSpace(0.25f); },
            [](const CFVT_WordProps& p) { return std::abs(p.fCharSpace - 0.25f) < 1e-4f; }},
    };
    // Scale and character spacing act on words, but without a selection they reach the whole edit
    // just as alignment and leading do.
    for (const auto& c : wordCases) {
        SCOPED_TRACE(c.name);
        c.change();
        for (const Word& w : EditWords(edit))
            EXPECT_TRUE(c.changed(w.props)) << char(w.ch);
    }
    tool->ChangLineLeading(2.0f);
    for (const CFVT_SectionProps& s : EditSections(edit))
        EXPECT_FLOAT_EQ(s.fLineLeading, 2.0f);

    // These commands need selected words. With a mere caret they may set the format for the next
    // typing, but not change letters that are already there.
    const struct {
        const char* name;
        std::function<void()> change;
    } untouched[] = {
        {"font", [&] { tool->ChangFont(QStringLiteral("Courier"), QString()); }},
        {"size", [&] { tool->ChangFontSize(20); }},
        {"colour", [&] { tool->ChangFontClr(0x00FF00); }},
        {"bold", [&] { tool->ChangFontStyle(QString(), true, false, 1); }},
        {"underline", [&] { tool->UseUnderLine(true); }},
        {"superscript", [&] { tool->UseSuperScript(true); }},
    };
    // The reference is taken after the scale, spacing and leading changes, so that only the effect
    // of the commands below is measured.
    const std::vector<Word> scaled = EditWords(edit);
    for (const auto& c : untouched) {
        SCOPED_TRACE(c.name);
        c.change();
        const std::vector<Word> after = EditWords(edit);
        // A change in length would make the index below run past the shorter list, so the test
        // stops here in that case.
        ASSERT_EQ(after.size(), scaled.size());
        for (size_t i = 0; i < after.size(); ++i) {
            // All five properties are compared after each command, so one that changes something
            // other than its own property is caught too.
            EXPECT_EQ(after[i].props.nFontIndex, scaled[i].props.nFontIndex);
            EXPECT_EQ(after[i].props.fFontSize, scaled[i].props.fFontSize);
            EXPECT_EQ(after[i].props.dwWordColor, scaled[i].props.dwWordColor);
            EXPECT_EQ(after[i].props.nWordStyle, scaled[i].props.nWordStyle);
            EXPECT_EQ(after[i].props.nScriptType, scaled[i].props.nScriptType);
        }
    }
}

TEST_F(FormatProgram, UnderlineAndStrikeOutMarkTheSelectedWordsAndComeOffAgain)
{
    Start(line(40, 300, 12, "Hello world"));
    program.Click(program.ClientPoint(0, 45, 303));
    ASSERT_TRUE(tool->m_bStartEditing);
    IFX_Edit* edit = Edit();
    tool->SetFormatInfoFormTexts(0);
    const struct {
        const char* name;
        std::function<void(bool)> use;
        int style;
    } cases[] = {
        {"underline", [&](bool on) { tool->UseUnderLine(on); }, kVT_StyleUnderline},
        {"strike-out", [&](bool on) { tool->UseStrikeOut(on); }, kVT_StyleStrikeOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool on : {true, false}) {
            // The selection is made again in each round, so that the removal acts on the same five
            // letters as the marking did.
            edit->SetSel(0, 5);
            c.use(on);
            const std::vector<Word> words = EditWords(edit);
            // A "word" in this interface is one character, so "Hello world" gives 11, and the
            // selection from 0 to 5 covers "Hello".
            ASSERT_EQ(words.size(), 11u);
            for (size_t i = 0; i < words.size(); ++i)
                EXPECT_EQ((words[i].props.nWordStyle & c.style) != 0, on && i < 5)
                    << on << " " << char(words[i].ch);
        }
    }
}

TEST_F(FormatProgram, ChangesUnderAThousandthRecordNothingSmallerStepsApply)
{
    Start(line(40, 300, 12, "Hello world"));
    program.Click(program.ClientPoint(0, 45, 303));
    ASSERT_TRUE(tool->m_bStartEditing);
    IFX_Edit* edit = Edit();
    tool->SetFormatInfoFormTexts(0);
    edit->SetSel(0, 5);
    tool->ChangFontSize(12.5f);
    EXPECT_FLOAT_EQ(EditWords(edit).front().props.fFontSize, 12.5f);
    tool->ChangCharSpace(0.25f);
    EXPECT_FLOAT_EQ(EditWords(edit).front().props.fCharSpace, 0.25f);
    // The tool's own format has to follow the edit, as the tiny changes below are measured against
    // it.
    EXPECT_FLOAT_EQ(tool->Format().charSpace, 0.25f);

    // Nothing changes and no undo step is recorded for a change under 0.001.
    const int steps = UndoCount();
    // 12.5004 is 0.0004 away from the current 12.5, under the limit of 0.001. The spacing and the
    // leading are moved by the same amount.
    tool->ChangFontSize(12.5004f);
    tool->ChangCharSpace(0.2504f);
    tool->ChangLineLeading(tool->Format().lineLeading + 0.0004f);
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_FLOAT_EQ(EditWords(edit).front().props.fFontSize, 12.5f);

    // With the step of 0.33 inch an indent of 10 points cannot be decreased; it can be raised.
    edit->SelectNone();
    tool->IncreaseIndent();
    // One step is 0.33 of 72 points, which is 23.76, starting from an indent of 0.
    EXPECT_NEAR(EditSections(edit).front().fLineIndent, 23.76f, 0.01f);
    edit->SetSel(0, -1);
    IFX_EditCombiation* chain = tool->RichEdit()->GetCombination();
    // Sets the indent directly on the selected text, since 10 points cannot be reached in steps of
    // 23.76.
    chain->SetRichTextLineIndent(10);
    edit->SelectNone();
    tool->DecreaseIndent();
    // Taking off 23.76 would give -13.76, so the command leaves the indent at 10 and does not cut
    // it to 0.
    EXPECT_NEAR(EditSections(edit).front().fLineIndent, 10, 0.01f);
    tool->IncreaseIndent();
    // The next step up adds to the odd value: 10 + 23.76 = 33.76. It is not rounded to a multiple
    // of the step.
    EXPECT_NEAR(EditSections(edit).front().fLineIndent, 33.76f, 0.01f);

    // A name carrying the embedded mark takes italic away.
    tool->ChangFont(QStringLiteral("Arial,Bold (Embedded)"), QString());
    EXPECT_EQ(tools->IsFeatureEnabled(7), 0);
    tool->ChangFont(QStringLiteral("Helvetica"), QString());
    EXPECT_EQ(tools->IsFeatureEnabled(7), 1);
}

TEST_F(FormatProgram, AChainStaysAllSelectedAfterAScaleChangeButNotAfterAlignment)
{
    // The two lines are 50 points apart, too far to be one paragraph, and become the two boxes of
    // the chain.
    Start(line(40, 300, 12, "First box") + line(40, 250, 12, "Second box"));
    IPDE_PEPage* page = doc->GetPage(0);
    // The paragraph list is built first; the page objects are then taken from the same store.
    ASSERT_NE(module->m_paraStore->GetPageParagraphs(doc, page), nullptr);
    qx::pdfcore::PageObjectList* objects = module->m_paraStore->PageObjects(doc, page);
    ASSERT_EQ(objects->count(), 2);
    // One hit for each text object gives two hits, and so a chain of two edits, which a click on
    // one paragraph would not open.
    const std::vector<CPDE_CE_ParaHit> hits = ParagraphPerTextObject(page, objects);
    IPDE_PageView* pageView = program.ActiveView()->GetDocView()->GetPageView(0);
    ASSERT_TRUE(tool->BeginContentEdit(hits, pageView, {45, 303}, false));
    tool->SetCurrentParagraph(0);
    ASSERT_EQ(tool->RichEdit()->GetCombination()->CountEdits(), 2);
    tool->SetFormatInfoFormTexts(0);

    // A scale change without a selection selects the text of all boxes to reach it and leaves it
    // selected.
    tool->ChangTextHScale(110);
    EXPECT_TRUE(Edit(0)->IsSelected());
    EXPECT_TRUE(Edit(1)->IsSelected());
    for (int i = 0; i < 2; ++i)
        for (const Word& w : EditWords(Edit(i)))
            EXPECT_EQ(w.props.fHorzScale, 110);

    // The selection is cleared by hand, or the check after the alignment would find the one left
    // by the scale change.
    Edit(0)->SelectNone();
    Edit(1)->SelectNone();
    tool->ChangAlign(1);
    EXPECT_FALSE(Edit(0)->IsSelected());
    EXPECT_FALSE(Edit(1)->IsSelected());
    // The second box is checked although the click point lies in the first: alignment goes through
    // the whole chain.
    EXPECT_EQ(EditSections(Edit(1)).front().nAlignment, 1);
    // The edit has to be finished before the copy is made, as the copy holds just what has been
    // written back to the page.
    tool->FinishContentEdit(0);
    expectSoundFile(program, QStringLiteral("chain.pdf"));
}

TEST_F(FormatProgram, TheWindowSelectsReportedValuesAndFollowsTheCurrentTool)
{
    Start(kParagraph);
    CFormatDlg* window = FormatWindow();
    ASSERT_NE(window, nullptr);
    auto* toolsImpl = dynamic_cast<CPDE_FormatToolsImpl*>(tools);
    ASSERT_NE(toolsImpl, nullptr);

    // A size the list lacks is added once and selected.
    tools->SetFontSize(10.5f);
    // Setting the size changes only the shared state. The window picks it up when the host
    // announces the change.
    host->NotifyTextFormatChanged();
    QComboBox* sizes = window->List(kFormatDlgFontSize);
    // A size that is not whole is shown with two decimals. The same text must be made each time,
    // or the entry would not be found again.
    EXPECT_EQ(sizes->currentText(), QStringLiteral("10.50"));
    // Counted after 10.50 has been added. Going to 12 and back makes the window look the size up
    // anew, and the list must not grow.
    const int count = sizes->count();
    tools->SetFontSize(12);
    host->NotifyTextFormatChanged();
    EXPECT_EQ(sizes->currentText(), QStringLiteral("12"));
    tools->SetFontSize(10.5f);
    host->NotifyTextFormatChanged();
    EXPECT_EQ(sizes->count(), count);
    EXPECT_EQ(sizes->currentText(), QStringLiteral("10.50"));

    // The separator of the font list changes nothing.
    QString before;
    tools->GetFontName(before);
    // Sends the same signal as any real entry, so the window itself has to notice that the
    // separator is not a font name.
    Choose(window->List(kFormatDlgFontName), QStringLiteral("----------"));
    QString after;
    EXPECT_EQ(tools->GetFontName(after), before);

    // A change of the window goes through the toolbar's command to the text tools, the edit
    // tool first.
    ASSERT_EQ(tools->GetNotify(), module->m_formatNotify);
    const std::vector<CPDE_CE_EditToolHandler*> targets = module->m_formatNotify->Targets();
    ASSERT_FALSE(targets.empty());
    // The order matters to whoever walks the targets: the edit tool comes before the add text
    // tool.
    EXPECT_EQ(targets.front(), tool);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[1], static_cast<CPDE_CE_EditToolHandler*>(module->m_addTextTool));
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    QTest::mouseClick(window->Control(kFormatDlgAlignRight), Qt::LeftButton);
    ProgramFixture::ProcessEvents();
    // The window's button takes the way over the toolbar command, and the open edit ends up with
    // alignment 2, which is right.
    EXPECT_EQ(EditSections(Edit()).front().nAlignment, 2);
    window->grab();  // paints every button from the state
    for (int id : {kFormatDlgAlignLeft, kFormatDlgCenter, kFormatDlgAlignRight}) {
        auto* button = static_cast<CPDE_FormatStateButton*>(window->Control(id));
        // The three alignments exclude one another, so one button is on and two are off. The fill
        // is checked as well because it comes from the last painting, which may lag behind the
        // state.
        EXPECT_EQ(button->isOn(), id == kFormatDlgAlignRight) << id;
        EXPECT_EQ(button->LastFill() == QColor(125, 125, 125), id == kFormatDlgAlignRight) << id;
    }

    // With the image tool current the controls go off; colour and underline stay.
    host->SetCurrentTool(module->m_imageTool, 1, 0);
    // The window follows the current tool at idle time, so without this its controls would still
    // show the state of the edit tool.
    idle();
    EXPECT_FALSE(window->ControlsEnabled());
    EXPECT_FALSE(window->Control(kFormatDlgBold)->isEnabled());
    EXPECT_FALSE(window->Control(kFormatDlgFontSize)->isEnabled());
    EXPECT_TRUE(window->Control(kFormatDlgColor)->isEnabled());
    EXPECT_TRUE(window->Control(kFormatDlgUnderline)->isEnabled());
}

TEST_F(FormatProgram, TypedAndPastedTextTakeTheCaretFormatInAFontThatHasIt)
{
    // "Hello" in Helvetica 12 is 27.34 points wide: 20 points on, "world" in 16 points follows
    // after a separator space.
    Start(line(40, 300, 12, "Hello") + line(87.34f, 300, 16, "world"));
    program.Click(program.ClientPoint(0, 45, 303));
    ASSERT_TRUE(tool->m_bStartEditing);
    CPDE_CE_ParaRichEdit* rich = tool->RichEdit();
    IFX_Edit* edit = Edit();
    IPWL_FontMap* map = host->GetFontMap(doc->GetPDFDocument());
    // The font's index is noted before any change. Typed and pasted text is later compared with it
    // to see which font it was given.
    const int helvetica = EditWords(edit).front().props.nFontIndex;

    // Behind the separator space the format is that of the visible word before it; without
    // preferring the previous word, that of the word after.
    IFX_Edit_Iterator* it = edit->GetIterator();
    it->SetAt(edit->GetWholeWordRange().BeginPos);
    // The default place has a word index below zero, so the assertion after the loop fails if no
    // separator was found.
    CFVT_WordPlace separator;
    while (it->NextWord()) {
        CFVT_WordData w;
        // A width of 1 or less marks the space put in between two text objects. A real space in 12
        // point Helvetica is about 3.3 points wide and does not match.
        if (it->GetWord(w) && w.Word == u' ' && w.fWidth <= 1)
            separator = it->GetAt();
    }
    ASSERT_GE(separator.nWordIndex, 0);
    edit->SetCaret(edit->WordPlaceToWordIndex(separator));
    CFVT_WordProps word;
    CFVT_SectionProps section;
    CFVT_WordData data;
    // The last argument prefers the word before the caret. The separator itself is skipped, so the
    // answer is the "o" in 12 points and not the space.
    ASSERT_TRUE(rich->GetCaretWordProps(0, word, section, data, true));
    EXPECT_EQ(data.Word, u'o');
    EXPECT_FLOAT_EQ(word.fFontSize, 12);
    ASSERT_TRUE(rich->GetCaretWordProps(0, word, section, data, false));
    EXPECT_EQ(data.Word, u'w');
    EXPECT_FLOAT_EQ(word.fFontSize, 16);

    // Pasted text: a line break pair gives one section break, a tab is dropped.
    const struct {
        // Each case holds "a" and "b" with something between them, and the number of section
        // breaks that should be left of it.
        const char* text;
        int breaks;
    } pastes[] = {{"a\r\nb", 1}, {"a\tb", 0}, {"a\n\rb", 1}};
    for (const auto& p : pastes) {
        SCOPED_TRACE(p.text);
        const int sectionsBefore = int(EditSections(edit).size());
        CFVT_WordPlace reached;
        // The place starts out at its default, which puts the text at the very front, before the
        // "H" of "Hello".
        rich->InsertTextAtPlace(reached, QString::fromLatin1(p.text), 0, 0, nullptr);
        // Six characters are enough for "a", a break of up to two characters, "b" and "H". With
        // the break removed, what is left has to begin with "abH".
        QString start = PlainText(edit->GetText()).left(6);
        start.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        EXPECT_TRUE(start.startsWith(QLatin1String("abH"))) << start.toStdString();
        EXPECT_EQ(int(EditSections(edit).size()) - sectionsBefore, p.breaks);
        EXPECT_EQ(EditWords(edit).front().props.nFontIndex, helvetica);
        // How many undo steps a paste takes is not fixed here. Undo is repeated until the text no
        // longer begins with the pasted "a", at most four times.
        for (int undo = 0; undo < 4 && PlainText(edit->GetText()).startsWith(u'a'); ++undo)
            GetUndoInterface(host)->Undo(doc);
        // The undo steps must stay within the open edit. Each case then starts from the same text,
        // beginning with "H".
        ASSERT_TRUE(tool->m_bStartEditing);
        ASSERT_TRUE(PlainText(edit->GetText()).startsWith(u'H'));
    }

    // Deleting all text of a paragraph keeps its font for the next typing.
    edit->SetSel(0, -1);
    program.Key(Qt::Key_Delete);
    EXPECT_TRUE(PlainText(edit->GetText()).trimmed().isEmpty());
    // The character goes straight to the tool, without a key event, which also allows characters
    // that no test key produces.
    tool->OnChar('Z', 0);
    const std::vector<Word> retyped = EditWords(edit);
    ASSERT_EQ(retyped.size(), 1u);
    // With no letter left there is no neighbour to take the font from, so the emptied paragraph
    // itself must have kept it.
    EXPECT_EQ(retyped.front().props.nFontIndex, helvetica);

    // Helvetica cannot encode Omega: it comes out in a font that has it.
    tool->OnChar(0x03A9, 0);
    const std::vector<Word> typed = EditWords(edit);
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_EQ(typed.back().ch, char16_t(0x03A9));
    EXPECT_NE(typed.back().props.nFontIndex, helvetica);
    // It is not enough that the font differs from Helvetica: the font map must confirm that the
    // chosen one can show the character.
    EXPECT_TRUE(map->CanShowChar(typed.back().props.nFontIndex, 0x03A9));
    // Only the font is swapped for the missing character. The size is still that of the text at
    // the caret.
    EXPECT_EQ(typed.back().props.fFontSize, typed.front().props.fFontSize);

    program.Click(program.ClientPoint(0, 300, 60));
    ASSERT_FALSE(tool->m_bStartEditing);
    // The saved page now uses a second font, so drawing it in three renderers also checks that
    // this font was written in a form others can read.
    expectSoundFile(program, QStringLiteral("typed.pdf"));
}

}  // namespace
