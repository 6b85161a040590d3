// The blank-pages step of the insert dialog on a recording document: all pages in one
// temporary document and one insertion call.
#include "editing/cmdlg_spin_edit.h"
#include "host/pe_document.h"
#include "pages/dialogs/po_insert_dlg.h"
#include "pages/po_mgr.h"
#include "pages/po_module.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"

#include "po_test_app.h"
#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>

namespace {

class InsertingDoc : public IPDE_PEDocument {
public:
    int GetPageCount() override { return 10; }
    std::uint32_t CheckPermission(std::uint32_t mask) override { return mask; }
    BOOL InsertPagesFromDocument(int position, qx::pdfcore::Document* source,
        const PDE_PageList& pages, BOOL ask, BOOL addOutline, const QString&) override
    {
        ++calls;
        at = position;
        listed = pages;
        asked = ask;
        outline = addOutline;
        sourcePages = source->pageCount();
        for (int i : {0, sourcePages - 1}) {
            const qx::pdfcore::Object page = qx::pdfcore::pageDictionary(*source, i);
            boxes.push_back(qx::pdfcore::pageBox(*source, i, qx::pdfcore::PageBox::Media));
            EXPECT_TRUE(page.get("Resources").isDictionary());
            EXPECT_EQ(page.get("Type").toName(), "Page");
        }
        return answer;
    }
    void SetModified() override { modified = true; }

    int calls = 0;
    int at = -1;
    PDE_PageList listed;
    BOOL asked = 0;
    BOOL outline = 1;
    int sourcePages = 0;
    std::vector<qx::pdfcore::Rect> boxes;
    BOOL answer = 1;
    bool modified = false;
};

TEST(BlankPages, AllGoInOneInsertionWithTheDefaultSize)
{
    qx::test::ensureApp();
    const struct {
        int count;
        int choice;
        int index;
        BOOL answer;
    } cases[] = {{1000, 3, 10, 1}, {3, 2, 0, 1}, {1, 3, 10, 0}};
    for (const auto& c : cases) {
        InsertingDoc doc;
        doc.answer = c.answer;
        qx::test::POTestApp app;
        app.doc = &doc;
        CPDE_POInsertDlg dlg(&app, 4, 0);
        dlg.OnInitDialog();
        dlg.PositionGroup()->button(c.choice)->click();
        dlg.CountBox()->SetValue(c.count, 1);
        dlg.InsertBlankPages();
        EXPECT_EQ(doc.calls, 1);
        EXPECT_EQ(doc.at, c.index);
        EXPECT_EQ(doc.sourcePages, c.count);
        ASSERT_EQ(doc.listed.size(), size_t(c.count));
        EXPECT_EQ(doc.listed.back(), c.count - 1);
        EXPECT_EQ(doc.asked, 1);
        EXPECT_EQ(doc.outline, 0);
        for (const auto& box : doc.boxes)
            EXPECT_EQ(box, (qx::pdfcore::Rect {0, 0, 612, 792}));
        // A refused insertion leaves the document unmarked.
        EXPECT_EQ(doc.modified, c.answer != 0);
    }
}

TEST(ClipboardPages, StayOffWhileNothingInsertsTheClipboard)
{
    qx::test::ensureApp();
    QGuiApplication::clipboard()->setText(QStringLiteral("some text"));
    qx::platform::ScriptedPrompter prompter;
    qx::platform::ScopedPrompter scope(&prompter);
    InsertingDoc doc;
    qx::test::POTestApp app;
    app.doc = &doc;
    CPDE_POMgr mgr(&app);
    PageCommandData data {&app, &mgr, 14};
    EXPECT_EQ(UpdatePageCommand(&data), 0);
    // Not reported as done, and nothing is shown or inserted.
    EXPECT_EQ(mgr.InsertPagesFromClipboard(0), 0);
    EXPECT_EQ(prompter.count(), 0);
    EXPECT_EQ(doc.calls, 0);
}

}  // namespace
