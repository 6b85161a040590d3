// Comments travel through the system clipboard in the running program: a highlight copied with
// its pop-up and reply in one open document is pasted into another by its handler, saved and
// read again; damaged clipboard data pastes nothing.
#include "program_fixture.h"

#include "comment_thread.h"

#include "../annot/markup/comment_handler_fixture.h"

#include "annot/annot_module.h"
#include "annot/markup/comment_annot.h"
#include "host/app_impl.h"
#include "host/clipboard.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "shell/main_frame.h"

#ifndef QX_PDFCORE_TEST_DATA
#define QX_PDFCORE_TEST_DATA ""
#endif
#include "../pdfcore/pdfcore_fixture.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace {

using qx::annot::test::HighlightCommentHandler;
using qx::annot::test::SquareCommentHandler;
using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::numbers;
using qx::test::ProgramFixture;

// Registration hands over the addresses of the two members, so this object has to stay in place
// for as long as the host can call them. The test therefore keeps it behind a unique_ptr. The
// second handler takes the Text subtype, which is what the reply to the highlight is.
struct Handlers {
    explicit Handlers(IPDE_App* host)
        : highlights(host)
        , texts(host, "Text")
    {
        if (IPDE_Annot* annots = GetBaseAnnotInterface(host)) {
            annots->RegisterAnnotHandler(&highlights);
            annots->RegisterAnnotHandler(&texts);
        }
    }
    HighlightCommentHandler highlights;
    SquareCommentHandler texts;
};

// One page with a highlight that has a pop-up and a reply.
QString highlightFile(ProgramFixture& program)
{
    // An empty path is the failure signal; the caller asserts on it before the program is started.
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(1));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object highlight = Object::newDictionary(doc);
    highlight.set("Type", Object::name("Annot"));
    highlight.set("Subtype", Object::name("Highlight"));
    highlight.set("Rect", numbers(doc, {50, 300, 150, 320}));
    // The four corners run top left, top right, bottom left, bottom right, and they coincide with
    // the Rect: x from 50 to 150, y from 300 to 320.
    highlight.set("QuadPoints", numbers(doc, {50, 320, 150, 320, 50, 300, 150, 300}));
    highlight.set("C", numbers(doc, {1, 1, 0}));
    highlight.set("T", Object::textString(QStringLiteral("Ann")));
    highlight.set("Contents", Object::textString(QStringLiteral("Look here")));
    // This name serves as a marker. The test later demands that it is absent from the clipboard
    // text and that the pasted highlight carries another one.
    highlight.set("NM", Object::textString(QStringLiteral("source-name")));
    // Nothing else here puts the highlight on the page, so this call has to come before the save.
    // "Bob" becomes the reply's author and is looked for again in the pasted reply.
    qx::test::attachPopupAndReply(doc, highlight, 0, QStringLiteral("Bob"));
    const QString path = program.Folder() + QStringLiteral("/highlight.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

// Accepts a null document and then returns null. A page is parsed only if it has not been yet, so
// repeated calls do not rebuild annotations that a test already points to.
IPDE_PEPage* parsedPage(IPDE_PEDocument* doc)
{
    IPDE_PEPage* page = doc ? doc->GetPage(0) : nullptr;
    if (page && !page->IsParsed())
        page->ParsePage();
    return page;
}

// Matches by class alone and returns the first hit without looking at the subtype, so it relies on
// the highlight standing before its reply in the page's list. A null page ends the loop at once
// and gives null.
CPDE_CommentAnnot* findHighlight(IPDE_PEPage* page)
{
    for (int i = 0; page && i < page->CountAnnots(); ++i)
        if (auto* annot = dynamic_cast<CPDE_CommentAnnot*>(page->GetAnnot(i)))
            return annot;
    return nullptr;
}

// Reads the raw bytes from the system clipboard instead of going through the program's own
// clipboard object, so the test sees what another application would get. With no data in this
// format the result is empty.
QByteArray clipboardFormat()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime ? mime->data(QStringLiteral("QELPDEDATA")) : QByteArray();
}

// Replaces the whole clipboard content. Qt takes ownership of the QMimeData, so it must not be
// deleted here.
void putClipboardFormat(const QByteArray& text)
{
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("QELPDEDATA"), text);
    QGuiApplication::clipboard()->setMimeData(mime);
}

TEST(ProgramCommentClipboard, AHighlightWithPopupAndReplyIsPastedIntoAnotherDocument)
{
    // The handlers outlive the program, which releases the objects they made.
    std::unique_ptr<Handlers> handlers;
    // Being declared after the handler pointer, the fixture is destroyed first. The handlers
    // themselves can only be built after Start, because they need the host.
    ProgramFixture program;
    const QString a = highlightFile(program);
    ASSERT_FALSE(a.isEmpty());
    // The target starts without comments, so what is counted on its page later came from the
    // paste.
    const QString b = program.MakePdf(1, QStringLiteral("b.pdf"));
    ASSERT_TRUE(program.Start());
    handlers = std::make_unique<Handlers>(program.Host());
    ASSERT_TRUE(program.Open(a));
    // The active document changes with the next Open, so each pointer is fetched straight after
    // its own file is opened.
    IPDE_PEDocument* docA = program.Host()->GetActiveDocument();
    ASSERT_TRUE(program.Open(b));
    IPDE_PEDocument* docB = program.Host()->GetActiveDocument();
    ASSERT_NE(docA, docB);
    IPDE_Clipboard* clipboard = GetClipboardInterface(program.Host());
    ASSERT_NE(clipboard, nullptr);

    // Copy in the first document.
    CPDE_CommentAnnot* source = findHighlight(parsedPage(docA));
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->CountReplies(), 1);
    // Opened with 1 for writing here and with 0 for reading further down. The item is added
    // between Open and Close, and the system clipboard is examined only after Close has succeeded.
    ASSERT_TRUE(clipboard->Open(1));
    const pugi::xml_node copied = handlers->highlights.CopyToClipboard(source);
    ASSERT_TRUE(copied);
    clipboard->AddItem(copied);
    ASSERT_TRUE(clipboard->Close());
    const QByteArray text = clipboardFormat();
    EXPECT_TRUE(text.startsWith("<QelPDF>\r\n<Annot ")) << text.left(60).toStdString();
    EXPECT_TRUE(text.contains("<Popup>")) << text.toStdString();
    EXPECT_TRUE(text.contains("Value=\"Answer\"")) << text.toStdString();
    EXPECT_FALSE(text.contains("source-name"));

    // Paste into the second.
    IPDE_PEPage* pageB = parsedPage(docB);
    ASSERT_NE(pageB, nullptr);
    ASSERT_TRUE(clipboard->Open(0));
    ASSERT_EQ(clipboard->CountItems(), 1);
    // As large as the source, 100 by 20, but shifted by 150 to the right and 200 up: x 50 becomes
    // 200 and y 300 becomes 500.
    const qx::pdfcore::Rect target {200, 500, 300, 520};
    auto* pasted = dynamic_cast<CPDE_CommentAnnot*>(
        handlers->highlights.PasteFromClipboard(clipboard->GetItem(0), pageB, target));
    clipboard->Close();
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->CountReplies(), 1);
    // One highlight, one pop-up and one reply make three. The number is also the baseline that the
    // damaged cases must leave unchanged.
    const int pastedCount = pageB->CountAnnots();
    EXPECT_EQ(pastedCount, 3);

    // Damaged clipboard data pastes nothing and leaves no empty annotation.
    const QByteArray missingStream = "<QelPDF><Annot><Subtype Type=\"4\" Value=\"Highlight\"/>"
                                     "<AP Type=\"9\"><AP Type=\"7\"><AP Type=\"6\"/>"
                                     "<Stream Type=\"99\" Value=\"/nonexistent/f\" Size=\"4\"/>"
                                     "</AP></AP></Annot></QelPDF>";
    struct Damaged {
        QByteArray text;
        int items;
    };
    // The first text breaks off inside a tag, so it yields no items and the paste loop does not
    // run. The second is well-formed and counts as one item, but its stream names a file that does
    // not exist, so the failure has to come from the paste itself.
    for (const Damaged& d : {Damaged {"<QelPDF><Annot", 0}, Damaged {missingStream, 1}}) {
        SCOPED_TRACE(d.text.toStdString());
        putClipboardFormat(d.text);
        ASSERT_TRUE(clipboard->Open(0));
        EXPECT_EQ(clipboard->CountItems(), d.items);
        for (int i = 0; i < clipboard->CountItems(); ++i)
            EXPECT_EQ(handlers->highlights.PasteFromClipboard(clipboard->GetItem(i), pageB, target),
                nullptr);
        clipboard->Close();
        EXPECT_EQ(pageB->CountAnnots(), pastedCount);
    }

    // Saved as the user does, and read again.
    docB->SetModified();
    // The command names no document. The second file was opened last and is the active one, so its
    // path is the one read back below.
    program.MainFrame()->OnCommand(kCmdFileSave);
    QFile file(b);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    const auto check = qx::pdfcore::test::qpdfCheck(saved);
    EXPECT_TRUE(check.ok) << check.output.toStdString();
    qx::pdfcore::OpenResult reopened = Document::openMemory(saved);
    ASSERT_TRUE(reopened.ok());
    const Object annots = qx::pdfcore::pageDictionary(reopened.document, 0).get("Annots");
    ASSERT_EQ(annots.size(), 3);
    Object highlight, popup, reply;
    // Sorted by subtype so that the order in the array does not matter. With a size of three,
    // finding all three kinds means exactly one of each.
    for (int i = 0; i < annots.size(); ++i) {
        const Object each = annots.at(i);
        if (each.get("Subtype").isName("Highlight"))
            highlight = each;
        else if (each.get("Subtype").isName("Popup"))
            popup = each;
        else if (each.get("Subtype").isName("Text"))
            reply = each;
    }
    ASSERT_TRUE(highlight.isDictionary());
    EXPECT_EQ(highlight.get("Contents").toText(), QStringLiteral("Look here"));
    EXPECT_NE(highlight.get("NM").toText(), QStringLiteral("source-name"));
    EXPECT_NEAR(highlight.get("Rect").at(0).toReal(), 200, 0.01);
    EXPECT_TRUE(highlight.get("AP").get("N").isStream()) << "the pasted comment is drawn";
    ASSERT_TRUE(popup.isDictionary());
    // The links are checked in both directions, and against the pasted objects: a pop-up or reply
    // still tied to the source highlight would fail here.
    EXPECT_EQ(highlight.get("Popup"), popup);
    EXPECT_EQ(popup.get("Parent"), highlight);
    ASSERT_TRUE(reply.isDictionary());
    EXPECT_EQ(reply.get("IRT"), highlight);
    EXPECT_TRUE(reply.get("RT").isName("R"));
    EXPECT_EQ(reply.get("Contents").toText(), QStringLiteral("Answer"));
    EXPECT_EQ(reply.get("T").toText(), QStringLiteral("Bob"));
}

}  // namespace
