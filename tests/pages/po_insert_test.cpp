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
#include "pdfcore/save.h"
#include "platform/prompts.h"

#include "dialog_script.h"
#include "po_test_app.h"
#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

namespace {

// A ten-page document that inserts nothing: it records the arguments of the insertion call and
// returns the scripted answer. The source is inspected during the call, so the tests need not rely
// on it still existing afterwards.
class InsertingDoc : public IPDE_PEDocument {
public:
    int GetPageCount() override { return 10; }
    // Handing the mask back grants every right that was asked for.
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
        // The first and last page stand for the whole source. A one-page source has its only page
        // looked at twice, so `boxes` gets two entries per call in either case.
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
    // The starting values of `at`, `asked` and `outline` differ from what the tests expect, so a
    // call that never arrives can't pass as a correct one.
    int at = -1;
    PDE_PageList listed;
    BOOL asked = 0;
    BOOL outline = 1;
    int sourcePages = 0;
    std::vector<qx::pdfcore::Rect> boxes;
    // Set to 0, this plays a document that refuses the insertion.
    BOOL answer = 1;
    bool modified = false;
};

TEST(BlankPages, AllGoInOneInsertionWithTheDefaultSize)
{
    qx::test::ensureApp();
    // With ten pages, position button 3 means index 10, behind the last page, and button 2 means
    // index 0. The third row has the document refuse.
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
        // The dialog is never shown here, so its set-up step is run by hand before the buttons and
        // the count box are used.
        dlg.OnInitDialog();
        dlg.PositionGroup()->button(c.choice)->click();
        dlg.CountBox()->SetValue(c.count, 1);
        dlg.InsertBlankPages();
        // One call even for 1000 pages; inserting page by page would count 1000.
        EXPECT_EQ(doc.calls, 1);
        EXPECT_EQ(doc.at, c.index);
        EXPECT_EQ(doc.sourcePages, c.count);
        // Stops the test on a wrong size, because back() on an empty list is undefined.
        ASSERT_EQ(doc.listed.size(), size_t(c.count));
        // The list holds 0-based source pages, so 1000 pages end with 999.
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
    // Plain text fills the clipboard, so the command has content to look at, but none it can
    // insert.
    QGuiApplication::clipboard()->setText(QStringLiteral("some text"));
    // Catches message boxes for the length of the test, so a count of 0 proves that the refusal
    // was silent.
    qx::platform::ScriptedPrompter prompter;
    qx::platform::ScopedPrompter scope(&prompter);
    InsertingDoc doc;
    qx::test::POTestApp app;
    app.doc = &doc;
    CPDE_POMgr mgr(&app);
    // The same command number is enabled in the next test, where the clipboard holds a PDF; only
    // the clipboard content makes the difference.
    PageCommandData data {&app, &mgr, 14};
    EXPECT_EQ(UpdatePageCommand(&data), 0);
    // Not reported as done, and nothing is shown or inserted.
    EXPECT_EQ(mgr.InsertPagesFromClipboard(0), 0);
    EXPECT_EQ(prompter.count(), 0);
    EXPECT_EQ(doc.calls, 0);
}

// `pages` blank pages, saved.
QByteArray blankPdf(int pages)
{
    qx::pdfcore::Document doc = qx::pdfcore::Document::createBlank();
    for (int i = 0; i < pages; ++i) {
        // Index i equals the number of pages so far, so each page is appended.
        qx::pdfcore::insertBlankPage(doc, i, {0, 0, 300, 400});
        qx::pdfcore::Object page = qx::pdfcore::pageDictionary(doc, i);
        // InsertingDoc expects a Resources dictionary and the Page type on the source pages it
        // looks at, so both are written out here.
        page.set("Resources", qx::pdfcore::Object::newDictionary(doc));
        page.set("Type", qx::pdfcore::Object::name("Page"));
    }
    return qx::pdfcore::saveToMemory(doc, {});
}

TEST(ClipboardPages, APdfOnTheClipboardGoesInWhereTheDialogSays)
{
    qx::test::ensureApp();
    QTemporaryDir dir;
    // The upper-case suffix makes the test fail if only ".pdf" in lower case is recognised.
    const QString copied = dir.filePath(QStringLiteral("copied.PDF"));
    QFile file(copied);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(blankPdf(3));
    // Closing flushes the buffered bytes; the file is read back by path later.
    file.close();
    // A file manager's copy of the file (with a text file beside it), then PDF data itself.
    auto asUrls = [&] {
        // Made without a parent or a delete, because the clipboard takes ownership in setMimeData.
        auto* mime = new QMimeData;
        // The text file comes first in the list, so the search has to go on past an entry that is
        // no PDF. It is never created on disk.
        mime->setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt"))),
            QUrl::fromLocalFile(copied)});
        return mime;
    };
    auto asData = [] {
        auto* mime = new QMimeData;
        mime->setData(QStringLiteral("application/pdf"), blankPdf(2));
        return mime;
    };
    // The rows hold functions and not ready-made data, since each QMimeData belongs to the
    // clipboard once it is handed over.
    const struct {
        std::function<QMimeData*()> put;
        int pages;
    } cases[] = {{asUrls, 3}, {asData, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages);
        QGuiApplication::clipboard()->setMimeData(c.put());
        InsertingDoc doc;
        qx::test::POTestApp app;
        app.doc = &doc;
        CPDE_POMgr mgr(&app);
        PageCommandData data {&app, &mgr, 14};
        EXPECT_EQ(UpdatePageCommand(&data), 1);
        qx::test::DialogScript script;
        QString caption;
        // The step is queued before the call that opens the dialog. It keeps the title for the
        // check below, and its static_cast relies on the insert dialog being the one shown.
        script.steps.push_back([&](QDialog* d) {
            caption = d->windowTitle();
            auto* dlg = static_cast<CPDE_POInsertDlg*>(d);
            dlg->PositionGroup()->button(3)->click();  // after the last page
            dlg->accept();
        });
        // The call passes 4, yet the insertion is expected at 10: the position chosen in the
        // dialog wins.
        EXPECT_EQ(mgr.InsertPagesFromClipboard(4), 1);
        EXPECT_EQ(caption, QStringLiteral("From Clipboard"));
        EXPECT_EQ(doc.calls, 1);
        EXPECT_EQ(doc.at, 10);
        EXPECT_EQ(doc.sourcePages, c.pages);
        EXPECT_EQ(doc.listed.size(), size_t(c.pages));
        EXPECT_TRUE(doc.modified);
    }
    // Cancelled: nothing goes in.
    QGuiApplication::clipboard()->setMimeData(asData());
    InsertingDoc doc;
    qx::test::POTestApp app;
    app.doc = &doc;
    CPDE_POMgr mgr(&app);
    // No steps are queued, so nothing accepts the dialog. `shown` must still hold one entry, which
    // tells a cancelled dialog from a call that gave up before opening it.
    qx::test::DialogScript script;
    EXPECT_EQ(mgr.InsertPagesFromClipboard(0), 0);
    EXPECT_EQ(script.shown.size(), 1);
    EXPECT_EQ(doc.calls, 0);
    EXPECT_FALSE(doc.modified);
}

}  // namespace
