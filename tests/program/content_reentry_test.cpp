// A paragraph edited, left and entered again shows its text as before; the format state names
// the family of a base-14 font; deleting an image drops it from the page's resources.
#include "content_edit_session.h"
#include "content_format_window.h"

#include "contentedit/ce_edit_tool.h"
#include "contentedit/ce_image_tool.h"
#include "contentedit/ce_para_rich_edit.h"
#include "editing/format_tools.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "shell/main_frame.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace content_reentry {

using qx::test::ProgramFixture;
using qx::test::TextLine;

// Shared by the text tests: three lines with the same left edge and baselines 14 units apart (300,
// 286, 272), so a click at (41, 304) lands one unit inside the left edge and four above the first
// baseline.
const std::string kLines = TextLine(40, 300, 12, "Body line one of the text") +
    TextLine(40, 286, 12, "Body line two of the text") + TextLine(40, 272, 12, "Body line three");

// Dark pixels of the page window's grab.
int darkPixels(const QImage& image)
{
    // Counts over the whole window, surroundings of the page included, so the number means
    // something only against another grab of the same window.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 60;
    return dark;
}

// Columns of a picture with a dark pixel: how wide the text is drawn.
int inkColumns(const QImage& image)
{
    // Unlike the dark pixel count, this one drops when characters are drawn over each other: a
    // column counts once, however many dark pixels it holds, and its scan stops at the first.
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y)
            ink = qGray(image.pixel(x, y)) < 60;
        columns += ink;
    }
    return columns;
}

// Null when the tool could not be started. The handler belongs to the module, so callers test the
// pointer and never delete it.
CPDE_CE_EditToolHandler* startEditTool(ProgramFixture& program, const QString& path)
{
    CPDE_CE_Module* module = qx::test::StartWithTool(program, path, qx::test::EditTool);
    return module ? module->m_editTool : nullptr;
}

TEST(ProgramContentReentry, AParagraphEnteredAgainKeepsTheWidthsOfItsCharacters)
{
    ProgramFixture program;
    const QString path = qx::test::WriteTextPdf(program, {kLines});
    CPDE_CE_EditToolHandler* tool = startEditTool(program, path);
    ASSERT_NE(tool, nullptr);

    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    IFX_Edit* edit = tool->RichEdit()->GetFocusedEdit();
    ASSERT_NE(edit, nullptr);
    // Measured before anything is typed, as the reference for the box width after the second
    // entry.
    const qx::pdfcore::Rect firstBox = edit->GetContentRect();
    // The click may leave the caret on either side of a letter; position 0 makes "XY" come
    // directly before "Body".
    edit->SetCaret(0);
    QTest::keyClicks(program.PageWindow(), QStringLiteral("XY"));
    ProgramFixture::ProcessEvents();
    // A click on an empty part of the page ends the editing, so the grab below shows the written
    // page content and not the live edit.
    program.Click(program.ClientPoint(0, 300, 60));
    ASSERT_FALSE(tool->m_bStartEditing);
    ASSERT_TRUE(program.WaitForRendering());
    const QImage written = program.PageWindow()->grab().toImage();

    // Entered again: the box is as wide as before and the view shows the text as written.
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    // Asked for anew, because the earlier pointer belongs to the editing that has ended.
    edit = tool->RichEdit()->GetFocusedEdit();
    ASSERT_NE(edit, nullptr);
    const QString text = qx::test::PlainText(edit->GetText());
    // The expected text stops before the line's last word, so the check holds wherever that word
    // is wrapped.
    EXPECT_TRUE(text.contains(QStringLiteral("XYBody line one of the"))) << text.toStdString();
    const qx::pdfcore::Rect again = edit->GetContentRect();
    EXPECT_GT(again.width(), firstBox.width() * 0.9f);
    ASSERT_TRUE(program.WaitForRendering());
    const QImage shown = program.PageWindow()->grab().toImage();
    // Upper bound on ink, in whole numbers: with 1000 dark pixels written, fewer than 1550 may be
    // shown. Text drawn twice or much heavier would exceed it.
    EXPECT_LT(darkPixels(shown), darkPixels(written) * 3 / 2 + 50);
    // Lower bound on spread: with 200 inked columns written, more than 180 must be shown.
    // Characters that lost their widths would crowd together and fall below it.
    EXPECT_GT(inkColumns(shown), inkColumns(written) * 9 / 10);
    EXPECT_LT(qx::test::pictureDifference(written, shown), 0.1);
}

TEST(ProgramContentReentry, TheFormatOfTimesRomanTextNamesItsFamily)
{
    ProgramFixture program;
    qx::pdfcore::test::MiniPdf pdf;
    const int f1 = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
    const int stream = pdf.addStream(kLines);
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /Font << /F1 " +
        std::to_string(f1) + " 0 R >> >> /Contents " + std::to_string(stream) + " 0 R >>");
    // The page is named by a fixed number: font 3, content 4, page 5, in the order they were
    // added. An object added before the page would shift it and break this reference.
    pdf.setObject(2, "<< /Type /Pages /Kids [5 0 R] /Count 1 >>");
    const QString path = program.Folder() + QStringLiteral("/times.pdf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf.bytes());
    // Closing flushes the buffered bytes; the program opens the file by its path while this object
    // still exists.
    f.close();
    CPDE_CE_EditToolHandler* tool = startEditTool(program, path);
    ASSERT_NE(tool, nullptr);
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    IPDE_FormatTools* tools = GetFormatTools(program.Host());
    ASSERT_NE(tools, nullptr);
    QString name;
    tools->GetFontName(name);
    // The font's /BaseFont is "Times-Roman"; the name reported has a space in place of the hyphen.
    EXPECT_EQ(name, QStringLiteral("Times Roman"));
    // The format window's font box shows that name whole.
    CFormatDlg* window = qx::test::ContentFormatWindow(program);
    ASSERT_NE(window, nullptr);
    ProgramFixture::ProcessEvents();
    QComboBox* box = window->List(kFormatDlgFontName);
    EXPECT_EQ(box->currentText(), QStringLiteral("Times Roman"));
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->currentText()));
}

// A page with two images under their own names and one the other page shares; `shared` makes
// both pages use one resource dictionary.
QString writeImagePages(ProgramFixture& program, const QString& name, bool shared)
{
    // Streams are added first because the pages refer to them by number, and object 2, the page
    // tree, is set last because it needs both page numbers.
    qx::pdfcore::test::MiniPdf pdf;
    const int red = pdf.addStream(std::string("\xff\x00\x00", 3),
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8");
    const int green = pdf.addStream(std::string("\x00\xc0\x00", 3),
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8");
    const std::string images = "/XObject << /ImR " + std::to_string(red) + " 0 R /ImG " +
        std::to_string(green) + " 0 R >>";
    const int resources = pdf.add("<< " + images + " >>");
    // Red covers x 50..150 and green x 200..300, both at y 250..350. Each image has its own q/Q
    // pair, so the second matrix does not build on the first.
    const int c1 =
        pdf.addStream("q 100 0 0 100 50 250 cm /ImR Do Q q 100 0 0 100 200 250 cm /ImG Do Q\n");
    const int c2 = pdf.addStream("q 100 0 0 100 50 250 cm /ImR Do Q\n");
    // Either way page 1 offers the same two names. Unshared, only the dictionary is its own; the
    // image streams are still common to both pages.
    const std::string res1 = shared ? std::to_string(resources) + " 0 R" : "<< " + images + " >>";
    const int p1 = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources " +
        res1 + " /Contents " + std::to_string(c1) + " 0 R >>");
    // Page 2 refers to the common dictionary in both cases and draws only /ImR, though /ImG is
    // listed there too.
    const int p2 = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources " +
        std::to_string(resources) + " 0 R /Contents " + std::to_string(c2) + " 0 R >>");
    pdf.setObject(2,
        "<< /Type /Pages /Kids [" + std::to_string(p1) + " 0 R " + std::to_string(p2) +
            " 0 R] /Count 2 >>");
    const QString path = program.Folder() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(pdf.bytes());
    return path;
}

// Reads the file from disk, so it sees what was saved and not the program's state. The page index
// starts at 0; a file that does not open gives an empty list, which fails the comparisons.
std::vector<std::string> xobjectNames(const QString& path, int page)
{
    const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    if (!opened.document.isOpen())
        return {};
    return qx::pdfcore::pageDictionary(opened.document, page)
        .get("Resources")
        .get("XObject")
        .keys();
}

TEST(ProgramContentReentry, ADeletedImageLeavesThePagesOwnResourcesOnSave)
{
    struct Case {
        bool shared;
        // Listed in sorted order, since the names read back are sorted before the comparison.
        std::vector<std::string> page1;
    };
    // Own resources lose the deleted image; resources shared with another page keep it.
    for (const Case& c : {Case {false, {"ImR"}}, Case {true, {"ImG", "ImR"}}}) {
        ProgramFixture program;
        const QString path = writeImagePages(program, QStringLiteral("images.pdf"), c.shared);
        CPDE_CE_ImageEditToolHandler* tool = qx::test::StartWithImageTool(program, path);
        ASSERT_NE(tool, nullptr);
        // The middle of the green image, clear of the red one; exactly one selected object makes
        // sure Delete removes nothing else.
        program.Click(program.ClientPoint(0, 250, 300));
        IPDE_PageView* pv = qx::test::ActiveDocument(program)->GetCurrentDocView()->GetPageView(0);
        ASSERT_EQ(tool->SelectedObjects(pv).size(), 1u);
        program.Key(Qt::Key_Delete);
        ProgramFixture::ProcessEvents();
        program.MainFrame()->OnCommand(kCmdFileSave);
        ProgramFixture::ProcessEvents();
        std::vector<std::string> names = xobjectNames(path, 0);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.page1) << c.shared;
        // Page 2 keeps both names in either case, as its dictionary must not change through an
        // edit of page 1.
        EXPECT_EQ(xobjectNames(path, 1).size(), 2u);
        qx::test::ExpectCleanFile(path);
    }
}

}  // namespace content_reentry
