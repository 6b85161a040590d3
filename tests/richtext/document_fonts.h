// The font map of a document open in the whole program, shared by the tests of a suite, and
// edits built on a font map from pieces of text with their word properties.
#pragma once

#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "richtext/edit.h"
#include "widgets/font_map.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qx::richtext::test {

class DocumentFontsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        program = new qx::test::ProgramFixture;
        ASSERT_TRUE(program->OpenPdf(1));
        IPDE_PEDocument* doc = program->Host()->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        map = program->Host()->GetFontMap(doc->GetPDFDocument());
        ASSERT_NE(map, nullptr);
    }
    static void TearDownTestSuite()
    {
        delete program;
        program = nullptr;
        map = nullptr;
    }
    // The index of an installed face (-1 when the map finds none).
    static int fontIndex(const char* face) { return map->GetFontIndex(face, 0, 0, 1, 0, 0); }

    inline static qx::test::ProgramFixture* program = nullptr;
    inline static CPWL_FontMap* map = nullptr;
};

// Counts what an edit reports: invalidations, undo items and the size of the last group.
struct EditReportCounter : IFX_Edit_Notify, IFX_Edit_OprNotify {
    void OnSetScrollInfoX(float, float, float, float, float, float) override {}
    void OnSetScrollInfoY(float, float, float, float, float, float) override {}
    void OnSetScrollPosX(float) override {}
    void OnSetScrollPosY(float) override {}
    void OnSetCaret(
        bool, const CFX_FloatPoint&, const CFX_FloatPoint&, const CFVT_WordPlace&) override
    {}
    void OnCaretChange(const CFVT_SectionProps&, const CFVT_WordProps&) override {}
    void OnContentChange(const CFX_FloatRect&) override {}
    void OnInvalidateRect(const CFX_FloatRect*) override { ++invalidated; }
    void OnInsertWord(const CFVT_WordPlace&, const CFVT_WordPlace&) override {}
    void OnInsertReturn(const CFVT_WordPlace&, const CFVT_WordPlace&) override {}
    void OnBackSpace(const CFVT_WordPlace&, const CFVT_WordPlace&) override {}
    void OnDelete(const CFVT_WordPlace&, const CFVT_WordPlace&) override {}
    void OnClear(const CFVT_WordPlace&, const CFVT_WordPlace&) override {}
    void OnInsertText(const CFVT_WordPlace&, const CFVT_WordPlace&) override {}
    void OnSetText(const CFVT_WordPlace&, const CFVT_WordPlace&) override {}
    void OnAddUndo(IFX_Edit_UndoItem* item) override
    {
        ++undoItems;
        auto* group = dynamic_cast<CFX_Edit_GroupUndoItem*>(item);
        lastGroupSize = group ? group->GetItemCount() : -1;
    }

    int invalidated = 0;
    int undoItems = 0;
    int lastGroupSize = -1;
};

using EditPtr = std::unique_ptr<IFX_Edit, void (*)(IFX_Edit*)>;

struct EditPiece {
    const char* text;
    CFVT_WordProps props;
};

// A multi-line edit on the plate, rich or plain, holding the pieces one after another ("\r"
// starts a paragraph).
inline EditPtr MakeTestEdit(IFX_Edit_FontMap* fontMap, int font, const CFX_FloatRect& plate,
    float size, bool rich, const std::vector<EditPiece>& pieces = {})
{
    EditPtr e(IFX_Edit::CreateEdit(), IFX_Edit::DeleteEdit);
    e->SetFontMap(fontMap, font);
    e->SetPlateRect(plate, false, 0);
    e->SetFontSize(size, false);
    e->SetMultiLine(true, false);
    e->SetAutoReturn(true, false);
    e->SetRichText(rich, false);
    e->Initialize();
    for (const EditPiece& p : pieces)
        e->InsertText(QString::fromUtf8(p.text), 1, nullptr, &p.props, true, 1, 0);
    return e;
}

}  // namespace qx::richtext::test
