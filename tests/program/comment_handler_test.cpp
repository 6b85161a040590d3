// A comment handler built on the comment handler base in the running program: selection
// outline, deletion with pop-up and reply, undo and redo, a move onto a rotated page, Save and
// reopen.
#include "program_fixture.h"

#include "comment_thread.h"

#include "../annot/markup/comment_handler_fixture.h"

#include "annot/annot_module.h"
#include "annot/markup/markup_annot.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <memory>

namespace {

using qx::annot::test::SquareComment;
using qx::annot::test::SquareCommentHandler;
using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::numbers;
using qx::test::ProgramFixture;

// Page 1 carries a Square comment with a pop-up and a reply; page 2 is turned by 90 degrees.
QString commentFile(ProgramFixture& program)
{
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(2));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object square = Object::newDictionary(doc);
    square.set("Type", Object::name("Annot"));
    square.set("Subtype", Object::name("Square"));
    square.set("Rect", numbers(doc, {40, 250, 120, 330}));
    square.set("C", numbers(doc, {0, 0, 1}));
    square.set("T", Object::textString(QStringLiteral("Ann")));
    square.set("M", Object::string(QByteArray("D:20200101120000Z")));
    qx::test::attachPopupAndReply(doc, square, 0);
    // The turn is set on the second page only, so a move from the first page changes the rotation
    // that applies to the comment.
    qx::pdfcore::pageDictionary(doc, 1).set("Rotate", Object::integer(90));
    const QString path = program.Folder() + QStringLiteral("/comments.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

SquareComment* findSquare(IPDE_PEDocument* doc, int pageIndex)
{
    IPDE_PEPage* page = doc ? doc->GetPage(pageIndex) : nullptr;
    if (!page)
        return nullptr;
    if (!page->IsParsed())
        page->ParsePage();
    for (int i = 0; i < page->CountAnnots(); ++i) {
        auto* annot = dynamic_cast<SquareComment*>(page->GetAnnot(i));
        // The class alone does not decide. Text annotations are served by a SquareCommentHandler
        // too, so the reply may be of the same class, and only the subtype tells the two apart.
        if (annot && annot->GetCoreSubtype() == "Square")
            return annot;
    }
    return nullptr;
}

// Looks in the page dictionary of the underlying PDF, not in the page's list of annotation
// objects. This way deletion, undo and moving are checked on the data that gets saved.
bool inAnnots(IPDE_PEDocument* doc, int pageIndex, const Object& dict)
{
    const Object array =
        qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), pageIndex).get("Annots");
    for (int i = 0; i < array.size(); ++i)
        if (array.at(i) == dict)
            return true;
    return false;
}

// The same handler class is registered twice, once for each subtype, so that the comment and its
// reply both have a handler. The host receives pointers to the members, so the object must not
// move or die while they are in use.
struct Handlers {
    explicit Handlers(IPDE_App* host)
        : squares(host, "Square")
        , texts(host, "Text")
    {
        IPDE_Annot* annots = GetBaseAnnotInterface(host);
        if (annots) {
            annots->RegisterAnnotHandler(&squares);
            annots->RegisterAnnotHandler(&texts);
        }
    }
    SquareCommentHandler squares;
    SquareCommentHandler texts;
};

TEST(ProgramCommentHandler, ACommentIsOutlinedDeletedRestoredMovedAndSaved)
{
    // The handlers outlive each run of the program, which releases the objects they made.
    std::unique_ptr<Handlers> handlers;
    ProgramFixture program;
    const QString path = commentFile(program);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(program.Start());
    CPE_AppImpl* host = program.Host();
    // Built after Start, which supplies the host, and before the file is opened, so the handlers
    // are in place when its annotations are created.
    handlers = std::make_unique<Handlers>(host);
    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    SquareComment* square = findSquare(doc, 0);
    ASSERT_NE(square, nullptr);
    IPDE_PEPage* first = square->GetPage();
    IPDE_PageView* view = first->GetPageView(0);
    ASSERT_NE(view, nullptr);

    // Selected with the focus: a red outline on the comment's device rectangle, black without.
    qx::pdfcore::IntRect device;
    square->GetDeviceRect(view, square->GetRect(), &device);
    struct Case {
        bool focus;
        QRgb outline;
    };
    // The comment is selected in both cases and only the focus differs; passing null takes the
    // focus away.
    for (const Case& c : {Case {true, qRgb(255, 0, 0)}, Case {false, qRgb(0, 0, 0)}}) {
        SCOPED_TRACE(c.focus);
        doc->AddSelectedAnnot(square);
        doc->SetFocusAnnot(c.focus ? square : nullptr, 0);
        program.PageWindow()->update();
        ProgramFixture::ProcessEvents();
        const QImage shot = program.PageWindow()->grab().toImage();
        // Samples are taken at half height, away from the corners, on the left and right edges.
        // The right edge is exclusive, so its last column is x1 - 1: a rectangle from 40 to 120
        // would be sampled at 40 and 119.
        const int midY = (device.y0 + device.y1) / 2;
        // The mask drops the alpha byte, which qRgb sets to 255, and compares only the colour.
        EXPECT_EQ(shot.pixel(device.x0, midY) & 0xffffff, c.outline & 0xffffff);
        EXPECT_EQ(shot.pixel(device.x1 - 1, midY) & 0xffffff, c.outline & 0xffffff);
    }
    doc->ClearSelectedAnnots();

    // Deleted with its pop-up and reply; Undo brings all three back, Redo deletes them again.
    const Object dict = square->GetAnnotDict();
    const Object popupDict = dict.get("Popup");
    ASSERT_TRUE(popupDict.isDictionary());
    Object replyDict;
    // The comment's dictionary is not used to find the reply; the link runs the other way, so the
    // page is searched for the annotation whose IRT is this comment.
    for (int i = 0; i < first->CountAnnots(); ++i) {
        auto* each = dynamic_cast<CPDE_Annot*>(first->GetAnnot(i));
        if (each && each->GetAnnotDict().get("IRT") == dict)
            replyDict = each->GetAnnotDict();
    }
    ASSERT_TRUE(replyDict.isDictionary());
    IPDE_Annot* annotServices = GetBaseAnnotInterface(host);
    ASSERT_NE(annotServices, nullptr);
    // From here on the old pointer is not used again. The dictionaries fetched above stay usable
    // for the checks, and the annotation object is looked up afresh after each undo.
    ASSERT_TRUE(annotServices->DeleteAnnot(square));
    for (const Object& each : {dict, popupDict, replyDict})
        EXPECT_FALSE(inAnnots(doc, 0, each));
    EXPECT_EQ(findSquare(doc, 0), nullptr);
    IPDE_Undo* undo = GetUndoInterface(host);
    ASSERT_NE(undo, nullptr);
    undo->Undo(doc);
    for (const Object& each : {dict, popupDict, replyDict})
        EXPECT_TRUE(inAnnots(doc, 0, each));
    square = findSquare(doc, 0);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->CountReplies(), 1);
    undo->Redo(doc);
    EXPECT_FALSE(inAnnots(doc, 0, dict));
    // Undone once more so that the comment exists for the move that follows.
    undo->Undo(doc);
    square = findSquare(doc, 0);
    ASSERT_NE(square, nullptr);

    // Moved onto the turned page.
    IPDE_PEPage* second = doc->GetPage(1);
    ASSERT_NE(second, nullptr);
    IPDE_PageView* target = second->GetPageView(0);
    ASSERT_NE(target, nullptr) << "both pages are laid out";
    qx::pdfcore::IntRect oldDevice;
    // The old rectangle is in the coordinates of the first page's view, the new one in those of
    // the target view.
    square->GetDeviceRect(view, square->GetRect(), &oldDevice);
    qx::pdfcore::IntRect newDevice;
    // 80 by 80 units, the same as the original from 40 to 120 and 250 to 330. As it is a square,
    // the quarter turn does not swap different side lengths.
    target->PageRectToDevice({100, 100, 180, 180}, &newDevice);
    handlers->squares.MoveAnnotToPage(view, target, square, oldDevice, newDevice);
    // The object itself changes pages, so the same pointer is still valid and now reports the
    // second page.
    EXPECT_EQ(square->GetPage(), second);
    int rotate = 0;
    square->GetRotate(&rotate);
    EXPECT_EQ(rotate, 90);
    EXPECT_TRUE(inAnnots(doc, 1, dict));
    // Only the comment was passed to the move; its pop-up and reply have to follow on their own.
    EXPECT_TRUE(inAnnots(doc, 1, popupDict));
    EXPECT_TRUE(inAnnots(doc, 1, replyDict));
    EXPECT_FALSE(inAnnots(doc, 0, dict));

    const QString copy = program.Folder() + QStringLiteral("/moved.pdf");
    // The answer is stored before the command is sent, because the command asks for the file name
    // while it runs.
    program.Prompter().answerSaveFile(copy, 1);
    program.MainFrame()->OnCommand(kCmdFileSaveAs);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return QFileInfo::exists(copy); }));
    // An exit code of 0 means that qpdf found neither errors nor warnings.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);

    // Stopping comes before the handlers are replaced: the assignment below destroys the old ones,
    // and by then the program must have released the objects they made.
    program.Stop();
    ASSERT_TRUE(program.Start());
    handlers = std::make_unique<Handlers>(program.Host());
    ASSERT_TRUE(program.Open(copy));
    IPDE_PEDocument* reopened = program.ActiveView()->GetDocFacade();
    ASSERT_NE(reopened, nullptr);
    // The first page must be empty of squares in the file too, which shows that the comment was
    // moved and not copied.
    EXPECT_EQ(findSquare(reopened, 0), nullptr);
    SquareComment* moved = findSquare(reopened, 1);
    ASSERT_NE(moved, nullptr);
    moved->GetRotate(&rotate);
    EXPECT_EQ(rotate, 90);
    EXPECT_EQ(moved->CountReplies(), 1);
    EXPECT_TRUE(moved->GetAnnotDict().get("Popup").isDictionary());
    program.Stop();
}

}  // namespace
