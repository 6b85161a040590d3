// The undo of a paragraph's write-back in the running program: the old text objects come back
// at their former places in the page's object list, between the other objects, with their own
// render modes (not the hidden mode they had while the paragraph was open).
#include "content_edit_session.h"

#include "contentedit/ce_edit_tool.h"
#include "contentedit/ce_module.h"
#include "contentedit/ce_page_object_commit.h"
#include "contentedit/ce_para_rich_edit.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "richtext/edit.h"
#include "shell/main_frame.h"
#include "undo_steps.h"

#include <gtest/gtest.h>

#include <QTest>

#include <string>

namespace content_write_back_undo {

using qx::pdfcore::PageObjectList;
using qx::pdfcore::PageObjectType;
using qx::test::ProgramFixture;

// Per object of the list: its kind, and for text its render mode.
std::string shape(const PageObjectList& list)
{
    std::string out;
    for (const auto& o : list.objects()) {
        if (o->type() == PageObjectType::Text)
            out += "t" +
                std::to_string(static_cast<const qx::pdfcore::TextObject&>(*o).text.renderMode);
        else
            out += o->type() == PageObjectType::Path ? "p" : "?";
        out += ' ';
    }
    return out;
}

TEST(ProgramContentWriteBackUndo, TheOldObjectsReturnToTheirPlacesWithTheirModes)
{
    ProgramFixture program;
    // One paragraph of two lines, the second drawn outlined (mode 1), a square drawn between
    // them and one after.
    const std::string content = qx::test::TextLine(40, 300, 12, "Body line one of the text") +
        "0.5 g 250 100 40 40 re f\n" +
        "BT /F1 12 Tf 1 Tr 40 286 Td (Body line two of the text) Tj ET\n" +
        "0.2 g 250 40 40 40 re f\n";
    const QString path = qx::test::WriteTextPdf(program, {content});
    CPDE_CE_Module* module = qx::test::StartWithTool(program, path, qx::test::EditTool);
    ASSERT_NE(module, nullptr);
    CPDE_CE_EditToolHandler* tool = module->m_editTool;
    IPDE_PEDocument* doc = qx::test::ActiveDocument(program);
    auto list = [&] { return qx::contentedit::EditablePageObjects(doc, doc->GetPage(0)); };
    const std::string before = shape(*list());
    ASSERT_EQ(before, "t0 p t1 p ");
    std::vector<qx::pdfcore::Rect> boxes;
    for (const auto& o : list()->objects())
        boxes.push_back(o->bounds());

    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    ASSERT_EQ(tool->RichEdit()->GetCombination()->CountEdits(), 1);
    tool->RichEdit()->GetFocusedEdit()->SetCaret(0);
    QTest::keyClicks(program.PageWindow(), QStringLiteral("New "));
    program.Click(program.ClientPoint(0, 300, 200));
    ASSERT_FALSE(tool->m_bStartEditing);
    ASSERT_NE(shape(*list()), before) << "written back";
    ASSERT_EQ(qx::test::nextUndoStepName(program.Host(), doc), QStringLiteral("Typing"));

    program.MainFrame()->OnCommand(kCmdEditUndo);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(shape(*list()), before);
    for (int i = 0; i < list()->count() && size_t(i) < boxes.size(); ++i) {
        const qx::pdfcore::Rect b = list()->at(i)->bounds();
        EXPECT_NEAR(b.x0, boxes[size_t(i)].x0, 0.01) << i;
        EXPECT_NEAR(b.y0, boxes[size_t(i)].y0, 0.01) << i;
    }
    // The content written holds the same objects in the same order.
    EXPECT_EQ(shape(qx::pdfcore::readPageObjects(*doc->GetPDFDocument(), 0)), before);
    qx::test::ExpectCleanFile(qx::test::SaveCopy(program, QStringLiteral("undone.pdf")));
}

}  // namespace content_write_back_undo
